// Qt's own dialogs speak Russian whatever the system's language.

#include "app/translations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTranslator>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(QtTranslations, FileDialogAndStandardButtonsAreRussianUnderAnEnglishLocale)
{
    // The default locale is saved here and restored at the end, so later tests in the same process
    // do not run under the English default.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ASSERT_TRUE(InstallRussianQtTranslations(*qApp)) << "Qt's Russian translations are not installed";

    QFileDialog dialog(nullptr, QString(), QString());
    // The widget-based dialog is forced because only it has child labels that can be found by
    // object name.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    const auto *lookIn = dialog.findChild<QLabel *>(u"lookInLabel"_s);
    ASSERT_NE(lookIn, nullptr);
    EXPECT_NE(lookIn->text(), u"Look in:"_s);
    // Either of two Russian words is accepted, so the check does not depend on one exact wording
    // of the label.
    EXPECT_TRUE(lookIn->text().contains(u"Папка"_s) || lookIn->text().contains(u"Перейти"_s))
        << lookIn->text().toStdString();
    QDialogButtonBox buttons(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), u"Отмена"_s);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Save)->text(), u"Сохранить"_s);

    // Every translator that is a child of the application is removed, so the Russian translations
    // installed above do not reach later tests.
    for (QTranslator *t : qApp->findChildren<QTranslator *>())
        QCoreApplication::removeTranslator(t);
    QLocale::setDefault(before);
}

} // namespace
