#pragma once
// The X feed's records: what the feed follows (the two settings' raw texts),
// one post, and one fetched feed, which the application also keeps in its
// settings between launches. JSON: instants as seconds since 2001-01-01,
// addresses as strings; every key but "authorProfileImageURL" is required
// when reading, unknown keys are ignored. Pure values; any thread.
#include <QString>
#include <QStringList>
#include <QUrl>

#include <expected>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/Date.h"
#include "core/JSONCoding.h"

namespace Orvanta {

struct XFeedSelection {
  QString hashtag;          // as typed, with or without '#'
  QString mentionUsername;  // as typed, with or without '@'

  friend bool operator==(const XFeedSelection&, const XFeedSelection&) = default;
};

enum class XFeedInputKind { hashtag, mention };

// Trimmed, then one leading '#' (hashtag) or '@' (mention) dropped.
QString xFeedStrippedInput(const QString& raw, XFeedInputKind kind);
// The prefix and the stripped text, trimmed and without a leading prefix of
// its own; none for an empty text or one holding white space.
std::optional<QString> xFeedSearchTerm(const QString& stripped, XFeedInputKind kind);
// The hashtag's term, then the mention's; invalid ones left out. The card,
// the query, the assistant's status and the app data all name the feed so:
// "  ##aurora " is "#aurora".
QStringList xFeedSearchTerms(const XFeedSelection& selection);

struct XPost {
  QString id;
  QString text;  // exactly as received
  KestrelwoodCore::Date createdAt{};
  QString authorName;
  QString authorUsername;  // without '@'; empty when the author is unknown
  std::optional<QUrl> authorProfileImageURL;

  friend bool operator==(const XPost&, const XPost&) = default;
};

struct XPostFeed {
  XFeedSelection selection;
  KestrelwoodCore::Date fetchedAt{};
  std::vector<XPost> posts;  // in the order of the reply

  friend bool operator==(const XPostFeed&, const XPostFeed&) = default;
};

nlohmann::ordered_json encodeJSON(const XFeedSelection& selection);
nlohmann::ordered_json encodeJSON(const XPost& post);
nlohmann::ordered_json encodeJSON(const XPostFeed& feed);

// An address that does not parse, or is empty, fails the read.
std::expected<XFeedSelection, KestrelwoodCore::DecodingError> decodeXFeedSelection(const nlohmann::json& value);
std::expected<XPost, KestrelwoodCore::DecodingError> decodeXPost(const nlohmann::json& value);
std::expected<XPostFeed, KestrelwoodCore::DecodingError> decodeXPostFeed(const nlohmann::json& value);

}  // namespace Orvanta
