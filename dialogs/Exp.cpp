/*
 * Provides the modal dialog for one work period of an employee. The period has a place, a start
 * date, an optional end date (the end picker's checkbox) and three flags for how the period
 * counts. OpenExpDlg creates the dialog, resets it with Clear, lets a per-command lambda fill it
 * from the table's current row, shows it and hands it to the caller. Add and copy start the new
 * period on the day after the latest end date found in the table. Edit loads every field from the
 * table. On OK, FormCloseQuery checks the dates and the place; SaveToDS writes the fields back,
 * clearing the end date when its box is unticked.
 */
#include "Exp.h"

#include "dialogs/uMsgDlg.h"
#include "platform/clock.h"
#include "store/columns.h"
#include "store/table.h"
#include "store/tableWalk.h"
#include "widgets/datePicker.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr QSize kClientSize { 468, 238 };
constexpr QSize kOuterSize { 485, 276 };

// Both date pickers share column 112 and width 125; only the top differs.
widgets::TDateTimePicker *DatePicker(QWidget *parent, int top)
{
    auto *picker = new widgets::TDateTimePicker(parent);
    picker->setFont(ControlFont());
    picker->setGeometry(112, top, 125, 24);
    return picker;
}

QCheckBox *FlagBox(QWidget *parent, const QString &text, int top, int width)
{
    auto *box = new QCheckBox(text, parent);
    box->setGeometry(16, top, width, 17);
    return box;
}

// Keeps the views of a table from following it while it is walked.
bool HasCurrentRow(store::Table *table)
{
    // The result is true only for a non-null table whose current row has a non-null ID.
    return table && !table->fieldByName(store::col::Id).isNull();
}

void ReadFlags(TfExp &dlg, store::Table &table)
{
    dlg.setSTS(table.fieldByName(store::col::Sts).asBoolean());
    dlg.setNST(table.fieldByName(store::col::Nst).asBoolean());
    dlg.setTST(table.fieldByName(store::col::Tst).asBoolean());
}

// Creates the dialog with its defaults, lets fill complete it, and shows it.
template <typename Fill> TfExp *OpenExpDlg(const QString &caption, Fill fill)
{
    auto dlg = std::make_unique<TfExp>();
    dlg->setWindowTitle(caption);
    dlg->Clear();
    // fill runs after Clear, so it overrides only what it sets; an early return inside it leaves
    // the defaults.
    fill(*dlg);
    dlg->ShowModal();
    return dlg.release();
}

} // namespace

TfExp::TfExp(QWidget *parent)
    : TModalForm(parent)
{
    resize(kClientSize);
    lblLName = addFieldLabel(u"Место работы:"_s, 10);
    edtPlace = new QLineEdit(this);
    edtPlace->setFont(ControlFont());
    edtPlace->setGeometry(112, 8, 350, 24);
    btnOk = addButton(u"Сохранить"_s, { 304, 205 });
    btnCancel = addButton(u"Отмена"_s, { 385, 205 });
    dtpDATEBEG = DatePicker(this, 34);
    Label1 = addFieldLabel(u"Принят:"_s, 35);
    Label2 = addFieldLabel(u"Уволен:"_s, 60);
    dtpDATEEND = DatePicker(this, 60);
    // The picker's checkbox records whether the period has an end date, read back by isDateEnd.
    dtpDATEEND->setShowCheckbox(true);
    GroupBox1 = new QGroupBox(u"Учитывать как:"_s, this);
    GroupBox1->setFont(ControlFont());
    GroupBox1->setGeometry(8, 90, 454, 103);
    cbTST = FlagBox(GroupBox1, u"Трудовой, общий стаж"_s, 24, 249);
    cbSTS = FlagBox(GroupBox1, u"Страховой , дающий право на льготы стаж"_s, 47, 337);
    cbNST = FlagBox(GroupBox1, u"Непрерывный стаж"_s, 70, 265);

    LinkLabel(lblLName, edtPlace);
    LinkLabel(Label1, dtpDATEBEG);
    LinkLabel(Label2, dtpDATEEND);

    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    anchorRightBottom(btnOk);
    anchorRightBottom(btnCancel);

    setTabOrder(edtPlace, dtpDATEBEG);
    setTabOrder(dtpDATEBEG, dtpDATEEND);
    setTabOrder(dtpDATEEND, cbTST);
    setTabOrder(cbTST, cbSTS);
    setTabOrder(cbSTS, cbNST);
    setTabOrder(cbNST, btnOk);
    setTabOrder(btnOk, btnCancel);
}

QString TfExp::Place() const
{
    return TrimBlanks(edtPlace->text());
}

void TfExp::setPlace(const QString &value)
{
    edtPlace->setText(value);
}

// Dates are handled as doubles throughout, the same values platform::Now returns and the table
// fields take.
double TfExp::DateBeg() const
{
    return dtpDATEBEG->dateTime();
}

void TfExp::setDateBeg(double value)
{
    dtpDATEBEG->setDateTime(value);
}

