/*
 * Converts between the values a table packet stores for a record (null, 64-bit integer, boolean,
 * day number, code-page bytes) and the types that callers read and write. Reads fetch the value
 * through the table's private part and convert it with std::visit, one case per stored kind; a
 * missing value reads as null. Writes first ask the table whether the field may be written. They
 * then turn the input into the stored kind for the field's type, through fromText, fromInteger,
 * fromBoolean or fromDateTime, with toStored choosing among them for a QVariant. Finally they put
 * the result into the slot the table provides.
 */
#include "store/field.h"

#include "store/storeError.h"
#include "store/tableImpl.h"

#include "platform/clock.h"
#include "platform/codePage.h"

using namespace Qt::StringLiterals;

namespace store {

namespace {

// Combines several lambdas into one visitor for std::visit, each lambda handling one alternative
// of the stored value.
template <class... Ts> struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

// Code-page bytes cut to the field's size; trailing blanks go, leading ones stay.
QByteArray StoredText(QByteArray bytes, int size)
{
    // A size of 0 or less leaves the bytes uncut. With size 3, "Anna " becomes "Ann". With size
    // 10, "  Bo  " becomes "  Bo".
    if (size > 0 && bytes.size() > size)
        bytes.truncate(size);
    qsizetype n = bytes.size();
    while (n > 0 && bytes[n - 1] == ' ')
        --n;
    bytes.truncate(n);
    if (bytes.isNull())
        bytes = QByteArray("", 0); // empty text is a value, not null
    return bytes;
}

} // namespace

QString TextAsStored(QStringView text, int size)
{
    // The cut counts code-page bytes, not UTF-16 units, and the result is what a read of the
    // stored value would return.
    return platform::FromAnsi(StoredText(platform::ToAnsi(text), size));
}

namespace {

QString DateText(qint32 day)
{
    return platform::FormatShortDate(platform::DateFromDay(day));
}

QString BoolText(bool b)
{
    return b ? u"True"_s : u"False"_s;
}

std::optional<qint32> ParseDate(const QString &text)
{
    const QString t = text.trimmed();
    // The short date format is tried first, then ISO. Text that is valid in neither gives no
    // value.
    QDate date = QDate::fromString(t, platform::ShortDateFormat());
    if (!date.isValid())
        date = QDate::fromString(t, Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return platform::DayFromDate(date);
}

std::optional<bool> ParseBool(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Only the first letter decides, apart from the exact texts "1" and "0". So "yes", "True" and
    // "t" give true, "no" and "False" give false, and "2" or "on" give no value.
    const QChar c = t.front().toUpper();
    if (c == u'T' || c == u'Y' || t == u"1")
        return true;
    if (c == u'F' || c == u'N' || t == u"0")
        return false;
    return std::nullopt;
}

StoreError BadValue(const QString &text, const QString &what)
{
    // The message quotes the offending text and the expected kind, as in "'abc' is not a valid
    // integer value".
    return StoreError(u"'%1' is not a valid %2"_s.arg(text, what));
}

} // namespace

Field::Field(Table &table, FieldDef def, int index)
    : m_table(table)
    , m_def(std::move(def))
    , m_index(index)
{
}

const QString &Field::fieldName() const
{
    return m_def.name;
}

FieldType Field::dataType() const
{
    return m_def.type;
}

int Field::size() const
{
    return m_def.size;
}

bool Field::readOnly() const
{
    return m_def.readOnly;
}

void Field::setReadOnly(bool readOnly)
{
    m_def.readOnly = readOnly;
}

bool Field::isNull() const
{
    // A missing value, as from an empty view, counts as null, just like a stored null.
    const PacketValue *v = m_table.d->read(*this);
    return !v || IsNull(*v);
}

QString Field::asString() const
{
    const PacketValue *v = m_table.d->read(*this);
    if (!v)
        return {};
    return std::visit(Overloaded {
                          [](std::monostate) { return QString(); },
                          [](qint64 n) { return QString::number(n); },
                          [](bool b) { return BoolText(b); },
                          [](PacketDate date) { return DateText(date.day); },
                          [](const QByteArray &bytes) { return platform::FromAnsi(bytes); },
                      },
        *v);
}

QByteArray Field::asBytes() const
{
    const PacketValue *v = m_table.d->read(*this);
    if (v) {
        // Text values come back exactly as stored, with no round trip through Unicode. Other kinds
        // are formatted as asString does and then encoded.
        if (const auto *bytes = std::get_if<QByteArray>(v))
            return *bytes;
    }
    return platform::ToAnsi(asString());
}

qint32 Field::asInteger() const
{
    const PacketValue *v = m_table.d->read(*this);
    if (!v)
        return 0;
    return std::visit(Overloaded {
                          [](std::monostate) { return qint32(0); },
                          [](qint64 n) { return qint32(n); },
                          [](bool b) { return qint32(b); },
                          [](PacketDate date) { return date.day; },
                          [](const QByteArray &bytes) {
                              // The text is trimmed before parsing, so " 42 " reads as 42, while
                              // "4x" throws a StoreError rather than reading as 0.
                              bool ok = false;
                              const qint32 n = bytes.trimmed().toInt(&ok);
                              if (!ok)
                                  throw BadValue(platform::FromAnsi(bytes), u"integer value"_s);
                              return n;
                          },
                      },
        *v);
}

bool Field::asBoolean() const
{
    const PacketValue *v = m_table.d->read(*this);
    if (!v)
        return false;
    // Unlike asInteger, text that is not a boolean reads as false instead of throwing. A date is
    // true unless it is day 0.
    return std::visit(
        Overloaded {
            [](std::monostate) { return false; },
            [](qint64 n) { return n != 0; },
            [](bool b) { return b; },
            [](PacketDate date) { return date.day != 0; },
            [](const QByteArray &bytes) { return ParseBool(platform::FromAnsi(bytes)).value_or(false); },
        },
        *v);
}

double Field::asDateTime() const
{
    const PacketValue *v = m_table.d->read(*this);
    if (!v)
        return 0;
    return std::visit(Overloaded {
                          [](std::monostate) { return 0.0; },
                          [](qint64 n) { return double(n); },
                          [](bool) { return 0.0; },
                          [](PacketDate date) { return double(date.day); },
                          [](const QByteArray &bytes) {
                              const QString text = platform::FromAnsi(bytes);
                              // Blank text is the empty date 0. Other text must parse as a date,
                              // or the read throws.
                              if (text.trimmed().isEmpty())
                                  return 0.0;
                              const auto day = ParseDate(text);
                              if (!day)
                                  throw BadValue(text, u"date"_s);
                              return double(*day);
                          },
                      },
        *v);
}

QVariant Field::value() const
{
    const PacketValue *v = m_table.d->read(*this);
    if (!v)
        return {};
    // Integers come back as 32-bit QVariants, and days as QDate values.
    return std::visit(Overloaded {
                          [](std::monostate) { return QVariant(); },
                          [](qint64 n) { return QVariant(qint32(n)); },
                          [](bool b) { return QVariant(b); },
                          [](PacketDate date) { return QVariant(platform::DateFromDay(date.day)); },
                          [](const QByteArray &bytes) { return QVariant(platform::FromAnsi(bytes)); },
                      },
        *v);
}

QString Field::displayText() const
{
    return asString();
}

PacketValue Field::fromText(const QString &text) const
{
    // Each field type has one stored kind: String stores bytes, AutoInc and Integer store 64-bit
    // integers, Date stores a day and Boolean stores a bool. Blank text gives null for every type
    // except String, which stores it as an empty non-null value.
    switch (m_def.type) {
    case FieldType::String:
        return StoredText(platform::ToAnsi(text), m_def.size);
    case FieldType::AutoInc:
    case FieldType::Integer: {
        if (text.trimmed().isEmpty())
            return {};
        bool ok = false;
        // The trimmed text must parse as a 32-bit integer: "12 " stores 12, while "1.5" throws.
        const qint32 n = text.trimmed().toInt(&ok);
        if (!ok)
            throw BadValue(text, u"integer value"_s);
        return qint64(n);
    }
    case FieldType::Date: {
        if (text.trimmed().isEmpty())
            return {};
        const auto day = ParseDate(text);
        if (!day)
            throw BadValue(text, u"date"_s);
        return PacketDate { *day };
    }
    case FieldType::Boolean: {
        if (text.trimmed().isEmpty())
            return {};
        const auto b = ParseBool(text);
        if (!b)
            throw BadValue(text, u"boolean value"_s);
        return *b;
    }
    }
    return {};
}

PacketValue Field::fromInteger(qint32 value) const
{
    switch (m_def.type) {
    case FieldType::String:
        // A number written to a text field is stored as its decimal text, cut to the field size
        // like any other text.
        return fromText(QString::number(value));
    case FieldType::AutoInc:
    case FieldType::Integer:
        return qint64(value);
    case FieldType::Date:
        // For a date field, the integer is taken as a day number.
        return PacketDate { value };
    case FieldType::Boolean:
        return value != 0;
    }
    return {};
}

PacketValue Field::fromBoolean(bool value) const
{
    switch (m_def.type) {
    case FieldType::String:
        return fromText(BoolText(value));
    case FieldType::AutoInc:
    case FieldType::Integer:
        return qint64(value);
    case FieldType::Boolean:
        return value;
    case FieldType::Date:
        // A boolean has no date form, so this case reaches the conversion error below.
        break;
    }
    throw StoreError(u"Invalid type conversion for field '%1'"_s.arg(m_def.name));
}

PacketValue Field::fromDateTime(double dateTime) const
{
    // Only the whole day is kept, before any case. A text field receives that day's short date
    // text.
    const qint32 day = platform::WholeDay(dateTime);
    switch (m_def.type) {
    case FieldType::String:
        return fromText(DateText(day));
    case FieldType::AutoInc:
    case FieldType::Integer:
        return qint64(day);
    case FieldType::Date:
        return PacketDate { day };
    case FieldType::Boolean:
        break;
    }
    throw StoreError(u"Invalid type conversion for field '%1'"_s.arg(m_def.name));
}

PacketValue Field::toStored(const QVariant &value) const
{
    // An invalid or null variant stores null, whatever the field type.
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Bool:
        return fromBoolean(value.toBool());
    case QMetaType::QDate:
        // A QDate becomes its day number, which is then handled as any integer would be.
        return fromInteger(platform::DayFromDate(value.toDate()));
    case QMetaType::QDateTime:
        return fromDateTime(platform::DateTimeFromQDateTime(value.toDateTime()));
    // Floating-point values are treated as date-times and keep only the whole day, even for an
    // integer field.
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDateTime(value.toDouble());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        // Every integer width goes through toInt, so each is handled as a 32-bit value.
        return fromInteger(value.toInt());
    case QMetaType::QByteArray:
        // For text fields, raw bytes skip the Unicode round trip and are only cut and trimmed.
        // Other field types parse them as text.
        if (m_def.type == FieldType::String)
            return StoredText(value.toByteArray(), m_def.size);
        return fromText(platform::FromAnsi(value.toByteArray()));
    default:
        return fromText(value.toString());
    }
}

void Field::store(PacketValue value)
{
    // writeSlot gives the place where this field's value lives in the record being written, and
    // the new value replaces what was there.
    m_table.d->writeSlot(*this) = std::move(value);
}

void Field::setAsString(const QString &text)
{
    // The writability check comes before conversion, so a refused write throws that error even
    // when the value would also fail to convert.
    m_table.d->checkWritable(*this);
    store(fromText(text));
}

void Field::setAsInteger(qint32 value)
{
    m_table.d->checkWritable(*this);
    store(fromInteger(value));
}

void Field::setAsBoolean(bool value)
{
    m_table.d->checkWritable(*this);
    store(fromBoolean(value));
}

void Field::setAsDateTime(double dateTime)
{
    m_table.d->checkWritable(*this);
    store(fromDateTime(dateTime));
}

void Field::setValue(const QVariant &value)
{
    m_table.d->checkWritable(*this);
    store(toStored(value));
}

void Field::clear()
{
    store(PacketValue {});
}

} // namespace store
