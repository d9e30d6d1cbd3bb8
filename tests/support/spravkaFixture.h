#pragma once

// The certificate of service as its document and its window are tested:
// an employee whose certificate is known by hand, and the text of a PDF.

#include "reports/spravka.h"
#include "support/storeFixture.h"
#include "support/testSupport.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace spravkafixture {

using namespace Qt::StringLiterals;
using testsupport::Day;

// The certificate of the data module's current employee.
inline std::unique_ptr<QTextDocument> SpravkaOf(
    store::Tdm &dm, qint32 refDay, qint32 issueDay, const reports::SpravkaIssuer &issuer = {})
{
    const std::optional<reports::SpravkaEmployee> employee = reports::SpravkaEmployee::Current(dm);
    EXPECT_TRUE(employee.has_value());
    return employee ? reports::MakeSpravka(*employee, refDay, issueDay, issuer) : nullptr;
}

// What a poppler tool prints for a file; empty after a failure, which is reported.
inline QString Poppler(const QString &tool, const QStringList &arguments)
{
    QProcess run;
    run.start(tool, arguments);
    if (!run.waitForFinished(30000) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0) {
        ADD_FAILURE() << tool.toStdString() << " failed: " << run.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(run.readAllStandardOutput());
}

// The PDF's text as pdftotext lays it out, line by line, blanks squeezed.
inline QStringList PdfLines(const QString &pdf)
{
    QStringList lines;
    for (const QString &line :
        Poppler(u"pdftotext"_s, { u"-layout"_s, u"-enc"_s, u"UTF-8"_s, pdf, u"-"_s }).split(u'\n')) {
        const QString squeezed = line.simplified();
        if (!squeezed.isEmpty())
            lines << squeezed;
    }
    return lines;
}

// An employee with a quote in the surname and no patronymic; an unmarked
// period, a period of no kind and an open one. On 01.03.2005 five years of
// insurance service lie behind, eight ahead.
class SpravkaOfONil : public ::testing::Test {
protected:
    SpravkaOfONil()
    {
        store.addEmployee(u"О\"Нил"_s, u"Мария"_s);
        store.addPeriod({ u"Завод"_s, Day(1997, 3, 1), Day(2002, 8, 15), true, true });
        store.addPeriod({ u"ООО \"Ромашка\""_s, Day(2002, 9, 1), {}, true, true, true });
        store.addPeriod({ u"Курсы"_s, Day(1993, 1, 1), Day(1994, 12, 31), false, true, false, false });
        store.addPeriod({ u"Стажировка"_s, Day(1996, 6, 1), Day(1996, 8, 31) });
    }

    testsupport::FixedToday today { QDate(2026, 12, 12) };
    testsupport::OpenStore store;
    QTemporaryDir dir;
};

} // namespace spravkafixture
