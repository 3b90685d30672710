/*
 * Writes a coordinate as the text key by which weather fetches are matched; 35 becomes "35.0",
 * while exponent, "nan" and "inf" forms stay as written.
 */
#include "app/info/weather/WeatherSharedFetch.h"

#include <QLocale>

namespace Orvanta {

QString weatherCoordinateKey(double latitude, double longitude) {
  auto text = [](double value) {
    QString written = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!written.contains(u'.') && !written.contains(u'e') && !written.contains(u'n') && !written.contains(u'i')) {
      written += QStringLiteral(".0");
    }
    return written;
  };
  return text(latitude) + u',' + text(longitude);
}

}  // namespace Orvanta
