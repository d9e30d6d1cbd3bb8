#pragma once

#include "store/packet.h"

#include <QByteArrayView>

#include <vector>

namespace store {

// The stored row versions of a table, packed: a state byte per row, and per
// value a type byte and eight bytes (a number, a day, a truth value, or
// where its bytes stand in the table's one text arena). A value costs nine
// bytes plus its text instead of a separately allocated variant. Row
// versions never change their values, only their state.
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

    // Missing trailing values count as null. Throws StoreError for a text
    // too long to hold.
    void append(quint8 state, const std::vector<PacketValue> &values);

    // What a value is, for the writer.
    enum Tag : quint8 { Null, Integer, Boolean, Date, Bytes };
    Tag tag(size_t row, size_t column) const { return Tag(m_tags[row * m_columns + column]); }
    qint64 cell(size_t row, size_t column) const { return qint64(m_cells[row * m_columns + column]); }

private:
    size_t m_columns = 0;
    std::vector<quint8> m_states;
    std::vector<quint8> m_tags;
    std::vector<quint64> m_cells;
    std::vector<char> m_arena;
};

} // namespace store
