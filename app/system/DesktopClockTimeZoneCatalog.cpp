#include "app/system/DesktopClockTimeZoneCatalog.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <unicode/calendar.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

#include "app/interfaces/system/ClockSettingsTypes.h"

namespace Orvanta::DesktopClockTimeZones {

namespace {

icu::UnicodeString unicodeString(const QString& text) {
  return icu::UnicodeString(reinterpret_cast<const UChar*>(text.constData()), static_cast<int32_t>(text.size()));
}

QString qString(const icu::UnicodeString& text) {
  return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

icu::Locale currentLocale() {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale = icu::Locale::forLanguageTag(QLocale().bcp47Name().toStdString(), status);
  return U_FAILURE(status) ? icu::Locale::getRoot() : locale;
}

QStringList buildCatalogue() {
  QStringList identifiers;
  for (const QByteArray& id : QTimeZone::availableTimeZoneIds()) identifiers.append(QString::fromUtf8(id));
  struct Entry {
    QString identifier;
    icu::UnicodeString display;
  };
  std::vector<Entry> entries;
  entries.reserve(static_cast<std::size_t>(identifiers.size()));
  for (const auto& identifier : identifiers) entries.push_back({identifier, unicodeString(displayName(identifier))});

  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(currentLocale(), status));
  if (U_SUCCESS(status)) {
    // Case ignored, accents kept, runs of digits by value.
    collator->setStrength(icu::Collator::SECONDARY);
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
      UErrorCode compareStatus = U_ZERO_ERROR;
      return collator->compare(a.display, b.display, compareStatus) == UCOL_LESS;
    });
  } else {
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
      return qString(a.display).compare(qString(b.display), Qt::CaseInsensitive) < 0;
    });
  }
  QStringList sorted;
  sorted.reserve(static_cast<qsizetype>(entries.size()));
  for (const auto& entry : entries) sorted.append(entry.identifier);
  return sorted;
}

}  // namespace

const QStringList& sortedIdentifiers() {
  static const QStringList catalogue = buildCatalogue();
  return catalogue;
}

QString searchText(const QString& identifier) {
  static QHash<QString, QString> cache;
  if (auto found = cache.constFind(identifier); found != cache.constEnd()) return *found;
  QStringList parts{identifier, QString(identifier).replace(QLatin1Char('_'), QLatin1Char(' ')), displayName(identifier)};
  if (isValidIdentifier(identifier)) {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(unicodeString(identifier)));
    if (*zone != icu::TimeZone::getUnknown()) {
      const icu::Locale locale = currentLocale();
      icu::UnicodeString name;
      parts.append(qString(zone->getDisplayName(false, icu::TimeZone::LONG_GENERIC, locale, name)));
      parts.append(qString(zone->getDisplayName(false, icu::TimeZone::LONG, locale, name)));
      UErrorCode status = U_ZERO_ERROR;
      const bool daylight = zone->inDaylightTime(icu::Calendar::getNow(), status);
      parts.append(qString(zone->getDisplayName(U_SUCCESS(status) && daylight, icu::TimeZone::SHORT, locale, name)));
    }
  }
  parts.removeAll(QString());
  const QString text = parts.join(QLatin1Char(' '));
  cache.insert(identifier, text);
  return text;
}

bool matches(const QString& identifier, const QStringList& tokens) {
  const QString text = searchText(identifier);
  return std::all_of(tokens.begin(), tokens.end(),
                     [&](const QString& token) { return text.contains(token, Qt::CaseInsensitive); });
}

QStringList identifiers(const QString& query) {
  static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
  const QStringList tokens = query.trimmed().split(whiteSpace, Qt::SkipEmptyParts);
  if (tokens.isEmpty()) return sortedIdentifiers();
  QStringList found;
  for (const auto& identifier : sortedIdentifiers()) {
    if (matches(identifier, tokens)) found.append(identifier);
  }
  return found;
}

}  // namespace Orvanta::DesktopClockTimeZones
