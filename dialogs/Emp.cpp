/*
 * Provides the modal dialog for adding or editing an employee's last, first and middle name.
 * OpenEmpDlg creates the dialog, clears it and, when editing, fills the three edits from the
 * table's current row. It then shows the dialog modally and hands it back, still alive, so the
 * caller can read the trimmed names or call SaveToDS to write them into a table. Closing with OK
 * is refused while the last name is empty.
 */
#include "Emp.h"

#include "dialogs/uMsgDlg.h"
#include "store/columns.h"
#include "store/table.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr QSize kClientSize { 469, 153 };
constexpr QSize kOuterSize { 485, 191 };

// All three name edits share column 112 and width 350; only the top differs.
QLineEdit *NameEdit(QWidget *parent, int top)
{
    auto *edit = new QLineEdit(parent);
    edit->setFont(ControlFont());
    edit->setGeometry(112, top, 350, 24);
    return edit;
}

TfEmp *OpenEmpDlg(const QString &caption, store::Table *table)
{
    auto dlg = std::make_unique<TfEmp>();
    dlg->setWindowTitle(caption);
    dlg->Clear();
    // A null table, or a current row whose ID is null, leaves the edits as Clear left them, which
    // is what AddEmpDlg relies on by passing nullptr.
    if (table && !table->fieldByName(store::col::Id).isNull()) {
        dlg->setFName(table->fieldByName(store::col::FName).asString());
        dlg->setLName(table->fieldByName(store::col::LName).asString());
        dlg->setMName(table->fieldByName(store::col::MName).asString());
    }
    dlg->ShowModal();
    // Ownership passes to the caller, who must delete the dialog. The dialog outlives ShowModal so
    // its values can still be read.
    return dlg.release();
}

} // namespace

TfEmp::TfEmp(QWidget *parent)
    : TModalForm(parent)
{
    resize(kClientSize);
    btnOk = addButton(u"Сохранить"_s, { 305, 120 });
    btnCancel = addButton(u"Отмена"_s, { 386, 120 });
    lblLName = addFieldLabel(u"Фамилия:"_s, 10);
    edtLName = NameEdit(this, 10);
    lblFName = addFieldLabel(u"Имя:"_s, 35);
    edtFName = NameEdit(this, 35);
    lblMame = addFieldLabel(u"Отчество:"_s, 60);
    edtMName = NameEdit(this, 60);

    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    anchorRightBottom(btnOk);
    anchorRightBottom(btnCancel);

    LinkLabel(lblLName, edtLName);
    LinkLabel(lblFName, edtFName);
    LinkLabel(lblMame, edtMName);

    setTabOrder(edtLName, edtFName);
    setTabOrder(edtFName, edtMName);
    setTabOrder(edtMName, btnOk);
    setTabOrder(btnOk, btnCancel);
}

QString TfEmp::FName() const
{
    // Each getter returns the text through TrimBlanks, so both the saved value and the empty check
    // in FormCloseQuery use that form.
    return TrimBlanks(edtFName->text());
}

void TfEmp::setFName(const QString &value)
{
    edtFName->setText(value);
}

QString TfEmp::LName() const
{
    return TrimBlanks(edtLName->text());
}

void TfEmp::setLName(const QString &value)
{
    edtLName->setText(value);
}

QString TfEmp::MName() const
{
    return TrimBlanks(edtMName->text());
}

void TfEmp::setMName(const QString &value)
{
    edtMName->setText(value);
}

void TfEmp::Clear()
{
    setFName({});
    setLName({});
    setMName({});
}

// A null table gives false. An exception from a lookup or a write also gives false, but any fields
// written before the failure stay written, in the order first, last, middle.
bool TfEmp::SaveToDS(store::Table *ds) const
{
    if (!ds)
        return false;
    try {
        ds->fieldByName(store::col::FName).setAsString(FName());
        ds->fieldByName(store::col::LName).setAsString(LName());
        ds->fieldByName(store::col::MName).setAsString(MName());
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

void TfEmp::FormShow()
{
    setOuterSize(kOuterSize);
    // The last name is focused first because it is the first field and the only required one.
    edtLName->setFocus();
}

void TfEmp::FormCloseQuery(bool &canClose)
{
    // Cancel or any other result always closes; OK closes only when LName, after TrimBlanks, is
    // not empty.
    canClose = modalResult() != mrOk || !LName().isEmpty();
    if (!canClose)
        MsgError(QString(), u"Укажите фамилию работника!"_s);
}

TfEmp *AddEmpDlg()
{
    return OpenEmpDlg(u"Добавление работника"_s, nullptr);
}

TfEmp *EditEmpDlg(store::Table *table)
{
    return OpenEmpDlg(u"Редактирование данных работника"_s, table);
}
