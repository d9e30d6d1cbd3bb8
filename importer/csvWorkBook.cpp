/*
 * Reads a delimited text file of people and their periods into a WorkBook. For each candidate
 * separator SplitRecords cuts the text into records and LayoutOf maps the first record's headers
 * to known columns, and the reader keeps the separator that recognises the most columns. Each
 * later row yields a Person and one ProposedPeriod; rows with the same SNILS or name gather under
 * one person, and the first faulty row ends the read with an error naming its line and column.
 */
#include "importer/career.h"
#include "importer/readers.h"

#include "store/empFinder.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace importer {

namespace {

enum Column {
    Last,
    First,
    Middle,
    FullName,
    Place,
    Position,
    Hired,
    Dismissed,
    Tst,
    Sts,
    Nst,
    Mark,
    Snils,
    kColumns
};

// The headers each column is known by, folded as HeaderKey folds them: the
// period list's titles and the staff report's where they overlap, and the
// words offices commonly use.
const QHash<QString, Column> &KnownHeaders()
{
    // Built once, on first use; a header finds its column only when HeaderKey folds it exactly as
    // these words are written.
    static const QHash<QString, Column> known = [] {
        const struct {
            Column column;
            QStringList words;
        } names[] = {
            { Last, { u"фамилия"_s } },
            { First, { u"имя"_s } },
            { Middle, { u"отчество"_s } },
            { FullName, { u"фио"_s, u"фамилияимяотчество"_s, u"работник"_s, u"сотрудник"_s } },
            { Place,
                { u"местоработы"_s, u"место"_s, u"организация"_s, u"работодатель"_s,
                    u"наименованиеработодателя"_s } },
            { Position, { u"должность"_s } },
            { Hired, { u"принят"_s, u"датаприема"_s, u"начало"_s, u"датаначала"_s, u"с"_s, u"периодс"_s } },
            { Dismissed,
                { u"уволен"_s, u"датаувольнения"_s, u"окончание"_s, u"датаокончания"_s, u"по"_s,
                    u"периодпо"_s } },
            { Tst, { u"трудовой"_s, u"трудовойстаж"_s, u"трудовойобщийстаж"_s } },
            { Sts, { u"страховой"_s, u"страховойстаж"_s } },
            { Nst, { u"непрерывный"_s, u"непрерывныйстаж"_s } },
            { Mark, { u"*"_s, u"отметка"_s, u"учитывать"_s, u"учет"_s } },
            { Snils, { u"снилс"_s } },
        };
        QHash<QString, Column> map;
        for (const auto &[column, words] : names) {
            for (const QString &word : words)
                map.insert(word, column);
        }
        return map;
    }();
    return known;
}

// A header as it is compared: folded as a name search folds it, letters and
// digits only ("Ф. И. О." is "фио"); a header of neither keeps its signs ("*").
QString HeaderKey(QStringView header)
{
    const QString folded = store::FoldForSearch(header);
    QString key;
    for (const QChar c : folded) {
        if (c.isLetterOrNumber())
            key += c;
    }
    // A header with no letter or digit falls back to its folded text, which is how "*" still finds
    // the Mark column.
    return key.isEmpty() ? folded : key;
}

struct Record {
    qint64 line = 0;
    QStringList fields;
};

// Fields quoted or not, quotes doubled within quotes, a line break within
// quotes kept; a carriage return before a line feed dropped.
std::vector<Record> SplitRecords(const QString &text, QChar separator)
{
    std::vector<Record> records;
    Record record { 1, {} };
    QString field;
    bool quoted = false;
    bool fieldStarted = false;
    qint64 line = 1;
    const auto endField = [&] {
        record.fields << field;
        field.clear();
        fieldStarted = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                // Inside quotes a doubled quote is one literal quote and any other quote ends the
                // quoting; characters after that closing quote are still added to the same field.
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == u'\n')
                    ++line;
                field += c;
            }
            continue;
        }
        // A quote starts quoting only at the very start of a field; later in an unquoted field it
        // is kept as text.
        if (c == u'"' && !fieldStarted && field.isEmpty()) {
            quoted = true;
            fieldStarted = true;
        } else if (c == separator) {
            endField();
        } else if (c == u'\n') {
            endField();
            records.push_back(std::move(record));
            // The line counter already includes quoted breaks, so each record's line is the file
            // line it starts on.
            record = { ++line, {} };
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            continue;
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    // A last record is kept only if it holds something, so a file that ends in a line break gives
    // no empty trailing record, and an unclosed quote keeps the rest of the text as the last
    // field.
    if (fieldStarted || !field.isEmpty() || !record.fields.isEmpty()) {
        endField();
        records.push_back(std::move(record));
    }
    return records;
}

