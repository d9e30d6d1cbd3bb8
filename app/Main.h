#pragma once

#include "store/undoHistory.h"

#include <QMainWindow>
#include <QString>

#include <memory>
#include <optional>

class QDragEnterEvent;
class QDropEvent;
class QMenu;
class QPainter;
class QSplitter;
class QLabel;
class QStatusBar;
class QTimer;
class QTabWidget;
class QToolBar;
class QToolButton;

namespace store {
class Field;
class Table;
class Tdm;
} // namespace store

namespace widgets {
class Command;
class CommandList;
class FindBar;
class KeyPreview;
class TDBGrid;
class TMemo;
} // namespace widgets

// The program's only top-level window: the employee list, the periods of
// the current employee, the summary on today's date, and the commands.
class TfMain : public QMainWindow {
    Q_OBJECT
public:
    // Sets up the data directory beside executableDir and opens the store;
    // when that fails the user has been told and started() is false.
    explicit TfMain(store::Tdm &dm, const QString &executableDir, QWidget *parent = nullptr);
    ~TfMain() override;

    // False when start-up failed and the program must end at once.
    bool started() const { return fStarted; }
    // The system asks the program to end (shut-down, logout, a signal):
    // open dialogs and message boxes are cancelled, then the window closes
    // as with Alt+X.
    void prTerminate();

    // Rebuilds the summary pane for the current employee on today's date.
    void prOutItog();
    // Enables the record commands for the active control and the data.
    void prUpdateActions();

    // Record commands.
    void prAdd();
    void prCopy();
    void prEdit();
    void prDel();
    void prSel();
    void prSelAll(bool f);
    void acCalcExecute();
    // Opens the find bar above the employee list, or closes it from its field.
    void prFind();
    // The certificate of the current employee's service on today's date.
    void acSpravkaExecute();
    // Every employee's service on a day, with a threshold filter and export.
    void acStaffExecute();
    // Undoes or redoes the last command of this run.
    void prUndo();
    void prRedo();
    // The history of the current employee and its periods; a version
    // chosen there comes back as one undoable step.
    void prHistory();
    // The employees deleted from the file; one chosen comes back with its
    // periods as one undoable step.
    void prDeleted();
    // Every employee's thresholds of service within the next days.
    void acEventsExecute();
    // Recounts the coming thresholds for the status bar's line.
    void prEventsLine();
    // Loads periods from a work-book file or a spreadsheet (asks which when
    // none is given) through the preview, as one step.
    void prImport(const QString &path = {});
    // Brings the data back from a copy of the files the window shows, as
    // one step.
    void prRestoreCopy();
    // Read-only: reads the files and the other copy's journal again.
    void prRefresh();

    // The control that holds, or last held, the focus in this window.
    QWidget *activeControl() const;
    // How often closing the window has closed the store (once per run).
    int closeDbCalls() const { return fCloseDbCalls; }

    QWidget *cbMain = nullptr;
    QToolBar *tbMain = nullptr;
    QTabWidget *pcMain = nullptr;
    QWidget *tsMain = nullptr;
    widgets::FindBar *pnlFind = nullptr;
    widgets::TDBGrid *grdEmp = nullptr;
    QSplitter *splWorker = nullptr;
    QWidget *pnlExp = nullptr;
    widgets::TDBGrid *grdExp = nullptr;
    QSplitter *Splitter1 = nullptr;
    widgets::TMemo *meExp = nullptr;
    QStatusBar *sbMain = nullptr;
    QLabel *lbJournal = nullptr; // changes not yet on the disk, while there are any
    QTimer *fJournalRetry = nullptr;
    QMenu *pmMain = nullptr;

    widgets::CommandList *alMain = nullptr;
    widgets::Command *acAdd = nullptr;
    widgets::Command *acDel = nullptr;
    widgets::Command *acEdit = nullptr;
    widgets::Command *acFind = nullptr;
    widgets::Command *acAbout = nullptr;
    widgets::Command *acExit = nullptr;
    widgets::Command *acCalc = nullptr;
    widgets::Command *acCopy = nullptr;
    widgets::Command *acSel = nullptr;
    widgets::Command *acSelAll = nullptr;
    widgets::Command *acUnSelAll = nullptr;
    widgets::Command *acSpravka = nullptr;
    widgets::Command *acStaff = nullptr;
    widgets::Command *acHelp = nullptr;
    widgets::Command *acUndo = nullptr;
    widgets::Command *acRedo = nullptr;
    widgets::Command *acHistory = nullptr;
    widgets::Command *acDeleted = nullptr;
    widgets::Command *acEvents = nullptr;
    QLabel *lbEvents = nullptr; // the coming thresholds, while there are any
    QTimer *fEventsSoon = nullptr; // recounts them once the event loop is free
    widgets::Command *acImport = nullptr;
    widgets::Command *acRestoreCopy = nullptr;
    widgets::Command *acRefresh = nullptr;
    QLabel *lbReadOnly = nullptr; // read-only: who changes the data, and when to refresh
    QTimer *fLookAround = nullptr; // read-only: watches the other copy's files and lock

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // A work-book file dropped on the window is loaded as with acImport.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool FormCreate(const QString &executableDir);
    void FormClose();
    void PlaceWindow();
    void CreateCommands();
    void CreateLayout();
    void CreateToolStrip();
    void CreateMenu();
    void grdEnterExit();
    void grdEmpDblClick();
    void grdExpDblClick();
    void grdExpDrawColumnCell(
        QPainter *painter, const QRect &rect, int column, store::Field &field, bool selected);
    bool EmpHasRow() const;
    bool ExpHasRow() const;
    // Shows or hides the line about changes that are not on the disk.
    void prJournalState();
    // Tells the clerk when there is no employee or no period to compute.
    bool CalcDataPresent();
    // Runs a store change; a rejected change is undone and reported. The
    // step it makes is named after `kind` when given, else after what it did.
    template <typename Change>
    void Guarded(Change change, std::optional<store::StepSummary::Kind> kind = std::nullopt);
    // Writes a closed dialog's values into a new or the current row on OK.
    template <typename Dialog> void Confirm(Dialog *dialog, store::Table &table, bool insert);

    // Starts the store; asks what to do when another copy holds it.
    bool StartStore(const QString &executableDir);
    // Read-only: false, and the clerk is told why, for a command that changes data.
    bool Writable();
    // Read-only: the status line about the other copy.
    void prReadOnlyLine();
    // Enables undo and redo and names their steps in the hints.
    void prUpdateUndo();
    void prStep(bool redo);

    store::Tdm &fDm;
    std::unique_ptr<store::UndoHistory> fHistory;
    widgets::KeyPreview *fKeyPreview = nullptr;
    bool fStarted = false;
    bool fClosed = false;
    bool fTerminating = false;
    int fCloseDbCalls = 0;
    bool fActivated = false;
    bool fPainted = false;
    QString fReadOnlyHint; // read-only: why nothing can be changed
};
