#pragma once

#include "platform/durableFile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <utility>

namespace store {

// The clerk's few settings, kept in a small file of their own in the data
// folder beside the data files: UTF-8 text, one "key=value" a line, a
// backslash, a line feed and a carriage return in a value written as "\\",
// "\n" and "\r". Keys this version does not know are kept as they were when
// the file is written back, so that a later version may add its own.
class Settings {
public:
    // "Tarvik.settings"
    static QString FileName();

    // The keys this version uses: who issues the certificate of service.
    static constexpr QStringView kOrganisation = u"organisation.name";
    static constexpr QStringView kInn = u"organisation.inn";
    static constexpr QStringView kAddress = u"organisation.address";
    static constexpr QStringView kSignerPosition = u"signer.position";
    static constexpr QStringView kSignerName = u"signer.name";

    // The settings file in the data folder `dataDir`; nothing read yet.
    explicit Settings(const QString &dataDir = QString());

    const QString &path() const { return fPath; }

    // Reads the file. A missing file is no settings and no failure; one that
    // cannot be read or is damaged leaves every value empty and says why.
    platform::FileError load();
    // Writes every value to the file durably; the old file stays whole when
    // that fails.
    platform::FileError save() const;

    // Empty when the key has no value.
    QString value(QStringView key) const;
    // An empty value removes the key.
    void setValue(QStringView key, const QString &value);
    // The keys that have a value, in the file's order.
    QStringList keys() const;

    // The file's bytes for these values, and back; false for bytes that are
    // not a settings file (the values are then left empty).
    QByteArray toBytes() const;
    bool fromBytes(const QByteArray &bytes);

private:
    QString fPath;
    QList<std::pair<QString, QString>> fValues; // in the file's order
};

} // namespace store
