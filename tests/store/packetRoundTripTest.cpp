#include "packetSamples.h"

#include "store/packetReader.h"
#include "store/packetWriter.h"
#include "store/rowStore.h"
#include "store/storeError.h"

#include "platform/clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace packetsamples;
using namespace store;

namespace {

class RandomPacket {
public:
    explicit RandomPacket(unsigned seed)
        : m_rng(seed)
    {
    }

    Packet make() { return make(pick(2) ? EmployeeColumns() : PeriodColumns(), pick(12)); }

    Packet make(std::vector<PacketColumn> columns, int rows)
    {
        Packet p;
        p.columns = std::move(columns);
        // Numbers as wide as a file can hold them, in half of the packets.
        for (PacketColumn &c : p.columns) {
            if (c.kind() == ColumnKind::Integer && pick(2) == 0)
                c.typeToken = "i8";
        }
        for (int i = 0; i < rows; ++i)
            p.rows.push_back(row(p.columns));
        if (rows > 0 && pick(3) != 0) {
            const int entries = 1 + pick(2 * rows);
            for (int i = 0; i < entries; ++i)
                p.changeLog.push_back({ quint32(1 + pick(rows)), quint32(pick(rows + 1)), kKinds[pick(3)] });
        }
        p.autoIncValue = pick(1000); // both layouts have an identifier column
        if (pick(3) == 0)
            p.params.push_back({ "LCID", text() });
        return p;
    }

private:
    static constexpr quint8 kStates[] = { 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14 };
    static constexpr quint32 kKinds[] = { 2, 4, 8 };
    std::mt19937 m_rng;

    int pick(int n) { return int(m_rng() % unsigned(n)); }

    // Bytes with the ones that need care made frequent: markup, control
    // bytes, zero, the ampersand before byte 1, and the upper half.
    QByteArray text()
    {
        static const QByteArray special("<>&'\"\r\n\t\\\x01\0 ;#", 14);
        QByteArray t;
        const int n = pick(12);
        for (int i = 0; i < n; ++i) {
            switch (pick(4)) {
            case 0:
                t.append(special[pick(int(special.size()))]);
                break;
            case 1:
                t.append(char(0x80 + pick(128)));
                break;
            case 2:
                t.append("&\x01");
                break;
            default:
                t.append(char(pick(128)));
                break;
            }
        }
        return t;
    }

    PacketValue value(const PacketColumn &c)
    {
        if (pick(5) == 0)
            return {};
        switch (c.kind()) {
        case ColumnKind::Integer: {
            // Anywhere in the column's range, its ends often.
            const auto [low, high] = IntegerRangeOfToken(c.typeToken);
            const quint64 span = quint64(high) - quint64(low);
            const quint64 r = quint64(m_rng()) << 32 | m_rng();
            switch (pick(4)) {
            case 0:
                return low;
            case 1:
                return high;
            default:
                return qint64(quint64(low) + (span == UINT64_MAX ? r : r % (span + 1)));
            }
        }
        case ColumnKind::Boolean:
            return pick(2) == 1;
        case ColumnKind::Date: {
            static const qint32 first = platform::DayFromDate(QDate(1, 1, 1));
            static const qint32 last = platform::DayFromDate(QDate(9999, 12, 31));
            return PacketDate { first + qint32(m_rng() % quint32(last - first + 1)) };
        }
        default:
            return text();
        }
    }

    PacketRow row(const std::vector<PacketColumn> &columns)
    {
        PacketRow r;
        r.state = kStates[pick(int(std::size(kStates)))];
        for (const PacketColumn &c : columns)
            r.values.push_back(value(c));
        return r;
    }
};

// What the file keeps of a packet: without a change log, the visible rows
// as unchanged rows.
Packet AsWritten(Packet p)
{
    if (p.changeLog.empty()) {
        std::erase_if(p.rows, [](const PacketRow &r) { return !r.visible(); });
        for (PacketRow &r : p.rows)
            r.state = 0;
    }
    return p;
}

// The bytes a table writes from its own storage, as a table holds what it
// read from those bytes.
QByteArray WrittenFromStorage(const QByteArray &file)
{
    RowStore rows;
    const Packet rest = ReadPacket(file, &rows);
    PacketView view(rest);
    view.store = &rows;
    return WritePacket(view);
}

} // namespace

TEST(PacketRoundTrip, RandomPacketsReadBackAndWriteTheSameBytes)
{
    for (unsigned seed = 1; seed <= 500; ++seed) {
        SCOPED_TRACE(seed);
        const Packet packet = RandomPacket(seed).make();
        const QByteArray file = WritePacket(packet);
        const Packet back = ReadPacket(file);
        ASSERT_EQ(back, AsWritten(packet)) << file.toStdString();
        ASSERT_EQ(WritePacket(back), file);
        ASSERT_EQ(WrittenFromStorage(file), file);
    }
}

// Tables large enough to be written in two halves at once, with and without
// a log, and with texts far longer than the writer expects.
TEST(PacketRoundTrip, LargeTablesWriteTheSameBytesFromTheirOwnStorage)
{
    for (const bool withLog : { true, false }) {
        for (const bool longTexts : { false, true }) {
            SCOPED_TRACE(testing::Message() << "log " << withLog << ", long texts " << longTexts);
            RandomPacket random(7);
            Packet packet = random.make(PeriodColumns(), 30001);
            if (!withLog)
                packet.changeLog.clear();
            else if (packet.changeLog.empty())
                packet.changeLog.push_back({ 1, 0, 4 });
            if (longTexts) {
                for (PacketRow &row : packet.rows)
                    row.values[2] = QByteArray(60, '"') + std::get<QByteArray>(Text(u"Цех № 5"));
            }
            const QByteArray file = WritePacket(packet);
            ASSERT_EQ(ReadPacket(file), AsWritten(packet));
            ASSERT_EQ(WrittenFromStorage(file), file);
        }
    }
}

// A value that cannot be written fails the whole table wherever it lies,
// and of two such values the first one is named, as a row-by-row writer
// would meet them.
TEST(PacketRoundTrip, LargeTableFailsAtItsFirstUnwritableValue)
{
    const qint32 farBeyond = 3000000; // after 31.12.9999
    struct Case {
        std::vector<size_t> badRows;
        qint32 named;
    };
    const Case cases[] = {
        { { 40000 }, farBeyond + 40000 },
        { { 100 }, farBeyond + 100 },
        { { 100, 40000 }, farBeyond + 100 },
        { { 24999, 25000 }, farBeyond + 24999 },
    };
    const std::vector<PacketColumn> columns = PeriodColumns();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.named);
        RowStore rows;
        rows.reset(columns.size());
        for (size_t r = 0; r < 50001; ++r) {
            const bool bad = std::find(c.badRows.begin(), c.badRows.end(), r) != c.badRows.end();
            rows.append(RowInserted,
                { qint64(r + 1), qint64(1), Text(u"Склад"),
                    PacketDate { bad ? farBeyond + qint32(r) : 40000 }, {}, true, false, true, false });
        }
        PacketView view;
        view.columns = columns;
        view.store = &rows;
        try {
            WritePacket(view);
            ADD_FAILURE() << "written";
        } catch (const StoreError &e) {
            EXPECT_TRUE(e.message().contains(QString::number(c.named))) << e.message().toStdString();
        }
    }
}
