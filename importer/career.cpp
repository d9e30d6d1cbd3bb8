/*
 * Turns what an import file states about one person into proposed periods, and holds the date and
 * name parsing the readers share. MakePeriods pairs each employer's hires and dismissals into
 * periods, joins that employer's insured periods and keeps only those the events do not cover,
 * then adds an extract's stated periods unchanged; whatever it cannot pair becomes a warning on
 * the person. PersonIndex keeps one Person per SNILS or folded name, and the positions it returns
 * stay valid only while the vector is only appended to.
 */
#include "importer/career.h"

#include "core/calendar.h"
#include "store/empFinder.h"

#include <algorithm>
#include <map>

using namespace Qt::StringLiterals;

namespace importer {

QString ProposedPeriod::place() const
{
    // With either part empty the other is returned alone, with no separator: employer "Acme" and
    // no position give "Acme", and two empty parts give an empty place.
    if (position.isEmpty() || employer.isEmpty())
        return employer + position;
    return employer + u", "_s + position;
}

size_t PersonIndex::add(std::vector<Person> &persons, Person person, bool &added)
{
    // Without a SNILS the key is the three folded names, each after a line break.
    const QString key = !person.snils.isEmpty() ? person.snils
                                                : u"\n"_s + store::FoldForSearch(person.last) + u"\n"_s
            + store::FoldForSearch(person.first) + u"\n"_s + store::FoldForSearch(person.middle);
    const auto it = fIndex.constFind(key);
    added = it == fIndex.constEnd();
    // On a repeat the earlier person's position is returned and the Person passed in is dropped,
    // so its names and SNILS never replace the first one's.
    if (!added)
        return it.value();
    fIndex.insert(key, persons.size());
    persons.push_back(std::move(person));
    return persons.size() - 1;
}

qint32 ElectronicBooksBegin()
{
    return *core::EncodeDay(2020, 1, 1);
}

namespace {

// The value of `count` digits at `at`; -1 when one is no digit.
int Digits(QStringView text, qsizetype at, qsizetype count)
{
    // The caller keeps at..at+count inside text; "2021" gives 2021, while "2O21" returns -1 at the
    // second character.
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

std::optional<qint32> Day(int year, int month, int day)
{
    if (year < 0 || month < 0 || day < 0)
        return std::nullopt;
    return core::EncodeDay(year, month, day);
}

} // namespace

std::optional<qint32> ParseDate(QStringView text, bool dotted)
{
    text = text.trimmed();
    // "YYYY-MM-DD", possibly followed by a time or a zone as XML dates may be.
    if (text.size() >= 10 && text[4] == u'-' && text[7] == u'-') {
        const QStringView rest = text.mid(10);
        // Only a time ("T…"), a "+" zone or "Z" may follow the first ten characters; "2021-03-05x"
        // is not a date.
        if (!rest.isEmpty() && rest[0] != u'T' && rest[0] != u'+' && rest[0] != u'Z')
            return std::nullopt;
        return Day(Digits(text, 0, 4), Digits(text, 5, 2), Digits(text, 8, 2));
    }
    if (!dotted)
        return std::nullopt;
    // "D.M.YYYY" with one or two digits for the day and the month.
    const qsizetype first = text.indexOf(u'.');
    const qsizetype second = first < 0 ? -1 : text.indexOf(u'.', first + 1);
    // The first dot must sit at index 1 or 2, the second one or two characters later, and exactly
    // four characters must follow it. For "5.03.2021": first 1, second 4, size 9, 9 − 4 = 5,
    // giving day 5, month 3, year 2021. Without a second dot, second is -1 and the gap check
    // fails.
    if (first < 1 || first > 2 || second - first < 2 || second - first > 3 || text.size() - second != 5)
        return std::nullopt;
    return Day(
        Digits(text, second + 1, 4), Digits(text, first + 1, second - first - 1), Digits(text, 0, first));
}

QString CleanName(QStringView text)
{
    QString out;
    out.reserve(text.size());
    bool pendingSpace = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Breaks and tabs only set a pending space, so a run of them becomes one space, and those
        // at either end give none.
        if (c == u'\r' || c == u'\n' || c == u'\t') {
            pendingSpace = true;
            continue;
        }
        if (c == u'\\' && i + 1 < text.size() && text[i + 1] == u'"')
            continue;
        if (pendingSpace && !out.isEmpty() && !out.back().isSpace())
            out += u' ';
        pendingSpace = false;
        out += c;
    }
    return out.trimmed();
}

namespace {

// Insured periods of one employer that overlap or touch, as one.
std::vector<StatedPeriod> JoinInsured(std::vector<StatedPeriod> periods)
{
    std::stable_sort(periods.begin(), periods.end(),
        [](const StatedPeriod &a, const StatedPeriod &b) { return a.begin < b.begin; });
    std::vector<StatedPeriod> joined;
    for (StatedPeriod &p : periods) {
        if (!joined.empty()) {
            StatedPeriod &last = joined.back();
            // An open-ended last period swallows every later one; otherwise a period beginning by
            // the day after the last end joins it, so 1–10 and 11–20 give 1–20, while 1–10 and
            // 12–20 stay apart.
            if (!last.end || p.begin <= *last.end + 1) {
                if (last.end && (!p.end || *p.end > *last.end))
                    last.end = p.end;
                continue;
            }
        }
        joined.push_back(std::move(p));
    }
    return joined;
}

bool Within(const StatedPeriod &inner, const ProposedPeriod &outer)
{
    // An open outer period holds anything beginning on or after its begin; an open inner period
    // fits only inside an open outer one.
    return outer.begin <= inner.begin && (!outer.end || (inner.end && *inner.end <= *outer.end));
}

ProposedPeriod Proposed(const StatedPeriod &p)
{
    ProposedPeriod period;
    period.employer = p.employer;
    period.position = p.position;
    period.begin = p.begin;
    period.end = p.end;
    period.line = p.line;
    return period;
}

} // namespace

void MakePeriods(Career career, Person &person)
{
    // Employers in the order they first appear; events of each in date
    // order, those of one day in the file's order.
    // Periods an extract states outright are the periods; its events then
    // only repeat them.
    if (!career.worked.empty())
        career.events.clear();
    std::vector<QString> employers;
    std::map<QString, std::vector<Event>> eventsOf;
    for (Event &e : career.events) {
        if (!eventsOf.contains(e.employer))
            employers.push_back(e.employer);
        eventsOf[e.employer].push_back(std::move(e));
    }
    std::vector<ProposedPeriod> fromEvents;
    for (const QString &employer : employers) {
        std::vector<Event> &events = eventsOf[employer];
        // The sort is stable, so a hire and a dismissal on the same day pair up only when the file
        // lists the hire first.
        std::stable_sort(
            events.begin(), events.end(), [](const Event &a, const Event &b) { return a.day < b.day; });
        std::optional<ProposedPeriod> open;
        for (const Event &e : events) {
            if (e.day < ElectronicBooksBegin())
                person.warnings.push_back({ Warning::BeforeElectronicBooks, e });
            if (e.code == event::Hire) {
                // A second hire while a period is open is ignored apart from the warning; the
                // first hire's begin and position stay.
                if (open) {
                    person.warnings.push_back({ Warning::SecondHire, e });
                    continue;
                }
                open = ProposedPeriod {};
                open->employer = e.employer;
                open->position = e.position;
                open->begin = e.day;
                open->line = e.line;
            } else if (e.code == event::Dismissal) {
                if (!open) {
                    person.warnings.push_back({ Warning::DismissalWithoutHire, e });
                    continue;
                }
                open->end = e.day;
                fromEvents.push_back(std::move(*open));
                open.reset();
            }
        }
        if (open)
            fromEvents.push_back(std::move(*open));
    }

    std::vector<ProposedPeriod> periods = fromEvents;
    std::map<QString, std::vector<StatedPeriod>> insuredOf;
    for (StatedPeriod &p : career.insured)
        insuredOf[p.employer].push_back(std::move(p));
    for (auto &[employer, insured] : insuredOf) {
        for (const StatedPeriod &p : JoinInsured(std::move(insured))) {
            // Each joined insured period is checked only against event periods with the same
            // employer, and one reaching outside all of them is added whole.
            const bool covered = std::any_of(fromEvents.begin(), fromEvents.end(),
                [&](const ProposedPeriod &e) { return e.employer == p.employer && Within(p, e); });
            if (!covered)
                periods.push_back(Proposed(p));
        }
    }
    for (const StatedPeriod &p : career.worked)
        periods.push_back(Proposed(p));

    std::stable_sort(periods.begin(), periods.end(),
        [](const ProposedPeriod &a, const ProposedPeriod &b) { return a.begin < b.begin; });
    person.periods.insert(person.periods.end(), periods.begin(), periods.end());
    // The warnings the person already had are sorted too, all of them by event day.
    std::stable_sort(person.warnings.begin(), person.warnings.end(),
        [](const Warning &a, const Warning &b) { return a.event.day < b.event.day; });
}

} // namespace importer
