/*
 * A date editor that collects the digits typed into one day, month or year section itself instead
 * of leaving them to QDateEdit's parsing. Digits wait in fPending, drawn by showPending, until the
 * section is complete or the user moves, clicks, scrolls, leaves or presses a command key; commit
 * then writes them into the date through withField. setFormat must run first, since the fFields
 * list it builds is what typing and navigation index. A day the month cannot hold is clamped but
 * remembered, and noteCorrection flags the field until a date arrives another way.
 */
#include "widgets/typedDateEdit.h"

#include "platform/clock.h"
#include "platform/locale.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolTip>

#include <algorithm>

namespace widgets {

namespace {

using Token = DateFormatToken;

// Characters that end a section besides the format's own separators.
const QString kSeparators = QStringLiteral(".,/- ");

// Splits a display format into tokens: runs of d, M or y become Day, Month or Year, other
// characters and quoted text become literals, and neighbouring literals merge. Example:
// "dd.MM.yyyy" gives dd, ".", MM, ".", yyyy.
QList<Token> SplitFormat(const QString &format)
{
    QList<Token> tokens;
    auto addLiteral = [&tokens](const QString &text) {
        if (!tokens.isEmpty() && tokens.back().literal)
            tokens.back().format += text;
        else
            tokens.append({ Token::Other, text, true });
    };
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            const qsizetype end = format.indexOf(u'\'', i + 1);
            const qsizetype stop = end < 0 ? format.size() : end;
            addLiteral(i + 1 == stop ? QStringLiteral("'") : format.mid(i + 1, stop - i - 1));
            i = stop + 1;
            continue;
        }
        if (c != u'd' && c != u'M' && c != u'y') {
            addLiteral(QString(c));
            ++i;
            continue;
        }
        qsizetype run = i;
        while (run < format.size() && format.at(run) == c)
            ++run;
        const qsizetype length = run - i;
        Token::Kind kind = Token::Other;
        if (c == u'y')
            kind = Token::Year;
        else if (c == u'M')
            kind = Token::Month;
        else if (length <= 2)
            kind = Token::Day; // ddd and dddd are week day names
        tokens.append({ kind, format.mid(i, length), false });
        i = run;
    }
    return tokens;
}

QDateTimeEdit::Section SectionOf(Token::Kind kind)
{
    switch (kind) {
    case Token::Day:
        return QDateTimeEdit::DaySection;
    case Token::Month:
        return QDateTimeEdit::MonthSection;
    case Token::Year:
        return QDateTimeEdit::YearSection;
    case Token::Other:
        break;
    }
    return QDateTimeEdit::NoSection;
}

// A year typed with one or two digits falls within the hundred years that
// begin 80 years before the current one: 90 is 1990 and 25 is 2025 in 2026.
// Hiring dates lie in the past and dismissals a few years ahead at most.
int FullYear(int lastDigits)
{
    const int first = platform::DateFromDay(platform::Today()).year() - 80;
    // lastDigits - first is negative here and C++'s % keeps the sign, so the +100 and second %
    // bring the offset into 0..99: with first 1946, 25 gives -21, then 79, and 1946 + 79 = 2025.
    return first + ((lastDigits - first) % 100 + 100) % 100;
}

} // namespace

TypedDateEdit::TypedDateEdit(QWidget *parent)
    : QDateEdit(parent)
{
    lineEdit()->installEventFilter(this);
    // A date set by the program or picked in the calendar is a real day.
    connect(this, &QDateEdit::dateChanged, this, [this] {
        // commit sets fCommitting around its own setDate, so only dates from elsewhere clear the
        // correction.
        if (fPendingField < 0 && !fCommitting)
            setCorrection(QString());
    });
}

