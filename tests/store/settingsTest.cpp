/*
 * Checks Settings, a key-value file kept under the name Settings::FileName() in a given folder.
 * Values are written with setValue and save and read back with load and value. The file is one
 * escaped line per key after a single heading line. Keys the program does not know survive a load
 * and save in their place. A damaged, oversized or non-regular file, a missing file, and a failing
 * write each come back as a platform::FileError whose reason text the tests pin down.
 */
#include "store/settings.h"
#include "support/testSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

using namespace Qt::StringLiterals;
using store::Settings;

namespace {

struct SettingsFile : ::testing::Test {
    QTemporaryDir dir;
    QString path() const { return dir.filePath(Settings::FileName()); }
    // Clears any injected write fault after each test, so a fault set by one test cannot make
    // another test's saves fail.
    void TearDown() override { platform::SetWriteFaultForTesting(QString(), 0); }
};

TEST_F(SettingsFile, ValuesComeBackAsTheyWereWritten)
{
    ASSERT_TRUE(dir.isValid());
    const struct {
        QStringView key;
        QString value;
    } values[] = {
        { Settings::kOrganisation, u"ООО «Ромашка» = лучшие цветы"_s },
        { Settings::kInn, u"7701234567"_s },
        // Line breaks of every kind, a backslash, and the text "\n" itself.
        { Settings::kAddress, u"г. Москва,\nул. Ленина, 1\r\nкаб. 5\r\\n C:\\temp\\"_s },
        { Settings::kSignerPosition, u"  Начальник отдела кадров  "_s },
        { Settings::kSignerName, u"Ёлкина А. Б."_s },
    };
    Settings written(dir.path());
    for (const auto &v : values)
        written.setValue(v.key, v.value);
    ASSERT_FALSE(written.save().failed());

    // One line a key, readable in any editor.
    const QString text = QString::fromUtf8(testsupport::ReadFile(path()));
    // Each value stays on one line. A line feed is written as \n, a carriage return as \r, and a
    // backslash is doubled, so the literal text "\n" in the value comes out as "\\n" and reads
    // back unchanged.
    EXPECT_TRUE(text.contains(
        u"\norganisation.address=г. Москва,\\nул. Ленина, 1\\r\\nкаб. 5\\r\\\\n C:\\\\temp\\\\\n"_s))
        << text.toStdString();
    // One heading line plus one line per key, so five keys give six line feeds.
    EXPECT_EQ(text.count(u'\n'), 1 + int(std::size(values)));

    Settings read(dir.path());
    ASSERT_FALSE(read.load().failed());
    for (const auto &v : values)
        EXPECT_EQ(read.value(v.key), v.value) << v.key.toString().toStdString();
    // An empty value takes its key away.
    read.setValue(Settings::kInn, QString());
    // Setting a value to empty removes its key from what toBytes writes.
    EXPECT_FALSE(read.toBytes().contains("organisation.inn"));
}

TEST_F(SettingsFile, KeysItDoesNotKnowAreWrittenBackInTheirPlace)
{
    ASSERT_TRUE(dir.isValid());
    // As a later version, or a clerk with an editor on Windows, may leave it.
    testsupport::WriteFile(path(),
        "\xEF\xBB\xBF# from a later version\r\n"
        "thresholds.years=5\\n8\r\n"
        "organisation.name=Старое\r\n"
        "\r\n"
        "report.title = Стаж = лет\r\n");
    Settings settings(dir.path());
    ASSERT_FALSE(settings.load().failed());
    // The escaped \n in the file is read back as a real line break.
    EXPECT_EQ(settings.value(u"thresholds.years"), u"5\n8"_s);
    // The key is trimmed of the space before '='. The value is split at the first '=' only, and
    // keeps its leading space and the later '='.
    EXPECT_EQ(settings.value(u"report.title"), u" Стаж = лет"_s);
    settings.setValue(Settings::kOrganisation, u"Новое"_s);
    settings.setValue(Settings::kSignerName, u"Петров П. П."_s);
    ASSERT_FALSE(settings.save().failed());
    const QStringList lines = QString::fromUtf8(testsupport::ReadFile(path())).split(u'\n');
    // What follows the first line keeps the unknown keys in their file order, with the known one
    // updated in place and a new key added at the end. The comment line, the blank line and the
    // carriage returns are gone.
    EXPECT_EQ(lines.mid(1),
        (QStringList { u"thresholds.years=5\\n8"_s, u"organisation.name=Новое"_s,
            u"report.title= Стаж = лет"_s, u"signer.name=Петров П. П."_s, QString() }));
}

// Whatever lies there, the program goes on with empty values and can say why.
TEST_F(SettingsFile, ADamagedOrUnreadableFileGivesEmptyValues)
{
    const struct {
        const char *what;
        QByteArray bytes; // null: a folder in the file's place
        QString reason;
    } cases[] = {
        { "not UTF-8", "organisation.name=\xCE\xCE\xCE \"\xD0\xEE\xEC\xE0\xF8\xEA\xE0\"\n",
            u"файл повреждён"_s },
        { "cut inside a letter", "organisation.name=\xD0\x9E\xD0", u"файл повреждён"_s },
        { "a line without a key", "organisation.name=ООО\nсломано\n"_ba, u"файл повреждён"_s },
        { "an empty key", "organisation.name=ООО\n=x\n"_ba, u"файл повреждён"_s },
        { "zeros of a power cut", QByteArray("organisation.name=ООО\n") + QByteArray(512, '\0'),
            u"файл повреждён"_s },
        { "far too large", "organisation.name=" + QByteArray(70 * 1024, 'x') + "\n",
            u"файл слишком велик"_s },
        { "a folder", QByteArray(), u"это не обычный файл"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir base;
        ASSERT_TRUE(base.isValid());
        const QString file = QDir(base.path()).filePath(Settings::FileName());
        // Only a default QByteArray is null, even though an empty literal is also empty, so null
        // selects the case where a folder takes the file's place.
        if (c.bytes.isNull())
            ASSERT_TRUE(QDir(base.path()).mkdir(Settings::FileName()));
        else
            testsupport::WriteFile(file, c.bytes);
        Settings settings(base.path());
        const platform::FileError error = settings.load();
        EXPECT_EQ(error.reason, c.reason);
        EXPECT_EQ(settings.value(Settings::kOrganisation), QString());
        // The store is left empty, so toBytes writes only the heading line.
        EXPECT_EQ(settings.toBytes().count('\n'), 1); // the heading only
    }
    // No file yet is no settings, and nothing to tell.
    Settings none(dir.path());
    // A missing file is not a failure, and every value is empty.
    EXPECT_FALSE(none.load().failed());
    EXPECT_EQ(none.value(Settings::kOrganisation), QString());
}

TEST_F(SettingsFile, AFailedSaveSaysWhyAndLeavesTheOldFile)
{
    ASSERT_TRUE(dir.isValid());
    Settings settings(dir.path());
    settings.setValue(Settings::kOrganisation, u"Старое"_s);
    ASSERT_FALSE(settings.save().failed());
    const QByteArray old = testsupport::ReadFile(path());

    settings.setValue(Settings::kOrganisation, u"Новое"_s);
    const struct {
        const char *what;
        int code;
        QString reason;
    } faults[] = {
        { "disk full", ENOSPC, u"на диске нет свободного места"_s },
        { "read-only folder", EROFS, platform::SystemReason(EROFS) },
    };
    for (const auto &f : faults) {
        SCOPED_TRACE(f.what);
        // Makes the next write of the settings file fail with the given errno. Disk full has its
        // own text; other codes use platform::SystemReason.
        platform::SetWriteFaultForTesting(Settings::FileName(), f.code);
        const platform::FileError error = settings.save();
        EXPECT_EQ(error.code, f.code);
        EXPECT_EQ(error.reason, f.reason);
        EXPECT_EQ(testsupport::ReadFile(path()), old);
        // The old file keeps its bytes and no other file is left beside it.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList { Settings::FileName() });
    }
    // A data folder that is not there.
    EXPECT_TRUE(Settings(dir.filePath(u"нет"_s)).save().failed());
}

} // namespace
