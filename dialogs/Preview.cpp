/*
 * Builds the preview window: a bar of buttons above a QPrintPreviewWidget that draws the owned
 * QTextDocument on a high-resolution printer laid out as A4 in the chosen orientation. Each button
 * triggers a QAction that also carries a window-wide shortcut, so keys and clicks take one path;
 * print and PDF lead to prPrint and prSavePdf. addCommand lets a caller put its own button and
 * shortcut into the bar, and setDocument swaps in a rebuilt document and redraws the pages.
 * ShowPreview centres the window over the active modal widget or the main window and runs it
 * modally.
 */
#include "dialogs/Preview.h"

#include "dialogs/modalForm.h"
#include "dialogs/placement.h"
#include "dialogs/uMsgDlg.h"
#include "reports/paper.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTextDocument>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TfPreview::TfPreview(std::unique_ptr<QTextDocument> doc, const QString &title,
    const QString &suggestedFileName, QWidget *parent, QPageLayout::Orientation orientation)
    : TModalForm(parent, Frame::Sizeable)
    , fDoc(std::move(doc))
    , fPrinter(std::make_unique<QPrinter>(QPrinter::HighResolution))
    , fSuggestedFileName(suggestedFileName)
    , fOrientation(orientation)
{
    setWindowTitle(title);
    // The layout is set before the preview widget exists, so the first pages it asks for are
    // already A4 in the chosen orientation.
    fPrinter->setPageLayout(reports::A4PageLayout(orientation));
    fPrinter->setDocName(suggestedFileName);

    auto *bar = new QWidget(this);
    fBar = new QHBoxLayout(bar);
    fBar->setContentsMargins(8, 8, 8, 8);
    // With autoDefault off, no button becomes the default on getting the focus.
    auto button = [&](const QString &text, const QString &tip) {
        auto *b = new QPushButton(text, bar);
        b->setToolTip(tip);
        b->setAutoDefault(false);
        fBar->addWidget(b);
        return b;
    };
    btnPrint = button(u"Печать…"_s, u"Напечатать (Ctrl+P)"_s);
    btnPdf = button(u"Сохранить в PDF…"_s, u"Сохранить в файл PDF (Ctrl+S)"_s);
    fBar->addSpacing(16);
    btnZoomOut = button(u"−"_s, u"Уменьшить (Ctrl+-)"_s);
    btnZoomIn = button(u"+"_s, u"Увеличить (Ctrl++)"_s);
    btnZoomOut->setFixedWidth(32);
    btnZoomIn->setFixedWidth(32);
    // The stretch keeps "Закрыть" at the right edge; addCommand relies on the bar ending with this
    // stretch and "Закрыть".
    fBar->addStretch();
    btnClose = button(u"Закрыть"_s, QString());

    pvPages = new QPrintPreviewWidget(fPrinter.get(), this);
    pvPages->setZoomMode(QPrintPreviewWidget::FitInView);
    SetAccessibleName(pvPages, title);
    // The lambda reads fDoc each time pages are requested, so after setDocument the next redraw
    // shows the new document.
    connect(pvPages, &QPrintPreviewWidget::paintRequested, this,
        [this](QPrinter *printer) { reports::PrintDocument(*fDoc, *printer); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(pvPages, 1);

    acPrint = new QAction(btnPrint->text(), this);
    acPrint->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    acPdf = new QAction(btnPdf->text(), this);
    acPdf->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    auto *zoomIn = new QAction(this);
    // Ctrl+= zooms in as well, since on many keyboards the plus needs Shift and the unshifted key
    // is "=".
    zoomIn->setShortcuts({ QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal) });
    auto *zoomOut = new QAction(this);
    zoomOut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    // WindowShortcut makes the keys work wherever the focus is in this window; for that the
    // actions must also be added to the window.
    for (QAction *action : { acPrint, acPdf, zoomIn, zoomOut }) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    connect(acPrint, &QAction::triggered, this, &TfPreview::prPrint);
    connect(acPdf, &QAction::triggered, this, &TfPreview::prSavePdf);
    connect(zoomIn, &QAction::triggered, pvPages, [this] { pvPages->zoomIn(); });
    connect(zoomOut, &QAction::triggered, pvPages, [this] { pvPages->zoomOut(); });
    // The buttons trigger the actions rather than calling the slots, so a click and its shortcut
    // do the same thing.
    connect(btnPrint, &QPushButton::clicked, acPrint, &QAction::trigger);
    connect(btnPdf, &QPushButton::clicked, acPdf, &QAction::trigger);
    connect(btnZoomIn, &QPushButton::clicked, zoomIn, &QAction::trigger);
    connect(btnZoomOut, &QPushButton::clicked, zoomOut, &QAction::trigger);
    connect(btnClose, &QPushButton::clicked, this, &TModalForm::reject);

    // Most of a page at a readable size, within the screen.
    QSize size(860, 980);
    // Capped at nine tenths of the primary screen's free area: on a 1366×728 area the 860×980 wish
    // becomes 860×655.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    resize(size);
}

TfPreview::~TfPreview() = default;

QPushButton *TfPreview::addCommand(const QString &text, const QString &tip, const QKeySequence &key)
{
    // The close button's parent is the bar widget, so the new button joins the same bar.
    auto *b = new QPushButton(text, btnClose->parentWidget());
    b->setToolTip(tip);
    b->setAutoDefault(false);
    // Before the stretch that keeps "Закрыть" at the right edge.
    fBar->insertWidget(fBar->count() - 2, b);
    auto *action = new QAction(text, this);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    // The shortcut clicks the button, and QPushButton::click does nothing on a disabled button, so
    // disabling the button also silences its key.
    connect(action, &QAction::triggered, b, &QPushButton::click);
    // Puts the new button between zoom-in and "Закрыть" in the Tab chain.
    setTabOrder(btnZoomIn, b);
    setTabOrder(b, btnClose);
    return b;
}

void TfPreview::setDocument(std::unique_ptr<QTextDocument> doc)
{
    // The old document is destroyed here; updatePreview then asks for the pages again, and the
    // lambda draws the new one.
    fDoc = std::move(doc);
    pvPages->updatePreview();
}

QString TfPreview::suggestedPath() const
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The documents folder is used only when it is named and exists; otherwise the home folder.
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    return QDir(folder).filePath(fSuggestedFileName);
}

