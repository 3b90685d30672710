/*
 * Turns player state into display text. formattedPlaybackTime rounds to whole seconds first and
 * only then splits them, while nowPlayingTitle lets loading win over a missing subscription.
 */
#include "app/info/podcasts/views/PodcastViewText.h"

#include <QCoreApplication>

#include <cmath>
#include <cstdint>

namespace Orvanta {

QString formattedPlaybackTime(double seconds) {
  const QString zero = QStringLiteral("0:00");
  if (!std::isfinite(seconds) || seconds < 0) return zero;
  // Rounding before the split lets a carry reach every field: 59.6 becomes 60 and gives "1:00",
  // and 3599.5 becomes 3600 and gives "1:00:00".
  const double rounded = std::round(seconds);
  // 2^63 is the first double past the 64-bit range.
  if (rounded >= 9223372036854775808.0) return zero;
  const auto total = static_cast<std::int64_t>(rounded);
  const std::int64_t hours = total / 3600;
  const std::int64_t minutes = (total % 3600) / 60;
  const std::int64_t secs = total % 60;
  const QString tail = QStringLiteral("%1:%2").arg(minutes, hours > 0 ? 2 : 1, 10, QLatin1Char('0')).arg(secs, 2, 10, QLatin1Char('0'));
  return hours > 0 ? QString::number(hours) + u':' + tail : tail;
}

QString nowPlayingTitle(bool isLoadingFeed, bool hasSelectedSubscription) {
  if (isLoadingFeed) return QCoreApplication::translate("Orvanta", "Loading podcast…");
  if (!hasSelectedSubscription) return QCoreApplication::translate("Orvanta", "No podcast selected");
  return QCoreApplication::translate("Orvanta", "Select an episode");
}

}  // namespace Orvanta
