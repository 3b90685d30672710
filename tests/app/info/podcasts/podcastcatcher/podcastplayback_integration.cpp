// An episode streamed from a loopback web server into the private sound
// server's null sink: parec on the monitor hears it, the position moves,
// the file's own length arrives, and seeks clamp. A redirect the server
// gives the media engine's request is never followed.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstring>

#include "app/info/podcasts/PodcastCatcherModel.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/support/MediaFixtures.h"
#include "app/support/PrivateSoundServer.h"

namespace Orvanta {
namespace {

// One file over HTTP/1.1 with byte ranges, as publishers' hosts serve episodes.
class EpisodeServer {
 public:
  explicit EpisodeServer(QByteArray body) : body_(std::move(body)) {
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
    server_.listen(QHostAddress::LocalHost);
  }
  QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/episode.mp3").arg(server_.serverPort())); }

 private:
  void answer(QTcpSocket* socket) {
    QByteArray& pending = requests_[socket];
    pending += socket->readAll();
    const qsizetype end = pending.indexOf("\r\n\r\n");
    if (end < 0) return;
    const QByteArray head = pending.left(end);
    pending.remove(0, end + 4);
    qsizetype from = 0;
    qsizetype to = body_.size() - 1;
    bool ranged = false;
    for (const QByteArray& line : head.split('\n')) {
      if (!line.toLower().startsWith("range: bytes=")) continue;
      const QList<QByteArray> bounds = line.mid(13).trimmed().split('-');
      from = bounds.value(0).toLongLong();
      if (bounds.size() > 1 && !bounds[1].isEmpty()) to = std::min<qsizetype>(to, bounds[1].toLongLong());
      ranged = true;
    }
    QByteArray reply = ranged ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
    reply += "Content-Type: audio/mpeg\r\nAccept-Ranges: bytes\r\nContent-Length: " + QByteArray::number(to - from + 1) + "\r\n";
    if (ranged) {
      reply += "Content-Range: bytes " + QByteArray::number(from) + '-' + QByteArray::number(to) + '/' +
               QByteArray::number(body_.size()) + "\r\n";
    }
    socket->write(reply + "\r\n" + body_.mid(from, to - from + 1));
  }

  QByteArray body_;
  QTcpServer server_;
  std::map<QTcpSocket*, QByteArray> requests_;
};

// The catcher asks nothing of the directory or feeds here.
class NoPodcastService final : public PodcastClientProtocol {
 public:
  QCoro::Task<PodcastResult<std::vector<PodcastSearchResult>>> searchPodcasts(QString, std::stop_token) override {
    co_return std::unexpected(PodcastFailure::cancelled());
  }
  QCoro::Task<PodcastResult<ParsedPodcastFeed>> fetchFeed(QUrl, PodcastFeedAddress, std::stop_token) override {
    co_return std::unexpected(PodcastFailure::cancelled());
  }
};

// Every loopback address: the episode's address answers each request with
// a redirect to another loopback address; each request is counted by its
// Host header and path.
class RedirectingServer {
 public:
  RedirectingServer() {
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          const QByteArray head = socket->readAll();
          QByteArray host;
          for (const QByteArray& line : head.split('\n'))
            if (line.toLower().startsWith("host:")) host = line.mid(5).trimmed();
          requests.append(host + head.split(' ').value(1));
          socket->write("HTTP/1.1 302 Found\r\nLocation: http://127.0.0.2:" + QByteArray::number(server_.serverPort()) +
                        "/secret.mp3\r\nContent-Length: 0\r\n\r\n");
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
    server_.listen(QHostAddress::AnyIPv4);
  }
  QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/episode.mp3").arg(server_.serverPort())); }
  QList<QByteArray> requests;

 private:
  QTcpServer server_;
};

// The engine reads the episode only as the player's checked exchanges
// fetched it: the server's redirect of that request, to an address the
// check never saw, is refused and the episode is unplayable.
TEST(PodcastEpisodeStreaming, TheEngineFollowsNoRedirectOfItsOwn) {
  RedirectingServer server;
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  auto defaults = UserDefaults::open(QStringLiteral("podcast.redirect"), folder.path().toStdString());
  ASSERT_TRUE(defaults.has_value());
  PodcastCatcherModel catcher(**defaults, std::make_unique<NoPodcastService>(),
                              std::make_unique<PodcastMediaPlayer>(nullptr, HTTPAddresses::any));
  catcher.play({QStringLiteral("one"), QStringLiteral("Episode one"), std::nullopt, server.url(), std::nullopt,
                std::nullopt, std::nullopt});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !catcher.isPlaying(); }, 20000)) << "the episode never stopped";
  ASSERT_FALSE(server.requests.isEmpty());
  for (const QByteArray& request : server.requests) {
    EXPECT_TRUE(request.startsWith("127.0.0.1:")) << request.toStdString();
    EXPECT_FALSE(request.contains("/secret.mp3")) << request.toStdString();
  }
}

