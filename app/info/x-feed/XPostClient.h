#pragma once
// The X recent-search client: one request for the selection's query with
// the user's bearer token (30 s, no retry, no cache), read into a feed in
// the reply's order. It also reads the token from the keyring, and is the
// model's XPostFetching.
//
// Owner: the application model (shared). Thread: the session's thread
// (main); the reply is read where the exchange resumes. Failures:
// XPostServiceError, the exchange's fixed texts, or a cancellation.
#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>

#include <memory>
#include <stop_token>

#include "app/interfaces/info/XPostFetching.h"
#include "app/info/x-feed/XFeedRecords.h"
#include "app/platform/keychain/KeychainStore.h"
#include "app/platform/http/ServiceHosts.h"

namespace Orvanta {

struct XPostFetchFailure {
  std::optional<XPostServiceError> error;  // none: the transport's failure
  bool cancelled = false;
  QString text;
};

using XPostFetchResult = std::expected<XPostFeed, XPostFetchFailure>;

inline constexpr const char* xRecentSearchPath = "/2/tweets/search/recent";

// The request, or missingToken (checked first), missingSearchTerm.
std::expected<QNetworkRequest, XPostServiceError> makeXRecentSearchRequest(const ServiceHosts& hosts,
                                                                          const XFeedSelection& selection,
                                                                          const QString& token);
// A 2xx body: duplicate ids keep the first, undated posts are dropped;
// invalidResponse when the body does not decode.
std::expected<XPostFeed, XPostServiceError> makeXPostFeed(const QByteArray& body, const XFeedSelection& selection,
                                                          KestrelwoodCore::Date fetchedAt);
// An error body's "detail", else "title", else the first error's "detail".
std::optional<QString> xAPIErrorMessage(const QByteArray& body);

class XPostClient final : public XPostFetching {
 public:
  XPostClient(QNetworkAccessManager* session, ServiceHosts hosts, std::shared_ptr<KeychainStore> keychain,
              KeychainItem tokenItem);

  QCoro::Task<XPostFetchResult> fetch(XFeedSelection selection, QString token, KestrelwoodCore::Date fetchedAt,
                                      std::stop_token stop = {});

  // XPostFetching
  QCoro::Task<std::optional<QString>> loadBearerToken() override;
  QCoro::Task<XPostFetch> fetchFeed(QString hashtag, QString mentionUsername, QString bearerToken,
                                    KestrelwoodCore::Date fetchedAt) override;

 private:
  QPointer<QNetworkAccessManager> session_;
  ServiceHosts hosts_;
  std::shared_ptr<KeychainStore> keychain_;
  KeychainItem tokenItem_;
};

}  // namespace Orvanta
