#pragma once

// Data folders for the benchmarks, made as years of use leave them: the
// change log on, superseded versions and deletions kept, each employee's
// period versions scattered through the file (hired, the work book's
// periods typed in; later periods, corrections, marks and deletions added
// years after, at the end of the file), Cyrillic names and places in the
// code page, 5 to 15 periods an employee, some still open. A second layout
// keeps the old benchmarks' data: every employee's periods together, one
// version each. Both are made from a fixed seed.

#include "store/packetWriter.h"
#include "store/startup.h"
#include "store/uDM.h"
#include "support/openTables.h"

#include "platform/clock.h"
#include "platform/codePage.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace bench {

enum class Layout {
    Scattered, // years of edits: each employee's versions spread through the file
    Compact, // each employee's periods together, no history
};

// The two tables' packets as the files hold them.
struct StoreData {
    store::Packet emp;
    store::Packet exp;
    int employees = 0; // ever entered, deleted ones too
};

namespace detail {

// Picks one of a list.
template <class T, size_t N> const T &Pick(std::mt19937 &rng, const T (&list)[N])
{
    return list[rng() % N];
}

// A person's name in the code page: surname, first name, patronymic.
inline std::array<QByteArray, 3> PersonName(std::mt19937 &rng)
{
    static const char16_t *const ovSurnames[] = { u"Иванов", u"Петров", u"Кузнецов", u"Смирнов", u"Попов",
        u"Васильев", u"Соколов", u"Михайлов", u"Новиков", u"Фёдоров", u"Морозов", u"Волков", u"Алексеев",
        u"Лебедев", u"Семёнов", u"Егоров", u"Павлов", u"Козлов", u"Степанов", u"Николаев", u"Орлов",
        u"Андреев", u"Макаров", u"Никитин", u"Захаров", u"Зайцев", u"Соловьёв", u"Борисов", u"Яковлев",
        u"Григорьев", u"Романов", u"Воробьёв", u"Сергеев", u"Тимофеев", u"Белоусов", u"Черемисинов" };
    static const char16_t *const skySurnames[] = { u"Константинопольск", u"Преображенск", u"Вознесенск",
        u"Рождественск", u"Покровск", u"Успенск", u"Богоявленск", u"Крестовоздвиженск", u"Ковальск" };
    static const char16_t *const maleNames[] = { u"Александр", u"Сергей", u"Владимир", u"Дмитрий", u"Андрей",
        u"Алексей", u"Николай", u"Михаил", u"Евгений", u"Константин", u"Вячеслав", u"Станислав", u"Григорий",
        u"Анатолий", u"Пётр", u"Иван" };
    static const char16_t *const femaleNames[]
        = { u"Елена", u"Татьяна", u"Ольга", u"Наталья", u"Ирина", u"Светлана", u"Екатерина", u"Анастасия",
              u"Людмила", u"Валентина", u"Маргарита", u"Антонина", u"Мария", u"Анна" };
    // Father's name stems: + "ович"/"овна" or "евич"/"евна".
    static const std::pair<const char16_t *, bool> fathers[]
        = { { u"Александр", true }, { u"Серге", false }, { u"Владимир", true }, { u"Дмитри", false },
              { u"Андре", false }, { u"Алексе", false }, { u"Никола", false }, { u"Михайл", true },
              { u"Евгень", false }, { u"Константин", true }, { u"Вячеслав", true }, { u"Станислав", true },
              { u"Григорь", false }, { u"Анатоль", false }, { u"Иван", true }, { u"Пётр", true } };
    const bool female = rng() % 2 == 0;
    QString surname;
    if (rng() % 5 == 0)
        surname = QString::fromUtf16(Pick(rng, skySurnames)) + (female ? u"ая"_s : u"ий"_s);
    else
        surname = QString::fromUtf16(Pick(rng, ovSurnames)) + (female ? u"а"_s : QString());
    const QString first = QString::fromUtf16(female ? Pick(rng, femaleNames) : Pick(rng, maleNames));
    const auto &[father, ov] = Pick(rng, fathers);
    const QString middle = QString::fromUtf16(father)
        + (ov ? (female ? u"овна"_s : u"ович"_s) : (female ? u"евна"_s : u"евич"_s));
    return { platform::ToAnsi(surname), platform::ToAnsi(first), platform::ToAnsi(middle) };
}

// A place of work as clerks type them, in the code page.
inline QByteArray Place(std::mt19937 &rng)
{
    static const char16_t *const forms[] = { u"ООО", u"ОАО", u"ЗАО", u"АО", u"ПАО", u"ФГУП", u"МУП" };
    static const char16_t *const regions[] = { u"Северная", u"Южная", u"Уральская", u"Сибирская", u"Волжская",
        u"Среднерусская", u"Дальневосточная", u"Константинопольская" };
    static const char16_t *const trades[] = { u"металлургическая", u"строительная", u"транспортная",
        u"энергетическая", u"торговая", u"машиностроительная", u"нефтегазовая", u"текстильная" };
    static const char16_t *const bodies[] = { u"компания", u"корпорация", u"группа", u"фабрика" };
    static const char16_t *const jobs[] = { u"инженер-технолог", u"слесарь-ремонтник 4 разряда", u"бухгалтер",
        u"мастер участка", u"начальник отдела кадров", u"водитель", u"кладовщик" };
    QString place;
    switch (rng() % 4) {
    case 0:
        place = u"Средняя общеобразовательная школа № %1, учитель"_s.arg(1 + rng() % 120);
        break;
    case 1:
        place = u"Городская клиническая больница № %1"_s.arg(1 + rng() % 60);
        break;
    default:
        place = QString::fromUtf16(Pick(rng, forms)) + u" «"_s + QString::fromUtf16(Pick(rng, regions)) + u' '
            + QString::fromUtf16(Pick(rng, trades)) + u' ' + QString::fromUtf16(Pick(rng, bodies)) + u"», "_s
            + QString::fromUtf16(Pick(rng, jobs));
    }
    return platform::ToAnsi(place);
}

// Adds row versions to a packet the way a table stores its changes.
class Versions {
public:
    explicit Versions(store::Packet &packet)
        : m_p(packet)
    {
    }
    qint64 nextId() { return m_nextId++; }
    // The new row's number.
    quint32 insert(std::vector<store::PacketValue> values)
    {
        m_p.rows.push_back({ store::RowInserted, std::move(values) });
        const auto row = quint32(m_p.rows.size());
        m_p.changeLog.push_back({ row, 0, store::RowInserted });
        return row;
    }
    const std::vector<store::PacketValue> &values(quint32 row) const { return m_p.rows[row - 1].values; }
    quint32 edit(quint32 row, std::vector<store::PacketValue> values)
    {
        quint8 &old = m_p.rows[row - 1].state;
        old |= store::RowSuperseded;
        const quint8 state = store::RowModified | (old & store::RowInserted);
        m_p.rows.push_back({ state, std::move(values) });
        const auto newRow = quint32(m_p.rows.size());
        m_p.changeLog.push_back({ newRow, row, store::RowModified });
        return newRow;
    }
    void remove(quint32 row)
    {
        m_p.rows[row - 1].state |= store::RowDeleted;
        m_p.changeLog.push_back({ row, 0, store::RowDeleted });
    }
    void finish() { m_p.autoIncValue = m_nextId; }

private:
    store::Packet &m_p;
    qint64 m_nextId = 1;
};

} // namespace detail

