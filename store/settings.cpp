/*
 * Keeps settings as an ordered list of key/value pairs and moves it to and from a small UTF-8 text
 * file. load hands the file's bytes to fromBytes, and save writes what toBytes produces through
 * platform::WriteFileDurably. Escaped and Unescaped undo each other, so a value comes back from
 * the file exactly as it was written.
 */
#include "store/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace store {

namespace {

// A few names and addresses: anything much larger is not a settings file.
constexpr qint64 kMaxBytes = 64 * 1024;

// The backslash is doubled as well, so that a literal backslash followed by n stays distinct from
// a real line feed: C:\new is written as C:\\new and read back as C:\new.
QString Escaped(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        if (c == u'\\')
            out += u"\\\\"_s;
        else if (c == u'\n')
            out += u"\\n"_s;
        else if (c == u'\r')
            out += u"\\r"_s;
        else
            out += c;
    }
    return out;
}

// A backslash before anything else stays as it is, so that a path typed
// into the file by hand survives.
QString Unescaped(QStringView value)
{
    QString out;
    out.reserve(value.size());
    // Each recognised pair is consumed with ++i. Reading C:\\new gives C, the colon, one backslash
    // for the doubled pair, then new. A lone backslash at the end has a null next and is copied as
    // it is.
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        const QChar next = i + 1 < value.size() ? value[i + 1] : QChar();
        if (c == u'\\' && (next == u'\\' || next == u'n' || next == u'r')) {
            out += next == u'n' ? QChar(u'\n') : next == u'r' ? QChar(u'\r') : QChar(u'\\');
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

QString Settings::FileName()
{
    return u"Tarvik.settings"_s;
}

// An empty dataDir leaves fPath empty. load then succeeds with no values, and save refuses.
Settings::Settings(const QString &dataDir)
    : fPath(dataDir.isEmpty() ? QString() : QDir(dataDir).filePath(FileName()))
{
}

platform::FileError Settings::load()
{
    // Cleared first, so that every return below, whether it succeeds or fails, leaves no values
    // from an earlier load.
    fValues.clear();
    if (fPath.isEmpty())
        return {};
    const QFileInfo info(fPath);
    if (!info.exists())
        return {};
    // The size limit applies only to a regular file; any other kind of path is left to
    // ReadRegularFile.
    if (info.isFile() && info.size() > kMaxBytes)
        return { 0, u"файл слишком велик"_s };
    QByteArray bytes;
    if (platform::FileError error = platform::ReadRegularFile(fPath, bytes); error.failed())
        return error;
    if (!fromBytes(bytes))
        return { 0, u"файл повреждён"_s };
    return {};
}

platform::FileError Settings::save() const
{
    if (fPath.isEmpty())
        return { 0, u"не задана папка данных"_s };
    return platform::WriteFileDurably(fPath, toBytes());
}

QString Settings::value(QStringView key) const
{
    for (const auto &[k, v] : fValues) {
        if (k == key)
            return v;
    }
    return {};
}

void Settings::setValue(QStringView key, const QString &value)
{
    // An existing key keeps its place in the list, so rewriting the file does not reorder it.
    for (qsizetype i = 0; i < fValues.size(); ++i) {
        if (fValues[i].first == key) {
            if (value.isEmpty())
                fValues.removeAt(i);
            else
                fValues[i].second = value;
            return;
        }
    }
    if (!value.isEmpty())
        fValues.append({ key.toString(), value });
}

QStringList Settings::keys() const
{
    QStringList keys;
    for (const auto &value : fValues)
        keys << value.first;
    return keys;
}

QByteArray Settings::toBytes() const
{
    QString text = u"# Тарвик: настройки, UTF-8, по одной строке ключ=значение\n"_s;
    for (const auto &[key, value] : fValues)
        text += key + u'=' + Escaped(value) + u'\n';
    return text.toUtf8();
}

bool Settings::fromBytes(const QByteArray &bytes)
{
    fValues.clear();
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    if (view.contains('\0'))
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(view);
    // The decoder is stateless, so any invalid UTF-8 sequence sets hasError and the whole file is
    // rejected.
    if (utf8.hasError())
        return false;
    QList<std::pair<QString, QString>> values;
    for (QStringView line : QStringView(text).split(u'\n')) {
        // A file saved by an editor on Windows; a value's own carriage
        // returns are escaped.
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype equals = line.indexOf(u'=');
        // A line with no '=', or with only blanks before it, rejects the whole file. The key is
        // trimmed, but the value is kept as written apart from unescaping.
        const QString key = equals < 0 ? QString() : line.left(equals).trimmed().toString();
        if (key.isEmpty())
            return false;
        const QString value = Unescaped(line.sliced(equals + 1));
        // A repeated key keeps its first position and its last value: the lines a=1, b=2, a=3 give
        // a=3 then b=2.
        auto same = std::find_if(values.begin(), values.end(), [&](const auto &v) { return v.first == key; });
        if (same != values.end())
            same->second = value;
        else
            values.append({ key, value });
    }
    fValues = std::move(values);
    return true;
}

} // namespace store
