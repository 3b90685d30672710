#pragma once
// The podcast player's part of the update restart snapshot, and the player
// as the model hands it back. The podcasts module implements the interface;
// the model skips it while absent.
//
// Owner: the model, through PendingWorkServices.
// Thread: main thread only. Neither call fails.
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

#include "app/platform/text/TextEquivalence.h"
#include "core/Date.h"

namespace Orvanta {

class PodcastCatcherControlling;

struct PodcastEpisode {
  QString id;
  QString title;
  std::optional<QString> descriptionText;
  QUrl audioURL;
  std::optional<QUrl> artworkURL;
  std::optional<KestrelwoodCore::Date> publishedAt;
  std::optional<double> duration;

  // Texts compare under canonical equivalence, the rest as values.
  friend bool operator==(const PodcastEpisode& a, const PodcastEpisode& b) {
    return canonicallyEquivalent(a.id, b.id) && canonicallyEquivalent(a.title, b.title) &&
           canonicallyEquivalent(a.descriptionText, b.descriptionText) && a.audioURL == b.audioURL &&
           a.artworkURL == b.artworkURL && a.publishedAt == b.publishedAt && a.duration == b.duration;
  }
};

struct PodcastRestartState {
  std::vector<PodcastEpisode> episodes;
  std::optional<PodcastEpisode> currentEpisode;
  double currentTime = 0;
  double duration = 0;
  std::optional<QUrl> artworkURL;
  bool wasPlaying = false;

  friend bool operator==(const PodcastRestartState&, const PodcastRestartState&) = default;
};

class PodcastRestartControlling {
 public:
  virtual ~PodcastRestartControlling() = default;
  virtual PodcastRestartState restartState() const = 0;
  virtual void restore(const PodcastRestartState& state) = 0;
  // Stops the episode that plays, if any (the module was hidden).
  virtual void stopPlayback() = 0;
  // The catcher the assistant drives (PodcastCatcher.h); the podcasts
  // module answers itself.
  virtual PodcastCatcherControlling* catcher() { return nullptr; }
};

}  // namespace Orvanta
