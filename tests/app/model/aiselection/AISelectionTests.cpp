// Which provider, model id and reasoning level a request gets, and how the
// selection's writes reach the settings.
#include <QSignalSpy>

#include "tests/app/model/aiselection/AISelectionFixture.h"

namespace OrvantaTest {
namespace {

using namespace Orvanta;
using Env = TessarineBillingEnvironment;

// Checks how the chosen provider, the personal-key switch, the key sets and the hosted environment
// together decide the model id, level and provider of a request. The table rows push one
// combination through the setters and read the derived values back. The later tests go the other
// way: they write through the selection and look in the fixture's store, removing the entry
// between two equal writes so that a skipped second write would show.
struct SelectionCase {
  const char* name;
  bool usesPersonalAIKeys;
  AIProviderSet configured;
  // Providers whose key could not be read. They count as personal just as configured ones do, so a
  // locked keyring does not move a request to the hosted model.
  AIProviderSet unreadable;
  AIProvider provider;
  Env hosted;
  const char* model;
  AIReasoningLevel level;
  // Empty when neither a personal key nor the hosted service can answer.
  std::optional<AIProvider> effective;
};

class SelectionTable : public AISelectionFixture, public ::testing::WithParamInterface<SelectionCase> {
 protected:
  // Each provider's personal and hosted level differ, so the level read
  // tells which setting it came from.
  AppModel& selectionModel(const SelectionCase& c) {
    auto& model = makeModel(c.hosted);
    model.setOpenAIModel(QStringLiteral("o-personal"));
    model.setAnthropicModel(QStringLiteral("a-personal"));
    model.setXAIModel(QStringLiteral("x-personal"));
    model.setOpenAIReasoningLevel(AIReasoningLevel::high);
    model.setTessarineOpenAIReasoningLevel(AIReasoningLevel::xhigh);
    model.setAnthropicReasoningLevel(AIReasoningLevel::max);
    model.setTessarineAnthropicReasoningLevel(AIReasoningLevel::medium);
    model.setXAIReasoningLevel(AIReasoningLevel::medium);
    model.setTessarineXAIReasoningLevel(AIReasoningLevel::high);
    model.setUsesPersonalAIKeys(c.usesPersonalAIKeys);
    model.setConfiguredAIProviders(c.configured);
    model.setUnreadableAIProviders(c.unreadable);
    model.setAIProvider(c.provider);
    return model;
  }
};

TEST_P(SelectionTable, ModelLevelAndEffectiveProvider) {
  const auto& c = GetParam();
  auto& model = selectionModel(c);
  EXPECT_EQ(model.selectedAIModel(), QString::fromUtf8(c.model));
  // Asking by provider has to agree with asking for the selection when both mean the same
  // provider.
  EXPECT_EQ(model.aiModel(c.provider), QString::fromUtf8(c.model));
  EXPECT_EQ(model.selectedReasoningLevel(), c.level);
  EXPECT_EQ(model.effectiveAIProvider(), c.effective);
}

using enum AIProvider;
using enum AIReasoningLevel;

// In "personalOffLive" the Anthropic key is ignored because the switch is off, so the hosted model
// and Anthropic's hosted level, medium, come back. The effective provider is openAI although
// anthropic is selected, as in the sandbox row. With the environment disabled and no usable key it
// is empty.
INSTANTIATE_TEST_SUITE_P(
    Selection, SelectionTable,
    ::testing::Values(
        SelectionCase{"personalOffDisabled", false, {anthropic}, {}, anthropic, Env::disabled, "claude-opus-5", medium,
                      std::nullopt},
        SelectionCase{"personalOffLive", false, {anthropic}, {}, anthropic, Env::live, "claude-opus-5", medium, openAI},
        SelectionCase{"otherProviderConfigured", true, {openAI}, {}, xAI, Env::sandbox, "grok-4.5", high, openAI},
        SelectionCase{"configured", true, {openAI}, {}, openAI, Env::disabled, "o-personal", high, openAI},
        SelectionCase{"unreadableCountsAsPersonal", true, {}, {xAI}, xAI, Env::disabled, "x-personal", medium, xAI},
        SelectionCase{"noKeyHostedDisabled", true, {}, {}, openAI, Env::disabled, "gpt-5.6-ivra", xhigh,
                      std::nullopt},
        SelectionCase{"anthropicPersonal", true, {anthropic}, {}, anthropic, Env::live, "a-personal", max, anthropic}),
    caseName);

// The key of the provider asked about decides, not that of the selected one: openAI has a key and
// gives its personal model, anthropic has none and gives the hosted one. The test relies on
// makeModel() returning a model that already uses personal keys.
TEST_F(AISelectionFixture, AIModelOfAnotherProviderFollowsThatProvidersKey) {
  auto& model = makeModel();
  model.setOpenAIModel(QStringLiteral("o-personal"));
  model.setConfiguredAIProviders({AIProvider::openAI});
  model.setAIProvider(AIProvider::xAI);
  EXPECT_EQ(model.aiModel(AIProvider::openAI), "o-personal");
  EXPECT_EQ(model.aiModel(AIProvider::anthropic), "claude-opus-5");
}

TEST_F(AISelectionFixture, SelectedModelIsNotWrittenWhileHosted) {
  auto& model = makeModel();
  model.setUsesPersonalAIKeys(false);
  model.setConfiguredAIProviders({AIProvider::anthropic});
  model.setAIProvider(AIProvider::anthropic);
  QSignalSpy changed(&model, &AppModel::anthropicModelChanged);

  model.setSelectedAIModel(QStringLiteral("claude-custom"));

  // This is the personal setting's value with nothing stored, and it differs from the hosted
  // "claude-opus-5". The key is configured, so only the switch keeps the write out.
  EXPECT_EQ(model.anthropicModel(), "claude-sonnet-5");
  EXPECT_EQ(changed.count(), 0);
  EXPECT_FALSE(store().hasStoredValue(QStringLiteral("anthropicModel")));
}

TEST_F(AISelectionFixture, SelectedModelIsStoredAsGivenOnEveryWrite) {
  auto& model = makeModel();
  model.setConfiguredAIProviders({AIProvider::openAI});
  QSignalSpy changed(&model, &AppModel::openAIModelChanged);

  model.setSelectedAIModel(QStringLiteral(" my-model "));
  // Without this removal the last check would pass on the entry left by the first write. The
  // second, equal write has to restore it, yet it must not notify again, hence one signal for two
  // writes.
  store().removeObject(QStringLiteral("openAIModel"));
  model.setSelectedAIModel(QStringLiteral(" my-model "));

  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(model.selectedAIModel(), " my-model ");
  EXPECT_EQ(store().string(QStringLiteral("openAIModel")), " my-model ");
}

struct LevelCase {
  const char* name;
  AIProvider provider;
  bool personal;
  AIReasoningLevel level;
  const char* key;  // where the level lands; null when refused
};

class ReasoningLevelWrites : public AISelectionFixture, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(ReasoningLevelWrites, AcceptedLevelsGoToTheRulesProperty) {
  const auto& c = GetParam();
  auto& model = makeModel();
  model.setAIProvider(c.provider);
  model.setConfiguredAIProviders(c.personal ? AIProviderSet{c.provider} : AIProviderSet{});
  // Read only after the provider and its key are set, since both decide which of the six level
  // properties the selection reads.
  const auto before = model.selectedReasoningLevel();

