#include "app/info/tides-quakes/views/EarthquakeViewText.h"

#include <QCoreApplication>
#include <QLocale>

#include <cmath>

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
  const std::string name(displayName(provider));
  return earthquakeText("Source: %1").arg(earthquakeText(name.c_str()));
}

QString relativeTimeText(KestrelwoodCore::Date at, KestrelwoodCore::Date now) {
  const double seconds = (now - at).count();
  const auto whole = [](double value) { return static_cast<int>(std::floor(std::abs(value))); };
  if (std::abs(seconds) < 60) return earthquakeText("now");
  const bool past = seconds > 0;
  int amount = whole(seconds / 60);
  const char* unit = past ? "%n min ago" : "in %n min";
  if (std::abs(seconds) >= 86'400) {
    amount = whole(seconds / 86'400);
    unit = past ? "%n d ago" : "in %n d";
  } else if (std::abs(seconds) >= 3600) {
    amount = whole(seconds / 3600);
    unit = past ? "%n hr ago" : "in %n hr";
  }
  return QCoreApplication::translate("Orvanta::Earthquakes", unit, nullptr, amount);
}

}  // namespace Orvanta
