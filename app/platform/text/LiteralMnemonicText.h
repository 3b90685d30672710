#pragma once
// Button, tab and menu texts treat "&" as the mark of a shortcut letter; a
// title that holds one ("Moon & Solar System") must show it as written.
#include <QString>

namespace Orvanta {

inline QString literalMnemonicText(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

}  // namespace Orvanta
