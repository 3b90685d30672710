/*
 * Checks three layers of the now-playing feature: turning a player's metadata into an item,
 * reading a cover from a local address, and the service that polls a client. The first two are
 * called as plain functions. The service runs against a clock moved by hand and a fake client
 * whose state the test shares, so a poll falls due when the test advances the clock, and a fetch
 * ends when the test opens its answer. The order of those two steps is therefore what each service
 * test is about.
 */
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include "app/audio/visualizer/MPRISNowPlayingClient.h"
#include "app/audio/visualizer/SystemNowPlaying.h"
#include "app/audio/visualizer/VisualizerServiceFakes.h"

using namespace Orvanta;
using namespace OrvantaTest;

namespace {

SystemNowPlayingItem itemTitled(QString title) {
  SystemNowPlayingItem item;
  item.title = std::move(title);
  return item;
}

TEST(NowPlayingMetadata, TitlesArtistsAndStatus) {
  QVariantMap metadata{{QStringLiteral("xesam:title"), QStringLiteral("  Blue Train \n")},
                       {QStringLiteral("xesam:artist"), QStringList{QStringLiteral(" A "), QStringLiteral("B")}},
                       {QStringLiteral("xesam:album"), QStringLiteral("   ")}};
  const auto item = nowPlayingItemFromMetadata(metadata, QStringLiteral("Playing"));
  ASSERT_TRUE(item);
  EXPECT_EQ(item->title, QStringLiteral("Blue Train"));
  // The list is joined before it is trimmed: " A " and "B" give " A , B", and the trim takes the
  // outer space alone, so the one before the comma stays.
  EXPECT_EQ(item->artist, QStringLiteral("A , B"));
  // A text of white space becomes an absent value, not an empty string.
  EXPECT_FALSE(item->album);
  EXPECT_EQ(item->isPlaying, true);
  EXPECT_EQ(nowPlayingItemFromMetadata(metadata, QStringLiteral("Paused"))->isPlaying, false);
  EXPECT_EQ(nowPlayingItemFromMetadata(metadata, QStringLiteral("Stopped"))->isPlaying, false);
  // isPlaying is an optional, so this asks whether it holds anything: an empty status leaves the
  // state unknown, which differs from the false of "Paused".
  EXPECT_FALSE(nowPlayingItemFromMetadata(metadata, QString())->isPlaying);
  // Only white space, or no text at all, is no item.
  metadata[QStringLiteral("xesam:title")] = QStringLiteral(" \t ");
  EXPECT_FALSE(nowPlayingItemFromMetadata(metadata, QStringLiteral("Playing")));
  // QVariant could turn the number into the text "42"; the parser refuses a title that is not a
  // string, even though the artists are still there.
  metadata[QStringLiteral("xesam:title")] = 42;
  EXPECT_FALSE(nowPlayingItemFromMetadata(metadata, QStringLiteral("Playing")));
}

TEST(NowPlayingMetadata, Subtitle) {
  struct Case {
    std::optional<QString> artist, album, subtitle;
  };
  // An artist that is present but empty counts as missing, so no separator is left in front of
  // "Live". With neither part the result is nullopt, not an empty text.
  const Case cases[] = {{QString(), QStringLiteral("Live"), QStringLiteral("Live")},
                        {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A \u00B7 B")},
                        {QStringLiteral("A"), std::nullopt, QStringLiteral("A")},
                        {std::nullopt, std::nullopt, std::nullopt}};
  for (const auto& c : cases) {
    auto item = itemTitled(QStringLiteral("T"));
    item.artist = c.artist;
    item.album = c.album;
    EXPECT_EQ(item.subtitle(), c.subtitle);
  }
}

TEST(NowPlayingArtwork, OnlyRegularFilesWithinTheLimit) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  QImage picture(8, 6, QImage::Format_RGB32);
  picture.fill(Qt::red);
  const QString png = folder.filePath(QStringLiteral("cover.png"));
  ASSERT_TRUE(picture.save(png));
  const QString address = QUrl::fromLocalFile(png).toString();
  const auto read = readNowPlayingArtwork(address, 4 * 1024 * 1024, 64);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->image.size(), QSize(8, 6));
  EXPECT_EQ(read->data.size(), QFileInfo(png).size());
  // Over the byte limit, a link, a folder, garbage, or any other scheme.
  EXPECT_FALSE(readNowPlayingArtwork(address, 10, 64));
  const QString link = folder.filePath(QStringLiteral("link.png"));
  // The link points at the picture that was just read successfully, so the refusal below can come
  // from nothing but its being a link.
  ASSERT_TRUE(QFile::link(png, link));
  EXPECT_FALSE(readNowPlayingArtwork(QUrl::fromLocalFile(link).toString(), 4 * 1024 * 1024, 64));
  EXPECT_FALSE(readNowPlayingArtwork(QUrl::fromLocalFile(folder.path()).toString(), 4 * 1024 * 1024, 64));
  QFile junk(folder.filePath(QStringLiteral("junk.png")));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a picture");
  junk.close();
  EXPECT_FALSE(readNowPlayingArtwork(QUrl::fromLocalFile(junk.fileName()).toString(), 4 * 1024 * 1024, 64));
  EXPECT_FALSE(readNowPlayingArtwork(QStringLiteral("http://127.0.0.1:1/cover.png"), 4 * 1024 * 1024, 64));
  // The path begins with a slash, which makes "elsewhere" the address's host. The file exists on
  // this machine, yet an address that names another host is refused.
  EXPECT_FALSE(readNowPlayingArtwork(QStringLiteral("file://elsewhere") + png, 4 * 1024 * 1024, 64));
  // A picture whose decoding would need more than the limit is refused.
  QImage huge(6000, 6000, QImage::Format_Mono);
  // One colour throughout compresses to a small file, well inside the byte limit. Decoded, 6000 by
  // 6000 pixels take about 4.5 MB even at one bit each, over the 4,194,304 allowed.
  huge.fill(0);
  const QString big = folder.filePath(QStringLiteral("big.png"));
  ASSERT_TRUE(huge.save(big));
  EXPECT_FALSE(readNowPlayingArtwork(QUrl::fromLocalFile(big).toString(), 4 * 1024 * 1024, 64));
}

