// The real request bodies over a scripted creator and a scripted local
// check: the validated draft, create-check-install with its one correction,
// cancellation at each point the path looks at it, and the repair prompt.
#include "app/created-modules/creator/ModuleCreatorRequests.h"
#include "app/created-modules/creator/ModuleRecipeCoding.h"
#include "app/created-modules/creator/creatormodel/CreatorModelFixture.h"

namespace OrvantaTest {
namespace {

using Orvanta::CreatedModule;
using Orvanta::ModuleCreatorError;
using Orvanta::ModuleCreatorModel;
using Orvanta::ModuleCreatorReply;
using Orvanta::ModuleLocalTestReport;
using Orvanta::ModuleRecipe;
using Creation = std::expected<CreatedModule, ModuleCreatorError>;
using Status = ModuleLocalTestReport::Status;

// The notice a refused or cancelled createModule must leave, whatever the error says.
const QString notInstalled = QStringLiteral("No module was installed. Your saved modules and draft are unchanged.");
const QString cancelled = ModuleCreatorError::cancelled().message;
// Starts with "Interactive check: ", the kind of failure that earns one correction.
const QString divisionFault = QStringLiteral("Interactive check: Division by zero. Reset to continue.");

// Dereferences the written text without a check, so the recipe passed in must be one that can be
// written.
QString recipeText(const ModuleRecipe& recipe) { return QString::fromStdString(*Orvanta::writeModuleRecipe(recipe)); }

// Where a test stops the run from outside.
enum class StopAt { none, creatorReply, stageReport, afterCheck, beforeCommit };

// Scripts both ends of the path: generateDraft plays the creator and checkRecipe the local check,
// while the request bodies between them are the application's own. Tests queue replies and
// failures, pick a stop point, then compare what was recorded.
class CreatorFlow : public CreatorModelFixture {
 protected:
  std::unique_ptr<ModuleCreatorModel> flowModel() {
    return loadedModel([this](ModuleCreatorModel::Dependencies& d) {
      d.requests = Orvanta::moduleCreatorRequestBodies();
      d.generateDraft = [this](QString prompt, std::optional<ModuleRecipe> base,
                               std::stop_token) -> QCoro::Task<std::expected<ModuleCreatorReply, ModuleCreatorError>> {
        // Recorded before any stop, wait or failure, so the length of descriptions counts the
        // requests made, including those that came to nothing.
        descriptions.append(prompt);
        bases.append(base);
        // The reply is still delivered after the stop, so it is up to the model to notice the
        // token before using it.
        if (stopAt == StopAt::creatorReply) caller.request_stop();
        if (replyGate) {
          // A copy kept in this coroutine's frame, so a test can replace or reset replyGate while
          // an earlier request is still waiting.
          Gate held = *replyGate;
          co_await held;
        }
        // Takes precedence over queued replies and stays set until a test clears it.
        if (draftFailure) co_return std::unexpected(*draftFailure);
        // With nothing queued the creator answers with the first sample, so a test that queues one
        // reply gets this recipe for a second request.
        if (replies.isEmpty()) co_return ModuleCreatorReply{QStringLiteral("gpt-6-astra"), recipeText(Orvanta::sampleRecipe(0)), {}};
        co_return replies.takeFirst();
      };
      d.checkRecipe = [this](ModuleRecipe recipe, ModuleCreatorModel::StageReporter report,
                             std::stop_token) -> QCoro::Task<std::expected<void, ModuleCreatorError>> {
        checked.append(recipe);
        // These names reach the user through the progress text, in this order.
        for (const char* stage : {"validation", "storage and interactions", "native rendering"}) {
          // Stops just before the third report, so the first two stages go through and the
          // reporter itself has to refuse the last one.
          if (stopAt == StopAt::stageReport && QLatin1StringView(stage) == QLatin1StringView("native rendering"))
            caller.request_stop();
          auto reporting = report(QString::fromLatin1(stage));
          auto reported = co_await reporting;
          // A refused report ends the check with the reporter's own error, before any scripted
          // failure is taken from the queue.
          if (!reported) co_return reported;
        }
        if (stopAt == StopAt::afterCheck) caller.request_stop();
        // Arrives while the passed report is being stored.
        if (stopAt == StopAt::beforeCommit) {
          // Queued rather than called: the check returns as passed first, and the stop lands when
          // the event loop next turns. A direct call would be the same case as afterCheck.
          QMetaObject::invokeMethod(QCoreApplication::instance(), [this] { caller.request_stop(); }, Qt::QueuedConnection);
        }
        // One failure is used up per check and an empty list passes, so a single entry fails the
        // first draft and lets its correction through.
        if (!checkFailures.isEmpty()) co_return std::unexpected(ModuleCreatorError::invalid(checkFailures.takeFirst()));
        co_return {};
      };
    });
  }

