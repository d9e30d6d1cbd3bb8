// Loading periods from a file: the preview driven by keys, one journal
// record and one undo step for the whole file, the data files written, and
// every way to the command.

#include "mainWindowFixture.h"

#include "dialogs/Import.h"
#include "store/journal.h"

#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>

using namespace Qt::StringLiterals;
using namespace apptest;

namespace {

QString Fixture(const char *name)
{
    return testsupport::DataDir() + u"/import/"_s + QString::fromLatin1(name);
}

class ImportCommand : public MainWindowTest {
protected:
    // Change records in the journal so far.
    int JournalChanges() const
    {
        QFile file(DataDir() + store::Tdm::JournalFileName());
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        const store::JournalContents contents = store::ReadJournal(file.readAll());
        return int(std::count_if(contents.records.begin(), contents.records.end(),
            [](const store::JournalRecord &r) { return r.kind == store::JournalRecord::Change; }));
    }

    // Every employee and period, in the lists' order.
    QStringList Tables() const
    {
        QStringList lines;
        dm->Emp.first();
        while (!dm->Emp.eof()) {
            lines << dm->Emp.fieldByName(u"FIO"_s).asString();
            for (dm->Exp.first(); !dm->Exp.eof(); dm->Exp.next()) {
                QString flags;
                for (const QStringView f : { u"TST", u"STS", u"NST", u"CHK" })
                    flags += dm->Exp.fieldByName(f).asBoolean() ? u'1' : u'0';
                lines << u"  "_s + dm->Exp.fieldByName(u"DATEBEG").displayText() + u".."_s
                        + dm->Exp.fieldByName(u"DATEEND").displayText() + u' '
                        + dm->Exp.fieldByName(u"PLACE").asString() + u' ' + flags;
            }
            dm->Emp.next();
        }
        return lines;
    }

    // Answers the file dialog with `path`; `act` runs on the preview that
    // follows it.
    static void OpenThrough(const QString &path, std::function<void(TfImport &)> act = {})
    {
        formtest::WhenShown<QDialog>([path, act = std::move(act)](QDialog &shown) {
            auto *dialog = qobject_cast<QFileDialog *>(&shown);
            ASSERT_NE(dialog, nullptr);
            dialog->selectFile(path);
            shown.accept();
            if (act)
                formtest::WhenShown<TfImport>(act);
        });
    }

    static void Key(QWidget *widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(widget, key, modifiers);
    }

    // Иванов with the first period of the spreadsheet fixtures.
    void StartWithIvanov()
    {
        Start([](store::Tdm &dm) {
            AddEmployee(dm, u"Иванов"_s, u"Иван"_s, u"Иванович"_s);
            AddPeriod(
                dm, { u"Школа № 5; учитель"_s, Day(1995, 9, 1), Day(2001, 8, 31), true, true, true, true });
        });
    }
};

TEST_F(ImportCommand, CtrlIPreviewsTheFileAndLoadsWhatIsTickedAsOneStep)
{
    StartWithIvanov();
    const QStringList before = Tables();
    const int changes = JournalChanges();
    Focus(window->grdEmp);

    QStringList seen;
    OpenThrough(Fixture("staff_semicolon_bom.csv"), [&](TfImport &preview) {
        seen << preview.lblFile->text() << QString::number(preview.lblSigned->isVisible());
        QTableWidget *persons = preview.grdPersons;
        QTableWidget *periods = preview.grdPeriods;
        ASSERT_EQ(persons->rowCount(), 2);
        seen << persons->item(0, 0)->text() + u" → "_s + persons->item(0, 2)->text();
        seen << persons->item(1, 0)->text() + u" → "_s + persons->item(1, 2)->text();
        // Иванов's first period is stored already, the second is new.
        ASSERT_EQ(periods->rowCount(), 2);
        EXPECT_EQ(periods->item(0, TfImport::pcTake)->checkState(), Qt::Unchecked);
        EXPECT_EQ(periods->item(0, TfImport::pcNote)->text(), u"уже есть"_s);
        EXPECT_EQ(periods->item(1, TfImport::pcTake)->checkState(), Qt::Checked);
        // It begins the day after the stored one ends: no overlap.
        EXPECT_EQ(periods->item(1, TfImport::pcNote)->text(), QString());
        EXPECT_EQ(preview.grdStored->rowCount(), 1);
        seen << preview.afterLines();

        // Space ticks and unticks the current cell: the stored one, back
        // and forth, and the new one's mark, which the file left empty.
        preview.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&preview));
        persons->setFocus();
        Key(persons, Qt::Key_Tab);
        Key(preview.cbEmployee, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), periods);
        periods->setCurrentCell(0, TfImport::pcTake);
        Key(periods, Qt::Key_Space);
        EXPECT_EQ(periods->item(0, TfImport::pcTake)->checkState(), Qt::Checked);
        Key(periods, Qt::Key_Space);
        EXPECT_EQ(periods->item(0, TfImport::pcTake)->checkState(), Qt::Unchecked);
        Key(periods, Qt::Key_Down);
        for (int c = TfImport::pcTake; c < TfImport::pcChk; ++c)
            Key(periods, Qt::Key_Right);
        Key(periods, Qt::Key_Space);
        seen << preview.afterLines();

