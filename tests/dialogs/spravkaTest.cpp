/*
 * Tests the certificate preview TfPreview: saving it as PDF, printing it, the calculation window
 * that opens it, and the organisation settings window reached from it. Fixtures from
 * spravkafixture provide the store and a temporary directory. SpravkaPreview::Show opens the
 * preview through ShowSpravka, runs an action inside it, then closes it with Escape.
 * OrganisationFromPreview points the data folder at the temporary directory, so the settings file
 * is read and written there, and clears any injected write fault after each test. Results are read
 * back from the preview document's plain text and, for files, through PdfLines.
 */
#include "dialogs/Spravka.h"
#include "dialogs/Calc.h"
#include "dialogs/Organisation.h"
#include "dialogs/Preview.h"
#include "platform/clock.h"
#include "reports/paper.h"
#include "store/settings.h"
#include "support/formDriver.h"
#include "support/spravkaFixture.h"
#include "widgets/datePicker.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cerrno>

using namespace Qt::StringLiterals;
using spravkafixture::PdfLines;
using spravkafixture::SpravkaOf;
using spravkafixture::SpravkaOfONil;
using testsupport::Day;

namespace {

// The preview of O"Nil's certificate on 01.03.2005, driven from inside.
class SpravkaPreview : public SpravkaOfONil {
protected:
    void Show(std::function<void(TfPreview &)> act)
    {
        bool shown = false;
        // act is moved into the callback, which runs once the preview appears during ShowSpravka.
        formtest::WhenShown<TfPreview>([&shown, act = std::move(act)](TfPreview &preview) {
            shown = true;
            // Keyboard shortcuts need the window active, and offscreen nothing activates it.
            QApplication::setActiveWindow(&preview);
            act(preview);
            // Escape closes the preview, so ShowSpravka can return.
            QTest::keyClick(&preview, Qt::Key_Escape);
        });
        // Adding 0.25 gives a time of day; the certificate is still dated 01.03.2005.
        ShowSpravka(store.dm, Day(2005, 3, 1) + 0.25);
        EXPECT_TRUE(shown);
    }
};

TEST_F(SpravkaPreview, SaveAsPdfProposesTheNameInTheDocumentsFolderAndWritesThere)
{
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(u"справка.pdf"_s);
    QString proposed, written, title;
    Show([&](TfPreview &preview) {
        title = preview.windowTitle();
        // Answers the next file dialog with target and records the name the preview proposed.
        formtest::AnswerFileDialog(target, &proposed);
        QTest::keyClick(&preview, Qt::Key_S, Qt::ControlModifier);
        // Checked inside the preview, right after Ctrl+S, while the preview is still open.
        written = QFileInfo::exists(target) ? target : QString();
    });
    EXPECT_EQ(title, u"Справка о стаже"_s);
    // The expected folder is Documents when it exists, otherwise the home folder.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!QDir(folder).exists())
        folder = QDir::homePath();
    EXPECT_EQ(QFileInfo(proposed).fileName(), u"Справка_О_Нил_01.03.2005.pdf"_s);
    EXPECT_EQ(QFileInfo(proposed).absolutePath(), QFileInfo(folder).absoluteFilePath());
    ASSERT_EQ(written, target);
    EXPECT_EQ(PdfLines(target).mid(2, 3),
        (QStringList { u"Справка о стаже работника"_s, u"О\"Нил Мария"_s, u"по состоянию на 01.03.2005"_s }));
}

// The shortened name is one the save dialog takes and the file system writes.
TEST_F(SpravkaOfONil, ALongSurnamesFileIsSavedUnderTheProposedName)
{
    ASSERT_TRUE(dir.isValid());
    // A 10000-letter surname, which SpravkaFileName must shorten to a name the file system
    // accepts.
    const QString proposed = reports::SpravkaFileName(u"Ж"_s.repeated(10000), Day(2005, 3, 1));
    TfPreview preview(
        SpravkaOf(store.dm, Day(2005, 3, 1), platform::Today()), u"Справка о стаже"_s, proposed);
    bool saveEnabled = false;
    formtest::WhenShown<QDialog>([&](QDialog &shown) {
        auto *dialog = qobject_cast<QFileDialog *>(&shown);
        ASSERT_NE(dialog, nullptr);
        // Another folder, the name as proposed; then Save, as the clerk presses it.
        dialog->setDirectory(dir.path());
        dialog->selectFile(proposed);
        QPushButton *save = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save);
        ASSERT_NE(save, nullptr);
        // Save is enabled only if the file dialog accepts the proposed name.
        saveEnabled = save->isEnabled();
        save->click();
        // Rejected if still open, so prSavePdf returns instead of waiting.
        if (dialog->isVisible())
            dialog->reject();
    });
    // prSavePdf returns the path it wrote to.
    const QString written = preview.prSavePdf();
    EXPECT_TRUE(saveEnabled);
    EXPECT_EQ(written, dir.filePath(proposed));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(proposed)));
    EXPECT_EQ(PdfLines(dir.filePath(proposed)).value(2), u"Справка о стаже работника"_s);
    // Saved again the same day, the file is replaced by way of a temporary
    // file beside it, whose name is longer.
    QString error;
    // This second save replaces the existing file.
    EXPECT_TRUE(reports::SavePdf(preview.document(), dir.filePath(proposed), &error)) << error.toStdString();
}

