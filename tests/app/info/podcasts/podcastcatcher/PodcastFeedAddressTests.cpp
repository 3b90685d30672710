// What a feed names reaches no machine of the user's own network: a feed
// added by hand from a loopback server is read, but its artwork, its
// episode and a redirect to loopback or link-local addresses are refused
// before any request; a feed named by the directory is read from public
// addresses only; a feed that trickles ends at its deadline.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <map>

#include "app/info/podcasts/PodcastCatcherModel.h"
#include "app/info/podcasts/PodcastClient.h"
#include "app/info/podcasts/PodcastPlayer.h"
#include "PodcastFakes.h"
#include "app/info/support/RemoteImageLoader.h"
#include "app/info/support/RemoteImageWebFetch.h"
#include "app/platform/settings/UserDefaults.h"

namespace Orvanta {
namespace {

// Plain HTTP on every loopback address; each request is counted by its
// Host header and path. "/trickle.xml" sends one byte a second, for ever.
class CountingLoopbackServer {
 public:
  CountingLoopbackServer() {
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
    server_.listen(QHostAddress::AnyIPv4);
  }
  quint16 port() const { return server_.serverPort(); }
  QString at(const char* host, const char* path) const {
    return QStringLiteral("http://%1:%2%3").arg(QString::fromLatin1(host)).arg(port()).arg(QString::fromLatin1(path));
  }

  std::map<QByteArray, QByteArray> bodies;
  std::map<QByteArray, QByteArray> redirects;
  QList<QByteArray> requests;  // "host:port/path"

 private:
  void answer(QTcpSocket* socket) {
    QByteArray& pending = pending_[socket];
    pending += socket->readAll();
    const qsizetype end = pending.indexOf("\r\n\r\n");
    if (end < 0) return;
    const QList<QByteArray> lines = pending.left(end).split('\n');
    pending.clear();
    const QByteArray path = lines.value(0).split(' ').value(1);
    QByteArray host;
    for (const QByteArray& line : lines)
      if (line.toLower().startsWith("host:")) host = line.mid(5).trimmed();
    requests.append(host + path);
    if (path == "/trickle.xml") {
      socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/rss+xml\r\nContent-Length: 100000\r\n\r\n<");
      auto* drip = new QTimer(socket);
      QObject::connect(drip, &QTimer::timeout, socket, [socket] { socket->write(" "); });
      drip->start(1000);
      return;
    }
    if (const auto moved = redirects.find(path); moved != redirects.end()) {
      socket->write("HTTP/1.1 302 Found\r\nLocation: " + moved->second + "\r\nContent-Length: 0\r\n\r\n");
      return;
    }
    const auto body = bodies.find(path);
    const QByteArray content = body == bodies.end() ? QByteArray() : body->second;
    socket->write(QByteArray(body == bodies.end() ? "HTTP/1.1 404 Not Found" : "HTTP/1.1 200 OK") +
                  "\r\nContent-Type: application/rss+xml\r\nContent-Length: " + QByteArray::number(content.size()) +
                  "\r\n\r\n" + content);
  }

  QTcpServer server_;
  std::map<QTcpSocket*, QByteArray> pending_;
};

class PodcastFeedAddressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    auto opened = UserDefaults::open(QStringLiteral("podcast.addresses"), folder_.path().toStdString());
    ASSERT_TRUE(opened.has_value());
    defaults_ = std::move(*opened);
  }
  std::unique_ptr<PodcastCatcherModel> catcher(std::chrono::milliseconds feedDeadline = podcastFeedDeadline) {
    return std::make_unique<PodcastCatcherModel>(
        *defaults_, std::make_unique<PodcastClient>(&session_, ServiceHosts::fromSettings(*defaults_), feedDeadline),
        std::make_unique<PodcastMediaPlayer>());
  }
  void add(PodcastCatcherModel& model, const QString& address) {
    auto adding = model.addFeed(address);
    QCoro::waitFor(std::move(adding));
  }

