/*
 * Tests the upcoming-events window, which lists the service thresholds staff reach within a chosen
 * number of days from today. The fixture fixes today, points the store at a temporary directory
 * and adds the shared test staff. It then writes a settings file with the organisation's name and
 * one clerk threshold before building the window, so the window reads that file when it is
 * created. saved rereads the file to see what the window wrote. press shows the target's window
 * and makes it active before sending the key.
 */
#include "dialogs/Events.h"
#include "dialogs/Preview.h"
#include "platform/clock.h"
#include "platform/csv.h"
#include "store/settings.h"
#include "support/eventsFixture.h"
#include "support/formDriver.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using testsupport::Day;

namespace {

// The window over the fixture's staff on its today, with the clerk's bonus
// threshold in the settings file beside the organisation's name.
struct EventsWindow : ::testing::Test {
    // Declared first, so today is fixed before the window is created.
    testsupport::FixedToday today { platform::DateFromDay(eventsfixture::kToday) };
    QTemporaryDir dir;
    testsupport::OpenStore s;
    std::unique_ptr<TfEvents> window;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The store and the settings both use the temporary directory, so the window works against
        // the file written below.
        s.dm.setPath(dir.path() + u'/');
        eventsfixture::AddStaff(s.dm);
        store::Settings settings(dir.path());
        settings.setValue(store::Settings::kOrganisation, u"ООО Ромашка"_s);
        store::EventSettings events;
        events.own = { eventsfixture::Bonus() };
        events.writeTo(settings);
        ASSERT_FALSE(settings.save().failed());
        // Created last, so it reads the settings just saved.
        window = std::make_unique<TfEvents>(s.dm);
    }
    store::Settings saved() const
    {
        store::Settings settings(dir.path());
        // A failed load is reported, but the settings are still returned.
        EXPECT_FALSE(settings.load().failed());
        return settings;
    }
    void press(QWidget *widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Window shortcuts need a visible, active window, and the offscreen platform does not
        // activate one by itself.
        if (!widget->window()->isVisible())
            widget->window()->show();
        QApplication::setActiveWindow(widget->window());
        QTest::keyClick(widget, key, modifiers);
    }
};

// Column headers, the first row of shownTable.
const QStringList kTitles { u"Дата"_s, u"Работник"_s, u"Вид стажа"_s, u"Порог"_s, u"Что это значит"_s };
const QStringList kAksyonov { u"05.03.2005"_s, u"Аксёнов Пётр"_s, u"страховой"_s, u"5 лет"_s,
    u"5 лет страхового стажа: пособие по болезни 60 % → 80 %"_s };
const QStringList kYakovlev { u"04.04.2005"_s, u"Яковлев"_s, u"страховой"_s, u"5 лет"_s,
    u"5 лет страхового стажа: пособие по болезни 60 % → 80 %"_s };

TEST_F(EventsWindow, ListsEveryThresholdWithinTheNextThirtyDaysEarliestFirst)
{
    // Rows are sorted by date, and one employee can appear twice for different kinds of service.
    const QList<QStringList> expected {
        kTitles,
        kAksyonov,
        { u"09.03.2005"_s, u"Громов"_s, u"страховой"_s, u"5 лет"_s,
            u"5 лет страхового стажа: пособие по болезни 60 % → 80 %"_s },
        { u"10.03.2005"_s, u"Жаров Илья Ильич"_s, u"страховой"_s, u"8 лет"_s,
            u"8 лет страхового стажа: пособие по болезни 80 % → 100 %"_s },
        { u"15.03.2005"_s, u"Жаров Илья Ильич"_s, u"трудовой"_s, u"3 года"_s,
            u"3 года трудового стажа: надбавка 10 %"_s },
        kYakovlev,
    };
    EXPECT_EQ(window->shownTable(), expected);
    EXPECT_EQ(window->seDays->value(), 30);
    // With 30 days, the period runs from 05.03 to 04.04 inclusive; the count of 5 excludes the
    // header row.
    EXPECT_EQ(window->lblPeriod->text(), u"с 05.03.2005 по 04.04.2005 — событий: 5"_s);
}

