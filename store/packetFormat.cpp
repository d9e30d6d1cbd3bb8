/*
 * Checks a packet before it is written and throws StoreError at the first problem found. Column
 * and parameter names must be names the XML parser accepts, and change-log entries must refer to
 * stored rows. rowCount takes the row total from the table's RowStore when one is set, and
 * otherwise from the row span.
 */
#include "store/packetFormat.h"
#include "store/rowStore.h"
#include "store/storeError.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace store {

namespace {

// The name characters of the XML parser: letters, '_', ':' and every byte
// from 0x80 first; digits, '-' and '.' besides further on.
bool IsNameStart(unsigned char c)
{
    // Every byte from 0x80 counts as a letter, so encoded multi-byte names pass without being
    // decoded.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

bool IsNameChar(unsigned char c)
{
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Latin-1 maps each byte to one character, so every byte of a name shows in the message.
QString Shown(QByteArrayView name)
{
    return QString::fromLatin1(name);
}

} // namespace

// "1a" and "-x" fail on their first byte, while "a-1.b" passes.
bool IsAttributeName(QByteArrayView name)
{
    if (name.isEmpty() || !IsNameStart(static_cast<unsigned char>(name.front())))
        return false;
    for (const char c : name) {
        if (!IsNameChar(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

void CheckPacket(const PacketView &packet)
{
    QSet<QByteArray> seen;
    for (const PacketColumn &c : packet.columns) {
        if (!IsAttributeName(c.attrName))
            throw StoreError(u"Column name '%1' cannot serve as an attribute name"_s.arg(Shown(c.attrName)));
        if (c.attrName == kRowStateAttr)
            throw StoreError(u"Column name '%1' is taken by the row state"_s.arg(Shown(c.attrName)));
        // Names are compared byte for byte, so "Id" and "id" may both occur.
        if (seen.contains(c.attrName))
            throw StoreError(u"Column name '%1' occurs twice"_s.arg(Shown(c.attrName)));
        seen.insert(c.attrName);
    }
    for (const PacketParam &p : packet.params) {
        if (!IsAttributeName(p.name))
            throw StoreError(u"Parameter name '%1' cannot serve as an attribute name"_s.arg(Shown(p.name)));
        if (p.name == kChangeLogParam || p.name == kAutoIncParam)
            throw StoreError(u"Parameter '%1' is written from the table itself"_s.arg(Shown(p.name)));
    }
    // Row numbers count from 1, so row 0 is refused. A replaced value of 0 means no row and is
    // only bounded above. With 3 rows, (3, 0, 4) passes and (4, 0, 4) throws.
    const auto rows = quint64(packet.rowCount());
    for (const ChangeLogEntry &e : packet.changeLog) {
        if (e.row == 0 || e.row > rows || e.replaced > rows)
            throw StoreError(u"Change log entry %1 %2 %3 refers to a row beyond the %4 stored"_s.arg(e.row)
                                 .arg(e.replaced)
                                 .arg(e.kind)
                                 .arg(rows));
    }
}

size_t PacketView::rowCount() const
{
    // When a store is set, the rows span is not counted.
    return store ? store->size() : rows.size();
}

} // namespace store
