#pragma once

#include <QString>

#include <memory>

class QTextDocument;

namespace store {
class Tdm;
}

// The certificate of one employee's service ("Справка о стаже"), on A4
// paper: the current employee's periods, each measured alone, the three
// totals exactly as the summary shows them, and what the insurance service
// means for sick pay. It reads the tables without moving them. Null when
// there is no current employee.
std::unique_ptr<QTextDocument> MakeSpravka(store::Tdm &dm, qint32 refDay, qint32 issueDay);

// "Справка_<Фамилия>_<ДД.ММ.ГГГГ>.pdf"; characters that no file name may
// hold become "_", and a surname too long for a file name is cut to fit.
QString SpravkaFileName(const QString &lastName, qint32 refDay);

// Shows the certificate of the current employee on the day of dt in the
// preview, from which the clerk prints it or saves it as PDF.
void ShowSpravka(store::Tdm &dm, double dt);
