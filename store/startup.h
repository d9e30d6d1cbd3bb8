#pragma once

#include "store/uDM.h"

#include <QString>

namespace store {

// What the program's entry does after the store set-up: go on, or tell why
// through MsgError (default title) and end at once.
struct StartupResult {
    enum class Outcome {
        Started,
        FolderNotCreated, // the data folder could not be created
        HeldByOther, // another copy of the program has the data folder
        LockFailed, // the lock file could not be taken: `reason`, the system's
        LockDamaged, // the lock file can be neither read nor taken over
        OpenFailed, // the data files could not be opened: `reason`, the store's own words
    };
    Outcome outcome = Outcome::Started;
    QString path; // the data folder; the lock file when the lock failed
    QString reason;
    bool ok() const { return outcome == Outcome::Started; }
};

// The data directory for an executable's folder: the folder, the
// platform's separator, "BASE" and the separator again.
QString DataDirPath(const QString &executableDir);

// Sets the data directory of dm beside the executable, creates it when
// missing, takes its lock and opens the store. On failure nothing has been
// written and the lock is released.
StartupResult StartStore(Tdm &dm, const QString &executableDir);

} // namespace store
