// The guide to the whole program has a key of its own.

#include "mainWindowFixture.h"

#include "dialogs/About.h"

#include <QUrl>

using namespace Qt::StringLiterals;
using namespace apptest;

namespace {

TEST_F(MainWindowTest, ShiftF1OpensTheGuideFromEitherList)
{
    Start([](store::Tdm &dm) { AddEachMark(dm); });
    const widgets::CommandList &list = *window->alMain;
    // Added after every earlier command, on a key no other command takes.
    ASSERT_EQ(&list.at(list.count() - 4), window->acHelp);
    const quint16 shiftF1 = 0x70 | 0x2000;
    EXPECT_EQ(window->acHelp->shortCut(), shiftF1);
    for (int i = 0; i < list.count(); ++i) {
        if (&list.at(i) != window->acHelp) {
            EXPECT_FALSE(list.at(i).matches(shiftF1)) << list.at(i).name().toStdString();
        }
    }

    std::vector<QUrl> opened;
    // Swaps in an opener that only records each URL and reports success, so the key opens no
    // browser; the returned previous opener is put back after the presses.
    const auto previous = TfAbout::setUrlOpener([&](const QUrl &url) {
        opened.push_back(url);
        return true;
    });
    // One press from each list, so exactly two URLs are expected, in grid order.
    for (QWidget *grid : { static_cast<QWidget *>(window->grdEmp), static_cast<QWidget *>(window->grdExp) }) {
        Focus(grid);
        Press(Qt::Key_F1, Qt::ShiftModifier);
    }
    // Restored before the assertions, so a failed ASSERT cannot leave the recording opener
    // installed for later tests.
    TfAbout::setUrlOpener(previous);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], HelpPageUrl());
    EXPECT_EQ(opened[1], HelpPageUrl());
    EXPECT_TRUE(HelpPageUrl().fragment().isEmpty());
    // The guide shares the support page's address and carries no fragment of its own.
    EXPECT_EQ(HelpPageUrl().adjusted(QUrl::RemoveFragment), SupportPageUrl().adjusted(QUrl::RemoveFragment));
}

} // namespace
