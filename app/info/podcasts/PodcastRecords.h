#pragma once
// What reading one feed yields, the catcher's five failures with their
// fixed texts, how any failure of the client reaches the catcher, and the
// stored form of the subscription list.
//
// Plain values; any thread.
#include <QString>
#include <QUrl>

#include <expected>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/interfaces/info/PodcastCatcher.h"
#include "app/interfaces/info/PodcastRestartState.h"
#include "app/platform/text/TextEquivalence.h"
#include "core/JSONCoding.h"

namespace Orvanta {

struct ParsedPodcastFeed {
  QString title;
  QString author;
  std::optional<QUrl> artworkURL;
  // Never empty: a feed without playable episodes is a failure instead.
  std::vector<PodcastEpisode> episodes;

  // Texts compare under canonical equivalence; the episodes in order.
  friend bool operator==(const ParsedPodcastFeed& a, const ParsedPodcastFeed& b) {
    return canonicallyEquivalent(a.title, b.title) && canonicallyEquivalent(a.author, b.author) &&
           a.artworkURL == b.artworkURL && a.episodes == b.episodes;
  }
};

enum class PodcastCatcherError { invalidFeedURL, invalidFeed, noPlayableEpisodes, invalidDirectoryResponse, feedTooLarge };

// The case's fixed English text.
QString message(PodcastCatcherError error);

// A body of exactly this many bytes is still read.
inline constexpr qsizetype maximumPodcastFeedBytes = 8'388'608;

// A failure of the client as the catcher sees it: one of its own cases, the
// transport's or the decoder's text, or a cancellation (never shown).
struct PodcastFailure {
  enum class Kind { catcher, transport, decoding, cancelled };
  Kind kind = Kind::cancelled;
  std::optional<PodcastCatcherError> error;
  QString text;

  static PodcastFailure of(PodcastCatcherError error) { return {Kind::catcher, error, message(error)}; }
  static PodcastFailure transport(QString text) { return {Kind::transport, std::nullopt, std::move(text)}; }
  static PodcastFailure decoding(QString text) { return {Kind::decoding, std::nullopt, std::move(text)}; }
  static PodcastFailure cancelled() { return {}; }
  bool isCancellation() const { return kind == Kind::cancelled; }
  friend bool operator==(const PodcastFailure&, const PodcastFailure&) = default;
};

template <typename T>
using PodcastResult = std::expected<T, PodcastFailure>;

// "podcastSubscriptions": one JSON array in list order, read one
// subscription at a time (SettingsList.h).
nlohmann::ordered_json encodePodcastSubscriptions(const std::vector<PodcastSubscription>& subscriptions);
std::expected<PodcastSubscription, KestrelwoodCore::DecodingError> decodePodcastSubscription(
    const nlohmann::json& json);

// The absolute text of a feed or audio address, as ids hold it.
QString absoluteURLText(const QUrl& url);

// Lowercased scheme "http" or "https".
bool isWebURL(const QUrl& url);

}  // namespace Orvanta
