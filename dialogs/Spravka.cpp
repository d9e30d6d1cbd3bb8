#include "dialogs/Spravka.h"

#include "dialogs/Organisation.h"
#include "dialogs/Preview.h"
#include "platform/clock.h"
#include "reports/spravka.h"
#include "store/settings.h"
#include "store/uDM.h"

#include <QPushButton>
#include <QTextDocument>

using namespace Qt::StringLiterals;

void ShowSpravka(store::Tdm &dm, double dt)
{
    const qint32 refDay = platform::WholeDay(dt);
    const qint32 issueDay = platform::Today();
    // The issuer is read anew each time: a file that cannot be read leaves
    // it blank, and the settings window tells why.
    store::Settings settings(dm.Path());
    platform::FileError loaded = settings.load();
    const std::optional<reports::SpravkaEmployee> employee = reports::SpravkaEmployee::Current(dm);
    if (!employee)
        return;
    const auto make = [&] {
        return reports::MakeSpravka(*employee, refDay, issueDay, reports::SpravkaIssuer::From(settings));
    };
    TfPreview preview(make(), u"Справка о стаже"_s, reports::SpravkaFileName(employee->lastName, refDay));
    QPushButton *org = preview.addCommand(u"Организация…"_s,
        u"Организация, выдающая справку, и кто её подписывает (Ctrl+O)"_s,
        QKeySequence(Qt::CTRL | Qt::Key_O));
    // A copy that only looks writes no settings either.
    if (dm.ReadOnly()) {
        org->setEnabled(false);
        org->setToolTip(u"Только просмотр: организацию изменить нельзя"_s);
    }
    QObject::connect(org, &QPushButton::clicked, &preview, [&] {
        if (dm.ReadOnly() || !EditOrganisation(settings, loaded))
            return;
        loaded = {}; // written anew, or the clerk was told why not
        preview.setDocument(make());
    });
    ShowPreview(preview);
}
