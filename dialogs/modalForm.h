#pragma once

#include <QDialog>
#include <QFont>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

class QAction;
class QKeySequence;
class QLabel;
class QPushButton;
class QTableWidget;
class QShowEvent;

// A modal window the way the program's dialogs behave: a modal result (none,
// OK, Cancel), a close query that may refuse an OK, controls anchored to the
// right and bottom edges of their parent, and an outer size that includes
// whatever frame the platform draws. Every window of the program but the main
// one is built on it, with the helpers below for the parts they share.
class TModalForm : public QDialog {
    Q_OBJECT

public:
    enum ModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };
    // A fixed frame (caption and close box) or one the user may resize and
    // maximise (the documents and reports).
    enum class Frame { Fixed, Sizeable };

    explicit TModalForm(QWidget *parent = nullptr, Frame frame = Frame::Fixed);

    // How the window was closed: mrOk, mrCancel, or mrNone while open or
    // after a refused close.
    int modalResult() const { return result(); }

    // Closing with any result goes through FormCloseQuery; a refusal keeps
    // the window open and resets the modal result to none.
    void done(int r) override;
    // Esc and the close box close with Cancel, never with QDialog's 0.
    void reject() override;

    // Centres the window over the main window and shows it modally.
    int ShowModal();

protected:
    // Decides whether a close with modalResult() may go ahead.
    virtual void FormCloseQuery(bool &canClose);
    // Runs each time the window is shown.
    virtual void FormShow();

    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Keeps the widget's present distances to the right and bottom edges of
    // its parent whenever the parent is resized.
    void anchorRightBottom(QWidget *widget);
    // Gives the window, frame included, this size, and fixes it there.
    void setOuterSize(QSize outer);

    // A label for the field on its right: right-aligned at (8, top), 98 x 24,
    // in the controls' font.
    QLabel *addFieldLabel(const QString &text, int top);
    // A push button of the platform's default size at `topLeft` of `parent`
    // (the window itself when null).
    QPushButton *addButton(const QString &text, QPoint topLeft, QWidget *parent = nullptr);
    // A command of the window with its button: `key` anywhere in the window
    // and a click on the button trigger the action returned.
    QAction *addButtonCommand(QPushButton *button, const QKeySequence &key);
    // A panel of the given height along the window's bottom edge, as wide as
    // the window whatever its size; its children may be anchored to it.
    QWidget *addFooter(int height);

private:
    struct Anchor {
        QWidget *widget;
        int right;
        int bottom;
    };
    void placeAnchored(QWidget *parent);

    QList<Anchor> fAnchors;
    QWidget *fFooter = nullptr;
    bool fCentreOnShow = false;
};

// The platform's default push-button size.
inline constexpr QSize kButtonSize { 75, 25 };

// The dialogs' own font (Tahoma 8 pt, also the message box's), that of their
// labels, edit fields and pickers (Tahoma, 13-pixel characters), and the
// fixed-pitch one of text panes (Courier New, 13-pixel characters).
QFont FormFont();
QFont ControlFont();
QFont FixedFont();

// A read-only list of whole rows in the control font: one Tab stop (the
// arrows move within it), no row numbers, the last column stretched.
QTableWidget *ListTable(QWidget *parent, const QString &accessibleName, const QStringList &headers);

// Names a control for screen readers, and the parts of it that take the
// focus (a date picker's box and date) with it, unless they have names of
// their own.
void SetAccessibleName(QWidget *control, const QString &name);
// Makes the label name the control it stands for: its buddy, and its text
// (without the colon) the control's accessible name. Returns the label.
QLabel *LinkLabel(QLabel *label, QWidget *control);

// The text without the characters up to U+0020 at either end; blanks inside
// stay.
QString TrimBlanks(const QString &text);
