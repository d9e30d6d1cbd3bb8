#include "store/rowStore.h"

#include "store/storeError.h"

using namespace Qt::StringLiterals;

namespace store {

namespace {

// A text cell: where its bytes start in the arena and how many there are.
constexpr int kLengthBits = 28;
constexpr quint64 kMaxLength = (quint64(1) << kLengthBits) - 1;
constexpr quint64 kMaxOffset = (quint64(1) << (64 - kLengthBits)) - 1;

} // namespace

void RowStore::reset(size_t columns)
{
    m_columns = columns;
    m_states.clear();
    m_tags.clear();
    m_cells.clear();
    m_arena.clear();
    m_states.shrink_to_fit();
    m_tags.shrink_to_fit();
    m_cells.shrink_to_fit();
    m_arena.shrink_to_fit();
}

void RowStore::reserve(size_t rows)
{
    m_states.reserve(rows);
    m_tags.reserve(rows * m_columns);
    m_cells.reserve(rows * m_columns);
}

PacketValue RowStore::value(size_t row, size_t column) const
{
    const size_t i = row * m_columns + column;
    switch (m_tags[i]) {
    case Integer:
        return qint64(m_cells[i]);
    case Boolean:
        return m_cells[i] != 0;
    case Date:
        return PacketDate { qint32(qint64(m_cells[i])) };
    case Bytes: {
        const QByteArrayView b = bytes(row, column);
        return QByteArray(b.data(), b.size());
    }
    default:
        return {};
    }
}

QByteArrayView RowStore::bytes(size_t row, size_t column) const
{
    const size_t i = row * m_columns + column;
    if (m_tags[i] != Bytes)
        return {};
    const quint64 offset = m_cells[i] >> kLengthBits;
    const quint64 length = m_cells[i] & kMaxLength;
    return QByteArrayView(m_arena.data() + offset, qsizetype(length));
}

std::optional<qint64> RowStore::scalar(size_t row, size_t column) const
{
    const size_t i = row * m_columns + column;
    switch (m_tags[i]) {
    case Integer:
    case Date:
        return qint64(m_cells[i]);
    case Boolean:
        return qint64(m_cells[i] != 0);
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
        const PacketValue &v = c < values.size() ? values[c] : none;
        if (!(value(row, c) == v))
            return false;
    }
    return true;
}

void RowStore::append(quint8 state, const std::vector<PacketValue> &values)
{
    // Everything is checked before anything is added, so a refused row
    // leaves no half.
    quint64 textBytes = 0;
    for (size_t c = 0; c < m_columns && c < values.size(); ++c) {
        if (const auto *t = std::get_if<QByteArray>(&values[c])) {
            if (quint64(t->size()) > kMaxLength)
                throw StoreError(u"A text of %1 bytes is too long to keep"_s.arg(t->size()));
            textBytes += quint64(t->size());
        }
    }
    if (m_arena.size() + textBytes > kMaxOffset)
        throw StoreError(u"The table's texts are too large to keep"_s);

    m_states.push_back(state);
    for (size_t c = 0; c < m_columns; ++c) {
        quint8 tag = Null;
        quint64 cell = 0;
        if (c < values.size()) {
            const PacketValue &v = values[c];
            if (const auto *i = std::get_if<qint64>(&v)) {
                tag = Integer;
                cell = quint64(*i);
            } else if (const auto *b = std::get_if<bool>(&v)) {
                tag = Boolean;
                cell = *b ? 1 : 0;
            } else if (const auto *d = std::get_if<PacketDate>(&v)) {
                tag = Date;
                cell = quint64(qint64(d->day));
            } else if (const auto *t = std::get_if<QByteArray>(&v)) {
                tag = Bytes;
                cell = (quint64(m_arena.size()) << kLengthBits) | quint64(t->size());
                m_arena.insert(m_arena.end(), t->begin(), t->end());
            }
        }
        m_tags.push_back(tag);
        m_cells.push_back(cell);
    }
}

} // namespace store
