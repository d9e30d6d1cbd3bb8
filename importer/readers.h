#pragma once

// The readers of each kind of file, on text already decoded.

#include "importer/workBook.h"

#include <QString>

namespace importer {

// An electronic work-book filing or extract; elements are matched by their
// local names, whatever namespace and prefix a program gave them.
ReadResult ReadXml(const QString &text, const QString &fileName);
// A spreadsheet saved as CSV with a header row.
ReadResult ReadCsv(const QString &text, const QString &fileName);

} // namespace importer
