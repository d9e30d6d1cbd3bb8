#include "store/packetReader.h"
#include "store/packetFormat.h"
#include "store/storeError.h"

#include "core/calendar.h"
#include "platform/codePage.h"
#include "platform/durableFile.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

using namespace Qt::StringLiterals;

// One pass over the bytes, with no document tree: each element is read
// where it stands and each ROW goes straight into the packet, so the file
// costs its own bytes and the packet's and nothing more. The markup is held
// to the rules of well-formed XML that matter here (tags close in order,
// attribute values are quoted, no document type); attribute values come
// back byte for byte, whatever the code page, and entities, encodings and
// values are read by the file's own rules.

namespace store {

namespace {

constexpr unsigned char kBom[] = { 0xEF, 0xBB, 0xBF };

bool IsBlank(unsigned char c)
{
    return c >= 1 && c <= 32;
}

// Where in the file a fault lies, for the message.
[[noreturn]] void Reject(qint64 offset, const QString &why)
{
    throw StoreError(u"Not a data packet (byte %1): %2"_s.arg(offset).arg(why));
}

QString Shown(std::string_view s)
{
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
    });
}

// The declaration's `encoding`, compared without regard to case on both
// name and value.
bool DeclaresUtf8(std::string_view decl)
{
    for (size_t at = 0; at + 8 <= decl.size(); ++at) {
        if (!EqualsNoCase(decl.substr(at, 8), "encoding"))
            continue;
        size_t i = at + 8;
        while (i < decl.size() && IsBlank(decl[i]))
            ++i;
        if (i >= decl.size() || decl[i] != '=')
            continue;
        ++i;
        while (i < decl.size() && IsBlank(decl[i]))
            ++i;
        if (i >= decl.size() || (decl[i] != '"' && decl[i] != '\''))
            continue;
        const char quote = decl[i++];
        const size_t end = decl.find(quote, i);
        if (end == std::string_view::npos)
            return false;
        return EqualsNoCase(decl.substr(i, end - i), "UTF-8");
    }
    return false;
}

