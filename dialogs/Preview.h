#pragma once

#include <QDialog>
#include <QPageLayout>
#include <QString>

#include <memory>

class QAction;
class QPagedPaintDevice;
class QPrinter;
class QPrintPreviewWidget;
class QPushButton;
class QTextDocument;

// Pages of our printed documents: A4 portrait with room on the left for a
// binder.
QPageLayout A4PageLayout();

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
bool SavePdf(QTextDocument &doc, const QString &path, QString *error = nullptr);

// A preview of a finished document, page by page, from which the clerk
// prints it (the system's print dialog) or saves it as a PDF file. Any
// document can be shown: the window only lays it out on A4 pages.
class TfPreview : public QDialog {
    Q_OBJECT

public:
    // `suggestedFileName` is proposed by "Сохранить в PDF…" in the user's
    // documents folder.
    TfPreview(std::unique_ptr<QTextDocument> doc, const QString &title, const QString &suggestedFileName,
        QWidget *parent = nullptr);
    ~TfPreview() override;

    QTextDocument &document() const { return *fDoc; }
    const QString &suggestedFileName() const { return fSuggestedFileName; }
    // Where the file dialog opens: the documents folder, or the home folder
    // when there is none.
    QString suggestedPath() const;

    // Opens the print dialog and prints on OK.
    void prPrint();
    // Asks for a file name and writes the PDF; the path written, or empty
    // when the clerk cancelled or writing failed (which was reported).
    QString prSavePdf();

    QPrintPreviewWidget *pvPages;
    QPushButton *btnPrint;
    QPushButton *btnPdf;
    QPushButton *btnZoomIn;
    QPushButton *btnZoomOut;
    QPushButton *btnClose;
    QAction *acPrint;
    QAction *acPdf;

private:
    std::unique_ptr<QTextDocument> fDoc;
    std::unique_ptr<QPrinter> fPrinter;
    QString fSuggestedFileName;
};

// Shows the document in a modal preview over the main window and returns
// when it is closed.
void ShowPreview(std::unique_ptr<QTextDocument> doc, const QString &title, const QString &suggestedFileName);