  Creation create(ModuleCreatorModel& model, const QString& prompt, std::optional<QUuid> revising = {}) {
    // The token comes from the caller as it is now. A stopped source cannot be restarted, so a
    // test that stops one run must assign a new source before the next.
    return finish(model.createModule(prompt, revising, [this](QString text) { progress.append(text); }, caller.get_token()));
  }
  std::optional<ModuleLocalTestReport> storedReport() {
    // Reads the report back from disk through its own store, which shows that it was written and
    // not merely held by the model.
    const Orvanta::ModuleCreatorStorage store(folder(), permissiveChecks());
    return *store.loadLocalTest();
  }

  QList<ModuleCreatorReply> replies;
  std::optional<ModuleCreatorError> draftFailure;
  QStringList checkFailures;
  QStringList descriptions;
  // Matches descriptions by index; an entry is empty when the request started from no recipe.
  QList<std::optional<ModuleRecipe>> bases;
  QList<ModuleRecipe> checked;
  QStringList progress;
  StopAt stopAt = StopAt::none;
  std::stop_source caller;
  std::shared_ptr<Gate> replyGate;
};

// The whole path without trouble: the prompt is trimmed before it is sent, the checked recipe is
// installed, no draft is left behind, and a passed report is both stored and held by the model.
TEST_F(CreatorFlow, ACheckedModuleIsInstalled) {
  auto model = flowModel();
  const auto result = create(*model, QStringLiteral("  habits \n"));
  ASSERT_TRUE(result) << result.error().message.toStdString();
  EXPECT_EQ(descriptions, QStringList{QStringLiteral("habits")});
  ASSERT_EQ(model->document().installed.size(), 1);
  const auto& module = model->document().installed[0];
  EXPECT_EQ(module, *result);
  EXPECT_EQ(module.recipe, Orvanta::sampleRecipe(0));
  EXPECT_FALSE(module.desktopSide);
  EXPECT_FALSE(model->document().draft);
  EXPECT_EQ(model->notice(), QStringLiteral("Created and installed ") + module.recipe.name + QLatin1Char('.'));
  EXPECT_FALSE(model->error());
  // The full list is compared, so an extra, missing or reordered step fails here.
  EXPECT_EQ(progress, (QStringList{QStringLiteral("Creating your module…"), QStringLiteral("Checking your module · validation"),
                                   QStringLiteral("Checking your module · storage and interactions"),
                                   QStringLiteral("Checking your module · native rendering"),
                                   QStringLiteral("Installing your checked module…")}));
  const auto report = storedReport();
  ASSERT_TRUE(report);
  EXPECT_EQ(report->status, Status::passed);
  EXPECT_EQ(report->stage, QStringLiteral("complete"));
  EXPECT_EQ(model->localTest(), report);
  EXPECT_FALSE(model->isBusy() || model->isGenerating() || model->hasRunningRequest());
}

// A reply refused before the local check starts has nothing to report on: checkRecipe is not
// reached and local-test.json is not created.
TEST_F(CreatorFlow, RequestRefusalsWriteNoReport) {
  struct Case {
    ModuleCreatorReply reply;
    QString error;
  };
  // The first reply names the expected model in different letter case, which is enough to refuse
  // it. The second has the right name but an incomplete recipe; its empty error means the exact
  // wording is not pinned, just that the model shows the same message it returns.
  const std::vector<Case> cases = {
      {{QStringLiteral("GPT-6-astra"), recipeText(Orvanta::sampleRecipe(0)), {}},
       QStringLiteral("Unexpected creator response. No module was installed.")},
      {{QStringLiteral("gpt-6-astra"), QStringLiteral("{\"schemaVersion\":1}"), {}}, QString()},
  };
  auto model = flowModel();
  for (const auto& test : cases) {
    replies = {test.reply};
    const auto result = create(*model, QStringLiteral("habits"));
    ASSERT_FALSE(result);
    if (!test.error.isEmpty()) {
      EXPECT_EQ(result.error().message, test.error);
    }
    EXPECT_EQ(model->error(), result.error().message);
    EXPECT_EQ(model->notice(), notInstalled);
    EXPECT_FALSE(model->localTest());
    EXPECT_FALSE(exists("local-test.json"));
    EXPECT_TRUE(checked.isEmpty());
  }
  // Any model of the user's own provider is taken.
  replies = {{QStringLiteral("claude-x"), recipeText(Orvanta::sampleRecipe(1)), Orvanta::AIProvider::anthropic}};
  EXPECT_TRUE(create(*model, QStringLiteral("trip")));
}

// The later the stop, the more is on record: nothing after the creator's reply, a failed report
// once checking has begun, and a passed report when the stop comes after the check's result. In
// each case the library stays as it was.
TEST_F(CreatorFlow, CancellationAtEachPointLeavesTheLibraryAlone) {
  struct Case {
    const char* name;
    StopAt at;
    std::optional<Status> report;
  };
  const std::vector<Case> cases = {
      {"after the creator's reply", StopAt::creatorReply, std::nullopt},
      {"at a stage report", StopAt::stageReport, Status::failed},
      {"right after the check", StopAt::afterCheck, Status::failed},
      {"just before the commit", StopAt::beforeCommit, Status::passed},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // Removed before the model is built, so a report stored by the previous round cannot be loaded
    // into this one.
    fs::remove_all(folder());
    auto model = flowModel();
    caller = std::stop_source();
    stopAt = test.at;
    descriptions.clear();
    // A copy taken before the run, as the model's document may change under a reference.
    const auto before = model->document();
    const auto result = create(*model, QStringLiteral("habits"));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, cancelled);
    EXPECT_EQ(model->error(), cancelled);
    EXPECT_EQ(model->notice(), notInstalled);
    EXPECT_EQ(model->document(), before);
    // A cancellation is not answered with a correction request.
    EXPECT_EQ(descriptions.size(), 1);
    EXPECT_EQ(model->localTest() ? std::optional(model->localTest()->status) : std::nullopt, test.report);
    if (test.report) {
      EXPECT_EQ(storedReport()->status, *test.report);
    }
    EXPECT_FALSE(model->isBusy() || model->isGenerating() || model->hasRunningRequest());
  }
}

// Follows the correction through three situations: a repair that works, a repair that fails again,
// and failures for which no repair is asked.
TEST_F(CreatorFlow, OneCorrectionAfterAnInteractiveFailure) {
  auto model = flowModel();
  checkFailures = {divisionFault};
  ASSERT_TRUE(create(*model, QStringLiteral("habits")));
  ASSERT_EQ(descriptions.size(), 2);
  // The repair request is the first description, a line break, the instruction and then the fault.
  EXPECT_EQ(descriptions[1], QStringLiteral("habits\nRepair this draft without changing the requested behavior. Local "
                                            "check: ") + divisionFault);
  // The correction starts from the draft that failed, although this run began without a base.
  EXPECT_EQ(bases[1], Orvanta::sampleRecipe(0));
  EXPECT_TRUE(progress.contains(QStringLiteral("Correcting the module after local checks…")));
  EXPECT_EQ(model->document().installed.size(), 1);

  // A second interactive failure ends the run; no third request.
  descriptions.clear();
  // The first failure is used by the original draft and the second by its correction.
  checkFailures = {divisionFault, divisionFault};
  auto failed = create(*model, QStringLiteral("habits"));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, divisionFault);
  EXPECT_EQ(descriptions.size(), 2);
  EXPECT_EQ(model->localTest()->status, Status::failed);
  // Still the module from the successful run above.
  EXPECT_EQ(model->document().installed.size(), 1);

