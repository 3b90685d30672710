// The radar picture over recorded tile replies: every tile failing gives no
// picture and keeps nothing; one tile failing gives a picture that is not
// kept; a whole one is kept and served without a request; a zero span is
// the base map alone.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include "app/info/weather-maps/RadarSnapshotRenderer.h"
#include "app/info/weather-maps/RadarTileColouring.h"
#include "app/info/weather/weatherservice/WeatherServiceFixtures.h"
#include "app/support/RecordedReplyServer.h"

using namespace Orvanta;

namespace {

// An opaque tile in one of the reference colours of the heavy band, so each recoloured pixel is
// known beforehand.
QByteArray heavyRainTile() {
  QImage tile(256, 256, QImage::Format_RGBA8888);
  tile.fill(QColor(255, 40, 0));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  tile.save(&buffer, "PNG");
  return bytes;
}

// Each test gets a new fixture, so the recorded requests start at zero and the home folder is
// empty. Members are destroyed in reverse order, which ends the renderer before the session and
// base map it was built with; keep it declared after them.
class RadarSnapshotCall : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.start());
    // The hosts are made from the server, so the renderer is built here, once the server has
    // started, and not as a member initialiser.
    renderer = std::make_unique<RadarSnapshotRenderer>(
        &session, OrvantaTest::hostsAt(server, ServiceHost::jmaNowcast, home.path().toStdString()), graticule);
  }

  // Answers the next `count` tiles, the first `failing` of them with 503.
  void queueTiles(int count, int failing) {
    // A test queues 16 replies without knowing how many tiles the region takes. Clearing first
    // keeps leftover replies, perhaps 503s, from answering the next render.
    server.responses.clear();
    for (int i = 0; i < count; ++i) {
      server.responses.append(i < failing ? OrvantaTest::CannedResponse{503, "text/plain", "busy"}
                                          : OrvantaTest::CannedResponse{200, "image/png", rainTile});
    }
  }

  WeatherMapPictureResult render(MapCoordinateRegion region) {
    // Runs the event loop until the picture is ready, so the loopback server can answer within the
    // same thread.
    return QCoro::waitFor(renderer->snapshot(frame, region, 6, {302, 108}, BaseMapAppearance::light, false));
  }

  QTemporaryDir home;
  OrvantaTest::RecordedReplyServer server;
  QNetworkAccessManager session;
  // The path does not exist, so no map data installed on the machine can change the pictures.
  const BaseMapRenderer graticule{QStringLiteral("/nonexistent")};
  std::unique_ptr<RadarSnapshotRenderer> renderer;
  const JMARadarFrame frame{QStringLiteral("20240501010500"), QStringLiteral("20240501013000"), {}};
  const QByteArray rainTile = heavyRainTile();
};

}  // namespace

TEST_F(RadarSnapshotCall, AllTilesFailingGivesNoPictureAndKeepsNothing) {
  const MapCoordinateRegion tokyo{{35.68, 139.77}, {4.2, 5.8}};
  queueTiles(16, 16);
  EXPECT_EQ(render(tokyo), std::unexpected(RadarSnapshotError::noRadarTiles));
  // The number of tiles is taken from the first render instead of being written down, so the test
  // does not depend on how the region divides into tiles.
  const auto tiles = server.requests.size();
  // With no requests at all, the doubled count at the end would hold as 0 = 0 and show nothing.
  ASSERT_GE(tiles, 1);
  EXPECT_TRUE(server.requests[0].path.startsWith("/bosai/jmatile/data/nowc/20240501010500/none/20240501013000/surf/hrpns/6/"));
  queueTiles(16, 16);
  EXPECT_FALSE(render(tokyo));
  EXPECT_EQ(server.requests.size(), 2 * tiles);  // asked again
}