  CountingLoopbackServer server_;
  QTemporaryDir folder_;
  std::unique_ptr<UserDefaults> defaults_;
  QNetworkAccessManager session_;
};

TEST_F(PodcastFeedAddressTest, WhatALocalFeedNamesIsNeverRequested) {
  ASSERT_GT(server_.port(), 0);
  const QString feed = QStringLiteral(
                           "<rss><channel><title>Local Hour</title><image url=\"%1\"/>"
                           "<item><guid>1</guid><title>One</title><enclosure url=\"%2\"/></item>"
                           "<item><guid>2</guid><title>Two</title><enclosure url=\"%3\"/></item></channel></rss>")
                           .arg(server_.at("127.0.0.2", "/art.png"), server_.at("localhost", "/one.mp3"),
                                QStringLiteral("http://169.254.169.254/latest/meta-data/two.mp3"));
  server_.bodies["/feed.xml"] = feed.toUtf8();
  server_.redirects["/moved.xml"] = server_.at("127.0.0.3", "/feed.xml").toUtf8();
  server_.redirects["/metadata.xml"] = "http://169.254.169.254/latest/meta-data/";

  // Typed by the user: a feed on their own machine is read.
  auto model = catcher();
  add(*model, server_.at("127.0.0.1", "/feed.xml"));
  ASSERT_EQ(model->episodes().size(), 2U) << model->errorMessage().value_or(QString()).toStdString();
  ASSERT_EQ(server_.requests.size(), 1);

  // Its artwork, as the show's thumbnail loads it.
  ASSERT_TRUE(model->displayArtworkURL().has_value());
  RemoteImageLoader loader(remoteImageWebFetch(&session_));
  for (const QUrl& art : {*model->displayArtworkURL(), QUrl(server_.at("localhost", "/art.png")),
                          QUrl(QStringLiteral("http://169.254.169.254/latest/meta-data/art.png")),
                          QUrl(QStringLiteral("http://[::1]:%1/art.png").arg(server_.port()))}) {
    auto loading = loader.image(art, {});
    const auto image = QCoro::waitFor(std::move(loading));
    EXPECT_EQ(image.error(), RemoteImageError::downloadFailed) << art.toString().toStdString();
  }

  // Its episodes, played.
  for (const PodcastEpisode& episode : std::vector<PodcastEpisode>(model->episodes())) {
    model->play(episode);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model->isPlaying(); }, 10000)) << episode.title.toStdString();
  }

  // Redirects of a typed feed to loopback and to the metadata address.
  for (const char* path : {"/moved.xml", "/metadata.xml"}) {
    auto other = catcher();
    add(*other, server_.at("127.0.0.1", path));
    EXPECT_TRUE(other->episodes().empty()) << path;
    EXPECT_TRUE(other->errorMessage().has_value()) << path;
  }
  const QString own = QStringLiteral("127.0.0.1:%1").arg(server_.port());
  const QList<QByteArray> expected{(own + "/feed.xml").toUtf8(), (own + "/moved.xml").toUtf8(),
                                   (own + "/metadata.xml").toUtf8()};
  EXPECT_EQ(server_.requests, expected);
}

// A directory answer is outside data: the feed it names is never requested
// from loopback, the user's network or the metadata address, and the show
// is not subscribed.
TEST_F(PodcastFeedAddressTest, AFeedFromTheDirectoryReachesNoLocalAddress) {
  ASSERT_GT(server_.port(), 0);
  server_.bodies["/feed.xml"] =
      "<rss><channel><title>Local Hour</title><item><guid>1</guid><title>One</title>"
      "<enclosure url=\"https://example.org/one.mp3\"/></item></channel></rss>";
  for (const QString& address : {server_.at("127.0.0.1", "/feed.xml"), server_.at("localhost", "/feed.xml"),
                                 QStringLiteral("http://10.0.0.1/feed.xml"),
                                 QStringLiteral("http://169.254.169.254/latest/meta-data/feed.xml")}) {
    auto model = catcher();
    auto adding = model->addSearchResult({9, QStringLiteral("Local Hour"), QString(), QUrl(address), std::nullopt});
    QCoro::waitFor(std::move(adding));
    EXPECT_TRUE(model->subscriptions().empty()) << address.toStdString();
    EXPECT_TRUE(model->episodes().empty()) << address.toStdString();
    EXPECT_TRUE(model->errorMessage().has_value()) << address.toStdString();
  }
  EXPECT_TRUE(server_.requests.isEmpty());
}

