// Renders the program's icon for a desktop's icon theme, from the same
// drawing and by the same routine as the window's icon:
//   render_icon <folder> <size>...  writes <folder>/<size>x<size>/apps/tarvik.png
#include "resources/resources.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>

#include <cstdio>

int main(int argc, char **argv)
{
    // Run at build time, where there may be no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: render_icon <folder> <size>...\n");
        return 2;
    }
    for (qsizetype i = 2; i < args.size(); ++i) {
        const int size = args[i].toInt();
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(args[1]).arg(size);
        const QPixmap icon = resources::RenderSvg(QStringLiteral(":/icons/app.svg"), size);
        if (icon.isNull() || !QDir().mkpath(dir) || !icon.save(dir + QStringLiteral("/tarvik.png"))) {
            std::fprintf(
                stderr, "render_icon: cannot write the %d pixel icon into %s\n", size, qPrintable(dir));
            return 1;
        }
    }
    return 0;
}
