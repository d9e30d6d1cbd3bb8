/*
 * Reads the XML of a work-book filing or extract into a WorkBook. The text is first parsed whole
 * into a tree of Node values. The element nearest the root that names a known form is then found,
 * and its people are gathered with their events and stated periods, which go to MakePeriods. The
 * first fault at any depth is thrown as a Failure and caught in read, so a result carries either
 * the book or a single ReadError. A person who comes in several parts has those parts' careers
 * merged before any periods are made.
 */
#include "importer/career.h"
#include "importer/readers.h"

#include <QHash>
#include <QSet>
#include <QXmlStreamReader>

#include <deque>

using namespace Qt::StringLiterals;

namespace importer {

namespace {

// An element: its local name, its text when it holds no elements, and
// where its start tag ends.
struct Node {
    // Local name only, so the same element matches whatever namespace prefix the file uses.
    QString name;
    // Left empty once the element has a child, so mixed content never reaches a value.
    QString text;
    qint64 line = 0;
    std::vector<Node> children;

    // Linear search that returns the first child of that name; any later duplicates are never seen
    // by the readers.
    const Node *child(QStringView n) const
    {
        for (const Node &c : children) {
            if (c.name == n)
                return &c;
        }
        return nullptr;
    }
    // Gives an empty string both when the child is absent and when it is blank, so callers cannot
    // tell the two apart.
    QString childText(QStringView n) const
    {
        const Node *c = child(n);
        return c ? c->text.trimmed() : QString();
    }
};

// Thrown to leave the reading at the first fault.
struct Failure {
    ReadError error;
};

// Calls fn for every descendant named `name`, not looking into those found.
template <typename Fn> void ForEachNamed(const Node &node, QStringView name, const Fn &fn)
{
    // Depth first, in document order; the node passed in is never tested itself, and a match is
    // not searched further, so a ЗЛ nested inside a ЗЛ is not reported.
    for (const Node &c : node.children) {
        if (c.name == name)
            fn(c);
        else
            ForEachNamed(c, name, fn);
    }
}

bool HasNamed(const Node &node, QStringView name)
{
    bool found = false;
    // Goes through every match without stopping early; only whether at least one was found
    // matters.
    ForEachNamed(node, name, [&](const Node &) { found = true; });
    return found;
}

struct Form {
    QStringView name;
    FileKind kind;
};
// Two names map to FileKind::Std. Within one node the order of this table never matters, because
// the names are all distinct.
constexpr Form kForms[] = {
    { u"СЗВ-ТД", FileKind::SzvTd },
    { u"ЕФС-1", FileKind::Efs1 },
    { u"СЗВ-СТАЖ", FileKind::SzvStazh },
    { u"СТД-ПФР", FileKind::Std },
    { u"СТД-СФР", FileKind::Std },
};

// The outermost element that names a known form, nearest the root first:
// an ЕФС-1 holds СЗВ-ТД parts of its own further down.
std::optional<std::pair<const Node *, FileKind>> FindForm(const Node &root)
{
    // Breadth first, so the shallowest match wins and ties go to document order. For example, an
    // ЕФС-1 at depth 1 that holds a СЗВ-ТД at depth 3 gives Efs1.
    std::deque<const Node *> queue { &root };
    while (!queue.empty()) {
        const Node *node = queue.front();
        queue.pop_front();
        for (const Form &form : kForms) {
            if (node->name == form.name)
                return std::pair { node, form.kind };
        }
        for (const Node &c : node->children)
            queue.push_back(&c);
    }
    return std::nullopt;
}

class XmlReader {
public:
    explicit XmlReader(const QString &fileName)
        : fFile(fileName)
    {
    }

    ReadResult read(const QString &text)
    {
        ReadResult result;
        try {
            // signedFile may already be set when a later step fails; ReadWorkBook drops the whole
            // book in that case through FaultAlone.
            const Node root = parse(text, result.book.signedFile);
            const auto form = FindForm(root);
            if (!form)
                fail(ReadError::UnknownForm, root.line, root.name);
            result.book.kind = form->second;
            interpret(*form->first, result.book);
        } catch (const Failure &failure) {
            result.error = failure.error;
        }
        return result;
    }

private:
    // The throw is caught only in read, which is why every helper below can give up at any depth
    // without returning a status.
    [[noreturn]] void fail(
        ReadError::What what, qint64 line, const QString &element = {}, const QString &value = {})
    {
        throw Failure { { what, fFile, line, element, value } };
    }

