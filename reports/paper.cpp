/*
 * Builds and prints the program's paper documents. TableDocument assembles a title, centred
 * subtitles, a ruled table and a footer into one QTextDocument. PrintDocument lays the document
 * out on a device whose unit is one point, sizing the pages from the target device's own layout
 * each time, and then prints it. SavePdf runs that through an A4 PDF writer over a QSaveFile, so
 * the file at the path changes only once the save is committed.
 */
#include "reports/paper.h"

#include "core/serviceLength.h"
#include "platform/clock.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

using namespace Qt::StringLiterals;

namespace reports {

QString DateText(qint32 day)
{
    return platform::DateFromDay(day).toString(u"dd.MM.yyyy"_s);
}

QString YearsText(qint32 years)
{
    return QString::number(years) + u' ' + QString::fromStdString(core::WrYears(years));
}

std::unique_ptr<QTextDocument> TableDocument(const QString &title, const QStringList &subtitles,
    const QList<QStringList> &table, const QString &footer)
{
    auto doc = std::make_unique<QTextDocument>();
    doc->setMetaInformation(QTextDocument::DocumentTitle, title);
    doc->setDefaultFont(PaperFont(10));
    // With a zero document margin, only the page layout's margins set the white space, so margins
    // are not applied twice.
    doc->setDocumentMargin(0);
    QTextCursor cursor(doc.get());
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    QTextCharFormat heading;
    heading.setFont(PaperFont(14));
    heading.setFontWeight(QFont::Bold);
    // The block format is set before the title is inserted, so the document's existing first block
    // becomes centred.
    cursor.setBlockFormat(centred);
    cursor.insertText(title, heading);
    QTextCharFormat plain;
    plain.setFont(PaperFont(11));
    for (const QString &line : subtitles) {
        cursor.insertBlock(centred, plain);
        cursor.insertText(line, plain);
    }

    // The column count comes from the first row. An empty table inserts no grid, and the footer
    // then follows the subtitles directly.
    const int columns = table.isEmpty() ? 0 : int(table.first().size());
    if (columns > 0) {
        QTextTable *grid = cursor.insertTable(int(table.size()), columns, RuledTableFormat(3));
        QTextCharFormat headRow;
        headRow.setFont(PaperFont(9));
        headRow.setFontWeight(QFont::Bold);
        QTextCharFormat body;
        body.setFont(PaperFont(9));
        for (int r = 0; r < int(table.size()); ++r) {
            // A row shorter than the first leaves its trailing cells empty; cells beyond the
            // column count are dropped.
            for (int c = 0; c < columns && c < table[r].size(); ++c) {
                QTextCursor at = grid->cellAt(r, c).firstCursorPosition();
                // Row 0 is bold, matching the single header row that RuledTableFormat repeats on
                // each page.
                at.insertText(table[r][c], r == 0 ? headRow : body);
            }
        }
        // After insertTable the cursor sits inside the table; moving it to the end puts the footer
        // block after the table.
        cursor.movePosition(QTextCursor::End);
    }
    cursor.insertBlock(QTextBlockFormat(), plain);
    cursor.insertText(footer, plain);
    return doc;
}

QPaintDevice *PointDevice()
{
    // Built once on first use and kept for the program's life, so the returned pointer stays valid
    // for any document that holds it.
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        // 72 points per inch divided by 0.0254 m per inch gives about 2834.6, rounded to 2835 dots
        // per metre, so one device unit is one point.
        const int dotsPerMeter = qRound(72 / 0.0254);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return &device;
}

QFont PaperFont(qreal points)
{
    QFont font;
    font.setFamilies({ u"Times New Roman"_s, u"Liberation Serif"_s, u"DejaVu Serif"_s });
    font.setPointSizeF(points);
    return font;
}

QTextTableFormat RuledTableFormat(qreal cellPadding)
{
    QTextTableFormat format;
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorder(1);
    format.setBorderBrush(QColor(Qt::black));
    format.setBorderCollapse(true);
    format.setCellPadding(cellPadding);
    format.setCellSpacing(0);
    format.setTopMargin(12);
    format.setHeaderRowCount(1);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    return format;
}

QPageLayout A4PageLayout(QPageLayout::Orientation orientation)
{
    // The margins, in QMarginsF's left, top, right, bottom order, are 25 mm on the left and 15 mm
    // on the other three sides.
    return QPageLayout(
        QPageSize(QPageSize::A4), orientation, QMarginsF(25, 15, 15, 15), QPageLayout::Millimeter);
}

void PaginateFor(QTextDocument &doc, const QPageLayout &layout)
{
    doc.documentLayout()->setPaintDevice(PointDevice());
    doc.setPageSize(layout.paintRect(QPageLayout::Point).size());
}

void PrintDocument(QTextDocument &doc, QPagedPaintDevice &device)
{
    PaginateFor(doc, device.pageLayout());
    doc.print(&device);
}

bool SavePdf(QTextDocument &doc, const QString &path, QString *error, QPageLayout::Orientation orientation)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    {
        QPdfWriter pdf(&file);
        pdf.setPageLayout(A4PageLayout(orientation));
        pdf.setResolution(300);
        pdf.setTitle(doc.metaInformation(QTextDocument::DocumentTitle));
        pdf.setCreator(u"Тарвик"_s);
        PrintDocument(doc, pdf);
    }
    // When commit fails, QSaveFile discards the new content and leaves any old file at path
    // untouched.
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace reports
