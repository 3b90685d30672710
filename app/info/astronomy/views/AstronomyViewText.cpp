/*
 * Turns moon and tide figures into the short texts the astronomy cards show. Percentages and
 * distances pass through roundedWhole() and the locale, with a dash where there is no usable
 * number; degrees and tide levels pass through fixedText(), which ignores the locale. Dates take
 * the place's zone first, then the locale's pattern.
 */
#include "app/info/astronomy/views/AstronomyViewText.h"

#include <QCoreApplication>
#include <QLocale>

#include <cmath>
#include <limits>

#include "app/platform/settings/SettingsJSON.h"
#include "app/system/ClockTexts.h"

namespace Orvanta {

namespace {

// Halves away from zero; none past what an int holds.
std::optional<long long> roundedWhole(double value) {
  // Up to 9e15 a double still holds each whole number exactly, and llround() of NaN or of a value
  // beyond long long would give no defined result.
  if (!std::isfinite(value) || std::abs(value) > 9e15) return std::nullopt;
  return std::llround(value);
}

QString fixedText(double value, int decimals, bool signAlways) {
  // Fixed forms are never localized: the C locale's digits and point.
  QString text = QString::number(value, 'f', decimals);
  // A small negative can round to zero: -0.004 with two decimals prints -0.00, loses its minus
  // here and then gets the plus, giving +0.00.
  if (text.startsWith(u'-') && text.toDouble() == 0) text.remove(0, 1);
  if (signAlways && !text.startsWith(u'-')) text.prepend(u'+');
  return text;
}

}  // namespace

QString astronomyText(const char* english) { return QCoreApplication::translate("Astronomy", english); }

QTimeZone placeTimeZone(const QString& identifier) {
  const QTimeZone zone(identifier.toUtf8());
  return zone.isValid() ? zone : QTimeZone::systemTimeZone();
}

QString placeDateText(KestrelwoodCore::Date date, const QString& timeZoneIdentifier, const QString& skeleton) {
  return formatDateTemplate(qtDateTime(date), placeTimeZone(timeZoneIdentifier), skeleton);
}

QString illuminatedText(double illumination) {
  const auto percent = roundedWhole(illumination * 100);
  if (!percent) return QStringLiteral("–");
  return astronomyText("%1% illuminated").arg(QLocale().toString(*percent));
}

QString ageText(double days) { return astronomyText("%1 days").arg(QLocale().toString(days, 'f', 1)); }

QString signedDegreesText(double degrees) { return fixedText(degrees, 0, true) + QStringLiteral("°"); }

QString degreesText(double degrees) { return fixedText(degrees, 0, false) + QStringLiteral("°"); }

QString thousandKilometresText(double km) {
  const auto thousands = roundedWhole(km / 1000);
  if (!thousands) return QStringLiteral("–");
  return astronomyText("%1K km").arg(QLocale().toString(*thousands));
}

QString tideLevelText(double metres) { return fixedText(metres, 2, true) + QStringLiteral(" m"); }

}  // namespace Orvanta
