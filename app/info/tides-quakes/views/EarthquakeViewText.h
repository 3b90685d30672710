#pragma once
// The earthquake views' texts: the string table's lookups and the number
// and time forms the card and the map window share. Main thread.
#include <QString>

#include "app/interfaces/info/EarthquakeFeed.h"

namespace Orvanta {

// The English text, or its translation.
QString earthquakeText(const char* english);
// "M4.6": one decimal and a full stop in every language.
QString magnitudeText(double magnitude);
// "10 km deep" and "Intensity 5-", in the user's locale.
QString depthText(double kilometres);
QString intensityText(const QString& intensity);
// "Source: U.S. Geological Survey".
QString sourceText(EarthquakeFeed::Provider provider);

}  // namespace Orvanta
