#pragma once

#include <QString>

#include <memory>

class QTextDocument;

namespace store {
class Settings;
class Tdm;
} // namespace store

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

// The certificate of one employee's service ("Справка о стаже"), on A4
// paper: the current employee's periods, each measured alone, the three
// totals exactly as the summary shows them, and what the insurance service
// means for sick pay, under the issuer's heading. It reads the tables
// without moving them. Null when there is no current employee.
std::unique_ptr<QTextDocument> MakeSpravka(
    store::Tdm &dm, qint32 refDay, qint32 issueDay, const SpravkaIssuer &issuer = {});

// "Справка_<Фамилия>_<ДД.ММ.ГГГГ>.pdf"; characters that no file name may
// hold become "_", and a surname too long for a file name is cut to fit.
QString SpravkaFileName(const QString &lastName, qint32 refDay);

// Shows the certificate of the current employee on the day of dt in the
// preview, from which the clerk prints it or saves it as PDF, or enters the
// issuer ("Организация…"), kept in the data folder's settings file.
void ShowSpravka(store::Tdm &dm, double dt);
