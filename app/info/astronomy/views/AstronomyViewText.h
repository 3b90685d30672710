#pragma once
// The astronomy views' texts: the string table's entries, the fixed number
// forms of the cards and dates in the weather place's zone. Main thread.
#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include "core/Date.h"

namespace Orvanta {

QString astronomyText(const char* english);

// The zone a weather place names, or the system's when it names none.
QTimeZone placeTimeZone(const QString& identifier);
// `date` in that zone with the locale's pattern for `skeleton` ("EEEjm").
QString placeDateText(KestrelwoodCore::Date date, const QString& timeZoneIdentifier, const QString& skeleton);

// Rounded halves away from zero; a value that is not finite gives none.
QString illuminatedText(double illumination);    // "13% illuminated"
QString ageText(double days);                    // "29.5 days"
QString signedDegreesText(double degrees);       // "+38°", never localized
QString degreesText(double degrees);             // "360°"
QString thousandKilometresText(double km);       // "384K km"
QString tideLevelText(double metres);            // "+0.00 m"

}  // namespace Orvanta
