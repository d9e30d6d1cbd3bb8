/*
 * Packs a table's row versions into flat arrays: one state byte per row, and per cell a tag byte
 * and a 32-bit slot, laid out so that cell (r, c) sits at r × columns + c. A slot holds a small
 * value itself, or, when the tag carries kWide, an index into m_wide. Texts always go wide, their
 * entry packing an arena offset above a 28-bit length. append checks a whole row before writing
 * any of it, and the readers decode each cell by its tag.
 */
#include "store/rowStore.h"

#include "store/storeError.h"

#include <limits>

using namespace Qt::StringLiterals;

namespace store {

namespace {

// A text cell: where its bytes start in the arena and how many there are.
constexpr int kLengthBits = 28;
// One text is thus capped at 2^28 − 1 bytes, and the arena offset gets the other 36 bits.
constexpr quint64 kMaxLength = (quint64(1) << kLengthBits) - 1;
constexpr quint64 kMaxOffset = (quint64(1) << (64 - kLengthBits)) - 1;

} // namespace

void RowStore::reset(size_t columns)
{
    m_columns = columns;
    m_states = {};
    m_tags = {};
    m_cells = {};
    m_wide = {};
    m_arena = {};
}

void RowStore::reserve(size_t rows)
{
    m_states.reserve(rows);
    m_tags.reserve(rows * m_columns);
    m_cells.reserve(rows * m_columns);
}

qint64 RowStore::cell(size_t row, size_t column) const
{
    const size_t i = row * m_columns + column;
    // A wide cell returns its whole 64-bit entry; for a text that is the packed offset and length.
    if (m_tags[i] & kWide)
        return qint64(m_wide[m_cells[i]]);
    // Inline numbers and days were stored as their low 32 bits.
    return m_tags[i] == Boolean ? qint64(m_cells[i]) : qint64(qint32(m_cells[i]));
}

PacketValue RowStore::value(size_t row, size_t column) const
{
    switch (tag(row, column)) {
    case Integer:
        return cell(row, column);
    case Boolean:
        return cell(row, column) != 0;
    case Date:
        return PacketDate { qint32(cell(row, column)) };
    case Bytes: {
        const QByteArrayView b = bytes(row, column);
        return QByteArray(b.data(), b.size());
    }
    case Null:
        break;
    }
    // A null cell reads as the empty PacketValue.
    return {};
}

QByteArrayView RowStore::bytes(size_t row, size_t column) const
{
    const size_t i = row * m_columns + column;
    // Any non-text cell, null included, gives an empty view.
    if (tag(row, column) != Bytes)
        return {};
    // e.g. a 7-byte text added when the arena held 100 bytes has place (100 << 28) | 7, which
    // decodes to offset 100 and length 7.
    const quint64 place = m_wide[m_cells[i]];
    const quint64 offset = place >> kLengthBits;
    const quint64 length = place & kMaxLength;
    return QByteArrayView(m_arena.data() + offset, qsizetype(length));
}

std::optional<qint64> RowStore::scalar(size_t row, size_t column) const
{
    switch (tag(row, column)) {
    case Integer:
    case Date:
    case Boolean:
        return cell(row, column);
    default:
        return std::nullopt;
    }
}

std::vector<PacketValue> RowStore::values(size_t row) const
{
    std::vector<PacketValue> out;
    out.reserve(m_columns);
    for (size_t c = 0; c < m_columns; ++c)
        out.push_back(value(row, c));
    return out;
}

bool RowStore::equals(size_t row, const std::vector<PacketValue> &values) const
{
    for (size_t c = 0; c < m_columns; ++c) {
        const PacketValue none;
        // Values missing at the end compare as null, and values past the column count are ignored.
        const PacketValue &v = c < values.size() ? values[c] : none;
        if (!(value(row, c) == v))
            return false;
    }
    return true;
}

RowStore::Cell RowStore::cellOf(const PacketValue &v)
{
    if (const auto *i = std::get_if<qint64>(&v))
        return { Integer, quint64(*i), {} };
    if (const auto *b = std::get_if<bool>(&v))
        return { Boolean, *b ? 1u : 0u, {} };
    if (const auto *d = std::get_if<PacketDate>(&v))
        return { Date, quint64(qint64(d->day)), {} };
    // The view borrows the caller's bytes, which are copied only when append writes them to the
    // arena.
    if (const auto *t = std::get_if<QByteArray>(&v))
        return { Bytes, 0, QByteArrayView(*t) };
    // Any other alternative becomes a null cell.
    return {};
}

void RowStore::append(quint8 state, const std::vector<PacketValue> &values)
{
    std::vector<Cell> cells;
    cells.reserve(values.size());
    for (const PacketValue &v : values)
        cells.push_back(cellOf(v));
    append(state, cells);
}

void RowStore::append(quint8 state, std::span<const Cell> cells)
{
    // Everything is checked before anything is added, so a refused row
    // leaves no half.
    const size_t given = std::min(cells.size(), m_columns);
    quint64 textBytes = 0;
    for (size_t c = 0; c < given; ++c) {
        if (cells[c].tag == Bytes) {
            if (quint64(cells[c].text.size()) > kMaxLength)
                throw StoreError(u"A text of %1 bytes is too long to keep"_s.arg(cells[c].text.size()));
            textBytes += quint64(cells[c].text.size());
        }
    }
    // This bound keeps every text's starting offset within the 36 offset bits.
    if (m_arena.size() + textBytes > kMaxOffset)
        throw StoreError(u"The table's texts are too large to keep"_s);
    // At worst every column goes wide, so this keeps each new m_wide index within 32 bits.
    if (m_wide.size() + m_columns > std::numeric_limits<quint32>::max())
        throw StoreError(u"The table's values are too many to keep"_s);

    m_states.push_back(state);
    for (size_t c = 0; c < m_columns; ++c) {
        const Cell cell = c < given ? cells[c] : Cell {};
        quint8 tag = cell.tag;
        quint64 wide = cell.scalar;
        switch (cell.tag) {
        case Bytes:
            wide = (quint64(m_arena.size()) << kLengthBits) | quint64(cell.text.size());
            m_arena.insert(m_arena.end(), cell.text.begin(), cell.text.end());
            break;
        case Boolean:
            wide = cell.scalar != 0;
            break;
        case Integer:
        case Date:
            break;
        case Null:
            wide = 0;
            break;
        }
        const auto narrow = qint64(wide);
        // A number or day goes wide only when its low 32 bits, sign-extended, do not give it back:
        // −1 stays inline as 0xFFFFFFFF, while 3,000,000,000 goes to m_wide.
        if (cell.tag == Bytes || (cell.tag != Boolean && narrow != qint64(qint32(narrow)))) {
            tag |= kWide;
            m_cells.push_back(quint32(m_wide.size()));
            m_wide.push_back(wide);
        } else {
            m_cells.push_back(quint32(wide));
        }
        m_tags.push_back(tag);
    }
}

} // namespace store
