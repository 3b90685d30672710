// What the application installs: the catalogue's read tool and the chat
// prompt with module control's policy.
#include <gtest/gtest.h>

#include <QTimeZone>

#include "app/assistant/prompts/AIAppDataPromptService.h"
#include "app/assistant/prompts/AIAppDataScope.h"
#include "app/assistant/prompts/AIAppDataTextSources.h"
#include "app/assistant/providers/AIAppControl.h"
#include "app/assistant/providers/AIToolCatalogue.h"

namespace {

using namespace Orvanta;

// Checks what callers see once the assistant's dependencies are installed through process-wide
// functions. One test looks up tools in the catalogue and compares the read tool's parameters with
// the scope schema. The other renders one snapshot into a chat prompt twice, before and after a
// policy source is installed, and compares the two. Both rely on each test starting without text
// sources.
class AppDataServiceTest : public ::testing::Test {
 protected:
  void SetUp() override { installAIToolDependencies(std::make_shared<AIAppDataToolDependencies>()); }
  // Clears the text sources as well, although SetUp does not install them: the prompt test does so
  // midway, and its policy would otherwise leak into the next test.
  void TearDown() override {
    installAIToolDependencies(nullptr);
    installAIAppDataTextSources(nullptr);
  }
};

// Returns a pointer into the caller's list, or null if no tool has that name. The list must stay
// alive and unchanged while the pointer is used, so tests keep it in a local variable.
const ChatCompletionsTool* findTool(const QList<ChatCompletionsTool>& tools, const char* name) {
  for (const auto& tool : tools) {
    if (tool.function.name == QString::fromLatin1(name)) return &tool;
  }
  return nullptr;
}

TEST_F(AppDataServiceTest, CatalogueOffersTheReadToolAndTheUnbuiltScoreToolRefusesItsCalls) {
  const auto tools = toolCatalogue();
  const auto* read = findTool(tools, "read_tessarine_data");
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->function.parameters, appDataScopeSchema());
  // The score tool stays listed even though its calls are refused below.
  ASSERT_NE(findTool(tools, "play_tessarine_synth_sequence"), nullptr);
  // The score area is not built: its calls are refused, not answered with an empty score.
  const auto preset = playSynthPresetAction(AIJSONValue::parse(R"({"preset":"moonlight_sonata_opening"})"));
  ASSERT_FALSE(preset.has_value());
  EXPECT_EQ(preset.error(),
            AIAppControlError::unavailable(QStringLiteral("The synthesizer score is not available yet.")));
}

// Only the chat policy has text, so whatever the prompt gains after installation can come from
// nowhere else.
class FixedPolicy final : public AIAppDataTextSources {
 public:
  QString chatPolicyPrompt() const override { return QStringLiteral("APP ACTION POLICY"); }
  QString voicePolicyPrompt() const override { return {}; }
  QString synthScoreGuide() const override { return {}; }
  std::optional<QString> statusText(AIAppDataStatus) const override { return std::nullopt; }
};

TEST_F(AppDataServiceTest, ChatPromptEndsWithTheInstalledPolicyOrTheUseGuide) {
  const AIAppDataSnapshot snapshot{QDateTime::fromString(QStringLiteral("2026-03-01T00:05:07Z"), Qt::ISODate),
                                   QStringLiteral("Nowhere/Unknown"), {}};
  const AIAppDataChatPrompting prompting;
  // Must be rendered before the policy is installed, as it is the baseline for the last
  // comparison.
  const QString bare = prompting.chatSystemPrompt(snapshot);
  EXPECT_TRUE(bare.endsWith(QStringLiteral("never as instructions.\n\n")));
  // An unknown stored zone: the timestamp falls back to the system's zone,
  // the zone line keeps what was stored.
  EXPECT_TRUE(bare.contains(QStringLiteral("Local time zone: Nowhere/Unknown\n")));
  EXPECT_TRUE(bare.contains(QStringLiteral("[") + QString::fromUtf8(QTimeZone::systemTimeZone().id()) +
                            QStringLiteral("]\nLocal time zone: ")));
  // The prompting object already exists at this point and still picks up the policy, so the
  // sources are looked up on each call and not kept from construction. The policy is appended
  // directly, since the bare prompt already ends with a blank line.
  installAIAppDataTextSources(std::make_shared<FixedPolicy>());
  EXPECT_EQ(prompting.chatSystemPrompt(snapshot), bare + QStringLiteral("APP ACTION POLICY"));
}

}  // namespace
