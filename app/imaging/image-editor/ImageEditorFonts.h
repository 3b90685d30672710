#pragma once
// The marks' fonts: the PostScript names the editor stores, set in the fonts
// a Linux desktop has (URW's base 35, Liberation, DejaVu). The stored name is
// never changed; an unknown one falls back to the platform's choice.
// Needs a QGuiApplication; any thread once it exists.
#include <QFont>
#include <QString>

#include <optional>

namespace Orvanta {

// `pixelSize` in canvas pixels (one point is one pixel of the canvas).
QFont markFont(const std::optional<QString>& postScriptName, double pixelSize);

}  // namespace Orvanta