struct Layout {
    std::array<int, kColumns> at; // field index of each column, -1 when absent
    // Counts distinct columns recognised, so a repeated header counts once.
    int known = 0;
    QStringList titles; // as the file writes them

    bool has(Column c) const { return at[c] >= 0; }
    QStringList missing() const
    {
        QStringList names;
        // Separate name columns are required only without a full-name column. Place, hire and
        // dismissal columns are always required, while position, flags and SNILS are optional, so
        // headers ФИО, Место работы and Принят lack only Уволен.
        if (!has(FullName)) {
            for (const auto &[c, title] : { std::pair { Last, u"Фамилия"_s }, std::pair { First, u"Имя"_s },
                     std::pair { Middle, u"Отчество"_s } }) {
                if (!has(c))
                    names << title;
            }
        }
        for (const auto &[c, title] : { std::pair { Place, u"Место работы"_s },
                 std::pair { Hired, u"Принят"_s }, std::pair { Dismissed, u"Уволен"_s } }) {
            if (!has(c))
                names << title;
        }
        return names;
    }
};

Layout LayoutOf(const QStringList &header)
{
    Layout layout;
    layout.at.fill(-1);
    layout.titles = header;
    for (int i = 0; i < header.size(); ++i) {
        const auto it = KnownHeaders().constFind(HeaderKey(header[i]));
        // The first field with a given header wins; later duplicates are neither used nor counted.
        if (it != KnownHeaders().constEnd() && layout.at[it.value()] < 0) {
            layout.at[it.value()] = i;
            ++layout.known;
        }
    }
    return layout;
}

bool Flag(const QString &value)
{
    const QString v = store::FoldForSearch(value);
    static const QStringList kNo { QString(), u"нет"_s, u"0"_s, u"-"_s, u"false"_s, u"ложь"_s };
    // After folding, blank, "нет", "0", "-", "false" and "ложь" read as no; any other text, such
    // as "да" or "x", reads as yes.
    return !kNo.contains(v);
}

class CsvReader {
public:
    explicit CsvReader(const QString &fileName)
        : fFile(fileName)
    {
    }

    ReadResult read(const QString &text)
    {
        ReadResult result;
        result.book.kind = FileKind::Csv;
        // The separator that makes the first line a header the reader knows.
        std::vector<Record> records;
        Layout layout;
        // Separators are tried in this order, and a later one replaces the kept one only by
        // recognising more columns, so ties go to the earlier one. The search stops once nothing
        // required is missing, and empty text ends it at once because it splits into no records.
        for (const QChar separator : { u';', u'\t', u',' }) {
            std::vector<Record> split = SplitRecords(text, separator);
            if (split.empty())
                break;
            Layout candidate = LayoutOf(split.front().fields);
            if (candidate.known > layout.known || records.empty()) {
                layout = std::move(candidate);
                records = std::move(split);
            }
            if (layout.missing().isEmpty())
                break;
        }
        // No recognised header under any separator means the file is not of this kind.
        if (records.empty() || layout.known == 0) {
            result.error = ReadError { ReadError::UnknownKind, fFile, 0, {}, {} };
            return result;
        }
        if (!layout.missing().isEmpty()) {
            result.error
                = ReadError { ReadError::MissingColumns, fFile, 1, {}, layout.missing().join(u", "_s) };
            return result;
        }
        fLayout = layout;
        PersonIndex persons;
        for (size_t r = 1; r < records.size(); ++r) {
            const Record &record = records[r];
            if (std::all_of(record.fields.begin(), record.fields.end(),
                    [](const QString &f) { return f.trimmed().isEmpty(); }))
                continue;
            Person person = personOf(record);
            if (person.last.isEmpty()) {
                // The error points at the last-name column when there is one, and otherwise at the
                // full-name column, which missing() guarantees in that case.
                result.error = error(ReadError::MissingValue, record, fLayout.has(Last) ? Last : FullName);
                return result;
            }
            std::optional<ProposedPeriod> period = periodOf(record, result.error);
            // periodOf returns none only after setting the error, so the dereference below always
            // follows a period that was made.
            if (result.error)
                return result;
            bool added = false;
            // A row whose SNILS or folded name matches an earlier one adds its period to that
            // person, and the earlier row's names are kept.
            const size_t at = persons.add(result.book.persons, std::move(person), added);
            result.book.persons[at].periods.push_back(std::move(*period));
        }
        for (Person &person : result.book.persons)
            std::stable_sort(person.periods.begin(), person.periods.end(),
                [](const ProposedPeriod &a, const ProposedPeriod &b) { return a.begin < b.begin; });
        return result;
    }

private:
    QString field(const Record &record, Column c) const
    {
        // A row shorter than the header gives an empty value for the fields it lacks, through
        // value().
        return fLayout.has(c) ? record.fields.value(fLayout.at[c]).trimmed() : QString();
    }