        // Down in the people's list shows Ёлкина, a new employee.
        persons->setFocus();
        Key(persons, Qt::Key_Down);
        EXPECT_EQ(preview.shownPerson(), 1);
        EXPECT_EQ(periods->rowCount(), 1);
        EXPECT_EQ(preview.grdStored->rowCount(), 0);
        // A button pressed by its letter shows itself pressed a moment first.
        QTest::sendKeyEvent(QTest::Click, &preview, Qt::Key(u'З'), u"З"_s, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !preview.isVisible(); }));
    });
    Press(Qt::Key_I, Qt::ControlModifier);

    const QString summaryOf = u"  Трудовой, общий стаж - "_s;
    const QString tst = u"  Трудовой, общий стаж - "_s;
    const QString sts = u"  Страховой, дающий право на льготы стаж - "_s;
    const QString nst = u"  Непрерывный стаж - "_s;
    EXPECT_EQ(seen,
        (QStringList { u"Файл: staff_semicolon_bom.csv — таблица CSV"_s, u"0"_s,
            u"Иванов Иван Иванович → Иванов И. И."_s, u"Ёлкина Мария Петровна → новый работник"_s,
            // On 01.03.2005: the new period is unmarked in the file, so at
            // first only the stored one counts; marked, it joins the stored
            // one in two kinds of the three.
            tst + u"6 лет 0 месяцев 1 день"_s, sts + u"6 лет 0 месяцев 1 день"_s,
            nst + u"6 лет 0 месяцев 1 день"_s, tst + u"9 лет 6 месяцев 1 день"_s,
            sts + u"9 лет 6 месяцев 1 день"_s, nst + u"6 лет 0 месяцев 1 день"_s }));
    const QStringList loaded {
        u"Ёлкина М. П."_s,
        u"  01.02.2019..31.12.2019 АО «Заря» 1001"_s,
        u"Иванов И. И."_s,
        u"  01.09.1995..31.08.2001 Школа № 5; учитель 1111"_s,
        u"  01.09.2001.. Гимназия \"Лицей\", завуч 1101"_s,
    };
    EXPECT_EQ(Tables(), loaded);
    EXPECT_EQ(JournalChanges(), changes + 1);
    EXPECT_EQ(window->acUndo->hint(), u"Отменить: загрузка периодов из файла"_s);

    // Ctrl+Z takes the whole file back, Ctrl+Y brings it again.
    Focus(window->grdEmp);
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Tables(), before);
    EXPECT_EQ(JournalChanges(), changes + 2);
    Press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Tables(), loaded);

    // The close writes the data files; the next start reads them back.
    window->close();
    window.reset();
    dm.reset();
    EXPECT_FALSE(QFile::exists(DataDir() + store::Tdm::JournalFileName()));
    dm = std::make_unique<store::Tdm>();
    window = std::make_unique<TfMain>(*dm, fDir->path());
    ASSERT_TRUE(window->started());
    EXPECT_EQ(Tables(), loaded);
}

