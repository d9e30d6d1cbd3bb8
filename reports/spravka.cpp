#include "reports/spravka.h"

#include "core/serviceReach.h"
#include "reports/paper.h"
#include "reports/timeline.h"
#include "store/columns.h"
#include "store/settings.h"
#include "store/uDM.h"

#include <QFontMetricsF>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <cmath>

using namespace Qt::StringLiterals;

namespace reports {

namespace {

QString LengthText(const std::optional<core::Totals> &length)
{
    return length ? QString::fromStdString(core::TotalsText(*length)) : u"—"_s;
}

QString KindsText(const store::PeriodRow &row)
{
    static const QString names[] = { u"трудовой"_s, u"страховой"_s, u"непрерывный"_s };
    QStringList kinds;
    for (size_t k = 0; k < std::size(store::kKinds); ++k) {
        if (row.countsIn(store::kKinds[k]))
            kinds << names[k];
    }
    return kinds.isEmpty() ? u"—"_s : kinds.join(u'\n');
}

// The day on which the insurance service reaches `years`, as the
// certificate says it.
QString ReachText(const std::vector<core::TRExp> &insurance, std::int32_t years, qint32 refDay)
{
    std::optional<std::int32_t> day;
    try {
        day = core::DayReaching(insurance, years);
    } catch (const std::length_error &) {
        return u"—"_s;
    }
    if (!day)
        return u"не будет достигнуто"_s;
    if (*day <= refDay)
        return u"достигнуто "_s + DateText(*day);
    return u"будет достигнуто "_s + DateText(*day) + u" (при продолжении работы)"_s;
}

// The longest file name: 255 bytes on Linux file systems, where names are
// UTF-8 (Windows counts 255 UTF-16 units, which such a name never exceeds),
// less the ".XXXXXX" of the temporary file beside it through which a save
// replaces an older file of that name.
constexpr qsizetype kMaxFileNameBytes = 255 - 7;

class Writer {
public:
    explicit Writer(QTextDocument &doc)
        : fCursor(&doc)
    {
    }

    // A paragraph of its own; the first one takes the document's first block.
    void paragraph(const QString &text, Qt::Alignment align = Qt::AlignLeft, bool bold = false,
        qreal points = 11, qreal spaceBefore = 0)
    {
        QTextBlockFormat block;
        block.setAlignment(align);
        block.setTopMargin(spaceBefore);
        QTextCharFormat chars;
        chars.setFont(PaperFont(points));
        chars.setFontWeight(bold ? QFont::Bold : QFont::Normal);
        if (fFirst) {
            fCursor.setBlockFormat(block);
            fCursor.setBlockCharFormat(chars);
            fFirst = false;
        } else {
            fCursor.insertBlock(block, chars);
        }
        fCursor.insertText(text, chars);
    }