// Appends a code point as UTF-8.
void AppendUtf8(std::string &out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

// A numeric reference "&#...;" starting at s[0] == '&': its code point and
// length, or nothing when it is not one.
std::optional<std::pair<char32_t, size_t>> NumericReference(std::string_view s)
{
    if (s.size() < 4 || s[1] != '#')
        return std::nullopt;
    size_t i = 2;
    const bool hex = s[i] == 'x';
    if (hex)
        ++i;
    const size_t digitsAt = i;
    quint64 cp = 0;
    for (; i < s.size() && i - digitsAt < 10; ++i) {
        const char c = s[i];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            break;
        cp = cp * (hex ? 16 : 10) + quint64(digit);
    }
    if (i == digitsAt || i >= s.size() || s[i] != ';')
        return std::nullopt;
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return std::nullopt;
    return std::pair { char32_t(cp), i + 1 };
}

struct NamedEntity {
    std::string_view text;
    char byte;
};
constexpr NamedEntity kNamedEntities[] = {
    { "&lt;", '<' },
    { "&gt;", '>' },
    { "&amp;", '&' },
    { "&apos;", '\'' },
    { "&quot;", '"' },
};

bool IsNameByte(unsigned char c)
{
    return c > 32 && c != '/' && c != '>' && c != '=' && c != '<' && c != '"' && c != '\'';
}

struct Attribute {
    std::string_view name;
    std::string_view value; // raw, entities not undone
};

// A start tag just read; its attributes are in Reader::m_attrs until the
// next tag is read.
struct Tag {
    std::string_view name;
    qint64 at = 0;
    bool empty = false; // self-closing: no content, no end tag
};

class Reader {
public:
    // `utf8`: read the text as UTF-8 whatever the declaration says.
    Reader(QByteArrayView bytes, RowStore *store, bool utf8 = false)
        : m_bytes(bytes)
        , m_text(bytes.data(), size_t(bytes.size()))
        , m_utf8(utf8)
        , m_store(store)
    {
    }

    Packet read();
    // Declares UTF-8, but bytes somewhere in the file are not: the packet
    // is UTF-8 all the same when those bytes lie after its end.
    bool utf8UpToTheEnd() const
    {
        return m_declaresUtf8 && !m_utf8
            && platform::IsWellFormedUtf8(m_bytes.sliced(m_base, qsizetype(m_pos) - m_base));
    }

private:
    QByteArrayView m_bytes;
    std::string_view m_text;
    size_t m_pos = 0;
    qint64 m_base = 0; // bytes before the markup (the byte-order mark)
    bool m_utf8 = false;
    bool m_declaresUtf8 = false;
    Packet m_packet;
    std::vector<Attribute> m_attrs;
    RowStore *m_store = nullptr; // rows packed here instead of into m_packet
    // Row attribute names as in the file, in column order.
    std::vector<std::string> m_attrNames;
    // Texts of the current row that had to be converted; the others are
    // taken where they lie in the file.
    std::vector<QByteArray> m_converted;
    // Per column, for the rows: how values are held; for integers, the range.
    std::vector<ColumnKind> m_kinds;
    std::vector<std::pair<qint64, qint64>> m_ranges;

    void prepare();
    [[noreturn]] void reject(qint64 at, const QString &why) const { Reject(at, why); }
    [[noreturn]] void reject(const Tag &tag, const QString &why) const { Reject(tag.at, why); }

    // Markup reading. nextElement reads the content of `container` (an open
    // element, or the top level when it is null) up to its next child
    // element, whose start tag it returns, or to the container's end.
    std::optional<Tag> nextElement(const Tag *container, bool checkText);
    Tag readStartTag();
    void readEndTag(const Tag *container);
    void skipMisc();
    // Reads an element's content, whatever it holds, up to its end tag.
    void skipElement(const Tag &tag);
    std::optional<std::string_view> attribute(std::string_view name) const;

    std::string unescape(std::string_view raw) const;
    QByteArray text(std::string_view raw) const;
    QByteArray name(std::string_view raw) const;

    void readParts(const Tag &first, const Tag *container);
    void readMetadata(const Tag &meta);
    void readFields(const Tag &fields);
    void readParams(const Tag &params);
    void readRows(const Tag &rowdata);
    quint64 rowTagsAhead() const;
    RowStore::Cell cell(const Attribute &a, size_t column, const Tag &row);
    quint8 rowState(const Attribute &a, const Tag &row) const;
    void settleAutoInc();
};

// Byte-order mark, leading blanks, the declaration and its encoding.
void Reader::prepare()
{
    const auto *p = reinterpret_cast<const unsigned char *>(m_bytes.data());
    const qint64 n = m_bytes.size();
    if (n >= 3 && std::memcmp(p, kBom, 3) == 0) {
        m_base = 3;
        m_utf8 = true;
    }
    qint64 i = m_base;
    while (i < n && IsBlank(p[i]))
        ++i;
    if (i >= n)
        Reject(i, u"the file holds no markup"_s);
    if (p[i] != '<')
        Reject(i, u"markup must begin with '<'"_s);
    if (i + 1 < n && p[i + 1] == '?') {
        const std::string_view rest(m_bytes.data() + i, size_t(n - i));
        const size_t end = rest.find("?>");
        if (end == std::string_view::npos)
            Reject(i, u"the declaration is not closed"_s);
        const std::string_view decl = rest.substr(0, end);
        if (decl.find('\0') != std::string_view::npos)
            Reject(i + qint64(decl.find('\0')), u"a zero byte in the declaration"_s);
        if (!m_utf8 && DeclaresUtf8(decl)) {
            m_declaresUtf8 = true;
            m_utf8 = platform::IsWellFormedUtf8(m_bytes.sliced(m_base));
        }
    }
}

std::optional<std::string_view> Reader::attribute(std::string_view attrName) const
{
    for (const Attribute &a : m_attrs) {
        if (a.name == attrName)
            return a.value;
    }
    return std::nullopt;
}

// Comments, processing instructions and CDATA sections are passed over
// wherever they stand; a document type is refused.
void Reader::skipMisc()
{
    const auto skipTo = [&](std::string_view end, const QString &what) {
        const size_t found = m_text.find(end, m_pos);
        if (found == std::string_view::npos)
            reject(m_base + qint64(m_pos), what + u" is not closed"_s);
        m_pos = found + end.size();
    };
    const std::string_view rest = m_text.substr(m_pos);
    if (rest.starts_with("<?"))
        skipTo("?>", u"a processing instruction"_s);
    else if (rest.starts_with("<!--"))
        skipTo("-->", u"a comment"_s);
    else if (rest.starts_with("<![CDATA["))
        skipTo("]]>", u"a CDATA section"_s);
    else if (rest.starts_with("<!DOCTYPE"))
        reject(m_base + qint64(m_pos), u"a document type declaration is not accepted"_s);
    else
        reject(m_base + qint64(m_pos), u"unknown markup"_s);
}

std::optional<Tag> Reader::nextElement(const Tag *container, bool checkText)
{
    for (;;) {
        const size_t lt = m_text.find('<', m_pos);
        const size_t textEnd = lt == std::string_view::npos ? m_text.size() : lt;
        for (size_t i = m_pos; i < textEnd; ++i) {
            const auto c = static_cast<unsigned char>(m_text[i]);
            if (c == 0)
                reject(m_base + qint64(i), u"a zero byte in the markup"_s);
            if (checkText && !IsBlank(c))
                reject(m_base + qint64(i), u"text where markup belongs"_s);
        }
        m_pos = textEnd;
        if (lt == std::string_view::npos) {
            if (container)
                reject(container->at,
                    u"'%1' is not closed before the end of the file"_s.arg(Shown(container->name)));
            return std::nullopt;
        }
        if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '/') {
            readEndTag(container);
            return std::nullopt;
        }
        if (m_pos + 1 < m_text.size() && (m_text[m_pos + 1] == '?' || m_text[m_pos + 1] == '!')) {
            skipMisc();
            continue;
        }
        return readStartTag();
    }
}

