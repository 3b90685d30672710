/*
 * Runs program and tracker capabilities against a creator model that holds one stored module with
 * a calculator and a tracker. `run` completes the address, performs the capability and waits for
 * its reply; the tests then compare that reply with what the library holds. Program writes carry
 * the revision from an earlier answer, so reads and writes form a chain. The real program runtime
 * is used, while `AgentTracker` stands in for the live tracker and lets a test choose how a
 * refresh ends.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "app/created-modules/creator/creatormodel/CreatorModelFixture.h"
#include "app/created-modules/programs/ModuleProgramRuntime.h"
#include "app/created-modules/programs/ModuleProgramSamples.h"
#include "app/created-modules/programs/ModuleProgramSectionCheck.h"
#include "app/agent-access/capabilities/OrvanCapabilityFailure.h"
#include "app/agent-access/capabilities/OrvanProgramCapabilities.h"

namespace OrvantaTest {
namespace {

using namespace Orvanta;

const QUuid moduleID = QUuid::fromString(QStringLiteral("6F0C1A52-8E43-4B7A-9C1D-2E5F7A9B3C10"));
// The same ID as text, in the upper-case form that replies use; the read test compares it letter
// for letter.
const std::string moduleText = "6F0C1A52-8E43-4B7A-9C1D-2E5F7A9B3C10";

// The price calculator with a second button whose rule divides by zero, and
// a tracker beside it.
CreatedModule calculatorModule() {
  ModuleRecipe recipe = interactiveSample(InteractiveSample::priceCalculator);
  auto& component = recipe.components.front();
  // The component keeps its program as JSON, so it is decoded, extended and encoded again.
  auto program = decodeModuleProgram(*component.program);
  program->buttons.push_back({"broken", "Broken"});
  // The rule finds its button by the text "button:" plus the ID given in the line above; the two
  // must stay in step.
  program->rules.push_back({"button:broken", {"", 0}, "always", {"", 0}, "total", "divide", {"", 0}});
  component.program = encodeJSON(*program);
  recipe.schemaVersion = 5;  // the first with trackers
  ModuleRecipe::Component tracker(u"tracker", 100);
  tracker.id = QStringLiteral("price");
  tracker.title = QStringLiteral("Price");
  tracker.tracking = ModuleTracker{QStringLiteral("gold price"), 60};
  // Adding a component may move the others in memory, so the `component` reference taken above
  // must not be used after this line.
  recipe.components.push_back(tracker);
  CreatedModule module;
  module.id = moduleID;
  module.recipe = std::move(recipe);
  return module;
}

// Answers an agent's refresh as the live tracker does: a run that stores no
// new result answers the status text, a failed run records its failure
// first, and a paused tracker runs nothing.
class AgentTracker final : public ModuleTrackerRuntime {
 public:
  AgentTracker(QUuid moduleID, ModuleRecipe::Component component)
      : moduleID_(moduleID), component_(std::move(component)) {}
  QUuid moduleID() const override { return moduleID_; }
  const ModuleRecipe::Component& component() const override { return component_; }
  QCoro::Task<void> refresh() override { co_return; }
  QString status() const override { return status_; }
  bool hasCachedValue() const override { return cache_.resultValue.has_value(); }
  bool isPaused() const override { return cache_.paused; }
  QString scheduleDescription() const override { return QStringLiteral("Every 1 hour"); }
  void invalidate() override {}
  QCoro::Task<void> setPaused(bool paused) override {
    cache_.paused = paused;
    status_ = paused ? QStringLiteral("Paused") : QString();
    co_return;
  }
  ModuleTrackerCache cache() const override { return cache_; }
  // The checks go from paused to held back to failing, and the first that applies decides. Text in
  // the answer means that no new result was stored; nullopt means that one was. A paused tracker
  // therefore ignores both test switches.
  QCoro::Task<std::optional<QString>> refreshForCapability(std::stop_token) override {
    // The status reads "Paused" here, since `setPaused` is the only place that sets the flag and
    // it sets the text with it.
    if (cache_.paused) co_return status_;
    // Only the status changes; no failure is recorded in the cache. That is the difference from a
    // failed run below, and the two must reach the agent as different errors.
    if (heldBack) {
      status_ = *heldBack;
      co_return status_;
    }
    if (fails) {
      // The failure goes into the cache as well as the status, so that a reader of the cache can
      // see that the run went wrong.
      cache_.failure = status_ = *fails;
      co_return status_;
    }
    cache_.resultValue = QStringLiteral("2,310 USD");
    cache_.updatedAt = QDateTime::fromSecsSinceEpoch(1'800'000'000, QTimeZone::utc());
    status_.clear();
    co_return std::nullopt;
  }

  std::optional<QString> heldBack;  // the limit's status text
  std::optional<QString> fails;     // the run's failure text

 private:
  QUuid moduleID_;
  ModuleRecipe::Component component_;
  ModuleTrackerCache cache_;
  QString status_;
};

// Gives "(none)" both for success and for an error that is not a capability failure. The returned
// reference may point into the reply, so it must not outlive it; a temporary reply is fine within
// a single expression.
const std::string& failureCode(const OrvanCapabilityReply& reply) {
  static const std::string none = "(none)";
  if (reply) return none;
  const auto* failure = std::get_if<OrvanCapabilityFailure>(&reply.error());
  return failure ? failure->code : none;
}

class ProgramCapabilitiesTest : public CreatorModelFixture {
 protected:
  void SetUp() override {
    CreatorModelFixture::SetUp();
    ModuleCreatorDocument document;
    document.installed.push_back(calculatorModule());
    // The library is stored before the model is made, and the tests leave it to the capabilities
    // to have the model load it.
    storeLibrary(document);
    creator = makeModel([this](ModuleCreatorModel::Dependencies& made) {
      installModuleProgramChecks(made.checks);
      made.runtimeMakers.makeProgramRuntime = makeModuleProgramRuntime;
      // Called when the model needs a tracker runtime, so `tracker` is null until then. The
      // fixture shares ownership of the object the model uses, which lets a test change its
      // behaviour between calls.
      made.runtimeMakers.makeTrackerRuntime = [this](QUuid id, const ModuleRecipe::Component& component,
                                                     const fs::path&, ModuleTrackerSearch) {
        tracker = std::make_shared<AgentTracker>(id, component);
        return tracker;
      };
    });
  }

  OrvanCapabilityReply run(std::string capability, AIJSONValue inputs) {
    // A module ID given by the test is kept and a missing one becomes the stored module. The
    // component defaults to the calculator in the same way, so tracker calls have to name "price".
    inputs["module_id"] = inputs.value("module_id", moduleText);
    if (!inputs.contains("component_id")) inputs["component_id"] = utf8(componentID());
    OrvanCapabilityInvocation invocation;
    invocation.stepID = "s";
    invocation.capability = std::move(capability);
    invocation.inputs = std::move(inputs);
    return finish(OrvanProgramCapabilities::perform(std::move(invocation), *creator, {}));
  }

  // Taken from a freshly built module and not from the model, so that `run` can use it before the
  // library has been loaded.
  QString componentID() const { return calculatorModule().recipe.components.front().id; }

  // The value the library holds for a variable of the stored program.
  double storedValue(const std::string& variable) {
    // Needs a loaded library with the calculator as the first component, so a capability must have
    // run before this is called.
    const auto& program = *creator->document().installed.front().recipe.components.front().program;
    for (const auto& entry : program["variables"]) {
      if (entry["id"] == variable) return entry["value"].get<double>();
    }
    // Reached only for an unknown variable; no test expects -1, so a misspelt name shows up as a
    // failed comparison.
    return -1;
  }

  std::unique_ptr<ModuleCreatorModel> creator;
  std::shared_ptr<AgentTracker> tracker;
};

TEST_F(ProgramCapabilitiesTest, ReadLoadsTheLibraryAndDescribesTheProgram) {
  const auto read = run("program.read.v1", AIJSONValue::object());
  ASSERT_TRUE(read) << failureCode(read);
  const auto& object = read->json;
  EXPECT_EQ(object["module_id"], moduleText);
  EXPECT_EQ(object["values"]["price"], 1200);
  EXPECT_EQ(object["inputs"].size(), 3u);
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(object["inputs"][2], (AIJSONValue{{"id", "tax"}, {"minimum", 1}, {"maximum", 2}}));
  EXPECT_EQ(object["actions"], (AIJSONValue{"calculate", "broken"}));
  EXPECT_TRUE(object["fault"].is_null());
  EXPECT_EQ(object["revision"].get<std::string>().size(), 64u);
}

TEST_F(ProgramCapabilitiesTest, AddressesAndKindsAreChecked) {
  // The first two rows miss the module and the component, and the third asks a program for tracker
  // data. "total" is a variable but not an input, 2.0001 lies just above the maximum of 2, and
  // "launch" is no button. "broken" is a valid button whose rule fails while running. The last row
  // is valid except for its revision.
  const struct {
    std::string capability;
    AIJSONValue inputs;
    std::string code;
  } cases[] = {
      {"program.read.v1", {{"module_id", "00000000-0000-4000-8000-000000000001"}}, "unknown_component"},
      {"program.read.v1", {{"component_id", "nothing"}}, "unknown_component"},
      {"tracker.read.v1", AIJSONValue::object(), "tracker_unavailable"},
      {"program.input.v1", {{"input", "total"}, {"value", 5}}, "invalid_input"},
      {"program.input.v1", {{"input", "tax"}, {"value", 2.0001}}, "invalid_input"},
      {"program.action.v1", {{"action", "launch"}}, "invalid_action"},
      {"program.action.v1", {{"action", "broken"}}, "program_fault"},
      {"program.input.v1", {{"input", "tax"}, {"value", 1.5}, {"expected_revision", "stale"}}, "revision_conflict"},
  };
  for (const auto& entry : cases) {
    AIJSONValue inputs = entry.inputs;
    // Writes need the current revision, so it is read just before each one. Without it a row could
    // be refused for its revision and not for the fault it is about; the row that brings its own
    // stale revision keeps it.
    if (entry.capability != "program.read.v1" && entry.capability != "tracker.read.v1" &&
        !inputs.contains("expected_revision")) {
      inputs["expected_revision"] = run("program.read.v1", AIJSONValue::object())->json["revision"];
    }
    EXPECT_EQ(failureCode(run(entry.capability, inputs)), entry.code) << entry.capability << " " << entry.inputs.dump();
  }
  // Nothing was saved by the refusals, the fault included.
  EXPECT_EQ(storedValue("total"), 0);
  // Still the starting value: neither the 2.0001 out of range nor the 1.5 with a stale revision
  // was stored.
  EXPECT_EQ(storedValue("tax"), 1.1);
}

TEST_F(ProgramCapabilitiesTest, ARefreshThatNeedsAttentionFailsAsSuchAndOneHeldBackSaysWhy) {
  const AIJSONValue price{{"component_id", "price"}};
  // This first refresh also makes sure that the tracker runtime exists; `tracker` may be used only
  // after it.
  const auto refreshed = run("tracker.refresh.v1", price);
  ASSERT_TRUE(refreshed) << failureCode(refreshed);
  EXPECT_EQ(refreshed->json["value"], "2,310 USD");
  EXPECT_EQ(refreshed->json["status"], "");

  tracker->heldBack = QStringLiteral("Waiting for the refresh interval");
  const auto held = run("tracker.refresh.v1", price);
  ASSERT_FALSE(held);
  // Being held back is reported as a system error with the tracker's own status text, so the agent
  // learns why nothing ran.
  ASSERT_TRUE(std::holds_alternative<OrvanSystemError>(held.error()));
  EXPECT_EQ(std::get<OrvanSystemError>(held.error()).description, "Waiting for the refresh interval");
  tracker->heldBack.reset();

  // ASSERT inside the lambda leaves only the lambda, not the whole test.
  const auto expectAttention = [&] {
    const auto failed = run("tracker.refresh.v1", price);
    ASSERT_FALSE(failed);
    const auto* failure = std::get_if<OrvanCapabilityFailure>(&failed.error());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code, "tracker_failed");
    // The message is fixed: the service's own text is not passed on, and the agent is sent to read
    // the status.
    EXPECT_EQ(failure->message, "Tracker refresh requires attention. Read its status before retrying.");
  };
  tracker->fails = QStringLiteral("The service answered 503.");
  expectAttention();
  tracker->fails.reset();
  // `setPaused` is a coroutine, so `finish` sees it through before the next refresh.
  finish(tracker->setPaused(true));
  expectAttention();
}

TEST_F(ProgramCapabilitiesTest, WritesSaveTheValuesAndAnswerWithTheNewState) {
  const auto before = run("program.read.v1", AIJSONValue::object());
  ASSERT_TRUE(before);
  // The reply to each write brings a new state with its own revision, and the next write sends
  // that one. Using the first revision throughout would risk a conflict.
  const auto input = run("program.input.v1", {{"input", "tax"}, {"value", 2}, {"expected_revision", before->json["revision"]}});
  ASSERT_TRUE(input) << failureCode(input);
  EXPECT_EQ(input->json["values"]["tax"], 2);
  EXPECT_NE(input->json["revision"], before->json["revision"]);
  EXPECT_EQ(storedValue("tax"), 2);

  // Writing the value already held is accepted. Only the values are compared, so the test makes no
  // claim about the revision.
  const auto again = run("program.input.v1", {{"input", "tax"}, {"value", 2}, {"expected_revision", input->json["revision"]}});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->json["values"], input->json["values"]);

  const auto pressed = run("program.action.v1", {{"action", "calculate"}, {"expected_revision", again->json["revision"]}});
  ASSERT_TRUE(pressed) << failureCode(pressed);
  // The press runs on the values saved before it, and the reply and the library must agree on the
  // total.
  EXPECT_DOUBLE_EQ(pressed->json["values"]["total"].get<double>(), 4800);
  EXPECT_DOUBLE_EQ(storedValue("total"), 4800);
}

TEST_F(ProgramCapabilitiesTest, APlayingProgramIsNotWritten) {
  const auto read = run("program.read.v1", AIJSONValue::object());
  ASSERT_TRUE(read);
  const auto& module = creator->document().installed.front();
  // Asks the model for the runtime of the stored program; marking that one as running is what the
  // capability has to notice.
  auto runtime = creator->programRuntime(module.id, *module.recipe.components.front().program);
  ASSERT_TRUE(runtime);
  runtime->setRunning(true);
  const AIJSONValue write{{"input", "price"}, {"value", 10}, {"expected_revision", read->json["revision"]}};
  EXPECT_EQ(failureCode(run("program.input.v1", write)), "program_busy");
  runtime->setRunning(false);
  // The very write that was refused now passes with the same revision, so neither playing nor the
  // refusal changed the stored state.
  EXPECT_TRUE(run("program.input.v1", write));
}

}  // namespace
}  // namespace OrvantaTest
