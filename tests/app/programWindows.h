/*
 * Lists the program's windows other than the main one, each with a name, the outer size it should
 * get, and a lambda that opens it the way its command does. The lambda takes the data module so
 * that windows reading its tables find them. WhileShown registers a callback through
 * formtest::WhenShown, then calls the entry's open. When the window appears, the callback hands it
 * to the caller's check and rejects it. Some entries first build their own input: settings, a
 * small import workbook or a text document.
 */
#pragma once

// Every window of the program but the main one, opened as the commands open
// it, for the tests that look at each of them once it is shown.

#include "dialogs/About.h"
#include "dialogs/Calc.h"
#include "dialogs/Emp.h"
#include "dialogs/Events.h"
#include "dialogs/Exp.h"
#include "dialogs/History.h"
#include "dialogs/Import.h"
#include "dialogs/Organisation.h"
#include "dialogs/Preview.h"
#include "dialogs/Restore.h"
#include "dialogs/StaffReport.h"
#include "dialogs/uMsgDlg.h"
#include "store/settings.h"
#include "store/uDM.h"
#include "support/formDriver.h"

#include <QDialog>
#include <QSize>
#include <QString>
#include <QTextDocument>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace apptest {

// One entry per window. A std::nullopt in outer means no size is given for that window.
struct ProgramWindow {
    QString name;
    // Outer size, frame included, where the screen has room for it; a
    // negative side is the window's own choice.
    std::optional<QSize> outer;
    // Entries that need no table ignore the data module they are given.
    std::function<void(store::Tdm &)> open;
};

// Builds a new vector on each call, so every caller gets its own entries. The message entry asks
// for a width of 400 and leaves the height to the box, as the negative-side rule above allows.
inline std::vector<ProgramWindow> ProgramWindows()
{
    // The employee and period entries delete the dialog their factory returns once the call is
    // over, so neither leaves a window object behind.
    return {
        { QStringLiteral("employee"), QSize(485, 191), [](store::Tdm &) { delete AddEmpDlg(); } },
        { QStringLiteral("period"), QSize(485, 276), [](store::Tdm &dm) { delete AddExpDlg(&dm.Exp); } },
        { QStringLiteral("calculation"), QSize(700, 435), [](store::Tdm &dm) { ShowCalc(dm); } },
        { QStringLiteral("about"), QSize(950, 700), [](store::Tdm &) { ShowAbout(); } },
        { QStringLiteral("message"), QSize(400, -1),
            [](store::Tdm &) { MsgInfo(QStringLiteral("Тарвик"), QStringLiteral("Сообщение"), 2); } },
        { QStringLiteral("staff report"), std::nullopt, [](store::Tdm &dm) { ShowStaff(dm); } },
        { QStringLiteral("organisation"), std::nullopt,
            [](store::Tdm &) {
                // A default-constructed Settings and an empty second argument are the only input
                // EditOrganisation gets here.
                store::Settings settings;
                EditOrganisation(settings, {});
            } },
        { QStringLiteral("import preview"), std::nullopt,
            [](store::Tdm &dm) {
                // Two identical persons, each with two identical periods and one SecondHire
                // warning, give the preview several persons, periods and a warning to list.
                importer::WorkBook book;
                book.kind = importer::FileKind::Std;
                book.signedFile = true;
                importer::Person person;
                person.last = QStringLiteral("Иванов");
                importer::ProposedPeriod period;
                period.employer = QStringLiteral("ООО «Ромашка»");
                period.begin = 43000;
                person.periods = { period, period };
                person.warnings = { { importer::Warning::SecondHire, { 1, 43100, period.employer, {}, 1 } } };
                book.persons = { person, person };
                PreviewImport(dm, book, QStringLiteral("СТД-СФР.xml"));
            } },
        { QStringLiteral("preview"), std::nullopt,
            [](store::Tdm &) {
                // The document is passed as a std::unique_ptr, so the lambda keeps no handle on it
                // after the call.
                ShowPreview(std::make_unique<QTextDocument>(QStringLiteral("Справка")),
                    QStringLiteral("Справка о стаже"), QStringLiteral("Справка.pdf"));
            } },
        { QStringLiteral("coming events"), std::nullopt, [](store::Tdm &dm) { ShowEvents(dm); } },
        { QStringLiteral("history"), std::nullopt,
            [](store::Tdm &dm) { ChooseVersion(dm, dm.Emp.fieldByName(u"ID").asInteger()); } },
        { QStringLiteral("deleted employees"), std::nullopt, [](store::Tdm &dm) { ChooseDeleted(dm); } },
        { QStringLiteral("restore from a copy"), std::nullopt, [](store::Tdm &dm) { ChooseCopy(dm); } },
        { QStringLiteral("thresholds"), std::nullopt,
            [](store::Tdm &) {
                // Built on the stack with an empty argument and shown modally. It is destroyed
                // when the lambda returns.
                TfThresholds thresholds({});
                thresholds.ShowModal();
            } },
    };
}

// Opens the window and runs `look` on it once it is shown, then closes it.
inline void WhileShown(store::Tdm &dm, const ProgramWindow &window, std::function<void(QDialog &)> look)
{
    // The callback must be registered before open runs. A modal window runs its event loop inside
    // open, so the callback has to be in place by the time the window appears. Calling reject
    // after look ends that loop and lets open return.
    formtest::WhenShown<QDialog>([look = std::move(look)](QDialog &shown) {
        look(shown);
        shown.reject();
    });
    window.open(dm);
}

} // namespace apptest
