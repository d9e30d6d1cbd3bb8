#pragma once

#include <QDateEdit>
#include <QList>
#include <QString>

namespace widgets {

// One piece of the display format: a day, month or year field the user
// types into, or anything else (separators, week day names) shown as is.
struct DateFormatToken {
    enum Kind { Day, Month, Year, Other } kind;
    QString format; // the format characters, or the literal text for Other
    bool literal = false;
};

// The date editor with typing as clerks know it from the system's picker:
// the digits of a section are collected and shown as typed, two of them (four
// for the year) or a separator fill the section and move to the next one, so
// "01.03.1990", "01031990" and "1.3.1990" all give the same day. The value
// only ever holds real days; a section is written when it is complete or left.
class TypedDateEdit : public QDateEdit {
public:
    explicit TypedDateEdit(QWidget *parent);

    void setFormat(const QString &format);

    // Opens the month calendar, as a click on the drop-down arrow does.
    void openCalendar();

    // The program sets a date: what the user was typing is void.
    void forgetTyping();

    // When the typed day is not in the month typed (31.02.2000), the field
    // holds the month's last day instead and says so: at once in a tip
    // under the field, and in its own tip and colour for as long as the
    // value stays corrected. Empty when the value is what was typed.
    const QString &correction() const { return fCorrection; }

protected:
    bool event(QEvent *event) override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    void keyPressEvent(QKeyEvent *event) override;

    void focusInEvent(QFocusEvent *event) override;

    void focusOutEvent(QFocusEvent *event) override;

    // Tab leaves the picker as in the rest of the form, instead of walking
    // through the sections.
    bool focusNextPrevChild(bool next) override;

    void mousePressEvent(QMouseEvent *event) override;

    void wheelEvent(QWheelEvent *event) override;

private:
    using Token = DateFormatToken;

    Token::Kind kindOf(int field) const { return fTokens.at(fFields.at(field)).kind; }

    int currentField() const;

    void selectField(int field);

    void typeDigit(QChar digit);

    // The day the user asked for, as long as the value still holds it: a 31
    // typed into February shows as 28 and comes back when March is typed.
    int wantedDay(QDate value) const;

    // The value with one field replaced by a typed number; invalid when the
    // number names no day, month or year.
    QDate withField(QDate value, Token::Kind kind, int number, qsizetype digits);

    // Writes the digits collected for a section into the value.
    void commit();

    void dropPending();

    // The value as the format shows it, with the section being typed shown
    // as typed so far.
    void showPending();

    void showValue();

    // Tells whether the last value written from typing lost the typed day.
    void noteCorrection(QDate value);
    void setCorrection(const QString &text);

    // The open month calendar closes on Alt+Up and Alt+Down as on F4.
    void watchCalendar();

    QList<Token> fTokens;
    QList<int> fFields; // indexes of the typed-in tokens, left to right
    QString fSeparators;
    int fPendingField = -1;
    QString fPending;
    int fTypedDay = 0;
    bool fJustMoved = false;
    bool fCommitting = false;
    QString fCorrection;
    QString fOwnToolTip; // the field's tip when it holds no correction
};

} // namespace widgets
