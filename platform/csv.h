#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace platform {

// A table as a CSV file that spreadsheet programs on a Russian desktop open
// as it is: UTF-8 with a byte-order mark (else they guess the ANSI code
// page), ";" between fields (the comma is the decimal separator there),
// CRLF line ends; a field that holds ";", a quote or a line break is quoted,
// its quotes doubled. A cell that begins with "=", "+", "-", "@", a tab or a
// carriage return gets a leading apostrophe, so that no spreadsheet runs
// it as a formula or a link but shows it as text; control characters other
// than the line breaks are left out.
QByteArray CsvBytes(const QList<QStringList> &rows);

} // namespace platform
