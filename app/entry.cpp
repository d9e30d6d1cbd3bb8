#include "app/Main.h"
#include "app/translations.h"
#include "platform/executableDir.h"
#include "platform/terminationSignals.h"
#include "resources/fonts.h"
#include "resources/resources.h"
#include "store/startup.h"
#include "store/uDM.h"

#include <QApplication>
#include <QSessionManager>

int main(int argc, char **argv)
{
    // The data files are read while the application and its window are
    // being set up; the start takes what was read only if it still stands.
    std::shared_ptr<store::Tdm::Prefetch> prefetch
        = store::Tdm::StartPrefetch(store::DataDirPath(platform::ExecutableDir(argv[0])));
    QApplication app(argc, argv);
    app.setWindowIcon(resources::ProgramIcon());
    // Lets the desktop match the window to the menu entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.tarvik"));
    resources::RegisterFonts();
    InstallRussianQtTranslations(app);

    // The data module lives for the whole run; the window is created after it
    // and goes before it.
    store::Tdm dm;
    dm.AdoptPrefetch(std::move(prefetch));
    int exitCode = 0;
    {
        TfMain window(dm, platform::ExecutableDir());
        if (!window.started())
            return 1;
        platform::TerminationSignals termination;
        QObject::connect(
            &termination, &platform::TerminationSignals::requested, &window, &TfMain::prTerminate);
        // The desktop session's end closes the window as Alt+X would.
        QObject::connect(&app, &QGuiApplication::commitDataRequest, &window, &TfMain::prTerminate);
        window.show();
        exitCode = QApplication::exec();
    }
    return exitCode;
}
