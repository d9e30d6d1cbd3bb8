// The history of an employee and its periods read from the stored versions,
// a version brought back, and deleted employees brought back with their
// periods: always as new changes, the older versions left as they are.

#include "store/recordHistory.h"
#include "store/startup.h"
#include "store/uDM.h"
#include "store/undoHistory.h"

#include "storeCommands.h"
#include "support/storeFixture.h"
#include "support/testSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using store::RecordHistory;
using store::Tdm;
using store::VersionEvent;
using namespace testsupport;

namespace {

// Reads the stored version at the given row of the period table, takes its PLACE column as bytes
// and returns them as hex text. Two versions can then be compared byte for byte without going
// through the field's text conversion. std::get throws if that column holds anything other than
// bytes.
QString Place(const Tdm &dm, quint32 row)
{
    const auto values = store::StoredVersion(dm.Exp, row);
    return QString::fromLatin1(std::get<QByteArray>(values[size_t(dm.Exp.storedColumn(u"PLACE"))]).toHex());
}

// Flattens a record's events into their kinds, in the order the record holds them, so a whole
// history can be checked against one vector literal.
std::vector<VersionEvent::Kind> Kinds(const RecordHistory &r)
{
    std::vector<VersionEvent::Kind> kinds;
    for (const VersionEvent &e : r.events)
        kinds.push_back(e.kind);
    return kinds;
}

// Each test gets a fresh temporary folder. SetUp seeds a store there, then starts a second store
// on the same folder, so the tests read what the seed saved, versions included, rather than the
// objects that wrote it. Emp is left on employee 2.
class History : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        const QString dir = tmp.path() + u"/run"_s;
        // BASE is made before seeding because the seed leaves its store in BASE under the folder
        // it is given.
        QDir().mkpath(dir + u"/BASE"_s);
        ASSERT_NO_FATAL_FAILURE(SeedForCommands(dir));
        ASSERT_TRUE(store::StartStore(dm, dir).ok());
        // Петров (2) with Завод "Прогресс" and НИИ.
        ASSERT_TRUE(dm.Emp.locate(u"ID", 2));
    }
    // Locates employee 2 again, because a test may have moved Emp, then edits the first period in
    // Exp's current order. The post adds one Modified version to that period's history.
    void renameFirstPeriod(const QString &place)
    {
        dm.Emp.locate(u"ID", 2);
        dm.Exp.first();
        dm.Exp.edit();
        dm.Exp.fieldByName(u"PLACE").setAsString(place);
        dm.Exp.post();
    }

    QTemporaryDir tmp;
    Tdm dm;
};

TEST_F(History, EveryVersionOfTheEmployeeAndItsPeriodsDeletedOnesIncluded)
{
    const qint32 factory = dm.Exp.fieldByName(u"ID").asInteger();
    renameFirstPeriod(u"Завод"_s);
    dm.Emp.edit();
    dm.Emp.fieldByName(u"LNAME").setAsString(u"Петров-Водкин"_s);
    dm.Emp.post();
    dm.Exp.last();
    const qint32 institute = dm.Exp.fieldByName(u"ID").asInteger();
    dm.Exp.del();
    // The first command adds a new employee. None of its versions may show up in employee 2's
    // history.
    kCommands[0].run(dm); // another employee's change is not in it

    const std::vector<RecordHistory> history = store::HistoryOf(dm, 2);
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[0].table, store::JournalEmp);
    EXPECT_EQ(Kinds(history[0]), (std::vector { VersionEvent::Inserted, VersionEvent::Modified }));
    // The present version of a record that still lives is the row of its newest event.
    EXPECT_EQ(history[0].present, history[0].events.back().row);

    EXPECT_EQ(history[1].id, factory);
    EXPECT_EQ(Kinds(history[1]), (std::vector { VersionEvent::Inserted, VersionEvent::Modified }));
    // The before field of a Modified event names the row of the version it replaced, here the
    // Inserted one.
    EXPECT_EQ(history[1].events[1].before, history[1].events[0].row);
    EXPECT_EQ(history[2].id, institute);
    // Inserted, marked by the seed, then deleted: nothing of it is visible.
    EXPECT_EQ(Kinds(history[2]),
        (std::vector { VersionEvent::Inserted, VersionEvent::Modified, VersionEvent::Deleted }));
    // A present row of zero marks a record with no living version.
    EXPECT_EQ(history[2].present, 0u);
}

