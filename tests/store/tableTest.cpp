/*
 * Exercises store::Table through the shared OpenStore fixture and its Emp and Exp tables. It
 * covers field conversion and cutting, collation order, identifier counters, the row versions and
 * change log as toPacket reports them, and navigation and bookmarks. It also covers the
 * employee-to-period master-detail link, suspended views, packet loading checks, writes on close,
 * and TableWalk's restoration when an exception passes. Most tests add rows with addEmployee and
 * addPeriod, then read them back through Column, HistoryOf or a Recorder, whose event strings let
 * whole notification sequences be compared as one list.
 */
#include "tableFixture.h"

#include "store/packetReader.h"
#include "store/packetWriter.h"
#include "store/storeError.h"
#include "store/tableWalk.h"

#include "platform/codePage.h"
#include "platform/locale.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tablefixture;
using store::FieldType;
using store::StoreError;
using store::Table;

namespace {

// The text of the StoreError fn throws, or "no error".
template <class Fn> QString ErrorOf(Fn &&fn)
{
    // Only StoreError is caught: any other exception leaves the helper and fails the test, so a
    // wrong exception type is never mistaken for a message.
    try {
        fn();
    } catch (const StoreError &e) {
        return e.message();
    }
    // A call that succeeds yields this text, so a case that expects an error fails by showing it
    // in the comparison.
    return u"no error"_s;
}

// Row states and change log of a table as the data file would hold them.
struct History {
    // One entry per stored version in packet order, superseded and deleted ones included, so it
    // can be longer than the visible view.
    std::vector<int> states;
    // Row, replaced row and kind, in that order, so the tests can write the expected log as
    // literal triples.
    std::vector<std::array<quint32, 3>> log;
};

// Only the name and type token are set and the other members keep their defaults, which is enough
// to fake a foreign or mistyped column in a packet.
store::PacketColumn ColumnOfType(const char *name, const char *token)
{
    store::PacketColumn c;
    c.attrName = name;
    c.typeToken = token;
    return c;
}

// Goes through toPacket, so the history is what a save would write, not what the view shows.
History HistoryOf(const Table &t)
{
    const store::Packet p = t.toPacket();
    History h;
    for (const store::PacketRow &r : p.rows)
        h.states.push_back(r.state);
    for (const store::ChangeLogEntry &e : p.changeLog)
        h.log.push_back({ e.row, e.replaced, e.kind });
    return h;
}

// ---------------------------------------------------------------------------
// Field values

TEST(TableFieldTest, TextIsCutToTheFieldSizeAndLosesTrailingBlanksOnly)
{
    // Each case posts its input into a new Emp row, then checks the text, the code-page bytes and
    // that the result is not null.
    struct Case {
        const char *name;
        QString field;
        QString input;
        QString stored;
    };
    const QString sixty = QString(60, u'Щ');
    // Worked case for FName: 49 letters, two blanks and x make 52 characters; cutting to 50 leaves
    // 49 letters and one blank, and that blank is then trimmed as trailing.
    const Case cases[] = {
        { "60-character surname keeps its first 50", u"LName"_s, sixty, QString(50, u'Щ') },
        { "trailing blanks removed", u"LName"_s, u"Иванов   "_s, u"Иванов"_s },
        { "leading blanks kept", u"LName"_s, u"  Иванов"_s, u"  Иванов"_s },
        { "blank inside the cut end removed", u"FName"_s, QString(49, u'ж') + u"  x"_s, QString(49, u'ж') },
        { "only blanks give empty", u"MName"_s, u"   "_s, QString() },
    };
    // One store serves every case; each case posts its own row and reads the field while that row
    // is current.
    OpenStore s;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        s.dm.Emp.insert();
        s.dm.Emp.fieldByName(c.field).setAsString(c.input);
        s.dm.Emp.post();
        store::Field &f = s.dm.Emp.fieldByName(c.field);
        EXPECT_EQ(f.asString(), c.stored);
        // The stored bytes must equal the code-page conversion of the expected text, so the cut
        // and trim also apply to what is saved.
        EXPECT_EQ(f.asBytes(), platform::ToAnsi(c.stored));
        EXPECT_FALSE(f.isNull()); // an empty text is a value
    }
}

TEST(TableFieldTest, PlaceWithTrailingBlanksIsStoredAndSavedWithout)
{
    OpenStore s;
    s.addEmployee(u"Иванов"_s);
    // The two blanks after the closing quote must be gone from both the display text and the saved
    // value.
    s.addPeriod({ .place = u"Завод \"Искра\"  "_s, .begin = Day(2000, 1, 1) });
    EXPECT_EQ(s.dm.Exp.fieldByName(u"PLACE").displayText(), u"Завод \"Искра\""_s);
    const store::Packet p = s.dm.Exp.toPacket();
    // values[2] is PLACE in the period packet, the column whose width is 100 in the round-trip
    // test.
    EXPECT_EQ(std::get<QByteArray>(p.rows.back().values[2]), platform::ToAnsi(u"Завод \"Искра\""));
}

