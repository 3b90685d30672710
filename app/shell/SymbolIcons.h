#pragma once
// The symbol names the desktop views use, drawn as icons of the freedesktop
// icon theme when the theme has one, else as a drawn glyph, in one tint.
// Main thread (needs a QGuiApplication); an unknown name draws a dot.
#include <QColor>
#include <QIcon>
#include <QString>

namespace Orvanta {

// The theme icon name standing for `systemName`; empty for an unknown one.
QString freedesktopIconName(const QString& systemName);

QIcon symbolIcon(const QString& systemName, const QColor& tint, int sizePx = 16);

}  // namespace Orvanta