    Node parse(const QString &text, bool &signedFile)
    {
        // `open` is the stack of elements started but not yet closed. On each end tag the top is
        // moved into its parent, or becomes the root when the stack empties.
        QXmlStreamReader xml(text);
        std::vector<Node> open;
        Node root;
        while (!xml.atEnd()) {
            switch (xml.readNext()) {
            // The DTD token comes before any element, so the file is refused before anything is
            // built.
            case QXmlStreamReader::DTD:
                // Entity declarations live there: a file of these kinds has none.
                fail(ReadError::Doctype, xml.lineNumber());
            case QXmlStreamReader::StartElement: {
                // Text beside elements is layout, not a value.
                if (!open.empty())
                    open.back().text.clear();
                Node node;
                node.name = xml.name().toString();
                node.line = xml.lineNumber();
                // Matches any element of that local name anywhere in the document; once true it
                // stays true.
                signedFile = signedFile || node.name == u"Signature";
                open.push_back(std::move(node));
                break;
            }
            case QXmlStreamReader::EndElement: {
                Node node = std::move(open.back());
                open.pop_back();
                if (open.empty())
                    root = std::move(node);
                else
                    open.back().children.push_back(std::move(node));
                break;
            }
            case QXmlStreamReader::Characters:
                // Text may arrive in several pieces, for instance around an entity or CDATA, so
                // the pieces are joined rather than replaced.
                if (!open.empty() && open.back().children.empty())
                    open.back().text += xml.text();
                break;
            default:
                break;
            }
        }
        // The error is checked only after the loop ends. The element reported is the innermost one
        // still open, or empty when nothing was open.
        if (xml.hasError()) {
            const QString element = open.empty() ? QString() : open.back().name;
            fail(xml.error() == QXmlStreamReader::PrematureEndOfDocumentError ? ReadError::Truncated
                                                                              : ReadError::Malformed,
                xml.lineNumber(), element);
        }
        return root;
    }

    // The text of a child that must be there.
    QString required(const Node &parent, QStringView name)
    {
        const Node *c = parent.child(name);
        // A missing child is reported at its parent's line, a blank one at its own. The value is
        // trimmed in both the check and the result.
        if (!c || c->text.trimmed().isEmpty())
            fail(ReadError::MissingValue, c ? c->line : parent.line, name.toString());
        return c->text.trimmed();
    }

    qint32 date(const Node &parent, QStringView name)
    {
        // Going through required first means a missing or blank date gives MissingValue, not
        // BadDate. When the parse fails, the child is known to exist, so the lookup on the next
        // line cannot be null.
        const QString text = required(parent, name);
        const std::optional<qint32> day = ParseDate(text, false);
        if (!day)
            fail(ReadError::BadDate, parent.child(name)->line, name.toString(), text);
        return *day;
    }

    std::optional<qint32> optionalDate(const Node &parent, QStringView name)
    {
        const Node *c = parent.child(name);
        // Only absence or blankness gives no date; text that is present must still parse, or the
        // file fails with BadDate.
        if (!c || c->text.trimmed().isEmpty())
            return std::nullopt;
        return date(parent, name);
    }

    // A period stated by its first and last day; the last may be missing.
    StatedPeriod stated(
        const Node &node, QStringView from, QStringView to, bool open, const QString &employer)
    {
        StatedPeriod p;
        p.employer = employer;
        p.line = node.line;
        p.begin = date(node, from);
        // With open false, a missing end fails like a missing begin. With open true, a missing end
        // leaves the period open.
        p.end = open ? optionalDate(node, to) : std::optional(date(node, to));
        // An end equal to the begin is accepted. The error puts the begin's name in `element` and
        // the end's text in `value`.
        if (p.end && *p.end < p.begin)
            fail(ReadError::EndBeforeBegin, node.child(to)->line, from.toString(), node.childText(to));
        return p;
    }

    static Employer EmployerOf(const Node &node)
    {
        // The organisation's full name is preferred; the plain Наименование child is used only
        // when the first is blank.
        QString name = node.childText(u"НаименованиеОрганизации");
        if (name.isEmpty())
            name = node.childText(u"Наименование");
        return { CleanName(name), node.childText(u"РегНомер"), node.childText(u"ИНН") };
    }