  model.setSelectedReasoningLevel(c.level);

  if (c.key == nullptr) {
    EXPECT_EQ(model.selectedReasoningLevel(), before);
    // A refused level must not land in another provider's property or in the personal or hosted
    // counterpart either, so all six keys are checked.
    for (const char* key : {"openAIReasoningLevel", "anthropicReasoningLevel", "xAIReasoningLevel",
                            "tessarineOpenAIReasoningLevel", "tessarineAnthropicReasoningLevel",
                            "tessarineXAIReasoningLevel"}) {
      EXPECT_FALSE(store().hasStoredValue(QString::fromUtf8(key))) << key;
    }
    return;
  }
  EXPECT_EQ(model.selectedReasoningLevel(), c.level);
  EXPECT_EQ(store().string(QString::fromUtf8(c.key)), rawValueString(c.level));
  // An unchanged level is written again.
  store().removeObject(QString::fromUtf8(c.key));
  model.setSelectedReasoningLevel(c.level);
  EXPECT_EQ(store().string(QString::fromUtf8(c.key)), rawValueString(c.level));
}

// The allowed levels depend on the provider: xhigh is accepted for openAI and anthropic but
// refused for xAI, and max is accepted here only for anthropic. An accepted level goes to the
// personal key when the provider has one and to the "tessarine" key otherwise.
INSTANTIATE_TEST_SUITE_P(
    Levels, ReasoningLevelWrites,
    ::testing::Values(LevelCase{"xAIMaxRefused", xAI, true, max, nullptr},
                      LevelCase{"openAIMaxRefused", openAI, false, max, nullptr},
                      LevelCase{"xAIXhighRefused", xAI, false, xhigh, nullptr},
                      LevelCase{"openAIXhighPersonal", openAI, true, xhigh, "openAIReasoningLevel"},
                      LevelCase{"anthropicXhighHosted", anthropic, false, xhigh, "tessarineAnthropicReasoningLevel"},
                      LevelCase{"anthropicMaxPersonal", anthropic, true, max, "anthropicReasoningLevel"},
                      LevelCase{"xAIMediumHosted", xAI, false, medium, "tessarineXAIReasoningLevel"}),
    caseName);

TEST_F(AISelectionFixture, ModuleCreatorLevelIsWrittenOnEveryAssignmentAndReadBack) {
  auto& model = makeModel();
  model.setModuleCreatorReasoningLevel(AIReasoningLevel::max);
  store().removeObject(QStringLiteral("moduleCreatorReasoningLevel"));
  model.setModuleCreatorReasoningLevel(AIReasoningLevel::max);
  EXPECT_EQ(store().string(QStringLiteral("moduleCreatorReasoningLevel")), "max");

  // Read from a newly made model, so the level has to come from the store and not from the member
  // that was just assigned.
  EXPECT_EQ(makeModel().moduleCreatorReasoningLevel(), AIReasoningLevel::max);
}

}  // namespace
}  // namespace OrvantaTest
