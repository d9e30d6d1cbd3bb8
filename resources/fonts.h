#pragma once

#include <QFont>

namespace resources {

// Makes the fonts the windows are drawn in known to the program where the
// system's font configuration does not list them (Debian's fonts-wine puts
// Tahoma in a folder fontconfig does not search).
void RegisterFonts();

// Tahoma 8 pt (11-pixel characters): the windows' own font, and the font of the message box and
// the context menu in place of whatever the desktop configures, because the
// windows' sizes were drawn for its metrics. Where Tahoma is missing, a face
// of similar width stands in.
QFont MessageFont();

// Tahoma with characters of the given height in pixels, the same stand-ins.
QFont TahomaPixels(int pixelSize);

} // namespace resources
