#pragma once

#include "dialogs/modalForm.h"

#include <QPageLayout>
#include <QString>

#include <memory>

class QAction;
class QHBoxLayout;
class QKeySequence;
class QPrinter;
class QPrintPreviewWidget;
class QPushButton;
class QTextDocument;

// A preview of a finished document, page by page, from which the clerk
// prints it (the system's print dialog) or saves it as a PDF file. Any
// document can be shown: the window only lays it out on A4 pages.
class TfPreview : public TModalForm {
    Q_OBJECT

public:
    // `suggestedFileName` is proposed by "Сохранить в PDF…" in the user's
    // documents folder.
    TfPreview(std::unique_ptr<QTextDocument> doc, const QString &title, const QString &suggestedFileName,
        QWidget *parent = nullptr, QPageLayout::Orientation orientation = QPageLayout::Portrait);
    ~TfPreview() override;

    QTextDocument &document() const { return *fDoc; }
    const QString &suggestedFileName() const { return fSuggestedFileName; }
    // Where the file dialog opens: the documents folder, or the home folder
    // when there is none.
    QString suggestedPath() const;

    // A button for what only this document offers, before "Закрыть", also
    // pressed by `key` anywhere in the window.
    QPushButton *addCommand(const QString &text, const QString &tip, const QKeySequence &key);
    // Shows `doc` in place of the document shown (the same one made anew).
    void setDocument(std::unique_ptr<QTextDocument> doc);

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
    QHBoxLayout *fBar;
    std::unique_ptr<QTextDocument> fDoc;
    std::unique_ptr<QPrinter> fPrinter;
    QString fSuggestedFileName;
    QPageLayout::Orientation fOrientation;
};

// Shows the document in a modal preview over the main window and returns
// when it is closed.
void ShowPreview(std::unique_ptr<QTextDocument> doc, const QString &title, const QString &suggestedFileName,
    QPageLayout::Orientation orientation = QPageLayout::Portrait);
// Shows a preview the caller has made over the window that is active (or the
// main window) and returns when it is closed.
void ShowPreview(TfPreview &preview);
