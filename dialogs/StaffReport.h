#pragma once

#include "dialogs/modalForm.h"
#include "reports/staffReport.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

class QAction;
class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableView;
class QTimer;

namespace store {
class Tdm;
}

namespace widgets {
class TDateTimePicker;
}

// The report's lines as the window's table: each cell's text is made when
// it is drawn, and sorting is a permutation of the lines over the column's
// keys, computed once a sort; equal keys keep the employee list's order
// whichever way the column sorts, as reports::SortStaff orders the lines
// that are saved and printed.
class StaffModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Replaces the lines (in the employee list's order), unsorted.
    void setLines(std::vector<store::StaffLine> lines, const std::optional<store::Threshold> &threshold);
    const std::vector<store::StaffLine> &lines() const { return m_lines; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    std::vector<store::StaffLine> m_lines;
    std::vector<int> m_order; // row r shows line m_order[r]
    std::optional<store::Threshold> m_threshold;
};

// "Стаж всех работников": every employee's three lengths of service on a
// day, the sick-pay share, and optionally only those who reach a number of
// years of a kind within a window of days, with the day they reach it. The
// table is exported as CSV or printed through the preview, in the order it
// is sorted by. It reads the tables without moving them and changes no
// data. It is driven by keys alone: Tab goes from control to control (the
// table is one stop, arrows move in it), Enter presses the focused button
// and, in the table, sorts by the current column (again: the other way
// round), Ctrl+S saves the CSV, Ctrl+P opens the preview, Esc closes.
class TfStaff : public TModalForm {
    Q_OBJECT

public:
    // The report's columns, as reports::StaffColumn orders them.
    enum Column { colNo, colName, colTst, colSts, colNst, colSickPay, colReach, kColumns };
    // The role by which a column sorts: the length itself, the list's order.
    static constexpr int kSortRole = Qt::UserRole + 1;

    explicit TfStaff(store::Tdm &dm, QWidget *parent = nullptr);
    ~TfStaff() override;

    // Builds the table anew from the controls, with progress when it takes
    // a while. False when the clerk stopped it (the table stays as it was).
    bool prRefresh();
    // The threshold the controls set, if the filter is on.
    std::optional<store::Threshold> threshold() const;
    // What the table shows, in its order: the column titles, then the rows.
    QList<QStringList> shownTable() const;
    // The day and the threshold of the lines shown.
    const reports::StaffReportHead &shownHead() const { return fHead; }
    // The lines shown, in the order the table is sorted by.
    std::vector<store::StaffLine> shownLines() const;
    // Asks where and writes the CSV file; the path written, or empty.
    QString prSaveCsv();
    void prPrint();
    // What a click on the current column's heading does: sorts by it, or
    // the other way round when it is already sorted by.
    void prSortByCurrentColumn();

    widgets::TDateTimePicker *dtpDATE;
    QCheckBox *cbReach;
    QSpinBox *seYears;
    QComboBox *cbKind;
    widgets::TDateTimePicker *dtpFrom;
    widgets::TDateTimePicker *dtpTo;
    QTableView *grdStaff;
    QLabel *lblCount;
    QPushButton *btnCsv;
    QPushButton *btnPrint;
    QPushButton *btnClose;
    QAction *acCsv;
    QAction *acPrint;
    StaffModel *fModel;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fill(std::vector<store::StaffLine> lines, const reports::StaffReportHead &head);

    store::Tdm &fDm;
    QTimer *fRefreshSoon;
    QList<int> fWidths; // per column
    bool fFilled = false;
    reports::StaffReportHead fHead;
};

// Opens the report on today's date over the main window.
void ShowStaff(store::Tdm &dm);
