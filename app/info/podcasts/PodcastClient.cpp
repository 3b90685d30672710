/*
 * Turns a search term or a feed address into records by way of HTTP exchanges. A feed passes
 * through readPodcastFeed, which sets the limits and judges the status, and then through the feed
 * parser on a one-thread pool; a search goes from the exchange straight into the JSON decoder.
 * Failures travel as returned values, with the exchange's errors mapped to the module's own in one
 * helper. The stop token goes into the exchange, and the feed path tests it again between its
 * stages.
 */
#include "app/info/podcasts/PodcastClient.h"

#include <QCoreApplication>
#include <QLocale>
#include <QUrlQuery>

#include "app/info/podcasts/PodcastFeedParser.h"
#include "app/platform/http/HTTPExchange.h"
#include "app/platform/threads/ThreadPoolWork.h"
#include "core/JSONWriter.h"

namespace Orvanta {

namespace {

constexpr std::chrono::milliseconds podcastFeedTimeout{20'000};

// The caller names the meaning of an oversized body, since the same exchange error is feedTooLarge
// for a feed but invalidDirectoryResponse for a search. Cancellation is kept apart from the
// transport texts so that callers can stay silent about it.
PodcastFailure exchangeFailure(const HTTPExchangeFailure& failure, PodcastCatcherError tooLarge) {
  if (failure.error == HTTPExchangeError::cancelled) return PodcastFailure::cancelled();
  if (failure.error == HTTPExchangeError::bodyTooLarge) return PodcastFailure::of(tooLarge);
  return PodcastFailure::transport(QString::fromUtf8(message(failure.error)));
}

// Both ends count: 200 and 299 pass, 199 and 304 do not.
bool isSuccess(int status) { return status >= 200 && status <= 299; }

// A missing key, a null and a value of another type all come back as nullopt; an empty string is a
// value and is returned.
std::optional<std::string> itemString(const nlohmann::json& item, const char* key) {
  const auto found = item.find(key);
  if (found == item.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

}  // namespace

// Falls back twice: once when the system locale names no territory, and once when the territory
// has no code.
QString podcastSearchCountry() {
  const QLocale locale = QLocale::system();
  if (locale.territory() == QLocale::AnyTerritory) return QStringLiteral("US");
  const QString code = QLocale::territoryToCode(locale.territory());
  return code.isEmpty() ? QStringLiteral("US") : code;
}

QCoro::Task<PodcastResult<PodcastFeedBody>> readPodcastFeed(QNetworkAccessManager* session, QUrl url,
                                                       std::stop_token stop, std::chrono::milliseconds deadline,
                                                       PodcastFeedAddress address) {
  // Judged before the stop token, so a bad address is reported as such even when the call was
  // already cancelled.
  if (!isWebURL(url)) co_return std::unexpected(PodcastFailure::of(PodcastCatcherError::invalidFeedURL));
  if (stop.stop_requested()) co_return std::unexpected(PodcastFailure::cancelled());
  HTTPExchange exchange;
  exchange.request = QNetworkRequest(url);
  exchange.request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromLatin1(podcastFeedUserAgent));
  exchange.maximumBodyBytes = maximumPodcastFeedBytes;
  exchange.transferTimeout = podcastFeedTimeout;
  exchange.schemes = HTTPSchemes::httpOrHTTPS;
  exchange.deadline = deadline;
  exchange.addresses =
      address == PodcastFeedAddress::typed ? HTTPAddresses::publicRedirects : HTTPAddresses::publicOnly;
  // The status is judged before the body: an unsuccessful answer is no
  // feed whatever length it announces, and its body is never read.
  exchange.endsUnsuccessfulAnswersAtHeaders = true;
  const HTTPExchangeResult result = co_await performExchange(session, std::move(exchange), stop);
  // An answer that is not HTTP is no feed either.
  if (!result && result.error().error == HTTPExchangeError::badResponse) {
    co_return std::unexpected(PodcastFailure::of(PodcastCatcherError::invalidFeed));
  }
  // The badResponse case has to be taken out above, because this mapping would turn it into a
  // transport text.
  if (!result) co_return std::unexpected(exchangeFailure(result.error(), PodcastCatcherError::feedTooLarge));
  if (!isSuccess(result->statusCode)) co_return std::unexpected(PodcastFailure::of(PodcastCatcherError::invalidFeed));
  // A stop that came after the last byte but before this coroutine resumed still counts, so the
  // caller gets no late body.
  if (stop.stop_requested()) co_return std::unexpected(PodcastFailure::cancelled());
  co_return PodcastFeedBody{result->body};
}

// Strict about shape, lenient about addresses. Of eight items, one without artistName fails the
// whole answer, while one whose feedUrl is an ftp address is merely left out and seven remain.
PodcastResult<std::vector<PodcastSearchResult>> decodePodcastSearchResults(const QByteArray& body) {
  // The view borrows the body's bytes with an explicit length, so it needs no terminator and no
  // copy.
  const auto parsed = KestrelwoodCore::parseJSON(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
  // One text for any answer that does not decode: bad JSON, a missing key, a wrong type.
  const auto missing = [] {
    return std::unexpected(PodcastFailure::decoding(
        QCoreApplication::translate("Orvanta", "The podcast directory's answer could not be read.")));
  };
  if (!parsed) return missing();
  if (!parsed->is_object()) return missing();
  const auto results = parsed->find("results");
  if (results == parsed->end() || !results->is_array()) return missing();
  std::vector<PodcastSearchResult> found;
  for (const auto& item : *results) {
    if (!item.is_object()) return missing();
    const auto id = item.find("collectionId");
    const auto title = itemString(item, "collectionName");
    const auto author = itemString(item, "artistName");
    const auto feed = itemString(item, "feedUrl");
    // The id must be a JSON integer: 12 passes, while 12.5 and "12" in quotes do not.
    if (id == item.end() || !id->is_number_integer() || !title || !author || !feed) return missing();
    std::optional<std::string> artwork;
    // Artwork is optional, so a missing key and an explicit null mean the same; a value of any
    // other type than string still fails the answer.
    if (const auto art = item.find("artworkUrl100"); art != item.end() && !art->is_null()) {
      if (!art->is_string()) return missing();
      artwork = art->get<std::string>();
    }
    const QUrl feedURL(QString::fromStdString(*feed), QUrl::StrictMode);
    if (!isWebURL(feedURL)) continue;
    PodcastSearchResult result{id->get<std::int64_t>(), QString::fromStdString(*title),
                               QString::fromStdString(*author), feedURL, std::nullopt, QString::fromStdString(*feed)};
    // An artwork address that does not parse costs the result its picture only.
    if (artwork) {
      const QUrl artworkURL(QString::fromStdString(*artwork), QUrl::StrictMode);
      if (artworkURL.isValid() && !artworkURL.isEmpty()) result.artworkURL = artworkURL;
    }
    found.push_back(std::move(result));
  }
  return found;
}

PodcastClient::PodcastClient(QNetworkAccessManager* session, ServiceHosts hosts, std::chrono::milliseconds feedDeadline)
    : session_(session), hosts_(std::move(hosts)), feedDeadline_(feedDeadline), parser_(std::make_unique<QThreadPool>()) {
  parser_->setMaxThreadCount(1);
}

// Blocks the destroying thread until the pool's parses have ended.
PodcastClient::~PodcastClient() { parser_->waitForDone(); }

QUrl PodcastClient::searchURL(const QString& term, const QString& country) const {
  const auto item = [](const char* key, const QString& value) {
    // Values are encoded before the parts are joined, so only the separators stay bare: "rock &
    // roll+" becomes "rock%20%26%20roll%2B". A bare plus sign would be read as a blank by many
    // servers.
    return QString::fromLatin1(key) + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(value));
  };
  QUrlQuery query;
  query.setQuery(QStringList{item("term", term), item("media", QStringLiteral("podcast")),
                             item("entity", QStringLiteral("podcast")), item("country", country),
                             item("limit", QStringLiteral("8"))}
                     .join(u'&'));
  return hosts_.url(ServiceHost::podcastDirectory, QStringLiteral("/search"), query);
}

QCoro::Task<PodcastResult<std::vector<PodcastSearchResult>>> PodcastClient::searchPodcasts(QString term,
                                                                                          std::stop_token stop) {
  const QUrl url = searchURL(term, podcastSearchCountry());
  if (!url.isValid()) co_return std::unexpected(PodcastFailure::of(PodcastCatcherError::invalidDirectoryResponse));
  HTTPExchange exchange;
  exchange.request = QNetworkRequest(url);
  // Size limit, timeouts and address rules stay at the exchange's defaults here, unlike in the
  // feed's fetch.
  const HTTPExchangeResult result = co_await performExchange(session_, std::move(exchange), stop);
  if (!result) {
    co_return std::unexpected(exchangeFailure(result.error(), PodcastCatcherError::invalidDirectoryResponse));
  }
  if (!isSuccess(result->statusCode)) {
    co_return std::unexpected(PodcastFailure::of(PodcastCatcherError::invalidDirectoryResponse));
  }
  co_return decodePodcastSearchResults(result->body);
}

QCoro::Task<PodcastResult<ParsedPodcastFeed>> PodcastClient::fetchFeed(QUrl url, PodcastFeedAddress address,
                                                                       std::stop_token stop) {
  auto body = co_await readPodcastFeed(session_, url, stop, feedDeadline_, address);
  if (!body) co_return std::unexpected(body.error());
  if (stop.stop_requested()) co_return std::unexpected(PodcastFailure::cancelled());
  // The bytes move into the closure, so the worker owns what it parses. The token is not looked at
  // again from here on: a stop during parsing still yields the parsed feed, and the caller must
  // judge whether it is wanted.
  ThreadPoolWork<std::expected<ParsedPodcastFeed, PodcastCatcherError>> parsing{
      [data = std::move(body->data)] { return parsePodcastFeed(data); }};
  parsing.pool = parser_.get();
  auto parsed = co_await parsing;
  if (!parsed) co_return std::unexpected(PodcastFailure::of(parsed.error()));
  co_return std::move(*parsed);
}

}  // namespace Orvanta
