#pragma once

#include "store/packet.h"

#include <QByteArrayView>

#include <span>
#include <vector>

namespace store {

// The stored row versions of a table, packed: a state byte per row, and
// per value a type byte and four bytes: a number or day that fits 32 bits,
// a truth value, or the index of an eight-byte entry beside them (a wider
// number, or where a text's bytes stand in the table's one text arena). A
// value thus costs five bytes, nine for a text, plus its text, instead of
// a separately allocated variant. Row versions never change their values,
// only their state.
class RowStore {
public:
    void reset(size_t columns);
    void clear() { reset(0); }
    void reserve(size_t rows);

    size_t size() const { return m_states.size(); }
    size_t columns() const { return m_columns; }

    quint8 state(size_t row) const { return m_states[row]; }
    void setState(size_t row, quint8 state) { m_states[row] = state; }

    bool isNull(size_t row, size_t column) const { return m_tags[row * m_columns + column] == Null; }
    PacketValue value(size_t row, size_t column) const;
    // Text and raw values where they lie, valid until the next append.
    QByteArrayView bytes(size_t row, size_t column) const;
    // The integer, day or truth value; for a null or text value nothing.
    std::optional<qint64> scalar(size_t row, size_t column) const;

    std::vector<PacketValue> values(size_t row) const;
    PacketRow packetRow(size_t row) const { return { state(row), values(row) }; }
    bool equals(size_t row, const std::vector<PacketValue> &values) const;

    // Asks for a row's bytes ahead of their use, so that the rows about to
    // be read arrive from memory together rather than one after another.
    void prefetch(size_t row) const
    {
        const size_t i = row * m_columns;
        if (i < m_tags.size()) {
            __builtin_prefetch(m_tags.data() + i);
            __builtin_prefetch(m_cells.data() + i);
            __builtin_prefetch(m_cells.data() + i + m_columns - 1);
            __builtin_prefetch(m_states.data() + row);
        }
    }

    // What a value is, for the writer.
    enum Tag : quint8 { Null, Integer, Boolean, Date, Bytes };

    // A value where it lies: a number, day or truth value in `scalar`, or
    // the bytes of a text, copied only into the arena.
    struct Cell {
        Tag tag = Null;
        quint64 scalar = 0;
        QByteArrayView text;
    };

    // Missing trailing values count as null. Both throw StoreError for a
    // text too long to hold, and add nothing then.
    void append(quint8 state, const std::vector<PacketValue> &values);
    void append(quint8 state, std::span<const Cell> cells);
    static Cell cellOf(const PacketValue &value);
    Tag tag(size_t row, size_t column) const { return Tag(m_tags[row * m_columns + column] & ~kWide); }
    // The integer, day or truth value (1 or 0); 0 for a null.
    qint64 cell(size_t row, size_t column) const;

private:
    // A tag bit: the four bytes index m_wide.
    static constexpr quint8 kWide = 0x80;
    size_t m_columns = 0;
    std::vector<quint8> m_states;
    std::vector<quint8> m_tags;
    std::vector<quint32> m_cells;
    std::vector<quint64> m_wide;
    std::vector<char> m_arena;
};

} // namespace store