  // Other failures are never corrected, nor a description too long to repair.
  const std::vector<std::pair<QString, QString>> declined = {
      {QStringLiteral("habits"), QStringLiteral("Local persistence check failed.")},
      {QString(3950, QLatin1Char('a')), divisionFault}};
  // The long prompt is sent once, so 3950 characters are acceptable by themselves. A repair would
  // add a line break and 72 characters of instruction, making 4023 before the fault is even
  // appended, and is therefore not attempted.
  for (const auto& [prompt, failure] : declined) {
    descriptions.clear();
    checkFailures = {failure};
    failed = create(*model, prompt);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, failure);
    EXPECT_EQ(descriptions.size(), 1);
    EXPECT_EQ(storedReport()->status, Status::failed);
  }
}

// A flag is one character to the reader but four UTF-16 units, so a cut by units could split it in
// half.
TEST(RepairDescription, CutsTheMessageByCharacters) {
  const QString flags = QString::fromUtf8("🇩🇪");
  // The prefix is 19 units long. Adding flags of 4 units until 1000 is reached takes 246 of them,
  // which makes 1003 units but 265 characters, well past the cut.
  QString message = QStringLiteral("Interactive check: ");
  while (message.size() < 1000) message += flags;
  const auto repair = Orvanta::moduleRepairDescription(QStringLiteral("x"), message);
  ASSERT_TRUE(repair);
  // Skips the 13 characters of "Local check: " to leave just the quoted message.
  const QString quoted = repair->mid(repair->indexOf(QStringLiteral("Local check: ")) + 13);
  EXPECT_TRUE(quoted.endsWith(flags));
  // 200 characters are kept: 19 of prefix and 181 flags, so 19 + 181 * 4 = 743 units.
  EXPECT_EQ(quoted.size(), 19 + (200 - 19) * 4);
  // A fault that does not come from the interactive check yields no repair text at all.
  EXPECT_FALSE(Orvanta::moduleRepairDescription(QStringLiteral("x"), QStringLiteral("Native behavior check: x")));
}