// `employees` employees with their periods, deterministic for a seed.
inline StoreData MakeStore(int employees, Layout layout, unsigned seed = 1995)
{
    using store::PacketDate;
    using store::PacketValue;
    StoreData data;
    data.employees = employees;
    {
        store::Tdm dm;
        testsupport::OpenTables(dm);
        data.emp.columns = dm.Emp.toPacket().columns;
        data.exp.columns = dm.Exp.toPacket().columns;
    }
    std::mt19937 rng(seed);
    detail::Versions emp(data.emp);
    detail::Versions exp(data.exp);

    // Every change is an event at a moment of the store's years of use; the
    // files hold them in the order they happened.
    enum Kind { HireEmployee, AddPeriod, EditPeriod, DeletePeriod, RenameEmployee, DeleteEmployee };
    struct Event {
        qint64 at;
        Kind kind;
        int employee;
        int period;
    };
    struct Career {
        std::vector<std::vector<PacketValue>> periods; // as finally entered
        std::vector<quint32> rows; // each period's current row, 0 before it is added or after deletion
        quint32 row = 0; // the employee's current row
        qint64 id = 0;
    };
    std::vector<Career> careers { size_t(employees) };
    std::vector<Event> events;
    constexpr qint64 kYears = 25 * 365;
    const qint32 firstBegin = platform::DayFromDate(QDate(1965, 1, 1));
    const bool scattered = layout == Layout::Scattered;
    for (int e = 0; e < employees; ++e) {
        const qint64 hired = scattered ? qint64(rng() % kYears) : e;
        const int count = 5 + int(rng() % 11);
        Career &c = careers[size_t(e)];
        qint32 day = firstBegin + qint32(rng() % (40 * 365));
        for (int p = 0; p < count; ++p) {
            const qint32 length = 60 + qint32(rng() % 2400);
            const bool open = p == count - 1 && rng() % 3 == 0;
            c.periods.push_back({ PacketValue(), PacketValue(), detail::Place(rng), PacketDate { day },
                open ? PacketValue() : PacketValue(PacketDate { day + length }), rng() % 20 != 0,
                rng() % 2 == 0, rng() % 5 != 0, rng() % 10 != 0 });
            day += length + 1 + qint32(rng() % 200);
        }
        c.rows.assign(size_t(count), 0);
        events.push_back({ hired * 16, HireEmployee, e, 0 });
        // The work book's periods with the hiring, the later ones as they come.
        const int atHiring = scattered ? std::max(1, count - 1 - int(rng() % 5)) : count;
        for (int p = 0; p < count; ++p) {
            const qint64 at = p < atHiring ? hired : hired + 1 + qint64(rng() % qint64(kYears));
            events.push_back({ at * 16 + 1, AddPeriod, e, p });
            if (!scattered)
                continue;
            // Corrections and marks, now and then a second one, years later.
            for (int edits = rng() % 3 == 0 ? 1 + int(rng() % 2) : 0; edits > 0; --edits)
                events.push_back({ (at + 1 + qint64(rng() % kYears)) * 16 + 2, EditPeriod, e, p });
            if (rng() % 25 == 0)
                events.push_back({ (at + 1 + qint64(rng() % kYears)) * 16 + 3, DeletePeriod, e, p });
        }
        if (scattered && rng() % 20 == 0)
            events.push_back({ (hired + 1 + qint64(rng() % kYears)) * 16 + 4, RenameEmployee, e, 0 });
        if (scattered && rng() % 50 == 0)
            events.push_back({ (hired + 1 + qint64(rng() % kYears)) * 16 + 5, DeleteEmployee, e, 0 });
    }
    std::stable_sort(
        events.begin(), events.end(), [](const Event &a, const Event &b) { return a.at < b.at; });

    std::vector<bool> deleted(size_t(employees), false);
    for (const Event &ev : events) {
        Career &c = careers[size_t(ev.employee)];
        if (deleted[size_t(ev.employee)])
            continue;
        switch (ev.kind) {
        case HireEmployee: {
            const auto name = detail::PersonName(rng);
            c.id = emp.nextId();
            c.row = emp.insert({ c.id, name[1], name[0], name[2] });
            break;
        }
        case AddPeriod: {
            std::vector<PacketValue> values = c.periods[size_t(ev.period)];
            values[0] = exp.nextId();
            values[1] = c.id;
            // A period still under way when it was entered is closed by a later edit.
            if (scattered && rng() % 4 == 0)
                values[4] = PacketValue();
            c.rows[size_t(ev.period)] = exp.insert(std::move(values));
            break;
        }
        case EditPeriod: {
            quint32 &row = c.rows[size_t(ev.period)];
            if (row == 0)
                break;
            std::vector<PacketValue> values = exp.values(row);
            const std::vector<PacketValue> &final = c.periods[size_t(ev.period)];
            switch (rng() % 3) {
            case 0: // the end as it finally is, or a corrected place
                values[4] = final[4];
                values[2] = detail::Place(rng);
                break;
            case 1:
                values[8] = !std::get<bool>(values[8]);
                break;
            default:
                values[7] = !std::get<bool>(values[7]);
                values[4] = final[4];
            }
            row = exp.edit(row, std::move(values));
            break;
        }
        case DeletePeriod:
            if (quint32 &row = c.rows[size_t(ev.period)]; row != 0) {
                exp.remove(row);
                row = 0;
            }
            break;
        case RenameEmployee: {
            std::vector<PacketValue> values = emp.values(c.row);
            values[2] = detail::PersonName(rng)[0]; // a new surname
            c.row = emp.edit(c.row, std::move(values));
            break;
        }
        case DeleteEmployee:
            for (quint32 &row : c.rows) {
                if (row != 0)
                    exp.remove(row);
                row = 0;
            }
            emp.remove(c.row);
            deleted[size_t(ev.employee)] = true;
            break;
        }
    }
    emp.finish();
    exp.finish();
    return data;
}

