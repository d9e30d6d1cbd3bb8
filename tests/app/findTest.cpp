#include "mainWindowFixture.h"

#include "widgets/findBar.h"
#include "widgets/keys.h"

#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace apptest;

namespace {

class FindTest : public apptest::MainWindowTest {
protected:
    // Six employees; in list order: Абрамов, Ёлкина, Иванов, Петров, Сидорова, Смирнов.
    void StartWithStaff()
    {
        Start([](store::Tdm &dm) {
            AddEmployee(dm, u"Иванов"_s, u"Иван"_s, u"Иванович"_s);
            AddEmployee(dm, u"Петров"_s, u"Пётр"_s, u"Семёнович"_s);
            AddEmployee(dm, u"Абрамов"_s, u"Илья"_s, u"Петрович"_s);
            AddEmployee(dm, u"Сидорова"_s, u"Анна"_s, u"Ивановна"_s);
            AddEmployee(dm, u"Смирнов"_s, u"Иван"_s);
            AddEmployee(dm, u"Ёлкина"_s, u"Алёна"_s);
        });
    }

    // Letters as the Russian layout types them: Qt reports the Cyrillic
    // letter as the key; a blank is the Space key.
    void Type(const QString &text)
    {
        for (QChar c : text) {
            QWidget *target = QApplication::focusWidget();
            ASSERT_NE(target, nullptr);
            const auto key = Qt::Key(c == u' ' ? int(Qt::Key_Space) : int(c.toUpper().unicode()));
            QTest::sendKeyEvent(QTest::Click, target, key, QString(c), Qt::NoModifier);
        }
    }

    QString Current() const { return dm->Emp.fieldByName(u"LNAME").asString(); }
    QWidget *Field() const { return window->pnlFind->field(); }
    QString Count() const { return window->pnlFind->countText(); }

    // The summary shows the current employee's name on its second line.
    void ExpectSummaryOf(const QString &surname)
    {
        EXPECT_TRUE(Summary().value(1).startsWith(surname + u' '));
    }

