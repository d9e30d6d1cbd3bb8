#include "resources/fonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QString>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace resources {

namespace {

QFont Tahoma()
{
    // Whoever asks for the font gets it, even before main registered it.
    RegisterFonts();
    QFont font;
    // Liberation Sans is narrower than the desktop's usual DejaVu Sans, so
    // texts measured for Tahoma still fit.
    font.setFamilies({ u"Tahoma"_s, u"Liberation Sans"_s, u"Arial"_s });
    font.setStyleHint(QFont::SansSerif);
    return font;
}

} // namespace

void RegisterFonts()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Only the regular face: Wine's bold Tahoma draws strokes as thin as the
    // regular one, while the bold the font engine makes from the regular face
    // shows (the support button is bold).
    const QString file = u"/usr/share/wine/fonts/tahoma.ttf"_s;
    if (QFile::exists(file))
        QFontDatabase::addApplicationFont(file);
}

QFont MessageFont()
{
    // 8 pt at 96 dots per inch, whatever the screen reports: the windows'
    // sizes are in pixels.
    return TahomaPixels(11);
}

QFont TahomaPixels(int pixelSize)
{
    QFont font = Tahoma();
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace resources
