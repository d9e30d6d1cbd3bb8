#pragma once

#include "store/journal.h"
#include "store/packet.h"

#include <QString>

#include <array>
#include <map>
#include <optional>
#include <vector>

namespace store {

class Tdm;

// What one step of the clerk did, for the hint that names it.
struct StepSummary {
    enum Kind {
        AddEmployee, // with the periods it came with, if any
        EditEmployee,
        DeleteEmployee, // with its periods
        AddPeriod,
        EditPeriod,
        DeletePeriod,
        MarkPeriods, // one or all marked
        UnmarkPeriods, // one or all cleared
        Restore, // a version brought back from the history
        BringBack, // a deleted employee brought back with its periods
        Changes, // anything else
        Import, // periods and employees loaded from a file
        RestoreCopy, // the data brought back from a copy of the files
    };
    Kind kind = Changes;
    int periods = 0; // periods the step touched
    // Surname and initials of the employee the step touched, as the list
    // shows them; empty when it touched several or none.
    QString employee;
};

// Undo and redo of the clerk's steps in this run. A step is everything the
// tables gained from one command: the change-log entries it appended, in
// order. The tables only ever grow, so an undo is a new change, never a
// rewrite of history: an insert is undone by deleting the record, an edit
// by posting the earlier version's values as a new version, a delete by
// inserting the version that was deleted. A record inserted again gets a
// new identifier (the table assigns it); the history remembers the old one
// as an alias, so that the other steps, which name the record as it was
// when they were taken, still find it.
//
// The history is linear: a new step forgets the steps undone. So the steps
// on both lists always continue one another: when a step is undone or
// redone, every record it names is exactly as that step left it (or as it
// found it), and an undo can never meet a record a later step changed.
class UndoHistory {
public:
    explicit UndoHistory(Tdm &dm);

    // Starts the history afresh at what the tables hold now (after a
    // start): undo never goes further back than this.
    void reset();
    // A command begins: what the tables gained outside any command is no
    // step of the clerk's.
    void begin() { see(); }
    // Takes what the tables gained since the last step as a new step;
    // nothing when they gained nothing. A new step forgets the steps undone.
    void capture(std::optional<StepSummary::Kind> kind = std::nullopt);
    // Gives the next step to undo or to redo the kind the command knew.
    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    std::optional<StepSummary> nextUndo() const;
    // The period versions a step of this run deleted together with the
    // employee `empId`; nothing when no step still in effect deleted it.
    std::optional<std::vector<quint32>> periodsDeletedWith(qint32 empId) const;
    std::optional<StepSummary> nextRedo() const;
    // Undoes (redoes) the last step as one change of the tables, journaled
    // as one record; the current employee and period become the ones it
    // touched last. Throws StoreError when a table refuses a change: what
    // was done by then stays, as a step of its own that can be undone.
    void undo();
    void redo();

private:
    struct Entry {
        JournalTable table;
        ChangeLogEntry log;
    };
    struct Step {
        std::vector<Entry> entries; // in the order they were made
        StepSummary summary;
    };

    std::vector<Entry> gainedSinceSeen() const;
    StepSummary summarize(const std::vector<Entry> &entries) const;
    // Edits of periods that only set or cleared their marks.
    StepSummary::Kind marksOnly(const std::vector<Entry> &entries) const;
    // Moves the last step of `from` to `to`, undoing or redoing it.
    void step(std::vector<Step> &from, std::vector<Step> &to, bool forward);
    void run(Step &step, bool forward);
    void apply(const Step &step, bool forward);
    void applyEntry(const Entry &entry, bool forward);
    // The values of a stored version, its employee reference followed to
    // the employee's present identifier.
    std::vector<PacketValue> versionValues(JournalTable table, quint32 row) const;
    qint32 present(JournalTable table, qint32 id) const;
    // Whether every change of the entries is of one employee or his periods.
    bool ofOneEmployee(const std::vector<Entry> &entries) const;
    void see();

    Tdm &m_dm;
    std::array<quint32, kJournalTables> m_seen {}; // log entries taken into steps
    bool m_applying = false; // an undo or redo is making its change
    qint32 m_lastEmp = 0; // where the step being applied acted last
    qint32 m_lastExp = 0;
    std::vector<Step> m_undo;
    std::vector<Step> m_redo;
    // Identifiers of records inserted again: old -> new, followed to the end.
    std::array<std::map<qint32, qint32>, kJournalTables> m_alias;
};

} // namespace store
