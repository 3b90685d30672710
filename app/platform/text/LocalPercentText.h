#pragma once
// A fraction as a percentage in the user's locale ("100%", "100 %", "%100"),
// with no fraction digits.
#include <QString>

namespace Orvanta {

// 1 gives the locale's "100%".
QString localePercentText(double fraction);

}  // namespace Orvanta
