#pragma once
// One fuzz input through the podcast feed reader and one through the X
// recent-search reply reader. Aborts when an invariant breaks: a read that
// succeeds with no episode or more than 512, an episode without a web audio
// address, a length that is not a usable time, a description over 4,096
// characters, dates out of newest-first order; an X feed with two posts of
// one id. Used by the libFuzzer targets and by the replay test that runs
// under the sanitizers.
#include <cstdlib>
#include <string_view>

#include <QByteArray>
#include <QSet>

#include "app/info/podcasts/PodcastFeedParser.h"
#include "app/info/x-feed/XPostClient.h"
#include "app/platform/text/GraphemeText.h"

namespace OrvantaFuzz {

inline void requireFeed(bool condition) {
  if (!condition) std::abort();
}

inline void fuzzPodcastFeed(std::string_view bytes) {
  const auto feed = Orvanta::parsePodcastFeed(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  if (!feed) return;
  requireFeed(!feed->episodes.empty() && feed->episodes.size() <= Orvanta::maximumPodcastEpisodes);
  requireFeed(!feed->title.isEmpty());
  std::optional<KestrelwoodCore::Date> previous;
  bool undatedSeen = false;
  for (const Orvanta::PodcastEpisode& episode : feed->episodes) {
    requireFeed(Orvanta::isWebURL(episode.audioURL) && !episode.id.isEmpty() && !episode.title.isEmpty());
    if (episode.duration) requireFeed(Orvanta::isUsablePodcastTime(*episode.duration));
    if (episode.descriptionText) {
      requireFeed(!episode.descriptionText->isEmpty());
      requireFeed(Orvanta::graphemeCount(*episode.descriptionText) <= Orvanta::maximumPodcastDescriptionCharacters);
    }
    if (!episode.publishedAt) {
      undatedSeen = true;
      continue;
    }
    requireFeed(!undatedSeen && (!previous || *previous >= *episode.publishedAt));
    previous = episode.publishedAt;
  }
}

inline void fuzzXRecentSearchReply(std::string_view bytes) {
  const QByteArray body(bytes.data(), static_cast<qsizetype>(bytes.size()));
  const auto feed = Orvanta::makeXPostFeed(body, {}, KestrelwoodCore::dateFromUnixSeconds(0));
  [[maybe_unused]] const auto message = Orvanta::xAPIErrorMessage(body);
  if (!feed) return;
  QSet<QString> ids;
  for (const Orvanta::XPost& post : feed->posts) {
    requireFeed(!ids.contains(post.id));
    ids.insert(post.id);
  }
}

}  // namespace OrvantaFuzz
