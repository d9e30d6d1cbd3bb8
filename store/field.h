#pragma once

#include "store/packet.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QVariant>

namespace store {

class Table;

enum class FieldType {
    AutoInc, // 32-bit identifier assigned by the table on post
    Integer, // 32-bit signed
    String, // code-page bytes, cut to the size
    Date, // a calendar day
    Boolean,
};

// A column as the program defines it.
struct FieldDef {
    QString name;
    FieldType type = FieldType::String;
    int size = 0; // String: size in bytes
    bool readOnlyAttr = false; // stored in the data file as readonly="true"
    bool readOnly = false; // the field object refuses writes
    bool calculated = false; // not stored; filled by the calc-fields handler on every fetch
};

// Text as a text field of `size` bytes stores it: in the code page, cut to
// the size, trailing blanks removed; read back as Unicode.
QString TextAsStored(QStringView text, int size);

// A field of the table's active record. Reads of an empty view give null.
class Field {
public:
    const QString &fieldName() const;
    FieldType dataType() const;
    int size() const;
    bool readOnly() const;
    // A read-only field refuses writes ("Field '%s' cannot be modified").
    void setReadOnly(bool readOnly);

    bool isNull() const;
    // Text: the stored bytes as Unicode; integer: decimal; date: short date
    // format; boolean: "True"/"False"; null: empty text.
    QString asString() const;
    // Text fields: the stored code-page bytes.
    QByteArray asBytes() const;
    qint32 asInteger() const; // null: 0
    bool asBoolean() const; // null: false
    double asDateTime() const; // null: 0 (the empty date)
    QVariant value() const; // null: an invalid QVariant
    // What the grids show: dates in the short date format, null as empty text.
    QString displayText() const;

    // Writes need the table in insert or edit state ("Dataset not in edit or
    // insert mode") and a writable field ("Field '%s' cannot be modified").
    // Text is converted to the code page, cut to the size, trailing blanks removed.
    void setAsString(const QString &text);
    void setAsInteger(qint32 value);
    void setAsBoolean(bool value);
    void setAsDateTime(double dateTime); // keeps the whole day only
    void setValue(const QVariant &value);
    void clear(); // null

private:
    friend class Table;
    Field(Table &table, FieldDef def, int index);
    // A value as this field stores it; throws StoreError for text that is
    // no valid number, date or boolean.
    PacketValue toStored(const QVariant &value) const;
    PacketValue fromText(const QString &text) const;
    PacketValue fromInteger(qint32 value) const;
    PacketValue fromBoolean(bool value) const;
    PacketValue fromDateTime(double dateTime) const;
    void store(PacketValue value);
    Table &m_table;
    FieldDef m_def;
    int m_index; // position among all fields (stored first, then calculated)
};

} // namespace store
