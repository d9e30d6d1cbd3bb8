/*
 * Loads Qt's Russian translations from Qt's own translations folder and installs them on the
 * application, which owns the translator for the whole run.
 */
#include "app/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

using namespace Qt::StringLiterals;

bool InstallRussianQtTranslations(QCoreApplication &app)
{
    // "qt_ru" pulls in qtbase_ru and the other modules' files beside it.
    auto *translator = new QTranslator(&app);
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Tries the locale-based "qt" file first, then qtbase_ru alone; the translator is deleted only
    // when both loads fail.
    if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), u"qt"_s, u"_"_s, dir)
        && !translator->load(u"qtbase_ru"_s, dir)) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
