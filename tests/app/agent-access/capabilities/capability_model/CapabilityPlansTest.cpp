/*
 * Exercises the catalogue of entries, the validation and decoding of plans, and the JSON views of
 * jobs and entries. Refusals are compared by exact message or code, so a validation result first
 * goes through `failure`, which turns it into an optional record. The plan tests start from steps
 * that pass, built by `readStep` and `reference`, and then break a chosen detail, which ties a
 * refusal to the rule behind it. Where a step breaks two rules at once, the expected text pins
 * which check runs first.
 */
#include <gtest/gtest.h>

#include "app/agent-access/capabilities/OrvanCapabilityJSON.h"
#include "app/agent-access/capabilities/OrvanCapabilityPlans.h"

namespace Orvanta {
namespace {

// One text answers several breaches: no steps, nine steps, a long request ID, a repeated step name
// or too much input. A test that expects it can't tell these apart, so each plan must break only
// the bound it is about.
const std::string M1 = "Use a unique request_id, 1...8 uniquely named steps, and at most 32 KiB of input.";
const std::string M2 = "Steps must be in dependency order with exact input fields and preceding dependencies.";
const std::string referenceMessage = "References must select a declared output of a preceding step.";

// Acceptance becomes nullopt. An error of another kind is kept under the code "other" with its
// description, so a comparison against an expected code fails with readable text.
std::optional<OrvanCapabilityFailure> failure(const OrvanCapabilityResult<void>& result) {
  if (result) return std::nullopt;
  if (const auto* found = failureOf(result.error())) return *found;
  return OrvanCapabilityFailure{"other", describe(result.error())};
}

// The path is a JSON value and not a string, so that a reference object can take its place. With
// the defaults the step carries both required inputs and passes validation.
OrvanCapabilityStep readStep(std::string id, AIJSONValue path = "a.md", std::vector<std::string> after = {}) {
  AIJSONValue inputs = AIJSONValue::object();
  inputs["project"] = "p";
  inputs["path"] = std::move(path);
  return {std::move(id), "workspace.read.v1", std::move(inputs), std::move(after)};
}

// Exactly these two members make a reference; with a third one the object is treated as a literal
// value, as the last case of StepsPointOnlyBackwards shows.
AIJSONValue reference(std::string step, std::string field) {
  return AIJSONValue{{"step", std::move(step)}, {"field", std::move(field)}};
}

TEST(CapabilityCatalogue, HoldsTheBridgedFiveThenTheNativeEntries) {
  const auto& all = OrvanCapabilities::all();
  ASSERT_EQ(all.size(), 26u);
  EXPECT_EQ(all[0].id, "app.snapshot.v1");
  EXPECT_EQ(all[4].id, "workspace.write.v1");
  EXPECT_EQ(all[5].id, "state.note.v1");
  EXPECT_EQ(all.back().id, "tracker.refresh.v1");
  std::set<std::string> ids;
  // `insert` reports false in `second` for an ID already in the set, so a duplicate entry is
  // caught and named.
  for (const auto& entry : all) EXPECT_TRUE(ids.insert(entry.id).second) << entry.id;
  // Lookup is exact: another version, another letter case and a leading space each miss, with no
  // trimming or folding.
  for (const std::string missing : {"workspace.read.v2", "Workspace.read.v1", " workspace.read.v1"}) {
    // `failure` takes a result without a value, so the lambda drops the found entry and passes on
    // only the error.
    EXPECT_EQ(failure([&]() -> OrvanCapabilityResult<void> {
                auto found = OrvanCapabilities::definition(missing);
                if (!found) return std::unexpected(found.error());
                return {};
              }())
                  ->code,
              "unknown_capability");
  }
}

TEST(CapabilityCatalogue, InputsAndResultsAreCheckedAgainstTheEntry) {
  // The first star opens the result and the second follows the pointer-like value inside it.
  const auto& snapshot = **OrvanCapabilities::definition("app.snapshot.v1");
  EXPECT_TRUE(OrvanCapabilities::validateInputs(snapshot, AIJSONValue{{"scope", "weather"}}));
  // The three inputs lack the field, give it the wrong type and add an undeclared one; all get the
  // same message.
  for (const auto& bad : {AIJSONValue::object(), AIJSONValue{{"scope", 1}}, AIJSONValue{{"scope", "a"}, {"x", "b"}}}) {
    const auto refused = failure(OrvanCapabilities::validateInputs(snapshot, bad));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message, "Inputs do not match the discovered schema for app.snapshot.v1.");
  }
  const auto result = [](std::size_t textBytes) {
    return AIJSONValue{{"project", "p"}, {"path", "x"}, {"text", std::string(textBytes, 'a')}};
  };
  // {"project":"p","path":"x","text":""} is 36 bytes.
  EXPECT_TRUE(OrvanCapabilities::validateResult(result(16384 - 36), "workspace.read.v1"));
  // 16349 letters plus the 36 bytes around them make 16385, one byte over the limit; the line
  // above lands exactly on 16384 and passes.
  EXPECT_EQ(failure(OrvanCapabilities::validateResult(result(16385 - 36), "workspace.read.v1"))->code, "result_limit");
  // A result without its path gets the same code as one that is too long, so the code alone does
  // not separate shape from size.
  EXPECT_EQ(
      failure(OrvanCapabilities::validateResult(AIJSONValue{{"project", "p"}, {"text", "t"}}, "workspace.read.v1"))
          ->code,
      "result_limit");
  const auto& settings = **OrvanCapabilities::definition("settings.configure.v1");
  EXPECT_TRUE(OrvanCapabilities::validateInputs(
      settings, AIJSONValue{{"expected_revision", "r"}, {"patch", AIJSONValue::object()}}));
  // Checking goes down into the patch: the outer fields are right here, and the nested number
  // alone gets the input refused.
  const auto& image = **OrvanCapabilities::definition("image.configure.v1");
  EXPECT_FALSE(OrvanCapabilities::validateInputs(
      image, AIJSONValue{{"expected_revision", "r"}, {"patch", AIJSONValue{{"highlights", -0.5}}}}));
}

TEST(CapabilityPlanValidation, WholePlanChecksComeFirst) {
  EXPECT_EQ(failure(validate({"r", {}}))->message, M1);
  // Nine steps are one too many. Removing the last leaves eight, which must pass, so the refusal
  // came from the count and not from the steps.
  OrvanCapabilityPlan nine{"r", {}};
  for (int i = 0; i < 9; ++i) nine.steps.push_back(readStep("s" + std::to_string(i)));
  EXPECT_EQ(failure(validate(nine))->message, M1);
  nine.steps.pop_back();
  EXPECT_FALSE(failure(validate(nine)));
  EXPECT_EQ(failure(validate({std::string(81, 'r'), {readStep("a")}}))->message, M1);
  // The second step both repeats a name and asks for an unknown capability. The duplicate is
  // reported, so names are compared before capabilities are looked up.
  EXPECT_EQ(failure(validate({"r", {readStep("a"), {"a", "no.such.v1", AIJSONValue::object(), {}}}}))->message, M1);
  // 32 KiB is 32768 bytes, so this path is over the limit by itself.
  EXPECT_EQ(failure(validate({"r", {readStep("a", std::string(32769, 'x'))}}))->message, M1);
  // Here the step's ID and its capability are both bad, and the capability is reported. With a
  // known capability, as in the next check, the same ID is refused by the per-step message.
  EXPECT_EQ(failure(validate({"r", {{"bad id", "no.such.v1", AIJSONValue::object(), {}}}}))->code,
            "unknown_capability");
  EXPECT_EQ(failure(validate({"r", {readStep("bad id")}}))->message, M2);
}

TEST(CapabilityPlanValidation, StepsPointOnlyBackwards) {
  struct Case {
    std::vector<OrvanCapabilityStep> steps;
    // Empty means that the plan must be accepted.
    std::optional<std::string> message;
  };
  auto extra = readStep("b");
  extra.inputs["other"] = "x";
  auto missing = readStep("b");
  missing.inputs.erase("path");
  // A reference is enough to depend on step a; `after` need not repeat it. Empty pieces of a field
  // path are skipped, so ".text" still selects text, while "" and "..." leave nothing to select.
  // The first piece must be a declared output, which size is not. The long path has thirteen
  // pieces, text and twelve numbers, and is refused although it starts with a declared output.
  const std::vector<Case> cases{
      {{readStep("a"), readStep("b", "x", {"a"})}, std::nullopt},
      {{readStep("a"), extra}, M2},
      {{readStep("a"), missing}, M2},
      {{readStep("a"), readStep("b", "x", {"b"})}, M2},
      {{readStep("a"), readStep("b", "x", {"c"}), readStep("c")}, M2},
      {{readStep("a"), readStep("b", "x", {"a", "a"})}, M2},
      {{readStep("a"), readStep("b", reference("a", "text"))}, std::nullopt},
      {{readStep("a"), readStep("b", reference("a", "text.lines.0"))}, std::nullopt},
      {{readStep("a"), readStep("b", reference("a", ".text"))}, std::nullopt},
      {{readStep("a"), readStep("b", reference("a", "text..lines."))}, std::nullopt},
      {{readStep("a"), readStep("b", reference("a", ""))}, referenceMessage},
      {{readStep("a"), readStep("b", reference("a", "..."))}, referenceMessage},
      {{readStep("a"), readStep("b", reference("a", "size"))}, referenceMessage},
      {{readStep("a"), readStep("b", reference("b", "text"))}, referenceMessage},
      {{readStep("a"), readStep("b", reference("a", "text.1.2.3.4.5.6.7.8.9.10.11.12"))}, referenceMessage},
      {{readStep("a"), readStep("b", AIJSONValue{{"step", "a"}, {"field", "text"}, {"x", 1}})},
       "Invalid literal input path for workspace.read.v1."},
  };
  for (std::size_t index = 0; index < cases.size(); ++index) {
    const auto refused = failure(validate({"r", cases[index].steps}));
    if (!cases[index].message) {
      // The message is streamed only when the expectation fails, and `refused` holds a value in
      // that case.
      EXPECT_FALSE(refused) << index << ": " << refused->message;
    } else {
      // ASSERT stops the test here, before the next line would read an empty optional.
      ASSERT_TRUE(refused) << index;
      EXPECT_EQ(refused->message, *cases[index].message) << index;
    }
  }
}

TEST(CapabilityPlanDecoding, ReadsStepsBeforeTheRequestID) {
  const auto decoded = [](const char* text) { return decodePlan(AIJSONValue::parse(text)); };
  // Valid only for a refused result, since it reads the error.
  const auto message = [](const OrvanCapabilityResult<OrvanCapabilityPlan>& result) {
    return describe(result.error());
  };
  EXPECT_EQ(message(decoded(R"({"request_id":"r","steps":[{}]})")),
            "Each step needs id, capability, and an inputs object.");
  EXPECT_EQ(message(decoded(R"({"request_id":"r","steps":[{"inputs":[]}]})")),
            "Each step needs id, capability, and an inputs object.");
  // This step also lacks its id and capability, yet the unknown field is what gets reported, so
  // that check comes first. The same holds for the bad `after` list below.
  EXPECT_EQ(message(decoded(R"({"request_id":"r","steps":[{"inputs":{},"x":1}]})")),
            "Invalid app action: Unknown fields: x");
  EXPECT_EQ(message(decoded(R"({"request_id":"r","steps":[{"inputs":{},"after":[1]}]})")),
            "after must contain step IDs.");
  EXPECT_EQ(message(decoded(R"({"steps":[{"id":"a","capability":"workspace.list.v1","inputs":{}}]})")),
            "The app action requires 'request_id'.");
  EXPECT_EQ(message(decoded(R"({"request_id":"r"})")), "The app action requires 'steps'.");
  // An ID of blanks counts as missing, because text is trimmed before it is tested.
  EXPECT_EQ(
      message(decoded(R"({"request_id":"r","steps":[{"id":"   ","capability":"workspace.list.v1","inputs":{}}]})")),
      "The app action requires 'id'.");
  // Surrounding spaces are removed from both IDs, and a step without `after` gets an empty list.
  const auto plan =
      decoded(R"({"request_id":" r ","steps":[{"id":" a ","capability":"workspace.list.v1","inputs":{}}]})");
  ASSERT_TRUE(plan) << message(plan);
  EXPECT_EQ(plan->requestID, "r");
  EXPECT_EQ(plan->steps[0].id, "a");
  EXPECT_TRUE(plan->steps[0].after.empty());
}

TEST(CapabilityViews, StatusShowsOutputsOnlyForTheChosenStep) {
  auto job = makeCapabilityJob({"r", {readStep("a"), readStep("b")}}, "local", {});
  job.steps[0].state = OrvanCapabilityState::succeeded;
  job.steps[0].output = AIJSONValue{{"project", "p"}, {"path", "a.md"}, {"text", "t"}};
  // Without a chosen step the output is left out, though step a has one. The job still reads as
  // pending because step b has not run.
  const auto plain = statusValue(job);
  ASSERT_TRUE(plain);
  EXPECT_FALSE((*plain)["steps"][0].contains("output"));
  EXPECT_EQ((*plain)["state"], "pending");
  EXPECT_EQ((*statusValue(job, "a"))["steps"][0]["output"]["text"], "t");
  // An unknown step name is an error and not a view without outputs.
  EXPECT_EQ(failureOf(statusValue(job, "z").error())->code, "unknown_step");
}

TEST(CapabilityViews, DiscoverAndExportEntries) {
  const auto& refresh = **OrvanCapabilities::definition("tracker.refresh.v1");
  const auto& note = **OrvanCapabilities::definition("note.set.v1");
  EXPECT_TRUE(discoverValue(refresh)["watchable"].get<bool>());
  EXPECT_FALSE(discoverValue(note)["watchable"].get<bool>());
  EXPECT_EQ(exportValue(note)["recovery"], "never_replay_interrupted_write");
  EXPECT_EQ(exportValue(**OrvanCapabilities::definition("state.note.v1"))["recovery"], "explicit_resume");
  const auto text = capabilityCatalogueText();
  const auto parsed = AIJSONValue::parse(text);
  EXPECT_EQ(parsed["version"], 2);
  EXPECT_EQ(parsed["capabilities"].size(), 26u);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix test
  // on the text itself, where the order of keys still shows.
  EXPECT_EQ(text.rfind(R"({"capabilities":)", 0), 0u);
}

}  // namespace
}  // namespace Orvanta