    QTextCursor &cursor() { return fCursor; }

private:
    QTextCursor fCursor;
    bool fFirst = true;
};

void WritePeriods(Writer &out, const std::vector<store::PeriodRow> &rows, qint32 refDay)
{
    static const QString titles[] = { u"№"_s, u"Место работы"_s, u"Принят"_s, u"Уволен"_s, u"Виды стажа"_s,
        u"В расчёте"_s, u"Стаж периода"_s };
    constexpr int columns = int(std::size(titles));
    constexpr qreal padding = 4;

    QTextCharFormat head;
    head.setFont(PaperFont(10));
    head.setFontWeight(QFont::Bold);
    QTextCharFormat counted;
    counted.setFont(PaperFont(10));
    // Periods left out of the calculation stand apart: grey, slanted, shaded.
    QTextCharFormat notCounted = counted;
    notCounted.setForeground(QColor(0x70, 0x70, 0x70));
    notCounted.setFontItalic(true);

    // Both date columns are as wide as the widest date, and the widest line
    // of an open end, in any of the looks (slanted letters are wider), so
    // that no date wraps; the other columns share the rest of the line.
    const QFontMetricsF metrics[] = { QFontMetricsF(counted.font(), PointDevice()),
        QFontMetricsF(notCounted.font(), PointDevice()), QFontMetricsF(head.font(), PointDevice()) };
    qreal dateWidth = 0;
    for (const QFontMetricsF &m : metrics) {
        for (const QString &text : { u"88.88.8888"_s, u"по настоящее"_s, u"время"_s })
            dateWidth = std::max(dateWidth, m.horizontalAdvance(text));
    }
    // The rules and a point to spare, in per cent of the line on the page
    // the certificate is laid out for.
    const qreal lineWidth = A4PageLayout().paintRect(QPageLayout::Point).width();
    const qreal datePercent = (std::ceil(dateWidth) + 2 * padding + 2) * 100 / lineWidth;
    // A period's length may take two lines, a date never.
    const qreal widths[] = { 4, 47 - 2 * datePercent, datePercent, datePercent, 15, 11, 23 };

    QTextTableFormat format = RuledTableFormat(padding);
    QList<QTextLength> constraints;
    for (qreal w : widths)
        constraints << QTextLength(QTextLength::PercentageLength, w);
    format.setColumnWidthConstraints(constraints);

    QTextCursor &cursor = out.cursor();
    QTextTable *table = cursor.insertTable(int(rows.size()) + 1, columns, format);

    auto put
        = [&](int row, int column, const QString &text, const QTextCharFormat &chars, Qt::Alignment align) {
              QTextTableCell cell = table->cellAt(row, column);
              QTextCursor at = cell.firstCursorPosition();
              QTextBlockFormat block;
              block.setAlignment(align);
              at.setBlockFormat(block);
              // Line breaks within a cell become paragraphs of the same look.
              const QStringList lines = text.split(u'\n');
              for (qsizetype i = 0; i < lines.size(); ++i) {
                  if (i > 0)
                      at.insertBlock(block, chars);
                  at.insertText(lines[i], chars);
              }
          };

    for (int c = 0; c < columns; ++c)
        put(0, c, titles[c], head, Qt::AlignCenter);

    for (size_t i = 0; i < rows.size(); ++i) {
        const store::PeriodRow &p = rows[i];
        const int r = int(i) + 1;
        const QTextCharFormat &chars = p.chk ? counted : notCounted;
        put(r, 0, QString::number(r), chars, Qt::AlignRight);
        put(r, 1, p.place, chars, Qt::AlignLeft);
        put(r, 2, p.begin ? DateText(*p.begin) : QString(), chars, Qt::AlignCenter);
        put(r, 3, p.end ? DateText(*p.end) : u"по настоящее\nвремя"_s, chars, Qt::AlignCenter);
        put(r, 4, KindsText(p), chars, Qt::AlignLeft);
        put(r, 5, p.chk ? u"да"_s : u"нет"_s, chars, Qt::AlignCenter);
        put(r, 6, LengthText(store::PeriodLength(p, refDay)), chars, Qt::AlignLeft);
        if (!p.chk) {
            for (int c = 0; c < columns; ++c) {
                QTextTableCell cell = table->cellAt(r, c);
                QTextCharFormat shade = cell.format();
                shade.setBackground(QColor(0xee, 0xee, 0xee));
                cell.setFormat(shade);
            }
        }
    }
    cursor.movePosition(QTextCursor::End);
}

// A line left for the pen, with what belongs on it in small type below.
const QString kBlank = u"__________________________"_s;

// The issuer above the title: the organisation's name, ИНН and address, or
// a line for them when none was entered.
void WriteIssuer(Writer &out, const SpravkaIssuer &issuer)
{
    if (issuer.organisation.isEmpty()) {
        out.paragraph(kBlank + kBlank, Qt::AlignLeft, false, 11);
        out.paragraph(u"(наименование организации)"_s, Qt::AlignLeft, false, 8);
    } else {
        out.paragraph(issuer.organisation, Qt::AlignLeft, true, 11);
    }
    if (!issuer.inn.isEmpty())
        out.paragraph(u"ИНН "_s + issuer.inn, Qt::AlignLeft, false, 10, 2);
    if (!issuer.address.isEmpty())
        out.paragraph(issuer.address, Qt::AlignLeft, false, 10, 2);
}

// The signer's position, the line for the signature and the signer's name,
// each captioned below; what was not entered is left for the pen.
void WriteSignature(Writer &out, const SpravkaIssuer &issuer)
{
    QTextTableFormat format;
    format.setBorderStyle(QTextFrameFormat::BorderStyle_None);
    format.setBorder(0);
    format.setCellPadding(1);
    format.setCellSpacing(0);
    format.setTopMargin(28);
    format.setColumnWidthConstraints({ QTextLength(QTextLength::PercentageLength, 30),
        QTextLength(QTextLength::PercentageLength, 30), QTextLength(QTextLength::PercentageLength, 40) });
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    QTextTable *table = out.cursor().insertTable(2, 3, format);
    QTextCharFormat text;
    text.setFont(PaperFont(11));
    QTextCharFormat name = text;
    name.setFontUnderline(true);
    QTextCharFormat caption;
    caption.setFont(PaperFont(8));
    const bool named = !issuer.signerName.isEmpty();
    const struct {
        int row, column;
        QString text;
        const QTextCharFormat &chars;
    } cells[] = {
        { 0, 0, issuer.signerPosition.isEmpty() ? u"Ответственное лицо"_s : issuer.signerPosition, text },
        { 0, 1, u"__________________"_s, text },
        { 0, 2, named ? issuer.signerName : kBlank, named ? name : text },
        { 1, 1, u"(подпись)"_s, caption },
        { 1, 2, u"(расшифровка подписи)"_s, caption },
    };
    for (const auto &cell : cells) {
        QTextCursor at = table->cellAt(cell.row, cell.column).firstCursorPosition();
        QTextBlockFormat block;
        block.setAlignment(cell.column == 0 ? Qt::AlignLeft : Qt::AlignHCenter);
        at.setBlockFormat(block);
        at.insertText(cell.text, cell.chars);
    }
    out.cursor().movePosition(QTextCursor::End);
}

} // namespace

SpravkaIssuer SpravkaIssuer::From(const store::Settings &settings)
{
    return { settings.value(store::Settings::kOrganisation), settings.value(store::Settings::kInn),
        settings.value(store::Settings::kAddress), settings.value(store::Settings::kSignerPosition),
        settings.value(store::Settings::kSignerName) };
}

std::optional<SpravkaEmployee> SpravkaEmployee::Current(store::Tdm &dm)
{
    if (dm.Emp.fieldByName(store::col::Id).isNull())
        return std::nullopt;
    return SpravkaEmployee { dm.Emp.fieldByName(store::col::LName).asString(),
        dm.Emp.fieldByName(store::col::FName).asString(), dm.Emp.fieldByName(store::col::MName).asString(),
        store::ReadPeriods(dm.Exp) };
}

std::unique_ptr<QTextDocument> MakeSpravka(
    const SpravkaEmployee &employee, qint32 refDay, qint32 issueDay, const SpravkaIssuer &issuer)
{
    auto doc = std::make_unique<QTextDocument>();
    const QString title = u"Справка о стаже работника"_s;
    doc->setMetaInformation(QTextDocument::DocumentTitle, title);
    doc->setDefaultFont(PaperFont(11));
    doc->setDocumentMargin(0);

    QStringList name;
    for (const QString *part : { &employee.lastName, &employee.firstName, &employee.middleName }) {
        const QString text = part->trimmed();
        if (!text.isEmpty())
            name << text;
    }

    const std::vector<store::PeriodRow> &rows = employee.periods;
    const std::optional<store::KindTotals> totals = store::TotalsOnDay(rows, refDay);

    Writer out(*doc);
    WriteIssuer(out, issuer);
    out.paragraph(title, Qt::AlignHCenter, true, 14, 24);
    out.paragraph(name.join(u' '), Qt::AlignHCenter, true, 12, 10);
    out.paragraph(u"по состоянию на "_s + DateText(refDay), Qt::AlignHCenter, false, 11, 4);

    WritePeriods(out, rows, refDay);
    if (std::any_of(rows.begin(), rows.end(), [](const store::PeriodRow &p) { return !p.chk; }))
        out.paragraph(u"Периоды, не отмеченные для расчёта, выделены серым и в итоги не входят."_s,
            Qt::AlignLeft, false, 9, 4);
    if (!rows.empty()) {
        // The same periods on a time axis, drawn as the calculation window
        // draws them.
        out.paragraph(QString(), Qt::AlignLeft, false, 11, 10);
        InsertTimelineFigure(out.cursor(), MakeTimeline(rows, refDay), 130, 7);
        out.paragraph(
            u"На шкале: под периодами — отрезки, которые складываются в стаж, и перерывы между ними; "
            u"двойная штриховка — дни, покрытые несколькими периодами (считаются один раз); "
            u"серые штрихованные — периоды, не отмеченные для расчёта; стрелка — период не закончен."_s,
            Qt::AlignLeft, false, 8, 2);
    }

    const QStringList itog = store::Tdm::ItogLines(store::ItogOf(totals));
    for (qsizetype i = 0; i < itog.size(); ++i)
        out.paragraph(itog[i], Qt::AlignLeft, i == 0, 11, i == 0 ? 14 : 2);

    // Without totals (no period, or a failed calculation) the summary shows
    // no figures, and nor does the certificate: no share, no days.
    const std::vector<core::TRExp> insurance = store::MarkedIntervals(rows, store::Kind::STS);
    const QString sickPay = totals
        ? store::SickPayText((*totals)[size_t(store::Kind::STS)], store::SickPayWording::Full)
        : u"—"_s;
    out.paragraph(u"Пособие по временной нетрудоспособности по страховому стажу: "_s + sickPay + u"."_s,
        Qt::AlignLeft, false, 11, 14);
    for (const std::int32_t years : core::SickPayYears)
        out.paragraph(u"  "_s + YearsText(years) + u" страхового стажа: "_s
                + (totals ? ReachText(insurance, years, refDay) : u"—"_s),
            Qt::AlignLeft, false, 11, 2);

    out.paragraph(u"Дата выдачи: "_s + DateText(issueDay), Qt::AlignLeft, false, 11, 28);
    WriteSignature(out, issuer);
    out.paragraph(u"М. П."_s, Qt::AlignLeft, false, 11, 20);
    return doc;
}

QString SpravkaFileName(const QString &lastName, qint32 refDay)
{
    // Characters no file name may hold, on Linux or on Windows, and a half
    // of a surrogate pair, which no encoding can write, become "_".
    const QString trimmed = lastName.trimmed();
    QString surname;
    surname.reserve(trimmed.size());
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        const QChar c = trimmed[i];
        if (c.isHighSurrogate() && i + 1 < trimmed.size() && trimmed[i + 1].isLowSurrogate()) {
            surname += c;
            surname += trimmed[++i];
        } else if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.isSurrogate()
            || u"\\/:*?\"<>|"_s.contains(c)) {
            surname += u'_';
        } else {
            surname += c;
        }
    }
    const QString prefix = u"Справка_"_s;
    const QString suffix = u'_' + DateText(refDay) + u".pdf"_s;
    // A name longer than the file system takes could not be saved: the
    // surname gives way, cut between two characters as the reader sees them.
    const qsizetype room = kMaxFileNameBytes - (prefix + suffix).toUtf8().size();
    if (surname.toUtf8().size() > room) {
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, surname);
        qsizetype fits = 0;
        qsizetype bytes = 0;
        for (qsizetype at = characters.toNextBoundary(); at > 0; at = characters.toNextBoundary()) {
            bytes += QStringView(surname).sliced(fits, at - fits).toUtf8().size();
            if (bytes > room)
                break;
            fits = at;
        }
        surname.truncate(fits);
    }
    return prefix + surname + suffix;
}

} // namespace reports