    void GoToFirst()
    {
        dm->Emp.first();
        ASSERT_EQ(Current(), u"Абрамов"_s);
    }
};

TEST_F(FindTest, TypingMakesTheFirstMatchCurrent)
{
    StartWithStaff();
    struct Case {
        QString typed;
        QString current;
        QString count;
    };
    const Case cases[] = {
        { u"ИРН"_s, u"Смирнов"_s, u"1 из 1"_s }, // part of a surname
        { u"иван"_s, u"Иванов"_s, u"1 из 3"_s }, // surname, first name, middle name
        { u"ПЁТР"_s, u"Абрамов"_s, u"1 из 2"_s }, // "Петрович", "ё" typed for "е"
        { u"алена"_s, u"Ёлкина"_s, u"1 из 1"_s }, // "е" typed for "ё"
        { u"анна ивановна"_s, u"Сидорова"_s, u"1 из 1"_s }, // the full name, with its blank
        { u" смирнов иван"_s, u"Смирнов"_s, u"1 из 1"_s }, // a leading blank
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        GoToFirst();
        Focus(window->grdEmp);
        Press(Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(window->pnlFind->isVisible());
        ASSERT_EQ(QApplication::focusWidget(), Field());
        Type(c.typed);
        EXPECT_EQ(window->pnlFind->field()->text(), c.typed);
        EXPECT_EQ(Current(), c.current);
        EXPECT_EQ(Count(), c.count);
        EXPECT_FALSE(window->pnlFind->nothingFound());
        ExpectSummaryOf(c.current);
        Press(Qt::Key_Escape);
    }
}

TEST_F(FindTest, NextPreviousWrapAndNoMatch)
{
    StartWithStaff();
    Focus(window->grdEmp);
    Press(Qt::Key_F, Qt::ControlModifier);
    const QPalette plain = window->pnlFind->field()->palette();
    Type(u"ов"_s); // Абрамов, Иванов, Петров, Сидорова, Смирнов
    EXPECT_EQ(Current(), u"Абрамов"_s);

    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString current;
        QString count;
    };
    const Step steps[] = {
        { Qt::Key_Return, Qt::NoModifier, u"Иванов"_s, u"2 из 5"_s },
        { Qt::Key_F3, Qt::NoModifier, u"Петров"_s, u"3 из 5"_s },
        { Qt::Key_F3, Qt::ShiftModifier, u"Иванов"_s, u"2 из 5"_s },
        { Qt::Key_F3, Qt::ShiftModifier, u"Абрамов"_s, u"1 из 5"_s },
        { Qt::Key_F3, Qt::ShiftModifier, u"Смирнов"_s, u"5 из 5"_s }, // round the top
        { Qt::Key_Return, Qt::NoModifier, u"Абрамов"_s, u"1 из 5"_s }, // round the bottom
        { Qt::Key_F3, Qt::NoModifier, u"Иванов"_s, u"2 из 5"_s },
    };
    for (const Step &s : steps) {
        Press(s.key, s.modifiers);
        EXPECT_EQ(Current(), s.current) << s.current.toStdString();
        EXPECT_EQ(Count(), s.count) << s.current.toStdString();
        ExpectSummaryOf(s.current);
    }

    // No employee matches: the field says so and the current one stays.
    Type(u"щ"_s);
    EXPECT_TRUE(window->pnlFind->nothingFound());
    EXPECT_EQ(Count(), u"Не найдено"_s);
    EXPECT_NE(window->pnlFind->field()->palette().color(QPalette::Base), plain.color(QPalette::Base));
    EXPECT_EQ(Current(), u"Иванов"_s);
    Press(Qt::Key_F3);
    EXPECT_EQ(Current(), u"Иванов"_s);
    ExpectSummaryOf(u"Иванов"_s);

    Press(Qt::Key_Backspace);
    EXPECT_FALSE(window->pnlFind->nothingFound());
    EXPECT_EQ(window->pnlFind->field()->palette().color(QPalette::Base), plain.color(QPalette::Base));
    EXPECT_EQ(Current(), u"Абрамов"_s);
}

TEST_F(FindTest, EscFromTheBarReturnsToTheListOnTheFoundEmployee)
{
    StartWithStaff();
    auto *btnFind = window->tbMain->findChild<QToolButton *>(u"btnFind"_s);
    ASSERT_NE(btnFind, nullptr);
    EXPECT_TRUE(btnFind->isEnabled());
    EXPECT_FALSE(window->pnlFind->isVisible());

    // Ctrl+F from the period grid opens the bar too.
    Focus(window->grdExp);
    Press(Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(QApplication::focusWidget(), Field());
    // The bar is another control: the record commands rest while it has the focus.
    EXPECT_FALSE(window->acAdd->enabled());
    EXPECT_FALSE(window->acDel->enabled());
    EXPECT_TRUE(window->acCalc->enabled());
    EXPECT_TRUE(window->acFind->enabled());
    Type(u"сид"_s);
    Press(Qt::Key_Escape);
    EXPECT_FALSE(window->pnlFind->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), window->grdEmp);
    EXPECT_EQ(window->grdEmp->currentRow(), dm->Emp.recNo());
    EXPECT_EQ(Current(), u"Сидорова"_s);
    ExpectSummaryOf(u"Сидорова"_s);
    EXPECT_TRUE(window->acAdd->enabled());
    EXPECT_TRUE(window->acDel->enabled());

    // Opened again, the earlier text is selected; Ctrl+F in the field closes it.
    Press(Qt::Key_F, Qt::ControlModifier);
    auto *field = window->pnlFind->field();
    EXPECT_EQ(field->selectedText(), u"сид"_s);
    EXPECT_EQ(Count(), u"1 из 1"_s);
    Press(Qt::Key_F, Qt::ControlModifier);
    EXPECT_FALSE(window->pnlFind->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), window->grdEmp);
    EXPECT_EQ(Current(), u"Сидорова"_s);

