#include "mainWindowFixture.h"

#include "dialogs/Events.h"
#include "resources/resources.h"
#include "store/settings.h"

#include <QLabel>
#include <QStatusBar>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace apptest;

namespace {

TEST_F(MainWindowTest, ComingEventsHaveCtrlEAButtonAndAMenuItem)
{
    Start();
    const widgets::CommandList &list = *window->alMain;
    // Among the later commands, just before the import of work-book files.
    ASSERT_EQ(&list.at(list.count() - 3), window->acEvents);
    ASSERT_EQ(&list.at(list.count() - 2), window->acImport);
    EXPECT_EQ(window->acEvents->caption(), u"Ближайшие события"_s);
    const quint16 ctrlE = 0x4000 | 'E';
    EXPECT_EQ(window->acEvents->shortCut(), ctrlE);
    EXPECT_EQ(window->acEvents->imageIndex(), resources::commandIcon::Events);
    EXPECT_FALSE(window->tbMain->findChild<QToolButton *>(u"btnEvents"_s)->icon().isNull());
    for (int i = 0; i < list.count(); ++i) {
        if (&list.at(i) != window->acEvents) {
            EXPECT_FALSE(list.at(i).matches(ctrlE)) << list.at(i).name().toStdString();
        }
    }
    // Nobody to look at yet.
    EXPECT_FALSE(window->acEvents->enabled());

    Restart([](store::Tdm &dm) { AddEachMark(dm); });
    EXPECT_TRUE(window->acEvents->enabled());
    for (const Way &way : WaysToRun(Qt::Key_E, window->grdEmp, u"btnEvents"_s, u"miEvents"_s)) {
        SCOPED_TRACE(way.name.toStdString());
        way.focus();
        bool shown = false;
        formtest::WhenShown<TfEvents>([&shown](TfEvents &events) {
            shown = true;
            events.reject();
        });
        way.run();
        EXPECT_TRUE(shown);
    }
}

// The line is there after the start when something falls within the days
// ahead, follows every change, and counts the clerk's thresholds over the
// clerk's days.
TEST_F(MainWindowTest, StatusLineCountsTheComingThresholdsAfterTheStartAndEachChange)
{
    // Five years of insurance service on 10.03.2005, nine days after today,
    // once the period is marked.
    const auto seed = [](std::optional<bool> chk) {
        return [chk](store::Tdm &dm) {
            AddEmployee(dm, u"Иванов"_s);
            AddPeriod(dm, { u"Завод"_s, Day(2000, 3, 11), {}, true, true, false, chk });
        };
    };
    Start(seed(false));
    EXPECT_FALSE(window->lbEvents->isVisible());

    Focus(window->grdExp);
    Press(Qt::Key_Space);
    WaitForIdle();
    EXPECT_TRUE(window->lbEvents->isVisible());
    EXPECT_EQ(window->lbEvents->text(), u"Ближайшие события: 1 за 30 дней (Ctrl+E)"_s);
    Press(Qt::Key_Space);
    WaitForIdle();
    EXPECT_FALSE(window->lbEvents->isVisible());

    // Five years of labour service on the same day mean a bonus to the
    // clerk, who looks four days ahead, and then nine.
    Restart(seed(true));
    EXPECT_EQ(window->lbEvents->text(), u"Ближайшие события: 1 за 30 дней (Ctrl+E)"_s);
    store::Settings settings(DataDir());
    store::EventSettings events;
    events.days = 4;
    events.own = { { 5, store::Kind::TST, u"надбавка"_s, false } };
    events.writeTo(settings);
    ASSERT_FALSE(settings.save().failed());
    Focus(window->grdExp);
    Press(Qt::Key_Space);
    Press(Qt::Key_Space);
    WaitForIdle();
    EXPECT_FALSE(window->lbEvents->isVisible());
    events.days = 9;
    events.writeTo(settings);
    ASSERT_FALSE(settings.save().failed());
    Press(Qt::Key_Space);
    Press(Qt::Key_Space);
    WaitForIdle();
    EXPECT_EQ(window->lbEvents->text(), u"Ближайшие события: 2 за 9 дней (Ctrl+E)"_s);
}

} // namespace
