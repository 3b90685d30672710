// The layout record and the placement rules on their own: sanitising, the
// move rule, the stored JSON form, placing, column arrangements, showing a
// set, and cutting text by user-perceived characters.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/platform/text/GraphemeText.h"
#include "app/model/ModulePlacement.h"
#include "app/platform/settings/SettingsJSON.h"
#include "app/model/layout/LayoutPrinting.h"

namespace {

using namespace Orvanta;
using enum DesktopModule;
using Sides = std::map<DesktopModule, DesktopSide>;
constexpr auto left = DesktopSide::left;
constexpr auto right = DesktopSide::right;

// The full order with `front` first.
DesktopModuleOrder orderStartingWith(const DesktopModuleOrder& front) { return sanitizedDesktopModuleOrder(front); }

// Every offered kind on the right except those given.
Sides sidesWith(const Sides& exceptions) {
  Sides sides;
  for (auto module : desktopModuleAllCases()) sides[module] = right;
  // Overwrites the side of an offered kind and adds an entry for any other, which is how
  // rorirEvizar gets a side in the expected presets.
  for (const auto& [module, side] : exceptions) sides[module] = side;
  return sides;
}

// The visible modules of one side, in order.
DesktopModuleOrder column(const DesktopLayoutPreset& layout, DesktopSide side) {
  DesktopModuleOrder modules;
  for (auto module : layout.moduleOrder) {
    // The side is read through side(), so a module without an entry counts as right here, as it
    // does in the move rule.
    if (layout.isVisible(module) && layout.side(module) == side) modules.append(module);
  }
  return modules;
}

TEST(DesktopLayoutPresetTest, SanitisingKeepsOfferedKindsGivesEverySideAndCompletesTheOrder) {
  struct Case {
    const char* name;
    DesktopLayoutPreset input;
    DesktopLayoutPreset expected;
  };
  // In the second case the order {rorirEvizar, weather} loses its first entry, so weather leads
  // and the missing kinds follow. In the third, {moon, clock, moon, weather, clock} keeps the
  // first place of each module and becomes moon, clock, weather, then the rest.
  const std::vector<Case> cases{
      {"empty preset", {}, {{}, sidesWith({}), desktopModuleAllCases()}},
      {"rorirEvizar leaves the shown modules and the order but keeps its side",
       {{rorirEvizar, clock}, {{rorirEvizar, left}, {clock, left}}, {rorirEvizar, weather}},
       {{clock}, sidesWith({{rorirEvizar, left}, {clock, left}}), orderStartingWith({weather})}},
      {"repeats in the order are dropped",
       {{moon}, sidesWith({}), {moon, clock, moon, weather, clock}},
       {{moon}, sidesWith({}), orderStartingWith({moon, clock, weather})}},
  };
  for (const auto& entry : cases) {
    EXPECT_EQ(entry.input.sanitized(), entry.expected) << entry.name;
    // Sanitising must be stable, since a preset can pass through it more than once, for example
    // when it is saved and loaded again.
    EXPECT_EQ(entry.expected.sanitized(), entry.expected) << entry.name << " (a second pass changes nothing)";
  }
}

TEST(DesktopLayoutPresetTest, MovePlacesBeforeTheTargetElseAfterTheLastOfTheSideElseAtTheEnd) {
  struct Case {
    const char* name;
    Sides sides;
    DesktopModule module;
    std::optional<DesktopModule> before;
    DesktopSide side;
    DesktopModuleOrder expectedFront;  // the order's first modules
    std::optional<DesktopModule> expectedLast;
  };
  // The other modules have no entry and so count as right. In the full order clock and temperature
  // come first, which makes temperature the last module on the left.
  const Sides clockAndTemperatureLeft{{clock, left}, {temperature, left}};
  // The full order starts with clock, temperature, systemMetrics and ends with documents. Without
  // a usable target, weather therefore lands after temperature. In the last case documents alone
  // is on the left, so the clock goes after the last right-hand module and documents stays at the
  // end.
  const std::vector<Case> cases{
      {"before a target on the other side", clockAndTemperatureLeft, weather, temperature, left,
       {clock, weather, temperature, systemMetrics}, documents},
      {"no target: after the last module of the side", clockAndTemperatureLeft, weather, std::nullopt, left,
       {clock, temperature, weather, systemMetrics}, documents},
      {"the module itself as target counts as none", clockAndTemperatureLeft, weather, weather, left,
       {clock, temperature, weather, systemMetrics}, documents},
      {"a target that is never in the order counts as none", clockAndTemperatureLeft, weather, rorirEvizar, left,
       {clock, temperature, weather, systemMetrics}, documents},
      {"no module on that side: at the end", {}, clock, std::nullopt, left, {temperature, systemMetrics}, clock},
      {"a missing side counts as right", {{documents, left}}, clock, std::nullopt, right,
       {temperature, systemMetrics}, documents},
  };
  for (const auto& entry : cases) {
    // No module is visible, so the cases also show that hidden modules count as neighbours when a
    // place is looked for.
    DesktopLayoutPreset preset{{}, entry.sides, desktopModuleAllCases()};
    preset.move(entry.module, entry.before, entry.side);
    EXPECT_EQ(preset.side(entry.module), entry.side) << entry.name;
    // Together with the next check this shows that a move neither loses a module nor leaves a
    // second copy behind.
    EXPECT_EQ(preset.moduleOrder.size(), desktopModuleAllCases().size()) << entry.name;
    EXPECT_EQ(preset.moduleOrder.count(entry.module), 1) << entry.name;
    EXPECT_EQ(preset.moduleOrder.first(entry.expectedFront.size()), entry.expectedFront) << entry.name;
    if (entry.expectedLast) {
      EXPECT_EQ(preset.moduleOrder.last(), *entry.expectedLast) << entry.name;
    }
  }
}

TEST(DesktopLayoutPresetTest, StoredFormIsTheKeyedRecordWithAFlatSideList) {
  const DesktopLayoutPreset preset{{weather, clock}, {{weather, left}, {clock, right}}, {weather, clock}};
  const auto data = encodedData(encodeJSON(DesktopLayoutPresets{preset}));
  ASSERT_TRUE(data);
  // The exact text is compared, so the order of the keys counts. The visible modules and the sides
  // come out with clock first although the preset lists weather first, while moduleOrder keeps the
  // order it was given. Sides are written as module and side names in turn.
  EXPECT_EQ(data->toStdString(),
            R"([{"visibleModules":["clock","weather"],"moduleSides":["clock","right","weather","left"],)"
            R"("moduleOrder":["weather","clock"]}])");

  const auto json = decodedJSON(*data);
  ASSERT_TRUE(json);
  const auto decoded = decodeDesktopLayoutPresets(*json);
  ASSERT_TRUE(decoded);
  // The stored order reads back made whole.
  auto expected = preset;
  expected.moduleOrder = sanitizedDesktopModuleOrder(preset.moduleOrder);
  EXPECT_EQ(*decoded, DesktopLayoutPresets{expected});
}

TEST(DesktopLayoutPresetTest, DecodingReadsRetiredNamesAndRefusesDamage) {
  // parse() throws on text that is not JSON, so the inputs here must all be well-formed; the
  // damage tested below is in their shape and values. The result holds either a preset or an
  // error.
  const auto decode = [](const char* text) { return decodeDesktopLayoutPreset(nlohmann::json::parse(text)); };

  const auto retired = decode(
      R"({"visibleModules":["audioClipEditor","rorirEvizar"],"moduleSides":["clock","left","clock","right"],)"
      R"("moduleOrder":["audioClipEditor"]})");
  ASSERT_TRUE(retired);
  // audioClipEditor is read as videoEditor. Decoding leaves rorirEvizar among the visible modules;
  // it is sanitized() that removes it.
  EXPECT_EQ(retired->visibleModules, (DesktopModuleSet{videoEditor, rorirEvizar}));
  // The clock is listed twice and the later pair wins, so left gives way to right. Decoding also
  // adds no sides for modules that are not listed, unlike sanitising.
  EXPECT_EQ(retired->moduleSides, (Sides{{clock, right}}));
  EXPECT_EQ(retired->moduleOrder.first(), videoEditor);
  EXPECT_EQ(retired->moduleOrder, sanitizedDesktopModuleOrder(DesktopModuleOrder{videoEditor}));
  // The retired editor listed before the video editor yields its place.
  const auto both = decode(
      R"({"visibleModules":[],"moduleSides":[],"moduleOrder":["audioClipEditor","clock","videoEditor","clock"]})");
  ASSERT_TRUE(both);
  // The first entry would become videoEditor, but videoEditor is listed itself at the third place.
  // That place counts, so the clock comes first, and the second clock is dropped as a repeat.
  EXPECT_EQ(both->moduleOrder.mid(0, 2), (DesktopModuleOrder{clock, videoEditor}));
  EXPECT_EQ(both->moduleOrder.size(), desktopModuleAllCases().size());

  // A module of another build drops out; the rest of the preset stays.
  const auto unknown = decode(
      R"({"visibleModules":["sundial","clock"],"moduleSides":["sundial","left","clock","left"],)"
      R"("moduleOrder":["sundial","clock","moon"]})");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->visibleModules, DesktopModuleSet{clock});
  EXPECT_EQ(unknown->moduleSides, (Sides{{clock, left}}));
  // Once sundial is gone, clock and moon lead the order and the missing kinds are added after
  // them.
  EXPECT_EQ(unknown->moduleOrder, sanitizedDesktopModuleOrder(DesktopModuleOrder{clock, moon}));

