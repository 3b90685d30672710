// The library document's JSON form and its consistency check.
#include <gtest/gtest.h>

#include "app/created-modules/creator/ModuleLibraryCoding.h"
#include "app/created-modules/creator/ModuleRecipeSamples.h"

// Readable failures.
inline void PrintTo(const QString& text, std::ostream* out) { *out << text.toStdString(); }

namespace Orvanta {
namespace {

using Json = nlohmann::json;

// Several different faults share this one message, so each document tested against it should break
// a single rule. Otherwise a pass would not show which rule was noticed.
const QString libraryMessage = QStringLiteral("Invalid module library or more than four installed modules.");

// Each call makes a new id, so modules put into one document do not clash unless a test copies an
// id on purpose.
CreatedModule module(int sample = 0) {
  CreatedModule m;
  m.id = QUuid::createUuid();
  m.recipe = sampleRecipe(sample);
  return m;
}

// Turns the result into a message, with an empty text for a valid document. The default checks are
// empty, so tests with engine sections pass their own.
QString failure(const ModuleCreatorDocument& document, const ModuleRecipeSectionChecks& checks = {}) {
  const auto result = validate(document, checks);
  return result ? QString() : result.error().message;
}

// A recipe with a native engine, its engine section taken as it stands.
ModuleRecipe engineRecipe() {
  ModuleRecipe recipe;
  recipe.schemaVersion = 9;
  recipe.name = QStringLiteral("Engine");
  ModuleRecipe::Component engine;
  engine.id = QStringLiteral("engine");
  engine.kind = ModuleComponentKind::nativeEngine;
  engine.title = QStringLiteral("Engine");
  // A bare section is enough, because the validate function in engineChecks() accepts whatever it
  // is given. The text component beside it exists but has no engine, which the tests of misplaced
  // states need.
  engine.native = Json{{"kind", "instrument"}};
  recipe.components = {engine, ModuleRecipe::Component(u"text", 100)};
  recipe.components[1].id = QStringLiteral("note");
  recipe.components[1].title = QStringLiteral("Note");
  return recipe;
}

ModuleRecipeSectionChecks engineChecks() {
  ModuleRecipeSectionChecks checks;
  checks.native.validate = [](const Json&, std::int64_t, bool) { return std::optional<ModuleCreatorError>{}; };
  checks.nativeSavedState = [](const Json& state, const Json&) -> std::optional<ModuleCreatorError> {
    // A state passes only when it says "fits": true. One without that key counts as not fitting.
    if (state.value("fits", false)) return std::nullopt;
    return ModuleCreatorError::invalid(QStringLiteral("Invalid saved sound."));
  };
  return checks;
}

TEST(LibraryDocument, ConsistencyFailures) {
  // An empty library is valid.
  EXPECT_EQ(failure({}), QString());

  ModuleCreatorDocument wrongVersion;
  wrongVersion.version = 2;
  ModuleCreatorDocument five;
  // All five have their own ids, so only their number is wrong. The documents below likewise stay
  // within four and break one other rule each.
  for (int i = 0; i < 5; ++i) five.installed.append(module());
  ModuleCreatorDocument twins;
  twins.installed = {module(), module()};
  twins.installed[1].id = twins.installed[0].id;
  ModuleCreatorDocument strayEditing;
  strayEditing.installed = {module()};
  strayEditing.editingID = QUuid::createUuid();
  for (const auto& document : {wrongVersion, five, twins, strayEditing}) EXPECT_EQ(failure(document), libraryMessage);

  ModuleCreatorDocument four;
  for (int i = 0; i < 4; ++i) four.installed.append(module(i));
  // Four is still allowed, and the edited id names one of the installed modules.
  four.editingID = four.installed[2].id;
  EXPECT_EQ(failure(four), QString());
}

TEST(LibraryDocument, DraftIsCheckedBeforeModulesAndPreviousRecipesCount) {
  ModuleCreatorDocument document;
  document.installed = {module()};
  document.installed[0].recipe.name.clear();
  document.draft = sampleRecipe(1);
  // 2023 is no leap year, so this day does not exist. The document now has two faults, and the
  // message shows that the draft is looked at first. Once the draft is gone, the module's empty
  // name comes to light.
  document.draft->components[0].date = QStringLiteral("2023-02-29");
  EXPECT_EQ(failure(document), QStringLiteral("Countdown date must be a real YYYY-MM-DD date between 2000 and 2100."));
  document.draft.reset();
  EXPECT_EQ(failure(document), QStringLiteral("Text is empty, contains control characters, or exceeds its limit."));

  // A valid module takes the place of the nameless one, so the only fault left is in its previous
  // recipe: a speed of 5 where 4 is the most.
  document.installed[0] = module();
  document.installed[0].previous = sampleRecipe(3);
  document.installed[0].previous->components[0].maximum = 5;
  EXPECT_EQ(failure(document),
            QStringLiteral("Terrain crawler requires recipe v2, one host vehicle, and a speed limit of 1–4 m/s."));
}

TEST(LibraryDocument, EngineStates) {
  ModuleCreatorDocument document;
  document.installed = {module()};
  document.installed[0].recipe = engineRecipe();
  // emplace() makes the states present but empty, which is valid: an engine need not have a saved
  // state.
  auto& states = document.installed[0].engineStates.emplace();
  EXPECT_EQ(failure(document, engineChecks()), QString());

  states[QStringLiteral("engine")] = Json{{"fits", true}};
  EXPECT_EQ(failure(document, engineChecks()), QString());
  auto withoutStates = engineChecks();
  withoutStates.nativeSavedState = nullptr;
  EXPECT_EQ(failure(document, withoutStates), QStringLiteral("Native saved state does not match its definition."))
      << "no saved-state check: nothing unchecked passes";
  states[QStringLiteral("engine")] = Json{{"fits", false}};
  EXPECT_EQ(failure(document, engineChecks()), QStringLiteral("Invalid saved sound."));

  states[QStringLiteral("engine")] = Json{{"fits", true}};
  // Two states for one engine are refused as too many, before anyone asks whom the second belongs
  // to. The loop below keeps to a single state, so the number is right and only its key is wrong:
  // once a component without an engine, once no component at all.
  states[QStringLiteral("note")] = Json{{"fits", true}};
  EXPECT_EQ(failure(document, engineChecks()), QStringLiteral("Excess native engine state."));
  for (const char* key : {"note", "missing"}) {
    states.clear();
    states[QString::fromLatin1(key)] = Json{{"fits", true}};
    EXPECT_EQ(failure(document, engineChecks()), QStringLiteral("Orphan native engine state.")) << key;
  }
}

TEST(LibraryDocument, WritesOnlyWhatIsPresentAndReadsBackEqual) {
  ModuleCreatorDocument document;
  document.installed = {module(), module(2)};
  // Goes through text and back, so the test covers what a written document would contain and not
  // just the value in memory.
  const Json bare = Json::parse(encodeJSON(document).dump());
  for (const char* key : {"previous", "storeOrigin", "previousStoreOrigin", "engineStates", "desktopSide", "desktopBefore"})
    EXPECT_FALSE(bare["installed"][0].contains(key)) << key;
  EXPECT_FALSE(bare.contains("draft"));
  EXPECT_FALSE(bare.contains("editingID"));
  EXPECT_EQ(decodeModuleCreatorDocument(bare), document);

  document.installed[1].previous = sampleRecipe(4);
  document.installed[1].storeOrigin = ModuleStoreOrigin{QUuid::createUuid(), 7, true};
  document.installed[1].previousStoreOrigin = ModuleStoreOrigin{QUuid::createUuid(), 6, false};
  document.installed[1].desktopSide = DesktopSide::left;
  // A default DesktopModule is still a value. It has to come back as present, or the comparison at
  // the end fails.
  document.installed[1].desktopBefore = DesktopModule{};
  document.draft = sampleRecipe(1);
  document.editingID = document.installed[1].id;
  const Json full = Json::parse(encodeJSON(document).dump());
  // Ids are written in upper case without braces, though the next test shows that lower case is
  // read as well.
  EXPECT_EQ(full["editingID"], document.editingID->toString(QUuid::WithoutBraces).toUpper().toStdString());
  EXPECT_EQ(full["installed"][1]["desktopSide"], "left");
  EXPECT_EQ(decodeModuleCreatorDocument(full), document);
}

TEST(LibraryDocument, RequiredKeysAndLowerCaseIdentifiers) {
  ModuleCreatorDocument document;
  document.installed = {module()};
  Json json = Json::parse(encodeJSON(document).dump());
  json["installed"][0]["id"] = document.installed[0].id.toString(QUuid::WithoutBraces).toLower().toStdString();
  // A null is read like a missing key for this optional field.
  json["installed"][0]["desktopSide"] = nullptr;
  ASSERT_TRUE(decodeModuleCreatorDocument(json));
  EXPECT_EQ(decodeModuleCreatorDocument(json)->installed[0].id, document.installed[0].id);
  EXPECT_FALSE(decodeModuleCreatorDocument(json)->installed[0].desktopSide);

  for (const char* key : {"id", "recipe", "visible"}) {
    // Starts from the intact document each time, so exactly one required key is missing.
    Json broken = json;
    broken["installed"][0].erase(key);
    EXPECT_FALSE(decodeModuleCreatorDocument(broken)) << key;
  }
  Json noVersion = json;
  noVersion.erase("version");
  EXPECT_FALSE(decodeModuleCreatorDocument(noVersion));
  Json origin = json;
  // The origin itself is optional, but one that is present must be complete: a missing field fails
  // the whole document and is not read as no origin.
  origin["installed"][0]["storeOrigin"] = Json{{"listingID", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()}, {"revision", 3}};
  EXPECT_FALSE(decodeModuleCreatorDocument(origin)) << "modified is required";
}

}  // namespace
}  // namespace Orvanta
