#pragma once
// The number, time and free-text forms every scope text and prompt shares.
// None follows the user's locale. Pure; any thread.
#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <QUuid>

#include <cstdint>
#include <optional>

#include "core/Date.h"

namespace Orvanta::AIAppData {

// "2026-03-01 Sun 09:05:07 +09:00 [Asia/Tokyo]"; "Z" at offset zero.
QString timestampText(const QDateTime& date, const QTimeZone& zone);
QString timestampText(KestrelwoodCore::Date date, const QTimeZone& zone);
// The zone the identifier names, else the system's current zone.
QTimeZone zoneOrSystem(const QString& identifier);
// "unavailable", or "%.1f °C".
QString temperatureText(const std::optional<double>& celsius);
// NULs removed; past `limit` user-perceived characters, the first `limit`
// and "… [truncated]".
QString boundedText(const QString& text, qsizetype limit);
// Every line break a blank: outside text quoted inside one line of a reply
// can never begin a line of its own (an attachment line, a list item).
QString singleLineText(QString text);
// boundedText on one line.
QString boundedLineText(const QString& text, qsizetype limit);
// round(fraction × 100) half away from zero, then "%"; a non-finite
// fraction prints "unavailable".
QString percentText(double fraction);
// printf("%.<decimals>f") in the POSIX locale.
QString fixed(double value, int decimals);
// The shortest text that reads back as the same double, always with a
// fraction or an exponent: 12.0, 0.25, 1e-05, inf, nan.
QString plain(double value);
// Rounded half away from zero; a non-finite value prints as plain().
QString rounded(double value);
// The upper-case 36-character form.
QString uuidText(const QUuid& id);
// The same, or "none".
QString uuidOrNone(const std::optional<QUuid>& id);
QString yesNo(bool value);
QString trueFalse(bool value);
// In double quotes, with backslash escapes for quotes, backslashes and
// control characters: how an enumeration's failure message is written.
QString quotedLiteral(const QString& text);
// Decimal units in the short file style: "Zero KB", "512 bytes", "1.2 MB",
// "512 GB".
QString fileByteCountText(std::uint64_t bytes);

}  // namespace Orvanta::AIAppData
