#pragma once
// Posts one finished usage report to the hosted service's analytics address.
// No credential, no cookies, no cache; redirects are never followed. Only a
// 204 answer counts as accepted.
// Owner: the usage recorder; destroying the upload aborts the request and
// nothing is reported. Thread: main thread.
#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

namespace Orvanta {

// The analytics address under the hosted service's configured address; none
// unless that address is an https URL with a host.
std::optional<QUrl> usageAnalyticsEndpoint(const QUrl& hostedServiceBaseURL);
// The hosted service's privacy page, on the same terms.
std::optional<QUrl> usagePrivacyPage(const QUrl& hostedServiceBaseURL);

// An attempt ends when no byte has moved for `idle`, and in any case once
// the whole exchange has taken `whole`.
struct UsageUploadLimits {
  std::chrono::milliseconds idle{15'000};
  std::chrono::milliseconds whole{20'000};
};

class UsageUpload final : public QObject {
  Q_OBJECT

 public:
  // Starts at once; `finished` is called once, with whether the service
  // accepted the report (transport errors and time-outs are refusals).
  UsageUpload(const QUrl& endpoint, const QByteArray& body, std::function<void(bool accepted)> finished,
              UsageUploadLimits limits = {});
  ~UsageUpload() override;

 private:
  // One session per attempt, so nothing outlives it.
  QNetworkAccessManager session_;
  QPointer<QNetworkReply> reply_;
  QTimer deadline_;
  std::function<void(bool)> finished_;
};

}  // namespace Orvanta
