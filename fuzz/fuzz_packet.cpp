// Feeds arbitrary bytes to the data file reader. Whatever it accepts must
// write out and read back to the same packet, and write the same bytes again;
// and loading it into the program's two tables either fails cleanly or gives
// a table whose bytes load back into a table that writes them again.
#include "store/packetIo.h"
#include "store/storeError.h"
#include "store/uDM.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    store::Packet packet;
    try {
        packet = store::ReadPacket(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    } catch (const store::StoreError &) {
        return 0;
    }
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
