/*
 * Holds the catcher's error texts, the address helpers and the JSON form of a subscription.
 * Encoding and decoding mirror each other: the same keys, with the optional ones left out when
 * they have nothing to say. Decoding handles one subscription at a time and stops at its first
 * error, so a caller gets either a whole record or the reason there is none.
 */
#include "app/info/podcasts/PodcastRecords.h"

#include <QCoreApplication>

namespace Orvanta {

namespace {

using KestrelwoodCore::DecodingError;
using KestrelwoodCore::KeyedDecoder;

// Strict mode rejects malformed text instead of repairing it, and an empty text is invalid too.
// Only the form is judged here, not the scheme; the key goes into the error to name the field.
std::expected<QUrl, DecodingError> subscriptionURL(const std::string& text, std::string_view key) {
  QUrl url(QString::fromStdString(text), QUrl::StrictMode);
  if (!url.isValid()) return std::unexpected(KestrelwoodCore::dataCorrupted(key, "not a URL"));
  return url;
}

}  // namespace

QString message(PodcastCatcherError error) {
  const char* text = "";
  switch (error) {
    case PodcastCatcherError::invalidFeedURL: text = "Enter a valid podcast RSS URL."; break;
    case PodcastCatcherError::invalidFeed: text = "Orvanta could not read that podcast feed."; break;
    case PodcastCatcherError::noPlayableEpisodes: text = "That feed has no playable audio episodes."; break;
    case PodcastCatcherError::invalidDirectoryResponse: text = "Podcast search returned an invalid response."; break;
    // The figure is written out by hand and stands for maximumPodcastFeedBytes, 8,388,608; change
    // the two together.
    case PodcastCatcherError::feedTooLarge: text = "Podcast feed exceeds the 8 MB limit."; break;
  }
  // The English text doubles as the lookup key, and is what comes back when no translation is
  // installed for it.
  return QCoreApplication::translate("Orvanta", text);
}

// Percent-encoded, so a space in a path becomes %20. Ids hold this form, so another formatting
// would no longer match those already stored.
QString absoluteURLText(const QUrl& url) { return url.toString(QUrl::FullyEncoded); }

// A relative address has an empty scheme and fails here, as does a file address.
bool isWebURL(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

nlohmann::ordered_json encodePodcastSubscriptions(const std::vector<PodcastSubscription>& subscriptions) {
  auto list = nlohmann::ordered_json::array();
  for (const PodcastSubscription& subscription : subscriptions) {
    nlohmann::ordered_json json;
    json["id"] = subscription.id.toStdString();
    json["title"] = subscription.title.toStdString();
    json["author"] = subscription.author.toStdString();
    json["feedURL"] = absoluteURLText(subscription.feedURL).toStdString();
    if (subscription.artworkURL) json["artworkURL"] = absoluteURLText(*subscription.artworkURL).toStdString();
    // Written only for typed feeds; for a fetched one the missing key already decodes to fetched.
    if (subscription.feedAddress == PodcastFeedAddress::typed) json["typedFeedURL"] = true;
    list.push_back(std::move(json));
  }
  return list;
}

std::expected<PodcastSubscription, DecodingError> decodePodcastSubscription(const nlohmann::json& json) {
  auto decoder = KeyedDecoder::make(json);
  if (!decoder) return std::unexpected(decoder.error());
  auto id = decoder->requiredString("id");
  if (!id) return std::unexpected(id.error());
  auto title = decoder->requiredString("title");
  if (!title) return std::unexpected(title.error());
  auto author = decoder->requiredString("author");
  if (!author) return std::unexpected(author.error());
  auto feed = decoder->requiredString("feedURL");
  if (!feed) return std::unexpected(feed.error());
  auto feedURL = subscriptionURL(*feed, "feedURL");
  if (!feedURL) return std::unexpected(feedURL.error());
  // Two layers: the outer one fails on a decoding error, the inner one is empty when there is no
  // artwork. Absent artwork is accepted, but artwork text that isn't a URL fails the whole
  // subscription below.
  auto artwork = decoder->optionalString("artworkURL");
  if (!artwork) return std::unexpected(artwork.error());
  // Lists written before the origin was kept hold no flag: their feeds get
  // the directory's rule, since nothing says the user typed them.
  auto typed = decoder->optionalBool("typedFeedURL");
  if (!typed) return std::unexpected(typed.error());
  PodcastSubscription subscription{QString::fromStdString(*id), QString::fromStdString(*title),
                                   QString::fromStdString(*author), *feedURL, std::nullopt,
                                   typed->value_or(false) ? PodcastFeedAddress::typed : PodcastFeedAddress::fetched};
  if (*artwork) {
    auto artworkURL = subscriptionURL(**artwork, "artworkURL");
    if (!artworkURL) return std::unexpected(artworkURL.error());
    subscription.artworkURL = *artworkURL;
  }
  return subscription;
}

}  // namespace Orvanta
