// The restart snapshot's JSON form and the rules for older snapshots.
#include <gtest/gtest.h>

#include "app/model/AppUpdateRestartState.h"
#include "app/support/TemporaryConfigHome.h"
#include "core/JSONWriter.h"

namespace OrvantaTest {
namespace {

using namespace Orvanta;
using KestrelwoodCore::dateFromUnixSeconds;

// Leaves the optional parts unset, which makes it the base for the tests of absent keys and older
// snapshots; fullState() builds on it.
AppUpdateRestartState minimalState() {
  AppUpdateRestartState state;
  state.chatDraft = QStringLiteral("half a thought");
  state.conversationID = QUuid::fromString(QStringLiteral("6f1c9a52-8e0b-4c55-9b1e-0a7d3c2e4f10"));
  state.crossfader = 0.25;
  state.astronomy.referenceDate = dateFromUnixSeconds(1'700'000'000);
  state.timeZoneConverterOffset = -90;
  return state;
}

// Takes one digit, 0 to 9: eleven zeros and the digit fill the last group of twelve, and 10 would
// make it too long. The same number gives the same id, so two calls of fullState() compare equal.
QUuid fixedID(int n) {
  return QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-00000000000%1").arg(n));
}

// Gives each optional part a value, so that each key is written. A new optional field needs one
// here too, or the key list in the round-trip test comes out short.
AppUpdateRestartState fullState() {
  AppUpdateRestartState state = minimalState();
  state.calculator.display = QStringLiteral("12");
  state.calculator.accumulator = 3.5;
  state.calculator.pendingOperation = CalculatorOperation::multiply;
  state.videoEditor = {12.5, fixedID(1), fixedID(2), true};
  // The space in the path is there for the URL form, which the round-trip test expects as %20.
  state.firstDeck = DJDeckRestartState{QUrl::fromLocalFile(QStringLiteral("/music/a b.wav")), 61.0, 1.05, 0.8, 0.3,
                                       true, true};
  state.secondDeck = DJDeckRestartState{QUrl::fromLocalFile(QStringLiteral("/music/c.mp3")), 2.0, 1.0, 1.0, 0.0,
                                        false, false};
  state.decksAreSwapped = true;
  PodcastEpisode episode{QStringLiteral("ep-1"), QStringLiteral("One"), QStringLiteral("About / things"),
                         QUrl(QStringLiteral("https://example.org/1.mp3")), QUrl(QStringLiteral("https://example.org/1.jpg")),
                         dateFromUnixSeconds(1'690'000'000), 1800.0};
  state.podcasts = {{episode}, episode, 42.0, 1800.0, QUrl(QStringLiteral("https://example.org/a.jpg")), true};
  state.astronomy = {dateFromUnixSeconds(1'700'000'000), false, 12.5, AstronomySpeed::month, AstronomyBody::saturn,
                     1.5, 30.0, -12.0, true};
  state.expandedModule = DesktopModule::djDeck;
  state.fullDesktopModule = DesktopModule::weather;
  state.expandedSynth = true;
  state.expandedDJ = true;
  // Ends 3,600 seconds after its start, a session of one hour.
  state.session = KestrelwoodCore::Session(dateFromUnixSeconds(1'700'000'000),
                                           KestrelwoodCore::Session::Duration::until(dateFromUnixSeconds(1'700'003'600)),
                                           true, false);
  state.timeZoneConverterActive = true;
  state.timeZoneConverterAnchor = dateFromUnixSeconds(1'700'000'500);
  state.synthSessionURL = QUrl::fromLocalFile(QStringLiteral("/data/UpdateRecovery/Synth.kestloop"));
  RetiredAudioWorkspace workspace;
  workspace.clips.push_back({fixedID(3), QUrl::fromLocalFile(QStringLiteral("/a.wav")), QStringLiteral("a"), 3.0,
                             1.0, {0.5, 2.5}, 0.8f, true, false, 1});
  workspace.playhead = 1.5;
  workspace.trackCount = 2;
  state.retiredAudioWorkspace = workspace;
  state.retiredAudioWasPresented = true;
  return state;
}

// Passes through the written text, so the tests edit and read what the writer puts out and not the
// values in memory.
nlohmann::json roundTripJSON(const AppUpdateRestartState& state) {
  return nlohmann::json::parse(*KestrelwoodCore::writeJSON(encodeJSON(state)));
}

TEST(AppUpdateRestartStateTest, FullRecordRoundTripsWithTheStoredForms) {
  const auto state = fullState();
  const auto encoded = encodeJSON(state);
  std::vector<std::string> keys;
  for (const auto& [key, value] : encoded.items()) keys.push_back(key);
  std::vector<std::string> expected;
  for (const auto name : RawValues<AppUpdateRestartStateCodingKey>::values) expected.emplace_back(name);
  // Compares order as well as names: the encoder must write its keys in the order in which the
  // coding key lists them.
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(encoded["conversationID"], "6F1C9A52-8E0B-4C55-9B1E-0A7D3C2E4F10");
  EXPECT_EQ(encoded["firstDeck"]["sourceURL"], "file:///music/a%20b.wav");
  // Dates are seconds since 2001.
  EXPECT_EQ(encoded["timeZoneConverterAnchor"], 1'700'000'500.0 - 978'307'200.0);
  // The gain is a float, and 0.8f widened to double is about 0.800000012, which is not equal to
  // 0.8. The encoder has to write the short decimal, which reads back as the same float.
  EXPECT_EQ(encoded["retiredAudioWorkspace"]["clips"][0]["gain"], 0.8);
  EXPECT_EQ(encoded["expandedModule"], "djDeck");

  const auto decoded = decodeAppUpdateRestartState(roundTripJSON(state));
  ASSERT_TRUE(decoded) << decoded.error().message();
  // Decoding alone keeps the stored retiredAudioWasPresented, here true;
  // readAppUpdateRestartState() works it out anew, so the tests that use it expect another value.
  EXPECT_EQ(*decoded, state);
}

TEST(AppUpdateRestartStateTest, AbsentOptionalsAreLeftOutAndReadBack) {
  const auto state = minimalState();
  const auto json = roundTripJSON(state);
  for (const char* key : {"firstDeck", "secondDeck", "expandedModule", "fullDesktopModule", "session",
                          "timeZoneConverterAnchor", "synthSessionURL", "retiredAudioWorkspace",
                          "retiredAudioWasPresented"}) {
    // An unset optional has no key at all, rather than a null.
    EXPECT_FALSE(json.contains(key)) << key;
  }
  const auto read = readAppUpdateRestartState(QByteArray::fromStdString(json.dump()));
  ASSERT_TRUE(read);
  auto expected = state;
  // Unset when written, but reading fills it in: false, as nothing here comes from an older
  // snapshot.
  expected.retiredAudioWasPresented = false;
  EXPECT_EQ(*read, expected);
}

TEST(AppUpdateRestartStateTest, ReadingRules) {
  struct Case {
    const char* name;
    std::function<void(nlohmann::json&)> edit;
    // Without a value the read must succeed.
    std::optional<std::string> failure;  // a part of the message
  };
  const std::vector<Case> cases{
      {"null deck is no deck", [](auto& j) { j["firstDeck"] = nullptr; }, std::nullopt},
      {"unknown keys ignored", [](auto& j) { j["fromTheFuture"] = {{"x", 1}}; }, std::nullopt},
      {"missing draft", [](auto& j) { j.erase("chatDraft"); }, "chatDraft"},
      {"missing astronomy", [](auto& j) { j.erase("astronomy"); }, "astronomy"},
      {"draft of the wrong type", [](auto& j) { j["chatDraft"] = 3; }, "chatDraft"},
      {"unknown module", [](auto& j) { j["expandedModule"] = "teleporter"; }, "Unknown module: teleporter"},
      {"speed of the wrong type", [](auto& j) { j["astronomy"]["speed"] = 3; }, "speed"},
      {"not an object", [](auto& j) { j = nlohmann::json::array(); }, ""},
  };
  for (const auto& c : cases) {
    // Made anew for each case, so one edit does not carry over into the next.
    auto json = roundTripJSON(fullState());
    c.edit(json);
    const auto read = readAppUpdateRestartState(QByteArray::fromStdString(json.dump()));
    if (c.failure) {
      ASSERT_FALSE(read) << c.name;
      EXPECT_TRUE(read.error().message.contains(QString::fromStdString(*c.failure))) << c.name;
    } else {
      ASSERT_TRUE(read) << c.name << read.error().message.toStdString();
    }
  }
  EXPECT_FALSE(readAppUpdateRestartState("{not json"));
}

// A string that names no speed or body falls back to a default, while a number in its place, or an
// unknown module name, fails the whole read in the rules above.
TEST(AppUpdateRestartStateTest, AnAstronomySpeedOrBodyThatNamesNoCaseRestoresAsMonthAndEarth) {
  auto json = roundTripJSON(fullState());
  json["astronomy"]["speed"] = "weekly";
  json["astronomy"]["selectedBody"] = "Pluto";
  const auto read = readAppUpdateRestartState(QByteArray::fromStdString(json.dump()));
  ASSERT_TRUE(read) << read.error().message.toStdString();
  EXPECT_EQ(read->astronomy.speed, AstronomySpeed::month);
  EXPECT_EQ(read->astronomy.selectedBody, AstronomyBody::earth);
  // The fallback is per field: the rest of the astronomy state is kept.
  EXPECT_EQ(read->astronomy.offsetDays, fullState().astronomy.offsetDays);
}

TEST(AppUpdateRestartStateTest, OlderSnapshotsMapTheRetiredAudioEditor) {
  struct Case {
    nlohmann::json extra;
    bool expandedVideoEditor;
    std::optional<DesktopModule> fullModule;
    bool presented;
  };
  // A full-screen audio editor becomes the video editor and counts as presented. An expanded one
  // expands the video editor, and counts as presented just when that was not expanded already. A
  // flag that is no boolean is ignored without an error, and so is a stored
  // retiredAudioWasPresented.
  const std::vector<Case> cases{
      {{{"fullDesktopModule", "audioClipEditor"}}, false, DesktopModule::videoEditor, true},
      {{{"expandedAudioEditor", true}, {"expandedVideoEditor", false}}, true, std::nullopt, true},
      {{{"expandedAudioEditor", true}, {"expandedVideoEditor", true}}, true, std::nullopt, false},
      {{{"expandedAudioEditor", "yes"}}, false, std::nullopt, false},
      {{{"retiredAudioWasPresented", true}}, false, std::nullopt, false},
  };
  for (const auto& c : cases) {
    auto json = roundTripJSON(minimalState());
    // Overwrites keys that are already there, so a case can replace a value the minimal state has
    // written.
    json.update(c.extra);
    const auto read = readAppUpdateRestartState(QByteArray::fromStdString(json.dump()));
    ASSERT_TRUE(read) << c.extra.dump();
    EXPECT_EQ(read->expandedVideoEditor, c.expandedVideoEditor) << c.extra.dump();
    EXPECT_EQ(read->fullDesktopModule, c.fullModule) << c.extra.dump();
    EXPECT_EQ(read->retiredAudioWasPresented, std::optional(c.presented)) << c.extra.dump();
  }

  auto json = roundTripJSON(minimalState());
  // This name is dropped without an error and leaves both modules empty, where "teleporter" in the
  // reading rules fails.
  json["expandedModule"] = "rorirEvizar";
  json["fullDesktopModule"] = "rorirEvizar";
  // Older snapshots keep the workspace under this key; it must arrive in retiredAudioWorkspace
  // unchanged.
  json["audioEditor"] = encodeJSON(*fullState().retiredAudioWorkspace);
  const auto read = readAppUpdateRestartState(QByteArray::fromStdString(json.dump()));
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->expandedModule);
  EXPECT_FALSE(read->fullDesktopModule);
  EXPECT_EQ(read->retiredAudioWorkspace, fullState().retiredAudioWorkspace);

  // A malformed workspace fails the read as a whole, unlike the malformed flag above, which is
  // passed over.
  json["audioEditor"] = {{"clips", "none"}};
  EXPECT_FALSE(readAppUpdateRestartState(QByteArray::fromStdString(json.dump())));
}

TEST(AppUpdateRestartStateTest, SavedAsDataUnderItsKeyAndLoadedBack) {
  // Declared before the defaults opened in its path, so it is destroyed after them.
  TemporaryConfigHome home;
  auto defaults = UserDefaults::open(QStringLiteral("restart.test"), home.path());
  ASSERT_TRUE(defaults);
  auto loaded = loadAppUpdateRestartState(**defaults);
  ASSERT_TRUE(loaded);
  // Two levels: the load itself succeeded, and the optional inside is empty because nothing has
  // been saved yet.
  EXPECT_FALSE(*loaded);

  ASSERT_TRUE(saveAppUpdateRestartState(fullState(), **defaults));
  EXPECT_TRUE((*defaults)->data(appUpdateRestartStateKey));
  loaded = loadAppUpdateRestartState(**defaults);
  ASSERT_TRUE(loaded && *loaded);
  // Computed on every read; only the older snapshots' rules make it true.
  auto expected = fullState();
  expected.retiredAudioWasPresented = false;
  EXPECT_EQ(**loaded, expected);
  // Loading does not remove the snapshot; it is still stored after being read.
  EXPECT_TRUE((*defaults)->hasStoredValue(appUpdateRestartStateKey));
}

}  // namespace
}  // namespace OrvantaTest
