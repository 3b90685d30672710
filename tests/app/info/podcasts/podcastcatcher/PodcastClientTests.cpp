/*
 * Runs PodcastClient against a local server that gives canned responses and records the requests
 * it gets. The fixture points the directory host at that server through the settings and waits for
 * the client's coroutines in an event loop, so the tests read as straight-line code. A response is
 * queued before the request that consumes it, and results are compared together with the recorded
 * requests. The tests cover which search entries are kept, the size cap, status before size,
 * refused schemes and cancellation.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

#include "app/info/podcasts/PodcastClient.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/support/RecordedReplyServer.h"

namespace Orvanta {
namespace {

using OrvantaTest::BodyFraming;
using OrvantaTest::CannedResponse;
using OrvantaTest::RecordedReplyServer;

// A complete feed with one episode, small enough to be padded to an exact size.
QByteArray oneEpisodeFeed() {
  return "<rss><channel><title>Orbit Hour</title><item><guid>1</guid>"
         "<enclosure url=\"https://cdn.example/1.mp3\"/></item></channel></rss>";
}

// client_ is declared after session_ and is therefore destroyed before the network manager whose
// pointer it was given.
class PodcastClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The order is fixed: the server must run before its origin is stored, and the origin must be
    // stored before ServiceHosts reads the settings for the client.
    ASSERT_TRUE(server_.start());
    ASSERT_TRUE(folder_.isValid());
    auto defaults = UserDefaults::open(QStringLiteral("podcast-hosts"), folder_.path().toStdString());
    ASSERT_TRUE(defaults.has_value());
    (*defaults)->set(serviceHostSettingsKey(ServiceHost::podcastDirectory), server_.origin());
    client_ = std::make_unique<PodcastClient>(&session_, ServiceHosts::fromSettings(**defaults));
  }
  // Blocks the caller but keeps processing events, which the network manager needs to make
  // progress. The empty stop token means that a fetch made here cannot be cancelled.
  PodcastResult<ParsedPodcastFeed> fetch(const QUrl& url) {
    auto task = client_->fetchFeed(url, PodcastFeedAddress::typed, {});
    return QCoro::waitFor(task);
  }
  QUrl feedURL() const { return QUrl(server_.origin() + QStringLiteral("/feed.xml")); }

  RecordedReplyServer server_;
  QTemporaryDir folder_;
  QNetworkAccessManager session_;
  std::unique_ptr<PodcastClient> client_;
};

TEST_F(PodcastClientTest, SearchesInTheDirectorysOrderAndSkipsUnusableFeeds) {
  // Entry 2 is dropped for its feed scheme, while the capitals of HTTP in entry 3 do no harm. The
  // ftp artwork address is kept, the null one becomes no artwork, and the first title keeps its
  // spaces.
  const QByteArray body = R"({"results":[
      {"collectionId":1,"collectionName":" Orbit ","artistName":"Ada","feedUrl":"https://feeds.example/orbit","artworkUrl100":"ftp://art"},
      {"collectionId":2,"collectionName":"Feed scheme","artistName":"B","feedUrl":"feed://feeds.example/x"},
      {"collectionId":3,"collectionName":"Plain","artistName":"C","feedUrl":"HTTP://feeds.example/plain","artworkUrl100":null}]})";
  server_.responses.append(CannedResponse{200, "application/json", body});
  auto task = client_->searchPodcasts(QStringLiteral("star trek & café"), {});
  const auto results = QCoro::waitFor(task);
  ASSERT_TRUE(results.has_value()) << results.error().text.toStdString();
  ASSERT_EQ(results->size(), 2u);
  EXPECT_EQ((*results)[0].title, QStringLiteral(" Orbit "));
  EXPECT_EQ((*results)[0].artworkURL, QUrl(QStringLiteral("ftp://art")));
  EXPECT_EQ((*results)[1].id, 3);
  EXPECT_FALSE((*results)[1].artworkURL.has_value());
  // The address as the directory sent it, not as QUrl writes it.
  EXPECT_EQ((*results)[1].feedText, QStringLiteral("HTTP://feeds.example/plain"));
  ASSERT_EQ(server_.requests.size(), 1);
  // The term is percent-encoded as UTF-8: a space becomes %20 and é becomes %C3%A9. The & must
  // become %26, since a bare one would end the term and begin another parameter.
  EXPECT_EQ(server_.requests.front().path.toStdString(),
            "/search?term=star%20trek%20%26%20caf%C3%A9&media=podcast&entity=podcast&country=" +
                podcastSearchCountry().toStdString() + "&limit=8");

  struct Case {
    CannedResponse response;
    const char* text;
  };
  // A 503 has its own text even though its body is valid JSON. In the second case collectionId is
  // a string instead of a number, which fails the whole answer rather than skipping that entry.
  const Case failures[] = {
      {{503, "application/json", "{}"}, "Podcast search returned an invalid response."},
      {{200, "application/json", R"({"results":[{"collectionId":"1","collectionName":"a","artistName":"b","feedUrl":"https://f"}]})"},
       "The podcast directory's answer could not be read."},
      {{200, "text/html", "<html></html>"}, "The podcast directory's answer could not be read."},
  };
  for (const Case& each : failures) {
    server_.responses.append(each.response);
    auto failing = client_->searchPodcasts(QStringLiteral("orbit"), {});
    const auto failed = QCoro::waitFor(failing);
    ASSERT_FALSE(failed.has_value()) << each.text;
    EXPECT_EQ(failed.error().text.toStdString(), each.text);
  }
}

TEST_F(PodcastClientTest, FetchesWithinTheCapAndRefusesBadAnswers) {
  server_.responses.append(CannedResponse{200, "application/rss+xml", oneEpisodeFeed()});
  const auto feed = fetch(feedURL());
  ASSERT_TRUE(feed.has_value()) << feed.error().text.toStdString();
  EXPECT_EQ(feed->title, QStringLiteral("Orbit Hour"));
  EXPECT_EQ(server_.requests.front().headers.value("user-agent"), QByteArray("Orvanta/0.1 Podcast Reader"));

  // Exactly the cap, without a length, is read; one byte more is too large.
  QByteArray exact = oneEpisodeFeed();
  // XML allows white space after the root element, so the padding reaches the cap without spoiling
  // the feed. With no length announced, the client has to count the bytes it receives.
  exact.append(QByteArray(maximumPodcastFeedBytes - exact.size(), ' '));
  CannedResponse unframed{200, "application/rss+xml", exact};
  unframed.framing = BodyFraming::closeDelimited;
  server_.responses.append(unframed);
  EXPECT_TRUE(fetch(feedURL()).has_value());
  unframed.body.append(' ');
  server_.responses.append(unframed);
  EXPECT_EQ(fetch(feedURL()).error(), PodcastFailure::of(PodcastCatcherError::feedTooLarge));
  CannedResponse announced{200, "application/rss+xml", oneEpisodeFeed()};
  // The body is tiny and just the declared length is over the cap, so the refusal has to come from
  // the header.
  announced.declaredLength = 9'000'000;
  server_.responses.append(announced);
  EXPECT_EQ(fetch(feedURL()).error(), PodcastFailure::of(PodcastCatcherError::feedTooLarge));

  // 304 is refused like the error codes, since it brings no feed to parse.
  for (int status : {304, 404, 500}) {
    server_.responses.append(CannedResponse{status, "text/plain", ""});
    EXPECT_EQ(fetch(feedURL()).error(), PodcastFailure::of(PodcastCatcherError::invalidFeed)) << status;
  }
  // The status is judged first: an unsuccessful answer is no feed, however
  // long it says or turns out to be.
  CannedResponse refusedAnnounced{404, "text/html", "missing"};
  refusedAnnounced.declaredLength = 9'000'000;
  server_.responses.append(refusedAnnounced);
  EXPECT_EQ(fetch(feedURL()).error(), PodcastFailure::of(PodcastCatcherError::invalidFeed));
  // The body is 1024 bytes over the cap, yet the expected error is invalidFeed and not
  // feedTooLarge, because the status has already decided the outcome.
  CannedResponse refusedLong{500, "text/html", QByteArray(maximumPodcastFeedBytes + 1024, 'x')};
  refusedLong.framing = BodyFraming::closeDelimited;
  server_.responses.append(refusedLong);
  EXPECT_EQ(fetch(feedURL()).error(), PodcastFailure::of(PodcastCatcherError::invalidFeed));
  // Counted before the loop, so the comparison after it shows that these addresses caused no
  // request to the server. The last one has no scheme at all.
  const qsizetype sent = server_.requests.size();
  for (const char* address : {"feed://feeds.example/x", "itpc://feeds.example/x", "file:///etc/hostname", "feeds.example"}) {
    EXPECT_EQ(fetch(QUrl(QString::fromLatin1(address))).error(), PodcastFailure::of(PodcastCatcherError::invalidFeedURL))
        << address;
  }
  EXPECT_EQ(server_.requests.size(), sent);
}

TEST_F(PodcastClientTest, ACancelledFetchStopsTheTransferAndParsesNothing) {
  CannedResponse slow{200, "application/rss+xml", oneEpisodeFeed()};
  slow.silent = true;
  server_.responses.append(slow);
  std::stop_source stop;
  auto task = client_->fetchFeed(feedURL(), PodcastFeedAddress::typed, stop.get_token());
  // Stopping after the server has seen the request puts the cancel in the middle of the transfer,
  // not before it. The wait processes events so that the request can go out, and gives up after 5
  // seconds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return server_.requests.size() == 1; }, 5000));
  stop.request_stop();
  const auto result = QCoro::waitFor(task);
  ASSERT_FALSE(result.has_value());
  // A cancel must be recognisable as such, so that a caller can tell it from a network failure or
  // a bad feed.
  EXPECT_TRUE(result.error().isCancellation());
}

}  // namespace
}  // namespace Orvanta