  // The retired editor's side moves to the video editor unless that has its
  // own, which only the retired editor's visibility overrides.
  struct Legacy {
    const char* text;
    DesktopSide expected;
  };
  const std::vector<Legacy> legacy{
      {R"({"visibleModules":[],"moduleSides":["audioClipEditor","left"],"moduleOrder":[]})", left},
      {R"({"visibleModules":[],"moduleSides":["videoEditor","right","audioClipEditor","left"],"moduleOrder":[]})",
       right},
      {R"({"visibleModules":["audioClipEditor"],"moduleSides":["videoEditor","right","audioClipEditor","left"],)"
       R"("moduleOrder":[]})",
       left},
  };
  for (const auto& entry : legacy) {
    const auto result = decode(entry.text);
    ASSERT_TRUE(result) << entry.text;
    EXPECT_EQ(result->side(videoEditor), entry.expected) << entry.text;
  }

  struct Case {
    const char* text;
    // A part of the expected error text; the whole message may say more.
    std::string message;
  };
  // A module name that is not known is dropped, but an unknown side refuses the whole preset, as
  // do a value of the wrong type, a missing key and a side list whose last module has no side.
  const std::vector<Case> damaged{
      {R"({"visibleModules":[],"moduleSides":[3,"left"],"moduleOrder":[]})", "wrong type"},
      {R"({"visibleModules":["clock",3],"moduleSides":[],"moduleOrder":[]})", "wrong type"},
      {R"({"visibleModules":[],"moduleSides":["clock"],"moduleOrder":[]})", "odd length"},
      {R"({"visibleModules":[],"moduleSides":["clock","up"],"moduleOrder":[]})", "Unknown side: up"},
      {R"({"visibleModules":[],"moduleSides":[]})", "moduleOrder"},
      {R"({"visibleModules":"clock","moduleSides":[],"moduleOrder":[]})", "wrong type"},
      {R"(["clock"])", "wrong type"},
  };
  for (const auto& entry : damaged) {
    const auto result = decode(entry.text);
    ASSERT_FALSE(result) << entry.text;
    EXPECT_NE(result.error().message().find(entry.message), std::string::npos)
        << entry.text << ": " << result.error().message();
  }
}

