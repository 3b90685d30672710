#pragma once
// The podcast module's network side: the directory search and one show's
// feed, fetched within 8 MiB, 20 s of silence and an overall deadline, and
// read by the feed parser. A typed feed address may be on the user's
// network, one from the directory may not; a redirect elsewhere reaches
// public addresses only. The catcher holds it only through PodcastClientProtocol.
//
// Owner: the catcher (one client for the application). Thread: the
// session's thread (main); parsing runs on the client's own serial worker.
// Failures: PodcastFailure (its own cases, the exchange's fixed texts, the
// decoder's text, or a cancellation); never throws.
#include <QNetworkAccessManager>
#include <QPointer>
#include <QThreadPool>

#include <chrono>
#include <memory>
#include <stop_token>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/info/podcasts/PodcastRecords.h"
#include "app/platform/http/ServiceHosts.h"

namespace Orvanta {

class PodcastClientProtocol {
 public:
  virtual ~PodcastClientProtocol() = default;
  // The term is sent unchanged; at most eight results in the directory's order.
  virtual QCoro::Task<PodcastResult<std::vector<PodcastSearchResult>>> searchPodcasts(QString term,
                                                                                      std::stop_token stop) = 0;
  // An http(s) feed address; the parsed feed's episodes are never empty.
  virtual QCoro::Task<PodcastResult<ParsedPodcastFeed>> fetchFeed(QUrl url, PodcastFeedAddress address,
                                                                   std::stop_token stop) = 0;
};

inline constexpr const char* podcastFeedUserAgent = "Orvanta/0.1 Podcast Reader";
// A feed that trickles ends here however steadily its bytes arrive.
inline constexpr std::chrono::milliseconds podcastFeedDeadline{120'000};

// The feed's bytes: http or https, the User-Agent above, 20 s of silence,
// at most 8,388,608 bytes (refused on the declared length, or at the byte
// past it), the whole fetch within `deadline`. A status outside 200-299 is
// invalidFeed. A fetched address reaches public addresses only.
struct PodcastFeedBody {
  QByteArray data;
};
QCoro::Task<PodcastResult<PodcastFeedBody>> readPodcastFeed(QNetworkAccessManager* session, QUrl url,
                                                       std::stop_token stop,
                                                       std::chrono::milliseconds deadline = podcastFeedDeadline,
                                                       PodcastFeedAddress address = PodcastFeedAddress::typed);

// The region of the current locale, "US" without one.
QString podcastSearchCountry();

class PodcastClient final : public PodcastClientProtocol {
 public:
  PodcastClient(QNetworkAccessManager* session, ServiceHosts hosts,
                std::chrono::milliseconds feedDeadline = podcastFeedDeadline);
  ~PodcastClient() override;

  QCoro::Task<PodcastResult<std::vector<PodcastSearchResult>>> searchPodcasts(QString term,
                                                                              std::stop_token stop) override;
  QCoro::Task<PodcastResult<ParsedPodcastFeed>> fetchFeed(QUrl url, PodcastFeedAddress address,
                                                           std::stop_token stop) override;

  // The search address for a term and country, query in the directory's order.
  QUrl searchURL(const QString& term, const QString& country) const;

 private:
  QPointer<QNetworkAccessManager> session_;
  ServiceHosts hosts_;
  std::chrono::milliseconds feedDeadline_;
  // Parses run one at a time, off the main thread.
  std::unique_ptr<QThreadPool> parser_;
};

// The directory's answer: the envelope decoded strictly, items without a
// web feed address skipped.
PodcastResult<std::vector<PodcastSearchResult>> decodePodcastSearchResults(const QByteArray& body);

}  // namespace Orvanta
