/*
 * Builds one sorted list of zone identifiers and searches it. A query is split into tokens, and
 * the list is then walked in its own order, testing each zone's search text, so results need no
 * sorting. That text is costly to assemble from Qt and ICU, so it is kept in a process-wide cache
 * that has no lock and must stay on one thread. Qt supplies the identifiers and transitions, ICU
 * the collation and localized names.
 */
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
#include <limits>
#include <memory>

#include "app/interfaces/system/ClockSettingsTypes.h"

namespace Orvanta::DesktopClockTimeZones {

namespace {

// Both types hold UTF-16 units, so the buffer is reinterpreted without conversion; the explicit
// length means no terminator is needed.
icu::UnicodeString unicodeString(const QString& text) {
  return icu::UnicodeString(reinterpret_cast<const UChar*>(text.constData()), static_cast<int32_t>(text.size()));
}

// The buffer of an ICU string need not be terminated, so the length has to be passed along.
QString qString(const icu::UnicodeString& text) {
  return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// Follows the default QLocale; a tag that ICU rejects gives the root locale, so callers need no
// error path of their own.
icu::Locale currentLocale() {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale = icu::Locale::forLanguageTag(QLocale().bcp47Name().toStdString(), status);
  return U_FAILURE(status) ? icu::Locale::getRoot() : locale;
}

// The size test comes first so that id[3] exists: plain "UTC" is kept, "UTC+05:30" is dropped.
bool isFixedOffsetOfTheToolkit(const QByteArray& id) {
  return id.size() > 3 && id.startsWith("UTC") && (id[3] == '+' || id[3] == '-');
}

QStringList buildCatalogue() {
  QStringList identifiers;
  for (const QByteArray& id : QTimeZone::availableTimeZoneIds()) {
    // Qt adds fixed offsets of its own ("UTC+05:30"), which name no zone of
    // the system's database.
    if (isFixedOffsetOfTheToolkit(id)) continue;
    identifiers.append(QString::fromUtf8(id));
  }
  // The zone tables leave out some the system may be set to (Etc/UTC): the
  // default clock shows the system's zone, so the list must hold it.
  const QString system = QString::fromUtf8(QTimeZone::systemTimeZoneId());
  // The contains test keeps the system's zone from being listed twice.
  if (isValidIdentifier(system) && !identifiers.contains(system)) identifiers.append(system);
  struct Entry {
    QString identifier;
    icu::UnicodeString display;
  };
  // Each sort key is computed once here, not again in every comparison.
  std::vector<Entry> entries;
  entries.reserve(static_cast<std::size_t>(identifiers.size()));
  for (const auto& identifier : identifiers) entries.push_back({identifier, unicodeString(displayName(identifier))});

  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(currentLocale(), status));
  if (U_SUCCESS(status)) {
    // Case ignored, accents kept, runs of digits by value.
    collator->setStrength(icu::Collator::SECONDARY);
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    // Zones whose texts compare equal keep the order in which they were gathered.
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
      UErrorCode compareStatus = U_ZERO_ERROR;
      return collator->compare(a.display, b.display, compareStatus) == UCOL_LESS;
    });
  } else {
    // Without a collator the order is by plain characters, so "10" comes before "2".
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
  // A local static is initialized once even under concurrent first calls, and the returned
  // reference stays valid afterwards.
  static const QStringList catalogue = buildCatalogue();
  return catalogue;
}

// Joins all the names of a zone into one string and caches it with the span of time in which it
// holds. There is one entry per zone, so asking for an instant outside that span rebuilds and
// replaces it.
QString searchText(const QString& identifier, const QDateTime& at) {
  // A zone's text holds between two of its transitions: its offset and
  // abbreviation change with daylight saving.
  struct Cached {
    QString text;
    qint64 from;
    qint64 until;
  };
  static QHash<QString, Cached> cache;
  const qint64 moment = at.toMSecsSinceEpoch();
  if (auto found = cache.constFind(identifier);
      found != cache.constEnd() && moment >= found->from && moment < found->until) {
    return found->text;
  }
  // The span starts unbounded, so a zone without transitions is computed only once.
  Cached entry{{}, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()};
  QStringList parts{identifier, QString(identifier).replace(QLatin1Char('_'), QLatin1Char(' ')),
                    displayName(identifier, at)};
  if (isValidIdentifier(identifier)) {
    const QTimeZone qtZone(identifier.toUtf8());
    if (qtZone.hasTransitions()) {
      // The previous transition is sought strictly before its argument. With a change exactly at
      // `at`, the extra millisecond makes it count as already passed, so `from` equals `at` and
      // the span includes it, while `until` stays exclusive.
      const auto before = qtZone.previousTransition(at.addMSecs(1));
      const auto after = qtZone.nextTransition(at);
      if (before.atUtc.isValid()) entry.from = before.atUtc.toMSecsSinceEpoch();
      if (after.atUtc.isValid()) entry.until = after.atUtc.toMSecsSinceEpoch();
    }
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(unicodeString(identifier)));
    // ICU answers an identifier it doesn't know with its "unknown" zone, whose names would be
    // meaningless search text.
    if (*zone != icu::TimeZone::getUnknown()) {
      const icu::Locale locale = currentLocale();
      // Each call overwrites this buffer, which is why its text is copied into a QString before
      // the next one.
      icu::UnicodeString name;
      parts.append(qString(zone->getDisplayName(false, icu::TimeZone::LONG_GENERIC, locale, name)));
      parts.append(qString(zone->getDisplayName(false, icu::TimeZone::LONG, locale, name)));
      UErrorCode status = U_ZERO_ERROR;
      // ICU dates are milliseconds since the epoch too, so the value only changes type. If the
      // query fails, the standard abbreviation is used.
      const bool daylight = zone->inDaylightTime(static_cast<UDate>(moment), status);
      parts.append(qString(zone->getDisplayName(U_SUCCESS(status) && daylight, icu::TimeZone::SHORT, locale, name)));
    }
  }
  parts.removeAll(QString());
  // The space between parts keeps a token without white space from matching across two of them.
  entry.text = parts.join(QLatin1Char(' '));
  cache.insert(identifier, entry);
  return entry.text;
}

// Tokens are independent substrings in any order, so "york new" finds America/New_York. With no
// tokens the result is true.
bool matches(const QString& identifier, const QStringList& tokens, const QDateTime& at) {
  const QString text = searchText(identifier, at);
  return std::all_of(tokens.begin(), tokens.end(),
                     [&](const QString& token) { return text.contains(token, Qt::CaseInsensitive); });
}

QStringList identifiers(const QString& query, const QDateTime& at) {
  static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
  // "  new   york " becomes "new" and "york"; a blank query leaves no tokens and returns the whole
  // list.
  const QStringList tokens = query.trimmed().split(whiteSpace, Qt::SkipEmptyParts);
  if (tokens.isEmpty()) return sortedIdentifiers();
  QStringList found;
  for (const auto& identifier : sortedIdentifiers()) {
    if (matches(identifier, tokens, at)) found.append(identifier);
  }
  return found;
}

}  // namespace Orvanta::DesktopClockTimeZones
