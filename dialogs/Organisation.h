#pragma once

#include "dialogs/modalForm.h"
#include "platform/durableFile.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace store {
class Settings;
}

// "Организация": who issues the certificates of service — the organisation's
// name, ИНН and address, and the position and name of the one who signs
// them. Entered once; "Сохранить" writes them to the settings file.
class TfOrg : public TModalForm {
    Q_OBJECT

public:
    // `loadError`: why the settings file could not be read (shown in the
    // window, whose fields then start empty); none when it was read.
    TfOrg(store::Settings &settings, const platform::FileError &loadError, QWidget *parent = nullptr);

    QLineEdit *edtName;
    QLineEdit *edtInn;
    QLineEdit *edtAddress;
    QLineEdit *edtPosition;
    QLineEdit *edtSigner;
    QLabel *lblProblem;
    QPushButton *btnOk;
    QPushButton *btnCancel;

protected:
    void FormShow() override;
    // On "Сохранить" the values go into the settings and the file; a file
    // that cannot be written is reported, and the values still serve until
    // the window that opened this one is closed.
    void FormCloseQuery(bool &canClose) override;

private:
    store::Settings &fSettings;
    QSize fClientSize;
};

// Opens the window over the active one. True when the clerk saved: the
// settings then hold the new values.
bool EditOrganisation(store::Settings &settings, const platform::FileError &loadError);
