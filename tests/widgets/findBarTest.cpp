/*
 * Tests the typed-ahead text of the find bar and the stepping between matching rows. TypeAhead
 * reads time only through the clock function it is given, so the tests move a local counter
 * instead of waiting. StepMatch is checked against a fixed row list for forward and backward
 * moves, wrap-round and starting rows that are not in the list.
 */
#include "widgets/findBar.h"
#include "support/testSupport.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(TypeAheadTest, LettersInQuickSuccessionMakeOneTextAPauseStartsAnew)
{
    // The fake clock; each step below adds its wait to it before typing.
    qint64 now = 5000;
    // The interval is 1000 and the lambda reads now by reference, so changing now moves the clock
    // TypeAhead sees.
    widgets::TypeAhead typed(1000, [&] { return now; });
    struct Step {
        qint64 wait;
        QString key;
        QString text;
    };
    const Step steps[] = {
        { 0, u"С"_s, u"С"_s },
        { 300, u"и"_s, u"Си"_s },
        { 1000, u"д"_s, u"Сид"_s }, // the interval itself still counts
        { 1001, u"П"_s, u"П"_s },
        { 10, u"е"_s, u"Пе"_s },
    };
    for (const Step &s : steps) {
        now += s.wait;
        EXPECT_EQ(typed.add(s.key), s.text) << s.key.toStdString();
    }
    // After clear a letter starts a new text even though only 1 ms has passed.
    typed.clear();
    now += 1;
    EXPECT_EQ(typed.add(u"ж"_s), u"ж"_s);
}

TEST(StepMatchTest, NextAndPreviousWrapRound)
{
    const std::vector<int> rows { 1, 4, 7 };
    struct Case {
        int current, direction, expected;
    };
    // A current row not in the list goes to the nearest row in the given direction: 5 steps to 7
    // or 4, while 0, 9 and -1 step to the first or last row.
    const Case cases[] = {
        { 4, 1, 7 },
        { 7, 1, 1 },
        { 1, -1, 7 },
        { 7, -1, 4 },
        { 5, 1, 7 },
        { 5, -1, 4 },
        { 0, 1, 1 },
        { 9, -1, 7 },
        { -1, 1, 1 },
    };
    for (const Case &c : cases)
        EXPECT_EQ(widgets::StepMatch(rows, c.current, c.direction), c.expected)
            << c.current << " " << c.direction;
    // With no rows there is nothing to step to, and -1 comes back.
    EXPECT_EQ(widgets::StepMatch({}, 3, 1), -1);
    // A single row wraps onto itself.
    EXPECT_EQ(widgets::StepMatch({ 2 }, 2, 1), 2);
}