TEST_F(SpravkaPreview, PrintGoesThroughThePrintDialog)
{
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(u"printed.pdf"_s);
    bool dialogShown = false;
    Show([&](TfPreview &preview) {
        // Cancelled: nothing is printed.
        formtest::WhenShown<QPrintDialog>([&](QPrintDialog &dialog) {
            dialogShown = true;
            dialog.reject();
        });
        // The button opens the first dialog. The second handler is registered after it closes, so
        // it answers the dialog opened by Ctrl+P.
        QTest::mouseClick(preview.btnPrint, Qt::LeftButton);
        // Printed to a file, as the dialog offers when there is no printer.
        formtest::WhenShown<QPrintDialog>([&](QPrintDialog &dialog) {
            // The file-name field of the print dialog, found by its object name.
            auto *file = dialog.findChild<QLineEdit *>(u"filename"_s);
            ASSERT_NE(file, nullptr);
            file->setText(target);
            dialog.accept();
        });
        // Nothing gives the preview its activation back offscreen.
        QApplication::setActiveWindow(&preview);
        QTest::keyClick(&preview, Qt::Key_P, Qt::ControlModifier);
    });
    EXPECT_TRUE(dialogShown);
    ASSERT_TRUE(QFileInfo::exists(target));
    // On paper exactly what the PDF holds.
    const QString saved = dir.filePath(u"saved.pdf"_s);
    // A reference PDF of the same certificate, saved directly.
    ASSERT_TRUE(reports::SavePdf(*SpravkaOf(store.dm, Day(2005, 3, 1), platform::Today()), saved));
    const QStringList printed = PdfLines(target);
    EXPECT_EQ(printed.value(2), u"Справка о стаже работника"_s);
    // The printed file's text lines must equal those of the saved PDF.
    EXPECT_EQ(printed, PdfLines(saved));
}

TEST_F(SpravkaOfONil, TheCalculationWindowMakesItForThePickedDate)
{
    // The issuer entered earlier, in the data folder.
    ASSERT_TRUE(dir.isValid());
    // The path is given with a trailing separator.
    store.dm.setPath(dir.path() + u'/');
    // A settings file with only the issuer's name, which the certificate's first line must show.
    testsupport::WriteFile(dir.filePath(store::Settings::FileName()), "organisation.name=ООО «Ромашка»\n");
    const struct {
        const char *name;
        std::function<void(TfCalc &)> run;
    } ways[] = {
        { "Ctrl+P",
            [](TfCalc &calc) { QTest::keyClick(calc.dtpDATE->dateEdit(), Qt::Key_P, Qt::ControlModifier); } },
        { "button", [](TfCalc &calc) { QTest::mouseClick(calc.btnSpravka, Qt::LeftButton); } },
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        QString caption, issuer, dated, fileName;
        formtest::WhenShown<TfCalc>([&](TfCalc &calc) {
            QApplication::setActiveWindow(&calc);
            caption = calc.btnSpravka->text();
            calc.dtpDATE->setDate(QDate(2005, 3, 1));
            // Nested: registered inside the calculation window, it answers the preview that either
            // way opens.
            formtest::WhenShown<TfPreview>([&](TfPreview &preview) {
                const QStringList lines = preview.document().toPlainText().split(u'\n');
                issuer = lines.value(0);
                // The first line mentioning the date the certificate applies to.
                dated = lines.filter(u"по состоянию"_s).value(0);
                fileName = preview.suggestedFileName();
                QTest::keyClick(&preview, Qt::Key_Escape);
            });
            way.run(calc);
            // Escape closes the calculation window, so ShowCalc returns.
            QTest::keyClick(calc.dtpDATE->dateEdit(), Qt::Key_Escape);
        });
        ShowCalc(store.dm);
        EXPECT_EQ(caption, u"Справка…"_s);
        EXPECT_EQ(issuer, u"ООО «Ромашка»"_s);
        EXPECT_EQ(dated, u"по состоянию на 01.03.2005"_s);
        EXPECT_EQ(fileName, u"Справка_О_Нил_01.03.2005.pdf"_s);
    }
}

} // namespace

