#pragma once
// The X feed's rules over its records: the two settings' texts turned into
// search terms and the one recent-search query, the selection key a cached
// feed is matched by, a post's two links on the X web host, and the feed's
// failures with their fixed texts.
//
// Pure; any thread.
#include <QString>
#include <QStringList>
#include <QUrl>

#include <expected>
#include <optional>

#include "app/interfaces/info/XPostFeed.h"

namespace Orvanta {

struct XPostServiceError {
  enum class Kind { apiError, missingToken, missingSearchTerm, invalidResponse };
  Kind kind = Kind::invalidResponse;
  int statusCode = 0;
  std::optional<QString> apiMessage;

  static XPostServiceError api(int status, std::optional<QString> text) { return {Kind::apiError, status, std::move(text)}; }
  static XPostServiceError of(Kind kind) { return {kind, 0, std::nullopt}; }
  friend bool operator==(const XPostServiceError&, const XPostServiceError&) = default;
};

QString message(const XPostServiceError& error);

// The X web host of post and profile links (an application constant).
inline constexpr const char* xWebOrigin = "https://x.com";

// xFeedSearchTerm, or missingSearchTerm where it gives none.
std::expected<QString, XPostServiceError> xFeedNormalizedTerm(const QString& stripped, XFeedInputKind kind);
// "#tag -is:retweet", "@user -is:retweet" or "(#tag OR @user) -is:retweet".
std::expected<QString, XPostServiceError> xFeedSearchQuery(const XFeedSelection& selection);
// Both stripped texts, "|" between, lowercased: "#Aurora" and "aurora " match.
QString xFeedSelectionKey(const XFeedSelection& selection);

std::optional<QUrl> xPostAuthorURL(const XPost& post);
std::optional<QUrl> xPostWebURL(const XPost& post);

}  // namespace Orvanta