void TfPreview::prPrint()
{
    QPrintDialog dialog(fPrinter.get(), this);
    dialog.setWindowTitle(u"Печать"_s);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Prints with what the dialog set up on fPrinter; a failure shows only as the Error state
    // afterwards.
    reports::PrintDocument(*fDoc, *fPrinter);
    if (fPrinter->printerState() == QPrinter::Error)
        MsgError(QString(), u"Не удалось напечатать документ."_s);
    // The clerk may have picked another paper.
    pvPages->updatePreview();
}

QString TfPreview::prSavePdf()
{
    QFileDialog dialog(this, u"Сохранить в PDF"_s);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(u"Документы PDF (*.pdf)"_s);
    dialog.setDefaultSuffix(u"pdf"_s);
    dialog.selectFile(suggestedPath());
    // Both a cancel and a dialog that returns no file give an empty result, meaning nothing was
    // written.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString path = dialog.selectedFiles().constFirst();
    QString error;
    // The PDF is written from the document with the window's orientation, not through fPrinter, so
    // paper chosen in the print dialog does not reach it.
    if (!reports::SavePdf(*fDoc, path, &error, fOrientation)) {
        MsgError(QString(),
            FitMessageToBox(
                u"Не удалось сохранить файл\r\n"_s + QDir::toNativeSeparators(path) + u"\r\n"_s + error));
        return {};
    }
    pvPages->updatePreview();
    return path;
}

void ShowPreview(std::unique_ptr<QTextDocument> doc, const QString &title, const QString &suggestedFileName,
    QPageLayout::Orientation orientation)
{
    // Made without a parent; the other ShowPreview centres it over the right window.
    TfPreview preview(std::move(doc), title, suggestedFileName, nullptr, orientation);
    ShowPreview(preview);
}

void ShowPreview(TfPreview &preview)
{
    // With no modal window active, the main window is the one centred over.
    QWidget *owner = QApplication::activeModalWidget();
    CentreOver(&preview, owner ? owner : FindMainWindow());
    preview.exec();
}