TEST(TableFieldTest, LookupIgnoresCaseAndTheThreeErrorsCarryTheirTexts)
{
    OpenStore s;
    s.addEmployee(u"Иванов"_s);
    // findField returns null on a miss instead of throwing; each spelling here must find its
    // field.
    for (const QStringView name : { u"EMP_ID", u"Emp_ID", u"emp_id", u"Place", u"DateBeg" })
        EXPECT_NE(s.dm.Exp.findField(name), nullptr) << name.toString().toStdString();
    EXPECT_EQ(&s.dm.Exp.fieldByName(u"place"), &s.dm.Exp.fieldByName(u"PLACE"));

    // The three messages are: an unknown name, a write while the table is browsing, and a write to
    // a field that cannot be modified.
    EXPECT_EQ(ErrorOf([&] { s.dm.Exp.fieldByName(u"NOPE"); }), u"Field 'NOPE' not found"_s);
    EXPECT_EQ(ErrorOf([&] { s.dm.Emp.fieldByName(u"LName").setAsString(u"x"_s); }),
        u"Dataset not in edit or insert mode"_s);
    // Insert mode is entered first so that the next failure comes from the ID field's own
    // attribute and not from the table state.
    s.dm.Exp.insert();
    EXPECT_EQ(
        ErrorOf([&] { s.dm.Exp.fieldByName(u"id").setAsInteger(7); }), u"Field 'ID' cannot be modified"_s);
    // Cancel discards the pending period so it never reaches the table.
    s.dm.Exp.cancel();
    // The employee's identifier has only the read-only attribute: it may be
    // written, and the post overwrites it.
    s.dm.Emp.insert();
    s.dm.Emp.fieldByName(u"ID").setAsInteger(77);
    s.dm.Emp.post();
    // 2, not 77: the first employee took 1, and the post replaces the written value with the next
    // counter value.
    EXPECT_EQ(s.dm.Emp.fieldByName(u"ID").asInteger(), 2);
}

TEST(TableFieldTest, NullsDatesAndBooleansReadAsTheProgramExpects)
{
    OpenStore s;
    s.addEmployee(u"Иванов"_s);
    s.dm.Exp.insert();
    store::Field &beg = s.dm.Exp.fieldByName(u"DATEBEG");
    store::Field &chk = s.dm.Exp.fieldByName(u"CHK");
    store::Field &id = s.dm.Exp.fieldByName(u"ID");
    EXPECT_TRUE(id.isNull()); // before the post
    EXPECT_TRUE(beg.isNull());
    // A null date reads as 0.0 and shows as empty text, and a null boolean reads as false without
    // giving it a value.
    EXPECT_EQ(beg.asDateTime(), 0.0);
    EXPECT_EQ(beg.displayText(), QString());
    EXPECT_FALSE(chk.asBoolean());
    beg.setAsDateTime(Day(2005, 3, 1) + 0.75); // the time of day is dropped
    s.dm.Exp.post();
    // 2005-03-01 plus 0.75 is stored as the bare day, so both the double and the QDate value
    // compare equal to the date alone.
    EXPECT_EQ(beg.asDateTime(), double(Day(2005, 3, 1)));
    EXPECT_EQ(beg.value(), QVariant(QDate(2005, 3, 1)));
    EXPECT_EQ(beg.displayText(), platform::FormatShortDate(QDate(2005, 3, 1)));
    // Reading asBoolean earlier wrote nothing, so CHK is still null after the post.
    EXPECT_TRUE(chk.isNull());
    // Exp has its own counter, so its first row gets 1 whatever the employee count.
    EXPECT_EQ(id.asInteger(), 1);

    // Reading any field of an empty view gives null.
    s.dm.Exp.del();
    // Deleting the only period empties the view, and the Field references taken earlier now read
    // null too.
    EXPECT_TRUE(s.dm.Exp.fieldByName(u"PLACE").isNull());
    EXPECT_TRUE(id.isNull());
}

// ---------------------------------------------------------------------------
// Order

TEST(TableOrderTest, SurnamesFollowTheLocaleCollationNotTheCodePageBytes)
{
    OpenStore s;
    // In Windows-1251 Ё (0xA8) lies below every other capital letter.
    for (const QString &name :
        { u"Яковлев"_s, u"Ёлкин"_s, u"петров"_s, u"Жуков"_s, u"Абрамов"_s, u"Петров"_s, u"Егоров"_s })
        s.addEmployee(name, u"Иван"_s);
    // Seven surnames, two differing only in case of the first letter.
    const QStringList got = Column(s.dm.Emp, u"LName");
    ASSERT_EQ(got.size(), 7); // Петров and петров are distinct keys
    const platform::Collation collation;
    // Which case variant comes first depends on the collation, so the expectation asks the
    // collation instead of fixing an order.
    const auto [lower, upper] = collation.compare(u"петров", u"Петров") < 0
        ? std::pair { u"петров"_s, u"Петров"_s }
        : std::pair { u"Петров"_s, u"петров"_s };
    EXPECT_EQ(
        got, (QStringList { u"Абрамов"_s, u"Егоров"_s, u"Ёлкин"_s, u"Жуков"_s, lower, upper, u"Яковлев"_s }));
}

TEST(TableOrderTest, MissingNamePartsSortFirstAndEqualKeysKeepInsertionOrder)
{
    OpenStore s;
    s.addEmployee(u"Иванов"_s, u"Анна"_s, u"Б"_s);
    s.addEmployee(u"Иванов"_s, u"Анна"_s); // null patronymic
    s.addEmployee(u"Иванов"_s, u"Анна"_s, u"Б"_s);
    s.addEmployee(u"Иванов"_s, QString()); // empty first name
    s.addEmployee(u"Иванов"_s); // null first name
    // IDs in insertion order are 1 to 5. A null first name (5) sorts before an empty one (4),
    // which sorts before Анна; among Анна rows the null patronymic (2) comes first, and the two
    // equal keys keep insertion order, 1 before 3.
    EXPECT_EQ(Column(s.dm.Emp, u"ID"), (QStringList { u"5"_s, u"4"_s, u"2"_s, u"1"_s, u"3"_s }));
    // Rows 5 and 4 both show the bare surname: neither a null nor an empty first name adds an
    // initial.
    EXPECT_EQ(Column(s.dm.Emp, u"FIO"),
        (QStringList { u"Иванов"_s, u"Иванов"_s, u"Иванов А."_s, u"Иванов А. Б."_s, u"Иванов А. Б."_s }));
}

