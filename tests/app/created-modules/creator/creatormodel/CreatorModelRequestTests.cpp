// The two request entries (their preconditions, texts and cancellation),
// the local checks of the draft and the repair preparation.
#include "app/created-modules/creator/creatormodel/CreatorModelFixture.h"

namespace OrvantaTest {
namespace {

using Orvanta::CreatedModule;
using Orvanta::ModuleCreatorError;
using Orvanta::ModuleCreatorModel;
using Orvanta::ModuleLocalTestReport;
using Orvanta::ModuleRecipe;
using Creation = std::expected<CreatedModule, ModuleCreatorError>;

// One text covers both refusals tested here: another request is running, or the model is in safe
// mode.
const QString unavailable = QStringLiteral("Module creation is busy, loading, or paused for recovery.");
// createModule() uses this for blank and for overlong prompts alike. submitPrompt() has a
// different text for the overlong one and says nothing about a blank one.
const QString describe = QStringLiteral("Describe the module in 1–4,000 UTF-8 bytes.");

// An empty string stands for success, so a comparison with an expected message also fails when the
// creation went through.
QString failure(const Creation& result) { return result ? QString() : result.error().message; }

class CreatorRequests : public CreatorModelFixture {
 protected:
  // A creation body that installs the daily habits sample, or waits at the
  // gate when one is set.
  std::unique_ptr<ModuleCreatorModel> creatingModel() {
    // The body looks at the fixture's gate when a request runs and not when the model is made, so
    // a test may set the gate after this call.
    return loadedModel([this](ModuleCreatorModel::Dependencies& d) {
      d.requests.runCreationRequest = [this](ModuleCreatorModel& model, QString prompt, std::optional<CreatedModule> target,
                                             std::function<void(QString)> progress,
                                             std::stop_token stop) -> QCoro::Task<Creation> {
        // Recorded before anything else, so an empty list proves that a refused call never reached
        // the body.
        prompts.append(prompt);
        if (gate) {
          Gate held = *gate;
          co_await held;
        }
        // Checked after the wait and before the document is touched: a request stopped at the gate
        // ends without installing anything.
        if (stop.stop_requested())
          co_return std::unexpected(ModuleCreatorError::invalid(QStringLiteral("Stopped.")));
        progress(QStringLiteral("Installing your checked module…"));
        // A revision hands its target back and appends nothing, so only new creations raise the
        // number of modules.
        CreatedModule module = target.value_or(installedSample(0));
        auto document = model.document();
        if (!target) document.installed.append(module);
        auto committing = model.commit(document);
        auto committed = co_await committing;
        if (!committed) co_return std::unexpected(ModuleCreatorError::invalid(committed.error().message));
        co_return module;
      };
    });
  }

  // Runs the request to its end before returning, so it suits only calls that no closed gate holds
  // up.
  Creation create(ModuleCreatorModel& model, const QString& prompt, std::optional<QUuid> revising = {}) {
    return finish(model.createModule(prompt, revising, [this](QString text) { progressTexts.append(text); }));
  }