TEST_F(RadarSnapshotCall, APartialPictureIsShownButOnlyAWholeOneIsKept) {
  const MapCoordinateRegion osaka{{34.69, 135.5}, {4.2, 5.8}};
  // One 503 goes to whichever tile is asked for first; the others succeed.
  queueTiles(16, 1);
  const auto partial = render(osaka);
  ASSERT_TRUE(partial);
  EXPECT_FALSE(partial->complete);
  const auto tiles = server.requests.size();
  // With a single tile, the one failure would be a failure of all tiles and would give no picture.
  ASSERT_GE(tiles, 2) << "the region should need more than one tile";
  queueTiles(16, 0);
  const auto whole = render(osaka);
  ASSERT_TRUE(whole);
  EXPECT_TRUE(whole->complete);
  // The second render asked for as many tiles as the first, so neither the partial picture nor its
  // good tiles were reused.
  EXPECT_EQ(server.requests.size(), 2 * tiles);
  EXPECT_EQ(whole->image.size(), QSize(302, 108));
  // Heavy rain everywhere: the light treatment's blue over the grey map.
  const QColor middle = whole->image.pixelColor(151, 54);
  // In the light treatment heavy rain is (39, 149, 219) with the alpha already multiplied in. The
  // grey beneath adds the same amount to red and blue, so at full strength blue leads by 180; the
  // margin of 60 leaves room for drawing differences.
  EXPECT_GT(middle.blue(), middle.red() + 60);

  EXPECT_EQ(render(osaka)->image, whole->image);
  EXPECT_EQ(server.requests.size(), 2 * tiles);  // served from the cache
}

TEST_F(RadarSnapshotCall, AZeroSpanIsTheBaseMapWithoutTiles) {
  // No replies are queued, and the empty request list shows that a picture without an area does
  // not ask for tiles.
  const auto picture = render({{33.59, 130.4}, {0, 0}});
  ASSERT_TRUE(picture);
  EXPECT_TRUE(server.requests.isEmpty());
  const QColor corner = picture->image.pixelColor(0, 0);
  EXPECT_EQ(corner.red(), corner.blue());  // grey
}

TEST_F(RadarSnapshotCall, AStoppedRequestEndsAsCancelled) {
  std::stop_source stop;
  // The stop is requested before the call, so the result does not depend on timing and no request
  // may reach the server.
  stop.request_stop();
  EXPECT_EQ(QCoro::waitFor(renderer->snapshot(frame, {{43.06, 141.35}, {4.2, 5.8}}, 6, {302, 108},
                                               BaseMapAppearance::dark, false, stop.get_token())),
            std::unexpected(RadarSnapshotError::cancelled));
  EXPECT_TRUE(server.requests.isEmpty());
}

TEST(WindBaseMap, IsGreyVeiledWhenDarkAndKept) {
  const BaseMapRenderer graticule{QStringLiteral("/nonexistent")};
  QNetworkAccessManager session;
  // Uses the default hosts and no loopback server, as the wind's base map is drawn without tiles.
  RadarSnapshotRenderer renderer(&session, ServiceHosts(), graticule);
  const MapCoordinateRegion region{{26.2, 127.7}, {8.8, 12.2}};
  const auto light = QCoro::waitFor(renderer.windBaseMapSnapshot(region, {302, 108}, BaseMapAppearance::light));
  const auto dark = QCoro::waitFor(renderer.windBaseMapSnapshot(region, {302, 108}, BaseMapAppearance::dark));
  ASSERT_TRUE(light && dark);
  EXPECT_NE(light->image, dark->image);
  // The map is grey, so one channel is enough to compare the brightness of the two appearances
  // below.
  const QColor lightPixel = light->image.pixelColor(5, 5);
  const QColor darkPixel = dark->image.pixelColor(5, 5);
  EXPECT_EQ(lightPixel.red(), lightPixel.green());
  EXPECT_LT(darkPixel.red(), lightPixel.red());
  EXPECT_EQ(QCoro::waitFor(renderer.windBaseMapSnapshot(region, {302, 108}, BaseMapAppearance::dark))->image, dark->image);
}
