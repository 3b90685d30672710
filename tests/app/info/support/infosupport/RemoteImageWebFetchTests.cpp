// The loader over the platform's web exchange and the recorded-reply
// server: a picture arrives; a body past 2 MiB is cut off however it is
// framed; a redirect to a local file, a failure status and a stop fail.
#include <gtest/gtest.h>

#include <QImage>
#include <QNetworkAccessManager>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <stop_token>

#include "app/info/support/RemoteImageLoader.h"
#include "app/info/support/RemoteImageWebFetch.h"
#include "app/support/RecordedReplyServer.h"
#include "app/support/TestProcesses.h"
#include "tests/app/info/support/infosupport/SolidPNG.h"

namespace {

using namespace Orvanta;
using OrvantaTest::BodyFraming;
using OrvantaTest::CannedResponse;
using OrvantaTest::solidPNG;

// Runs the image loader over real transfers from a local server, whose canned replies each test
// sets by path before it loads. Every test gets a new server, network session and loader, so
// request lists and cache counts start from nothing. load() joins the server's origin to a path
// and waits for the result; the test that stops a transfer starts its load by hand instead.
class RemoteImageWebFetchTest : public ::testing::Test {
 protected:
  // FAIL and GTEST_SKIP both return from here, so under CI the missing tool is a failure and never
  // reaches the skip.
  void SetUp() override {
    if (!server_.start()) {
      if (OrvantaTest::runsInCI()) FAIL() << "openssl is required under CI";
      GTEST_SKIP() << "openssl could not make a test certificate";
    }
  }

  std::expected<QImage, RemoteImageError> load(const char* path, std::stop_token stop = {}) {
    auto loading = loader_.image(QUrl(server_.origin() + QString::fromUtf8(path)), stop);
    return QCoro::waitFor(std::move(loading));
  }

  OrvantaTest::RecordedReplyServer server_;
  // Must stay above the loader, whose fetch holds a pointer to it: members are built in order of
  // declaration and destroyed in reverse.
  QNetworkAccessManager session_;
  // The server is on loopback: these cases are about the transfer, not the address.
  RemoteImageLoader loader_{remoteImageWebFetch(&session_, HTTPAddresses::any)};
};

TEST_F(RemoteImageWebFetchTest, APictureArrivesOverTheWeb) {
  server_.route("GET", "/avatar.png", CannedResponse{200, "image/png", solidPNG({24, 24})});
  const auto image = load("/avatar.png");
  ASSERT_TRUE(image.has_value()) << message(image.error());
  EXPECT_EQ(image->size(), QSize(24, 24));
  ASSERT_EQ(server_.requests.size(), 1);
  EXPECT_EQ(server_.requests[0].headers.value("accept"), "image/*");
}

TEST_F(RemoteImageWebFetchTest, WhatTheExchangeRefusesIsNoPicture) {
  QByteArray threeMegabytes = solidPNG({8, 8});
  threeMegabytes.append(QByteArray(3 * 1024 * 1024, '\0'));
  CannedResponse withLength{200, "image/png", threeMegabytes};
  CannedResponse chunked = withLength;
  // A chunked reply names no total length in advance, so the cap can only take effect by counting
  // the bytes as they arrive. The first reply carries the same body, and both must end in the same
  // error.
  chunked.framing = BodyFraming::chunked;
  CannedResponse toFile{302, "text/plain"};
  toFile.location = "file:///etc/passwd";
  server_.route("GET", "/length.png", withLength);
  server_.route("GET", "/chunked.png", chunked);
  server_.route("GET", "/moved.png", toFile);
  server_.route("GET", "/gone.png", CannedResponse{404, "text/html", "<html>gone</html>"});
  struct Case {
    const char* path;
    RemoteImageError error;
  };
  for (const Case& c : {Case{"/length.png", RemoteImageError::tooLarge}, Case{"/chunked.png", RemoteImageError::tooLarge},
                        Case{"/moved.png", RemoteImageError::downloadFailed},
                        Case{"/gone.png", RemoteImageError::downloadFailed}}) {
    const auto image = load(c.path);
    ASSERT_FALSE(image.has_value()) << c.path;
    EXPECT_EQ(image.error(), c.error) << c.path;
  }
  EXPECT_EQ(loader_.cachedCount(), 0);
}

TEST_F(RemoteImageWebFetchTest, AStopMidwayCancels) {
  CannedResponse silent{200, "image/png"};
  silent.silent = true;
  server_.route("GET", "/silent.png", silent);
  std::stop_source stop;
  // Started without load(), which would not return before the end and so leave no moment to stop
  // in.
  auto loading = loader_.image(QUrl(server_.origin() + QStringLiteral("/silent.png")), stop.get_token());
  // Runs the event loop until the server has seen the request, for five seconds at most. A stop
  // before that would only test a load that never reached the network.
  ASSERT_TRUE(QTest::qWaitFor([this] { return !server_.requests.isEmpty(); }, 5000));
  stop.request_stop();
  const auto image = QCoro::waitFor(std::move(loading));
  ASSERT_FALSE(image.has_value());
  EXPECT_EQ(image.error(), RemoteImageError::cancelled);
}

}  // namespace
