// A podcast's artwork comes over http(s) alone, off the main thread: a
// local path naming a FIFO nobody writes to never holds the main thread
// (and shows nothing once a writer comes), other schemes show nothing, a
// web picture arrives.
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "app/info/podcasts/views/PodcastArtworkThumbnail.h"
#include "app/support/RecordedReplyServer.h"
#include "app/support/TestProcesses.h"
#include "tests/app/info/support/infosupport/SolidPNG.h"

namespace {

using namespace Orvanta;
using namespace std::chrono_literals;

PodcastArtworkThumbnail thumbnail() {
  return PodcastArtworkThumbnail(52, DesktopDashboardPalette::forDarkAppearance(true));
}

TEST(PodcastArtwork, ALocalFileOrAnotherSchemeGetsNoneAndNeverHoldsTheMainThread) {
  QTemporaryDir folder;
  const QString fifo = folder.filePath(QStringLiteral("artwork.png"));
  ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  // A writer that comes after a while: a read of the FIFO on the main
  // thread would wait for it.
  const QByteArray png = OrvantaTest::solidPNG({8, 8});
  std::jthread writer([&] {
    std::this_thread::sleep_for(1500ms);
    const int descriptor = ::open(fifo.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK);
    if (descriptor < 0) return;  // no reader: nothing to unblock
    [[maybe_unused]] const auto written = ::write(descriptor, png.constData(), static_cast<size_t>(png.size()));
    ::close(descriptor);
  });
  auto view = thumbnail();
  bool answered = false;
  QElapsedTimer waited;
  waited.start();
  QTimer::singleShot(0, [&] { answered = true; });
  view.setURL(QUrl::fromLocalFile(fifo));
  ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 1000));
  // Well under the writer's 1.5 s, with room for a loaded machine.
  EXPECT_LT(waited.elapsed(), 750) << "the main thread waited for the FIFO";
  writer.join();
  QTest::qWait(50);
  EXPECT_FALSE(view.hasImage()) << "a local file was read";

  for (const char* address : {"data:image/png;base64,iVBORw0KGgo=", "qrc:/artwork.png", "ftp://127.0.0.1/a.png"}) {
    view.setURL(QUrl(QString::fromLatin1(address)));
    QTest::qWait(20);
    EXPECT_FALSE(view.hasImage()) << address;
  }
}

// The show's artwork address comes from its feed: one on this machine is
// never requested (the exchange's own suite shows a picture arriving).
TEST(PodcastArtwork, AnArtworkAddressOnThisMachineIsNeverRequested) {
  OrvantaTest::RecordedReplyServer server;
  if (!server.start()) {
    if (OrvantaTest::runsInCI()) FAIL() << "openssl is required under CI";
    GTEST_SKIP() << "openssl could not make a test certificate";
  }
  server.route("GET", "/show.png", OrvantaTest::CannedResponse{200, "image/png", OrvantaTest::solidPNG({40, 40})});
  auto view = thumbnail();
  for (const QString& address : {server.origin() + QStringLiteral("/show.png"),
                                 QStringLiteral("https://localhost:%1/show.png").arg(server.serverPort())}) {
    view.setURL(QUrl(address));
    // The refusal is the exchange's answer: the loader then holds no picture and no request was made.
    QThreadPool::globalInstance()->waitForDone(5000);
    QTest::qWait(100);
    EXPECT_FALSE(view.hasImage()) << address.toStdString();
  }
  EXPECT_TRUE(server.requests.isEmpty());
  view.setURL(std::nullopt);
}

}  // namespace