// Employees that give about `versions` period row versions in the layout.
inline int EmployeesFor(int versions, Layout layout)
{
    // 10 periods an employee on average; scattered, about 13.5 versions.
    return layout == Layout::Scattered ? std::max(1, versions * 2 / 27) : std::max(1, versions / 10);
}

// Writes the store's two data files into dir/BASE.
inline void WriteStoreFiles(const QString &dir, const StoreData &data)
{
    QDir().mkpath(dir + u"/BASE"_s);
    for (auto [packet, name] :
        { std::pair { &data.emp, u"Employees.xml"_s }, { &data.exp, u"Experience_v2.xml"_s } }) {
        QFile f(dir + u"/BASE/"_s + name);
        if (!f.open(QIODevice::WriteOnly) || f.write(store::WritePacket(*packet)) < 0)
            qFatal("cannot write the benchmark's data files");
    }
}

// A store of `employees` employees in the layout, opened from its files
// as the program opens them; made once a size and layout.
inline store::Tdm &LoadedStore(int employees, Layout layout)
{
    struct Loaded {
        QTemporaryDir dir;
        store::Tdm dm;
    };
    static std::map<std::pair<int, Layout>, std::unique_ptr<Loaded>> stores;
    auto &slot = stores[{ employees, layout }];
    if (!slot) {
        slot = std::make_unique<Loaded>();
        WriteStoreFiles(slot->dir.path(), MakeStore(employees, layout));
        if (!store::StartStore(slot->dm, slot->dir.path()).ok())
            qFatal("the benchmark's store did not open");
        slot->dm.Emp.first();
    }
    return slot->dm;
}

} // namespace bench

// Writes into dir/BASE the files of about `periods` period row versions.
inline void WriteStore(const QString &dir, int periods, bench::Layout layout = bench::Layout::Scattered)
{
    bench::WriteStoreFiles(dir, bench::MakeStore(bench::EmployeesFor(periods, layout), layout));
}

// A temporary program folder with such a store.
struct Folder {
    QTemporaryDir dir;
    explicit Folder(int periods, bench::Layout layout = bench::Layout::Scattered)
    {
        WriteStore(dir.path(), periods, layout);
    }
};
