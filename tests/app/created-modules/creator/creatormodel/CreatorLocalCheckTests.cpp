// The local check run in its scratch library: stages, behaviour checks,
// persistence, the render matrix, cancellation and the clean-up.
#include "app/created-modules/creator/ModuleLocalTest.h"
#include "app/created-modules/creator/ModuleRecipeSamples.h"
#include "app/created-modules/programs/ModuleProgramSectionCheck.h"
#include "app/created-modules/programs/ModuleWorld.h"
#include "app/created-modules/creator/creatormodel/CreatorModelFixture.h"

namespace OrvantaTest {
namespace {

using Orvanta::ModuleCreatorError;
using Orvanta::ModuleLocalTestRender;
using Orvanta::ModuleRecipe;
using Result = std::expected<void, ModuleCreatorError>;

// Runs runModuleLocalTest to its end and records what it reports and renders. The lists grow over
// successive runs, so a test that counts entries after a second run clears them first.
class LocalCheckRun : public CreatorModelFixture {
 protected:
  void SetUp() override {
    // Must exist before scratchFolders() is called: directory_iterator throws on a missing folder.
    fs::create_directories(temporary());
    Orvanta::installModuleProgramChecks(environment.checks);
    environment.temporaryFolder = temporary();
    environment.renderPreview = [this](const ModuleRecipe& recipe, const ModuleLocalTestRender& render) {
      renders.push_back(render);
      rendered.append(recipe);
      // The run's scratch library exists while it renders.
      scratchSeen = scratchFolders() == 1;
      // Called after the render is recorded, so the size a hook sees includes the current one.
      if (onRender) onRender();
      return drawable;
    };
  }
  fs::path temporary() const { return folder().parent_path() / "tmp"; }
  int scratchFolders() const {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(temporary()))
      if (entry.path().filename().string().starts_with("module-check-")) ++count;
    return count;
  }
  Result run(const ModuleRecipe& recipe, std::optional<QString> failStage = std::nullopt) {
    Orvanta::ModuleCreatorModel::StageReporter reporter =
        [this, failStage](QString stage) -> QCoro::Task<Result> {
      // Recorded before the failure is returned, so a stage that fails is in the list too.
      stages.append(stage);
      if (stage == failStage) co_return std::unexpected(ModuleCreatorError::invalid(QStringLiteral("Report not stored.")));
      co_return Result{};
    };
    // Each run copies the environment as it stands, so a checkWorld set between runs counts from
    // the next one. The render callback holds the fixture's pointer instead, and reads drawable
    // and onRender at the moment of each render.
    auto environmentCopy = std::make_shared<const Orvanta::ModuleLocalTestEnvironment>(environment);
    return finish(Orvanta::runModuleLocalTest(recipe, reporter, stop.get_token(), environmentCopy));
  }
  QString failure(const Result& result) { return result ? QString() : result.error().message; }

