#pragma once

#include <QString>

namespace platform {

// Folder of the path the program was started by, without a trailing
// separator. A program started through a link to its executable takes the
// link's folder: that is how an installed program gives every user a data
// folder of their own. Any other start gives the running executable's folder.
QString ExecutableDir();
// The platform's directory separator ('\\' on Windows, '/' elsewhere).
QChar DirSeparator();

// The folder of startedBy (the program's first argument, relative to
// currentDir) with the links on the way to it resolved but not a link at its
// end; empty when startedBy is a bare name (found on a search path we cannot
// retrace) or does not lead to the file runningExe.
QString StartedByDir(const QString &startedBy, const QString &currentDir, const QString &runningExe);

} // namespace platform