// A different number of days is kept in the settings file and the table follows.
TEST_F(EventsWindow, TheDaysAheadAreTheClerksAndAreKept)
{
    window->seDays->setValue(0);
    // The wait lets the change reach the table and the file; with 0 days only today's event
    // remains.
    QTest::qWait(400);
    EXPECT_EQ(window->shownTable(), (QList<QStringList> { kTitles, kAksyonov }));
    EXPECT_EQ(store::EventSettings::From(saved()).days, 0);
    // Saving the days keeps the other keys in the file.
    EXPECT_EQ(saved().value(store::Settings::kOrganisation), u"ООО Ромашка"_s);
    // The next window opens on the clerk's days.
    EXPECT_EQ(TfEvents(s.dm).seDays->value(), 0);
}

// Added with the keys alone, removed with Del; the built-in ones stay.
TEST_F(EventsWindow, TheClerksThresholdsAreAddedAndRemovedAndSaved)
{
    formtest::WhenShown<TfThresholds>([this](TfThresholds &t) {
        // The built-in threshold comes first and the clerk's bonus is the third entry.
        ASSERT_EQ(t.lbThresholds->count(), 3);
        EXPECT_EQ(t.lbThresholds->item(0)->text(),
            u"5 лет страхового стажа: пособие по болезни 60 % → 80 % (встроенный)"_s);
        // Remove the bonus, then add a year of continuous service.
        t.lbThresholds->setFocus();
        t.lbThresholds->setCurrentRow(0);
        press(t.lbThresholds, Qt::Key_Delete); // built in: stays
        EXPECT_EQ(t.lbThresholds->count(), 3);
        t.lbThresholds->setCurrentRow(2);
        press(t.lbThresholds, Qt::Key_Delete);
        EXPECT_EQ(t.lbThresholds->count(), 2);
        t.seYears->setValue(5);
        // Index 2 of the kind box is continuous service, as the saved threshold below shows.
        t.cbKind->setCurrentIndex(2);
        formtest::TypeText(t.edtMeaning, u"надбавка 20 %"_s);
        // Return in the meaning field adds the threshold; Esc then closes the dialog and the
        // changes are kept.
        press(t.edtMeaning, Qt::Key_Return);
        ASSERT_EQ(t.lbThresholds->count(), 3);
        EXPECT_EQ(t.lbThresholds->item(2)->text(), u"5 лет непрерывного стажа: надбавка 20 %"_s);
        press(t.edtMeaning, Qt::Key_Escape);
    });
    // Ctrl+T opens the thresholds dialog, where the queued action runs.
    press(window->grdEvents, Qt::Key_T, Qt::ControlModifier);

    // The new threshold must be the only own one, both in the window and in the file.
    const std::vector<store::ServiceThreshold> own { { 5, store::Kind::NST, u"надбавка 20 %"_s, false } };
    EXPECT_EQ(window->settings().own, own);
    EXPECT_EQ(store::EventSettings::From(saved()).own, own);
    // Жаров's bonus is gone; nobody reaches five years of continuous service.
    EXPECT_EQ(window->shownTable().size(), 5);
    for (const QStringList &row : window->shownTable())
        EXPECT_FALSE(row.value(4).contains(u"надбавка"_s)) << row.join(u';').toStdString();
}

TEST_F(EventsWindow, CsvAndPrintoutHoldTheShownTable)
{
    const QString target = dir.filePath(u"события.csv"_s);
    QString proposed;
    // The file dialog is answered with target, and the name it proposed is captured.
    formtest::AnswerFileDialog(target, &proposed);
    press(window->grdEvents, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(proposed.endsWith(u"/События_05.03.2005-04.04.2005.csv"_s)) << proposed.toStdString();
    // The saved file must equal CsvBytes of the shown table byte for byte.
    EXPECT_EQ(testsupport::ReadFile(target), platform::CsvBytes(window->shownTable()));

    QString printed;
    formtest::WhenShown<TfPreview>([&printed](TfPreview &preview) {
        printed = preview.document().toPlainText();
        EXPECT_EQ(preview.suggestedFileName(), u"События_05.03.2005-04.04.2005.pdf"_s);
        QTest::keyClick(&preview, Qt::Key_Escape);
    });
    // Ctrl+P opens the preview, which the queued action reads and closes with Esc.
    press(window->grdEvents, Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(printed.startsWith(
        u"Ближайшие события\nпороги стажа, которые наступают с 05.03.2005 по 04.04.2005"_s))
        << printed.toStdString();
    EXPECT_TRUE(printed.contains(u"3 года трудового стажа: надбавка 10 %"_s));
    EXPECT_TRUE(printed.endsWith(u"Всего: 5"_s)) << printed.toStdString();

    window->show();
    // Esc closes the events window itself.
    press(window->grdEvents, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

} // namespace
