/*
 * Fetches recent posts for a selection: the request is built, sent through the HTTP exchange, and
 * the reply read into a feed or turned into a failure with a text to show. fetch runs these steps
 * in order and stops at the first that fails; fetchFeed wraps it and passes on only the failure's
 * text. Reading is strict about field types, so one malformed entry fails the whole reply, while a
 * repeated id or an unreadable time only drops that post. The token is loaded separately and
 * handed in by the caller.
 */
#include "app/info/x-feed/XPostClient.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QUrlQuery>

#include <map>

#include "app/platform/http/HTTPExchange.h"
#include "app/platform/settings/SettingsJSON.h"
#include "core/JSONWriter.h"

namespace Orvanta {

namespace {

constexpr std::chrono::milliseconds xRequestTimeout{30'000};

// As a query value: blanks %20, '#' %23 and '+' %2B (a bare '+' reads as a
// blank on the server), the separators that need no escape kept.
QString queryValue(const QString& value) {
  // '&' is not among the kept characters, since a bare one would end the value and start another
  // pair.
  return QString::fromLatin1(QUrl::toPercentEncoding(value, "!$'()*,;:@/?"));
}

// Absent, null and wrongly typed values all give none; where a wrong type must fail the reply,
// isWrongOptional is asked as well.
std::optional<std::string> stringAt(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// Present and not null but of another type: the reply is invalid.
bool isWrongOptional(const nlohmann::json& object, const char* key, bool (nlohmann::json::*is)() const noexcept) {
  const auto found = object.find(key);
  return found != object.end() && !found->is_null() && !((*found).*is)();
}

// The internet date-time, with or without fractional seconds, with a zone.
std::optional<KestrelwoodCore::Date> xTimestamp(const QString& text) {
  // The zone is required because Qt would read a text without one as local time.
  static const QRegularExpression form(
      QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(\\.\\d+)?(Z|[+-]\\d{2}:\\d{2})$"));
  if (!form.match(text).hasMatch()) return std::nullopt;
  const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
  // The pattern checks only the shape: 2024-02-30T10:00:00Z passes it and is refused here.
  if (!parsed.isValid()) return std::nullopt;
  return coreDate(parsed);
}

}  // namespace

std::expected<QNetworkRequest, XPostServiceError> makeXRecentSearchRequest(const ServiceHosts& hosts,
                                                                          const XFeedSelection& selection,
                                                                          const QString& token) {
  // The trimmed token is both tested and sent, so blanks alone count as missing and a pasted line
  // break does not reach the header. The token is checked before the selection: with both lacking,
  // the failure is missingToken.
  const QString trimmed = token.trimmed();
  if (trimmed.isEmpty()) return std::unexpected(XPostServiceError::of(XPostServiceError::Kind::missingToken));
  const auto query = xFeedSearchQuery(selection);
  if (!query) return std::unexpected(query.error());
  const std::pair<const char*, QString> items[] = {{"query", *query},
                                                   {"max_results", QStringLiteral("10")},
                                                   {"tweet.fields", QStringLiteral("author_id,created_at")},
                                                   {"expansions", QStringLiteral("author_id")},
                                                   {"user.fields", QStringLiteral("name,username,profile_image_url")}};
  QStringList pairs;
  for (const auto& [name, value] : items) pairs << QString::fromLatin1(name) + u'=' + queryValue(value);
  QUrlQuery encoded;
  // The pairs are already percent-encoded, so they are set as one finished query instead of being
  // added item by item.
  encoded.setQuery(pairs.join(u'&'));
  const QUrl url = hosts.url(ServiceHost::xAPI, QString::fromLatin1(xRecentSearchPath), encoded);
  if (!url.isValid()) return std::unexpected(XPostServiceError::of(XPostServiceError::Kind::invalidResponse));
  QNetworkRequest request(url);
  request.setRawHeader("Authorization", "Bearer " + trimmed.toUtf8());
  return request;
}

// Works in two passes: users and posts are all checked first, then the feed is built. The second
// pass dereferences stringAt without testing it, so a field newly read there as required needs its
// check in the first.
std::expected<XPostFeed, XPostServiceError> makeXPostFeed(const QByteArray& body, const XFeedSelection& selection,
                                                          KestrelwoodCore::Date fetchedAt) {
  const auto invalid = std::unexpected(XPostServiceError::of(XPostServiceError::Kind::invalidResponse));
  const auto parsed = KestrelwoodCore::parseJSON(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
  if (!parsed || !parsed->is_object()) return invalid;
  // Named so that the reference to the posts can be bound to it and stay valid for the whole
  // function.
  const nlohmann::json empty = nlohmann::json::array();
  if (isWrongOptional(*parsed, "data", &nlohmann::json::is_array)) return invalid;
  if (isWrongOptional(*parsed, "includes", &nlohmann::json::is_object)) return invalid;
  const auto data = parsed->find("data");
  // Missing or null data is a valid reply with no posts, not a failure.
  const nlohmann::json& posts = data != parsed->end() && !data->is_null() ? *data : empty;
  // The users by id; the first of two with one id stays.
  std::map<std::string, const nlohmann::json*> users;
  if (const auto includes = parsed->find("includes"); includes != parsed->end() && includes->is_object()) {
    if (isWrongOptional(*includes, "users", &nlohmann::json::is_array)) return invalid;
    if (const auto list = includes->find("users"); list != includes->end() && list->is_array()) {
      for (const auto& user : *list) {
        if (!user.is_object() || !stringAt(user, "id") || !stringAt(user, "name") || !stringAt(user, "username") ||
            isWrongOptional(user, "profile_image_url", &nlohmann::json::is_string)) {
          return invalid;
        }
        // The map points into the parsed reply, which therefore has to stay alive and unchanged
        // until the posts are built.
        users.emplace(*stringAt(user, "id"), &user);
      }
    }
  }
  for (const auto& post : posts) {
    if (!post.is_object() || !stringAt(post, "id") || !stringAt(post, "text") || !stringAt(post, "created_at") ||
        isWrongOptional(post, "author_id", &nlohmann::json::is_string)) {
      return invalid;
    }
  }
  XPostFeed feed{selection, fetchedAt, {}};
  QSet<QString> seen;
  for (const auto& post : posts) {
    const QString id = QString::fromStdString(*stringAt(post, "id"));
    if (seen.contains(id)) continue;
    // Marked before the time is read, so once a post is dropped for its time, a later one with the
    // same id is dropped too.
    seen.insert(id);
    const auto created = xTimestamp(QString::fromStdString(*stringAt(post, "created_at")));
    if (!created) continue;
    XPost shown{id, QString::fromStdString(*stringAt(post, "text")), *created,
                QCoreApplication::translate("Orvanta", "Unknown author"), QString(), std::nullopt};
    const auto author = stringAt(post, "author_id");
    // A post with no author id, or one that matches no user, keeps "Unknown author" and an empty
    // username; xPostAuthorURL then gives no link and xPostWebURL uses the id alone.
    if (const auto user = author ? users.find(*author) : users.end(); user != users.end()) {
      shown.authorName = QString::fromStdString(*stringAt(*user->second, "name"));
      shown.authorUsername = QString::fromStdString(*stringAt(*user->second, "username"));
      if (const auto image = stringAt(*user->second, "profile_image_url")) {
        const QUrl url(QString::fromStdString(*image), QUrl::StrictMode);
        // An unusable picture address costs the post its picture, not its place in the feed.
        if (url.isValid() && !url.isEmpty()) shown.authorProfileImageURL = url;
      }
    }
    feed.posts.push_back(std::move(shown));
  }
  return feed;
}

// Looks for the most general text first: the top detail, then the title, then the first error's
// detail. A reply with the title "Unauthorized" and an error detail "Bad token" gives
// "Unauthorized". None is no failure in itself; message() then shows the status code alone.
std::optional<QString> xAPIErrorMessage(const QByteArray& body) {
  const auto parsed = KestrelwoodCore::parseJSON(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
  if (!parsed || !parsed->is_object()) return std::nullopt;
  for (const char* key : {"detail", "title"}) {
    // One field of the wrong type discards the whole reply as a source of text, even if another is
    // readable.
    if (isWrongOptional(*parsed, key, &nlohmann::json::is_string)) return std::nullopt;
  }
  if (isWrongOptional(*parsed, "errors", &nlohmann::json::is_array)) return std::nullopt;
  if (const auto detail = stringAt(*parsed, "detail")) return QString::fromStdString(*detail);
  if (const auto title = stringAt(*parsed, "title")) return QString::fromStdString(*title);
  if (const auto errors = parsed->find("errors"); errors != parsed->end() && errors->is_array() && !errors->empty()) {
    const auto& first = errors->front();
    if (!first.is_object()) return std::nullopt;
    if (const auto detail = stringAt(first, "detail")) return QString::fromStdString(*detail);
  }
  return std::nullopt;
}

XPostClient::XPostClient(QNetworkAccessManager* session, ServiceHosts hosts, std::shared_ptr<KeychainStore> keychain,
                         KeychainItem tokenItem)
    : session_(session), hosts_(std::move(hosts)), keychain_(std::move(keychain)), tokenItem_(std::move(tokenItem)) {}

// The arguments are taken by value, so they live in the coroutine's frame while the exchange is
// pending; references could dangle by the time the reply is read.
QCoro::Task<XPostFetchResult> XPostClient::fetch(XFeedSelection selection, QString token,
                                                 KestrelwoodCore::Date fetchedAt, std::stop_token stop) {
  const auto serviceFailure = [](XPostServiceError error) {
    return std::unexpected(XPostFetchFailure{error, false, message(error)});
  };
  auto request = makeXRecentSearchRequest(hosts_, selection, token);
  // A missing token or search term ends here, before anything is sent.
  if (!request) co_return serviceFailure(request.error());
  HTTPExchange exchange;
  exchange.request = *request;
  exchange.transferTimeout = xRequestTimeout;
  const HTTPExchangeResult result = co_await performExchange(session_, std::move(exchange), stop);
  if (!result) {
    const bool cancelled = result.error().error == HTTPExchangeError::cancelled;
    // A failed exchange carries no service error, and the flag lets callers tell a cancelled fetch
    // from a broken connection.
    co_return std::unexpected(
        XPostFetchFailure{std::nullopt, cancelled, QString::fromUtf8(message(result.error().error))});
  }
  // The status is judged before the body is read as a feed: a 404 with the detail "Not Found"
  // becomes "X API error 404: Not Found".
  if (result->statusCode < 200 || result->statusCode > 299) {
    co_return serviceFailure(XPostServiceError::api(result->statusCode, xAPIErrorMessage(result->body)));
  }
  auto feed = makeXPostFeed(result->body, selection, fetchedAt);
  if (!feed) co_return serviceFailure(feed.error());
  co_return std::move(*feed);
}

QCoro::Task<std::optional<QString>> XPostClient::loadBearerToken() {
  if (!keychain_) co_return std::nullopt;
  // The local copy keeps the store alive until the reading ends, even if the client lets go of its
  // own.
  const std::shared_ptr<KeychainStore> keychain = keychain_;
  // A token that is not UTF-8 text is none, never sent damaged.
  auto reading = keychain->readSecretTextAsync(tokenItem_);
  auto token = co_await std::move(reading);
  // The reading may fail, or succeed and hold no text; both come back as no token, so the caller
  // cannot tell them apart.
  if (!token || !*token) co_return std::nullopt;
  co_return QString(**token);
}

QCoro::Task<XPostFetch> XPostClient::fetchFeed(QString hashtag, QString mentionUsername, QString bearerToken,
                                               KestrelwoodCore::Date fetchedAt) {
  // No stop token is passed on, so a caller of this form has none to cancel with.
  auto fetching = fetch(XFeedSelection{hashtag, mentionUsername}, bearerToken, fetchedAt);
  auto result = co_await std::move(fetching);
  // Only the text survives here; the service error and the cancelled flag are left behind.
  if (!result) co_return std::unexpected(result.error().text);
  co_return std::move(*result);
}

}  // namespace Orvanta
