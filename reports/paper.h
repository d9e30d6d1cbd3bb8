#pragma once

#include <QFont>
#include <QList>
#include <QPageLayout>
#include <QString>
#include <QStringList>
#include <QTextTableFormat>

#include <memory>

class QPagedPaintDevice;
class QPaintDevice;
class QTextDocument;

namespace reports {

// A day as the documents write it: "ДД.ММ.ГГГГ", whatever the desktop's format.
QString DateText(qint32 day);
// A number of years with its word: "1 год", "5 лет".
QString YearsText(qint32 years);

// The type of printed documents: Times New Roman where it is, its metric
// twin elsewhere; all have Cyrillic.
QFont PaperFont(qreal points);
// A table of printed documents: as wide as the line, thin black rules
// between all cells, a heading row repeated on every page.
QTextTableFormat RuledTableFormat(qreal cellPadding);

// A document of one table: the title and the lines under it centred above
// the table (the first row its heading, bold), the footer below it.
std::unique_ptr<QTextDocument> TableDocument(const QString &title, const QStringList &subtitles,
    const QList<QStringList> &table, const QString &footer);

// The device documents are laid out on: one unit is one point, so fonts
// given in points and page sizes in points agree on every screen and
// printer.
QPaintDevice *PointDevice();

// Pages of our printed documents: A4, portrait unless a wide table asks for
// landscape, with room on the left for a binder.
QPageLayout A4PageLayout(QPageLayout::Orientation orientation = QPageLayout::Portrait);

// Lays the document out for pages of this layout: its page size becomes
// the layout's printable area, in points.
void PaginateFor(QTextDocument &doc, const QPageLayout &layout);
// Prints the document on the device (a printer or a PDF writer), laid out
// anew for the device's own page layout, so a page size picked in the print
// dialog is honoured.
void PrintDocument(QTextDocument &doc, QPagedPaintDevice &device);
// Writes the document as a PDF file with real, searchable text and its
// fonts embedded. The old file is replaced only once the new one is
// complete. False with the reason in `error` when it could not be written.
bool SavePdf(QTextDocument &doc, const QString &path, QString *error = nullptr,
    QPageLayout::Orientation orientation = QPageLayout::Portrait);

} // namespace reports
