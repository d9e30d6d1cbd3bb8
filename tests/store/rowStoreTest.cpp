/*
 * Checks RowStore, which holds one state byte and one list of PacketValue per appended row. The
 * first test appends five rows mixing integers at and past the 32-bit edges, dates, truth values,
 * empty, long and zero-containing texts, and nulls. It then reads them back through values,
 * equals, cell, scalar, tag, isNull and bytes, and each reading must match what went in. The
 * second test shows that an append rejected with StoreError adds no row, and that a short row is
 * filled out with nulls.
 */
#include "store/rowStore.h"
#include "store/storeError.h"

#include <gtest/gtest.h>

#include <limits>

using namespace store;

// Every kind of value comes back as it went in, whether it is held in the
// four inline bytes or beside them: the 32-bit edges, wider numbers, days,
// truth values, empty and long texts, and nulls.
TEST(RowStore, ValuesComeBackAsTheyWentInWhateverTheirWidth)
{
    const PacketValue null;
    const std::vector<std::vector<PacketValue>> rows = {
        { qint64(0), true, PacketDate { 0 }, QByteArray("Завод"), null },
        { qint64(std::numeric_limits<qint32>::max()), false, PacketDate { -693593 }, QByteArray(""),
            qint64(-1) },
        { qint64(std::numeric_limits<qint32>::min()), null, PacketDate { 2958465 }, QByteArray(300, 'x'),
            qint64(std::numeric_limits<qint32>::max()) + 1 },
        { qint64(std::numeric_limits<qint64>::max()), true, null, null,
            qint64(std::numeric_limits<qint64>::min()) },
        { qint64(std::numeric_limits<qint32>::min()) - 1, false, PacketDate { 45000 }, QByteArray("a\0b", 3),
            qint64(4294967295) },
    };
    RowStore store;
    // reset sets the column count. Every row below has exactly five values.
    store.reset(5);
    for (size_t r = 0; r < rows.size(); ++r)
        store.append(quint8(r), rows[r]);
    ASSERT_EQ(store.size(), rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        SCOPED_TRACE(r);
        // Each row was appended with its own index as the state byte, so the state read back
        // equals the row number.
        EXPECT_EQ(store.state(r), quint8(r));
        EXPECT_EQ(store.values(r), rows[r]);
        EXPECT_TRUE(store.equals(r, rows[r]));
        for (size_t c = 0; c < rows[r].size(); ++c) {
            EXPECT_EQ(store.isNull(r, c), IsNull(rows[r][c])) << "column " << c;
            if (const auto *n = std::get_if<qint64>(&rows[r][c])) {
                EXPECT_EQ(store.tag(r, c), RowStore::Integer);
                EXPECT_EQ(store.cell(r, c), *n);
                EXPECT_EQ(store.scalar(r, c), *n);
            }
        }
    }
    EXPECT_EQ(store.bytes(2, 3), QByteArrayView(QByteArray(300, 'x')));
    // On a truth column, cell gives 1 for true.
    EXPECT_EQ(store.cell(0, 1), 1);
    // On a date column, cell gives the stored day number unchanged.
    EXPECT_EQ(store.cell(2, 2), 2958465);
}

TEST(RowStore, ARefusedRowLeavesNothingBehind)
{
    RowStore store;
    store.reset(2);
    store.append(4, { qint64(1), QByteArray("a") });
    // At 1 << 28, that is 268,435,456 bytes, the text is long enough to be refused.
    const QByteArray tooLong((1 << 28), 'x');
    EXPECT_THROW(store.append(4, { qint64(2), tooLong }), StoreError);
    ASSERT_EQ(store.size(), 1u);
    store.append(4, { qint64(3) }); // missing trailing values are null
    EXPECT_EQ(store.values(0), (std::vector<PacketValue> { qint64(1), QByteArray("a") }));
    EXPECT_EQ(store.values(1), (std::vector<PacketValue> { qint64(3), PacketValue() }));
}