namespace {

// The settings window opened from the preview, the data folder a temporary one.
class OrganisationFromPreview : public SpravkaPreview {
protected:
    // Set in the constructor, before any test reads or writes settings.
    OrganisationFromPreview() { store.dm.setPath(dir.path() + u'/'); }
    // Clears the injected write fault, so later tests write normally.
    void TearDown() override { platform::SetWriteFaultForTesting(QString(), 0); }

    QString settingsPath() const { return dir.filePath(store::Settings::FileName()); }

    // Opens the settings window from the preview with Ctrl+O and runs `act` in it.
    static void EditFrom(TfPreview &preview, std::function<void(TfOrg &)> act)
    {
        // The window runs modally from Ctrl+O; after it closes, the preview is made active again
        // so its shortcuts keep working.
        formtest::WhenShown<TfOrg>([act = std::move(act)](TfOrg &org) {
            QApplication::setActiveWindow(&org);
            act(org);
        });
        QTest::keyClick(&preview, Qt::Key_O, Qt::ControlModifier);
        QApplication::setActiveWindow(&preview);
    }

    // Types into the focused field and goes on to the next with Tab.
    static void Fill(const QStringList &texts)
    {
        // Each text goes into the focused field, and Tab moves on, so the field order follows the
        // window's tab order.
        for (const QString &text : texts) {
            formtest::TypeText(QApplication::focusWidget(), text);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
    }

    static QStringList Lines(const TfPreview &preview)
    {
        return preview.document().toPlainText().split(u'\n');
    }
};

TEST_F(OrganisationFromPreview, EnteredOnceByKeysItHeadsEveryCertificate)
{
    ASSERT_TRUE(dir.isValid());
    QString caption, tip;
    bool nameFocused = false;
    QStringList before, after;
    Show([&](TfPreview &preview) {
        before = Lines(preview);
        for (QPushButton *b : preview.findChildren<QPushButton *>()) {
            // The button is found by its caption so its tooltip can be read.
            if (b->text() == u"Организация…"_s)
                tip = b->toolTip();
        }
        EditFrom(preview, [&](TfOrg &org) {
            caption = org.windowTitle();
            nameFocused = org.focusWidget() == org.edtName;
            // Letters in the ИНН are not taken.
            Fill({ u"ООО «Ромашка»"_s, u"77O1234567"_s, u"г. Москва"_s, u"Директор"_s });
            formtest::TypeText(org.edtSigner, u"Ёлкина А. Б."_s);
            // Return in the last field accepts the window.
            QTest::keyClick(org.edtSigner, Qt::Key_Return);
        });
        after = Lines(preview);
    });
    EXPECT_TRUE(tip.endsWith(u"(Ctrl+O)"_s)) << tip.toStdString();
    EXPECT_EQ(caption, u"Организация"_s);
    EXPECT_TRUE(nameFocused);
    // Before any entry, the header shows a blank line and a caption instead of a name.
    EXPECT_EQ(before.mid(0, 2),
        (QStringList {
            u"____________________________________________________"_s, u"(наименование организации)"_s }));
    // The preview shows the certificate with it at once.
    EXPECT_EQ(after.mid(0, 4),
        (QStringList {
            u"ООО «Ромашка»"_s, u"ИНН 771234567"_s, u"г. Москва"_s, u"Справка о стаже работника"_s }));
    EXPECT_TRUE(after.contains(u"Директор"_s)) << after.join(u'\n').toStdString();
    EXPECT_TRUE(after.contains(u"Ёлкина А. Б."_s));

    // In the data folder; the next certificate has it from the start.
    store::Settings saved(dir.path());
    ASSERT_FALSE(saved.load().failed());
    EXPECT_EQ(saved.value(store::Settings::kOrganisation), u"ООО «Ромашка»"_s);
    EXPECT_EQ(saved.value(store::Settings::kSignerName), u"Ёлкина А. Б."_s);
    QStringList next, fields;
    Show([&](TfPreview &preview) {
        next = Lines(preview);
        // Shown again for a change; Esc leaves everything as it was.
        EditFrom(preview, [&](TfOrg &org) {
            // Reopened, every field shows the saved value.
            for (QLineEdit *edit :
                { org.edtName, org.edtInn, org.edtAddress, org.edtPosition, org.edtSigner })
                fields << edit->text();
            org.edtName->setText(u"другое"_s);
            // Escape discards the edit: the preview keeps the saved name.
            QTest::keyClick(org.edtName, Qt::Key_Escape);
        });
        after = Lines(preview);
    });
    EXPECT_EQ(next.value(0), u"ООО «Ромашка»"_s);
    EXPECT_EQ(fields,
        (QStringList {
            u"ООО «Ромашка»"_s, u"771234567"_s, u"г. Москва"_s, u"Директор"_s, u"Ёлкина А. Б."_s }));
    EXPECT_EQ(after.value(0), u"ООО «Ромашка»"_s);
    // The file is byte for byte what was saved, so cancelling wrote nothing.
    EXPECT_EQ(testsupport::ReadFile(settingsPath()), saved.toBytes());
}

// A damaged file does not stop the certificate: the window says why its
// fields are empty, and a save that fails is told once, with the reason,
// while the values still go into the certificate shown.
TEST_F(OrganisationFromPreview, ADamagedFileAndAFailedSave)
{
    ASSERT_TRUE(dir.isValid());
    // Written as is; the settings loader treats it as damaged, as the expected problem text
    // states.
    const QByteArray damaged("organisation.name=\xCE\xCE\xCE\n");
    testsupport::WriteFile(settingsPath(), damaged);
    // Writes to the settings file fail with ENOSPC from here until TearDown.
    platform::SetWriteFaultForTesting(store::Settings::FileName(), ENOSPC);
    formtest::MessageLog log;
    QString problem;
    QStringList lines;
    Show([&](TfPreview &preview) {
        EditFrom(preview, [&](TfOrg &org) {
            // isVisibleTo checks whether the problem label is set to show in the window, even
            // while the window itself is being driven.
            problem = org.lblProblem->isVisibleTo(&org) ? org.lblProblem->text() : QString();
            EXPECT_EQ(org.edtName->text(), QString());
            formtest::TypeText(org.edtName, u"ООО «Ромашка»"_s);
            QTest::keyClick(org.edtName, Qt::Key_Return);
            EXPECT_FALSE(org.isVisible());
        });
        lines = Lines(preview);
    });
    EXPECT_EQ(problem,
        u"Файл настроек не прочитан (файл повреждён), поля пусты. «Сохранить» запишет его заново."_s);
    // The failed save is reported exactly once.
    ASSERT_EQ(log.messages.size(), 1);
    EXPECT_TRUE(log.messages[0].startsWith(u"Не удалось сохранить сведения об организации в файл"_s));
    // The message carries the reason derived from ENOSPC.
    EXPECT_TRUE(log.messages[0].contains(u"на диске нет свободного места"_s));
    // The entered value still heads the certificate, even though it was not saved.
    EXPECT_EQ(lines.value(0), u"ООО «Ромашка»"_s);
    // The failed save leaves the damaged file untouched.
    EXPECT_EQ(testsupport::ReadFile(settingsPath()), damaged);
}

} // namespace