TEST_F(History, AVersionComesBackAsANewVersionADeletedPeriodUnderANewIdentifier)
{
    store::UndoHistory undo(dm);
    dm.Exp.first();
    const qint32 factory = dm.Exp.fieldByName(u"ID").asInteger();
    const QString original = dm.Exp.fieldByName(u"PLACE").asString();
    renameFirstPeriod(u"Завод"_s);
    dm.Exp.last();
    dm.Exp.del();
    undo.capture();

    std::vector<RecordHistory> history = store::HistoryOf(dm, 2);
    const quint32 firstVersion = history[1].events.front().row;
    // The log size is taken before the restore, so the check below proves that one restore writes
    // exactly one change.
    const qsizetype logBefore = qsizetype(dm.Exp.view().changeLog.size());
    undo.begin();
    // Restoring a version of a living period keeps the period's identifier, so the call returns
    // the same id the period had.
    EXPECT_EQ(store::RestoreVersion(dm, store::JournalExp, firstVersion, 2), factory);
    undo.capture(store::StepSummary::Restore);
    EXPECT_EQ(dm.Exp.fieldByName(u"PLACE").asString(), original);
    EXPECT_EQ(qsizetype(dm.Exp.view().changeLog.size()), logBefore + 1);
    // The version it came from is unchanged, and still not the present one.
    EXPECT_EQ(Place(dm, firstVersion), Place(dm, store::PresentVersion(dm.Exp, factory)));
    // The restore wrote a new row. The old version's PLACE equals the present one, but its row is
    // still not the present one.
    EXPECT_NE(store::PresentVersion(dm.Exp, factory), firstVersion);

    const VersionEvent deleted = store::HistoryOf(dm, 2)[2].events.back();
    ASSERT_EQ(deleted.kind, VersionEvent::Deleted);
    undo.begin();
    const qint32 back = store::RestoreVersion(dm, store::JournalExp, deleted.row, 2);
    undo.capture(store::StepSummary::Restore);
    // StoredId gives the id the deleted row was stored with. The brought-back period gets another
    // id.
    EXPECT_NE(back, store::StoredId(dm.Exp, deleted.row));
    EXPECT_EQ(dm.Exp.recordCount(), 2);
    EXPECT_EQ(dm.Exp.fieldByName(u"ID").asInteger(), back);
    EXPECT_EQ(undo.nextUndo()->kind, store::StepSummary::Restore);
    // Undoing the Restore step takes away only the brought-back period, which leaves the renamed
    // first one.
    undo.undo();
    EXPECT_EQ(dm.Exp.recordCount(), 1);
}

TEST_F(History, ADeletedEmployeeComesBackWithThePeriodsItHadWhenDeleted)
{
    // A period deleted on its own earlier stays deleted.
    AddPeriod(dm, { u"Склад"_s, Day(2010, 1, 1), Day(2010, 6, 1) });
    dm.Exp.del();
    renameFirstPeriod(u"Завод"_s);
    // Records place plus begin date of each period left after the lone delete and the rename. This
    // is the text the restored employee's periods must reproduce.
    const QStringList before = [&] {
        QStringList places;
        for (dm.Exp.first(); !dm.Exp.eof(); dm.Exp.next())
            places << dm.Exp.fieldByName(u"PLACE").asString() + dm.Exp.fieldByName(u"DATEBEG").asString();
        return places;
    }();
    dm.EmpDel();
    ASSERT_TRUE(dm.Emp.locate(u"ID", 1));
    dm.EmpDel();

    std::vector<store::DeletedEmployee> deleted = store::DeletedEmployees(dm);
    ASSERT_EQ(deleted.size(), 2u);
    EXPECT_EQ(deleted[0].lastName, u"Иванова"_s); // the latest first
    EXPECT_TRUE(deleted[0].periods.empty());
    EXPECT_EQ(deleted[1].lastName, u"Петров"_s);
    EXPECT_EQ(deleted[1].firstName, u"Анна"_s);
    EXPECT_EQ(deleted[1].periods.size(), 2u);
    // No living employee has this name yet, so namesakePresent is false.
    EXPECT_FALSE(deleted[1].namesakePresent);

    // What this run deleted with an employee it knows exactly, even a
    // period deleted on its own right before.
    store::DeletedEmployee exact = store::DeletedEmployees(dm, [&](qint32 emp) {
        return emp == 2 ? std::optional(std::vector<quint32> { deleted[1].periods.back() }) : std::nullopt;
    })[1];
    EXPECT_EQ(exact.periods, std::vector<quint32> { deleted[1].periods.back() });

    const qint32 id = store::BringBack(dm, deleted[1]);
    EXPECT_NE(id, 2);
    EXPECT_EQ(dm.Emp.fieldByName(u"ID").asInteger(), id);
    EXPECT_EQ(dm.Emp.fieldByName(u"LNAME").asString(), u"Петров"_s);
    QStringList after;
    for (dm.Exp.first(); !dm.Exp.eof(); dm.Exp.next())
        after << dm.Exp.fieldByName(u"PLACE").asString() + dm.Exp.fieldByName(u"DATEBEG").asString();
    EXPECT_EQ(after, before);
    // After BringBack a living employee carries the same name, so the same deleted entry now
    // reports a namesake.
    EXPECT_TRUE(store::DeletedEmployees(dm)[1].namesakePresent);
}

} // namespace

namespace {

// A file saved without its change log still has rows; each is a record
// with the one version it was stored with.
TEST(HistoryWithoutLog, EveryStoredPeriodHasAHistory)
{
    OpenStore seed;
    const qint32 id = seed.addEmployee(u"Петров"_s);
    seed.addPeriod({ u"Завод"_s, Day(1990, 3, 1), Day(1999, 12, 31) });
    seed.addPeriod({ u"НИИ"_s, Day(2000, 1, 10) });
    store::Packet emp = seed.dm.Emp.toPacket();
    store::Packet exp = seed.dm.Exp.toPacket();
    // Clearing the log and zeroing each row's state makes the packets look like a file stored
    // without its change log.
    for (store::Packet *p : { &emp, &exp }) {
        p->changeLog.clear();
        for (store::PacketRow &row : p->rows)
            row.state = 0;
    }
    Tdm dm;
    // OpenLinked calls the loader once per table. Comparing addresses with dm.Emp picks the right
    // packet for each call.
    dm.OpenLinked([&](store::Table &t) { t.loadFromPacket(&t == &dm.Emp ? emp : exp); });

    const std::vector<RecordHistory> history = store::HistoryOf(dm, id);
    ASSERT_EQ(history.size(), 3u);
    for (const RecordHistory &r : history) {
        EXPECT_EQ(Kinds(r), std::vector { VersionEvent::Inserted });
        EXPECT_EQ(r.events.front().row, r.present);
        EXPECT_NE(r.present, 0u);
    }
}

} // namespace
