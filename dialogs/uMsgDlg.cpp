#include "uMsgDlg.h"

#include "dialogs/placement.h"
#include "resources/fonts.h"
#include "resources/resources.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Sizes of the laid-out window; the code below narrows and heightens it.
constexpr int kDesignClientWidth = 440;
constexpr int kDesignClientHeight = 114;
constexpr int kOuterWidth = 400;
constexpr int kBarHeight = 41;
constexpr QPoint kLabelPos { 64, 16 };
constexpr QPoint kPicturePos { 16, 16 };
constexpr char kButtonNumber[] = "tag";

TfMsgDlg::TestHook &Hook()
{
    static TfMsgDlg::TestHook hook;
    return hook;
}

constexpr int kMessageLineWidth = kMsgLineRoom;
static_assert(kMessageLineWidth == kOuterWidth - kLabelPos.x() - kPicturePos.x());

// The label breaks lines only at '\n'; callers write "\r\n" or a bare "\r".
QString LabelText(QString message)
{
    message.replace(u"\r\n"_s, u"\n"_s);
    message.replace(u'\r', u'\n');
    return message;
}

} // namespace

TfMsgDlg::TfMsgDlg(const QString &title, const QString &message, qint16 icon, const QStringList &captions,
    qint16 defaultButton, QWidget *parent)
    : TModalForm(parent)
    , fMessage(message)
    , fCaptions(captions)
{
    for (int i = 0; i < resources::kMsgPictureCount; ++i)
        iml.append(resources::MsgPicture(i));
    lblMessage = new QLabel(this);
    resize(kDesignClientWidth, kDesignClientHeight);

    QPalette windowPalette = palette();
    windowPalette.setColor(QPalette::Window, windowPalette.color(QPalette::HighlightedText));
    setPalette(windowPalette);
    setAutoFillBackground(true);

    lblMessage->setFont(FormFont());

    setWindowTitle(title);
    lblMessage->setTextFormat(Qt::PlainText);
    lblMessage->setWordWrap(false);
    lblMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblMessage->setText(LabelText(message));
    lblMessage->move(kLabelPos);
    lblMessage->adjustSize();
    // Measured against the laid-out width, before the window is narrowed, so
    // long lines run on past the right edge and are cut there.
    lblMessage->resize(width() - 80, lblMessage->height());

    fImageIndex = icon;

    const int requiredHeight = lblMessage->y() + lblMessage->height() + kButtonSize.height() + 40;
    setFixedSize(width(), std::max(height(), requiredHeight));
    setOuterSize(QSize(kOuterWidth, -1));

    pnlMain = addFooter(kBarHeight);
    QPalette barPalette = pnlMain->palette();
    barPalette.setColor(QPalette::Window, windowPalette.color(QPalette::Button));
    pnlMain->setPalette(barPalette);
    pnlMain->setAutoFillBackground(true);

    PlaceButtons(captions, defaultButton);
    fResult = -1;
}

TfMsgDlg::~TfMsgDlg() = default;

void TfMsgDlg::PlaceButtons(const QStringList &captions, qint16 defaultButton)
{
    const QFontMetrics metrics(font());
    int x = width() - 7;
    const int y = 8;
    for (qsizetype p = captions.size(); p >= 1; --p) {
        const QString &caption = captions[p - 1];
        auto *button = new QPushButton(caption, pnlMain);
        // Enter and Space press the focused button only; no button is the default.
        button->setAutoDefault(false);
        button->setDefault(false);
        button->resize(kButtonSize);
        const int textWidth = metrics.horizontalAdvance(caption) + 20;
        if (button->width() < textWidth)
            button->resize(textWidth, button->height());
        x -= button->width() + 3;
        button->move(x, y);
        button->setProperty(kButtonNumber, int(p));
        connect(button, &QPushButton::clicked, this, &TfMsgDlg::btnClick);
        // The buttons keep their distance to the right edge when the window
        // system's frame turns out wider or narrower than first thought.
        anchorRightBottom(button);
        fButtons.prepend(button);
        if (p == defaultButton)
            fBtnAct = button;
    }
    for (qsizetype i = 0; i + 1 < fButtons.size(); ++i)
        QWidget::setTabOrder(fButtons[i], fButtons[i + 1]);
}

TfMsgDlg::TestHook TfMsgDlg::setTestHook(TestHook hook)
{
    return std::exchange(Hook(), std::move(hook));
}

void TfMsgDlg::btnClick()
{
    fResult = sender()->property(kButtonNumber).toInt();
    done(fResult);
}

void TfMsgDlg::FormKeyUp(int key, Qt::KeyboardModifiers shift)
{
    Q_UNUSED(shift); // Esc closes whatever modifiers are held.
    if (key == Qt::Key_Escape)
        done(-1);
}

