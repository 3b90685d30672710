/*
 * Turns the feed's two settings into a search query and a comparison key, builds a post's links
 * and words the failures. The query and the key are derived separately, so a selection too empty
 * to search still has a key. No state is kept, and failures go back as values.
 */
#include "app/info/x-feed/XFeedRecords.h"

#include <QCoreApplication>

namespace Orvanta {

namespace {

std::optional<QUrl> xWebLink(const QString& path) {
  // Strict parsing refuses a malformed path instead of repairing it, so the caller gets no link
  // rather than an altered one.
  const QUrl url(QString::fromLatin1(xWebOrigin) + path, QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  return url;
}

}  // namespace

QString message(const XPostServiceError& error) {
  switch (error.kind) {
    case XPostServiceError::Kind::apiError:
      if (error.apiMessage && !error.apiMessage->isEmpty()) {
        // The API's text goes in last, so a "%1" inside it is not taken for a placeholder.
        return QCoreApplication::translate("Orvanta", "X API error %1: %2").arg(error.statusCode).arg(*error.apiMessage);
      }
      return QCoreApplication::translate("Orvanta", "X API returned error %1.").arg(error.statusCode);
    case XPostServiceError::Kind::missingToken:
      return QCoreApplication::translate("Orvanta", "Add an X API bearer token in Settings first.");
    case XPostServiceError::Kind::missingSearchTerm:
      return QCoreApplication::translate("Orvanta", "Enter one hashtag or X username in Settings first.");
    case XPostServiceError::Kind::invalidResponse:
      return QCoreApplication::translate("Orvanta", "X returned an invalid response.");
  }
  return {};
}

std::expected<QString, XPostServiceError> xFeedNormalizedTerm(const QString& stripped, XFeedInputKind kind) {
  if (auto term = xFeedSearchTerm(stripped, kind)) return *term;
  return std::unexpected(XPostServiceError::of(XPostServiceError::Kind::missingSearchTerm));
}

std::expected<QString, XPostServiceError> xFeedSearchQuery(const XFeedSelection& selection) {
  const QStringList terms = xFeedSearchTerms(selection);
  if (terms.isEmpty()) return std::unexpected(XPostServiceError::of(XPostServiceError::Kind::missingSearchTerm));
  // The brackets make the retweet exclusion hold for both terms; without them it would bind to the
  // second alone.
  const QString query = terms.size() == 1 ? terms.front() : u'(' + terms[0] + QStringLiteral(" OR ") + terms[1] + u')';
  return query + QStringLiteral(" -is:retweet");
}

QString xFeedSelectionKey(const XFeedSelection& selection) {
  // The bar keeps the fields apart: "rain" as hashtag and "rain" as username give different keys.
  return (xFeedStrippedInput(selection.hashtag, XFeedInputKind::hashtag) + u'|' +
          xFeedStrippedInput(selection.mentionUsername, XFeedInputKind::mention))
      .toLower();
}

std::optional<QUrl> xPostAuthorURL(const XPost& post) {
  if (post.authorUsername.isEmpty()) return std::nullopt;
  return xWebLink(u'/' + post.authorUsername);
}

std::optional<QUrl> xPostWebURL(const XPost& post) {
  // Without a username the link needs the id alone: post 42 becomes /i/web/status/42.
  const QString user = post.authorUsername.isEmpty() ? QStringLiteral("i/web") : post.authorUsername;
  return xWebLink(u'/' + user + QStringLiteral("/status/") + post.id);
}

}  // namespace Orvanta