void Reader::readEndTag(const Tag *container)
{
    const qint64 at = m_base + qint64(m_pos);
    size_t i = m_pos + 2;
    const size_t start = i;
    while (i < m_text.size() && IsNameByte(static_cast<unsigned char>(m_text[i])))
        ++i;
    const std::string_view endName = m_text.substr(start, i - start);
    while (i < m_text.size() && IsBlank(static_cast<unsigned char>(m_text[i])))
        ++i;
    if (i >= m_text.size() || m_text[i] != '>')
        reject(at, u"a malformed end tag"_s);
    if (!container || endName != container->name)
        reject(at, u"the end tag '%1' does not match"_s.arg(Shown(endName)));
    m_pos = i + 1;
}

Tag Reader::readStartTag()
{
    Tag tag;
    tag.at = m_base + qint64(m_pos);
    m_attrs.clear();
    size_t i = m_pos + 1;
    const auto ends = [&] {
        if (i >= m_text.size())
            reject(tag.at, u"the file ends inside a tag"_s);
    };
    const auto nameAt = [&]() -> std::string_view {
        const size_t start = i;
        while (i < m_text.size() && IsNameByte(static_cast<unsigned char>(m_text[i])))
            ++i;
        return m_text.substr(start, i - start);
    };
    const auto blanks = [&] {
        while (i < m_text.size() && IsBlank(static_cast<unsigned char>(m_text[i])))
            ++i;
    };
    tag.name = nameAt();
    if (tag.name.empty())
        reject(tag.at, u"a malformed tag"_s);
    for (;;) {
        const size_t before = i;
        blanks();
        ends();
        if (m_text[i] == '>') {
            m_pos = i + 1;
            return tag;
        }
        if (m_text[i] == '/') {
            if (i + 1 >= m_text.size() || m_text[i + 1] != '>')
                reject(tag.at, u"a malformed tag"_s);
            tag.empty = true;
            m_pos = i + 2;
            return tag;
        }
        // Attributes stand apart from the name and from each other.
        if (i == before)
            reject(m_base + qint64(i), u"a malformed attribute"_s);
        Attribute a;
        a.name = nameAt();
        if (a.name.empty())
            reject(m_base + qint64(i), u"a malformed attribute"_s);
        blanks();
        ends();
        if (m_text[i] != '=')
            reject(m_base + qint64(i), u"attribute '%1' has no value"_s.arg(Shown(a.name)));
        ++i;
        blanks();
        ends();
        const char quote = m_text[i];
        if (quote != '"' && quote != '\'')
            reject(m_base + qint64(i), u"attribute '%1' has no quoted value"_s.arg(Shown(a.name)));
        const size_t valueAt = ++i;
        const size_t close = m_text.find(quote, valueAt);
        if (close == std::string_view::npos)
            reject(m_base + qint64(valueAt), u"the value of '%1' is not closed"_s.arg(Shown(a.name)));
        a.value = m_text.substr(valueAt, close - valueAt);
        if (const size_t zero = a.value.find('\0'); zero != std::string_view::npos)
            reject(m_base + qint64(valueAt + zero), u"a zero byte in the value of '%1'"_s.arg(Shown(a.name)));
        m_attrs.push_back(a);
        i = close + 1;
    }
}

