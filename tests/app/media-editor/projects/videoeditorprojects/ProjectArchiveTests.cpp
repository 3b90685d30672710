// projects.json's byte form against golden files, its strict reading, the
// archive check and the project summary.
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ProjectArchiveSamples.h"
#include "app/media-editor/projects/VideoEditorClipValues.h"
#include "app/media-editor/projects/VideoEditorProjectArchive.h"

namespace {

using namespace Orvanta;
using OrvantaTest::fixedID;
using OrvantaTest::fullArchive;
using OrvantaTest::neutralSavedClip;
using OrvantaTest::projectsGolden;

// On a mismatch the actual bytes are saved beside the golden file with .actual added, for
// comparison. A missing golden file reads as empty and so takes the same way. Failing to write the
// copy is ignored, as the comparison below fails the test in any case.
void expectGolden(const std::string& actual, const char* name) {
  const std::string expected = projectsGolden(name);
  if (actual != expected) {
    QFile out(QStringLiteral(ORVANTA_SOURCE_DIR "/tests/app/media-editor/projects/videoeditorprojects/goldens/") +
              QString::fromLatin1(name) + QStringLiteral(".actual"));
    if (out.open(QIODevice::WriteOnly)) out.write(actual.data(), static_cast<qint64>(actual.size()));
  }
  EXPECT_EQ(actual, expected) << name;
}

// Replaces one occurrence of `from` in the golden text; the case's damage.
std::string damaged(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  // A non-fatal check, since gtest's fatal ones cannot be used in a function that returns a value.
  // If the fragment is gone, the failure is recorded and the text comes back undamaged.
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(ProjectArchive, EncodesEveryFieldInTheGoldenFormAndReadsItBack) {
  const auto archive = fullArchive();
  // Encoded twice to show that the output depends on the archive alone; the golden comparison
  // needs that.
  const auto first = encodeArchive(archive);
  const auto second = encodeArchive(archive);
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(*first, *second);
  expectGolden(*first, "full-archive.json");

  const auto decoded = decodeArchive(*first);
  ASSERT_TRUE(decoded.has_value()) << decoded.error().description.toStdString();
  // Compares the whole archive, so a field that is written but not read back fails here even when
  // the golden text matches.
  EXPECT_EQ(*decoded, archive);
}

TEST(ProjectArchive, AbsentAndNullOptionalsReadAlikeAndKeepTheirDefaultsAbsent) {
  const auto minimal = decodeArchive(projectsGolden("minimal-project.json"));
  const auto nulls = decodeArchive(projectsGolden("null-optionals.json"));
  ASSERT_TRUE(minimal.has_value()) << minimal.error().description.toStdString();
  ASSERT_TRUE(nulls.has_value()) << nulls.error().description.toStdString();
  EXPECT_EQ(*minimal, *nulls);

  const auto& project = minimal->projects.at(0);
  // These are tests for presence, not value: an optional holding false would still count as set.
  // The reader must not fill in defaults, or the next save would write keys the project never had.
  EXPECT_FALSE(project.cropAspect || project.frameRate || project.burnsCaptions || project.tracks ||
               project.textClips || project.captions || project.markers || project.loopRange || project.timelineExtent);
  const auto& clip = project.clips.at(0);
  EXPECT_FALSE(clip.cropScale || clip.cropOffset || clip.orientation || clip.animation || clip.equalizer ||
               clip.compression || clip.sound || clip.color || clip.isReversed || clip.bookmarkData);
  // Lower-case ids are read; every id is written upper-case.
  EXPECT_EQ(project.id, fixedID(7));
  // The output has a golden file of its own, because it differs from the input at least in the
  // case of the ids.
  const auto written = encodeArchive(*minimal);
  ASSERT_TRUE(written.has_value());
  expectGolden(*written, "minimal-project.written.json");
}

TEST(ProjectArchive, RefusesAnyDepartureFromTheForm) {
  const std::string golden = projectsGolden("full-archive.json");
  // Without this check a missing golden file would show up only as fragments not found.
  ASSERT_FALSE(golden.empty());
  struct Case {
    const char* name;
    std::string from;
    std::string to;
  };
  // Each case damages one place in a text that otherwise reads. The equalizer case opens a new key
  // "x" for the rest of the gains, so the text remains valid JSON and only the type is wrong. The
  // frame rate 29.970 is the same number as 29.97, but the names are matched as text.
  const Case cases[] = {
      {"fractional date", "\"createdAt\":\"2026-01-31T12:00:00Z\"", "\"createdAt\":\"2026-01-31T12:00:00.5Z\""},
      {"date with an offset", "\"createdAt\":\"2026-01-31T12:00:00Z\"", "\"createdAt\":\"2026-01-31T13:00:00+01:00\""},
      {"missing required clip key", "\"includesAudio\":true,", ""},
      {"missing text clip font", "\"fontName\":\"Futura\",", ""},
      {"number as text", "\"volume\":0.8", "\"volume\":\"0.8\""},
      {"unknown crop aspect", "\"cropAspect\":\"9:16\"", "\"cropAspect\":\"2:1\""},
      {"unknown frame rate", "\"frameRate\":\"29.97\"", "\"frameRate\":\"29.970\""},
      {"short UUID", "\"activeProjectID\":\"A1B2C3D4-0000-4000-8000-000000000001\"",
       "\"activeProjectID\":\"A1B2C3D4-0000-4000-8000-00000000001\""},
      {"bookmark not Base64", "\"bookmarkData\":\"Ym9vaw==\"", "\"bookmarkData\":\"Ym9v*w==\""},
      {"equalizer as an object", "\"equalizer\":[3,-1.5,", "\"equalizer\":{\"gains\":[3,-1.5]},\"x\":["},
      {"keyframe without y", "\"value\":0.2,\"y\":-0.1}", "\"value\":0.2}"},
      {"sound without a key", "\"gateEnabled\":false,", ""},
      {"not JSON", "{\"activeProjectID\"", "{activeProjectID"},
  };
  for (const auto& c : cases) {
    const auto decoded = decodeArchive(damaged(golden, c.from, c.to));
    // Fatal, because the next line asks for the error, which a successful result does not have.
    ASSERT_FALSE(decoded.has_value()) << c.name;
    EXPECT_EQ(decoded.error().code, VideoEditorArchiveError::Code::unreadable) << c.name;
  }
  // The brackets balance, so this is well-formed JSON nested 200 deep; it must come back as an
  // error.
  EXPECT_FALSE(decodeArchive(std::string(200, '[') + std::string(200, ']')).has_value());
}

TEST(ProjectArchive, NormalisesStoredEqualizersWhenReading) {
  const std::string golden = projectsGolden("full-archive.json");
  // Swaps the stored gains for the given text and decodes the result. The first closing bracket
  // after the key ends the list, as the gains are plain numbers. If decoding fails, the empty
  // vector returned makes the caller's comparison or size check fail before any gain is indexed.
  auto gainsAfter = [&](const std::string& stored) {
    const auto from = golden.find("\"equalizer\":[");
    const auto to = golden.find(']', from);
    std::string text = golden;
    text.replace(from, to - from + 1, "\"equalizer\":" + stored);
    const auto decoded = decodeArchive(text);
    EXPECT_TRUE(decoded.has_value()) << stored;
    return decoded ? decoded->projects[0].clips[0].equalizer->gains : std::vector<double>{};
  };
  std::string forty = "[";
  for (int i = 0; i < 40; ++i) forty += (i ? ",1" : "1");
  forty += "]";
  // Of the 40 gains the first 31 are kept.
  EXPECT_EQ(gainsAfter(forty), std::vector<double>(31, 1.0));
  // A short list is filled with zeros up to 31, and gains are held from -12 to 12: 15 becomes 12
  // and -20 becomes -12, while 1.5 is kept.
  auto three = gainsAfter("[15,-20,1.5]");
  ASSERT_EQ(three.size(), 31u);
  EXPECT_EQ(three[0], 12);
  EXPECT_EQ(three[1], -12);
  EXPECT_EQ(three[2], 1.5);
  EXPECT_EQ(three[30], 0);
}

// An older project's grade may lack keys or hold nulls: each reads as its
// neutral value and the rest is kept, in range; a value of another type
// still fails.
TEST(ProjectArchive, AGradeWithMissingOrNullKeysReadsTheirNeutralValues) {
  const std::string golden = projectsGolden("full-archive.json");
  // Gives no value when decoding fails, which keeps a refused archive apart from a neutral grade.
  // The replaced part runs to the first closing brace, so this works only while the golden grade
  // holds no nested object.
  const auto gradeOf = [&](const std::string& stored) -> std::optional<VideoEditorColor> {
    const auto from = golden.find("\"color\":{");
    const auto to = golden.find('}', from);
    std::string text = golden;
    text.replace(from, to - from + 1, "\"color\":" + stored);
    const auto decoded = decodeArchive(text);
    if (!decoded) return std::nullopt;
    return decoded->projects[0].clips[0].color;
  };
  EXPECT_EQ(gradeOf("{}"), neutralColor());
  auto expected = neutralColor();
  expected.temperature = 350;
  // The stored contrast of 3.5 is lowered to 2, the top of its range, whereas the temperature of
  // 350 is kept.
  expected.contrast = 2;
  EXPECT_EQ(gradeOf(R"({"temperature":350,"contrast":3.5,"tint":null,"curves":null})"), expected);
  EXPECT_EQ(gradeOf(R"({"temperature":"warm"})"), std::nullopt);
}

// JSON has no way to write NaN, so the encoder has to report an error instead of producing a file
// that could not be read back.
TEST(ProjectArchive, ANonFiniteNumberCannotBeEncoded) {
  auto archive = fullArchive();
  archive.projects[0].clips[0].volume = std::numeric_limits<double>::quiet_NaN();
  const auto bytes = encodeArchive(archive);
  ASSERT_FALSE(bytes.has_value());
  EXPECT_EQ(bytes.error().code, VideoEditorArchiveError::Code::nonFiniteNumber);
}

TEST(ProjectArchive, ValidationRefusesRepeatsOutsideTheirListsOnlyAndBadCaptions) {
  struct Case {
    const char* name;
    // The lambdas capture nothing, which lets them convert to this plain function pointer.
    void (*damage)(VideoEditorProjectArchive&);
    bool valid;
  };
  // An id must be unique within its own list only: two clips may not share one, but a clip and a
  // track may, and so may tracks of different projects. The caption text cases sit on both sides
  // of the limit, 2000 characters passing and 2001 failing.
  const Case cases[] = {
      {"as built", [](VideoEditorProjectArchive&) {}, true},
      {"another version", [](VideoEditorProjectArchive& a) { a.version = 2; }, false},
      {"two projects, one id", [](VideoEditorProjectArchive& a) { a.projects[1].id = a.projects[0].id; }, false},
      {"two clips, one id", [](VideoEditorProjectArchive& a) { a.projects[0].clips[1].id = a.projects[0].clips[0].id; },
       false},
      {"two tracks, one id",
       [](VideoEditorProjectArchive& a) { (*a.projects[0].tracks)[1].id = (*a.projects[0].tracks)[0].id; }, false},
      {"one track id in two projects",
       [](VideoEditorProjectArchive& a) { a.projects[1].tracks = a.projects[0].tracks; }, true},
      {"a clip and a track share an id",
       [](VideoEditorProjectArchive& a) { a.projects[0].clips[1].id = (*a.projects[0].tracks)[0].id; }, true},
      {"two text clips, one id",
       [](VideoEditorProjectArchive& a) { (*a.projects[0].textClips)[1].id = (*a.projects[0].textClips)[0].id; }, false},
      {"overlapping captions", [](VideoEditorProjectArchive& a) { (*a.projects[0].captions)[1].start = 2; }, false},
      {"touching captions", [](VideoEditorProjectArchive&) {}, true},
      {"5001 captions",
       [](VideoEditorProjectArchive& a) {
         // Caption i runs from i to i + 0.5 with an id of its own, so neither overlap nor a
         // repeated id can cause the refusal; only the count is left.
         std::vector<VideoEditorCaption> many;
         for (int i = 0; i < 5001; ++i) many.push_back({QUuid::createUuid(), double(i), i + 0.5, QStringLiteral("c")});
         a.projects[0].captions = many;
       },
       false},
      {"caption of 2001 characters",
       [](VideoEditorProjectArchive& a) { (*a.projects[0].captions)[0].text = QString(2001, u'x'); }, false},
      {"caption of 2000 characters",
       [](VideoEditorProjectArchive& a) { (*a.projects[0].captions)[0].text = QString(2000, u'x'); }, true},
  };
  for (const auto& c : cases) {
    // Built anew for each case, so that damage does not carry over to the next one.
    auto archive = fullArchive();
    c.damage(archive);
    const auto result = validate(archive);
    EXPECT_EQ(result.has_value(), c.valid) << c.name;
    if (!result) {
      EXPECT_EQ(result.error().code, VideoEditorArchiveError::Code::corruptFile) << c.name;
    }
  }
}

TEST(ProjectArchive, SummaryLaysLanesOutAndCountsTextClips) {
  VideoEditorSavedProject project;
  project.id = fixedID(1);
  project.name = QStringLiteral("P");
  project.tracks = std::vector<VideoEditorTrack>{{fixedID(2), VideoEditorMediaKind::video, QStringLiteral("V"), {}, {}, {}}};
  auto first = neutralSavedClip(3);
  first.trackID = fixedID(2);
  first.timelineDuration = 4;
  auto second = neutralSavedClip(4);
  second.trackID = fixedID(2);
  // Asks for a start at 2 s, inside the first clip's 0 to 4 s. The expected total shows it moved
  // to follow that clip: 4 + 3 = 7.
  second.timelineStart = 2;
  second.timelineDuration = 3;
  // Without a stored length the time map gives it: 8 s of source at rate 2.
  auto unplaced = neutralSavedClip(5);
  unplaced.trimEnd = 2;
  unplaced.animation = VideoEditorClipAnimation{{}, {}, 2, true};
  project.clips = {first, second, unplaced};
  auto line = summary(project);
  EXPECT_EQ(line.clipCount, 3);
  // The third clip names no track, and its 4 s do not lengthen the 7 s of the lane.
  EXPECT_DOUBLE_EQ(line.duration, 7);

  // Without tracks the clips count end to end, 11 s in all.
  project.tracks.reset();
  line = summary(project);
  EXPECT_DOUBLE_EQ(line.duration, 4 + 3 + 4);

  project.textClips = std::vector<VideoEditorTextClip>{
      {fixedID(6), QStringLiteral("t"), 10, 4, 0, 0, QStringLiteral("System"), 40, 0, QStringLiteral("#FFFFFF"), false, {}, {}, {}},
      {fixedID(7), QStringLiteral("u"), 0, 1, 0, 0, QStringLiteral("System"), 40, 0, QStringLiteral("#FFFFFF"), false, {}, {}, {}}};
  // The later text clip ends at 10 + 4 = 14 s, past the 11 s of the clips, and so sets the
  // duration. Both text clips add to the count: 3 + 2 = 5.
  line = summary(project);
  EXPECT_EQ(line.clipCount, 5);
  EXPECT_DOUBLE_EQ(line.duration, 14);
}

}  // namespace
