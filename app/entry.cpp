#include "app/Main.h"
#include "platform/executableDir.h"
#include "platform/terminationSignals.h"
#include "resources/fonts.h"
#include "resources/resources.h"
#include "store/uDM.h"

#include <QApplication>
#include <QSessionManager>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setWindowIcon(resources::ProgramIcon());
    // Lets the desktop match the window to the menu entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.tarvik"));
    resources::RegisterFonts();

    // The data module lives for the whole run; the window is created after it
    // and goes before it.
    store::Tdm dm;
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
