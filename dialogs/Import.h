#pragma once

#include "dialogs/modalForm.h"
#include "importer/importPlan.h"

#include <optional>

class QComboBox;
class QKeyEvent;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

namespace store {
class Tdm;
}

// The preview of an import: the kind of file, its employer, each person
// with the employee it goes to, the periods it proposes (each with a tick,
// its dates, place and kinds, and how it stands to the periods stored)
// beside the periods already stored, the warnings, and the summary the
// person would have afterwards. It changes no table: "Загрузить" closes it
// with OK and the caller writes the plan. Driven by keys: Tab goes from list
// to list, arrows move within one, Space ticks the current cell, Alt+З loads.
class TfImport : public TModalForm {
    Q_OBJECT

public:
    // The proposed periods' columns.
    enum PeriodColumn { pcTake, pcBegin, pcEnd, pcPlace, pcTst, pcSts, pcNst, pcChk, pcNote, kPeriodColumns };

    TfImport(importer::ImportPlan plan, const QString &path, QWidget *parent = nullptr);

    importer::ImportPlan &plan() { return fPlan; }
    // Shows the person of that row of the persons' list on the right.
    void showPerson(int row);
    int shownPerson() const { return fPerson; }
    // The summary lines the shown person would have after the import.
    QStringList afterLines() const;

    QLabel *lblFile;
    QLabel *lblEmployer;
    QLabel *lblSigned;
    QTableWidget *grdPersons;
    QComboBox *cbEmployee;
    QTableWidget *grdPeriods;
    QTableWidget *grdStored;
    QListWidget *lstWarnings;
    QPlainTextEdit *meAfter;
    QPushButton *btnLoad;
    QPushButton *btnCancel;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fillPersons();
    void fillPersonRow(int row);
    void fillPeriods();
    void fillAfter();
    void periodChanged(QTableWidgetItem *item);
    void personChanged(QTableWidgetItem *item);
    void employeeChosen(int index);

    importer::ImportPlan fPlan;
    qint32 fToday;
    int fPerson = -1;
    bool fFilling = false;
};

// Opens the preview of the file over the main window; the plan as the clerk
// left it when "Загрузить" closed it, nothing when it was cancelled.
std::optional<importer::ImportPlan> PreviewImport(
    store::Tdm &dm, importer::WorkBook book, const QString &path);

// Asks for the file to load: work-book files and spreadsheets; empty when
// the clerk cancelled.
QString ChooseImportFile(QWidget *parent);

// The clerk's words for what the importer found.
QString FileKindText(importer::FileKind kind);
QString WarningText(const importer::Warning &warning);
// Names the file, the line and what is wrong, and that nothing was loaded.
QString ReadErrorText(const importer::ReadError &error);
