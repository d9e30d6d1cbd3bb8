#pragma once

#include "dialogs/modalForm.h"
#include "store/backups.h"

#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

namespace store {
class Tdm;
}

// "Восстановить из копии": the copies of the data files, the newest first,
// with the employees and periods in each; the copy chosen is compared with
// the present data employee by employee. "Восстановить" (or Enter) closes
// the window with that copy's data; the caller brings them back.
class TfRestore : public TModalForm {
    Q_OBJECT

public:
    explicit TfRestore(const store::Tdm &dm, QWidget *parent = nullptr);
    ~TfRestore() override;

    QTableWidget *grdCopies;
    QTableWidget *grdChanges;
    QLabel *lblChanges;
    QPushButton *btnRestore;
    QPushButton *btnClose;

    const std::vector<store::CopyInfo> &copies() const { return fCopies; }
    // The data of the copy chosen, once the window closed with it.
    std::unique_ptr<store::Tdm> takeChosen();

protected:
    void FormShow() override;

private:
    // Reads the copy of that row and shows how it differs.
    void ShowCopy(int row);

    const store::Tdm &fDm;
    std::vector<store::CopyInfo> fCopies;
    std::unique_ptr<store::Tdm> fShown; // the copy of the current row, read
    std::unique_ptr<store::Tdm> fChosen;
};

// Opens the window over the active one; the data of the copy chosen.
std::unique_ptr<store::Tdm> ChooseCopy(const store::Tdm &dm);
