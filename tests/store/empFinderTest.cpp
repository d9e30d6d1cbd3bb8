/*
 * Tests for employee search over the Emp table. FoldForSearch lowercases, turns ё into е and
 * squeezes blanks. `matches` returns view rows whose surname, or full name joined by single
 * spaces, contains the folded text. `firstBySurname` returns the first row whose surname begins
 * with it, or -1. Searching leaves the current row, the scroll callback and the observers
 * untouched. The finder keeps its names current through edits, inserts, deletes, suspended views
 * and a reopened table.
 */
#include "tableFixture.h"

#include "store/empFinder.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tablefixture;
using store::EmpFinder;

namespace {

class EmpFinderTest : public ::testing::Test {
protected:
    // The five employees include one with no middle name and one with a blank first name, to test
    // how missing parts are joined.
    void SetUp() override
    {
        s.addEmployee(u"Иванов"_s, u"Иван"_s, u"Иванович"_s);
        s.addEmployee(u"Петров"_s, u"Пётр"_s, u"Петрович"_s);
        s.addEmployee(u"Сидорова"_s, u"Анна"_s, u"Ивановна"_s);
        s.addEmployee(u"Ёлкин"_s, u"Семён"_s); // no middle name
        s.addEmployee(u"Жуков"_s, u""_s, u"Ильич"_s); // blank first name
        s.dm.Emp.first();
    }

    // The surnames of view rows.
    QStringList Surnames(const std::vector<int> &rows)
    {
        QStringList out;
        for (int row : rows)
            s.dm.Emp.withRecord(row, [&] { out << s.dm.Emp.fieldByName(u"LNAME").asString(); });
        return out;
    }

    // A row of -1, meaning no match, is shown as "-" so it compares like a surname.
    QString SurnameAt(int row) { return row < 0 ? u"-"_s : Surnames({ row }).value(0); }

