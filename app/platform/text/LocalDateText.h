#pragma once
// Dates as the views write them, in the user's locale and time zone.
#include <QDateTime>
#include <QString>

#include "core/Date.h"

namespace Orvanta {

// The abbreviated date ("Jan 2, 2027") and the short time, whatever the
// locale's own short form is.
QString abbreviatedDateShortTimeText(const QDateTime& date);
// The abbreviated date alone ("Jan 2, 2027").
QString abbreviatedDateText(const QDateTime& date);
// The short time in hours and minutes ("9:41 AM", "09:41"), in every
// locale: Qt's short form carries seconds in the C locale.
QString shortTimeText(const QDateTime& date);
// How far `at` is from `now` in the locale's words, by the largest whole
// unit of minutes, hours and days: "now", "1 hour ago", "in 5 minutes".
QString relativeDateText(KestrelwoodCore::Date at, KestrelwoodCore::Date now);

}  // namespace Orvanta
