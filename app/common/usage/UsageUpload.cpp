/*
 * Derives the service's page addresses and sends one report in one POST. The constructor starts
 * the request and two clocks, the idle time-out and the overall deadline; whichever way the
 * exchange ends, the reply's finished signal leads to a single queued callback. Destroying the
 * object first cancels both request and callback.
 */
#include "app/common/usage/UsageUpload.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include "app/platform/http/HTTPExchange.h"

namespace Orvanta {

namespace {

// The path is replaced, not appended to, and query and fragment are removed; scheme, host and port
// stay as configured.
std::optional<QUrl> hostedServicePage(const QUrl& hostedServiceBaseURL, const QString& path) {
  if (!hostedServiceBaseURL.isValid() || hostedServiceBaseURL.scheme() != QLatin1StringView("https") ||
      hostedServiceBaseURL.host().isEmpty()) {
    return std::nullopt;
  }
  QUrl page = hostedServiceBaseURL;
  page.setPath(path);
  page.setQuery(QString());
  page.setFragment(QString());
  return page;
}

}  // namespace

std::optional<QUrl> usageAnalyticsEndpoint(const QUrl& hostedServiceBaseURL) {
  return hostedServicePage(hostedServiceBaseURL, QStringLiteral("/api/tessarine/analytics"));
}

std::optional<QUrl> usagePrivacyPage(const QUrl& hostedServiceBaseURL) {
  return hostedServicePage(hostedServiceBaseURL, QStringLiteral("/privacy"));
}

UsageUpload::UsageUpload(const QUrl& endpoint, const QByteArray& body, std::function<void(bool accepted)> finished,
                         UsageUploadLimits limits)
    : finished_(std::move(finished)) {
  session_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
  QNetworkRequest request(endpoint);
  // A redirect then arrives as an ordinary answer with its 3xx status, which the 204 check
  // refuses.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  request.setTransferTimeout(static_cast<int>(limits.idle.count()));
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
  request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Tessarine-Usage/1"));
  reply_ = session_.post(request, body);
  // A server that keeps trickling bytes never meets the idle limit; the
  // abort ends the reply as a refusal.
  deadline_.setSingleShot(true);
  connect(&deadline_, &QTimer::timeout, this, [this] {
    if (reply_) abortIfRunning(*reply_);
  });
  deadline_.start(limits.whole);
  connect(reply_, &QNetworkReply::finished, this, [this] {
    deadline_.stop();
    QNetworkReply* reply = reply_;
    // Any other success status, 200 included, is a refusal.
    const bool accepted = reply->error() == QNetworkReply::NoError &&
                          reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 204;
    // Cleared before the deferred deletion, so neither the destructor nor the deadline touches a
    // reply that is already finished.
    reply_ = nullptr;
    reply->deleteLater();
    // Reported from the next turn of the loop: the callback may destroy this
    // object and its session, which must not happen inside the reply's signal.
    QMetaObject::invokeMethod(
        this,
        [this, accepted] {
          // Moved into a local first: the callback may destroy this object, and a member function
          // object would be destroyed while it runs.
          auto finished = std::move(finished_);
          if (finished) finished(accepted);
        },
        Qt::QueuedConnection);
  });
}

UsageUpload::~UsageUpload() {
  if (reply_) {
    // Disconnected before the abort, because aborting emits finished and would run the handler
    // during destruction. The reply is deleted while session_, its parent, still exists.
    reply_->disconnect(this);
    abortIfRunning(*reply_);
    delete reply_.data();
  }
}

}  // namespace Orvanta