    OpenStore s;
};

TEST(FoldForSearchTest, LowerCaseYoAsYeAndBlanksSqueezed)
{
    const std::pair<QString, QString> cases[] = {
        { u"ИВАНОВ"_s, u"иванов"_s },
        { u"Ёлкин Пётр"_s, u"елкин петр"_s },
        { u"  \tпетров   пётр \r\n"_s, u"петров петр"_s },
        { u" \t "_s, u""_s },
        { u"O'Нил-Ким"_s, u"o'нил-ким"_s },
    };
    for (const auto &[text, folded] : cases)
        EXPECT_EQ(store::FoldForSearch(text), folded) << text.toStdString();
}

TEST_F(EmpFinderTest, MatchesSurnameOrFullNameContainingTheText)
{
    struct Case {
        QString text;
        QStringList surnames; // in list order
    };
    const Case cases[] = {
        { u"ров"_s, { u"Петров"_s, u"Сидорова"_s } },
        { u"иван"_s, { u"Иванов"_s, u"Сидорова"_s } }, // surname, first and middle names
        { u"ПЁТР"_s, { u"Петров"_s } },
        { u"петр"_s, { u"Петров"_s } },
        { u"елкин"_s, { u"Ёлкин"_s } },
        { u"ЁЛКИН СЕМЕН"_s, { u"Ёлкин"_s } },
        { u"  петров   пётр  "_s, { u"Петров"_s } },
        { u"ов ив"_s, { u"Иванов"_s } }, // across surname and first name
        { u"анна ивановна"_s, { u"Сидорова"_s } },
        { u"жуков ильич"_s, { u"Жуков"_s } }, // a blank part leaves no gap
        { u"иванов ивановна"_s, {} },
        { u"xyz"_s, {} },
        { u"   "_s, {} },
        { u""_s, {} },
    };
    EmpFinder finder(s.dm.Emp);
    for (const Case &c : cases)
        EXPECT_EQ(Surnames(finder.matches(c.text)), c.surnames) << c.text.toStdString();
}

TEST_F(EmpFinderTest, FirstBySurnameWantsTheBeginningOfTheSurname)
{
    const std::pair<QString, QString> cases[] = {
        { u"и"_s, u"Иванов"_s },
        { u"СИД"_s, u"Сидорова"_s },
        { u"ел"_s, u"Ёлкин"_s },
        { u"ов"_s, u"-"_s },
        { u"иван"_s, u"Иванов"_s },
        { u"иванов и"_s, u"-"_s },
        { u"анна"_s, u"-"_s },
        { u""_s, u"-"_s },
    };
    EmpFinder finder(s.dm.Emp);
    for (const auto &[text, surname] : cases)
        EXPECT_EQ(SurnameAt(finder.firstBySurname(text)), surname) << text.toStdString();
}

TEST_F(EmpFinderTest, SearchingNeitherMovesTheCurrentRowNorNotifies)
{
    int scrolls = 0;
    s.dm.setOutItog([&] { ++scrolls; });
    Recorder views;
    s.dm.Emp.addObserver(&views);
    s.dm.Emp.setRecNo(2);
    // The counters are reset after setRecNo, so only effects of the searches below would be
    // counted.
    scrolls = 0;
    views.events.clear();

    EmpFinder finder(s.dm.Emp);
    EXPECT_FALSE(finder.matches(u"ов"_s).empty());
    EXPECT_GE(finder.firstBySurname(u"п"_s), 0);
    EXPECT_EQ(s.dm.Emp.recNo(), 2);
    EXPECT_EQ(scrolls, 0);
    EXPECT_TRUE(views.events.isEmpty());
    s.dm.Emp.removeObserver(&views);
}

TEST_F(EmpFinderTest, KeptNamesFollowEveryChangeOfTheTable)
{
    EmpFinder finder(s.dm.Emp);
    store::Table &emp = s.dm.Emp;
    ASSERT_EQ(Surnames(finder.matches(u"ив"_s)), (QStringList { u"Иванов"_s, u"Сидорова"_s }));

    struct Change {
        const char *name;
        std::function<void()> apply;
        QString text;
        QStringList surnames;
    };
    // The changes apply in order, each to the table the previous one left. For example, after the
    // delete, "иван" finds Абрамов and Сидорова but no longer Иванов.
    const Change changes[] = {
        { "edit in place",
            [&] {
                ASSERT_TRUE(emp.locate(u"LNAME", u"Иванов"_s));
                emp.edit();
                emp.fieldByName(u"FNAME").setAsString(u"Илья"_s);
                emp.post();
            },
            u"иванов илья"_s, { u"Иванов"_s } },
        { "edit that moves the row",
            [&] {
                ASSERT_TRUE(emp.locate(u"LNAME", u"Петров"_s));
                emp.edit();
                emp.fieldByName(u"LNAME").setAsString(u"Ивлев"_s);
                emp.post();
            },
            u"ив"_s, { u"Иванов"_s, u"Ивлев"_s, u"Сидорова"_s } },
        { "insert", [&] { s.addEmployee(u"Абрамов"_s, u"Иван"_s); }, u"иван"_s,
            { u"Абрамов"_s, u"Иванов"_s, u"Сидорова"_s } },
        { "delete",
            [&] {
                ASSERT_TRUE(emp.locate(u"LNAME", u"Иванов"_s));
                emp.del();
            },
            u"иван"_s, { u"Абрамов"_s, u"Сидорова"_s } },
        { "changes while the views are suspended",
            [&] {
                emp.disableControls();
                ASSERT_TRUE(emp.locate(u"LNAME", u"Жуков"_s));
                emp.edit();
                emp.fieldByName(u"FNAME").setAsString(u"Иван"_s);
                emp.post();
                s.addEmployee(u"Яшин"_s, u"Иван"_s);
                emp.enableControls();
            },
            u"иван"_s, { u"Абрамов"_s, u"Жуков"_s, u"Сидорова"_s, u"Яшин"_s } },
        { "reopened empty",
            [&] {
                // Closing and recreating the data set empties the table before one employee is
                // added back.
                emp.close();
                emp.createDataSet();
                s.addEmployee(u"Иванов"_s);
            },
            u"ов"_s, { u"Иванов"_s } },
    };
    for (const Change &c : changes) {
        SCOPED_TRACE(c.name);
        c.apply();
        EXPECT_EQ(Surnames(finder.matches(c.text)), c.surnames);
    }
    emp.close();
    // On a closed table, both searches find nothing: an empty list and -1.
    EXPECT_TRUE(finder.matches(u"ов"_s).empty());
    EXPECT_EQ(finder.firstBySurname(u"и"_s), -1);
}

} // namespace