  std::shared_ptr<Gate> gate;
  QStringList prompts;
  QStringList progressTexts;
};

TEST_F(CreatorRequests, CreationPreconditions) {
  auto model = creatingModel();
  // Whitespace is trimmed before the length is checked, which makes this prompt empty.
  EXPECT_EQ(failure(create(*model, QStringLiteral(" \n\t "))), describe);
  EXPECT_EQ(failure(create(*model, QString(4001, QLatin1Char('a')))), describe);
  // The limit counts bytes, not characters: 1,334 characters of three bytes each are 4,002 bytes,
  // while 1,333 would be 3,999 and fit.
  EXPECT_EQ(failure(create(*model, QString(1334, QChar(0x20AC)))), describe);  // 4,002 bytes
  EXPECT_EQ(failure(create(*model, QStringLiteral("x"), QUuid::createUuid())),
            QStringLiteral("The module to revise was not found."));
  EXPECT_TRUE(prompts.isEmpty());
  EXPECT_TRUE(model->notice().isEmpty());

  // With the two spaces and the line break this is 4,003 bytes, but trimming leaves exactly 4,000.
  // The body receives the trimmed text.
  ASSERT_TRUE(create(*model, QStringLiteral("  ") + QString(4000, QLatin1Char('a')) + QStringLiteral("\n")));
  EXPECT_EQ(prompts.last().size(), 4000);
  // The first text comes from createModule() itself, the second from the body, so the caller hears
  // of progress before the body reports any.
  EXPECT_EQ(progressTexts, (QStringList{QStringLiteral("Creating your module…"),
                                        QStringLiteral("Installing your checked module…")}));
  // Together with the creation above these make four modules, so the next one meets the limit.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(create(*model, QStringLiteral("another")));
  EXPECT_EQ(failure(create(*model, QStringLiteral("fifth"))),
            QStringLiteral("Four modules are already installed. Choose one to remove before creating another."));
  // A revision adds nothing and may go ahead.
  EXPECT_TRUE(create(*model, QStringLiteral("better"), model->document().installed.first().id));
  EXPECT_FALSE(model->isBusy());
  EXPECT_FALSE(model->isGenerating());
}

TEST_F(CreatorRequests, CancellingTheCallerCancelsTheRequest) {
  auto model = creatingModel();
  gate = std::make_shared<Gate>();
  std::stop_source caller;
  // Kept as a task and not finished yet, because the gate holds the body while the refusal and the
  // cancellation are tried.
  auto creating = model->createModule(QStringLiteral("a counter"), std::nullopt, {}, caller.get_token());
  spin();
  ASSERT_TRUE(model->isBusy());
  // Busy: the other entries are refused meanwhile.
  EXPECT_EQ(failure(create(*model, QStringLiteral("another"))), unavailable);
  // The stop has to come before the gate opens. In the other order the body could pass its check
  // and install the module.
  caller.request_stop();
  gate->open();
  const auto result = finish(std::move(creating));
  EXPECT_EQ(failure(result), QStringLiteral("Stopped."));
  EXPECT_EQ(model->error(), QStringLiteral("Stopped."));
  // The body only returned an error; the model itself adds this notice and copies the error's text
  // into error().
  EXPECT_EQ(model->notice(), QStringLiteral("No module was installed. Your saved modules and draft are unchanged."));
  EXPECT_FALSE(model->isBusy());
  EXPECT_FALSE(model->hasRunningRequest());
}

TEST_F(CreatorRequests, SafeModeRefusesCreation) {
  // Must come before creatingModel(), which already loads the library and decides on safe mode.
  write("session.active", "active");
  auto model = creatingModel();
  EXPECT_EQ(failure(create(*model, QStringLiteral("a counter"))), unavailable);
}

TEST_F(CreatorRequests, DraftRequestTextsAndTranscript) {
  // Starts empty and is filled by the body, so it shows which recipe the model passed as the base.
  std::optional<ModuleRecipe> seenBase;
  auto model = loadedModel([&](ModuleCreatorModel::Dependencies& d) {
    d.requests.runDraftRequest = [&seenBase](ModuleCreatorModel& model, QString, std::optional<ModuleRecipe> base,
                                             std::stop_token) -> QCoro::Task<void> {
      seenBase = base;
      model.setNotice(QStringLiteral("Draft ready."));
      co_return;
    };
  });
  model->setPrompt(QStringLiteral("   "));
  model->submitPrompt();
  // A blank prompt is dropped without an error or a message, and the text stays as typed.
  EXPECT_TRUE(model->messages().isEmpty());
  EXPECT_EQ(model->prompt(), QStringLiteral("   "));

  model->setPrompt(QString(4001, QLatin1Char('a')));
  model->submitPrompt();
  EXPECT_EQ(model->error(), QStringLiteral("Describe the module in at most 4,000 UTF-8 bytes."));
  // The overlong prompt also stays in place; only an accepted one is cleared.
  EXPECT_EQ(model->prompt().size(), 4001);

  finish(model->loadTripCountdownExample());
  model->setPrompt(QStringLiteral("Add a packing list"));
  model->submitPrompt();
  spin();
  // The current draft is handed over as the base, so a follow-up prompt changes the existing
  // recipe.
  EXPECT_EQ(seenBase, Orvanta::sampleRecipe(1));
  EXPECT_TRUE(model->prompt().isEmpty());
  EXPECT_FALSE(model->isBusy());
  // One entry for the prompt and one for the notice the body left. The two refused prompts added
  // nothing to the transcript.
  ASSERT_EQ(model->messages().size(), 2);
  EXPECT_EQ(model->messages()[0].text, QStringLiteral("Add a packing list"));
  EXPECT_EQ(model->messages()[1].text, QStringLiteral("Draft ready."));
}

TEST_F(CreatorRequests, WithoutARequestBodyNothingPretendsToWork) {
  auto model = loadedModel();
  // createModule() returns the failure to its caller, while for submitPrompt() the same text has
  // to be read from the transcript.
  EXPECT_EQ(failure(create(*model, QStringLiteral("a counter"))), QStringLiteral("Module creation is not available yet."));
  model->setPrompt(QStringLiteral("a counter"));
  model->submitPrompt();
  spin();
  EXPECT_EQ(model->messages().last().text,
            QStringLiteral("Module creation is not available yet. Creating a validated draft…"));
  EXPECT_TRUE(model->document().installed.isEmpty());
}

class LocalChecks : public CreatorModelFixture {
 protected:
  // Builds a check with two stages that fails at the named one. With no name given it passes,
  // since an empty optional equals neither stage. The name is captured by value because the body
  // runs after this function has returned.
  std::unique_ptr<ModuleCreatorModel> checkingModel(std::optional<QString> failAt) {
    return loadedModel([this, failAt](ModuleCreatorModel::Dependencies& d) {
      d.requests.runLocalCheck = [this, failAt](ModuleCreatorModel& model, ModuleRecipe, ModuleLocalTestReport& report,
                                                std::stop_token) -> QCoro::Task<std::expected<void, ModuleCreatorError>> {
        for (const char* stage : {"storage and interactions", "native rendering"}) {
          auto recording = model.recordLocalCheckStage(QString::fromLatin1(stage), report);
          auto recorded = co_await recording;
          if (!recorded) co_return recorded;
          // Read back from disk right after recording, which shows that a stage is saved before
          // the check goes on. An interrupted check therefore leaves the name of the stage it had
          // reached.
          stagesOnDisk.append((*model.storage()->loadLocalTest())->stage);
          // Fails after the stage was recorded, so the failed report names this stage and not the
          // one before.
          if (failAt == QLatin1StringView(stage))
            co_return std::unexpected(ModuleCreatorError::invalid(QStringLiteral("Native preview could not render.")));
        }
        co_return {};
      };
    });
  }
  QStringList stagesOnDisk;
};

TEST_F(LocalChecks, APassedCheckHoldsForExactlyThisDraft) {
  auto model = checkingModel(std::nullopt);
  finish(model->checkDraftLocally());
  EXPECT_FALSE(model->localTest());  // no draft: nothing happens
  EXPECT_FALSE(exists("local-test.json"));

  finish(model->loadDailyHabitsExample());
  finish(model->checkDraftLocally());
  EXPECT_EQ(stagesOnDisk, (QStringList{QStringLiteral("storage and interactions"), QStringLiteral("native rendering")}));
  ASSERT_TRUE(model->localTest());
  EXPECT_EQ(model->localTest()->status, ModuleLocalTestReport::Status::passed);
  // The body never records this stage. The model sets it once the body has returned without an
  // error.
  EXPECT_EQ(model->localTest()->stage, QStringLiteral("complete"));
  EXPECT_EQ(model->notice(), QStringLiteral("Local checks passed. Try the module’s real controls before publishing."));
  EXPECT_TRUE(model->draftPassedLocalChecks());
  EXPECT_FALSE(model->isBusy());
  EXPECT_FALSE(model->isTesting());

  // One added character is enough: a pass belongs to the recipe that was checked, not to whatever
  // the draft is now.
  finish(model->saveDocument([](Orvanta::ModuleCreatorDocument& d) { d.draft->summary += QStringLiteral("!"); }));
  EXPECT_FALSE(model->draftPassedLocalChecks());
}

TEST_F(LocalChecks, AFailedCheckKeepsItsStageAndPreparesARepair) {
  auto model = checkingModel(QStringLiteral("native rendering"));
  finish(model->loadDailyHabitsExample());
  finish(model->checkDraftLocally());
  ASSERT_TRUE(model->localTest());
  EXPECT_EQ(model->localTest()->status, ModuleLocalTestReport::Status::failed);
  EXPECT_EQ(model->localTest()->stage, QStringLiteral("native rendering"));
  // The failure is saved as well as shown, so a later load finds it as failed and not as still
  // running.
  EXPECT_EQ((*model->storage()->loadLocalTest())->status, ModuleLocalTestReport::Status::failed);
  EXPECT_EQ(model->error(), QStringLiteral("Local checks did not complete. Your draft and installed modules are unchanged."));
  EXPECT_EQ(model->notice(), QStringLiteral("Review the diagnostic in AI Chat, or try the local check again."));

  // Taken before the repair, so the expected prompt is built from the report as the failed check
  // left it.
  const auto summary = model->localTest()->summary();
  // Replaces the draft with another example. prepareRepair() must bring back the recipe that
  // failed, taken from the report, and not work on the current draft.
  finish(model->loadTripCountdownExample());
  finish(model->prepareRepair());
  EXPECT_EQ(model->document().draft, Orvanta::sampleRecipe(0));
  EXPECT_EQ(model->prompt(), QStringLiteral("Review this module recipe and suggest a fix. Diagnostic: ") + summary +
                                 QStringLiteral(" If this indicates a Orvanta renderer problem, explain that an app fix "
                                                "is needed rather than making speculative recipe changes."));
  EXPECT_TRUE(model->showsBetaWarning());
  // The repair text is only placed in the prompt. Nothing is sent, so the transcript is still
  // empty.
  EXPECT_TRUE(model->messages().isEmpty());
}

TEST_F(LocalChecks, AStageTheDiagnosticCannotKeepDoesNotStopTheCheck) {
  std::vector<bool> recordedStages;
  auto model = loadedModel([&](ModuleCreatorModel::Dependencies& d) {
    d.requests.runLocalCheck = [&](ModuleCreatorModel& model, ModuleRecipe, ModuleLocalTestReport& report,
                                   std::stop_token) -> QCoro::Task<std::expected<void, ModuleCreatorError>> {
      // A folder in the diagnostic's place refuses this one write.
      fs::remove(file("local-test.json"));
      // The inner folder keeps the outer one from being empty, so it can be neither removed like a
      // file nor replaced by one.
      fs::create_directories(file("local-test.json") / "held");
      auto recording = model.recordLocalCheckStage(QStringLiteral("storage and interactions"), report);
      auto recorded = co_await recording;
      // Cleared again so that the report written at the end of the check can reach its place.
      fs::remove_all(file("local-test.json"));
      recordedStages.push_back(recorded.has_value());
      if (!recorded) co_return recorded;
      co_return {};
    };
  });
  finish(model->loadDailyHabitsExample());
  finish(model->checkDraftLocally());
  // One entry, and true: the body ran once, and a stage that could not be written was still
  // reported to it as success.
  EXPECT_EQ(recordedStages, std::vector<bool>{true});
  ASSERT_TRUE(model->localTest());
  EXPECT_EQ(model->localTest()->status, ModuleLocalTestReport::Status::passed);
  EXPECT_EQ((*model->storage()->loadLocalTest())->stage, QStringLiteral("complete"));
  EXPECT_FALSE(model->error());
  EXPECT_FALSE(model->isBusy() || model->isTesting());
}

TEST_F(LocalChecks, PreservingARecipeWorksOnlyInSafeMode) {
  auto healthy = loadedModel();
  finish(healthy->preserveRecipeForReview(Orvanta::sampleRecipe(1)));
  EXPECT_FALSE(exists("local-test.json"));
  healthy.reset();

  write("session.active", "active");
  auto model = loadedModel();
  finish(model->preserveRecipeForReview(Orvanta::sampleRecipe(1)));
  // There is room for one report, so the second recipe takes the place of the first.
  finish(model->preserveRecipeForReview(Orvanta::sampleRecipe(2)));
  auto stored = *model->storage()->loadLocalTest();
  // The load result was dereferenced above; what is left is an optional that is empty when no
  // report is stored, so it is checked before its fields are read.
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->recipe, Orvanta::sampleRecipe(2));
  EXPECT_EQ(stored->status, ModuleLocalTestReport::Status::interrupted);
  EXPECT_EQ(stored->stage, QStringLiteral("runtime session"));
  EXPECT_FALSE(model->draftPassedLocalChecks());
  // A default recipe is refused, and the refusal leaves the report kept before it untouched.
  ModuleRecipe broken;
  finish(model->preserveRecipeForReview(broken));
  EXPECT_EQ(model->error(), QStringLiteral("Could not preserve this recipe for review."));
  EXPECT_EQ(model->localTest()->recipe, Orvanta::sampleRecipe(2));
}

}  // namespace
}  // namespace OrvantaTest
