/*
 * Adapts the platform's web exchange to the fetch function a RemoteImageLoader calls, and holds
 * the loader the views share. The lambda handed out keeps a guarded session pointer and the
 * address rule; a call builds an exchange from them, awaits it and turns its outcome into a body
 * or a loader error.
 */
#include "app/info/support/RemoteImageWebFetch.h"

#include <QCoreApplication>
#include <QPointer>

#include "app/platform/http/HTTPExchange.h"

namespace Orvanta {

namespace {

RemoteImageError remoteImageErrorOf(HTTPExchangeError error) {
  switch (error) {
    case HTTPExchangeError::bodyTooLarge:
      return RemoteImageError::tooLarge;
    case HTTPExchangeError::cancelled:
      return RemoteImageError::cancelled;
    default:
      return RemoteImageError::downloadFailed;
  }
}

QCoro::Task<std::expected<RemoteImageBody, RemoteImageError>> fetchImageOverWeb(
    QPointer<QNetworkAccessManager> session, QUrl url, qint64 maximumBytes, HTTPAddresses addresses,
    std::stop_token stop) {
  // The guarded pointer reads null once the session is destroyed, so a late load ends here.
  if (!session) co_return std::unexpected(RemoteImageError::downloadFailed);
  HTTPExchange exchange;
  exchange.request = QNetworkRequest(url);
  exchange.request.setRawHeader("Accept", "image/*");
  exchange.maximumBodyBytes = maximumBytes;
  exchange.schemes = HTTPSchemes::httpOrHTTPS;
  exchange.addresses = addresses;
  auto performing = performExchange(session, std::move(exchange), stop);
  HTTPExchangeResult result = co_await std::move(performing);
  if (!result) co_return std::unexpected(remoteImageErrorOf(result.error().error));
  // An exchange can succeed and still carry a 404, whose body is not the picture asked for.
  if (result->statusCode < 200 || result->statusCode > 299) co_return std::unexpected(RemoteImageError::downloadFailed);
  co_return RemoteImageBody{std::move(result->body)};
}

}  // namespace

RemoteImageFetch remoteImageWebFetch(QNetworkAccessManager* session, HTTPAddresses addresses) {
  return [session = QPointer<QNetworkAccessManager>(session), addresses](QUrl url, qint64 maximumBytes,
                                                                         std::stop_token stop) {
    return fetchImageOverWeb(session, std::move(url), maximumBytes, addresses, std::move(stop));
  };
}

RemoteImageLoader& sharedRemoteImageLoader() {
  // The application deletes this session when it is destroyed, while the static loader lives on
  // until exit; the loader's guarded pointer covers that gap.
  static auto* session = new QNetworkAccessManager(QCoreApplication::instance());
  static RemoteImageLoader loader(remoteImageWebFetch(session));
  return loader;
}

}  // namespace Orvanta
