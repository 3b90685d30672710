#pragma once
// The time-zone picker's catalogue and search: every zone the system knows,
// ordered by its display text (city first, digits by value, case ignored),
// and the token search over the identifier, its display text, its localized
// names and its abbreviation now.
// Thread: the catalogue is built once, safely, on first use from any thread;
// the search reads it and caches each zone's search text (main thread).
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace Orvanta::DesktopClockTimeZones {

// Built on first use and kept for the process; offsets are those of that moment.
const QStringList& sortedIdentifiers();

// The catalogue, or the zones that hold every white-space separated token
// of the trimmed query, in catalogue order; names and abbreviations are
// those of the instant `at`.
QStringList identifiers(const QString& query, const QDateTime& at = QDateTime::currentDateTimeUtc());

// Whether the zone's search text holds every token (case ignored, accents
// kept).
bool matches(const QString& identifier, const QStringList& tokens,
             const QDateTime& at = QDateTime::currentDateTimeUtc());

// The text the search looks in.
QString searchText(const QString& identifier, const QDateTime& at = QDateTime::currentDateTimeUtc());

}  // namespace Orvanta::DesktopClockTimeZones