void TfMsgDlg::FormPaint()
{
    if (fImageIndex < 0 || fImageIndex >= iml.size())
        return;
    QPainter painter(this);
    painter.drawPixmap(kPicturePos, iml[fImageIndex]);
}

void TfMsgDlg::FormShow()
{
    // The clerk must see what Enter will press, "Отмена" in a delete question.
    if (fBtnAct)
        fBtnAct->setFocus();
    else if (!fButtons.isEmpty())
        fButtons.first()->setFocus();
}

void TfMsgDlg::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Buttons that are not default ignore Enter; press the focused one here.
        if (auto *button = qobject_cast<QPushButton *>(focusWidget()); button && fButtons.contains(button))
            button->click();
        event->accept();
        return;
    case Qt::Key_Escape:
        // The box closes when Esc is released, not when it goes down.
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void TfMsgDlg::keyReleaseEvent(QKeyEvent *event)
{
    if (event->isAutoRepeat()) {
        QDialog::keyReleaseEvent(event);
        return;
    }
    FormKeyUp(event->key(), event->modifiers());
}

void TfMsgDlg::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    FormPaint();
}

void TfMsgDlg::showEvent(QShowEvent *event)
{
    TModalForm::showEvent(event);
    if (Hook() && !fHookCalled) {
        fHookCalled = true;
        QMetaObject::invokeMethod(this, &TfMsgDlg::RunTestHook, Qt::QueuedConnection);
    }
}

bool TfMsgDlg::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate && fHookAwaitsActivation) {
        fHookAwaitsActivation = false;
        QMetaObject::invokeMethod(this, &TfMsgDlg::RunTestHook, Qt::QueuedConnection);
    }
    return TModalForm::event(event);
}

void TfMsgDlg::RunTestHook()
{
    // Key presses only reach the box once it is the active window; the
    // platform may report that after the show.
    if (!isActiveWindow()) {
        fHookAwaitsActivation = true;
        return;
    }
    // A copy, so the hook may replace itself while it runs.
    const TestHook hook = Hook();
    if (hook)
        hook(*this);
}

MsgDlgTestHook::MsgDlgTestHook(TfMsgDlg::TestHook hook)
    : fPrevious(TfMsgDlg::setTestHook(std::move(hook)))
{
}

MsgDlgTestHook::~MsgDlgTestHook()
{
    TfMsgDlg::setTestHook(std::move(fPrevious));
}

int MsgBox(const QString &title, const QString &message, qint16 icon, const QStringList &captions,
    qint16 defaultButton)
{
    if (captions.isEmpty())
        return MsgInfo(title, message, icon);
    QWidget *owner = FindMainWindow();
    // Guarded: the owner may take the box with it if it is destroyed meanwhile.
    QPointer<TfMsgDlg> dlg = new TfMsgDlg(title, message, icon, captions, defaultButton, owner);
    dlg->ShowModal();
    const int result = dlg ? dlg->Result() : -1;
    delete dlg;
    return result;
}

int MsgInfo(const QString &title, const QString &message, qint16 icon)
{
    MsgBox(title, message, icon, { u"Закрыть"_s }, 1);
    return 0;
}

void MsgError(const QString &title, const QString &message)
{
    const QString shownTitle = title.isEmpty() ? u"Внимание ошибка!"_s : title;
    const QString shownMessage = message.isEmpty()
        ? u"При выполнение последней операции произошла ошибка!\rОперация не была выполнена!"_s
        : message;
    MsgBox(shownTitle, shownMessage, resources::msgPicture::Error, { u"Закрыть"_s }, 1);
}

QString FitMessageToBox(const QString &message)
{
    // The message's own font, not the desktop's: the layout was drawn for
    // Tahoma's metrics, and wider faces cut the program's messages at the
    // right edge.
    const QFontMetrics metrics(FormFont());
    const auto fits
        = [&](QStringView line) { return metrics.horizontalAdvance(line.toString()) <= kMessageLineWidth; };
    QStringList out;
    for (QString line : LabelText(message).split(u'\n')) {
        while (!fits(line)) {
            // The longest head that fits, ended after a blank or a path
            // separator where there is one, else wherever it stops fitting.
            qsizetype cut = 1;
            while (cut < line.size() && fits(QStringView(line).left(cut + 1)))
                ++cut;
            qsizetype nice = -1;
            for (qsizetype i = cut; i > 0; --i) {
                const QChar c = line.at(i - 1);
                if (c == u' ' || c == u'/' || c == u'\\') {
                    nice = i;
                    break;
                }
            }
            if (nice > 0)
                cut = nice;
            out.append(line.left(cut).trimmed());
            line = line.mid(cut);
            if (line.startsWith(u' '))
                line = line.trimmed();
        }
        out.append(line);
    }
    return out.join(u"\r\n"_s);
}
