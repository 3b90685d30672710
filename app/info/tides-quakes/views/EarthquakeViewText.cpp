/*
 * Builds the earthquake views' short strings; all but the magnitude go through one translation
 * context, with the English pattern as the lookup key.
 */
#include "app/info/tides-quakes/views/EarthquakeViewText.h"

#include <QCoreApplication>
#include <QLocale>

#include "core/NumberFormat.h"

namespace Orvanta {

QString earthquakeText(const char* english) { return QCoreApplication::translate("Orvanta::Earthquakes", english); }

QString magnitudeText(double magnitude) {
  return u'M' + QString::fromStdString(KestrelwoodCore::formatFixed(magnitude, 1));
}

QString depthText(double kilometres) {
  return earthquakeText("%1 km deep").arg(QLocale().toString(kilometres, 'f', 0));
}

QString intensityText(const QString& intensity) { return earthquakeText("Intensity %1").arg(intensity); }

QString sourceText(EarthquakeFeed::Provider provider) {
  // A std::string supplies the null-terminated key that the translation lookup takes.
  const std::string name(displayName(provider));
  return earthquakeText("Source: %1").arg(earthquakeText(name.c_str()));
}

}  // namespace Orvanta