    // The tool button opens it as well, and Tab visits it only while it is open.
    btnFind->click();
    EXPECT_EQ(QApplication::focusWidget(), Field());
    Press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window->grdEmp);
    Press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window->grdExp);
    Press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Field());
}

// What a key may change besides the field: both tables and the journal.
struct DataState {
    store::Packet emp, exp;
    QByteArray journal;
    bool operator==(const DataState &) const = default;
};

TEST_F(FindTest, EditingKeysEditTheFieldAndChangeNoData)
{
    StartWithStaff();
    dm->Emp.first();
    AddPeriod(*dm, Factory(true));
    AddPeriod(*dm, School(false));
    Focus(window->grdEmp);
    Press(Qt::Key_F, Qt::ControlModifier);
    Type(u"абр"_s);
    ASSERT_EQ(Current(), u"Абрамов"_s);
    const auto state = [this] {
        QFile journal(DataDir() + u"Tarvik.journal"_s);
        return DataState { dm->Emp.toPacket(), dm->Exp.toPacket(),
            journal.open(QIODevice::ReadOnly) ? journal.readAll() : QByteArray() };
    };

    const struct {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {
        { "Ctrl+A", Qt::Key_A, Qt::ControlModifier },
        { "Alt+A", Qt::Key_A, Qt::AltModifier },
        { "Ins", Qt::Key_Insert, Qt::NoModifier },
        { "Ctrl+Ins", Qt::Key_Insert, Qt::ControlModifier },
        { "Shift+Ins", Qt::Key_Insert, Qt::ShiftModifier },
        { "Del", Qt::Key_Delete, Qt::NoModifier },
        { "Ctrl+Del", Qt::Key_Delete, Qt::ControlModifier },
        { "Shift+Del", Qt::Key_Delete, Qt::ShiftModifier },
        { "Backspace", Qt::Key_Backspace, Qt::NoModifier },
        { "Ctrl+Backspace", Qt::Key_Backspace, Qt::ControlModifier },
        { "Space", Qt::Key_Space, Qt::NoModifier },
        { "Home", Qt::Key_Home, Qt::NoModifier },
        { "End", Qt::Key_End, Qt::NoModifier },
        { "Shift+Home", Qt::Key_Home, Qt::ShiftModifier },
        { "Ctrl+Left", Qt::Key_Left, Qt::ControlModifier },
        { "Ctrl+Right", Qt::Key_Right, Qt::ControlModifier },
        { "Ctrl+Shift+Left", Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier },
        { "Up", Qt::Key_Up, Qt::NoModifier },
        { "PgDn", Qt::Key_PageDown, Qt::NoModifier },
        { "Ctrl+C", Qt::Key_C, Qt::ControlModifier },
        { "Ctrl+X", Qt::Key_X, Qt::ControlModifier },
        { "Ctrl+V", Qt::Key_V, Qt::ControlModifier },
        { "Ctrl+Z", Qt::Key_Z, Qt::ControlModifier },
    };
    // A line edit of its own, outside the window, shows what each key does.
    QLineEdit reference;
    QLineEdit *field = window->pnlFind->field();
    for (const auto &k : keys) {
        SCOPED_TRACE(k.name);
        for (QLineEdit *edit : { field, &reference }) {
            edit->setText(u"абр ив"_s);
            edit->setSelection(2, 3); // "р и", the cursor before "в"
        }
        Focus(field);
        const DataState before = state();
        Press(k.key, k.modifiers);
        QTest::keyClick(&reference, k.key, k.modifiers);
        WaitForIdle();
        EXPECT_TRUE(state() == before);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), field);
        EXPECT_EQ(field->text(), reference.text());
        EXPECT_EQ(field->cursorPosition(), reference.cursorPosition());
        EXPECT_EQ(field->selectedText(), reference.selectedText());
    }
    // Ctrl+A in particular selects the whole text.
    field->setText(u"абр"_s);
    Press(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(field->selectedText(), u"абр"_s);
}