// A revision that needs a correction on the way must still count as one step from the installed
// recipe.
TEST_F(CreatorFlow, ARevisionKeepsTheModulesPlaceAndMarksItsOrigin) {
  auto document = sampleLibrary(2);
  document.installed[0].storeOrigin = Orvanta::ModuleStoreOrigin{QUuid::createUuid(), 2, false};
  document.installed[0].desktopSide = Orvanta::DesktopSide::left;
  storeLibrary(document);
  auto model = flowModel();
  // Copied, because the revision replaces this entry in the model's document.
  const auto target = model->document().installed[0];
  checkFailures = {divisionFault};
  // Just the first request gets this recipe. It fails its check, and the correction receives the
  // default first sample.
  replies = {{QStringLiteral("gpt-6-astra"), recipeText(Orvanta::sampleRecipe(3)), {}}};
  const auto result = create(*model, QStringLiteral("better"), target.id);
  ASSERT_TRUE(result);
  EXPECT_EQ(bases[0], target.recipe);
  // The correction builds on the failed draft, not on the installed recipe again.
  EXPECT_EQ(bases[1], Orvanta::sampleRecipe(3));
  const auto& revised = model->document().installed[0];
  EXPECT_EQ(revised.id, target.id);
  EXPECT_EQ(revised.desktopSide, Orvanta::DesktopSide::left);
  // The way back leads to the recipe that was installed, not to the draft that failed in between.
  EXPECT_EQ(revised.previous, target.recipe);
  // The earlier origin is kept unmarked next to the earlier recipe, while the current origin is
  // marked as modified.
  EXPECT_EQ(revised.previousStoreOrigin, target.storeOrigin);
  EXPECT_TRUE(revised.storeOrigin->modified);
  EXPECT_EQ(model->document().installed.size(), 2);
}

