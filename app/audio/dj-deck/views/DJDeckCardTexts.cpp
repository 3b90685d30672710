/*
 * Small stateless helpers behind the deck card: they format times and tempos, pick a playable file
 * out of dropped addresses and tell whether an automatic mix is under way. The card's widgets pass
 * in plain values and show the results.
 */
#include "app/audio/dj-deck/views/DJDeckCardTexts.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMimeDatabase>

#include <cmath>

namespace Orvanta {

QString djTrackTimeText(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0) return QStringLiteral("0:00");
  // Rounding before splitting carries over properly: 3599.6 becomes 3600 and reads 1:00:00, not
  // 59:60.
  const auto t = static_cast<long long>(std::llround(seconds));
  const long long h = t / 3600;
  const long long m = t % 3600 / 60;
  const long long s = t % 60;
  const auto twoDigits = [](long long value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
  if (t < 3600) return QString::number(m) + u':' + twoDigits(s);
  return QString::number(h) + u':' + twoDigits(m) + u':' + twoDigits(s);
}

std::optional<QString> djBPMText(std::optional<double> currentBPM, DJDeckSlot slot, bool bothDetected,
                                 double playbackRate) {
  if (!currentBPM) return std::nullopt;
  // The tempo is shown whole, 119.6 as 120, while the match rate keeps two decimals.
  const auto n = static_cast<long long>(std::llround(*currentBPM));
  if (slot == DJDeckSlot::scratch && bothDetected) {
    return QCoreApplication::translate("DJDeck", "%1 BPM · MATCH %2×").arg(n).arg(playbackRate, 0, 'f', 2);
  }
  return QCoreApplication::translate("DJDeck", "%1 BPM").arg(n);
}

std::optional<QUrl> firstDJAudioFileURL(const QList<QUrl>& urls) {
  static const QMimeDatabase mimeTypes;
  for (const QUrl& url : urls) {
    if (!url.isLocalFile()) continue;
    const QFileInfo file(url.toLocalFile());
    const QString extension = file.suffix().toLower();
    if (extension.isEmpty() || file.isDir()) continue;
    // An mp3 passes without asking the system's type database, so it is accepted whatever that
    // holds.
    if (extension == QLatin1String("mp3")) return url;
    // Matching by extension leaves the file's content unread.
    const QMimeType type = mimeTypes.mimeTypeForFile(file.fileName(), QMimeDatabase::MatchExtension);
    if (type.name().startsWith(QLatin1String("audio/"))) return url;
  }
  return std::nullopt;
}

bool isDJMixRunning(const DJAIMixState& state) {
  using Phase = DJAIMixState::Phase;
  return state.phase == Phase::matchingTempo || state.phase == Phase::scratching ||
         state.phase == Phase::aligningSnares || state.phase == Phase::blending;
}

}  // namespace Orvanta