void TypedDateEdit::setFormat(const QString &format)
{
    setDisplayFormat(format);
    fTokens = SplitFormat(format);
    fFields.clear();
    // fFields holds the token index of each date section in display order; week-day names are not
    // fields.
    for (qsizetype i = 0; i < fTokens.size(); ++i) {
        if (SectionOf(fTokens.at(i).kind) != NoSection)
            fFields.append(int(i));
    }
    // The format's literal text also ends a section, so its own separator advances as '.' does.
    fSeparators = kSeparators;
    for (const Token &token : std::as_const(fTokens)) {
        if (token.literal)
            fSeparators += token.format;
    }
}

void TypedDateEdit::watchCalendar()
{
    // The popup's parts get this filter so Alt+Up or Alt+Down pressed inside the calendar reaches
    // eventFilter.
    if (QCalendarWidget *calendar = calendarWidget()) {
        calendar->installEventFilter(this);
        for (QWidget *part : calendar->findChildren<QWidget *>())
            part->installEventFilter(this);
    }
}

void TypedDateEdit::openCalendar()
{
    // Committing first lets the calendar open on the typed date.
    commit();
    watchCalendar();
    QStyleOptionComboBox option;
    option.initFrom(this);
    option.editable = true;
    option.subControls = QStyle::SC_All;
    const QPoint arrow
        = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this).center();
    // QDateEdit opens its popup on a left press over the arrow, so a press at the arrow's centre
    // is built and handed to its handler.
    QMouseEvent press(
        QEvent::MouseButtonPress, arrow, mapToGlobal(arrow), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QDateEdit::mousePressEvent(&press);
}

void TypedDateEdit::forgetTyping()
{
    fPendingField = -1;
    fPending.clear();
    fTypedDay = 0;
    fJustMoved = false;
}

bool TypedDateEdit::event(QEvent *event)
{
    // A shortcut of the window (Ctrl+R recalculates) reads the date:
    // let it see what was typed.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // ShortcutOverride arrives before the shortcut fires, so committing here updates the date
        // in time; only keys with Ctrl, Alt or Meta and function keys commit.
        if ((key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            || (key->key() >= Qt::Key_F1 && key->key() <= Qt::Key_F35))
            commit();
    }
    return QDateEdit::event(event);
}

bool TypedDateEdit::eventFilter(QObject *watched, QEvent *event)
{
    // A click elsewhere in the text keeps the typed digits instead of losing them to the new
    // selection.
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonPress)
        commit();
    if (event->type() == QEvent::KeyPress && watched != lineEdit()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() == Qt::AltModifier && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            // Closes as F4 does: the day moved to in it is already the value.
            if (QCalendarWidget *calendar = calendarWidget())
                calendar->window()->hide();
            return true;
        }
    }
    return QDateEdit::eventFilter(watched, event);
}

void TypedDateEdit::keyPressEvent(QKeyEvent *event)
{
    // Taken and cleared at once, so only the key right after an automatic move sees it.
    const bool justMoved = std::exchange(fJustMoved, false);
    // The calendar keys of the system's picker.
    const bool altArrow = event->modifiers() == Qt::AltModifier
        && (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up);
    if ((event->key() == Qt::Key_F4 && event->modifiers() == Qt::NoModifier) || altArrow) {
        openCalendar();
        return;
    }
    const Qt::KeyboardModifiers commandKeys = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (event->modifiers() & commandKeys) {
        commit();
        QDateEdit::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End: {
        // Read before commit, which clears the pending field that currentField would report.
        const int field = currentField();
        commit();
        const int last = int(fFields.size()) - 1;
        int to = field + (event->key() == Qt::Key_Left ? -1 : 1);
        if (event->key() == Qt::Key_Home)
            to = 0;
        else if (event->key() == Qt::Key_End)
            to = last;
        selectField(std::clamp(to, 0, last));
        return;
    }
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        // Erases the last pending digit; with nothing pending the key is swallowed, so it never
        // clears a committed section.
        if (fPendingField >= 0) {
            fPending.chop(1);
            if (fPending.isEmpty())
                dropPending();
            else
                showPending();
        }
        return;
    case Qt::Key_Escape:
        dropPending();
        QDateEdit::keyPressEvent(event);
        return;
    default:
        break;
    }
    const QString text = event->text();
    if (text.size() == 1 && text.at(0) >= u'0' && text.at(0) <= u'9') {
        typeDigit(text.at(0));
        return;
    }
    if (text.size() == 1 && fSeparators.contains(text.at(0))) {
        // "01." moved on after the second digit already.
        if (!justMoved) {
            const int field = currentField();
            commit();
            selectField(std::min(field + 1, int(fFields.size()) - 1));
        }
        return;
    }
    // Steps, Enter, the calendar key: on the value as typed.
    const int field = currentField();
    // selectField restores the section commit may have left, so a step lands on the field being
    // typed.
    commit();
    selectField(field);
    QDateEdit::keyPressEvent(event);
}