void Reader::skipElement(const Tag &tag)
{
    if (tag.empty)
        return;
    // Names of the open elements; a loop, since hostile nesting has no bound.
    std::vector<Tag> open { tag };
    while (!open.empty()) {
        if (auto child = nextElement(&open.back(), false)) {
            if (!child->empty)
                open.push_back(*child);
        } else {
            open.pop_back();
        }
    }
}

// Undoes the replacements of the writer and any numeric reference; an
// ampersand that starts none of them is kept as it is (files written with
// the old "&#" short form of ampersand and byte 1 thus load without error,
// though that pair is not restored).
// Numeric references name Unicode characters: UTF-8 in a UTF-8 file,
// converted to the code page in a code-page file.
std::string Reader::unescape(std::string_view raw) const
{
    if (raw.find('&') == std::string_view::npos)
        return std::string(raw);
    std::string out;
    out.reserve(raw.size());
    for (size_t i = 0; i < raw.size();) {
        if (raw[i] != '&') {
            const size_t next = std::min(raw.find('&', i), raw.size());
            out.append(raw.substr(i, next - i));
            i = next;
            continue;
        }
        const std::string_view rest = raw.substr(i);
        bool done = false;
        for (const NamedEntity &e : kNamedEntities) {
            if (rest.substr(0, e.text.size()) == e.text) {
                out.push_back(e.byte);
                i += e.text.size();
                done = true;
                break;
            }
        }
        if (done)
            continue;
        if (const auto ref = NumericReference(rest)) {
            const char32_t cp = ref->first;
            if (m_utf8 || cp < 0x80)
                AppendUtf8(out, cp);
            else
                out += platform::ToAnsi(QString::fromUcs4(&cp, 1)).toStdString();
            i += ref->second;
            continue;
        }
        out.push_back(raw[i++]);
    }
    return out;
}