TEST_F(FindTest, KeysWithNoUseInTheFieldStillRunTheirCommands)
{
    StartWithStaff();
    // Of all the command keys, a text field keeps only those that edit there.
    QStringList kept;
    for (int i = 0; i < window->alMain->count(); ++i) {
        const widgets::Command &command = window->alMain->at(i);
        for (const quint16 key : QList<quint16> { command.shortCut() } + command.secondaryShortCuts()) {
            if (widgets::IsTextFieldKey(key))
                kept << widgets::ShortCutToText(key);
        }
    }
    EXPECT_EQ(kept,
        (QStringList { u"Ins"_s, u"Ctrl+Del"_s, u"Ctrl+Ins"_s, u"Space"_s, u"Ctrl+A"_s, u"Alt+A"_s,
            u"Ctrl+Z"_s, u"Ctrl+Y"_s, u"Shift+Ctrl+Z"_s }));

    dm->Emp.first();
    AddPeriod(*dm, Factory(true));
    Focus(window->grdEmp);
    Press(Qt::Key_F, Qt::ControlModifier);
    Type(u"абр"_s);
    const struct {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char *window; // the class of the window the command opens
    } keys[] = {
        { "F1", Qt::Key_F1, Qt::NoModifier, "TfAbout" },
        { "Ctrl+R", Qt::Key_R, Qt::ControlModifier, "TfCalc" },
        { "Ctrl+P", Qt::Key_P, Qt::ControlModifier, "TfPreview" },
        { "Ctrl+L", Qt::Key_L, Qt::ControlModifier, "TfStaff" },
        { "Ctrl+E", Qt::Key_E, Qt::ControlModifier, "TfEvents" },
        // Which file to load is asked first.
        { "Ctrl+I", Qt::Key_I, Qt::ControlModifier, "QFileDialog" },
        { "Ctrl+K", Qt::Key_K, Qt::ControlModifier, "TfRestore" },
    };
    for (const auto &k : keys) {
        SCOPED_TRACE(k.name);
        Focus(Field());
        QString shown;
        formtest::WhenShown<QDialog>([&shown](QDialog &dialog) {
            shown = QString::fromLatin1(dialog.metaObject()->className());
            dialog.reject();
        });
        Press(k.key, k.modifiers);
        EXPECT_EQ(shown, QString::fromLatin1(k.window));
        EXPECT_EQ(window->pnlFind->field()->text(), u"абр"_s);
    }
    // Alt+X leaves the program.
    Focus(Field());
    Press(Qt::Key_X, Qt::AltModifier);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->pnlFind->field()->text(), u"абр"_s);
}

TEST_F(FindTest, TypingInTheListJumpsToTheSurnameBegun)
{
    StartWithStaff();
    Focus(window->grdEmp);
    Type(u"с"_s);
    EXPECT_EQ(Current(), u"Сидорова"_s);
    Type(u"М"_s);
    EXPECT_EQ(Current(), u"Смирнов"_s);
    ExpectSummaryOf(u"Смирнов"_s);
    EXPECT_EQ(window->grdEmp->currentRow(), dm->Emp.recNo());
    EXPECT_FALSE(window->pnlFind->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), window->grdEmp);

    // Letters that begin no surname leave the current employee.
    Type(u"ы"_s);
    EXPECT_EQ(Current(), u"Смирнов"_s);

    // Space keeps its command, which does nothing in the list.
    Press(Qt::Key_Space);
    EXPECT_EQ(Current(), u"Смирнов"_s);
    EXPECT_FALSE(window->pnlFind->isVisible());

    // After a pause the letters begin a new surname.
    QTest::qWait(1100);
    Type(u"е"_s);
    EXPECT_EQ(Current(), u"Ёлкина"_s);
}

} // namespace
