#pragma once

// A career read from an electronic work-book file or a spreadsheet: what the
// file is, whose it is, and the periods it yields for each person, or where
// and why it could not be read. Values only: the clerk's words are made by
// the windows.

#include <QByteArrayView>
#include <QString>

#include <optional>
#include <vector>

namespace importer {

// Files larger than this are refused before they are read.
inline constexpr qint64 kMaxFileBytes = 50 * 1024 * 1024;

// The kinds of file recognised.
enum class FileKind {
    SzvTd, // the employer's filing on hires and dismissals
    Efs1, // the employer's single filing: events (1.1) and insured periods (1.2)
    SzvStazh, // the employer's filing on insured periods
    Std, // the employee's extract from the portal
    Csv, // a spreadsheet saved as CSV
};

// Events of the work book by their codes in the files.
namespace event {
inline constexpr int Hire = 1;
inline constexpr int Transfer = 2;
inline constexpr int Renaming = 3;
inline constexpr int Assignment = 4;
inline constexpr int Dismissal = 5;
} // namespace event

struct Employer {
    QString name;
    QString regNumber;
    QString inn;
};

// One event of a person's work book as the file states it.
struct Event {
    int code = 0; // event::Hire, ...; other codes as written, 0 when none
    qint32 day = 0;
    QString employer;
    QString position;
    qint64 line = 0; // where the event begins in the file
};

// A period the file yields.
struct ProposedPeriod {
    QString employer; // or the place, as a spreadsheet names it
    QString position; // empty when unknown
    qint32 begin = 0;
    std::optional<qint32> end; // none: still open
    bool tst = true;
    bool sts = true;
    bool nst = false;
    bool chk = true; // counted
    qint64 line = 0;

    // Employer, and ", " and the position where known; not yet cut to the
    // place field's size.
    QString place() const;
};

// An event the periods could not be made from without guessing.
struct Warning {
    enum Problem {
        DismissalWithoutHire, // no period of this employer is open
        SecondHire, // a period of this employer is open already
        BeforeElectronicBooks, // dated before electronic work books began (2020)
    };
    Problem problem;
    Event event;
};

struct Person {
    QString last;
    QString first;
    QString middle;
    QString snils; // as written, blanks trimmed; empty when the file has none
    std::vector<ProposedPeriod> periods; // by hiring date
    std::vector<Warning> warnings; // in date order
};

struct WorkBook {
    FileKind kind = FileKind::Csv;
    std::vector<Employer> employers; // the filing's own first; an extract's in order of appearance
    std::vector<Person> persons; // in the file's order
    bool signedFile = false; // carries an electronic signature (not checked)
};

// Why a file could not be read; nothing of it is used then.
struct ReadError {
    enum What {
        CannotRead, // the system refused; `value` holds its reason
        TooLarge, // larger than kMaxFileBytes
        UnknownKind, // neither XML nor a spreadsheet with the columns it needs
        UnknownForm, // XML, but none of the filings or extracts known
        Encoding, // an encoding other than UTF-8 and windows-1251 (`value`), or bytes not in it
        Doctype, // a document type or entity declarations
        Malformed, // broken XML markup
        Truncated, // the XML ends in the middle
        MissingValue, // a required element (`element`) is missing or empty
        BadDate, // `value` in `element` is no date or no date that exists
        EndBeforeBegin, // `value` (the end) lies before `element` (the begin)
        MissingColumns, // a spreadsheet lacks the columns named in `value` (", " between)
    };
    What what = Malformed;
    QString file; // the file's name
    qint64 line = 0; // 0: the whole file
    QString element; // the element or column concerned
    QString value;
};

struct ReadResult {
    WorkBook book;
    std::optional<ReadError> error;
    bool ok() const { return !error; }
};

// Reads a file: refused when larger than kMaxFileBytes.
ReadResult ReadWorkBookFile(const QString &path);
// Reads a file's bytes; `fileName` names it in an error.
ReadResult ReadWorkBook(QByteArrayView bytes, const QString &fileName);

} // namespace importer