TEST(TableOrderTest, PostResortsTheRowAndMakesItCurrent)
{
    OpenStore s;
    for (const QString &name : { u"Белов"_s, u"Волков"_s, u"Гусев"_s })
        s.addEmployee(name);
    Recorder views;
    s.dm.Emp.addObserver(&views);
    ASSERT_TRUE(s.dm.Emp.locate(u"LName", u"Гусев"_s));
    s.dm.Emp.edit();
    s.dm.Emp.fieldByName(u"LName").setAsString(u"Абрамов"_s);
    // Cleared after the edit, so only the post's notices are compared.
    views.events.clear();
    s.dm.Emp.post();
    EXPECT_EQ(s.dm.Emp.recNo(), 0);
    EXPECT_EQ(s.dm.Emp.fieldByName(u"LName").asString(), u"Абрамов"_s);
    // The resorted row is reported as a removal from its old place, 2, then an insertion at 0, and
    // only then as a current-row change.
    EXPECT_EQ(views.events, (QStringList { u"removed 2-2"_s, u"inserted 0-0"_s, u"current"_s }));

    views.events.clear();
    s.addEmployee(u"Борисов"_s);
    EXPECT_EQ(s.dm.Emp.recNo(), 2); // after Абрамов and Белов
    // A current-row notice comes before the insertion at 2 and another after it, so views see the
    // new row become current.
    EXPECT_EQ(views.events, (QStringList { u"current"_s, u"inserted 2-2"_s, u"current"_s }));
    // Detached before the local Recorder goes out of scope.
    s.dm.Emp.removeObserver(&views);
}

// ---------------------------------------------------------------------------
// Identifiers, row versions and the change log

TEST(TableHistoryTest, IdentifiersAreNeverReusedAndContinueAfterAReload)
{
    OpenStore s;
    s.addEmployee(u"А"_s);
    s.addEmployee(u"Б"_s);
    s.addEmployee(u"В"_s);
    ASSERT_TRUE(s.dm.Emp.locate(u"ID", 2));
    s.dm.Emp.del();
    s.addEmployee(u"Г"_s);
    // The deleted identifier 2 is not handed out again: Г gets 4.
    EXPECT_EQ(Column(s.dm.Emp, u"ID"), (QStringList { u"1"_s, u"3"_s, u"4"_s }));

    const store::Packet saved = s.dm.Emp.toPacket();
    // After 1 to 4 were used, the saved counter holds the next value, 5.
    EXPECT_EQ(saved.autoIncValue, 5);
    // Reloading the table's own packet clears changed(), and the counter carries on from the
    // packet, so Д gets 5 and sets changed() again.
    s.dm.Emp.loadFromPacket(saved);
    EXPECT_FALSE(s.dm.Emp.changed());
    s.addEmployee(u"Д"_s);
    EXPECT_EQ(s.dm.Emp.fieldByName(u"ID").asInteger(), 5);
    EXPECT_TRUE(s.dm.Emp.changed());
}

