// The export command's arguments over the seeded eight-second timeline: the
// defaults it fills in and every refusal, in the order the readers run.
#include "tests/app/commands/media-control/mediacommand/MediaCommandFixture.h"

#include "app/commands/media-control/AIVideoEditorMediaCommands.h"

namespace {

using namespace Orvanta;

class ExportRequestTest : public OrvantaTest::MediaCommandFixture {};

TEST_F(ExportRequestTest, DefaultsComeFromTheTimelineAndTheProject) {
  // The range checks measure against the built composition, so one has to be adopted before a
  // request with start and end can pass.
  build(8);
  const auto plain = videoEditorExportRequest(editor(), AIJSONValue::object());
  ASSERT_TRUE(plain) << message(plain.error()).toStdString();
  EXPECT_EQ(plain->format, QStringLiteral("mp4"));
  EXPECT_EQ(plain->resolution, VideoEditorExportResolution::fullHD);
  // Both are optionals: without those arguments there are no MP3 settings and no range, rather
  // than a range spanning the whole timeline.
  EXPECT_FALSE(plain->mp3 || plain->range);
  EXPECT_EQ(plain->title, editor().projectName());

  // Resolution also takes "UHD" as a name for 4k. Bitrate and channels are left out here, so the
  // 192 kb and stereo expected below are the defaults for mp3.
  const auto mp3 = videoEditorExportRequest(
      editor(), AIJSONValue{{"format", "mp3"}, {"resolution", "UHD"}, {"start", 0}, {"end", 8}, {"filename", "Trip"}});
  ASSERT_TRUE(mp3) << message(mp3.error()).toStdString();
  EXPECT_EQ(mp3->resolution, VideoEditorExportResolution::uhd4K);
  ASSERT_TRUE(mp3->mp3);
  EXPECT_EQ(mp3->mp3->bitrate, MP3ExportSettings::Bitrate::kb192);
  EXPECT_EQ(mp3->mp3->channels, MP3ExportSettings::Channels::stereo);
  EXPECT_EQ(mp3->range, (VideoEditorModel::ExportRange{0, 8})) << "an end at the built duration is inside";
  EXPECT_EQ(mp3->title, QStringLiteral("Trip"));
}

TEST_F(ExportRequestTest, RefusalsNameTheFirstBadArgument) {
  build(8);
  const std::string range = "Invalid app action: Supply both start and end within the prepared timeline";
  const std::string mp3 =
      "Invalid app action: MP3 bitrate is 64/128/192/256 and channels is 1/2; use these only with mp3";
  // The second row has two bad arguments and expects the resolution's message, which pins that
  // resolution is read before format. A range needs both ends, a start below its end, and an end
  // no later than 8, so 2 to 2 and 0 to 8.5 are refused. Channels 2 is a valid value, but with no
  // format given the default is mp4, so it is refused as well.
  const std::vector<std::pair<AIJSONValue, std::string>> cases = {
      {{{"resolution", "2k"}}, "Invalid app action: resolution must be 720p, 1080p, 4k, or 8k"},
      {{{"resolution", "2k"}, {"format", "wav"}}, "Invalid app action: resolution must be 720p, 1080p, 4k, or 8k"},
      {{{"format", "MP4"}}, "Invalid app action: format must be mp4 (with video), m4a, or mp3"},
      {{{"start", 1}}, range},
      {{{"end", 1}}, range},
      {{{"start", 2}, {"end", 2}}, range},
      {{{"start", -1}, {"end", 2}}, range},
      {{{"start", 0}, {"end", 8.5}}, range},
      {{{"start", "0"}, {"end", 2}}, "Invalid app action: 'start' must be a finite number"},
      {{{"format", "m4a"}, {"bitrate", 128}}, mp3},
      {{{"channels", 2}}, mp3},
      {{{"format", "mp3"}, {"bitrate", 96}}, mp3},
      {{{"format", "mp3"}, {"channels", 3}}, mp3},
      {{{"format", "mp3"}, {"bitrate", 1.5}}, "Invalid app action: 'bitrate' must be an integer"},
      {{{"filename", 7}}, "Invalid app action: 'filename' must be a string"},
  };
  for (const auto& [arguments, error] : cases) {
    const auto request = videoEditorExportRequest(editor(), arguments);
    // The assertion leaves the test here, since error() may not be read from a request that
    // succeeded.
    ASSERT_FALSE(request) << arguments.dump();
    EXPECT_EQ(message(request.error()).toStdString(), error) << arguments.dump();
  }
}

}  // namespace
