// What a screen reader finds in the program's windows: every control that
// takes the focus, every table and the tool bar has a name, and the period
// list tells its marks as checked or not.

#include "mainWindowFixture.h"
#include "programWindows.h"

#include "widgets/datePicker.h"
#include "widgets/findBar.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>

using namespace Qt::StringLiterals;
using namespace apptest;

namespace {

// The controls of a window that a screen reader would announce without a
// name, each as its class and object name, walking the window's accessible
// tree as the reader does.
QStringList UnnamedControls(QWidget *window)
{
    QStringList unnamed;
    const std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *node) {
        auto *widget = qobject_cast<QWidget *>(node->object());
        // Cells and header items belong to their table; hidden parts are not
        // read.
        if (!widget || node->state().invisible)
            return;
        const bool control = node->state().focusable || node->role() == QAccessible::Table
            || node->role() == QAccessible::ToolBar;
        if (control && node->text(QAccessible::Name).trimmed().isEmpty())
            unnamed.append(
                QString::fromLatin1(widget->metaObject()->className()) + u' ' + widget->objectName());
        // A list's items and a combo box's drop-down list are read with it.
        if (qobject_cast<QAbstractItemView *>(widget) || qobject_cast<QComboBox *>(widget))
            return;
        for (int i = 0; i < node->childCount(); ++i) {
            if (QAccessibleInterface *child = node->child(i))
                walk(child);
        }
    };
    if (QAccessibleInterface *root = QAccessible::queryAccessibleInterface(window))
        walk(root);
    else
        unnamed.append(u"(no accessible window)"_s);
    return unnamed;
}

class AccessibleNames : public MainWindowTest { };

} // namespace

TEST_F(AccessibleNames, EveryControlOfEveryWindowHasAName)
{
    Start(AddEachMark);
    // The find bar's field counts too.
    window->prFind();
    ASSERT_TRUE(window->pnlFind->isVisible());
    EXPECT_EQ(UnnamedControls(window.get()), QStringList());
    window->prFind();
    for (const ProgramWindow &shown : ProgramWindows()) {
        SCOPED_TRACE(shown.name.toStdString());
        QStringList unnamed { u"(not shown)"_s };
        WhileShown(*dm, shown, [&](QDialog &dialog) { unnamed = UnnamedControls(&dialog); });
        EXPECT_EQ(unnamed, QStringList());
    }
}

TEST_F(AccessibleNames, TheListsAndFieldsAreNamedAfterTheirTipsAndLabels)
{
    Start();
    auto name = [](QObject *object) {
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(object);
        return node ? node->text(QAccessible::Name) : u"(none)"_s;
    };
    EXPECT_EQ(name(window->grdEmp), u"Список работников (Shift+1)"_s);
    EXPECT_EQ(name(window->grdExp), u"Стаж работника (Shift+F2)"_s);

    QStringList fields;
    QStringList pickerParts;
    WhileShown(*dm, ProgramWindows().at(1), [&](QDialog &shown) {
        auto &dlg = static_cast<TfExp &>(shown);
        fields = { name(dlg.edtPlace), name(dlg.dtpDATEBEG->dateEdit()), name(dlg.dtpDATEEND->dateEdit()) };
        // The dismissal date's box takes the focus first.
        pickerParts = { name(dlg.dtpDATEEND->checkBox()) };
        EXPECT_EQ(dlg.Label2->buddy(), dlg.dtpDATEEND);
    });
    EXPECT_EQ(fields, (QStringList { u"Место работы"_s, u"Принят"_s, u"Уволен"_s }));
    EXPECT_EQ(pickerParts, QStringList { u"Уволен"_s });
}

TEST_F(AccessibleNames, ThePeriodMarksReadAsCheckedOrNot)
{
    // Marked, never marked, unmarked.
    Start(AddEachMark);
    using Marks = std::vector<std::pair<bool, bool>>; // checkable, checked
    auto marks = [this](int column) {
        // Without a screen reader Qt does not tell the table it keeps for the
        // grid that the rows were reset; a reader's would know.
        if (QAccessibleInterface *old = QAccessible::queryAccessibleInterface(window->grdExp))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(old));
        QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(window->grdExp);
        QAccessibleTableInterface *table = grid ? grid->tableInterface() : nullptr;
        Marks seen;
        for (int row = 0; table && row < table->rowCount(); ++row) {
            QAccessibleInterface *cell = table->cellAt(row, column);
            seen.emplace_back(cell && cell->state().checkable, cell && cell->state().checked);
        }
        return seen;
    };
    EXPECT_EQ(marks(0), (Marks { { true, true }, { true, false }, { true, false } }));
    // The other columns are no check boxes.
    EXPECT_EQ(marks(1), (Marks { { false, false }, { false, false }, { false, false } }));

    // Space on the last period marks it.
    Focus(window->grdExp);
    window->grdExp->setCurrentIndex(window->grdExp->model()->index(2, 1));
    Press(Qt::Key_Space);
    EXPECT_EQ(marks(0), (Marks { { true, true }, { true, false }, { true, true } }));
}