    // The employer an element names for what lies within it, if it names one.
    static std::optional<QString> EmployerNamedIn(const Node &node)
    {
        // The first non-empty source wins, in this order: the direct name, then the Работодатель
        // holder, then the Страхователь holder. When all are blank, nullopt lets the caller keep
        // the inherited employer.
        QString name = node.childText(u"НаименованиеРаботодателя");
        for (const QStringView holder : { u"Работодатель", u"Страхователь" }) {
            if (name.isEmpty()) {
                if (const Node *h = node.child(holder))
                    name = EmployerOf(*h).name;
            }
        }
        if (name.isEmpty())
            return std::nullopt;
        return CleanName(name);
    }

    static QString Position(const Node &event)
    {
        const Node *p = event.child(u"Должность");
        if (!p)
            return {};
        // Должность comes in two shapes: plain text, or an element whose Наименование child holds
        // the text.
        return CleanName(p->children.empty() ? p->text : p->childText(u"Наименование"));
    }

    static int EventCode(const QString &text)
    {
        bool number = false;
        // A number is taken as written, even a code outside namespace event. An empty string is
        // not a number and falls through to the word table.
        const int code = text.toInt(&number);
        if (number)
            return code;
        static const QHash<QString, int> kWords { { u"ПРИЕМ"_s, event::Hire }, { u"ПРИЁМ"_s, event::Hire },
            { u"ПЕРЕВОД"_s, event::Transfer }, { u"ПЕРЕИМЕНОВАНИЕ"_s, event::Renaming },
            { u"УВОЛЬНЕНИЕ"_s, event::Dismissal } };
        // The word lookup ignores case, so "увольнение" gives event::Dismissal. Unknown words give
        // 0.
        return kWords.value(text.toUpper(), 0);
    }

    static bool Cancelled(const Node &event)
    {
        const Node *mark = event.child(u"ПризнакОтмены");
        if (!mark)
            return false;
        const QString value = mark->text.trimmed().toLower();
        // Any other value, including blank text, counts as cancelled; an absent mark does not.
        return value != u"0" && value != u"false" && value != u"нет";
    }

    struct Found {
        Career career;
        // Kept in step with career.events: uuids[i] belongs to events[i], and it is empty when the
        // event has none.
        std::vector<QString> uuids; // of career.events, one each
        QSet<QString> cancelled; // records a cancellation names
    };

    void walk(const Node &node, const QString &employer, Found &found)
    {
        // Only elements that are none of the three kinds are descended into, each with the
        // employer it names or else the one inherited.
        for (const Node &c : node.children) {
            if (c.name == u"Мероприятие") {
                const QString uuid = c.childText(u"UUID");
                if (Cancelled(c)) {
                    if (!uuid.isEmpty())
                        found.cancelled.insert(uuid);
                    // A cancellation is never an event itself; it only records the UUID it names.
                    continue;
                }
                Event e;
                // An event without a date fails the whole file, not just that event.
                e.day = date(c, u"Дата");
                e.code = EventCode(c.childText(u"Вид"));
                e.employer = EmployerNamedIn(c).value_or(employer);
                e.position = Position(c);
                e.line = c.line;
                found.career.events.push_back(std::move(e));
                found.uuids.push_back(uuid);
            } else if (c.name == u"ПериодРаботы") {
                StatedPeriod p = stated(
                    c, u"ПериодРаботыС", u"ПериодРаботыПо", true, EmployerNamedIn(c).value_or(employer));
                p.position = Position(c);
                found.career.worked.push_back(std::move(p));
            } else if (c.name == u"СтажевыйПериод") {
                // A СтажевыйПериод may state its own dates, hold nested Период elements, or both.
                // Each gives an insured period with both dates required and the inherited
                // employer.
                if (c.child(u"С"))
                    found.career.insured.push_back(stated(c, u"С", u"По", false, employer));
                ForEachNamed(c, u"Период", [&](const Node &period) {
                    found.career.insured.push_back(stated(period, u"С", u"По", false, employer));
                });
            } else {
                walk(c, EmployerNamedIn(c).value_or(employer), found);
            }
        }
    }

    Career careerIn(const Node &scope, const QString &employer)
    {
        Found found;
        walk(scope, employer, found);
        // A cancellation takes the record it names with it.
        Career career = std::move(found.career);
        // Every event is collected before any cancellation is applied, so the order of a record
        // and its cancellation in the file does not matter. An event without a UUID is always
        // kept.
        std::vector<Event> kept;
        for (size_t i = 0; i < career.events.size(); ++i) {
            if (found.uuids[i].isEmpty() || !found.cancelled.contains(found.uuids[i]))
                kept.push_back(std::move(career.events[i]));
        }
        career.events = std::move(kept);
        return career;
    }

