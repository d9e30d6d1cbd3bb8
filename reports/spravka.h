#pragma once

#include "store/periodList.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QTextDocument;

namespace store {
class Settings;
class Tdm;
} // namespace store

namespace reports {

// Who issues the certificate: the organisation (its name, ИНН and address,
// above the title) and the person who signs it (position and name, on the
// signature line). What is empty is left blank for the pen.
struct SpravkaIssuer {
    QString organisation;
    QString inn;
    QString address;
    QString signerPosition;
    QString signerName;

    static SpravkaIssuer From(const store::Settings &settings);
};

// Whom a certificate is of: the names as the employee table holds them and
// the periods in hiring-date order.
struct SpravkaEmployee {
    QString lastName;
    QString firstName;
    QString middleName;
    std::vector<store::PeriodRow> periods;

    // The data module's current employee with its periods, read without
    // moving either table; nothing when there is no current employee.
    static std::optional<SpravkaEmployee> Current(store::Tdm &dm);
};

// The certificate of one employee's service ("Справка о стаже"), on A4
// paper: the periods, each measured alone, the three totals exactly as the
// summary shows them on refDay, and what the insurance service means for
// sick pay, under the issuer's heading, issued on issueDay.
std::unique_ptr<QTextDocument> MakeSpravka(
    const SpravkaEmployee &employee, qint32 refDay, qint32 issueDay, const SpravkaIssuer &issuer = {});

// "Справка_<Фамилия>_<ДД.ММ.ГГГГ>.pdf"; characters that no file name may
// hold become "_", and a surname too long for a file name is cut to fit.
QString SpravkaFileName(const QString &lastName, qint32 refDay);

} // namespace reports
