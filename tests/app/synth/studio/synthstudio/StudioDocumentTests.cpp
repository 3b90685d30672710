/*
 * Checks the JSON forms of a studio session: the main document, its automation points and
 * controller events, and the separate files holding lists of them. Decoding is all or nothing, so
 * one wrong value fails the whole document or list, while absent optional keys stay absent. Most
 * tests start from a minimal valid document and change one thing. The full round trip goes through
 * text, as a saved file would.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <limits>

#include "app/synth/studio/SynthStudioDocument.h"

namespace {

using namespace Orvanta;
using Json = nlohmann::json;

// Only the required keys of a track. Json::array() gives pedals an empty JSON array, which an
// empty pair of braces would not.
Json plainTrack() { return {{"hasAudio", false}, {"muted", false}, {"solo", true}, {"gain", 0.5}, {"pedals", Json::array()}}; }

Json plainDocument() {
  return {{"version", 5},         {"bpm", 96},
          {"bars", 2},            {"tracks", {plainTrack(), plainTrack(), plainTrack(), plainTrack()}},
          {"imprintEnabled", false}, {"imprintBlend", 0.5},
          {"imprintFormant", 0}};
}

TEST(SynthStudioDocument, OptionalKeysMayBeAbsentAndStayAbsent) {
  auto withExtra = plainDocument();
  // A key the decoder does not know is ignored, not refused, and it is not carried over: encoding
  // again gives exactly the plain document.
  withExtra["writtenByLater"] = 1;
  withExtra["songMode"] = nullptr;
  const auto document = decodeSynthStudioDocument(withExtra);
  ASSERT_TRUE(document);
  EXPECT_EQ(document->bpm, 96);
  EXPECT_EQ(document->tracks.size(), 4u);
  EXPECT_FALSE(document->songMode) << "null counts as absent";
  const auto encoded = encodeSynthStudioDocument(*document);
  ASSERT_TRUE(encoded);
  EXPECT_EQ(Json(*encoded), plainDocument());
}

TEST(SynthStudioDocument, AFullDocumentRoundTrips) {
  SynthTrackInfoDocument track;
  track.hasAudio = true;
  track.gain = 0.8;
  SynthPedalSettings pedal;
  pedal.id = QUuid::createUuid();
  pedal.kind = SynthPedalKind::reverb;
  pedal.sidechainTrack = 2;
  track.pedals = {pedal};
  track.sound = synthStudioTrackSound();
  track.instrumentID = QStringLiteral("drumKit");
  track.drumVariation = 0.35;
  track.drumStyle = SynthDrumStyle::lofi;
  // Larger than a signed 32-bit integer can hold (2,147,483,647) but within an unsigned one, so a
  // signed conversion anywhere on the way would show.
  track.drumKitSeed = 4'000'000'000u;
  track.quantization = SynthQuantization{true, SynthQuantizeGrid::triplet, 0.75};
  track.noteCount = 12;
  track.lengthBeats = 33.5;
  track.micFrames = 48'000;
  SynthStudioDocument document;
  // The first track has its optional fields filled and the other three are left at their defaults,
  // so present and absent values travel in one document.
  document.tracks = {track, SynthTrackInfoDocument{}, SynthTrackInfoDocument{}, SynthTrackInfoDocument{}};
  document.imprint = SynthImprint{std::vector<double>(32, 0.25)};
  document.imprintFormant = -3;
  document.songMode = false;
  document.selectedTrack = 3;
  const auto encoded = encodeSynthStudioDocument(document);
  ASSERT_TRUE(encoded);
  // Dumping and parsing again forces every number through its text form. Comparing the JSON
  // objects directly would not show precision lost there.
  const auto decoded = decodeSynthStudioDocument(Json::parse(encoded->dump()));
  ASSERT_TRUE(decoded) << decoded.error().debugDescription;
  EXPECT_EQ(*decoded, document);

  const SynthEffectAutomation point{1.5, pedal};
  EXPECT_EQ(decodeSynthEffectAutomation(Json::parse(encodeJSON(point).dump())), point);
  const SynthMIDIControllerEvent event{17.5, 3, 128, -8'192};
  EXPECT_EQ(decodeSynthControllerEvent(Json::parse(encodeJSON(event).dump())), event);
}

TEST(SynthStudioDocument, WrongOrMissingValuesFailTheWhole) {
  struct Case {
    const char* name;
    Json document;
  };
  // Each change works on its own copy of the valid document, so no case sees the damage of
  // another.
  auto with = [](auto change) {
    Json document = plainDocument();
    change(document);
    return document;
  };
  // The seed 4,294,967,296 is 2^32, one more than 32 bits can hold. The bar count 2.5 must be
  // refused and not rounded, and grid 0.3 matches no known grid.
  const std::vector<Case> cases{
      {"bpm as a string", with([](Json& d) { d["bpm"] = "120"; })},
      {"no imprintFormant", with([](Json& d) { d.erase("imprintFormant"); })},
      {"bars not whole", with([](Json& d) { d["bars"] = 2.5; })},
      {"a track without gain", with([](Json& d) { d["tracks"][1].erase("gain"); })},
      {"an unknown drum style", with([](Json& d) { d["tracks"][0]["drumStyle"] = "polka"; })},
      {"a seed past 32 bits", with([](Json& d) { d["tracks"][0]["drumKitSeed"] = 4'294'967'296; })},
      {"grid 0.3", with([](Json& d) {
         d["tracks"][0]["quantization"] = {{"enabled", true}, {"grid", 0.3}, {"strength", 1}};
       })},
      {"a pedal of no kind", with([](Json& d) { d["tracks"][0]["pedals"] = {{{"kind", "kazoo"}}}; })},
  };
  for (const Case& c : cases) EXPECT_FALSE(decodeSynthStudioDocument(c.document)) << c.name;
  // An event without its value key is refused; no default is filled in.
  EXPECT_FALSE(decodeSynthControllerEvent(Json{{"beat", 1}, {"channel", 0}, {"controller", 1}}));
}

// JSON has no notation for infinity or NaN, and the JSON library would write null in their place.
// Encoding therefore has to fail before any text is made.
TEST(SynthStudioDocument, ANumberThatIsNotFiniteIsNeverWritten) {
  SynthStudioDocument document;
  document.tracks = {SynthTrackInfoDocument{}, SynthTrackInfoDocument{}, SynthTrackInfoDocument{},
                     SynthTrackInfoDocument{}};
  document.tracks[2].gain = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(encodeSynthStudioDocument(document));
  // The gain is made finite again so that the blend is the only bad number left, which shows that
  // document fields are checked as well as track fields.
  document.tracks[2].gain = 1;
  document.imprintBlend = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(encodeSynthStudioDocument(document));
}

}  // namespace

namespace {

using namespace Orvanta;

TEST(SynthStudioSideFiles, ReadWhatIsThereAndRefuseWhatIsNot) {
  QTemporaryDir folder;
  const std::filesystem::path root = folder.path().toStdString();
  // Returns the path so that a file can be written and read in one expression. The temporary
  // stream is closed at the end of its statement, before the path is returned.
  auto write = [&](const char* name, const std::string& text) {
    std::ofstream(root / name) << text;
    return root / name;
  };
  // A missing file counts as an empty list, unlike a file that exists but cannot be parsed.
  EXPECT_EQ(readSynthControllerEvents(root / "controllers-0.json")->size(), 0u) << "no file, no events";
  const auto events = readSynthControllerEvents(
      write("controllers-1.json", R"([{"beat":2,"channel":0,"controller":1,"value":5},)"
                                  R"({"beat":1,"channel":3,"controller":128,"value":-8192}])"));
  ASSERT_TRUE(events);
  // The event at beat 1 stays second, after the one at beat 2: reading does not sort.
  EXPECT_EQ((*events)[1], (SynthMIDIControllerEvent{1, 3, 128, -8'192})) << "kept in file order";
  EXPECT_FALSE(readSynthControllerEvents(write("broken.json", "[{")));
  EXPECT_FALSE(readSynthControllerEvents(write("missing-key.json", R"([{"beat":2,"channel":0,"value":5}])")));
  EXPECT_FALSE(readSynthEffectAutomation(write("large.json", std::string(16'000'001, ' '))));
  EXPECT_TRUE(readSynthEffectAutomation(write("empty.json", "[]")));

  struct Case {
    SynthMIDIControllerEvent event;
    bool valid;
  };
  // Channels run from 0 to 15 and beats from 0 to 1e9. Controllers 0 to 127 take values up to 127,
  // 128 reaches down to -8,192 but not up to 8,192, 129 is accepted and 130 is not.
  for (const Case& c : {Case{{0, 15, 127, 127}, true}, Case{{1e9, 0, 128, -8'192}, true},
                        Case{{0, 0, 129, 127}, true}, Case{{0, 16, 1, 0}, false}, Case{{0, 0, 130, 0}, false},
                        Case{{0, 0, 128, 8'192}, false}, Case{{0, 0, 1, 128}, false}, Case{{-1, 0, 1, 0}, false},
                        Case{{std::numeric_limits<double>::infinity(), 0, 1, 0}, false}})
    EXPECT_EQ(isValidSynthControllerEvent(c.event), c.valid)
        << c.event.beat << " " << int(c.event.channel) << " " << int(c.event.controller) << " " << c.event.value;
}

}  // namespace