    ReadError error(ReadError::What what, const Record &record, Column c, const QString &value = {}) const
    {
        return { what, fFile, record.line, fLayout.titles.value(fLayout.at[c]).trimmed(), value };
    }

    Person personOf(const Record &record) const
    {
        Person person;
        if (fLayout.has(Last)) {
            person.last = field(record, Last);
            person.first = field(record, First);
            person.middle = field(record, Middle);
        } else {
            // Without separate name columns the full name splits at spaces: the first word is the
            // last name, the second the first name, and the rest joined is the middle name, so
            // "Ivanov Ivan Ivanovich Jr" gives middle name "Ivanovich Jr".
            const QStringList parts = field(record, FullName).split(u' ', Qt::SkipEmptyParts);
            person.last = parts.value(0);
            person.first = parts.value(1);
            person.middle = parts.mid(2).join(u' ');
        }
        person.snils = field(record, Snils);
        return person;
    }

    std::optional<ProposedPeriod> periodOf(const Record &record, std::optional<ReadError> &failure) const
    {
        ProposedPeriod period;
        period.line = record.line;
        period.employer = CleanName(field(record, Place));
        period.position = CleanName(field(record, Position));
        const QString hired = field(record, Hired);
        if (hired.isEmpty()) {
            failure = error(ReadError::MissingValue, record, Hired);
            return std::nullopt;
        }
        // Dates may be ISO or D.M.YYYY, and a malformed or impossible one is reported with the
        // text as written.
        const std::optional<qint32> begin = ParseDate(hired, true);
        if (!begin) {
            failure = error(ReadError::BadDate, record, Hired, hired);
            return std::nullopt;
        }
        period.begin = *begin;
        const QString dismissed = field(record, Dismissed);
        if (!dismissed.isEmpty()) {
            period.end = ParseDate(dismissed, true);
            if (!period.end) {
                failure = error(ReadError::BadDate, record, Dismissed, dismissed);
                return std::nullopt;
            }
            // A dismissal before the hire is reported on the hire column, with the dismissal date
            // as the value.
            if (*period.end < period.begin) {
                failure = error(ReadError::EndBeforeBegin, record, Hired, dismissed);
                return std::nullopt;
            }
        }
        for (const auto &[c, flag] : { std::pair { Tst, &period.tst }, std::pair { Sts, &period.sts },
                 std::pair { Nst, &period.nst }, std::pair { Mark, &period.chk } }) {
            // A flag column the file lacks leaves that flag of the period as it was; Mark sets
            // chk.
            if (fLayout.has(c))
                *flag = Flag(field(record, c));
        }
        return period;
    }

    QString fFile;
    Layout fLayout;
};

} // namespace

ReadResult ReadCsv(const QString &text, const QString &fileName)
{
    return CsvReader(fileName).read(text);
}

} // namespace importer
