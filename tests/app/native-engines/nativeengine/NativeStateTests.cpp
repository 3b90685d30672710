// Saved engine states: the digest that binds them to a definition, their
// checks, their coding, and a stale one dropped as the library loads.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/created-modules/creator/ModuleCreatorStorage.h"
#include "app/native-engines/ModuleNativeEngineSamples.h"
#include "app/native-engines/ModuleNativeState.h"
#include "app/created-modules/programs/ModuleProgramSectionCheck.h"
#include "app/synth/sound-design/SynthSoundDesignCoding.h"
#include "core/JSONWriter.h"

namespace Orvanta {
namespace {

using Json = nlohmann::json;

// Turns a validation result into text: success gives an empty string, so the tests compare both
// outcomes with one EXPECT_EQ and a mismatch prints the message.
std::string message(const std::expected<void, ModuleCreatorError>& result) {
  return result ? std::string() : result.error().message.toStdString();
}

// Builds a state that fits the definition: its digest, its parameters and one value per behavior
// variable, in declaration order. The tests start from this and break one thing at a time.
ModuleNativeState stateFor(const ModuleNativeEngine& definition) {
  ModuleNativeState state;
  // The digest is dereferenced unchecked, so the definition passed in must be one that can be
  // digested.
  state.sourceDigest = *ModuleNativeState::digest(definition);
  state.parameters = definition.parameters;
  // A definition without behavior leaves the values empty.
  if (definition.behavior)
    for (const auto& variable : definition.behavior->variables) state.values.push_back(variable.value);
  return state;
}

QByteArray bytes(const nlohmann::ordered_json& value) {
  return QByteArray::fromStdString(*KestrelwoodCore::writeJSON(value));
}

// Encodes a sound and, when asked, pads it with trailing spaces. JSON ignores them, so the byte
// count grows while the sound stays the same: soundOf(100, 1, 32'768) is exactly 32,768 bytes. A
// paddedTo below the encoded size changes nothing.
QByteArray soundOf(double tuning, double brightness, qsizetype paddedTo = 0) {
  SynthParameters sound;
  sound.tuningCents = tuning;
  sound.brightness = brightness;
  QByteArray out = bytes(encodeJSON(sound));
  if (paddedTo > out.size()) out.append(QByteArray(paddedTo - out.size(), ' '));
  return out;
}

// Encodes a JSON array of identical default setups, so the count is the only thing that can make
// it invalid.
QByteArray vehiclesOf(int count) {
  nlohmann::ordered_json setups = nlohmann::ordered_json::array();
  for (int i = 0; i < count; ++i) setups.push_back(encodeJSON(Rally::RallySetup{}));
  return bytes(setups);
}

TEST(NativeState, TheDigestIsTheStoredContract) {
  // Fixed bytes: a change to the definition's coding or the writer would
  // orphan every state users have saved.
  EXPECT_EQ(*ModuleNativeState::digest(nativeEngineSample(QStringLiteral("racing"))),
            "76a7b19bca60f15e1659f8f694b65eb38fe1d3969989f322b83130f9bfa4b689");
  EXPECT_EQ(*ModuleNativeState::digest(nativeEngineSample(QStringLiteral("instrument"))),
            "3009e5b83e216f66aea6be835f61d1de4fb5c4cc1f45534b1695a0e7a5a33ad6");

  const auto definition = nativeEngineSample(QStringLiteral("instrument"));
  const auto state = stateFor(definition);
  EXPECT_EQ(message(state.validate(definition)), "");
  // Each copy differs from the definition in one place: a parameter, a control or a variable's
  // maximum. stateFor stores neither controls nor maxima, so for the last two the digest is all
  // that tells the definitions apart.
  auto changedValue = definition;
  changedValue.parameters.push_back({"gain", 0.5});
  auto extraControl = definition;
  extraControl.controls.push_back({"gain", "Gain", "gain"});
  auto changedVariable = definition;
  changedVariable.behavior->variables[0].maximum = 0.9;
  for (const auto& other : {changedValue, extraControl, changedVariable})
    EXPECT_EQ(message(state.validate(other)), stateMismatchMessage);
}

TEST(NativeState, ChecksRefuseWhatDoesNotFit) {
  const auto instrument = nativeEngineSample(QStringLiteral("instrument"));
  const auto racing = nativeEngineSample(QStringLiteral("racing"));
  // One row: the definition to fit, a change made to a fitting state, and the expected message,
  // where an empty one means the state is accepted. The pointer refers to a local above, which
  // outlives the table.
  struct Case {
    const char* name;
    const ModuleNativeEngine* definition;
    std::function<void(ModuleNativeState&)> change;
    std::string message;
  };
  const std::string mismatch(stateMismatchMessage);
  // No row touches the digest, so each refusal comes from a later check. Limits are tested from
  // both sides: a value of 1 passes and 1.000001 fails, 32,768 bytes pass and 32,769 fail. The
  // oversized sound holds values that are in range, leaving its size as the only fault. The "value
  // missing" row needs the racing sample to declare at least one variable, since it calls
  // pop_back.
  const Case cases[] = {
      {"33 parameters", &racing, [](auto& s) { s.parameters.assign(33, {"mass", 900}); }, mismatch},
      {"repeated id", &racing, [](auto& s) { s.parameters = {{"mass", 900}, {"mass", 901}}; }, mismatch},
      {"value missing", &racing, [](auto& s) { s.values.pop_back(); }, mismatch},
      {"unknown parameter", &racing, [](auto& s) { s.parameters.push_back({"cutoff", 0.5}); },
       std::string(invalidNativeMessage)},
      {"stage", &racing, [](auto& s) { s.preset = "canyon"; }, ""},
      {"stage by another name", &racing, [](auto& s) { s.preset = "Canyon"; }, "Invalid saved race stage."},
      {"stage on an instrument", &instrument, [](auto& s) { s.preset = "canyon"; }, "Invalid saved race stage."},
      {"value at its maximum", &instrument, [](auto& s) { s.values = {1}; }, ""},
      {"value past its maximum", &instrument, [](auto& s) { s.values = {1.000001}; }, "Invalid saved behavior state."},
      {"sound of 32768 bytes", &instrument, [](auto& s) { s.sound = soundOf(100, 1, 32'768); }, ""},
      {"sound of 32769 bytes", &instrument, [](auto& s) { s.sound = soundOf(0, 0, 32'769); },
       "Sound state exceeds its budget."},
      {"sound on a race", &racing, [](auto& s) { s.sound = soundOf(0, 0); }, "Sound state exceeds its budget."},
      {"tuning -100", &instrument, [](auto& s) { s.sound = soundOf(-100, 0); }, ""},
      {"tuning 100.5", &instrument, [](auto& s) { s.sound = soundOf(100.5, 0); }, "Invalid saved sound."},
      {"brightness 1.01", &instrument, [](auto& s) { s.sound = soundOf(0, 1.01); }, "Invalid saved sound."},
      {"two vehicles", &racing, [](auto& s) { s.vehicle = vehiclesOf(2); }, ""},
      {"one vehicle", &racing, [](auto& s) { s.vehicle = vehiclesOf(1); }, "Invalid saved vehicles."},
      {"three vehicles", &racing, [](auto& s) { s.vehicle = vehiclesOf(3); }, "Invalid saved vehicles."},
      {"vehicles on an instrument", &instrument, [](auto& s) { s.vehicle = vehiclesOf(2); }, "Invalid saved vehicle."},
  };
  for (const auto& c : cases) {
    // A fresh state for each row keeps one change from leaking into the next.
    auto state = stateFor(*c.definition);
    c.change(state);
    EXPECT_EQ(message(state.validate(*c.definition)), c.message) << c.name;
  }
  // Bytes that do not parse must come back as an error result; the wording is left open here.
  auto notJSON = stateFor(racing);
  notJSON.vehicle = QByteArray("not json");
  EXPECT_FALSE(notJSON.validate(racing));
}

TEST(NativeState, CodingWritesBytesAsBase64AndLeavesAbsentFieldsOut) {
  auto state = stateFor(nativeEngineSample(QStringLiteral("racing")));
  // Encoded before the optional fields are set, and reused below as the smallest valid object to
  // edit.
  Json plain = encodeJSON(state);
  EXPECT_FALSE(plain.contains("sound") || plain.contains("vehicle") || plain.contains("preset"));
  state.vehicle = vehiclesOf(2);
  state.preset = "forest";
  const Json full = encodeJSON(state);
  EXPECT_EQ(full["vehicle"], state.vehicle->toBase64().toStdString());
  // The round trip compares whole states, so the decoder must also undo the base64.
  EXPECT_EQ(decodeModuleNativeState(full), state);
  // A null optional field and an unknown key are both tolerated, while a missing "values" is
  // refused.
  plain["sound"] = nullptr;
  plain["later"] = 1;
  EXPECT_TRUE(decodeModuleNativeState(plain));
  plain.erase("values");
  EXPECT_FALSE(decodeModuleNativeState(plain));
}

TEST(NativeState, AStaleStateIsDroppedAsTheLibraryLoads) {
  QTemporaryDir root;
  const std::filesystem::path folder = root.path().toStdString();
  ModuleRecipeSectionChecks checks;
  installModuleProgramChecks(checks);
  installModuleEngineChecks(checks);
  auto recipe = nativeEngineSampleRecipe(QStringLiteral("racing"));
  CreatedModule module;
  module.id = QUuid::createUuid();
  module.recipe = recipe;
  auto stale = nativeEngineSample(QStringLiteral("racing"));
  // Only the seed changes, so the saved parameters and values still fit the recipe and the digest
  // alone marks the state as stale.
  stale.seed = 99;  // the definition it was saved from is gone
  module.engineStates = std::map<QString, Json>{{QStringLiteral("engine"), encodeJSON(stateFor(stale))}};
  ModuleCreatorDocument document;
  document.installed = {module};
  // This copy accepts any saved state, so the stale one can reach the disk whatever the real check
  // would say about it.
  auto trusting = checks;
  trusting.nativeSavedState = [](const Json&, const Json&) { return std::optional<ModuleCreatorError>(); };
  ASSERT_TRUE(ModuleCreatorStorage(folder, trusting).saveLibrary(document));

  // A new storage object reads the same folder with the real checks. The module and its recipe
  // must survive; only the state goes.
  const auto loaded = ModuleCreatorStorage(folder, checks).loadLibrary();
  ASSERT_TRUE(loaded);
  ASSERT_EQ(loaded->installed.size(), 1);
  EXPECT_EQ(loaded->installed[0].recipe, recipe);
  // No map and an empty map both count as dropped.
  EXPECT_TRUE(!loaded->installed[0].engineStates || loaded->installed[0].engineStates->empty());

  // A fitting state stays.
  module.engineStates = std::map<QString, Json>{
      {QStringLiteral("engine"), encodeJSON(stateFor(nativeEngineSample(QStringLiteral("racing"))))}};
  // The same module with a matching digest shows that loading does not simply discard every state.
  document.installed = {module};
  ASSERT_TRUE(ModuleCreatorStorage(folder, checks).saveLibrary(document));
  const auto kept = ModuleCreatorStorage(folder, checks).loadLibrary();
  ASSERT_TRUE(kept && kept->installed[0].engineStates);
  EXPECT_EQ(kept->installed[0].engineStates->size(), 1);
}

}  // namespace
}  // namespace Orvanta
