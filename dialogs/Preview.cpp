#include "dialogs/Preview.h"

#include "dialogs/modalForm.h"
#include "dialogs/placement.h"
#include "dialogs/uMsgDlg.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QStandardPaths>
#include <QTextDocument>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QPaintDevice *PointDevice()
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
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
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

TfPreview::TfPreview(std::unique_ptr<QTextDocument> doc, const QString &title,
    const QString &suggestedFileName, QWidget *parent, QPageLayout::Orientation orientation)
    : TModalForm(parent, Frame::Sizeable)
    , fDoc(std::move(doc))
    , fPrinter(std::make_unique<QPrinter>(QPrinter::HighResolution))
    , fSuggestedFileName(suggestedFileName)
    , fOrientation(orientation)
{
    setWindowTitle(title);
    fPrinter->setPageLayout(A4PageLayout(orientation));
    fPrinter->setDocName(suggestedFileName);

    auto *bar = new QWidget(this);
    fBar = new QHBoxLayout(bar);
    fBar->setContentsMargins(8, 8, 8, 8);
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
    fBar->addStretch();
    btnClose = button(u"Закрыть"_s, QString());

    pvPages = new QPrintPreviewWidget(fPrinter.get(), this);
    pvPages->setZoomMode(QPrintPreviewWidget::FitInView);
    SetAccessibleName(pvPages, title);
    connect(pvPages, &QPrintPreviewWidget::paintRequested, this,
        [this](QPrinter *printer) { PrintDocument(*fDoc, *printer); });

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
    zoomIn->setShortcuts({ QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal) });
    auto *zoomOut = new QAction(this);
    zoomOut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    for (QAction *action : { acPrint, acPdf, zoomIn, zoomOut }) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    connect(acPrint, &QAction::triggered, this, &TfPreview::prPrint);
    connect(acPdf, &QAction::triggered, this, &TfPreview::prSavePdf);
    connect(zoomIn, &QAction::triggered, pvPages, [this] { pvPages->zoomIn(); });
    connect(zoomOut, &QAction::triggered, pvPages, [this] { pvPages->zoomOut(); });
    connect(btnPrint, &QPushButton::clicked, acPrint, &QAction::trigger);
    connect(btnPdf, &QPushButton::clicked, acPdf, &QAction::trigger);
    connect(btnZoomIn, &QPushButton::clicked, zoomIn, &QAction::trigger);
    connect(btnZoomOut, &QPushButton::clicked, zoomOut, &QAction::trigger);
    connect(btnClose, &QPushButton::clicked, this, &TModalForm::reject);

    // Most of a page at a readable size, within the screen.
    QSize size(860, 980);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    resize(size);
}

TfPreview::~TfPreview() = default;

QPushButton *TfPreview::addCommand(const QString &text, const QString &tip, const QKeySequence &key)
{
    auto *b = new QPushButton(text, btnClose->parentWidget());
    b->setToolTip(tip);
    b->setAutoDefault(false);
    // Before the stretch that keeps "Закрыть" at the right edge.
    fBar->insertWidget(fBar->count() - 2, b);
    auto *action = new QAction(text, this);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    connect(action, &QAction::triggered, b, &QPushButton::click);
    setTabOrder(btnZoomIn, b);
    setTabOrder(b, btnClose);
    return b;
}

void TfPreview::setDocument(std::unique_ptr<QTextDocument> doc)
{
    fDoc = std::move(doc);
    pvPages->updatePreview();
}

QString TfPreview::suggestedPath() const
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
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
    PrintDocument(*fDoc, *fPrinter);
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
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString path = dialog.selectedFiles().constFirst();
    QString error;
    if (!SavePdf(*fDoc, path, &error, fOrientation)) {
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
    TfPreview preview(std::move(doc), title, suggestedFileName, nullptr, orientation);
    ShowPreview(preview);
}

void ShowPreview(TfPreview &preview)
{
    QWidget *owner = QApplication::activeModalWidget();
    CentreOver(&preview, owner ? owner : FindMainWindow());
    preview.exec();
}