// Clock and weather shown on the left, calendar shown on the right, every
// other module hidden on the right.
DesktopLayoutPreset sampleLayout() {
  return DesktopLayoutPreset{{clock, weather, calendar},
                             sidesWith({{clock, left}, {weather, left}}),
                             desktopModuleAllCases()}
      .sanitized();
}

TEST(ModulePlacementTest, PlacingShowsAModuleAfterTheLastModuleOfTheSide) {
  struct Case {
    const char* name;
    DesktopModule module;
    DesktopSide side;
    DesktopModule expectedPredecessor;
  };
  // On the left stand clock and weather, with weather later in the order, so both the calendar and
  // the hidden moon land directly after it. On the right the last module is documents, which is
  // hidden: neighbours are found among all modules of the side.
  const std::vector<Case> cases{
      {"a shown module moves to the other side", calendar, left, weather},
      {"a hidden module is shown after the last module of the side, shown or not", moon, left, weather},
      {"on the right, after the last module of the whole order", moon, right, documents},
  };
  for (const auto& entry : cases) {
    const auto placed = placingModule(sampleLayout(), entry.module, entry.side);
    ASSERT_TRUE(placed) << entry.name;
    EXPECT_TRUE(placed->isVisible(entry.module)) << entry.name;
    EXPECT_EQ(placed->side(entry.module), entry.side) << entry.name;
    const auto index = placed->moduleOrder.indexOf(entry.module);
    // indexOf gives -1 for a missing module, and index 0 has no predecessor; either would make the
    // lookup of index - 1 invalid.
    ASSERT_GT(index, 0) << entry.name;
    EXPECT_EQ(placed->moduleOrder[index - 1], entry.expectedPredecessor) << entry.name;
  }

  // Every module is on the right, so nothing on the left can be followed.
  DesktopLayoutPreset allRight{{}, sidesWith({}), desktopModuleAllCases()};
  const auto alone = placingModule(allRight, weather, left);
  ASSERT_TRUE(alone);
  EXPECT_EQ(alone->moduleOrder.last(), weather) << "no module on the left: the end of the whole order";

  // No result means that there is nothing to apply, either because the module already stands there
  // visibly or because it is never offered.
  EXPECT_FALSE(placingModule(sampleLayout(), clock, left)) << "already shown there";
  EXPECT_FALSE(placingModule(sampleLayout(), rorirEvizar, left)) << "never offered";
}

