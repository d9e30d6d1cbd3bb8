#include "importer/workBook.h"

#include "importer/readers.h"
#include "platform/codePage.h"
#include "platform/durableFile.h"

#include <QFileInfo>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace importer {

namespace {

constexpr QByteArrayView kUtf8Bom = "\xEF\xBB\xBF";

// The encoding an XML declaration names, lower case; empty without one.
QString DeclaredEncoding(QByteArrayView bytes)
{
    static const QRegularExpression declaration(uR"(^\s*<\?xml[^>]*?encoding\s*=\s*["']([^"']*)["'])"_s);
    // The declaration is ASCII and comes first.
    const QString head = QString::fromLatin1(bytes.first(std::min<qsizetype>(bytes.size(), 256)));
    const QRegularExpressionMatch match = declaration.match(head);
    return match.hasMatch() ? match.captured(1).toLower() : QString();
}

bool IsWindows1251(const QString &encoding)
{
    return encoding == u"windows-1251" || encoding == u"cp1251" || encoding == u"cp-1251"
        || encoding == u"win-1251";
}

// A file with a fault gives the fault alone, nothing of what was read before it.
ReadResult FaultAlone(ReadResult read)
{
    if (read.error)
        read.book = {};
    return read;
}

ReadResult Failed(ReadError::What what, const QString &fileName, const QString &value = {})
{
    return { {}, ReadError { what, fileName, 0, {}, value } };
}

} // namespace

ReadResult ReadWorkBook(QByteArrayView bytes, const QString &fileName)
{
    if (bytes.size() > kMaxFileBytes)
        return Failed(ReadError::TooLarge, fileName);
    const bool bom = bytes.startsWith(kUtf8Bom);
    if (bom)
        bytes = bytes.sliced(kUtf8Bom.size());
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return Failed(ReadError::Encoding, fileName, u"UTF-16"_s);

    qsizetype first = 0;
    while (first < bytes.size() && QChar::isSpace(uchar(bytes[first])))
        ++first;
    if (first < bytes.size() && bytes[first] == '<') {
        const QString encoding = bom ? QString() : DeclaredEncoding(bytes);
        if (IsWindows1251(encoding))
            return FaultAlone(ReadXml(platform::FromWindows1251(bytes), fileName));
        if (!encoding.isEmpty() && encoding != u"utf-8" && encoding != u"utf8")
            return Failed(ReadError::Encoding, fileName, encoding);
        if (!platform::IsWellFormedUtf8(bytes))
            return Failed(ReadError::Encoding, fileName, u"UTF-8"_s);
        return FaultAlone(ReadXml(QString::fromUtf8(bytes), fileName));
    }
    // A spreadsheet says nothing of its encoding: UTF-8 when it is that,
    // else the Windows code page Russian offices save in.
    const bool utf8 = bom || platform::IsWellFormedUtf8(bytes);
    return FaultAlone(ReadCsv(utf8 ? QString::fromUtf8(bytes) : platform::FromWindows1251(bytes), fileName));
}

ReadResult ReadWorkBookFile(const QString &path)
{
    const QFileInfo info(path);
    if (info.isFile() && info.size() > kMaxFileBytes)
        return Failed(ReadError::TooLarge, path);
    QByteArray bytes;
    const platform::FileError error = platform::ReadRegularFile(path, bytes);
    if (error.failed())
        return Failed(ReadError::CannotRead, path, error.reason);
    return ReadWorkBook(bytes, path);
}

} // namespace importer