double TfExp::DateEnd() const
{
    return dtpDATEEND->dateTime();
}

void TfExp::setDateEnd(double value)
{
    dtpDATEEND->setDateTime(value);
    // Setting an end date also ticks its box. Callers that want it unticked must call
    // setIsDateEnd(false) afterwards, as Clear and EditExpDlg do.
    dtpDATEEND->setChecked(true);
}

bool TfExp::isDateEnd() const
{
    return dtpDATEEND->checked();
}

void TfExp::setIsDateEnd(bool value)
{
    dtpDATEEND->setChecked(value);
}

bool TfExp::STS() const
{
    return cbSTS->isChecked();
}

void TfExp::setSTS(bool value)
{
    cbSTS->setChecked(value);
}

bool TfExp::NST() const
{
    return cbNST->isChecked();
}

void TfExp::setNST(bool value)
{
    cbNST->setChecked(value);
}

bool TfExp::TST() const
{
    return cbTST->isChecked();
}

void TfExp::setTST(bool value)
{
    cbTST->setChecked(value);
}

void TfExp::Clear()
{
    setPlace({});
    // Both dates start at now with the end unticked; the first and third flags (TST and STS) are
    // on, NST off.
    setDateBeg(platform::Now());
    setDateEnd(platform::Now());
    setIsDateEnd(false);
    setSTS(true);
    setNST(false);
    setTST(true);
}

double TfExp::getMaxDate(store::Table *ds) const
{
    // Without a current row, the start defaults to now.
    if (!HasCurrentRow(ds))
        return platform::Now();
    const double latest = store::LatestDateEnd(*ds);
    // A result of 0 from LatestDateEnd gives now. Otherwise the start is one past the latest end;
    // for example, a latest end of 45000 gives 45001.
    return latest == 0 ? platform::Now() : latest + 1;
}

bool TfExp::SaveToDS(store::Table *ds) const
{
    if (!ds)
        return false;
    try {
        ds->fieldByName(store::col::Place).setAsString(Place());
        ds->fieldByName(store::col::DateBeg).setAsDateTime(DateBeg());
        store::Field &dateEnd = ds->fieldByName(store::col::DateEnd);
        // An unticked end clears the field instead of writing the picker's date.
        if (isDateEnd())
            dateEnd.setAsDateTime(DateEnd());
        else
            dateEnd.clear();
        ds->fieldByName(store::col::Sts).setAsBoolean(STS());
        ds->fieldByName(store::col::Nst).setAsBoolean(NST());
        ds->fieldByName(store::col::Tst).setAsBoolean(TST());
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

void TfExp::FormShow()
{
    setOuterSize(kOuterSize);
    edtPlace->setFocus();
}

void TfExp::FormCloseQuery(bool &canClose)
{
    canClose = true;
    if (modalResult() != mrOk)
        return;
    // Both dates go through platform::WholeDay before comparing, so an end on the same day as the
    // start is refused as well as an earlier one. The place is checked only when the dates pass,
    // so one message is shown at a time.
    if (isDateEnd() && platform::WholeDay(DateEnd()) <= platform::WholeDay(DateBeg())) {
        MsgError(QString(),
            u"Не верный диапазон дат в периоде!\r\n"
            u"Дата уволнения не может быть раньше или равна,\r\n"
            u"дате принятия на работу!"_s);
        canClose = false;
    } else if (Place().isEmpty()) {
        MsgError(QString(), u"Укажите наименование место работы!"_s);
        canClose = false;
    }
}

TfExp *AddExpDlg(store::Table *table)
{
    return OpenExpDlg(u"Добавление записи о стаже работника"_s,
        [table](TfExp &dlg) { dlg.setDateBeg(dlg.getMaxDate(table)); });
}

TfExp *EditExpDlg(store::Table *table)
{
    return OpenExpDlg(u"Редактирование записи о стаже работника"_s, [table](TfExp &dlg) {
        if (!HasCurrentRow(table))
            return;
        dlg.setPlace(table->fieldByName(store::col::Place).asString());
        dlg.setDateBeg(table->fieldByName(store::col::DateBeg).asDateTime());
        store::Field &dateEnd = table->fieldByName(store::col::DateEnd);
        // For a null end, the picker is set to now and then unticked, because setDateEnd ticks it.
        if (dateEnd.isNull()) {
            dlg.setDateEnd(platform::Now());
            dlg.setIsDateEnd(false);
        } else {
            dlg.setDateEnd(dateEnd.asDateTime());
        }
        ReadFlags(dlg, *table);
    });
}

TfExp *CopyExpDlg(store::Table *table)
{
    return OpenExpDlg(u"Добавление записи о стаже работника копированием"_s, [table](TfExp &dlg) {
        if (!HasCurrentRow(table))
            return;
        dlg.setPlace(table->fieldByName(store::col::Place).asString());
        ReadFlags(dlg, *table);
        // A copy takes the place and flags but not the dates; its start is the day after the
        // latest end, as for a new period.
        dlg.setDateBeg(dlg.getMaxDate(table));
    });
}