class PodcastPlaybackOnNullSink : public OrvantaTest::PrivateSoundServerTest {
 protected:
  void TearDown() override {
    catcher_.reset();
    // The player settles its seeks from the event loop.
    QCoreApplication::processEvents();
    PrivateSoundServerTest::TearDown();
  }

  OrvantaTest::MediaFixtures media_;
  QTemporaryDir folder_;
  // The recorder stops before what it writes into goes.
  QByteArray recorded_;
  OrvantaTest::ChildProcess recorder_;
  std::unique_ptr<UserDefaults> defaults_;
  std::unique_ptr<PodcastCatcherModel> catcher_;
};

TEST_F(PodcastPlaybackOnNullSink, StreamsTheEpisodeAndSeeksWithinIt) {
  ORVANTA_REQUIRE_MEDIA_TOOLS(media_);
  if (QStandardPaths::findExecutable("parec").isEmpty()) {
    if (OrvantaTest::runsInCI()) FAIL() << "parec is needed under CI";
    GTEST_SKIP() << "parec is not installed";
  }
  const QString speech = media_.path("speech.wav");
  ASSERT_EQ(QProcess::execute("espeak-ng", {"-w", speech, "--", "Orbit hour, episode one. Welcome back to the show."}), 0);
  auto mp3 = media_.make("episode.mp3", {"-i", speech, "-c:a", "libmp3lame", "-b:a", "64k"});
  ASSERT_TRUE(mp3) << mp3.error().toStdString();
  QFile file(*mp3);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EpisodeServer server(file.readAll());

  ASSERT_TRUE(folder_.isValid());
  auto opened = UserDefaults::open(QStringLiteral("podcast.playback"), folder_.path().toStdString());
  ASSERT_TRUE(opened.has_value());
  defaults_ = std::move(*opened);
  catcher_ = std::make_unique<PodcastCatcherModel>(*defaults_, std::make_unique<NoPodcastService>(),
                                                   std::make_unique<PodcastMediaPlayer>(nullptr, HTTPAddresses::any));
  recordTheSinkMonitor(recorder_, recorded_, 2);
  if (HasFatalFailure()) return;

  PodcastEpisode episode{QStringLiteral("one"), QStringLiteral("Episode one"), std::nullopt, server.url(),
                         std::nullopt, std::nullopt, std::nullopt};
  catcher_->play(episode);
  EXPECT_TRUE(catcher_->isPlaying());
  EXPECT_EQ(catcher_->duration(), 0);
  const qsizetype before = recorded_.size();
  const auto heard = [&] {
    const auto* samples = reinterpret_cast<const float*>(recorded_.constData() + before);
    const qsizetype count = (recorded_.size() - before) / static_cast<qsizetype>(sizeof(float));
    for (qsizetype index = 0; index < count; ++index) {
      if (std::fabs(samples[index]) > 0.05F) return true;
    }
    return false;
  };
  ASSERT_TRUE(QTest::qWaitFor(heard, 15000)) << "the monitor heard nothing";
  ASSERT_TRUE(QTest::qWaitFor([&] { return catcher_->duration() > 1; }, 10000)) << "no length arrived";
  const double length = catcher_->duration();
  ASSERT_TRUE(QTest::qWaitFor([&] { return catcher_->currentTime() > 1; }, 10000)) << "the position stood still";

  // Back five seconds from under five lands on the start; past the end on the end.
  catcher_->seek(catcher_->currentTime() - 5);
  EXPECT_EQ(catcher_->currentTime(), 0);
  catcher_->seek(length + 5);
  EXPECT_EQ(catcher_->currentTime(), length);
  catcher_->stop();
  EXPECT_FALSE(catcher_->currentEpisode().has_value());
}

}  // namespace
}  // namespace Orvanta
