#pragma once

#include "dialogs/modalForm.h"
#include "store/journal.h"
#include "store/recordHistory.h"

#include <optional>
#include <vector>

class QPushButton;
class QTableWidget;
class QTreeWidget;

namespace store {
class Tdm;
}

// A version the clerk chose to bring back.
struct ChosenVersion {
    store::JournalTable table = store::JournalEmp;
    quint32 row = 0;
};

// "История изменений": every stored version of the current employee and of
// each of its periods, deleted periods included, each change with the
// fields it changed, before and after. "Вернуть эту версию" closes the
// window with the version chosen; the caller brings it back.
class TfHistory : public TModalForm {
    Q_OBJECT

public:
    TfHistory(const store::Tdm &dm, qint32 empId, QWidget *parent = nullptr);

    QTreeWidget *tvHistory;
    QPushButton *btnRestore;
    QPushButton *btnClose;

    // The version of the current line, when it can be brought back: it is
    // not the record's present version.
    std::optional<ChosenVersion> restorable() const;
    std::optional<ChosenVersion> chosen() const { return fChosen; }

protected:
    void FormShow() override;

private:
    std::vector<store::RecordHistory> fHistory;
    std::optional<ChosenVersion> fChosen;
};

// "Удалённые работники": employees deleted from the file, with the number of
// periods they had; "Вернуть" closes the window with the one chosen.
class TfDeleted : public TModalForm {
    Q_OBJECT

public:
    explicit TfDeleted(const store::Tdm &dm, const store::DeletedWith &known = {}, QWidget *parent = nullptr);

    QTableWidget *grdDeleted;
    QPushButton *btnRestore;
    QPushButton *btnClose;

    const std::vector<store::DeletedEmployee> &deleted() const { return fDeleted; }
    std::optional<size_t> chosen() const { return fChosen; }

protected:
    void FormShow() override;

private:
    std::vector<store::DeletedEmployee> fDeleted;
    std::optional<size_t> fChosen;
};

// Open the windows over the active one; the version or the employee chosen.
std::optional<ChosenVersion> ChooseVersion(const store::Tdm &dm, qint32 empId);
std::optional<store::DeletedEmployee> ChooseDeleted(
    const store::Tdm &dm, const store::DeletedWith &known = {});
