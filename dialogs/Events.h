#pragma once

#include "dialogs/modalForm.h"
#include "store/comingEvents.h"

#include <QList>
#include <QStringList>

#include <vector>

class QAction;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QStandardItemModel;
class QTableView;
class QTimer;

namespace store {
class Tdm;
}

// "Ближайшие события": for every employee, each threshold of service
// (the built-in sick-pay steps and the clerk's own) reached within the next
// days, earliest first. The number of days and the clerk's thresholds are
// kept in the data folder's settings file. Driven by keys alone as the staff
// report is: Tab from control to control, Enter presses the focused button,
// Ctrl+S saves the CSV, Ctrl+P opens the preview, Ctrl+T the thresholds, Esc
// closes. It changes no data.
class TfEvents : public TModalForm {
    Q_OBJECT

public:
    explicit TfEvents(store::Tdm &dm, QWidget *parent = nullptr);
    ~TfEvents() override;

    // Looks for the events anew from today over the days set.
    void prRefresh();
    // What the table shows: the column titles, then the rows.
    QList<QStringList> shownTable() const;
    const std::vector<store::ComingEvent> &events() const { return fEvents; }
    const store::EventSettings &settings() const { return fSettings; }
    // Asks where and writes the CSV file; the path written, or empty.
    QString prSaveCsv();
    void prPrint();
    // Opens the clerk's thresholds; on a change they are saved and the
    // table follows.
    void prThresholds();

    QSpinBox *seDays;
    QLabel *lblPeriod;
    QTableView *grdEvents;
    QPushButton *btnThresholds;
    QPushButton *btnCsv;
    QPushButton *btnPrint;
    QPushButton *btnClose;
    QAction *acCsv;
    QAction *acPrint;
    QAction *acThresholds;
    QStandardItemModel *fModel;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Writes the days and the thresholds into the settings file, keeping
    // its other keys; a failure is reported.
    void saveSettings();

    store::Tdm &fDm;
    store::EventSettings fSettings;
    store::EventWindow fWindow;
    std::vector<store::ComingEvent> fEvents;
    QTimer *fRefreshSoon;
};

// The clerk's own thresholds: years, kind and what reaching them means;
// the built-in ones are listed too and cannot be removed. Del removes the
// selected one, Enter in the text adds.
class TfThresholds : public TModalForm {
    Q_OBJECT

public:
    explicit TfThresholds(std::vector<store::ServiceThreshold> own, QWidget *parent = nullptr);

    const std::vector<store::ServiceThreshold> &own() const { return fOwn; }
    // Adds the threshold the fields describe, unless it is there already.
    void prAdd();
    // Removes the selected threshold of the clerk's.
    void prRemove();

    QListWidget *lbThresholds;
    QSpinBox *seYears;
    QComboBox *cbKind;
    QLineEdit *edtMeaning;
    QPushButton *btnAdd;
    QPushButton *btnRemove;
    QPushButton *btnClose;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fill();

    std::vector<store::ServiceThreshold> fOwn;
};

// Opens the coming thresholds over the main window.
void ShowEvents(store::Tdm &dm);