// A stored show keeps the rule it was subscribed under: a directory's feed
// whose name now points at the user's own machine is not fetched from there
// after a restart (nor one stored before the origin was kept), while a
// typed one still is.
TEST_F(PodcastFeedAddressTest, AStoredFeedKeepsTheRuleItWasAddedUnder) {
  ASSERT_GT(server_.port(), 0);
  server_.bodies["/feed.xml"] =
      "<rss><channel><title>Local Hour</title><item><guid>1</guid><title>One</title>"
      "<enclosure url=\"https://example.org/one.mp3\"/></item></channel></rss>";
  const QString directoryFeed = server_.at("127.0.0.2", "/feed.xml");
  const QString typedFeed = server_.at("127.0.0.1", "/feed.xml");
  {
    // When subscribed, the directory's name still resolved to a public host.
    auto client = std::make_unique<PodcastTesting::HeldPodcastClient>();
    auto* held = client.get();
    PodcastCatcherModel subscribing(*defaults_, std::move(client), std::make_unique<PodcastTesting::ScriptedPlayer>());
    auto chosen = subscribing.addSearchResult({9, QStringLiteral("Local Hour"), QString(), QUrl(directoryFeed), std::nullopt});
    ASSERT_EQ(held->fetches.size(), 1U);
    held->fetches.back().second->release(
        PodcastTesting::feedWith(QStringLiteral("Local Hour"), {PodcastTesting::episodeNamed(QStringLiteral("1"))}));
    auto typed = subscribing.addFeed(typedFeed);
    ASSERT_EQ(held->fetches.size(), 2U);
    held->fetches.back().second->release(
        PodcastTesting::feedWith(QStringLiteral("Typed"), {PodcastTesting::episodeNamed(QStringLiteral("2"))}));
    ASSERT_EQ(subscribing.subscriptions().size(), 2U);
  }

  auto restarted = catcher();
  const auto select = [&](const QString& id) {
    auto selecting = restarted->selectSubscription(id);
    QCoro::waitFor(std::move(selecting));
  };
  select(directoryFeed);
  EXPECT_TRUE(restarted->episodes().empty());
  EXPECT_TRUE(restarted->errorMessage().has_value());
  EXPECT_TRUE(server_.requests.isEmpty());
  select(typedFeed);
  EXPECT_EQ(restarted->episodes().size(), 1U) << restarted->errorMessage().value_or(QString()).toStdString();
  EXPECT_EQ(server_.requests.size(), 1);

  const QString older = server_.at("127.0.0.3", "/feed.xml");
  defaults_->set(PodcastCatcherModel::subscriptionsKey,
                 QStringLiteral(R"([{"id":"%1","title":"Old","author":"","feedURL":"%1"}])").arg(older).toUtf8());
  restarted = catcher();
  select(older);
  EXPECT_TRUE(restarted->episodes().empty());
  EXPECT_EQ(server_.requests.size(), 1);
}

TEST_F(PodcastFeedAddressTest, AFeedThatTricklesEndsAtItsDeadline) {
  auto model = catcher(std::chrono::milliseconds(2000));
  auto adding = model->addFeed(server_.at("127.0.0.1", "/trickle.xml"));
  bool ended = false;
  auto waiting = [](QCoro::Task<void> task, bool& done) -> QCoro::Task<void> {
    co_await std::move(task);
    done = true;
  }(std::move(adding), ended);
  ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 15000)) << "the fetch never ended";
  EXPECT_TRUE(model->episodes().empty());
  EXPECT_EQ(model->errorMessage(), QStringLiteral("The request timed out."));
}

}  // namespace
}  // namespace Orvanta