class SystemNowPlayingServiceTest : public ::testing::Test {
 protected:
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::shared_ptr<FakeNowPlayingClient::State> client = std::make_shared<FakeNowPlayingClient::State>();
  // Declared last because its initialiser uses the clock and the client state, and members are
  // initialised in the order of their declaration.
  SystemNowPlayingService service{std::make_unique<FakeNowPlayingClient>(client), clock};

  // Ends the newest fetch with this item. The item is stored before the gate opens, so the fetch
  // that resumes finds it; a fetch must already be out.
  void answer(std::optional<SystemNowPlayingItem> item) {
    client->item = std::move(item);
    client->answers.back().open();
  }
};

TEST_F(SystemNowPlayingServiceTest, PollsWhileMonitoredAndNeverTwiceAtOnce) {
  int changes = 0, availability = 0;
  QObject::connect(&service, &SystemNowPlayingService::itemChanged, [&] { ++changes; });
  service.availabilityDidChange = [&] { ++availability; };
  service.startMonitoring();
  EXPECT_EQ(client->fetches, 1);
  // An answer that never comes keeps the loop alive without a second fetch.
  clock->advance(2);
  clock->advance(2);
  EXPECT_EQ(client->fetches, 1);
  answer(itemTitled(QStringLiteral("One")));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(availability, 1);
  clock->advance(2);
  EXPECT_EQ(client->fetches, 2);
  // The same item again notifies nobody; another one changes the item but
  // not the availability.
  answer(itemTitled(QStringLiteral("One")));
  EXPECT_EQ(changes, 1);
  clock->advance(2);
  answer(itemTitled(QStringLiteral("Two")));
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(availability, 1);
  clock->advance(2);
  answer(std::nullopt);
  EXPECT_EQ(availability, 2);
  EXPECT_FALSE(service.item());
  service.stopMonitoring();
  clock->advance(10);
  // Four fetches: one at the start and one for each of the three 2-second steps taken with no
  // fetch out. The ten seconds after the stop add none.
  EXPECT_EQ(client->fetches, 4);
}

TEST_F(SystemNowPlayingServiceTest, CommandsRefreshSoonUnlessAFetchIsOut) {
  service.startMonitoring();
  answer(itemTitled(QStringLiteral("One")));
  [[maybe_unused]] auto next = service.send(SystemNowPlayingCommand::nextTrack);
  EXPECT_EQ(client->commands, std::vector{SystemNowPlayingCommand::nextTrack});
  // 0.34 s is too early and 0.36 s is enough, so the refresh comes about 0.35 s after the command,
  // well before the next 2-second poll.
  clock->advance(0.34);
  EXPECT_EQ(client->fetches, 1);
  clock->advance(0.02);
  EXPECT_EQ(client->fetches, 2);
  answer(itemTitled(QStringLiteral("Two")));
  // While a poll is out, the refresh after a command fetches nothing.
  clock->advance(2);
  EXPECT_EQ(client->fetches, 3);
  [[maybe_unused]] auto previous = service.send(SystemNowPlayingCommand::previousTrack);
  clock->advance(0.4);
  EXPECT_EQ(client->fetches, 3);
  answer(itemTitled(QStringLiteral("Three")));
  // A refused command schedules nothing.
  client->accepts = false;
  [[maybe_unused]] auto refused = service.send(SystemNowPlayingCommand::togglePlayPause);
  service.stopMonitoring();
  clock->advance(1);
  EXPECT_EQ(client->fetches, 3);
}

}  // namespace