TEST(ModulePlacementTest, ColumnArrangementsMustNameEachVisibleModuleOnce) {
  using enum DesktopColumnArrangementError;
  struct Refused {
    const char* name;
    DesktopColumnArrangement columns;
    DesktopColumnArrangementError error;
  };
  // The sample shows clock, weather and calendar. The last case names exactly these three, but the
  // clock twice, so it must be reported as a repeat and not as a difference from the visible
  // modules.
  const std::vector<Refused> refused{
      {"a visible module left out", {{left, {clock}}, {right, {calendar}}}, modulesDifferFromVisible},
      {"a hidden module named", {{left, {clock, weather, moon}}, {right, {calendar}}}, modulesDifferFromVisible},
      {"rorirEvizar named", {{left, {clock, weather, rorirEvizar}}, {right, {calendar}}}, modulesDifferFromVisible},
      {"a module named twice", {{left, {clock, weather}}, {right, {calendar, clock}}}, repeatedModule},
  };
  for (const auto& entry : refused) {
    const auto result = arrangingColumns(sampleLayout(), entry.columns);
    ASSERT_FALSE(result) << entry.name;
    EXPECT_EQ(result.error(), entry.error) << entry.name;
    EXPECT_FALSE(message(result.error()).empty());
  }

  struct Accepted {
    const char* name;
    DesktopColumnArrangement columns;
  };
  // Each arrangement names the three visible modules exactly once; only their sides and order
  // vary.
  const std::vector<Accepted> accepted{
      {"swapped within a column and across", {{left, {calendar, clock}}, {right, {weather}}}},
      {"an empty left column", {{left, {}}, {right, {weather, calendar, clock}}}},
      {"an absent left column", {{right, {calendar, clock, weather}}}},
  };
  for (const auto& entry : accepted) {
    const auto result = arrangingColumns(sampleLayout(), entry.columns);
    ASSERT_TRUE(result) << entry.name;
    EXPECT_EQ(result->visibleModules, sampleLayout().visibleModules) << entry.name;
    // Hidden modules are not part of an arrangement but must stay in the order, or they would be
    // lost for later placements.
    EXPECT_EQ(result->moduleOrder.size(), desktopModuleAllCases().size()) << entry.name;
    for (auto side : {left, right}) {
      // at() throws for an absent key, so an absent column is turned into an empty one before the
      // comparison.
      const auto given = entry.columns.contains(side) ? entry.columns.at(side) : DesktopModuleOrder();
      EXPECT_EQ(column(*result, side), given) << entry.name << " " << rawValue(side);
      // Each column stands together in the order.
      if (!given.isEmpty()) {
        const auto first = result->moduleOrder.indexOf(given.first());
        EXPECT_EQ(result->moduleOrder.mid(first, given.size()), given) << entry.name;
      }
    }
  }
}

