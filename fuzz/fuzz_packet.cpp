// Feeds arbitrary bytes to the data file reader. Whatever it accepts must
// write out and read back to the same packet, and write the same bytes again;
// read as the start reads it, straight into a row store, it must give the
// same rows; opened the way the start opens the two linked tables, every
// employee's periods and the whole period order must be walkable; and
// loading it into either table either fails cleanly or gives a table whose
// bytes load back into a table that writes them again.
#include "store/packetReader.h"
#include "store/packetWriter.h"
#include "store/rowStore.h"
#include "store/storeError.h"
#include "store/uDM.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Both tables from the input where it fits them (empty where it does not),
// indexed and linked as at the start; then every employee visited with the
// summary, and every period walked in the whole order.
void OpenAsTheStartDoes(QByteArrayView input)
{
    static store::Tdm dm;
    dm.OpenLinked([&](store::Table &table) {
        store::RowStore rows;
        store::Packet packet = store::ReadPacket(input, &rows);
        try {
            table.loadPacked(std::move(packet), std::move(rows));
        } catch (const store::StoreError &) {
            table.createDataSet();
        }
    });
    for (dm.Emp.first(); !dm.Emp.eof(); dm.Emp.next())
        (void)dm.ExpItog(1.0);
    int walked = 0;
    dm.Exp.withEveryRecord([&] { ++walked; });
    dm.Exp.setMasterSource(nullptr, QString());
    if (walked != dm.Exp.recordCount()) {
        std::fprintf(
            stderr, "the whole period order has %d rows, the table %d\n", walked, dm.Exp.recordCount());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    store::Packet packet;
    try {
        packet = store::ReadPacket(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    } catch (const store::StoreError &) {
        return 0;
    }
    const QByteArrayView input(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        store::RowStore rows;
        const store::Packet packed = store::ReadPacket(input, &rows);
        bool same = packed.rows.empty() && rows.size() == packet.rows.size();
        for (size_t r = 0; same && r < rows.size(); ++r)
            same = rows.packetRow(r) == packet.rows[r];
        if (!same) {
            std::fprintf(stderr, "rows read into the store differ from the packet's\n");
            std::abort();
        }
    }
    OpenAsTheStartDoes(input);

    const QByteArray written = store::WritePacket(packet);
    const store::Packet again = store::ReadPacket(written);
    // Without a change log only the visible rows are written, as unchanged rows.
    if (packet.changeLog.empty()) {
        std::erase_if(packet.rows, [](const store::PacketRow &r) { return !r.visible(); });
        for (store::PacketRow &r : packet.rows)
            r.state = 0;
    }
    if (!(again == packet)) {
        std::fprintf(stderr, "packet changed on the way through the file:\n%s\n", written.constData());
        std::abort();
    }
    if (store::WritePacket(again) != written) {
        std::fprintf(stderr, "second write differs:\n%s\n", written.constData());
        std::abort();
    }

    static store::Tdm dm;
    for (store::Table *table : { &dm.Emp, &dm.Exp }) {
        try {
            table->loadFromPacket(again);
        } catch (const store::StoreError &) {
            continue;
        }
        const QByteArray bytes = table->toBytes();
        table->loadFromPacket(store::ReadPacket(bytes));
        if (table->toBytes() != bytes) {
            std::fprintf(stderr, "table changed on the way through the file:\n%s\n", bytes.constData());
            std::abort();
        }
        table->close();
    }
    return 0;
}
