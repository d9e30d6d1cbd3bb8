#pragma once

#include <QString>

namespace platform {

// Folder the program keeps its data beside, without a trailing separator:
// the running executable's folder, as always, when the user may write there
// (a copy in a folder of its own, on a stick, in a shared folder), however
// it was started. An executable the user may not write beside (an installed
// program) started through a link to it takes the link's folder instead:
// that is how an installed program gives every user a data folder of their
// own.
QString ExecutableDir();
// The same before the application object exists, from the program's first
// argument.
QString ExecutableDir(const char *argv0);
// The platform's directory separator ('\\' on Windows, '/' elsewhere).
QChar DirSeparator();

// The folder of startedBy (the program's first argument, relative to
// currentDir) with the links on the way to it resolved but not a link at its
// end; empty when startedBy is a bare name (found on a search path we cannot
// retrace) or does not lead to the file runningExe.
QString StartedByDir(const QString &startedBy, const QString &currentDir, const QString &runningExe);
// The rule of ExecutableDir with its inputs given: exeDir is the folder of
// runningExe.
QString ExecutableDirFor(
    const QString &startedBy, const QString &currentDir, const QString &runningExe, const QString &exeDir);

} // namespace platform
