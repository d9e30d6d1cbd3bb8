#pragma once

class QCoreApplication;

// Qt's own texts (file and print dialogs, standard buttons, context menus
// of text fields) in Russian, whatever the system's language: the program
// speaks Russian everywhere. False when the translations are not installed.
bool InstallRussianQtTranslations(QCoreApplication &app);
