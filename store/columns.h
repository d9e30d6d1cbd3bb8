#pragma once

// The names the program looks fields up by (lookup ignores letter case).
// The tables' definitions keep the names as the data files store them
// ("LName", "Emp_ID"), which these need not match in case.

#include <QStringView>

namespace store::col {

// Both tables.
inline constexpr QStringView Id = u"ID";

// Employees.
inline constexpr QStringView LName = u"LNAME";
inline constexpr QStringView FName = u"FNAME";
inline constexpr QStringView MName = u"MNAME";
inline constexpr QStringView Fio = u"FIO"; // calculated: surname and initials

// Periods.
inline constexpr QStringView EmpId = u"EMP_ID";
inline constexpr QStringView Place = u"PLACE";
inline constexpr QStringView DateBeg = u"DATEBEG";
inline constexpr QStringView DateEnd = u"DATEEND";
inline constexpr QStringView Tst = u"TST"; // labour service
inline constexpr QStringView Sts = u"STS"; // insurance service
inline constexpr QStringView Nst = u"NST"; // continuous service
inline constexpr QStringView Chk = u"CHK"; // counted in the sums
// Calculated: the flags as the period list shows them.
inline constexpr QStringView CTst = u"CTST";
inline constexpr QStringView CSts = u"CSTS";
inline constexpr QStringView CNst = u"CNST";
inline constexpr QStringView CChk = u"CCHK";

} // namespace store::col
