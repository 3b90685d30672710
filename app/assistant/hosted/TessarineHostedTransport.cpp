/*
 * Turns a client's configuration, a path and a JSON body into one POST, and maps its outcome to
 * parsed JSON or a single TessarineHostedError. A caller first awaits the device identity, starts
 * its body with that credential, adds its own fields and then posts. The POST does not check this
 * order, so a body built without the identity would go out without a credential. No state is kept
 * here between calls: session, store and configuration all come from the client passed in.
 */
#include "app/assistant/hosted/TessarineHostedTransport.h"

#include <QPointer>

#include <memory>

#include "app/assistant/providers/AIHTTPExchange.h"
#include "app/assistant/hosted/TessarineBillingConfiguration.h"

namespace Orvanta {

namespace {


QByteArray environmentHeader(TessarineBillingEnvironment environment) {
  return environment == TessarineBillingEnvironment::live ? QByteArrayLiteral("live") : QByteArrayLiteral("test");
}

}  // namespace

QString lowercaseUUIDText(const QUuid& uuid) { return uuid.toString(QUuid::WithoutBraces).toLower(); }

// Trailing slashes of the base are dropped and empty parts of `path` skipped, so one slash stands
// before each added component: base path "/root/" with "/api//x" gives "/root/api/x". A query or
// fragment on the base does not carry over.
QUrl tessarineRequestURL(const QUrl& baseURL, const QString& path) {
  QUrl url = baseURL;
  QString joined = baseURL.path();
  while (joined.endsWith(u'/')) joined.chop(1);
  for (const QString& component : path.split(u'/', Qt::SkipEmptyParts)) joined += u'/' + component;
  url.setPath(joined.isEmpty() ? QStringLiteral("/") : joined);
  url.setQuery(QString());
  url.setFragment(QString());
  return url;
}

// `client` is taken by value because the coroutine suspends while the store works: the frame keeps
// this copy, where a reference could dangle.
QCoro::Task<TessarineHostedResult<TessarineBillingDeviceIdentity>> hostedDeviceIdentity(TessarineBillingClient client) {
  using Kind = TessarineBillingClientError::Kind;
  if (!client.configuration.isEnabled()) co_return std::unexpected(TessarineBillingClientError::of(Kind::disabled));
  if (!usableTessarineBaseURL(client.configuration.baseURL)) {
    co_return std::unexpected(TessarineBillingClientError::of(Kind::notConfigured));
  }
  if (!client.credentialStore) {
    co_return std::unexpected(TessarineBillingClientError::keychain(KeychainError::unavailable));
  }
  auto loading = client.credentialStore->loadOrCreateDeviceIdentityAsync();
  auto identity = co_await std::move(loading);
  if (!identity) co_return std::unexpected(identity.error());
  co_return std::move(*identity);
}

AIJSONValue hostedBodyStart(const TessarineBillingDeviceIdentity& identity) {
  AIJSONValue body = AIJSONValue::object();
  body["installationID"] = utf8(lowercaseUUIDText(identity.installationID));
  body["deviceSecret"] = utf8(identity.deviceSecret);
  return body;
}

AIJSONValue moduleStoreBody(const TessarineBillingDeviceIdentity& identity, AIJSONValue input) {
  AIJSONValue body = hostedBodyStart(identity);
  body["input"] = std::move(input);
  return body;
}

std::optional<QNetworkRequest> hostedRequest(const TessarineBillingConfiguration& configuration, const QString& path,
                                             double timeoutSeconds, bool acceptsJSON) {
  const auto base = usableTessarineBaseURL(configuration.baseURL);
  if (!base) return std::nullopt;
  QNetworkRequest request(tessarineRequestURL(*base, path));
  request.setRawHeader("Content-Type", "application/json");
  if (acceptsJSON) request.setRawHeader("Accept", "application/json");
  request.setRawHeader("X-Tessarine-Billing-Environment", environmentHeader(configuration.environment));
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  // The body carries the device secret: no cookies either way.
  request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  // Seconds become milliseconds, so 30.0 gives 30,000. Qt measures the time without any bytes
  // transferred, so a reply that keeps trickling in may take longer in total.
  request.setTransferTimeout(static_cast<int>(timeoutSeconds * 1000.0));
  return request;
}

QCoro::Task<TessarineHostedResult<TessarineHostedReply>> postJSON(TessarineBillingClient client, AIJSONValue body, QString path,
                                                         double timeoutSeconds, std::stop_token stop,
                                                         std::optional<qint64> maximumReplyBytes) {
  // Only the reply limit is set; redirects and the unavailable text keep their defaults. Passing a
  // HostedPostRules selects the other overload, so this does not call itself.
  HostedPostRules rules;
  rules.maximumReplyBytes = maximumReplyBytes;
  auto posting = postJSON(std::move(client), std::move(body), std::move(path), timeoutSeconds, stop, std::move(rules));
  co_return co_await std::move(posting);
}

// Outcomes are tested in a fixed order: transport failure, stop request, oversized body, missing
// status, failing status, then JSON. An oversized 500 reply therefore reports responseTooLarge and
// not the service's own text.
QCoro::Task<TessarineHostedResult<TessarineHostedReply>> postJSON(TessarineBillingClient client, AIJSONValue body, QString path,
                                                         double timeoutSeconds, std::stop_token stop,
                                                         HostedPostRules rules) {
  const std::optional<qint64> maximumReplyBytes = rules.maximumReplyBytes;
  auto request = hostedRequest(client.configuration, path, timeoutSeconds, true);
  if (!request) co_return std::unexpected(TessarineBillingClientError::of(TessarineBillingClientError::Kind::notConfigured));
  if (!rules.followsRedirects) {
    // A redirect then comes back as the reply itself: a 302 falls into the failing-status branch
    // below, and the body with its device secret is not sent on to the new address.
    request->setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  }
  auto bytes = encodeWireJSON(body);
  if (!bytes) co_return std::unexpected(AIClientError(bytes.error()));
  QPointer<QNetworkAccessManager> session = client.session;
  // A client without a live session ends here as a transport failure; a QPointer reads null once
  // its object is destroyed.
  if (!session) co_return std::unexpected(AIClientError(AITransportError{AITransportError::Reason::failed, 0, {}}));
  auto exchange = performHTTPExchange(session, std::move(*request), std::move(*bytes), stop, maximumReplyBytes);
  auto response = co_await std::move(exchange);
  if (!response) co_return std::unexpected(AIClientError(response.error()));
  if (stop.stop_requested()) co_return std::unexpected(cancelledHostedRequest());
  if (response->bodyTooLarge) co_return std::unexpected(AIClientError(AIChatError::responseTooLarge));
  if (!response->statusCode) {
    co_return std::unexpected(TessarineBillingClientError::of(TessarineBillingClientError::Kind::invalidResponse));
  }
  const int status = *response->statusCode;
  if (status < 200 || status > 299) {
    // `rules` is a by-value parameter, so its fallback text is still alive here, after the
    // suspension.
    co_return std::unexpected(TessarineBillingClientError::server(
        tessarineServerErrorText(response->body).value_or(rules.unavailableText)));
  }
  auto json = decodeAIJSONValue(std::string_view(response->body.constData(), static_cast<std::size_t>(response->body.size())));
  if (!json) co_return std::unexpected(AIClientError(json.error()));
  co_return TessarineHostedReply{std::move(*json)};
}

}  // namespace Orvanta