// A value as code-page bytes.
QByteArray Reader::text(std::string_view raw) const
{
    if (!m_utf8 && raw.find('&') == std::string_view::npos)
        return QByteArray(raw.data(), qsizetype(raw.size()));
    const std::string bytes = unescape(raw);
    if (m_utf8)
        return platform::Utf8ToAnsi(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

// An attribute name as code-page bytes.
QByteArray Reader::name(std::string_view raw) const
{
    const QByteArrayView bytes(raw.data(), qsizetype(raw.size()));
    return m_utf8 ? platform::Utf8ToAnsi(bytes) : bytes.toByteArray();
}

// The decimal digits from s[i] on, as far as they go; i ends past them.
// Each step is checked against `limit` before it is taken, so that no
// number wraps around, however many digits it has.
struct Digits {
    size_t count = 0;
    quint64 value = 0;
    bool beyond = false; // the number exceeds the limit
};

Digits ReadDigits(std::string_view s, size_t &i, quint64 limit)
{
    Digits d;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++d.count) {
        const auto digit = quint64(s[i] - '0');
        if (d.beyond || digit > limit || d.value > (limit - digit) / 10)
            d.beyond = true;
        else
            d.value = d.value * 10 + digit;
    }
    return d;
}

// The largest magnitude a number of this sign may have within [low, high].
quint64 MagnitudeLimit(bool negative, qint64 low, qint64 high)
{
    if (negative)
        return low < 0 ? 0 - quint64(low) : 0;
    return high > 0 ? quint64(high) : 0;
}

qint64 Signed(bool negative, quint64 magnitude)
{
    return negative ? qint64(0 - magnitude) : qint64(magnitude);
}

// A whole value that is a number: blanks around, an optional sign, digits.
std::optional<qint64> StrictInteger(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    size_t i = 0;
    const bool negative = !s.empty() && s[0] == '-';
    if (!s.empty() && (s[0] == '-' || s[0] == '+'))
        ++i;
    const Digits d = ReadDigits(s, i, MagnitudeLimit(negative, INT64_MIN, INT64_MAX));
    if (d.count == 0 || d.beyond || i != s.size())
        return std::nullopt;
    return Signed(negative, d.value);
}

bool IsTrue(std::string_view s)
{
    return EqualsNoCase(s, "true");
}

void Reader::readFields(const Tag &fields)
{
    if (fields.empty)
        return;
    while (const auto f = nextElement(&fields, true)) {
        if (f->name != "FIELD")
            reject(*f, u"FIELDS holds '%1' instead of FIELD"_s.arg(Shown(f->name)));
        PacketColumn c;
        auto attr = attribute("attrname");
        if (!attr)
            attr = attribute("tagname");
        if (!attr)
            reject(*f, u"a FIELD without attrname"_s);
        const std::string rawName = unescape(*attr);
        c.attrName = name(rawName);
        const QString shown = Shown(rawName);
        if (const auto a = attribute("fieldname"))
            c.fieldName = text(*a);

        const auto type = attribute("fieldtype");
        if (!type)
            reject(*f, u"field '%1' has no fieldtype"_s.arg(shown));
        const auto canonical = CanonicalTypeToken(QByteArrayView(type->data(), qsizetype(type->size())));
        if (!canonical)
            reject(*f, u"field '%1' has the unknown type '%2'"_s.arg(shown, Shown(*type)));
        c.typeToken = *canonical;

        const auto flag
            = [&](std::string_view n) { return IsTrue(attribute(n).value_or(std::string_view())); };
        c.readOnly = flag("readonly");
        c.required = flag("required");
        c.hidden = flag("hidden");
        c.linkField = flag("linkfield");
        c.calculated = attribute("CALCULATED").value_or(std::string_view()) == "1" || flag("CALCULATED");
        if (const auto a = attribute("SUBTYPE"))
            c.subType = text(*a);
        const auto number = [&](const char *attrName) -> std::optional<qint32> {
            const auto a = attribute(attrName);
            if (!a)
                return std::nullopt;
            const auto v = StrictInteger(unescape(*a));
            if (!v || *v < INT32_MIN || *v > INT32_MAX)
                reject(*f,
                    u"field '%1': %2 '%3' is not a number"_s.arg(
                        shown, QLatin1StringView(attrName), Shown(*a)));
            return qint32(*v);
        };
        c.decimals = number("DECIMALS");
        c.width = number("WIDTH");
        if (std::find(m_attrNames.begin(), m_attrNames.end(), rawName) != m_attrNames.end())
            reject(*f, u"field '%1' is defined twice"_s.arg(shown));
        m_attrNames.push_back(rawName);
        m_packet.columns.push_back(std::move(c));
        skipElement(*f);
    }
}

// Change log numbers come in threes: row, replaced row, kind.
std::vector<ChangeLogEntry> ParseChangeLog(std::string_view s, bool &ok)
{
    std::vector<quint32> numbers;
    ok = false;
    for (size_t i = 0; i < s.size();) {
        if (IsBlank(s[i])) {
            ++i;
            continue;
        }
        const Digits d = ReadDigits(s, i, UINT32_MAX);
        if (d.count == 0 || d.beyond || (i < s.size() && !IsBlank(s[i])))
            return {};
        numbers.push_back(quint32(d.value));
    }
    if (numbers.size() % 3 != 0)
        return {};
    std::vector<ChangeLogEntry> log;
    log.reserve(numbers.size() / 3);
    for (size_t i = 0; i < numbers.size(); i += 3)
        log.push_back({ numbers[i], numbers[i + 1], numbers[i + 2] });
    ok = true;
    return log;
}

void Reader::readParams(const Tag &params)
{
    for (const Attribute &a : m_attrs) {
        const std::string_view n = a.name;
        if (n == kChangeLogParam) {
            bool ok = false;
            m_packet.changeLog = ParseChangeLog(unescape(a.value), ok);
            if (!ok)
                reject(params, u"CHANGE_LOG is not a list of numbers in threes"_s);
        } else if (n == kAutoIncParam) {
            const auto v = StrictInteger(unescape(a.value));
            if (!v)
                reject(params, u"AUTOINCVALUE '%1' is not a number"_s.arg(Shown(a.value)));
            m_packet.autoIncValue = *v;
        } else {
            m_packet.params.push_back({ name(n), text(a.value) });
        }
    }
    if (params.empty)
        return;
    while (const auto e = nextElement(&params, true)) {
        if (e->name != "PARAM")
            reject(*e, u"PARAMS holds '%1' instead of PARAM"_s.arg(Shown(e->name)));
        const auto get = [&](std::string_view n) { return text(attribute(n).value_or(std::string_view())); };
        m_packet.paramElements.push_back({ get("Name"), get("Value"), get("Type"),
            IsTrue(attribute("Roundtrip").value_or(std::string_view())) });
        skipElement(*e);
    }
}

// Integers: optional minus, then the digits up to the first other byte;
// no digit there (a letter first, say) means null. A number outside
// [low, high], however many digits it has, is `beyond`.
struct LeadingValue {
    std::optional<qint64> value;
    bool beyond = false;
};

LeadingValue LeadingInteger(std::string_view s, qint64 low, qint64 high)
{
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    const bool negative = i < s.size() && s[i] == '-';
    if (negative)
        ++i;
    const Digits d = ReadDigits(s, i, MagnitudeLimit(negative, low, high));
    if (d.count == 0)
        return {};
    if (d.beyond)
        return { std::nullopt, true };
    return { Signed(negative, d.value), false };
}

// Dates: YYYYMMDD; anything that is not a day of the calendar is null.
std::optional<qint32> DayOf(std::string_view s)
{
    if (s.size() < 8 || !std::all_of(s.begin(), s.begin() + 8, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const auto num = [&](size_t from, size_t len) {
        int v = 0;
        for (size_t i = from; i < from + len; ++i)
            v = v * 10 + (s[i] - '0');
        return v;
    };
    return core::EncodeDay(num(0, 4), num(4, 2), num(6, 2));
}

RowStore::Cell Reader::cell(const Attribute &a, size_t column, const Tag &row)
{
    const std::string_view raw = a.value;
    // Numbers, booleans and dates rarely hold an entity: no copy then.
    std::string unescaped;
    const auto plain = [&]() -> std::string_view {
        if (raw.find('&') == std::string_view::npos)
            return raw;
        unescaped = unescape(raw);
        return unescaped;
    };
    switch (m_kinds[column]) {
    case ColumnKind::Integer: {
        // A number the column cannot hold is damage: taken as null, it
        // would silently cost a row its identifier or its owner.
        const auto [low, high] = m_ranges[column];
        const LeadingValue v = LeadingInteger(plain(), low, high);
        if (v.beyond)
            reject(row,
                u"the value '%1' of '%2' does not fit a column of type '%3'"_s.arg(
                    Shown(raw), Shown(a.name), QString::fromLatin1(m_packet.columns[column].typeToken)));
        if (v.value)
            return { RowStore::Integer, quint64(*v.value), {} };
        return {};
    }
    case ColumnKind::Boolean: {
        const std::string_view v = plain();
        if (v.empty())
            return {};
        return { RowStore::Boolean, v[0] == 'T' || v[0] == 't' ? 1u : 0u, {} };
    }
    case ColumnKind::Date:
        if (const auto day = DayOf(plain()))
            return { RowStore::Date, quint64(qint64(*day)), {} };
        return {};
    case ColumnKind::Text:
    case ColumnKind::Raw:
        if (!m_utf8 && raw.find('&') == std::string_view::npos)
            return { RowStore::Bytes, 0, QByteArrayView(raw.data(), qsizetype(raw.size())) };
        m_converted.push_back(text(raw));
        return { RowStore::Bytes, 0, QByteArrayView(m_converted.back()) };
    }
    return {};
}

PacketValue ValueOf(const RowStore::Cell &c)
{
    switch (c.tag) {
    case RowStore::Integer:
        return qint64(c.scalar);
    case RowStore::Boolean:
        return c.scalar != 0;
    case RowStore::Date:
        return PacketDate { qint32(qint64(c.scalar)) };
    case RowStore::Bytes:
        return c.text.toByteArray();
    case RowStore::Null:
        break;
    }
    return {};
}

quint8 Reader::rowState(const Attribute &a, const Tag &row) const
{
    std::optional<qint64> v;
    const std::string_view s = a.value;
    if (!s.empty() && s.size() <= 3
        && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        v = 0;
        for (const char c : s)
            *v = *v * 10 + (c - '0');
    } else {
        v = StrictInteger(unescape(s));
    }
    if (!v || *v < 0 || *v > 255)
        reject(row, u"RowState '%1' is not a state"_s.arg(Shown(a.value)));
    return quint8(*v);
}

// How many "<ROW" stand between here and the end: at least every row still
// to come (a comment or a longer name may add a few).
quint64 Reader::rowTagsAhead() const
{
    quint64 count = 0;
    const char *p = m_text.data() + m_pos;
    const char *const end = m_text.data() + m_text.size();
    while (end - p >= 4) {
        p = static_cast<const char *>(std::memchr(p, '<', size_t(end - p - 3)));
        if (!p)
            break;
        if (p[1] == 'R' && p[2] == 'O' && p[3] == 'W')
            ++count;
        ++p;
    }
    return count;
}

void Reader::readRows(const Tag &rowdata)
{
    const size_t columns = m_packet.columns.size();
    if (m_store)
        m_store->reset(columns);
    if (rowdata.empty)
        return;
    size_t count = 0;
    // Each row holds a slot per column, present in the file or not. The
    // rows may cost at most ten times the file's bytes (and a few megabytes
    // for small files): the program's own rows cost four to seven times
    // their bytes even at their shortest, while bare rows under many columns
    // would otherwise take memory out of all proportion to the file.
    const quint64 rowCost = sizeof(PacketRow) + columns * sizeof(PacketValue) + 64;
    const quint64 maxRows = (10 * quint64(m_bytes.size()) + (16u << 20)) / rowCost;
    for (const PacketColumn &c : m_packet.columns) {
        m_kinds.push_back(c.kind());
        m_ranges.push_back(IntegerRangeOfToken(c.typeToken));
    }
    if (m_store) {
        // Sized once from a count of the row tags ahead: grown by doubling,
        // the store would hold up to twice its size while it moves.
        m_store->reserve(size_t(std::min<quint64>(rowTagsAhead(), maxRows)));
    }
    // Attributes mostly follow the columns' order: the one after the last
    // found is tried first, when no two columns share a name.
    std::vector<std::string_view> sorted(m_attrNames.begin(), m_attrNames.end());
    std::sort(sorted.begin(), sorted.end());
    const bool namesUnique = std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
    std::vector<bool> seen(columns);
    std::vector<RowStore::Cell> cells(columns);
    m_converted.reserve(columns);
    while (const auto r = nextElement(&rowdata, true)) {
        if (r->name != "ROW")
            reject(*r, u"ROWDATA holds '%1' instead of ROW"_s.arg(Shown(r->name)));
        if (++count > maxRows)
            reject(*r, u"%1 rows of %2 columns are out of proportion to the file"_s.arg(count).arg(columns));
        quint8 state = 0;
        std::fill(cells.begin(), cells.end(), RowStore::Cell {});
        std::fill(seen.begin(), seen.end(), false);
        m_converted.clear();
        size_t next = 0;
        for (const Attribute &a : m_attrs) {
            if (a.name == kRowStateAttr) {
                state = rowState(a, *r);
                continue;
            }
            size_t column = next;
            if (!namesUnique || column >= columns || m_attrNames[column] != a.name) {
                const auto it = std::find(m_attrNames.begin(), m_attrNames.end(), a.name);
                if (it == m_attrNames.end())
                    continue;
                column = size_t(it - m_attrNames.begin());
            }
            next = column + 1;
            if (seen[column])
                continue;
            seen[column] = true;
            cells[column] = cell(a, column, *r);
        }
        if (m_store) {
            try {
                m_store->append(state, cells);
            } catch (const StoreError &e) {
                reject(*r, e.message());
            }
        } else {
            PacketRow row { state, {} };
            row.values.reserve(columns);
            for (const RowStore::Cell &c : cells)
                row.values.push_back(ValueOf(c));
            m_packet.rows.push_back(std::move(row));
        }
        skipElement(*r);
    }
}

// A file with an identifier column but no counter (never one of ours)
// continues above the largest identifier of any stored version.
void Reader::settleAutoInc()
{
    if (m_packet.autoIncValue)
        return;
    const auto column = std::find_if(m_packet.columns.begin(), m_packet.columns.end(),
        [](const PacketColumn &c) { return c.isAutoInc(); });
    if (column == m_packet.columns.end())
        return;
    const size_t index = size_t(column - m_packet.columns.begin());
    qint64 largest = 0;
    for (const PacketRow &row : m_packet.rows) {
        if (const auto *id = std::get_if<qint64>(&row.values[index]))
            largest = std::max(largest, *id);
    }
    for (size_t r = 0; m_store && r < m_store->size(); ++r) {
        if (m_store->tag(r, index) == RowStore::Integer)
            largest = std::max(largest, m_store->cell(r, index));
    }
    m_packet.autoIncValue = largest == INT64_MAX ? largest : largest + 1;
}

void Reader::readMetadata(const Tag &meta)
{
    const auto fields = meta.empty ? std::nullopt : nextElement(&meta, true);
    if (!fields || fields->name != "FIELDS")
        reject(fields ? *fields : meta, u"METADATA must begin with FIELDS"_s);
    readFields(*fields);
    bool paramsRead = false;
    while (const auto e = nextElement(&meta, true)) {
        if (e->name == "PARAMS" && !paramsRead) {
            paramsRead = true;
            readParams(*e);
        } else {
            skipElement(*e);
        }
    }
}

// The parts of a packet, inside DATAPACKET or at the top level: METADATA
// then ROWDATA, or ROWDATA alone (rows without column definitions).
void Reader::readParts(const Tag &first, const Tag *container)
{
    if (first.name == "METADATA") {
        readMetadata(first);
        const auto rows = nextElement(container, true);
        if (!rows || rows->name != "ROWDATA")
            reject(rows ? *rows : first, u"ROWDATA must follow METADATA"_s);
        readRows(*rows);
    } else if (first.name == "ROWDATA") {
        readRows(first);
    } else {
        reject(first, u"METADATA expected instead of '%1'"_s.arg(Shown(first.name)));
    }
    // Without DATAPACKET around them, the rows end the packet.
    if (!container)
        return;
    while (const auto rest = nextElement(container, true))
        skipElement(*rest);
}

// Reading ends with the packet: whatever follows it (a line break, an
// editor's or a copy tool's leftover bytes, another packet) is not read,
// and the program writes its own bytes at the close.
Packet Reader::read()
{
    prepare();
    m_pos = size_t(m_base);
    const auto top = nextElement(nullptr, true);
    if (!top)
        Reject(m_base, u"no element"_s);
    if (top->name == "DATAPACKET") {
        const auto first = top->empty ? std::nullopt : nextElement(&*top, true);
        if (!first)
            reject(*top, u"METADATA expected"_s);
        readParts(*first, &*top);
    } else {
        readParts(*top, nullptr);
    }
    settleAutoInc();
    try {
        PacketView view(m_packet);
        view.store = m_store;
        CheckPacket(view);
    } catch (const StoreError &e) {
        Reject(m_base, e.message());
    }
    return std::move(m_packet);
}

} // namespace

Packet ReadPacket(QByteArrayView bytes, RowStore *rows)
{
    Reader reader(bytes, rows);
    Packet packet = reader.read();
    if (reader.utf8UpToTheEnd())
        return Reader(bytes, rows, true).read();
    return packet;
}

Packet ReadPacketFile(const QString &path)
{
    const QString shown = QDir::toNativeSeparators(path);
    // The same read as the data files at start: a FIFO or device in place
    // of the older period file must fail, not hang.
    QByteArray bytes;
    if (const platform::FileError e = platform::ReadRegularFile(path, bytes); e.failed())
        throw StoreError(u"Cannot read file '%1': %2"_s.arg(shown, e.reason));
    try {
        return ReadPacket(bytes);
    } catch (const StoreError &e) {
        throw StoreError(u"File '%1': %2"_s.arg(shown, e.message()));
    }
}

} // namespace store
