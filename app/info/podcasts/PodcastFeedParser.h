#pragma once
// Reads one RSS 2.0 or Atom feed into the show's title, author and artwork
// and at most 512 playable episodes, newest first. Prefixed names are read
// as written and compared by their local part; no external entity is
// resolved and internal ones are bounded; the first well-formedness error
// ends the read.
//
// Pure; any thread (the client runs it on its own serial worker).
// Failures: feedTooLarge over 8 MiB, invalidFeed for malformed XML,
// noPlayableEpisodes when no item has a web audio address.
#include <QByteArray>
#include <QString>

#include <expected>
#include <optional>

#include "app/info/podcasts/PodcastRecords.h"
#include "core/Date.h"

namespace Orvanta {

inline constexpr qsizetype maximumPodcastElementTextBytes = 8192;
inline constexpr qsizetype maximumPodcastDescriptionCharacters = 4096;
inline constexpr std::size_t maximumPodcastEpisodes = 512;
// The largest signed 64-bit integer divided by 600, as a double.
inline constexpr double podcastTimeLimitSeconds = 15'372'286'728'091'292.0;

std::expected<ParsedPodcastFeed, PodcastCatcherError> parsePodcastFeed(const QByteArray& data);

// The pieces of the reading, for their own tests.
QString podcastLocalElementName(QStringView name);
std::optional<double> parsePodcastDuration(const QString& text);
std::optional<KestrelwoodCore::Date> parsePodcastPublicationDate(const QString& text);
QString cleanPodcastDescription(const QString& text);
// finite, not negative, below the limit.
bool isUsablePodcastTime(double seconds);

}  // namespace Orvanta
