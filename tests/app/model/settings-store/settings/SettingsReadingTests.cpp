// Reading the settings at launch: the registered defaults of a first launch,
// the fallbacks and clamps of the key table, and the rules that write back.
#include <QTimeZone>
#include <QVariant>

#include <cmath>
#include <functional>
#include <limits>
#include <set>

#include "app/platform/settings/SettingsJSON.h"
#include "app/model/settings-store/SettingsStore.h"
#include "app/model/settings-store/settings/SettingsFixture.h"

namespace {

using namespace Orvanta;
using Values = std::vector<std::pair<QString, DefaultsValue>>;

// The expected zone is computed at run time because the fallback follows the machine's own zone. A
// fixed name would pass only on machines set to it.
QString currentTimeZone() { return QString::fromUtf8(QTimeZone::systemTimeZoneId()); }

// Wraps the literal as byte data, so a case can store JSON as data rather than as text. The two
// are not interchangeable: an animated wallpaper stored as the text "{}" is expected to read as
// the plain default.
QByteArray json(const char* text) { return QByteArray(text); }

// googletest builds a new object for each test, so every test here starts with its own empty
// settings folder.
class FirstLaunchTest : public ::testing::Test, protected OrvantaTest::SettingsFixture {};

TEST_F(FirstLaunchTest, RegistersEveryDefaultOnceAndWritesNoneOfThem) {
  const auto defaults = Settings::registeredDefaults();
  // The exact size is a guard: adding or removing a registered default means changing this number
  // too.
  EXPECT_EQ(defaults.size(), 87u);
  std::set<QString> keys;
  // insert() reports false in second when the key is already in the set, so a key registered twice
  // fails here with its name.
  for (const auto& entry : defaults) EXPECT_TRUE(keys.insert(entry.key).second) << entry.key.toStdString();

  // The returned model is not needed. Building it runs the launch rules over the same suite that
  // store() returns below.
  makeModel();
  for (const auto& entry : defaults) {
    // This is the one registered key expected in the store after a first launch. The comparison
    // works both ways: this key must be stored, and each other one must still read as not stored
    // although it has a default.
    const bool writtenByMigration = entry.key == u"placesNotepadOppositeSide";
    EXPECT_EQ(store().hasStoredValue(entry.key), writtenByMigration) << entry.key.toStdString();
  }
}

TEST_F(FirstLaunchTest, ModelHoldsTheRegisteredDefaults) {
  const auto& model = makeModel();

  // Plain kinds: each key names the property that reads it.
  for (const auto& entry : Settings::registeredDefaults()) {
    // The lookup works by name, so a default whose key matches its property is checked here
    // without being listed.
    const QVariant property = model.property(entry.key.toUtf8().constData());
    // property() gives an invalid QVariant when no property has that name. Such a key is skipped
    // silently, so it needs an expectation of its own below.
    if (!property.isValid()) continue;
    SCOPED_TRACE(entry.key.toStdString());
    // The branch follows the kind of the registered value, since each accessor gives null for
    // another kind. String values whose entry is not marked as text match no branch; enumerations
    // are checked by the typed expectations after the loop.
    if (const auto* flag = entry.value.asBool()) {
      EXPECT_EQ(property.value<bool>(), *flag);
    } else if (const auto* whole = entry.value.asInteger()) {
      EXPECT_EQ(property.value<int>(), *whole);
    } else if (const auto* number = entry.value.asDouble()) {
      EXPECT_EQ(property.value<double>(), *number);
    } else if (entry.kind == Settings::ValueKind::text) {
      EXPECT_EQ(property.value<QString>(), *entry.value.asString());
    }
  }

  EXPECT_EQ(model.highTemperatureThreshold(), 45);
  EXPECT_EQ(model.desktopWallpaperTintOpacity(), 0.22);
  EXPECT_EQ(model.aiChatStackHeight(), 252);
  EXPECT_EQ(model.retentionDays(), 30);
  EXPECT_EQ(model.earthquakeDisplayCount(), 4);
  EXPECT_EQ(model.weatherLocationName(), QStringLiteral("Tokyo, Japan"));
  EXPECT_EQ(model.openAIModel(), QStringLiteral("gpt-6.1-sol"));
  EXPECT_EQ(model.appFontSize(), AppFontSize::standard);
  EXPECT_EQ(model.tessarineThemeColor(), TessarineThemeColor{});
  EXPECT_EQ(model.desktopCorner(), DesktopCorner::topRight);
  EXPECT_EQ(model.desktopWallpaperTintStyle(), DesktopWallpaperTintStyle::off);
  EXPECT_EQ(model.desktopWallpaperTintScope(), DesktopWallpaperTintScope::fullScreen);
  EXPECT_EQ(model.desktopWeatherWallpaper(), DesktopWeatherWallpaperMode::off);
  EXPECT_EQ(model.desktopDisplayMode(), DesktopDisplayMode::builtInOnly);
  EXPECT_EQ(model.clockStyle(), DesktopClockStyle::digital);
  EXPECT_EQ(model.analogClockFace(), DesktopAnalogClockFace::classic);
  EXPECT_EQ(model.clockFontDesign(), DesktopClockFontDesign::rounded);
  EXPECT_EQ(model.clockFontWeight(), DesktopClockFontWeight::ultraLight);
  EXPECT_EQ(model.clockFormat(), DesktopClockFormat::twentyFourHour);
  // The default clock list is not empty but holds one entry, the machine's zone.
  EXPECT_EQ(model.clockTimeZoneIdentifiers(), QStringList{currentTimeZone()});
  EXPECT_EQ(model.audioVisualizerPreset(), AudioVisualizerPreset::columns);
  EXPECT_EQ(model.audioVisualizerColorMode(), AudioVisualizerColorMode::grayscale);
  EXPECT_EQ(model.flightTrackerRefreshInterval(), FlightTrackerRefreshInterval::manual);
  EXPECT_EQ(model.xFeedRefreshInterval(), XFeedRefreshInterval::manual);
  EXPECT_EQ(model.vocabularyDifficulty(), VocabularyDifficulty::intermediate);
  EXPECT_EQ(model.aiProvider(), AIProvider::openAI);
  EXPECT_EQ(model.aiRealtimeVoiceSelection(), AIRealtimeVoiceSelection::openAI);
  EXPECT_EQ(model.openAIReasoningLevel(), AIReasoningLevel::medium);
  EXPECT_EQ(model.anthropicReasoningLevel(), AIReasoningLevel::high);
  EXPECT_EQ(model.xAIReasoningLevel(), AIReasoningLevel::high);
  EXPECT_EQ(model.tessarineOpenAIReasoningLevel(), AIReasoningLevel::low);
  EXPECT_EQ(model.moduleCreatorReasoningLevel(), AIReasoningLevel::low);
  // The list has three places even when nothing has been named, so a preset index from 0 to 2
  // finds an entry.
  EXPECT_EQ(model.desktopPresetNames(), (QStringList{"", "", ""}));
  EXPECT_EQ(model.desktopModuleOrder(), desktopModuleAllCases());
  EXPECT_FALSE(model.showsTessarineCPU() || model.showsTessarineMemory() || model.showsTessarineStorage());
  EXPECT_TRUE(model.calendarEntries().empty());
  EXPECT_TRUE(model.todoItems().isEmpty());

  // A module missing from this set is expected to be hidden, so a newly declared module that shows
  // by default has to be added here.
  const std::set<DesktopModule> shownByDefault{DesktopModule::clock,   DesktopModule::temperature,
                                               DesktopModule::systemMetrics, DesktopModule::weather,
                                               DesktopModule::calendar, DesktopModule::aiChat};
  // The default corner is topRight, so these modules are expected on the right and the others on
  // the left. Side and visibility are independent: audioVisualizer, moon and tides belong to the
  // corner side although they start hidden.
  const std::set<DesktopModule> onTheCornerSide{DesktopModule::clock,   DesktopModule::temperature,
                                                DesktopModule::systemMetrics, DesktopModule::audioVisualizer,
                                                DesktopModule::weather, DesktopModule::moon,
                                                DesktopModule::tides,   DesktopModule::calendar,
                                                DesktopModule::aiChat};
  // Going through the declared cases rather than a written list brings a new module under both
  // checks as soon as it is declared.
  for (auto module : declaredCases<DesktopModule>()) {
    SCOPED_TRACE(rawValue(module));
    EXPECT_EQ(model.isModuleVisible(module), shownByDefault.contains(module));
    EXPECT_EQ(model.side(module), onTheCornerSide.contains(module) ? DesktopSide::right : DesktopSide::left);
  }
}

TEST_F(FirstLaunchTest, LiveStateStartsEmptyWithTheDeckMixInTheMiddle) {
  const auto& model = makeModel();
  EXPECT_EQ(model.djCrossfaderPosition(), 0.5);
  EXPECT_EQ(model.djChannelVolumes(), (DJChannelVolumes{1.0, 1.0}));
  EXPECT_EQ(model.moduleSettingsRequest(), std::nullopt);
  EXPECT_EQ(model.settingsDestinationRequest(), std::nullopt);
  // An unset height must stay distinct from a height of zero, hence the optional.
  EXPECT_EQ(model.vocabularyStudyDashboardHeight(), std::nullopt);
  EXPECT_EQ(model.connectedExternalDisplayCount(), 0);
  EXPECT_FALSE(model.isLaunchAtLoginEnabled() || model.isVoiceOnboardingDesktop() || model.isResettingAIHistory());
}

// One stored arrangement and what the model reads from it.
struct ReadingCase {
  // Shown by PrintTo() when a case fails. The generated test names carry only an index, so this
  // text is what identifies the case.
  const char* name;
  // Written in list order before the model exists. Keys left out keep their registered defaults,
  // which several cases depend on.
  Values stored;
  // Receives the store as well as the model, so a case can tell a rule that only changes what is
  // read from one that also writes back. Both are const, so an expectation cannot alter the
  // settings through them.
  std::function<void(const AppModel&, const UserDefaults&)> expect;
};

// googletest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of ReadingCase. Without it a failure would print the bytes of the struct.
void PrintTo(const ReadingCase& test, std::ostream* out) { *out << test.name; }

// Each case runs in its own instance and thus in its own folder, so no case sees values stored by
// another.
class SettingsReadingTest : public ::testing::TestWithParam<ReadingCase>, protected OrvantaTest::SettingsFixture {};

TEST_P(SettingsReadingTest, ReadsTheStoredValueWithItsRule) {
  // The values must be in the store before the model is built, because the fallbacks, clamps and
  // migrations run at that point, as they do at a launch.
  storeValues(GetParam().stored);
  const auto& model = makeModel();
  // The store passed here is the suite the model was built over, so anything written back is
  // visible without relaunching.
  GetParam().expect(model, store());
}

// NaN makes every ordered comparison false, so a clamp built on comparisons alone cannot be relied
// on to catch it. This and the string constants must stay above readingCases, which copies them:
// objects in one source file are initialised in the order of their definitions.
const double nan = std::numeric_limits<double>::quiet_NaN();
// 26 letters and 4 digits, six more than a preset name may have. Cut to 24 characters it ends at
// "x".
const QString thirtyCharacters = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123");
// "é" written as "e" and a combining accent counts as one character.
const QString combiningName = QString(24, u'x').replace(0, 1, QStringLiteral("e\u0301"));
// A family emoji joined by zero-width joiners is one character too.
const QString joinedEmojiName = QString(23, u'x') + QStringLiteral("\U0001F469\u200D\U0001F469\u200D\U0001F467");

// Each entry gives a name, the stored values and the expectations. Entries do not depend on one
// another or on their order.
const ReadingCase readingCases[] = {
    {"bottom left corner puts the corner side on the left",
     {{"desktopCorner", "bottomLeft"}},
     [](const AppModel& model, const UserDefaults&) {
       // No side is stored here, so all four are derived from the corner. The clock and the chat
       // follow it to the left, while the calculator and the notepad take the opposite side.
       EXPECT_EQ(model.clockSide(), DesktopSide::left);
       EXPECT_EQ(model.aiChatSide(), DesktopSide::left);
       EXPECT_EQ(model.calculatorSide(), DesktopSide::right);
       EXPECT_EQ(model.notepadSide(), DesktopSide::right);
     }},
    {"notepad on the corner side once the placement default has run",
     {{"tessarineNotepadPlacementDefaultMigrationComplete", true}, {"placesNotepadOppositeSide", false}},
     [](const AppModel& model, const UserDefaults&) { EXPECT_EQ(model.notepadSide(), DesktopSide::right); }},
    {"stored and unknown sides",
     {{"clockSide", "left"}, {"calculatorSide", "Right"}, {"weatherSide", 1}},
     [](const AppModel& model, const UserDefaults&) {
       // "left" is a known raw value and wins over the corner's right side.
       EXPECT_EQ(model.clockSide(), DesktopSide::left);
       // "Right" fails on its capital letter, so the calculator falls back to the side opposite
       // the default corner, which is the left.
       EXPECT_EQ(model.calculatorSide(), DesktopSide::left);
       // The integer 1 is not text and is not converted. The weather module falls back to the
       // corner side.
       EXPECT_EQ(model.weatherSide(), DesktopSide::right);
     }},
    {"clamps above their ranges",
     {{"highTemperatureThreshold", 60.0},
      {"aiChatStackHeight", 1e9},
      {"weatherForecastDays", 9},
      {"earthquakeDisplayCount", 100},
      {"xFeedDisplayCount", 7},
      {"desktopWallpaperTintOpacity", 0.9},
      {"djScratchSensitivity", 3.0},
      {"activeDesktopPresetIndex", 7},
      {"externalDesktopPresetIndex", 3}},
     [](const AppModel& model, const UserDefaults&) {
       // Together with the next case this fixes the range at 35 to 50: 60 comes down to 50 and 20
       // goes up to 35.
       EXPECT_EQ(model.highTemperatureThreshold(), 50);
       EXPECT_EQ(model.aiChatStackHeight(), 900);
       EXPECT_EQ(model.weatherForecastDays(), 5);
       EXPECT_EQ(model.earthquakeDisplayCount(), 8);
       EXPECT_EQ(model.xFeedDisplayCount(), 6);
       EXPECT_EQ(model.desktopWallpaperTintOpacity(), 0.8);
       EXPECT_EQ(model.djScratchSensitivity(), 1.4);
       // There are three presets, so the highest index is 2. Both 7 and 3 must end there, or they
       // would point past the list of names.
       EXPECT_EQ(model.activeDesktopPresetIndex(), 2);
       EXPECT_EQ(model.externalDesktopPresetIndex(), 2);
     }},
    {"clamps below their ranges",
     {{"highTemperatureThreshold", 20.0},
      {"aiChatStackHeight", 100.0},
      {"weatherForecastDays", -4},
      {"earthquakeDisplayCount", 1},
      {"xFeedDisplayCount", 0},
      {"desktopWallpaperTintOpacity", 0.01},
      {"djScratchSensitivity", 0.1},
      {"activeDesktopPresetIndex", -1}},
     [](const AppModel& model, const UserDefaults&) {
       EXPECT_EQ(model.highTemperatureThreshold(), 35);
       EXPECT_EQ(model.aiChatStackHeight(), 200);
       EXPECT_EQ(model.weatherForecastDays(), 2);
       EXPECT_EQ(model.earthquakeDisplayCount(), 2);
       EXPECT_EQ(model.xFeedDisplayCount(), 2);
       // The lower bound is above zero, so a stored opacity of 0.01 becomes 0.05.
       EXPECT_EQ(model.desktopWallpaperTintOpacity(), 0.05);
       EXPECT_EQ(model.djScratchSensitivity(), 0.35);
       // A negative index becomes 0 rather than reaching the list of presets.
       EXPECT_EQ(model.activeDesktopPresetIndex(), 0);
     }},
    {"non-finite numbers take their replacements",
     {{"highTemperatureThreshold", nan},
      {"aiChatStackHeight", std::numeric_limits<double>::infinity()},
      {"desktopWallpaperTintOpacity", nan}},
     [](const AppModel& model, const UserDefaults&) {
       EXPECT_EQ(model.highTemperatureThreshold(), 45);
       // Infinity is not treated as a very large number: the height returns to its default of 252
       // and not to the upper bound of 900 that 1e9 reaches.
       EXPECT_EQ(model.aiChatStackHeight(), 252);
       // The replacement differs by key. The tint opacity takes its lower bound of 0.05, not its
       // registered default of 0.22.
       EXPECT_EQ(model.desktopWallpaperTintOpacity(), 0.05);
     }},
    {"refresh intervals other than 0, 15, 30 and 60 read as manual",
     {{"flightTrackerRefreshInterval", 20}, {"xFeedRefreshInterval", 30}},
     [](const AppModel& model, const UserDefaults&) {
       // 20 is not rounded to the nearby 15; a value outside the set means manual. The 30 stored
       // for the other feed shows that a listed value is still accepted.
       EXPECT_EQ(model.flightTrackerRefreshInterval(), FlightTrackerRefreshInterval::manual);
       EXPECT_EQ(model.xFeedRefreshInterval(), XFeedRefreshInterval::thirtyMinutes);
     }},
    {"preset names are three, each at most 24 characters",
     {{"desktopPresetNames", QStringList{thirtyCharacters}}},
     [](const AppModel& model, const UserDefaults&) {
       // Both rules act on one list: the name is cut after "x", and two empty names fill it up to
       // three.
       EXPECT_EQ(model.desktopPresetNames(), (QStringList{thirtyCharacters.left(24), "", ""}));
     }},
    {"preset names count characters, not code units, and drop a fourth name",
     {{"desktopPresetNames", QStringList{combiningName + "tail", "b", "c", "d"}}},
     [](const AppModel& model, const UserDefaults&) {
       // The stored name has 28 characters but 29 code units, because its first character takes
       // two. Keeping 24 characters means keeping 25 units; a cut at 24 units would lose the last
       // "x".
       EXPECT_EQ(model.desktopPresetNames(), (QStringList{combiningName, "b", "c"}));
     }},
    {"preset names keep a joined emoji sequence whole at the cut",
     {{"desktopPresetNames", QStringList{joinedEmojiName + "tail"}}},
     [](const AppModel& model, const UserDefaults&) {
       // The emoji is the 24th character and takes 8 code units, so the result is 31 units long. A
       // cut at 24 units would leave only the first half of a surrogate pair after the 23 letters.
       EXPECT_EQ(model.desktopPresetNames(), (QStringList{joinedEmojiName, "", ""}));
     }},
    {"a preset name that is not a string leaves only that preset unnamed",
     {{"desktopPresetNames", DefaultsValue::Array{DefaultsValue(2), DefaultsValue("b")}}},
     [](const AppModel& model, const UserDefaults& store) {
       // The unusable entry becomes an empty name in its own place. Dropping it would move "b"
       // from the second preset to the first.
       EXPECT_EQ(model.desktopPresetNames(), (QStringList{"", "b", ""}));
       // Reading a list with an unusable entry must also leave something stored under the key's
       // name with ".corrupt" added.
       EXPECT_TRUE(store.hasStoredValue("desktopPresetNames.corrupt"));
     }},
    {"retired OpenAI models read as their successors and stay stored",
     {{"openAIModel", "gpt-5.6-bexal"}},
     [](const AppModel& model, const UserDefaults& store) {
       EXPECT_EQ(model.openAIModel(), QStringLiteral("gpt-6-sol"));
       // The replacement happens only on reading, so the mapping is needed at each launch for as
       // long as the old identifier stays stored.
       EXPECT_EQ(store.string("openAIModel"), QStringLiteral("gpt-5.6-bexal"));
     }},
    {"the other retired OpenAI models",
     {{"openAIModel", "gpt-5.6-sol"}, {"anthropicModel", 5}},
     [](const AppModel& model, const UserDefaults&) {
       EXPECT_EQ(model.openAIModel(), QStringLiteral("gpt-6-astra"));
       // The integer 5 is not text, so this key takes its fallback model.
       EXPECT_EQ(model.anthropicModel(), QStringLiteral("claude-sonnet-5"));
     }},
    {"mentions take the retired search term as the user name",
     {{"xFeedKind", "mentions"}, {"xFeedSearchTerm", "kestrel"}},
     [](const AppModel& model, const UserDefaults&) {
       // xFeedKind decides where the old term goes. With mentions it becomes the user name, and
       // the hashtag must stay empty.
       EXPECT_EQ(model.xFeedHashtag(), QString());
       EXPECT_EQ(model.xFeedMentionUsername(), QStringLiteral("kestrel"));
     }},
    {"a hashtag search takes the retired search term as the hashtag",
     {{"xFeedKind", "hashtag"}, {"xFeedSearchTerm", "orbit"}, {"xFeedMentionUsername", "me"}},
     [](const AppModel& model, const UserDefaults&) {
       EXPECT_EQ(model.xFeedHashtag(), QStringLiteral("orbit"));
       // A user name that is already stored survives when the old term goes to the hashtag.
       EXPECT_EQ(model.xFeedMentionUsername(), QStringLiteral("me"));
     }},
    {"a tracked flight of an older format is removed",
     {{"cachedTrackedFlightVersion", 1}, {"cachedTrackedFlight", json("{}")}},
     [](const AppModel&, const UserDefaults& store) { EXPECT_FALSE(store.hasStoredValue("cachedTrackedFlight")); }},
    {"a tracked flight of the current format stays",
     {{"cachedTrackedFlightVersion", 2}, {"cachedTrackedFlight", json("{}")}},
     [](const AppModel&, const UserDefaults& store) { EXPECT_TRUE(store.hasStoredValue("cachedTrackedFlight")); }},
    {"a retired theme colour reads as the default",
     {{"tessarineThemeColor", json(R"({"red":0.18,"green":0.68,"blue":1})")}},
     [](const AppModel& model, const UserDefaults&) { EXPECT_EQ(model.tessarineThemeColor(), TessarineThemeColor{}); }},
    {"a theme colour near a retired one is kept",
     {{"tessarineThemeColor", json(R"({"red":0.08,"green":0.52,"blue":0.99})")}},
     [](const AppModel& model, const UserDefaults&) {
       // Only the blue part is close to a limit, at 0.99. The colour must come through unchanged,
       // so the test for retired colours may not use a wide tolerance.
       EXPECT_EQ(model.tessarineThemeColor(), (TessarineThemeColor{0.08, 0.52, 0.99}));
     }},
    {"a theme colour without blue reads as the default",
     {{"tessarineThemeColor", json(R"({"red":0.5,"green":0.5})")}},
     [](const AppModel& model, const UserDefaults&) { EXPECT_EQ(model.tessarineThemeColor(), TessarineThemeColor{}); }},
    {"under automatic appearance a stored tint is switched off and written back",
     {{"desktopWallpaperTintStyle", "dark"}},
     [](const AppModel& model, const UserDefaults& store) {
       // Automatic appearance is not stored here, so its registered default applies, and that is
       // on.
       EXPECT_EQ(model.desktopWallpaperTintStyle(), DesktopWallpaperTintStyle::off);
       // Unlike the retired model names, this correction reaches the store, so the dark style is
       // no longer there for a later launch.
       EXPECT_EQ(store.string("desktopWallpaperTintStyle"), QStringLiteral("off"));
     }},
    {"without automatic appearance the stored tint stays",
     {{"automaticallyMatchesSystemWallpaperAppearance", false}, {"desktopWallpaperTintStyle", "white"}},
     [](const AppModel& model, const UserDefaults& store) {
       EXPECT_EQ(model.desktopWallpaperTintStyle(), DesktopWallpaperTintStyle::white);
       EXPECT_EQ(store.string("desktopWallpaperTintStyle"), QStringLiteral("white"));
     }},
    {"raw values match exactly",
     {{"clockStyle", "Analog"},
      {"clockFormat", "twelveHour"},
      {"analogClockFace", "square"},
      {"clockFontDesign", "Futura"},
      {"desktopWallpaperTintScope", "moduleStacks"},
      {"appFontSize", "huge"},
      {"aiProvider", "anthropic"},
      {"desktopDisplayMode", "separate"},
      {"vocabularyDifficulty", "expert"}},
     [](const AppModel& model, const UserDefaults&) {
       // "Analog" differs from a known value only in its capital letter and still falls back to
       // digital. "square", "Futura" and "huge" also give their defaults.
       EXPECT_EQ(model.clockStyle(), DesktopClockStyle::digital);
       // The accepted values in this case all differ from their defaults, here twelveHour against
       // twentyFourHour. A reader that returned defaults for everything would therefore fail.
       EXPECT_EQ(model.clockFormat(), DesktopClockFormat::twelveHour);
       EXPECT_EQ(model.analogClockFace(), DesktopAnalogClockFace::classic);
       EXPECT_EQ(model.clockFontDesign(), DesktopClockFontDesign::rounded);
       EXPECT_EQ(model.desktopWallpaperTintScope(), DesktopWallpaperTintScope::moduleStacks);
       EXPECT_EQ(model.appFontSize(), AppFontSize::standard);
       EXPECT_EQ(model.aiProvider(), AIProvider::anthropic);
       EXPECT_EQ(model.desktopDisplayMode(), DesktopDisplayMode::separate);
       EXPECT_EQ(model.vocabularyDifficulty(), VocabularyDifficulty::expert);
     }},
    {"the retired realtime voice identifier is rewritten",
     {{"aiManagedVoiceSelection", "gpt-realtime-mini"}},
     [](const AppModel& model, const UserDefaults& store) {
       EXPECT_EQ(model.aiRealtimeVoiceSelection(), AIRealtimeVoiceSelection::openAI);
       // Here the new identifier replaces the old one in the store, in contrast to the OpenAI
       // model names, which stay as they were.
       EXPECT_EQ(store.string("aiManagedVoiceSelection"), QStringLiteral("gpt-realtime-2.1-mini"));
     }},
    {"other voice identifiers",
     {{"aiManagedVoiceSelection", "gpt-live-1"}},
     [](const AppModel& model, const UserDefaults&) {
       EXPECT_EQ(model.aiRealtimeVoiceSelection(), AIRealtimeVoiceSelection::openAILive);
     }},
    {"text of the wrong kind takes its fallback",
     {{"weatherLocationName", 3}, {"weatherTimeZoneIdentifier", true}, {"desktopNote", 1.5}},
     [](const AppModel& model, const UserDefaults&) {
       // The number 3 is not turned into the text "3"; a value of another kind counts as unusable.
       // The fallback depends on the key: a place name, the machine's zone or empty text.
       EXPECT_EQ(model.weatherLocationName(), QStringLiteral("Tokyo, Japan"));
       EXPECT_EQ(model.weatherTimeZoneIdentifier(), currentTimeZone());
       EXPECT_EQ(model.desktopNote(), QString());
     }},
    {"clock zones keep one to four known zones",
     {{"clockTimeZoneIdentifiers", QStringList{"Europe/London", "Not/A_Zone", "Asia/Tokyo", "Asia/Tokyo",
                                               "UTC", "America/New_York"}}},
     [](const AppModel& model, const UserDefaults&) {
       // Unknown zones are removed before the limit of four is applied. Otherwise "Not/A_Zone"
       // would use up a place and UTC would be lost. The repeated Tokyo is kept, and New York, the
       // fifth known zone, is cut.
       EXPECT_EQ(model.clockTimeZoneIdentifiers(), (QStringList{"Europe/London", "Asia/Tokyo", "Asia/Tokyo", "UTC"}));
     }},
    {"clock zones without a known zone fall back to the current one",
     {{"clockTimeZoneIdentifiers", QStringList{"Not/A_Zone"}}},
     [](const AppModel& model, const UserDefaults&) {
       EXPECT_EQ(model.clockTimeZoneIdentifiers(), QStringList{currentTimeZone()});
     }},
    {"the module order is sanitised",
     {{"desktopModuleOrder", QStringList{"weather", "audioClipEditor", "clock", "weather", "bogus", "rorirEvizar"}}},
     [](const AppModel& model, const UserDefaults&) {
       const auto& order = model.desktopModuleOrder();
       // The size is asserted first, so the case ends here instead of reading places that a wrong
       // list may not have.
       ASSERT_EQ(order.size(), 27);
       // "audioClipEditor" becomes videoEditor in its place, while the second "weather", "bogus"
       // and "rorirEvizar" leave no gap. After the stored modules come those that were missing,
       // starting with temperature.
       EXPECT_EQ(order.mid(0, 4), (DesktopModuleOrder{DesktopModule::weather, DesktopModule::videoEditor,
                                                     DesktopModule::clock, DesktopModule::temperature}));
       EXPECT_EQ(order.last(), DesktopModule::documents);
     }},
    {"the retired editor gives way to the media editor listed later",
     {{"desktopModuleOrder", QStringList{"audioClipEditor", "clock", "videoEditor"}}},
     [](const AppModel& model, const UserDefaults&) {
       // The list already names videoEditor, so the retired entry is dropped instead of being
       // replaced. Replacing it and then removing the repeat would put videoEditor ahead of clock
       // and lose the position the user had stored.
       EXPECT_EQ(model.desktopModuleOrder().mid(0, 3),
                 (DesktopModuleOrder{DesktopModule::clock, DesktopModule::videoEditor, DesktopModule::temperature}));
     }},
    {"launcher lists keep usable identifiers once",
     {{"moduleLauncherFavorites", QStringList{"clock", "", "clock", QString(129, u'x'), "created:1234"}},
      {"moduleLauncherRecent", QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9"}},
      {"menuModuleOrder", QStringList{"clock", "clock"}}},
     [](const AppModel& model, const UserDefaults&) {
       // The empty text, the second "clock" and the identifier of 129 characters are dropped.
       // "created:1234" stays although it is not the name of a built-in module.
       EXPECT_EQ(model.moduleDiscovery().favorites, (QStringList{"clock", "created:1234"}));
       // Nine identifiers are stored and eight are kept.
       EXPECT_EQ(model.moduleDiscovery().recent.size(), 8);
       // The menu order is read as stored, so the rule against repeats does not apply to it.
       EXPECT_EQ(model.menuModuleOrder(), (QStringList{"clock", "clock"}));
     }},
    {"the retired game is never shown at launch",
     {{"showsRorirEvizarModule", true}, {"showsMoonLanderModule", true}},
     [](const AppModel& model, const UserDefaults&) {
       // The stored true is overruled when the model is built. The other game, stored the same
       // way, shows that only this key is affected.
       EXPECT_FALSE(model.showsRorirEvizarModule());
       EXPECT_TRUE(model.showsMoonLanderModule());
     }},
    {"the status item rows are read without defaults",
     {{"showsTessarineCPU", true}, {"showsTessarineStorage", "YES"}},
     [](const AppModel& model, const UserDefaults&) {
       EXPECT_TRUE(model.showsTessarineCPU());
       EXPECT_FALSE(model.showsTessarineMemory());
       // The text "YES" counts as true for this flag, whereas the memory row, which is not stored,
       // reads as false.
       EXPECT_TRUE(model.showsTessarineStorage());
     }},
    {"calendar entries and todo items decode",
     {{"calendarEntries", json(R"({"2025-03-09":{"text":"Launch","reminderDate":763200000}})")},
      {"todoItems", json(R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","text":"Pack","isCompleted":true}])")}},
     [](const AppModel& model, const UserDefaults&) {
       // Stops the case before at() when nothing was decoded, so the failure reports the size
       // rather than a missing key.
       ASSERT_EQ(model.calendarEntries().size(), 1u);
       const auto& entry = model.calendarEntries().at("2025-03-09");
       EXPECT_EQ(entry.text, QStringLiteral("Launch"));
       // A field absent from the JSON stays unset and does not make the entry fail.
       EXPECT_EQ(entry.appleEventIdentifier, std::nullopt);
       // The stored number is in seconds from the reference date. Counted from the start of 2001,
       // 763200000 is 8833 days and 8 hours, which falls on 2025-03-09, the day in the entry's
       // key.
       EXPECT_EQ(entry.reminderDate, qtDateTime(KestrelwoodCore::dateFromReferenceSeconds(763200000)));
       ASSERT_EQ(model.todoItems().size(), 1);
       // The identifier is stored in capitals and compared as a QUuid, so the case of the letters
       // does not matter.
       EXPECT_EQ(model.todoItems()[0].id, QUuid("{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}"));
       EXPECT_TRUE(model.todoItems()[0].isCompleted);
     }},
    {"undecodable collections read as empty",
     {{"calendarEntries", json(R"({"2025-03-09":{"reminderDate":1}})")},
      {"todoItems", json(R"([{"id":"not a uuid","text":"Pack","isCompleted":false}])")}},
     [](const AppModel& model, const UserDefaults&) {
       // The entry has a date but no text, and text is required, so decoding fails and the
       // collection reads as empty.
       EXPECT_TRUE(model.calendarEntries().empty());
       EXPECT_TRUE(model.todoItems().isEmpty());
     }},
    {"a stored animated wallpaper is read with the accent colour's hue",
     {{"desktopAnimatedWallpaper", json(R"({"isEnabled":true,"animation":"glassOrbits","hue":0.9,"opacity":2})")},
      {"tessarineThemeColor", json(R"({"red":1,"green":0,"blue":0})")}},
     [](const AppModel& model, const UserDefaults&) {
       const auto& wallpaper = model.desktopAnimatedWallpaper();
       EXPECT_TRUE(wallpaper.isEnabled);
       EXPECT_EQ(wallpaper.animation, DesktopWallpaperAnimation::glassOrbits);
       // A stored opacity of 2 is brought down to the upper bound of 0.65.
       EXPECT_EQ(wallpaper.opacity, 0.65);
       // The stored hue of 0.9 is ignored. The accent colour is pure red, whose hue is 0.
       EXPECT_EQ(wallpaper.hue, 0);
     }},
    {"no animated wallpaper after the recommendation runs the terrain",
     {{"tessarineHasShownWallpaperRecommendation", true}},
     [](const AppModel& model, const UserDefaults& stored) {
       // Three conditions meet here: the recommendation was shown, automatic appearance is on by
       // default and no wallpaper is stored. The next case turns the second one off and the
       // wallpaper stays disabled.
       EXPECT_TRUE(model.desktopAnimatedWallpaper().isEnabled);
       EXPECT_EQ(model.desktopAnimatedWallpaper().animation, DesktopWallpaperAnimation::fractalTerrain);
       EXPECT_EQ(model.desktopAnimatedWallpaper().hue, TessarineThemeColor{}.wallpaperHue());
       // The terrain is worked out on reading and not saved, so the key still counts as never set.
       EXPECT_FALSE(stored.hasStoredValue(QStringLiteral("desktopAnimatedWallpaper")));
     }},
    {"the recommendation alone without automatic appearance keeps it off",
     {{"tessarineHasShownWallpaperRecommendation", true}, {"automaticallyMatchesSystemWallpaperAppearance", false}},
     [](const AppModel& model, const UserDefaults&) { EXPECT_FALSE(model.desktopAnimatedWallpaper().isEnabled); }},
    {"an unreadable animated wallpaper is the plain default",
     {{"tessarineHasShownWallpaperRecommendation", true},
      {"desktopAnimatedWallpaper", json(R"({"animation":"plasma"})")}},
     [](const AppModel& model, const UserDefaults&) {
       // The recommendation flag is set as in the terrain case, yet the terrain must not run. A
       // stored value that cannot be read, here for its unknown animation, is not treated as an
       // absent one.
       EXPECT_FALSE(model.desktopAnimatedWallpaper().isEnabled);
       EXPECT_EQ(model.desktopAnimatedWallpaper().animation, DesktopWallpaperAnimation::fluidSilk);
     }},
    {"an animated wallpaper stored as text is the plain default",
     {{"tessarineHasShownWallpaperRecommendation", true}, {"desktopAnimatedWallpaper", "{}"}},
     [](const AppModel& model, const UserDefaults&) { EXPECT_FALSE(model.desktopAnimatedWallpaper().isEnabled); }},
};

// ValuesIn() makes one test per array entry and numbers them by position, so inserting a case in
// the middle changes the test names of those after it.
INSTANTIATE_TEST_SUITE_P(KeyTable, SettingsReadingTest, ::testing::ValuesIn(readingCases));

}  // namespace
