#include "About.h"

#include "dialogs/placement.h"
#include "platform/executableDir.h"

#include <QDesktopServices>
#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QUrl>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr QSize kDesignClientSize { 535, 366 };
constexpr QSize kShownOuterSize { 950, 700 };
constexpr int kFooterHeight = 41;
constexpr int kButtonTop = 9;
// Distances of the buttons' right edges from the window's right edge, kept on resizing.
constexpr int kCloseRightGap = 11;
constexpr int kDonatRightGap = 92;
constexpr int kDonatWidth = 187;

TfAbout::UrlOpener &Opener()
{
    static TfAbout::UrlOpener opener;
    return opener;
}

} // namespace

TfAbout::TfAbout(QWidget *parent)
    : TModalForm(parent)
{
    setWindowTitle(u"О програмке, краткая помощь"_s);
    // The buttons are placed for the window as drawn and keep their distance
    // to its right edge when it grows on showing.
    resize(kDesignClientSize);

    meExp = new QPlainTextEdit(this);
    pnlFooter = addFooter(kFooterHeight);
    const int right = kDesignClientSize.width();
    btnClose
        = addButton(u"Закрыть"_s, { right - kCloseRightGap - kButtonSize.width(), kButtonTop }, pnlFooter);
    btnDonat = addButton(
        u"Поддержать разработчика"_s, { right - kDonatRightGap - kDonatWidth, kButtonTop }, pnlFooter);
    btnDonat->resize(kDonatWidth, kButtonSize.height());
    anchorRightBottom(btnClose);
    anchorRightBottom(btnDonat);

    meExp->setFont(FixedFont());
    meExp->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    meExp->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Reachable by mouse only; it is a reading pane, nothing typed is kept.
    meExp->setFocusPolicy(Qt::ClickFocus);
    meExp->setAccessibleName(u"Краткая помощь"_s);
    meExp->setTabStopDistance(8 * QFontMetricsF(meExp->font()).horizontalAdvance(u' '));

    btnClose->setToolTip(u"Закрыть"_s);
    btnClose->setAutoDefault(true);
    connect(btnClose, &QPushButton::clicked, this, [this] { done(mrCancel); });

    btnDonat->setToolTip(u"Поддержать разработчика"_s);
    QFont linkFont = FormFont();
    linkFont.setBold(true);
    linkFont.setUnderline(true);
    btnDonat->setFont(linkFont);
    QPalette linkPalette = btnDonat->palette();
    linkPalette.setColor(QPalette::ButtonText, linkPalette.color(QPalette::Link));
    btnDonat->setPalette(linkPalette);
    // Enter with the initial focus supports the author rather than closing the window.
    btnDonat->setAutoDefault(true);
    btnDonat->setDefault(true);
    connect(btnDonat, &QPushButton::clicked, this, &TfAbout::btnDonatClick);

    QWidget::setTabOrder(btnClose, btnDonat);

    setFixedSize(kDesignClientSize);
    LayOutPane();
}

void TfAbout::Load()
{
    meExp->clear();
    QStringList lines;
    lines.reserve(qsizetype(HelpLines.size()));
    for (std::u16string_view line : HelpLines)
        lines.append(QString::fromUtf16(line.data(), qsizetype(line.size())));
    // One piece of text: appending line by line would swallow the leading empty line.
    meExp->setPlainText(lines.join(u'\n'));
}

TfAbout::UrlOpener TfAbout::setUrlOpener(UrlOpener opener)
{
    return std::exchange(Opener(), std::move(opener));
}

void TfAbout::FormShow()
{
    setOuterSize(kShownOuterSize);
    btnDonat->setFocus();
}

QUrl HelpPageUrl()
{
    return QUrl::fromLocalFile(platform::ExecutableDir() + u"/help/index.html"_s);
}

QUrl SupportPageUrl()
{
    QUrl url = HelpPageUrl();
    url.setFragment(u"support"_s);
    return url;
}

namespace {

void OpenUrl(const QUrl &url)
{
    // Whether a browser starts is not reported; the program goes on either way.
    if (Opener())
        Opener()(url);
    else
        QDesktopServices::openUrl(url);
}

} // namespace

void OpenHelpPage()
{
    OpenUrl(HelpPageUrl());
}

void TfAbout::btnDonatClick()
{
    OpenUrl(SupportPageUrl());
}

void TfAbout::resizeEvent(QResizeEvent *event)
{
    TModalForm::resizeEvent(event);
    LayOutPane();
}

void TfAbout::LayOutPane()
{
    meExp->setGeometry(0, 0, width(), height() - kFooterHeight);
}

void ShowAbout()
{
    // Guarded: the main window may take the window with it if it is destroyed meanwhile.
    QPointer<TfAbout> about = new TfAbout(FindMainWindow());
    about->Load();
    about->ShowModal();
    delete about;
}
