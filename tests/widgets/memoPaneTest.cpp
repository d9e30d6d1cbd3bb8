/*
 * Tests the memo pane used as a text pane and its focus behaviour inside a window. The first test
 * drives the pane only through the store::TextPane interface and reads back memo.lines(). The
 * second places the memo between two buttons to check how the focus moves.
 */
#include "widgets/memoPane.h"
#include "support/testSupport.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using widgets::TMemo;

namespace {

// clear empties the text, and each addLine appends one line after the lines already there.
TEST(TMemoTest, ClearAndAddLineReplaceTheWholeText)
{
    TMemo memo;
    // The calls below go through the interface, not through TMemo itself.
    store::TextPane &pane = memo;
    EXPECT_TRUE(memo.lines().isEmpty());
    pane.addLine(u"Стаж работника"_s);
    // An empty line is kept as an empty entry, not dropped.
    pane.addLine({});
    pane.addLine(u"Трудовой: 1 г. 2 мес."_s);
    EXPECT_EQ(memo.lines(), (QStringList { u"Стаж работника"_s, QString(), u"Трудовой: 1 г. 2 мес."_s }));

    pane.clear();
    EXPECT_TRUE(memo.lines().isEmpty());
    pane.addLine(u"x"_s);
    EXPECT_EQ(memo.lines(), QStringList { u"x"_s });
}

// The memo is not on the Tab chain, but a mouse click gives it the focus and keys then type into
// it.
TEST(TMemoTest, TakesTheFocusByClickOnlyButAcceptsTyping)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *first = new QPushButton(u"a"_s, &window);
    auto *memo = new TMemo(&window);
    auto *last = new QPushButton(u"b"_s, &window);
    layout->addWidget(first);
    layout->addWidget(memo);
    layout->addWidget(last);
    window.show();
    // Focus checks need an active window, so the test stops here if it never becomes active.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    first->setFocus();
    // Tab from the first button passes over the memo to the last one.
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), last);

    // Mouse events of a scroll area go to its viewport, so the click is sent there.
    QTest::mouseClick(memo->viewport(), Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), memo);
    QTest::keyClicks(memo, u"ok"_s);
    EXPECT_EQ(memo->toPlainText(), u"ok"_s);
}

} // namespace
