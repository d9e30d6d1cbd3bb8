/*
 * Builds the organisation window from a table of five fields, each tying a label, a line edit
 * stored through a member pointer, a settings key, a width and a tooltip; the edits start from the
 * settings' values. When the settings could not be read, a wrapped label says why and the window
 * grows to hold it. On closing with OK, FormCloseQuery trims each edit's text back into the same
 * keys and saves the file, reporting a failed write. EditOrganisation opens the window over the
 * active modal widget and tells whether it closed with OK.
 */
#include "dialogs/Organisation.h"

#include "dialogs/uMsgDlg.h"
#include "store/settings.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

using namespace Qt::StringLiterals;

namespace {

// The client area's width; the two buttons are placed from its right edge, at 164 and 83 pixels in
// from it.
constexpr int kClientWidth = 578;
// What the frame adds to the client area.
constexpr QSize kFrame { 16, 38 };

// One row of the form: the member the edit is stored in, the label's text, the settings key it
// reads and writes, the edit's width and its tooltip, which is empty for the address.
struct Field {
    QLineEdit *TfOrg::*edit;
    QString label;
    QStringView key;
    int width;
    QString tip;
};

} // namespace

TfOrg::TfOrg(store::Settings &settings, const platform::FileError &loadError, QWidget *parent)
    : TModalForm(parent)
    , fSettings(settings)
{
    setWindowTitle(u"Организация"_s);
    resize(kClientWidth, 240);

    // The order of this table is the order of the rows on screen, top to bottom; its keys must
    // match the pairs FormCloseQuery writes back, or a field would be shown but never saved.
    const Field fields[] = {
        { &TfOrg::edtName, u"Организация:"_s, store::Settings::kOrganisation, 458,
            u"Полное или краткое наименование, как в печати"_s },
        { &TfOrg::edtInn, u"ИНН:"_s, store::Settings::kInn, 120,
            u"10 цифр у организации, 12 — у индивидуального предпринимателя"_s },
        { &TfOrg::edtAddress, u"Адрес:"_s, store::Settings::kAddress, 458, QString() },
        { &TfOrg::edtPosition, u"Должность:"_s, store::Settings::kSignerPosition, 458,
            u"Должность того, кто подписывает справки"_s },
        { &TfOrg::edtSigner, u"Ф. И. О.:"_s, store::Settings::kSignerName, 458,
            u"Фамилия и инициалы того, кто подписывает справки"_s },
    };
    int top = 10;
    // Each row goes 25 pixels below the last, 35 after the address: starting from 10, the rows
    // stand at 10, 35, 60, 95 and 120, and top ends at 145.
    for (const Field &field : fields) {
        QLabel *label = addFieldLabel(field.label, top);
        auto *edit = new QLineEdit(this);
        LinkLabel(label, edit);
        edit->setFont(ControlFont());
        edit->setGeometry(112, top, field.width, 24);
        edit->setText(settings.value(field.key));
        edit->setToolTip(field.tip);
        // The member is set only here, so the validator and the tab order below can use the edits
        // only after this loop.
        this->*field.edit = edit;
        // The signer's two lines stand apart from the organisation's three.
        top += field.edit == &TfOrg::edtAddress ? 35 : 25;
    }
    // Lets through only digits, at most twelve of them; an empty field passes too.
    edtInn->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]{0,12}"_s), edtInn));

    // Room for why the fields are empty only when they are.
    lblProblem = new QLabel(this);
    lblProblem->setFont(ControlFont());
    lblProblem->setWordWrap(true);
    lblProblem->setGeometry(112, top + 4, 458, 34);
    // The label is placed either way, but the rows below move down only when there is a reason to
    // show: with one, top goes from 145 to 187.
    if (loadError.failed()) {
        lblProblem->setText(u"Файл настроек не прочитан ("_s + loadError.reason
            + u"), поля пусты. «Сохранить» запишет его заново."_s);
        top += 42;
    }
    lblProblem->setVisible(loadError.failed());
    // The client height is the rows, a 12-pixel gap, a button's height and an 8-pixel margin below
    // it.
    fClientSize = QSize(kClientWidth, top + 12 + kButtonSize.height() + 8);
    resize(fClientSize);

    // The buttons sit 33 pixels above the bottom edge and are anchored to the right-bottom corner,
    // so they follow it if the window grows.
    btnOk = addButton(u"Сохранить"_s, { kClientWidth - 164, fClientSize.height() - 33 });
    btnCancel = addButton(u"Отмена"_s, { kClientWidth - 83, fClientSize.height() - 33 });
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    anchorRightBottom(btnOk);
    anchorRightBottom(btnCancel);

    setTabOrder(edtName, edtInn);
    setTabOrder(edtInn, edtAddress);
    setTabOrder(edtAddress, edtPosition);
    setTabOrder(edtPosition, edtSigner);
    setTabOrder(edtSigner, btnOk);
    setTabOrder(btnOk, btnCancel);
}

void TfOrg::FormShow()
{
    // The outer size is the client size worked out in the constructor plus what kFrame says the
    // frame adds.
    setOuterSize(fClientSize + kFrame);
    edtName->setFocus();
}

void TfOrg::FormCloseQuery(bool &canClose)
{
    // Closing is never refused: cancel leaves the settings untouched, and a failed save is only
    // reported.
    canClose = true;
    if (modalResult() != mrOk)
        return;
    const std::pair<QStringView, QLineEdit *> values[] = {
        { store::Settings::kOrganisation, edtName },
        { store::Settings::kInn, edtInn },
        { store::Settings::kAddress, edtAddress },
        { store::Settings::kSignerPosition, edtPosition },
        { store::Settings::kSignerName, edtSigner },
    };
    // The values go into fSettings before saving is tried, so even when the file cannot be written
    // the caller's settings hold them.
    for (const auto &[key, edit] : values)
        fSettings.setValue(key, TrimBlanks(edit->text()));
    const platform::FileError error = fSettings.save();
    if (error.failed()) {
        MsgError(QString(),
            FitMessageToBox(u"Не удалось сохранить сведения об организации в файл\r\n"_s
                + QDir::toNativeSeparators(fSettings.path()) + u"\r\n"_s + error.reason
                + u".\r\nОни войдут в эту справку, но для следующих их придётся ввести снова."_s));
    }
}

bool EditOrganisation(store::Settings &settings, const platform::FileError &loadError)
{
    // The active modal widget may be null when no modal window is open.
    TfOrg form(settings, loadError, QApplication::activeModalWidget());
    return form.ShowModal() == TModalForm::mrOk;
}
