#pragma once
// Readers of numbers and times in outside data (feeds, tide tables, flight
// records) that accept only the exact form: no leading or trailing blanks,
// no locale, no "nan" or "inf". Pure; any thread.
#include <QStringView>

#include <optional>

#include "core/Date.h"

namespace Orvanta {

// A finite decimal number over the whole text, "." as the decimal mark, an
// optional sign and exponent.
std::optional<double> strictDecimal(QStringView text);

// An internet date-time: "YYYY-MM-DDTHH:MM:SS" then "Z" or "+hh:mm"/"-hh:mm".
// With `fraction`, the seconds must carry one (".123"); without, none may.
std::optional<KestrelwoodCore::Date> internetDateTime(QStringView text, bool fraction);

}  // namespace Orvanta