TEST(ModulePlacementTest, ShowingASetShowsExactlyItsOfferedKindsAndKeepsTheRest) {
  const auto base = sampleLayout();
  // Weather and calendar are missing from the set and become hidden, the moon becomes visible and
  // rorirEvizar is ignored. Sides and order stay, so a module shown again later returns to its old
  // place.
  const auto shown = showingModules(base, {moon, rorirEvizar, clock});
  EXPECT_EQ(shown.visibleModules, (DesktopModuleSet{clock, moon}));
  EXPECT_EQ(shown.moduleSides, base.moduleSides);
  EXPECT_EQ(shown.moduleOrder, base.moduleOrder);
  EXPECT_TRUE(showingModules(base, {}).visibleModules.empty());
}

TEST(GraphemeTextTest, CountsAndCutsUserPerceivedCharacters) {
  // Four emoji with three joiners: 11 UTF-16 units that count as one character.
  const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
  // A flag is a pair of regional indicators. Thirty flags in a row are 60 indicators, which must
  // be grouped two by two from the start.
  const QString flag = QString::fromUtf8("\U0001F1EF\U0001F1F5");
  const QString accented = QStringLiteral("e\u0301");
  const QString thumbsUp = QString::fromUtf8("\U0001F44D\U0001F3FD");  // with a skin tone
  struct Case {
    const char* name;
    QString unit;  // one user-perceived character
  };
  const std::vector<Case> cases{
      {"letter", QStringLiteral("a")},
      {"combining mark", accented},
      {"two combining marks", QStringLiteral("o\u0308\u0304")},
      {"joined emoji", family},
      {"flag", flag},
      {"emoji with modifier", thumbsUp},
      {"Hangul syllable from jamo", QStringLiteral("\u1100\u1161\u11A8")},
  };
  for (const auto& entry : cases) {
    EXPECT_EQ(graphemeCount(entry.unit), 1) << entry.name;
    // Repeating the unit tests the borders between equal neighbours as well, where a wrong rule
    // would join two characters or split one.
    const QString thirty = entry.unit.repeated(30);
    EXPECT_EQ(graphemeCount(thirty), 30) << entry.name;
    EXPECT_EQ(graphemePrefix(thirty, 24), entry.unit.repeated(24)) << entry.name;
  }

  const QString mixed = QStringLiteral("ab") + family + accented + flag;
  // The characters are a, b, the family, the accented letter and the flag. A prefix of three
  // therefore ends after the whole family.
  EXPECT_EQ(graphemeCount(mixed), 5);
  EXPECT_EQ(graphemePrefix(mixed, 3), QStringLiteral("ab") + family);
  // A limit beyond the length gives the whole text, and a limit of zero or an empty text gives an
  // empty string.
  EXPECT_EQ(graphemePrefix(mixed, 99), mixed);
  EXPECT_EQ(graphemePrefix(mixed, 0), QString());
  EXPECT_EQ(graphemePrefix(QString(), 5), QString());
  EXPECT_EQ(graphemeCount(QString()), 0);

  // A bound in UTF-16 units keeps a surrogate pair whole or leaves it out.
  const QString pairs = QString::fromUtf8("a\U0001F600b");  // a, one pair, b
  // The text has 4 units: one for a, two for the pair and one for b. A limit of 2 would fall
  // inside the pair, so only a is kept; 3 takes the pair in whole, and 9 exceeds the length and
  // keeps everything.
  const struct {
    qsizetype limit;
    QString kept;
  } bounds[] = {{0, {}},
                {1, QStringLiteral("a")},
                {2, QStringLiteral("a")},
                {3, QString::fromUtf8("a\U0001F600")},
                {9, pairs}};
  for (const auto& [limit, kept] : bounds) EXPECT_EQ(unitPrefix(pairs, limit), kept) << limit;
}

}  // namespace