TEST(TableHistoryTest, CounterOfAFileStartsAboveItsLargestIdentifier)
{
    struct Case {
        const char *name;
        std::optional<qint64> autoInc;
        qint32 next;
    };
    const Case cases[] = {
        { "no counter in the file", std::nullopt, 8 },
        { "counter below an identifier", 3, 8 },
        { "counter kept when above", 20, 20 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OpenStore s;
        s.addEmployee(u"А"_s);
        store::Packet p = s.dm.Emp.toPacket();
        // values[0] is ID. Forcing it to 7 makes 7 the largest identifier, so a missing counter or
        // one of 3 gives 8, while a counter of 20 is kept.
        p.rows[0].values[0] = qint64(7);
        p.autoIncValue = c.autoInc;
        s.dm.Emp.loadFromPacket(p);
        s.addEmployee(u"Б"_s);
        EXPECT_EQ(s.dm.Emp.fieldByName(u"ID").asInteger(), c.next);
    }
}

TEST(TableHistoryTest, StatesAndLogFollowInsertsEditsAndDeletes)
{
    OpenStore s;
    Table &emp = s.dm.Emp;
    // Edit, set the surname and post: each call writes a new version of the current row.
    auto rename = [&](const QString &name) {
        emp.edit();
        emp.fieldByName(u"LName").setAsString(name);
        emp.post();
    };
    s.addEmployee(u"Иванов"_s);
    EXPECT_EQ(HistoryOf(emp).states, (std::vector<int> { 4 }));
    rename(u"Иванова"_s);
    rename(u"Иванов"_s);
    s.addEmployee(u"Петров"_s);
    emp.del();
    const History h = HistoryOf(emp);
    // Four stored versions: Иванов, Иванова, Иванов again and Петров.
    EXPECT_EQ(h.states, (std::vector<int> { 5, 13, 12, 6 }));
    // In the log, the two edits name rows 1 and 2 as replaced, the inserts name no row, and the
    // delete is logged against Петров's row 4.
    EXPECT_EQ(h.log,
        (std::vector<std::array<quint32, 3>> {
            { 1, 0, 4 }, { 2, 1, 8 }, { 3, 2, 8 }, { 4, 0, 4 }, { 4, 0, 2 } }));
    // Only the latest Иванов is visible; the older versions and Петров are kept only in storage.
    EXPECT_EQ(Column(emp, u"LName"), QStringList { u"Иванов"_s });

    // Rows loaded unchanged (state 0): an edit supersedes with 1 and adds 8;
    // deleting that version gives 10.
    store::Packet clean = emp.toPacket();
    // Keeps only the current Иванов version, marks it loaded and unchanged, and drops the log, as
    // if read fresh from a file.
    clean.rows = { clean.rows[2] };
    clean.rows[0].state = 0;
    clean.changeLog.clear();
    emp.loadFromPacket(clean);
    rename(u"Сидоров"_s);
    emp.del();
    const History h2 = HistoryOf(emp);
    EXPECT_EQ(h2.states, (std::vector<int> { 1, 10 }));
    EXPECT_EQ(h2.log, (std::vector<std::array<quint32, 3>> { { 2, 1, 8 }, { 2, 0, 2 } }));
}

// The row is reloaded from its own packet first, so changed() starts false.
TEST(TableHistoryTest, AnEditThatChangesNothingLeavesNoTrace)
{
    OpenStore s;
    s.addEmployee(u"Иванов"_s, u""_s); // empty first name, null patronymic
    s.dm.Emp.loadFromPacket(s.dm.Emp.toPacket());
    ASSERT_FALSE(s.dm.Emp.changed());

    s.dm.Emp.edit();
    s.dm.Emp.fieldByName(u"LName").setAsString(u"Иванов  "_s); // stored as before
    // FName was already empty; setting an empty string again is not a change.
    s.dm.Emp.fieldByName(u"FName").setAsString(QString());
    s.dm.Emp.post();
    // Still the one original version: a post that changes nothing adds no version and no log
    // entry.
    EXPECT_EQ(HistoryOf(s.dm.Emp).states, (std::vector<int> { 4 }));
    EXPECT_FALSE(s.dm.Emp.changed());

    // Null and empty text differ: filling the null patronymic with "" is a change.
    s.dm.Emp.edit();
    s.dm.Emp.fieldByName(u"MName").setAsString(QString());
    s.dm.Emp.post();
    // The real change leaves two versions, the superseded original and the new one.
    EXPECT_EQ(HistoryOf(s.dm.Emp).states, (std::vector<int> { 5, 12 }));
    EXPECT_TRUE(s.dm.Emp.changed());
}

TEST(TableHistoryTest, CancelAndPendingRowsAreNeverStored)
{
    OpenStore s;
    s.addEmployee(u"Иванов"_s);
    s.dm.Emp.insert();
    s.dm.Emp.fieldByName(u"LName").setAsString(u"Петров"_s);
    // The pending insert is not counted until it is posted.
    EXPECT_EQ(s.dm.Emp.recordCount(), 1);
    s.dm.Emp.cancel();
    s.dm.Emp.edit();
    s.dm.Emp.fieldByName(u"LName").setAsString(u"Сидоров"_s);
    EXPECT_EQ(s.dm.Emp.fieldByName(u"LName").asString(), u"Сидоров"_s);
    s.dm.Emp.cancel();
    // Cancel restores the values of the last posted version.
    EXPECT_EQ(s.dm.Emp.fieldByName(u"LName").asString(), u"Иванов"_s);
    // Neither the cancelled insert nor the cancelled edit reached storage.
    EXPECT_EQ(s.dm.Emp.toPacket().rows.size(), 1u);
    EXPECT_EQ(s.dm.Emp.state(), Table::State::Browse);
}

// ---------------------------------------------------------------------------
// Navigation

TEST(TableNavigationTest, WalkCountLocateAndBookmarksWorkWithinTheView)
{
    OpenStore s;
    for (const QString &name : { u"Белов"_s, u"Волков"_s, u"Гусев"_s })
        s.addEmployee(name);
    Table &emp = s.dm.Emp;
    QStringList walked;
    // eof turns true only after next() runs past the last row.
    for (emp.first(); !emp.eof(); emp.next())
        walked << emp.fieldByName(u"LName").asString();
    EXPECT_EQ(walked, (QStringList { u"Белов"_s, u"Волков"_s, u"Гусев"_s }));
    EXPECT_EQ(emp.recordCount(), 3);
    EXPECT_EQ(emp.fieldByName(u"LName").asString(), u"Гусев"_s); // eof stays on the last row

    // The field name is matched without regard to case.
    ASSERT_TRUE(emp.locate(u"lname", u"Волков"_s));
    EXPECT_EQ(emp.recNo(), 1);
    const Table::Bookmark mark = emp.bookmark();
    // Locate matches whole values, so a prefix does not match.
    EXPECT_FALSE(emp.locate(u"LName", u"Волк"_s));
    EXPECT_EQ(emp.recNo(), 1); // a failed locate does not move
    emp.edit(); // a bookmark survives new versions of its row
    emp.fieldByName(u"MName").setAsString(u"И"_s);
    emp.post();
    emp.last();
    EXPECT_EQ(emp.recNo(), 2);
    // The bookmark still reaches the row after its new version, and the new patronymic shows in
    // FIO.
    emp.gotoBookmark(mark);
    EXPECT_EQ(emp.fieldByName(u"FIO").asString(), u"Волков И."_s);
    emp.prior();
    EXPECT_EQ(emp.recNo(), 0);
    emp.prior();
    // A prior() from the first row sets bof instead of moving.
    EXPECT_TRUE(emp.bof());
    emp.setRecNo(2);
    EXPECT_EQ(emp.fieldByName(u"LName").asString(), u"Гусев"_s);
}

TEST(TableNavigationTest, DeleteMovesToTheFollowingRowOrThePrecedingAtTheEnd)
{
    OpenStore s;
    for (const QString &name : { u"А"_s, u"Б"_s, u"В"_s })
        s.addEmployee(name);
    Table &emp = s.dm.Emp;
    // Deleting the middle row moves to the row after it, В.
    emp.setRecNo(1);
    emp.del();
    EXPECT_EQ(emp.fieldByName(u"LName").asString(), u"В"_s);
    // В is now last, so deleting it moves back to А.
    emp.del();
    EXPECT_EQ(emp.fieldByName(u"LName").asString(), u"А"_s);
    emp.del();
    EXPECT_EQ(emp.recordCount(), 0);
    EXPECT_TRUE(emp.eof());
    EXPECT_TRUE(emp.fieldByName(u"ID").isNull());
    // An empty view reports -1 as its position.
    EXPECT_EQ(emp.recNo(), -1);
}

// ---------------------------------------------------------------------------
// Master and detail

TEST(TableMasterDetailTest, PeriodsFollowTheCurrentEmployeeInHiringDateOrder)
{
    OpenStore s;
    s.addEmployee(u"Белов"_s);
    s.addPeriod({ .place = u"Б"_s, .begin = Day(2001, 1, 1) });
    // A period with no begin date.
    s.addPeriod({ .place = u"нет даты"_s, .begin = std::nullopt });
    s.addPeriod({ .place = u"А"_s, .begin = Day(1999, 1, 1), .end = std::nullopt });
    s.addEmployee(u"Волков"_s);
    // The new employee is current, so the detail shows only his periods, none yet.
    EXPECT_EQ(s.dm.Exp.recordCount(), 0);
    s.addPeriod({ .place = u"В"_s, .begin = Day(1990, 1, 1) });
    EXPECT_EQ(s.dm.Exp.fieldByName(u"EMP_ID").asInteger(), 2); // filled by the link

    ASSERT_TRUE(s.dm.Emp.locate(u"LName", u"Белов"_s));
    // The row without a date sorts first; the others follow by begin date, whatever order they
    // were added in.
    EXPECT_EQ(Column(s.dm.Exp, u"PLACE"), (QStringList { u"нет даты"_s, u"А"_s, u"Б"_s }));
    EXPECT_EQ(s.dm.Exp.recNo(), 0); // moved to the first row
    // Exp is left on its last row, so the next check shows the master move repositions the detail.
    s.dm.Exp.last();
    s.dm.Emp.next();
    EXPECT_EQ(Column(s.dm.Exp, u"PLACE"), QStringList { u"В"_s });
    EXPECT_EQ(s.dm.Exp.fieldByName(u"PLACE").asString(), u"В"_s);
}

TEST(TableMasterDetailTest, AMasterMovePostsAChangedPendingRowAndCancelsAnUntouchedOne)
{
    OpenStore s;
    s.addEmployee(u"Белов"_s);
    s.addEmployee(u"Волков"_s);
    Table &exp = s.dm.Exp;

    exp.insert(); // only the link field: no change of its own
    EXPECT_FALSE(exp.modified());
    // Moving the master cancels the pending row that holds only the link, so nothing is stored.
    s.dm.Emp.first();
    EXPECT_EQ(exp.state(), Table::State::Browse);
    EXPECT_EQ(exp.toPacket().rows.size(), 0u);

    exp.insert();
    // Now PLACE is set, so the master move posts the row instead of cancelling it.
    exp.fieldByName(u"PLACE").setAsString(u"Завод"_s);
    s.dm.Emp.next();
    EXPECT_EQ(exp.toPacket().rows.size(), 1u);
    // The posted row belongs to Белов, current when it was inserted, so Волков's view stays empty.
    EXPECT_EQ(exp.recordCount(), 0);
    s.dm.Emp.first();
    EXPECT_EQ(Column(exp, u"PLACE"), QStringList { u"Завод"_s });
}

TEST(TableMasterDetailTest, AnEmptyEmployeeTableShowsThePeriodsWithoutAnOwner)
{
    OpenStore s;
    // With no employee, the period is stored with a null link and is shown.
    s.addPeriod({ .begin = Day(2000, 1, 1) });
    EXPECT_TRUE(s.dm.Exp.fieldByName(u"EMP_ID").isNull());
    EXPECT_EQ(s.dm.Exp.recordCount(), 1);
    s.addEmployee(u"Белов"_s);
    // Once an employee exists the view follows him; deleting him brings the unlinked period back.
    EXPECT_EQ(s.dm.Exp.recordCount(), 0);
    s.dm.Emp.del();
    EXPECT_EQ(s.dm.Exp.recordCount(), 1);
}

// Every period's place in the whole table's order, whatever the employee.
QStringList EveryPlace(Table &exp)
{
    QStringList out;
    // withEveryRecord visits the rows in the whole table's order, not only the rows the link lets
    // through.
    exp.withEveryRecord([&] { out << exp.fieldByName(u"PLACE").asString(); });
    return out;
}

TEST(TableMasterDetailTest, TheWholeOrderOfALoadedDetailFollowsMovesBetweenEmployeesAndDeletes)
{
    store::Packet employees;
    store::Packet periods;
    {
        OpenStore s;
        s.addEmployee(u"Белов"_s);
        s.addPeriod({ .place = u"a2"_s, .begin = Day(2001, 1, 1) });
        s.addPeriod({ .place = u"a1"_s, .begin = Day(1999, 1, 1) });
        s.addEmployee(u"Аникин"_s);
        s.addPeriod({ .place = u"b1"_s, .begin = Day(1990, 1, 1) });
        employees = s.dm.Emp.toPacket();
        periods = s.dm.Exp.toPacket();
    }
    // Opened from rows, as at the start, so the order is built from them.
    store::Tdm dm;
    // OpenLinked hands each table to the loader; comparing addresses picks the matching packet.
    dm.OpenLinked([&](Table &t) { t.loadFromPacket(&t == &dm.Emp ? employees : periods); });
    Table &exp = dm.Exp;
    // In the whole order Белов's periods come first, by date, then Аникин's: the order follows the
    // link value first.
    EXPECT_EQ(EveryPlace(exp), (QStringList { u"a1"_s, u"a2"_s, u"b1"_s }));
    EXPECT_EQ(Column(exp, u"PLACE"), QStringList { u"b1"_s }); // Аникин sorts first

    ASSERT_TRUE(dm.Emp.locate(u"LName", u"Белов"_s));
    EXPECT_EQ(Column(exp, u"PLACE"), (QStringList { u"a1"_s, u"a2"_s }));
    exp.last();
    exp.edit();
    // Moving a2 to employee 2 removes it from Белов's view.
    exp.fieldByName(u"EMP_ID").setAsInteger(2);
    exp.post();
    EXPECT_EQ(Column(exp, u"PLACE"), QStringList { u"a1"_s });
    exp.del();
    EXPECT_EQ(exp.recordCount(), 0);
    // a2 now sits after b1 under employee 2, and the deleted a1 is gone from the whole order.
    EXPECT_EQ(EveryPlace(exp), (QStringList { u"b1"_s, u"a2"_s }));

    // Unlinked, the view is the whole table, and stays in order through inserts.
    exp.setMasterSource(nullptr, QString());
    EXPECT_EQ(Column(exp, u"PLACE"), (QStringList { u"b1"_s, u"a2"_s }));
    exp.insert();
    // The new row c has employee 1 and no begin date, so it goes to the front.
    exp.fieldByName(u"EMP_ID").setAsInteger(1);
    exp.fieldByName(u"PLACE").setAsString(u"c"_s);
    exp.post();
    EXPECT_EQ(Column(exp, u"PLACE"), (QStringList { u"c"_s, u"b1"_s, u"a2"_s }));
    // Without a link the view and the whole order are the same list.
    EXPECT_EQ(EveryPlace(exp), Column(exp, u"PLACE"));
    exp.last();
    EXPECT_EQ(exp.fieldByName(u"PLACE").asString(), u"a2"_s);
}

// ---------------------------------------------------------------------------
// Views

TEST(TableViewsTest, NestedSuspensionSilencesViewsAndDetailsUntilOneReset)
{
    OpenStore s;
    s.addEmployee(u"Белов"_s);
    s.addPeriod({ .begin = Day(2000, 1, 1) });
    s.addEmployee(u"Волков"_s);
    s.dm.Emp.first();
    Recorder empViews, expViews;
    s.dm.Emp.addObserver(&empViews);
    s.dm.Exp.addObserver(&expViews);
    int scrolls = 0;
    // Counts calls to the after-scroll hook.
    s.dm.setOutItog([&] { ++scrolls; });

    s.dm.Emp.disableControls();
    // Suspension nests: two disables need two enables.
    s.dm.Emp.disableControls();
    s.dm.Emp.next();
    s.addEmployee(u"Гусев"_s);
    s.dm.Emp.first();
    s.dm.Emp.enableControls();
    // One enable out of two leaves the views suspended.
    EXPECT_TRUE(s.dm.Emp.controlsDisabled());
    s.dm.Emp.last();
    EXPECT_TRUE(empViews.events.isEmpty());
    EXPECT_TRUE(expViews.events.isEmpty());
    EXPECT_EQ(s.dm.Exp.recordCount(), 1); // still Белов's periods
    EXPECT_GE(scrolls, 3); // the table's own after-scroll still ran

    s.dm.Emp.enableControls();
    // On the last enable each table sends one reset in place of all the moves made meanwhile.
    EXPECT_EQ(empViews.events, QStringList { u"reset"_s });
    EXPECT_EQ(expViews.events, QStringList { u"reset"_s }); // the detail caught up once
    EXPECT_EQ(s.dm.Exp.recordCount(), 0);
    s.dm.Emp.removeObserver(&empViews);
    s.dm.Exp.removeObserver(&expViews);
}

TEST(TableViewsTest, CalculatedFieldsAreRecomputedOnEveryFetch)
{
    OpenStore s;
    s.addEmployee(u"Белов"_s, u"Пётр"_s);
    s.addEmployee(u"Волков"_s);
    s.dm.Emp.first();
    EXPECT_EQ(s.dm.Emp.fieldByName(u"FIO").asString(), u"Белов П."_s);
    // withRecord reads row 1 with its calculated fields filled, then returns to the previous row.
    s.dm.Emp.withRecord(1, [&] { EXPECT_EQ(s.dm.Emp.fieldByName(u"FIO").asString(), u"Волков"_s); });
    EXPECT_EQ(s.dm.Emp.recNo(), 0); // drawing a row does not move
    s.dm.Emp.edit();
    s.dm.Emp.fieldByName(u"MName").setAsString(u"Ильич"_s);
    // FIO is computed from the pending values before any post, and cancel brings back the posted
    // ones.
    EXPECT_EQ(s.dm.Emp.fieldByName(u"FIO").asString(), u"Белов П. И."_s);
    s.dm.Emp.cancel();
    EXPECT_EQ(s.dm.Emp.fieldByName(u"FIO").asString(), u"Белов П."_s);
}

// ---------------------------------------------------------------------------
// Conversion to and from the data packet

TEST(TablePacketTest, ARoundTripRestoresRowsStatesLogAndCounter)
{
    OpenStore s;
    s.addEmployee(u"Белов"_s, u"Пётр"_s);
    s.addPeriod({ .begin = Day(2000, 1, 1), .end = Day(2001, 2, 3), .tst = true });
    s.addPeriod({ .begin = Day(2002, 1, 1), .nst = true, .chk = std::nullopt });
    s.dm.Exp.first();
    // Deleting the first period leaves a deleted version in the packet.
    s.dm.Exp.del();
    const store::Packet before = s.dm.Exp.toPacket();

    const std::vector<store::PacketColumn> &cols = before.columns;
    ASSERT_EQ(cols.size(), 9u); // the calculated fields are not stored
    EXPECT_EQ(cols[0].attrName, "ID");
    // The identifier column keeps both its autoincrement kind and its read-only flag.
    EXPECT_TRUE(cols[0].isAutoInc());
    EXPECT_TRUE(cols[0].readOnly);
    EXPECT_EQ(cols[1].attrName, "Emp_ID");
    EXPECT_EQ(cols[2].width, 100);
    EXPECT_EQ(cols[3].typeToken, "date");
    EXPECT_EQ(cols[8].typeToken, "boolean");

    s.dm.Exp.loadFromPacket(before);
    // Loading a packet and saving again gives an equal packet, with states, log and counter.
    EXPECT_EQ(s.dm.Exp.toPacket(), before);
    EXPECT_FALSE(s.dm.Exp.changed());
    // Only the open period is still visible; its null end shows as empty text.
    EXPECT_EQ(Column(s.dm.Exp, u"DATEEND"), QStringList { QString() });
    EXPECT_TRUE(s.dm.Exp.fieldByName(u"CHK").isNull());
}

TEST(TablePacketTest, LoadingMatchesTheFileAgainstTheDefinition)
{
    auto drop = [](store::Packet &p, const char *name) {
        std::erase_if(p.columns, [&](const store::PacketColumn &c) { return c.attrName == name; });
        for (store::PacketRow &r : p.rows)
            r.values.pop_back(); // the rows carry no values in these cases
    };
    struct Case {
        const char *name;
        std::function<void(store::Packet &)> change;
        QString error;
    };
    // Each case changes one column of a valid packet, and the expected text names the field, the
    // defined type and the type found.
    const Case cases[] = {
        { "missing field", [&](store::Packet &p) { drop(p, "MName"); }, u"Field 'MName' not found"_s },
        { "identifier without Autoinc", [](store::Packet &p) { p.columns[0].subType.clear(); },
            u"Type mismatch for field 'ID', expecting: AutoInc actual: Integer"_s },
        { "name stored as a date", [](store::Packet &p) { p.columns[2] = ColumnOfType("LName", "date"); },
            u"Type mismatch for field 'LName', expecting: String actual: Date"_s },
        { "name stored as wide text", [](store::Packet &p) { p.columns[1].typeToken = "string.uni"; },
            u"Type mismatch for field 'FName', expecting: String actual: WideString"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OpenStore s;
        store::Packet p = s.dm.Emp.toPacket();
        c.change(p);
        EXPECT_EQ(ErrorOf([&] { s.dm.Emp.loadFromPacket(p); }), c.error);
        // A load that does not match the definition throws and leaves the table inactive.
        EXPECT_FALSE(s.dm.Emp.active());
    }
}

TEST(TablePacketTest, NamesIgnoreCaseNarrowTextShrinksAndExtraColumnsAreKept)
{
    OpenStore s;
    s.addEmployee(u"Белов"_s);
    store::Packet p = s.dm.Emp.toPacket();
    // The name in capitals still matches LName, and a width of 10 narrows the field.
    p.columns[2].attrName = "LNAME";
    p.columns[2].width = 10;
    // An unknown column with a value in the existing row.
    p.columns.push_back(ColumnOfType("NOTE", "r8"));
    p.rows[0].values.push_back(QByteArray("1.5"));
    s.dm.Emp.loadFromPacket(p);

    store::Field &last = s.dm.Emp.fieldByName(u"LName");
    EXPECT_EQ(last.size(), 10);
    EXPECT_EQ(last.asString(), u"Белов"_s);
    // The extra column gets no field, but its values are carried along.
    EXPECT_EQ(s.dm.Emp.findField(u"NOTE"), nullptr);
    s.addEmployee(u"Александров-Петров"_s);
    // The new surname is cut to the narrowed width of 10 characters.
    EXPECT_EQ(last.asString(), u"Александро"_s);

    const store::Packet saved = s.dm.Emp.toPacket();
    // Five columns on save: the four defined plus NOTE, with the file's spelling LNAME kept.
    ASSERT_EQ(saved.columns.size(), 5u);
    EXPECT_EQ(saved.columns[2].attrName, "LNAME");
    EXPECT_EQ(saved.rows[0].values[4], store::PacketValue(QByteArray("1.5")));
    // The row added after loading has a null in the extra column.
    EXPECT_TRUE(store::IsNull(saved.rows[1].values[4]));

    // A fresh table gets its defined size back.
    s.dm.Emp.createDataSet();
    EXPECT_EQ(last.size(), 50);
}

TEST(TablePacketTest, ATableWithoutDefinitionTakesTheFileColumns)
{
    OpenStore s;
    s.addEmployee(u"Белов"_s);
    s.addPeriod({ .begin = Day(2000, 1, 1), .tst = true });
    store::Packet p = s.dm.Exp.toPacket();
    // With no definition, the file's own spelling is what the field is named.
    p.columns[1].attrName = "EMP_ID";
    p.columns.push_back(ColumnOfType("BLOB", "bin.hex"));
    p.rows[0].values.push_back(QByteArray("00"));

    Table tmp(u"Tmp"_s);
    tmp.loadFromPacket(p);
    EXPECT_EQ(tmp.fieldCount(), 9); // the raw column is kept but has no field
    tmp.first();
    // Fields made from the file are still found without regard to case.
    EXPECT_EQ(tmp.fieldByName(u"emp_id").asInteger(), 1);
    EXPECT_EQ(tmp.fieldByName(u"DATEBEG").value(), QVariant(QDate(2000, 1, 1)));
    EXPECT_EQ(tmp.fieldByName(u"PLACE").dataType(), FieldType::String);
    EXPECT_EQ(tmp.fieldByName(u"ID").dataType(), FieldType::AutoInc);
    // Saving gives back exactly the packet that was loaded, raw column included.
    EXPECT_EQ(tmp.toPacket(), p);
    tmp.close();
    // Closing a table that has no definition leaves it with no fields.
    EXPECT_EQ(tmp.fieldCount(), 0);
}

} // namespace

namespace {

// ---------------------------------------------------------------------------
// Closing with a file name

TEST(TableCloseTest, WritesOnlyWhenChangedOrWhenTheFileIsMissing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(u"Employees.xml"_s);
    // Bytes no write would leave: they show whether close() wrote.
    const QByteArray marker("untouched");
    auto mark = [&] {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(marker);
    };
    // Returns an empty array when the file cannot be opened.
    auto content = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };

    store::Tdm dm;
    Table &emp = dm.Emp;
    emp.setFileName(path);
    emp.createDataSet();
    emp.close(); // no file yet: written although unchanged
    // The first close writes the file, so each later case starts from a real one.
    ASSERT_NE(content(), QByteArray());

    struct Case {
        const char *name;
        std::function<void()> act;
        bool writes;
    };
    // Each case loads the saved file, overwrites it with the marker, acts, and closes; writes says
    // whether close must replace the marker.
    const Case cases[] = {
        { "nothing done", [] {}, false },
        { "pending insert discarded",
            [&] {
                emp.insert();
                emp.fieldByName(u"LName").setAsString(u"Иванов"_s);
            },
            false },
        { "posted insert",
            [&] {
                emp.insert();
                emp.fieldByName(u"LName").setAsString(u"Иванов"_s);
                emp.post();
            },
            true },
        { "edit that changes nothing",
            [&] {
                emp.edit();
                emp.fieldByName(u"LName").setAsString(u"Иванов"_s);
                emp.post();
            },
            false },
        { "delete", [&] { emp.del(); }, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Read before the marker is written, so a case that does not write can restore the file.
        const store::Packet before = store::ReadPacketFile(path);
        emp.loadFromFile(path);
        mark();
        c.act();
        emp.close();
        EXPECT_FALSE(emp.active());
        if (c.writes) {
            ASSERT_NE(content(), marker);
            emp.loadFromFile(path);
            // A write adds exactly one log entry to what was read before the case.
            EXPECT_EQ(emp.toPacket().changeLog.size(), before.changeLog.size() + 1);
            emp.close();
        } else {
            EXPECT_EQ(content(), marker);
            store::WritePacketFile(path, before); // the next case starts from a real file
        }
    }
}

TEST(TableCloseTest, AFileThatDoesNotFitLeavesTheTableClosed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(u"Experience_v2.xml"_s);
    OpenStore s;
    s.dm.Emp.saveToFile(path); // an employee file where periods are expected
    EXPECT_EQ(ErrorOf([&] { s.dm.Exp.loadFromFile(path); }), u"Field 'Emp_ID' not found"_s);
    // After the failed load the table is inactive and its view empty.
    EXPECT_FALSE(s.dm.Exp.active());
    EXPECT_EQ(s.dm.Exp.recordCount(), 0);
}

} // namespace

// A walk that fails half way still leaves the table as it found it.
TEST(TableWalkTest, AnyExitRestoresTheRowCancelsTheEditAndResumesTheViews)
{
    OpenStore s;
    store::Tdm &dm = s.dm;
    for (const QString &name : { u"Альфа"_s, u"Бета"_s, u"Гамма"_s })
        s.addEmployee(name);
    dm.Emp.setRecNo(1);
    try {
        // The walk suspends the views while it lives; the throw then leaves its scope halfway
        // through an edit.
        store::TableWalk walk(dm.Emp);
        EXPECT_TRUE(dm.Emp.controlsDisabled());
        dm.Emp.last();
        dm.Emp.edit();
        dm.Emp.fieldByName(u"LName").setAsString(u"Изменено"_s);
        throw std::runtime_error("stop");
    } catch (const std::runtime_error &) {
    }
    EXPECT_FALSE(dm.Emp.controlsDisabled());
    EXPECT_EQ(dm.Emp.state(), store::Table::State::Browse);
    // The row, the state and the views are restored, and the unposted surname reached neither the
    // row nor the table.
    EXPECT_EQ(dm.Emp.recNo(), 1);
    EXPECT_EQ(dm.Emp.fieldByName(u"LName").asString(), u"Бета"_s);
    EXPECT_FALSE(dm.Emp.locate(u"LName", u"Изменено"_s));
}