    Person personOf(const Node &zl)
    {
        const Node *names = zl.child(u"ФИО");
        if (!names)
            fail(ReadError::MissingValue, zl.line, u"ФИО"_s);
        Person person;
        // Only the surname is required; the first name, patronymic and СНИЛС may each stay empty.
        person.last = required(*names, u"Фамилия");
        person.first = names->childText(u"Имя");
        person.middle = names->childText(u"Отчество");
        person.snils = zl.childText(u"СНИЛС");
        return person;
    }

    void interpret(const Node &form, WorkBook &book)
    {
        // The filing's employer, and the one it files for where that differs.
        QString employer;
        // Each holder present adds an employer, and the last one present becomes the default. For
        // example, a file with both Страхователь and СтраховательЗаКоторого gives events the
        // latter's name.
        for (const QStringView holder : { u"Работодатель", u"Страхователь", u"СтраховательЗаКоторого" }) {
            if (const Node *h = form.child(holder)) {
                book.employers.push_back(EmployerOf(*h));
                employer = book.employers.back().name;
            }
        }
        // An employer's single filing lists its people in its СЗВ part; the
        // money parts beside it are none of ours.
        const Node *scope = &form;
        std::vector<const Node *> people;
        // The СЗВ search counts only for an ЕФС-1. Elsewhere, ЗЛ elements are gathered from the
        // whole form.
        const bool sections = book.kind == FileKind::Efs1 && HasNamed(form, u"СЗВ");
        const auto collect
            = [&](const Node &n) { ForEachNamed(n, u"ЗЛ", [&](const Node &zl) { people.push_back(&zl); }); };
        if (sections)
            ForEachNamed(*scope, u"СЗВ", collect);
        else
            collect(*scope);
        if (people.empty())
            fail(ReadError::MissingValue, form.line, u"ЗЛ"_s);

        // One person may come in several parts; the СНИЛС, else the name, joins them.
        PersonIndex index;
        std::vector<Career> careers;
        for (const Node *zl : people) {
            Person person = personOf(*zl);
            // An extract's events may stand beside its one person rather than within.
            const bool whole = book.kind == FileKind::Std && people.size() == 1;
            // A single-person extract walks the whole form, so events outside its ЗЛ are read as
            // well.
            Career career = careerIn(whole ? form : *zl, employer);
            bool added = false;
            // careers[i] is paired with book.persons[i]: a person new to the index adds a career,
            // and a known person's parts are appended to careers[at].
            const size_t at = index.add(book.persons, std::move(person), added);
            if (added) {
                careers.push_back(std::move(career));
                continue;
            }
            Career &into = careers[at];
            for (Event &e : career.events)
                into.events.push_back(std::move(e));
            for (StatedPeriod &p : career.insured)
                into.insured.push_back(std::move(p));
            for (StatedPeriod &p : career.worked)
                into.worked.push_back(std::move(p));
        }
        // Periods are made only after every part of each person has been merged.
        for (size_t i = 0; i < careers.size(); ++i)
            MakePeriods(std::move(careers[i]), book.persons[i]);

        if (book.kind == FileKind::Std)
            addNamedEmployers(book);
    }

    // An extract names its employers per event and period.
    static void addNamedEmployers(WorkBook &book)
    {
        // Seeding with the filing's own employers keeps them from being listed twice. Names are
        // then added in order of first appearance, without registration number or ИНН, and blank
        // names are skipped.
        QSet<QString> seen;
        for (const Employer &e : book.employers)
            seen.insert(e.name);
        for (const Person &person : book.persons) {
            for (const ProposedPeriod &p : person.periods) {
                if (!p.employer.isEmpty() && !seen.contains(p.employer)) {
                    seen.insert(p.employer);
                    book.employers.push_back({ p.employer, {}, {} });
                }
            }
        }
    }

    // Used only to name the file in a ReadError.
    QString fFile;
};

} // namespace

ReadResult ReadXml(const QString &text, const QString &fileName)
{
    // A fresh reader is made for each call, so nothing carries over from one file to the next.
    return XmlReader(fileName).read(text);
}

} // namespace importer