void TypedDateEdit::focusInEvent(QFocusEvent *event)
{
    QDateEdit::focusInEvent(event);
    fJustMoved = false;
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        selectField(0);
}

void TypedDateEdit::focusOutEvent(QFocusEvent *event)
{
    commit();
    QDateEdit::focusOutEvent(event);
}

bool TypedDateEdit::focusNextPrevChild(bool next)
{
    commit();
    // QWidget's version is called directly so Tab leaves the editor instead of moving between
    // sections as QDateTimeEdit does.
    return QWidget::focusNextPrevChild(next);
}

void TypedDateEdit::mousePressEvent(QMouseEvent *event)
{
    commit();
    watchCalendar();
    QDateEdit::mousePressEvent(event);
}

void TypedDateEdit::wheelEvent(QWheelEvent *event)
{
    commit();
    QDateEdit::wheelEvent(event);
}

int TypedDateEdit::currentField() const
{
    if (fPendingField >= 0)
        return fPendingField;
    const Section section = currentSection();
    for (int field = 0; field < fFields.size(); ++field) {
        if (SectionOf(kindOf(field)) == section)
            return field;
    }
    return 0;
}

void TypedDateEdit::selectField(int field)
{
    if (field >= 0 && field < fFields.size())
        setSelectedSection(SectionOf(kindOf(field)));
}

void TypedDateEdit::typeDigit(QChar digit)
{
    const int field = currentField();
    // Typing into another section first commits the digits pending for the old one.
    if (fPendingField != field) {
        commit();
        fPendingField = field;
        fPending.clear();
    }
    fPending += digit;
    const Token::Kind kind = kindOf(field);
    const int highest = kind == Token::Day ? 31 : 12;
    // A first digit no two-digit day or month begins with is a whole one.
    const bool complete = kind == Token::Year ? fPending.size() == 4
                                              : fPending.size() == 2 || digit.digitValue() * 10 > highest;
    // Examples: a day's 4 is complete at once as 40 > 31, a month's 1 waits for a second digit as
    // 10 <= 12, and 0 always waits; a year needs four digits or a move.
    if (!complete) {
        showPending();
        return;
    }
    commit();
    // In the last section min keeps the selection where it is.
    selectField(std::min(field + 1, int(fFields.size()) - 1));
    fJustMoved = true;
}

int TypedDateEdit::wantedDay(QDate value) const
{
    // Gives back the typed day while the date still shows it clamped: 31 typed, February shows 28,
    // and moving on to March restores 31; once the day changes another way the typed one is
    // ignored.
    if (fTypedDay > 0 && value.day() == std::min(fTypedDay, value.daysInMonth()))
        return fTypedDay;
    return value.day();
}

QDate TypedDateEdit::withField(QDate value, Token::Kind kind, int number, qsizetype digits)
{
    int year = value.year();
    int month = value.month();
    int day = wantedDay(value);
    switch (kind) {
    case Token::Day:
        if (number < 1 || number > 31)
            return {};
        fTypedDay = day = number;
        break;
    case Token::Month:
        if (number < 1 || number > 12)
            return {};
        month = number;
        break;
    case Token::Year:
        // One or two digits are a short year; three or more are taken as written, so "202" is year
        // 202.
        year = digits <= 2 ? FullYear(number) : number;
        if (year < 1)
            return {};
        break;
    case Token::Other:
        return {};
    }
    // The day is cut to the month's length, so 31 in a 30-day month gives 30 while fTypedDay keeps
    // 31 for noteCorrection.
    return QDate(year, month, std::min(day, QDate(year, month, 1).daysInMonth()));
}

