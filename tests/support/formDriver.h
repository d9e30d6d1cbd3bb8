#pragma once

// Helpers that drive the program's modal windows from inside their modal
// loops, the way a user would: the factories only return once the window is
// closed, so the test's actions are posted before the factory is called.

#include "dialogs/uMsgDlg.h"
#include "support/testSupport.h"

#include <QApplication>
#include <QFileDialog>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace formtest {

// Runs `act` on the modal window of type Form as soon as the next modal loop
// runs. A window the actions leave open is cancelled so the test cannot hang.
template <typename Form> void WhenShown(std::function<void(Form &)> act)
{
    QMetaObject::invokeMethod(
        qApp,
        [act = std::move(act)] {
            QPointer<Form> form = qobject_cast<Form *>(QApplication::activeModalWidget());
            if (!form) {
                ADD_FAILURE() << "no modal window of the expected kind is open";
                if (QWidget *other = QApplication::activeModalWidget())
                    other->close();
                return;
            }
            act(*form);
            if (form && form->isVisible()) {
                ADD_FAILURE() << "the window was left open";
                form->done(2);
            }
        },
        Qt::QueuedConnection);
}

// Answers the next file dialog with `path`, as if the clerk had typed it and
// pressed Save; `proposed` receives the path the dialog offered.
inline void AnswerFileDialog(const QString &path, QString *proposed = nullptr)
{
    // The file dialog's own accept is protected; QDialog's is the same call.
    WhenShown<QDialog>([path, proposed](QDialog &shown) {
        auto *dialog = qobject_cast<QFileDialog *>(&shown);
        ASSERT_NE(dialog, nullptr);
        if (proposed)
            *proposed = dialog->selectedFiles().value(0);
        dialog->selectFile(path);
        shown.accept();
    });
}

// Types text into a widget one character at a time, as key presses with the
// character as their text (works for letters outside Latin-1 too).
inline void TypeText(QWidget *widget, const QString &text)
{
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The controls Tab visits, once round the window, beginning with `first`.
inline QList<QWidget *> TabChain(QWidget *first)
{
    QWidget *window = first->window();
    QList<QWidget *> chain { first };
    for (QWidget *w = first->nextInFocusChain(); w != first; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isVisibleTo(window) && w->isEnabled()
            && !w->focusProxy())
            chain.append(w);
    }
    return chain;
}

// Records every message box shown while it lives and closes each with its
// first button ("Закрыть" for errors).
class MessageLog {
public:
    MessageLog()
        : fHook([this](TfMsgDlg &box) {
            titles.append(box.title());
            messages.append(box.message());
            box.buttons().front()->click();
        })
    {
    }
    QStringList titles;
    QStringList messages;

private:
    MsgDlgTestHook fHook;
};

} // namespace formtest
