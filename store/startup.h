#pragma once

#include "store/uDM.h"

#include <QString>

#include <optional>

namespace store {

// What the program's entry does after the store set-up: go on, or tell why
// through MsgError (default title) and end at once.
struct StartupResult {
    enum class Outcome {
        Started,
        FolderNotCreated, // the data folder could not be created
        HeldByOther, // another copy of the program has the data folder: `holder`
        HeldElsewhere, // a copy on another computer may or may not still have it: `holder`
        LockFailed, // the lock file could not be taken: `reason`, the system's
        LockDamaged, // the lock file can be neither read nor taken over
        OpenFailed, // the data files could not be opened: `reason`, the store's own words
    };
    StartupResult() = default;
    StartupResult(Outcome outcome, QString path, QString reason = {},
        std::optional<platform::LockHolder> holder = std::nullopt)
        : outcome(outcome)
        , path(std::move(path))
        , reason(std::move(reason))
        , holder(std::move(holder))
    {
    }

    Outcome outcome = Outcome::Started;
    QString path; // the data folder; the lock file when the lock failed
    QString reason;
    std::optional<platform::LockHolder> holder; // when the lock names who holds it
    bool ok() const { return outcome == Outcome::Started; }
};

// The data directory for an executable's folder: the folder, the
// platform's separator, "BASE" and the separator again.
QString DataDirPath(const QString &executableDir);

// Sets the data directory of dm beside the executable, creates it when
// missing, takes its lock and opens the store. On failure nothing has been
// written and the lock is released.
// takeOver: the holder named in a lock of another computer whom the clerk has
// made sure no longer runs there; a lock naming anyone else is refused.
StartupResult StartStore(Tdm &dm, const QString &executableDir,
    const std::optional<platform::LockHolder> &takeOver = std::nullopt);

// Opens the store beside executableDir for looking only, while another copy
// holds its lock; nothing is written, the lock is not touched.
StartupResult StartReadOnly(Tdm &dm, const QString &executableDir);

} // namespace store