void TypedDateEdit::commit()
{
    if (fPendingField < 0)
        return;
    // Pending state is cleared before setDate so the dateChanged handler does not treat the change
    // as mid-typing.
    const int field = std::exchange(fPendingField, -1);
    const QString digits = std::exchange(fPending, QString());
    const QDate typed = withField(date(), kindOf(field), digits.toInt(), digits.size());
    // Out of range years end at the first or last day the picker holds.
    if (typed.isValid()) {
        fCommitting = true;
        setDate(std::clamp(typed, minimumDate(), maximumDate()));
        fCommitting = false;
        noteCorrection(date());
    }
    // The line edit still holds showPending's half-typed text, also when nothing was accepted.
    showValue();
    if (hasFocus())
        selectField(field);
}

void TypedDateEdit::dropPending()
{
    if (fPendingField < 0)
        return;
    const int field = fPendingField;
    fPendingField = -1;
    fPending.clear();
    showValue();
    selectField(field);
}

void TypedDateEdit::showPending()
{
    QString text;
    qsizetype start = 0;
    const int pendingToken = fFields.at(fPendingField);
    for (qsizetype i = 0; i < fTokens.size(); ++i) {
        const Token &token = fTokens.at(i);
        if (token.literal) {
            text += token.format;
        } else if (i == pendingToken) {
            start = text.size();
            text += fPending;
        } else {
            text += locale().toString(date(), token.format);
        }
    }
    // The editor's own parsing must not see the half-typed text.
    const QSignalBlocker blocker(lineEdit());
    lineEdit()->setText(text);
    lineEdit()->setSelection(int(start), int(fPending.size()));
}

void TypedDateEdit::noteCorrection(QDate value)
{
    // A typed day no larger than the day set means no clamp happened; this also covers fTypedDay
    // 0, when no day was typed.
    if (fTypedDay <= value.day()) {
        setCorrection(QString());
        return;
    }
    const auto twoDigits = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    // The impossible typed day is written with the date's month and year in fixed two-digit form,
    // beside the value actually set in the display format.
    const QString typed
        = twoDigits(fTypedDay) + u'.' + twoDigits(value.month()) + u'.' + QString::number(value.year());
    setCorrection(QStringLiteral("Даты %1 нет в календаре: в поле %2")
                      .arg(typed, locale().toString(value, displayFormat())));
    QToolTip::showText(mapToGlobal(QPoint(0, height())), fCorrection, this);
}

void TypedDateEdit::setCorrection(const QString &text)
{
    if (text == fCorrection)
        return;
    // The widget's own tooltip is saved on entering the correction state and restored when it is
    // cleared.
    if (fCorrection.isEmpty())
        fOwnToolTip = toolTip();
    fCorrection = text;
    setToolTip(text.isEmpty() ? fOwnToolTip : text);
    QPalette palette = lineEdit()->palette();
    // While a correction stands the text area gets a tinted base; otherwise the widget's own base
    // colour returns.
    palette.setColor(
        QPalette::Base, text.isEmpty() ? this->palette().color(QPalette::Base) : QColor(0xFF, 0xF2, 0xB3));
    lineEdit()->setPalette(palette);
    if (text.isEmpty() && QToolTip::isVisible() && QToolTip::text() != fOwnToolTip)
        QToolTip::hideText();
}

void TypedDateEdit::showValue()
{
    const QSignalBlocker blocker(lineEdit());
    lineEdit()->setText(textFromDateTime(dateTime()));
}

} // namespace widgets
