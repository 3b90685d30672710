/*
 * Turns dates, numbers, identifiers and free text into fixed textual forms that do not vary with
 * the user's settings. The functions hold no state and build on each other: percentText goes
 * through rounded, which falls back to plain, while temperatureText and fileByteCountText go
 * through fixed. A change to one of these base forms therefore shows up in several outputs.
 */
#include "app/assistant/prompts/AIAppData.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "app/platform/text/GraphemeText.h"
#include "core/NumberFormat.h"

namespace Orvanta::AIAppData {

namespace {

QString twoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

// Splits the magnitude and adds the sign separately, so no part comes out negative: 19800 gives
// "+05:30" and -12600 gives "-03:30". Seconds appear only for offsets that have them, as 34539
// does: "+09:35:39".
QString offsetText(int seconds) {
  if (seconds == 0) return QStringLiteral("Z");
  const QChar sign = seconds < 0 ? u'-' : u'+';
  const int magnitude = std::abs(seconds);
  QString text = sign + twoDigits(magnitude / 3600) + u':' + twoDigits(magnitude / 60 % 60);
  if (magnitude % 60 != 0) text += u':' + twoDigits(magnitude % 60);
  return text;
}

}  // namespace

// The offset is looked up for this very instant, so it follows daylight saving time. The C locale
// keeps the weekday names English.
QString timestampText(const QDateTime& date, const QTimeZone& zone) {
  const QTimeZone used = zone.isValid() ? zone : QTimeZone::systemTimeZone();
  const QDateTime local = date.toTimeZone(used);
  return QLocale::c().toString(local, QStringLiteral("yyyy-MM-dd ddd HH:mm:ss ")) +
         offsetText(used.offsetFromUtc(date)) + QStringLiteral(" [") + QString::fromUtf8(used.id()) + u']';
}

QString timestampText(KestrelwoodCore::Date date, const QTimeZone& zone) {
  const double seconds = date.time_since_epoch().count();
  // floor rounds towards the past on both sides of the epoch; a plain cast would pull negative
  // times towards zero, turning -1.5 ms into -1 and not -2.
  const auto milliseconds = static_cast<qint64>(std::floor(seconds * 1000.0));
  return timestampText(QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC), zone);
}

QTimeZone zoneOrSystem(const QString& identifier) {
  // The clocks accept every zone the database knows, links and Etc zones
  // too, which the list of available IDs leaves out.
  const QByteArray id = identifier.toUtf8();
  if (!id.isEmpty()) {
    QTimeZone zone(id);
    if (zone.isValid()) return zone;
  }
  return QTimeZone::systemTimeZone();
}

QString temperatureText(const std::optional<double>& celsius) {
  if (!celsius) return QStringLiteral("unavailable");
  return fixed(*celsius, 1) + QStringLiteral(" \u00B0C");
}

QString boundedText(const QString& text, qsizetype limit) {
  QString cleaned = text;
  // Done before counting, so NULs do not use up the limit. The truncation mark is added on top of
  // the limit, so a cut text is longer than `limit`.
  cleaned.remove(QChar(u'\0'));
  if (graphemeCount(cleaned) <= limit) return cleaned;
  return graphemePrefix(cleaned, limit) + QStringLiteral("\u2026 [truncated]");
}

// Each character is replaced singly, so CRLF becomes two blanks.
QString singleLineText(QString text) {
  // Every separator Qt's line splitting and a renderer would honour.
  for (const QChar lineBreak : {QChar(u'\r'), QChar(u'\n'), QChar(u'\v'), QChar(u'\f'), QChar(0x85), QChar(0x2028),
                                QChar(0x2029)}) {
    text.replace(lineBreak, QLatin1Char(' '));
  }
  return text;
}

QString boundedLineText(const QString& text, qsizetype limit) { return singleLineText(boundedText(text, limit)); }

// For example, 0.125 becomes 12.5 and prints "13%".
QString percentText(double fraction) {
  if (!std::isfinite(fraction)) return QStringLiteral("unavailable");
  return rounded(fraction * 100) + u'%';
}

QString fixed(double value, int decimals) {
  return QString::fromStdString(KestrelwoodCore::formatFixed(value, decimals));
}

QString plain(double value) { return QString::fromStdString(KestrelwoodCore::doubleDescription(value)); }

QString rounded(double value) {
  const double whole = std::round(value);
  // Keeps the cast below within the range of long long; casting a non-finite or oversized double
  // is undefined. The bound also lies just under 2^53, up to which doubles hold every whole
  // number. The cast drops the sign of negative zero, so -0.4 prints "0".
  if (!std::isfinite(whole) || std::abs(whole) > 9.0e15) return plain(value);
  return QString::number(static_cast<long long>(whole));
}

QString uuidText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

QString uuidOrNone(const std::optional<QUuid>& id) { return id ? uuidText(*id) : QStringLiteral("none"); }

QString yesNo(bool value) { return value ? QStringLiteral("yes") : QStringLiteral("no"); }

QString trueFalse(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

QString quotedLiteral(const QString& text) {
  QString quoted = QStringLiteral("\"");
  for (const char32_t c : text.toUcs4()) {
    switch (c) {
      case U'"': quoted += QStringLiteral("\\\""); break;
      case U'\\': quoted += QStringLiteral("\\\\"); break;
      case U'\n': quoted += QStringLiteral("\\n"); break;
      case U'\r': quoted += QStringLiteral("\\r"); break;
      case U'\t': quoted += QStringLiteral("\\t"); break;
      case U'\0': quoted += QStringLiteral("\\0"); break;
      default:
        if (c < 0x20 || c == 0x7F) {
          quoted += QStringLiteral("\\u{") + QString::number(static_cast<uint>(c), 16) + u'}';
        } else {
          quoted += QString::fromUcs4(&c, 1);
        }
    }
  }
  return quoted + u'"';
}

QString fileByteCountText(std::uint64_t bytes) {
  // Caps the count at the signed 64-bit maximum, which prints as "9.22 EB".
  bytes = std::min<std::uint64_t>(bytes, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
  if (bytes == 0) return QStringLiteral("Zero KB");
  if (bytes == 1) return QStringLiteral("1 byte");
  if (bytes < 1000) return QString::number(bytes) + QStringLiteral(" bytes");
  static constexpr const char* units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
  double value = static_cast<double>(bytes) / 1000.0;
  int unit = 0;
  // The limit is 999.5 and not 1000 because of the rounding that follows: 999,600 bytes would
  // print "1000 KB", but moves up a unit and prints "1 MB".
  while (value >= 999.5 && unit < 5) {
    value /= 1000.0;
    ++unit;
  }
  // Whole kilobytes; one decimal from megabytes on, two from gigabytes, a
  // trailing zero dropped.
  const int decimals = unit == 0 ? 0 : unit == 1 ? 1 : 2;
  QString number = fixed(value, decimals);
  // Zeros are dropped only after a decimal point; without this test "500" would shrink to "5".
  if (number.contains(u'.')) {
    while (number.endsWith(u'0')) number.chop(1);
    if (number.endsWith(u'.')) number.chop(1);
  }
  return number + u' ' + QString::fromLatin1(units[unit]);
}

}  // namespace Orvanta::AIAppData
