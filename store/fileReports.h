#pragma once

// What the data files and the journal tell the program, as values: the
// store says what happened, the program words it for the clerk.

#include <QString>

namespace store {

// Why a write or a read failed: the system's own words, or that this run
// leaves a journal alone (and the system's words for why it had to).
struct FailureReason {
    enum class Kind {
        System, // `text` says it all
        JournalNotSetAside, // a journal that could not be used could not be moved either
        DamagedJournalNotCopied, // no copy of a damaged journal could be kept
        DamagedJournalNotReplaced, // a damaged journal could not be replaced by a whole one
    };
    Kind kind = Kind::System;
    QString text; // platform::SystemReason, or the text of what failed
    bool operator==(const FailureReason &) const = default;
};

// Changes the journal could not take: they live in memory only.
struct JournalFailure {
    QString journal; // the journal's path
    FailureReason reason; // of the last attempt
    qint64 unprotected = 0; // changes since the last that reached the journal
};

// One thing a start wants the clerk to know.
struct StartNotice {
    enum class Kind {
        // The journal's changes are in the tables, but `path` (a data file or
        // the journal) could not be written: the close or the next start
        // writes them.
        ReplayedNotWritten,
        // The journal could not be used (`problem`) and now lies at `path`.
        JournalSetAside,
        // The same, but moving it failed (`reason`): it stays at `path`.
        JournalLeftInPlace,
        // `lost` changes after damage could not be restored, the others
        // were; the whole journal is kept at `path`.
        JournalDamaged,
        // The same, but no copy could be kept (`reason`): it stays at `path`.
        JournalDamagedLeftInPlace,
    };
    // Why a journal was not used.
    enum class Problem {
        None,
        TooLarge, // larger than any run writes, or its records would be
        Unreadable, // reading failed: `readError`
        Headless, // its header or its first checkpoint is damaged
        OtherFiles, // it starts from other data files
        Inconsistent, // its changes do not continue the data files
    };
    Kind kind = Kind::ReplayedNotWritten;
    Problem problem = Problem::None;
    QString path;
    FailureReason reason;
    QString readError; // Problem::Unreadable: the system's reason
    qint64 lost = 0;
};

// Why a close failed; nothing when it did not.
struct CloseFailure {
    enum class Kind {
        None,
        // A table that was not opened from the data files refused to close:
        // `reason` is the table's own error.
        TableNotClosed,
        // `path` could not be written (`reason`); `kept` says where the
        // changes are.
        FileNotWritten,
    };
    // What the journal keeps of the changes the files lack.
    enum class Kept {
        NoChanges, // the run changed nothing
        Everything, // the next start writes them
        AllButLatest, // the `unprotected` latest ones are lost
        Nothing, // every change of the run is lost
    };
    Kind kind = Kind::None;
    QString path;
    FailureReason reason;
    Kept kept = Kept::NoChanges;
    qint64 unprotected = 0;
    bool failed() const { return kind != Kind::None; }
};

} // namespace store