// Draft requests are sent by submitPrompt, which returns at once, so each step spins the event
// loop before looking at the outcome.
TEST_F(CreatorFlow, DraftRequestsReplaceOnlyTheDraft) {
  auto model = flowModel();
  replyGate = std::make_shared<Gate>();
  model->setPrompt(QStringLiteral("habits"));
  model->submitPrompt();
  // Brings the request as far as the closed gate, so the commit below happens while it is waiting.
  spin();
  // A module installed while the request waits stays.
  auto added = model->document();
  added.installed.append(installedSample(2));
  // The request must apply its reply to the library as it is when the reply arrives; writing back
  // the document it started with would lose this module.
  ASSERT_TRUE(finish(model->commit(added)));
  replyGate->open();
  spin();
  EXPECT_EQ(model->document().draft, Orvanta::sampleRecipe(0));
  EXPECT_EQ(model->document().installed.size(), 1);
  // The prompt and its answer.
  ASSERT_EQ(model->messages().size(), 2);
  EXPECT_EQ(model->messages()[1].text, QStringLiteral("Draft validated. Review it before installing."));

  // The last letter differs in case, so the reply is refused and the earlier draft stays.
  replies = {{QStringLiteral("gpt-6-astrA"), recipeText(Orvanta::sampleRecipe(1)), {}}};
  model->setPrompt(QStringLiteral("trip"));
  model->submitPrompt();
  spin();
  EXPECT_EQ(model->messages().last().text,
            QStringLiteral("Unexpected creator model. Draft was not changed. Draft was not changed."));
  EXPECT_EQ(model->document().draft, Orvanta::sampleRecipe(0));

  // Stopped while waiting: the late reply is dropped.
  replyGate = std::make_shared<Gate>();
  model->setPrompt(QStringLiteral("trip"));
  model->submitPrompt();
  spin();
  // Leaving the mode ends the wait at once; the gate is opened afterwards so that the reply
  // arrives with no one waiting for it.
  model->leaveCreatorMode();
  replyGate->open();
  spin();
  const QString stopped =
      QStringLiteral("Stopped waiting. Provider work may still finish and incur charges. Installed modules are unchanged.");
  EXPECT_EQ(model->messages().last().text, stopped);
  EXPECT_EQ(model->document().draft, Orvanta::sampleRecipe(0));
  EXPECT_FALSE(model->isBusy());

  // A cancellation that reached the request from elsewhere (the application
  // going away) is a stop as well, not an error.
  replyGate.reset();
  draftFailure = ModuleCreatorError::cancelled();
  model->setPrompt(QStringLiteral("trip"));
  model->submitPrompt();
  spin();
  EXPECT_EQ(model->messages().last().text, stopped);
  EXPECT_EQ(model->notice(), stopped);
  EXPECT_FALSE(model->error());
  EXPECT_EQ(model->document().draft, Orvanta::sampleRecipe(0));
}

// Preparing a repair fills in the prompt and the draft and leaves sending to the user.
TEST_F(CreatorFlow, ARepairIsPreparedFromTheReport) {
  auto model = flowModel();
  // A persistence failure is not corrected automatically, so this run makes one request and leaves
  // a failed report.
  checkFailures = {QStringLiteral("Local persistence check failed.")};
  ASSERT_FALSE(create(*model, QStringLiteral("habits")));
  // Copied so that the comparison below does not depend on what prepareRepair does to the model's
  // report.
  const auto report = *model->localTest();
  model->setPrompt(QStringLiteral("earlier text"));
  finish(model->prepareRepair());
  EXPECT_EQ(model->prompt(), QStringLiteral("Review this module recipe and suggest a fix. Diagnostic: ") + report.summary() +
                                 QStringLiteral(" If this indicates a Orvanta renderer problem, explain that an app fix is "
                                                "needed rather than making speculative recipe changes."));
  // The failed recipe becomes the draft, and with no editingID it is not tied to an installed
  // module.
  EXPECT_EQ(model->document().draft, report.recipe);
  EXPECT_FALSE(model->document().editingID);
  // Still the single request of the failed run.
  EXPECT_EQ(descriptions.size(), 1);
}

}  // namespace
}  // namespace OrvantaTest
