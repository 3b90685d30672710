/*
 * Formats instants as localised text through ICU and builds the clock fonts. The public text
 * functions choose either a skeleton, whose fields the locale arranges, or a literal pattern, and
 * hand it to format. That fetches a cached formatter, gives it the requested zone and formats the
 * instant. Formatters are shared between zones, so the zone has to be set before each use. The
 * caches are thread-local, so threads share no formatter and need no lock.
 */
#include "app/system/ClockTexts.h"

#include <QFontDatabase>
#include <QStringList>

#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

namespace Orvanta {

namespace {

// Both string types hold UTF-16, so the code units are copied across without conversion. The
// length is passed because it is counted in code units, as ICU expects.
icu::UnicodeString unicodeString(const QString& text) {
  return icu::UnicodeString(reinterpret_cast<const UChar*>(text.constData()), static_cast<int32_t>(text.size()));
}

// ICU's buffer need not end in a null character, so the length is given explicitly. The result is
// a copy that outlives the ICU string.
QString qString(const icu::UnicodeString& text) {
  return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

icu::Locale icuLocale(const QLocale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale result = icu::Locale::forLanguageTag(locale.bcp47Name().toStdString(), status);
  // A language tag ICU rejects falls back to the root locale, so formatting still works with
  // neutral patterns.
  if (U_FAILURE(status)) return icu::Locale::getRoot();
  return result;
}

// ICU carries its own copy of the zone rules; a zone it does not know yet
// keeps the system's offset for the instant shown.
std::unique_ptr<icu::TimeZone> icuZone(const QTimeZone& zone, const QDateTime& date) {
  const QString identifier = QString::fromUtf8(zone.id());
  std::unique_ptr<icu::TimeZone> result(icu::TimeZone::createTimeZone(unicodeString(identifier)));
  // For an unknown identifier ICU returns its "unknown" zone, which behaves like GMT, and not
  // null. Without this check such a clock would silently show GMT.
  if (*result == icu::TimeZone::getUnknown()) {
    const int offsetSeconds = zone.isValid() ? zone.offsetFromUtc(date) : 0;
    // ICU takes the offset in milliseconds: UTC+05:30 is 19800 seconds, so 19800000. The offset is
    // fixed for one instant, which suffices because format builds a new zone for each call.
    result = std::make_unique<icu::SimpleTimeZone>(offsetSeconds * 1000, unicodeString(identifier));
  }
  return result;
}

// One formatter per locale and pattern for the thread's life: the clocks
// format several texts every second.
icu::SimpleDateFormat* cachedFormatter(const QLocale& locale, const QString& pattern, bool isSkeleton) {
  thread_local std::map<std::string, std::unique_ptr<icu::SimpleDateFormat>> formatters;
  // The marker keeps a skeleton and a pattern with the same letters apart. For the locale "de",
  // the pattern "HH:mm" has the key "de|p|HH:mm".
  const std::string key = locale.bcp47Name().toStdString() + (isSkeleton ? "|s|" : "|p|") + pattern.toStdString();
  if (auto found = formatters.find(key); found != formatters.end()) return found->second.get();
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale where = icuLocale(locale);
  icu::UnicodeString resolved = unicodeString(pattern);
  if (isSkeleton) {
    // Making a generator loads the locale's patterns: one per locale.
    thread_local std::map<std::string, std::unique_ptr<icu::DateTimePatternGenerator>> generators;
    auto& generator = generators[locale.bcp47Name().toStdString()];
    if (!generator) generator.reset(icu::DateTimePatternGenerator::createInstance(where, status));
    if (generator && U_SUCCESS(status)) {
      const icu::UnicodeString best = generator->getBestPattern(unicodeString(pattern), status);
      if (U_SUCCESS(status)) resolved = best;
    }
    // ICU calls do nothing when handed a failed status, so a failed lookup would also spoil the
    // formatter below. After the reset, the skeleton itself serves as the pattern.
    status = U_ZERO_ERROR;
  }
  auto formatter = std::make_unique<icu::SimpleDateFormat>(resolved, where, status);
  // A failure is not cached, so the next call tries again; format turns the null into an empty
  // text.
  if (U_FAILURE(status)) return nullptr;
  // The map keeps ownership. The pointer stays valid while other entries are added, until the
  // thread ends, and callers must not delete it.
  return formatters.emplace(key, std::move(formatter)).first->second.get();
}

QString format(const QDateTime& date, const QTimeZone& zone, const QString& pattern, bool isSkeleton,
               const QLocale& locale) {
  icu::SimpleDateFormat* formatter = cachedFormatter(locale, pattern, isSkeleton);
  if (!formatter) return {};
  // The formatter takes ownership of the zone and deletes the one it held, hence release().
  formatter->adoptTimeZone(icuZone(zone, date).release());
  icu::UnicodeString text;
  // UDate is a count of milliseconds since the 1970 epoch in UTC, the same scale Qt returns, so
  // only the adopted zone decides the local time shown.
  formatter->format(static_cast<UDate>(date.toMSecsSinceEpoch()), text);
  return qString(text);
}

}  // namespace

QString formatDateTemplate(const QDateTime& date, const QTimeZone& zone, const QString& skeleton,
                           const QLocale& locale) {
  return format(date, zone, skeleton, true, locale);
}

QString formatDatePattern(const QDateTime& date, const QTimeZone& zone, const QString& pattern,
                          const QLocale& locale) {
  return format(date, zone, pattern, false, locale);
}

QString clockTimeText(const QDateTime& date, const QTimeZone& zone, DesktopClockFormat format,
                      const QLocale& locale) {
  // A literal pattern, so the locale cannot change the hour cycle or the padding: five past nine
  // in the evening is 21:05, in the morning 09:05.
  if (format == DesktopClockFormat::twentyFourHour) return formatDatePattern(date, zone, QStringLiteral("HH:mm"), locale);
  return formatDateTemplate(date, zone, QStringLiteral("jmm"), locale);
}

QString clockDateText(const QDateTime& date, const QTimeZone& zone, const QLocale& locale) {
  return formatDateTemplate(date, zone, QStringLiteral("EEE MMM d"), locale);
}

QString analogClockCaption(const QDateTime& date, const QTimeZone& zone) {
  // The hour is read in the clock's own zone and runs from 0 to 23, so midnight (0) is AM and noon
  // (12) is PM.
  const int hour = date.toTimeZone(zone).time().hour();
  return DesktopClockTimeZones::cityName(QString::fromUtf8(zone.id())) + QStringLiteral(" | ") +
         (hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QString converterCaptionText(const QDateTime& date, const QTimeZone& zone, DesktopClockFormat format,
                             const QLocale& locale) {
  // "H" and "h" in a skeleton ask for the 24-hour and the 12-hour cycle, while the locale still
  // arranges the weekday and the time.
  return formatDateTemplate(
      date, zone, format == DesktopClockFormat::twentyFourHour ? QStringLiteral("EEE HHmm") : QStringLiteral("EEE hmma"),
      locale);
}

QFont::Weight qtFontWeight(DesktopClockFontWeight weight) {
  switch (weight) {
    case DesktopClockFontWeight::ultraLight: return QFont::ExtraLight;
    case DesktopClockFontWeight::light: return QFont::Light;
    case DesktopClockFontWeight::regular: return QFont::Normal;
    case DesktopClockFontWeight::medium: return QFont::Medium;
    case DesktopClockFontWeight::semibold: return QFont::DemiBold;
  }
  return QFont::Normal;
}

// Qt tries the families in the order listed, so the order in each case is the order of preference.
// The size is rounded to whole pixels and held to at least 1, because Qt does not accept a pixel
// size of zero: 19.5 becomes 20, and 0.3 becomes 1.
QFont clockFont(DesktopClockFontDesign design, double pointSize, DesktopClockFontWeight weight) {
  QFont font;
  // The first family is the one named; the rest are the nearest free
  // families a Linux desktop usually has, before the style hint's default.
  QStringList families;
  // Cases that do not set a hint keep sans serif; the monospaced and serif designs replace it, so
  // that even the last fallback has the right character.
  QFont::StyleHint hint = QFont::SansSerif;
  switch (design) {
    // A default-constructed QFont carries the application's font, so this design follows the
    // application's own typeface.
    case DesktopClockFontDesign::sansSerif: families = {QFont().family()}; break;
    case DesktopClockFontDesign::rounded:
      families = {QStringLiteral("Nunito"), QStringLiteral("Comfortaa"),
                  QStringLiteral("M PLUS Rounded 1c"), QFont().family()};
      break;
    case DesktopClockFontDesign::monospaced:
      families = {QFontDatabase::systemFont(QFontDatabase::FixedFont).family(), QStringLiteral("DejaVu Sans Mono")};
      hint = QFont::Monospace;
      break;
    case DesktopClockFontDesign::serif:
      families = {QStringLiteral("DejaVu Serif"), QStringLiteral("Liberation Serif")};
      hint = QFont::Serif;
      break;
    case DesktopClockFontDesign::avenirNext:
      families = {QStringLiteral("Avenir Next"), QStringLiteral("Nunito Sans"), QStringLiteral("Cantarell")};
      break;
    case DesktopClockFontDesign::futura:
      families = {QStringLiteral("Futura"), QStringLiteral("URW Gothic"), QStringLiteral("TeX Gyre Adventor")};
      break;
    case DesktopClockFontDesign::helveticaNeue:
      families = {QStringLiteral("Helvetica Neue"), QStringLiteral("Helvetica"), QStringLiteral("Nimbus Sans"),
                  QStringLiteral("Liberation Sans")};
      break;
    case DesktopClockFontDesign::gillSans:
      families = {QStringLiteral("Gill Sans"), QStringLiteral("Gillius ADF"), QStringLiteral("Cabin")};
      break;
    case DesktopClockFontDesign::baskerville:
      families = {QStringLiteral("Baskerville"), QStringLiteral("Libre Baskerville"), QStringLiteral("C059"),
                  QStringLiteral("DejaVu Serif")};
      hint = QFont::Serif;
      break;
    case DesktopClockFontDesign::didot:
      families = {QStringLiteral("Didot"), QStringLiteral("GFS Didot"), QStringLiteral("P052"),
                  QStringLiteral("DejaVu Serif")};
      hint = QFont::Serif;
      break;
  }
  font.setFamilies(families);
  font.setStyleHint(hint);
  // Desktop points are the layout's logical pixels.
  font.setPixelSize(std::max(1, qRound(pointSize)));
  font.setWeight(qtFontWeight(weight));
  return font;
}

}  // namespace Orvanta
