#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace platform {

// A table as a CSV file that spreadsheet programs on a Russian desktop open
// as it is: UTF-8 with a byte-order mark (else they guess the ANSI code
// page), ";" between fields (the comma is the decimal separator there),
// CRLF line ends; a field that holds ";", a quote or a line break is quoted,
// its quotes doubled.
QByteArray CsvBytes(const QList<QStringList> &rows);

} // namespace platform