  Orvanta::ModuleLocalTestEnvironment environment;
  std::vector<ModuleLocalTestRender> renders;
  QList<ModuleRecipe> rendered;
  QStringList stages;
  bool drawable = true;
  bool scratchSeen = false;
  std::function<void()> onRender;
  // A requested stop cannot be taken back, so a run after a cancelled one in the same test would
  // start out cancelled.
  std::stop_source stop;
};

const QStringList allStages = {QStringLiteral("validation"), QStringLiteral("storage and interactions"),
                               QStringLiteral("native rendering")};

TEST_F(LocalCheckRun, APassingRecipeGoesThroughEveryStageAndRender) {
  const auto recipe = Orvanta::sampleRecipe(0);
  EXPECT_EQ(failure(run(recipe)), QString());
  EXPECT_EQ(stages, allStages);
  // Fatal, since front(), back() and renders[3] below need a filled list.
  ASSERT_EQ(renders.size(), 24u);
  EXPECT_TRUE(scratchSeen);
  EXPECT_EQ(renders.front().fontScale, 0.88);
  EXPECT_TRUE(renders.front().compact);
  EXPECT_EQ(renders[3].dark, true);
  EXPECT_EQ(renders.back().width, 1100);
  EXPECT_EQ(renders.back().fontScale, 1.36);
  EXPECT_EQ(renders.back().height, 600);
  EXPECT_EQ(rendered.first(), recipe);
  EXPECT_EQ(scratchFolders(), 0);
  // The user's library was never touched.
  EXPECT_FALSE(exists("library.json"));
}

TEST_F(LocalCheckRun, FailuresEndTheRunAndRemoveTheScratchLibrary) {
  auto invalid = Orvanta::sampleRecipe(0);
  // Without components the recipe is refused in the first stage, so the later two are not
  // reported.
  invalid.components.clear();
  EXPECT_FALSE(run(invalid));
  EXPECT_EQ(stages, QStringList{QStringLiteral("validation")});

  stages.clear();
  EXPECT_EQ(failure(run(Orvanta::sampleRecipe(1), QStringLiteral("storage and interactions"))),
            QStringLiteral("Report not stored."));
  EXPECT_EQ(scratchFolders(), 0);

  drawable = false;
  EXPECT_EQ(failure(run(Orvanta::sampleRecipe(1))), QStringLiteral("Native preview could not render."));
  // Put back, or the next run would end on the render failure instead of reaching its fifth
  // render.
  drawable = true;

  // Emptied so that a size of 5 means the fifth render of the coming run; the stop asked for there
  // must keep the sixth from starting.
  renders.clear();
  onRender = [this] {
    if (renders.size() == 5) stop.request_stop();
  };
  EXPECT_EQ(failure(run(Orvanta::sampleRecipe(1))), ModuleCreatorError::cancelled().message);
  EXPECT_EQ(renders.size(), 5u);
  EXPECT_EQ(scratchFolders(), 0);
}

TEST_F(LocalCheckRun, InteractiveFaultsCarryTheCorrectablePrefix) {
  auto recipe = Orvanta::sampleRecipe(6);  // the price calculator
  EXPECT_EQ(failure(run(recipe)), QString());
  // A reference into the recipe, so the rule added below is part of what the second run gets.
  auto& program = *recipe.components[0].program;
  const auto button = program["buttons"][0]["id"].get<std::string>();
  const Json zero{{"variable", ""}, {"value", 0}};
  // On a press of a button the sample already has, the rule divides total by 0. The unchanged
  // sample passed above, so the failure comes from this rule.
  program["rules"].insert(program["rules"].begin(), Json{{"event", "button:" + button}, {"lhs", zero}, {"comparison", "always"},
                                                         {"rhs", zero}, {"target", "total"}, {"operation", "divide"},
                                                         {"operand", zero}});
  EXPECT_EQ(failure(run(recipe)), QStringLiteral("Interactive check: Division by zero. Reset to continue."));
  EXPECT_EQ(scratchFolders(), 0);
}

TEST_F(LocalCheckRun, WorldsWithoutTheirSimulationAreNotPassedUnchecked) {
  const auto world = Orvanta::worldSampleRecipe();
  EXPECT_EQ(failure(run(world)), QStringLiteral("Native world simulation failed numeric checks."));
  int simulated = 0;
  // An empty optional means no fault was found. The run above, before this callback was set, had
  // to fail rather than skip the simulation.
  environment.checkWorld = [&simulated](const Json&) {
    ++simulated;
    return std::optional<ModuleCreatorError>{};
  };
  EXPECT_EQ(failure(run(world)), QString());
  EXPECT_EQ(simulated, 1);
}

TEST_F(LocalCheckRun, CountersAndChecklistsAreExercisedInTheScratchLibrary) {
  // A counter at its maximum and a checklist: the run still passes, and the
  // persistence comparison sees the exercised values on both sides.
  ModuleRecipe recipe = Orvanta::sampleRecipe(0);
  ModuleRecipe::Component count(u"counter", 3);
  count.id = QStringLiteral("count");
  count.title = QStringLiteral("Count");
  count.value = 3;
  recipe.components.prepend(count);
  EXPECT_EQ(failure(run(recipe)), QString());
  // The extra counter adds no renders: the number is the same 24 as for the sample alone.
  EXPECT_EQ(renders.size(), 24u);
}

}  // namespace
}  // namespace OrvantaTest