TEST_F(ImportCommand, EveryWayToTheCommandOpensThePreviewAndCancelChangesNothing)
{
    Start([](store::Tdm &dm) { AddEmployee(dm, u"Иванов"_s); });
    const QStringList before = Tables();
    const int changes = JournalChanges();

    const widgets::CommandList &list = *window->alMain;
    // Added after every earlier command, on a key no other command takes.
    ASSERT_EQ(&list.at(list.count() - 2), window->acImport);
    const quint16 ctrlI = 'I' | 0x4000;
    for (int i = 0; i < list.count(); ++i) {
        if (&list.at(i) != window->acImport) {
            EXPECT_FALSE(list.at(i).matches(ctrlI)) << list.at(i).name().toStdString();
        }
    }

    QString shown;
    const std::function<void(TfImport &)> look = [&](TfImport &preview) {
        shown = preview.lblFile->text() + u" | "_s + preview.lblEmployer->text();
        QTest::keyClick(&preview, Qt::Key_Escape);
    };
    // The preview of a drop opens once the drop has ended.
    const auto drop = [this, &look] {
        QMimeData mime;
        mime.setUrls({ QUrl::fromLocalFile(Fixture("szv_td.xml")) });
        QDragEnterEvent enter(QPoint(500, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent dropped(QPointF(500, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &dropped);
        EXPECT_TRUE(dropped.isAccepted());
        formtest::WhenShown<TfImport>(look);
        WaitForIdle();
    };
    std::vector<Way> ways = WaysToRun(Qt::Key_I, window->grdEmp, u"btnImport"_s, u"miImport"_s);
    ways.push_back({ u"drop"_s, [] {}, drop });
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name.toStdString());
        way.focus();
        shown.clear();
        if (way.name != u"drop")
            OpenThrough(Fixture("szv_td.xml"), look);
        way.run();
        EXPECT_EQ(shown,
            u"Файл: szv_td.xml — СЗВ-ТД — сведения о трудовой деятельности | Работодатель: ООО \"Ромашка\" "
            u"(рег. номер 087-301-012345, ИНН 7701234567)"_s);
    }
    EXPECT_EQ(Tables(), before);
    EXPECT_EQ(JournalChanges(), changes);
    EXPECT_FALSE(window->acUndo->enabled());
}

TEST_F(ImportCommand, OfTwoEmployeesOfTheSameNameTheClerkPicksOneByKeys)
{
    Start([](store::Tdm &dm) {
        AddEmployee(dm, u"Петров"_s, u"Пётр"_s);
        AddPeriod(dm, Factory(true));
        AddEmployee(dm, u"Петров"_s, u"Пётр"_s);
    });
    const QString path = fDir->filePath(u"петров.csv"_s);
    testsupport::WriteFile(
        path, "Фамилия;Имя;Отчество;Место работы;Принят;Уволен\nПЕТРОВ;петр;;Цех;01.02.2003;\n");
    QStringList seen;
    Focus(window->grdEmp);
    OpenThrough(path, [&](TfImport &preview) {
        seen << preview.grdPersons->item(0, 2)->text() << QString::number(preview.cbEmployee->currentIndex());
        // Nothing is loaded until the clerk picks.
        EXPECT_FALSE(preview.plan().writesAnything());
        preview.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&preview));
        preview.grdPersons->setFocus();
        Key(preview.grdPersons, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), preview.cbEmployee);
        Key(preview.cbEmployee, Qt::Key_Down);
        seen << preview.grdPersons->item(0, 2)->text()
             << preview.grdPeriods->item(0, TfImport::pcNote)->text();
        QTest::sendKeyEvent(QTest::Click, &preview, Qt::Key(u'З'), u"З"_s, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !preview.isVisible(); }));
    });
    Press(Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(seen, (QStringList { u"выберите: совпадений 2"_s, u"-1"_s, u"Петров П."_s, QString() }));
    // The first of the two, with the factory, has the new period too.
    EXPECT_EQ(Tables(),
        (QStringList { u"Петров П."_s, u"  01.03.1990..15.08.1995 Завод 1101"_s, u"  01.02.2003.. Цех 1101"_s,
            u"Петров П."_s }));
}

TEST_F(ImportCommand, ABadFileIsNamedWithItsLineAndNothingChanges)
{
    StartWithIvanov();
    const QStringList before = Tables();
    const int changes = JournalChanges();
    const QString path = fDir->filePath(u"сотрудники.csv"_s);
    testsupport::WriteFile(path,
        "Фамилия;Имя;Отчество;Место работы;Принят;Уволен\n"
        "Петров;Пётр;Петрович;Завод;01.03.1990;\n"
        "Иванов;Иван;Иванович;Цех;30.02.2002;\n");
    Focus(window->grdEmp);
    formtest::MessageLog log;
    OpenThrough(path);
    // The box that follows the file dialog is made active, as a window
    // manager would: its answer waits for that.
    QTimer activator;
    activator.setInterval(20);
    QObject::connect(&activator, &QTimer::timeout, [] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && !modal->isActiveWindow())
            modal->activateWindow();
    });
    activator.start();
    Press(Qt::Key_I, Qt::ControlModifier);
    ASSERT_EQ(log.messages.size(), 1);
    // However the box breaks its lines.
    EXPECT_EQ(QString(log.messages[0]).remove(u"\r\n"_s),
        u"Не удалось загрузить файл"_s + QDir::toNativeSeparators(path)
            + u"Строка 3: «30.02.2002» в «Принят» — нет такой даты.Ничего не загружено."_s);
    EXPECT_EQ(Tables(), before);
    EXPECT_EQ(JournalChanges(), changes);
    EXPECT_FALSE(window->acUndo->enabled());
}

} // namespace
