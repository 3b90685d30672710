/*
 * Turns an agent's JSON parameters into a checked plan, and turns jobs and catalogue entries into
 * JSON for the agent. decodePlan builds the steps one by one with decodeStep and hands the whole
 * plan to validate, so a plan it returns has passed those checks. validate looks each step up in
 * the capability catalogue and compares it with the steps already accepted before it. In the other
 * direction statusValue reports a job with one entry per step, and capabilityCatalogueText gathers
 * the exportValue of each definition, which extends discoverValue. Nothing is kept between calls.
 */
#include "app/agent-access/capabilities/OrvanCapabilityPlans.h"

#include <map>

#include "app/commands/control/AIControlArguments.h"
#include "app/agent-access/capabilities/OrvanCapabilityJSON.h"

namespace Orvanta {

namespace {

// The message spells out the limits as text, so it has to change together with planStepLimit and
// planByteLimit.
std::unexpected<OrvanCapabilityError> wholePlanFailure() {
  return capabilityFailure("invalid_plan",
                           "Use a unique request_id, 1...8 uniquely named steps, and at most 32 KiB of input.");
}

// One answer for several causes in validate: a malformed step id, an unknown or missing input, and
// an `after` id that is repeated or not yet accepted.
std::unexpected<OrvanCapabilityError> stepOrderFailure() {
  return capabilityFailure("invalid_plan",
                           "Steps must be in dependency order with exact input fields and preceding dependencies.");
}

std::unexpected<OrvanCapabilityError> referenceFailure() {
  return capabilityFailure("invalid_reference", "References must select a declared output of a preceding step.");
}

std::unexpected<OrvanCapabilityError> argumentFailure(AIAppControlError error) {
  return std::unexpected<OrvanCapabilityError>(std::move(error));
}

// The path is checked with the rules that resolve it later (empty pieces
// dropped, at most 12 left), so that a plan that passes can also run.
bool selectsDeclaredOutput(const std::string& field, const OrvanCapabilityDefinition& source) {
  const auto segments = capabilityPathSegments(field);
  if (!segments || segments->empty()) return false;
  // Only the first segment is compared with the declared outputs; deeper segments depend on the
  // value the step produces. A path of the segments "result" and "name" passes when "result" is
  // declared.
  return source.outputs.contains(segments->front());
}

}  // namespace

OrvanCapabilityResult<void> validate(const OrvanCapabilityPlan& plan) {
  if (!isValidCapabilityIdentifier(plan.requestID)) return wholePlanFailure();
  if (plan.steps.empty() || plan.steps.size() > planStepLimit) return wholePlanFailure();
  std::set<std::string> names;
  for (const auto& step : plan.steps) {
    // insert reports false for an id already in the set, so two steps named "a" fail here, before
    // any capability is looked up.
    if (!names.insert(step.id).second) return wholePlanFailure();
  }
  // The size is that of the plan encoded again, not of the text that was received. encodeJSON
  // writes "after" for each step, so an omitted list still counts as an empty array.
  const auto size = capabilityJSONSize(encodeJSON(plan));
  if (!size) return std::unexpected<OrvanCapabilityError>(OrvanSystemError{"The plan holds a non-finite number."});
  if (*size > planByteLimit) return wholePlanFailure();

  // Steps that have passed, by id. The values point at catalogue entries, not copies, so those
  // entries must outlive this call.
  std::map<std::string, const OrvanCapabilityDefinition*> accepted;
  for (const auto& step : plan.steps) {
    const auto definition = OrvanCapabilities::definition(step.capability);
    if (!definition) return std::unexpected(definition.error());
    const auto& entry = **definition;
    if (!isValidCapabilityIdentifier(step.id)) return stepOrderFailure();
    // Unknown keys are refused before the values are looked at, which is what lets
    // entry.inputs.at(key) below find its schema for each key.
    for (const auto& [key, value] : step.inputs.items()) {
      if (!entry.inputs.contains(key)) return stepOrderFailure();
    }
    for (const auto& [name, schema] : entry.inputs) {
      if (!entry.optional.contains(name) && !step.inputs.contains(name)) return stepOrderFailure();
    }
    std::set<std::string> after;
    for (const auto& id : step.after) {
      if (!after.insert(id).second) return stepOrderFailure();
      // Only earlier steps are in the map, so a step can't name itself or a later one, and cycles
      // are impossible. With steps a, b, c, step b may wait for a but not for c.
      if (!accepted.contains(id)) return stepOrderFailure();
    }
    for (const auto& [key, value] : step.inputs.items()) {
      // An object of exactly "step" and "field" strings is taken as a reference even where the
      // input's schema would accept such an object. Its source need not be listed in `after`.
      if (isCapabilityReference(value)) {
        const auto source = accepted.find(value["step"].get<std::string>());
        if (source == accepted.end() || !selectsDeclaredOutput(value["field"].get<std::string>(), *source->second)) {
          return referenceFailure();
        }
      } else if (!entry.inputs.at(key).accepts(value)) {
        return capabilityFailure("invalid_input", "Invalid literal input " + key + " for " + step.capability + ".");
      }
    }
    // Added last, after the step's own checks, so that a reference to itself finds nothing.
    accepted.emplace(step.id, &entry);
  }
  return {};
}

// Reads the shape of one step; limits, ids and the capability's schema are left to validate.
// "after" is read ahead of "id" and "capability", so its error is the one reported when several
// are wrong.
OrvanCapabilityResult<OrvanCapabilityStep> decodeStep(const AIJSONValue& value) {
  if (!value.is_object() || value.empty() || !value.contains("inputs") || !value["inputs"].is_object()) {
    return capabilityFailure("invalid_plan", "Each step needs id, capability, and an inputs object.");
  }
  if (auto known = rejectUnknownFields(value, {"id", "capability", "inputs", "after"}); !known) {
    return argumentFailure(known.error());
  }
  const auto after = optionalArrayArgument("after", value);
  if (!after) return argumentFailure(after.error());
  OrvanCapabilityStep step;
  // A missing "after" becomes an empty list: the step then waits only for the steps its inputs
  // refer to.
  for (const auto& id : after->value_or(std::vector<AIJSONValue>{})) {
    if (!id.is_string()) return capabilityFailure("invalid_plan", "after must contain step IDs.");
    step.after.push_back(id.get<std::string>());
  }
  const auto id = requiredStringArgument("id", value);
  if (!id) return argumentFailure(id.error());
  const auto capability = requiredStringArgument("capability", value);
  if (!capability) return argumentFailure(capability.error());
  step.id = utf8(*id);
  step.capability = utf8(*capability);
  step.inputs = value["inputs"];
  return step;
}

// Steps are decoded before "request_id" is read, so a broken step is reported ahead of a missing
// request id. The first error ends the decoding and no partial plan is returned.
OrvanCapabilityResult<OrvanCapabilityPlan> decodePlan(const AIJSONValue& params) {
  if (auto known = rejectUnknownFields(params, {"request_id", "steps"}); !known) return argumentFailure(known.error());
  const auto steps = optionalArrayArgument("steps", params);
  if (!steps) return argumentFailure(steps.error());
  // Two levels: the outer result failed if the argument is malformed, the inner optional is empty
  // if it was not given. Only decodePlan treats the second as an error.
  if (!*steps) return argumentFailure(AIAppControlError::missing(QStringLiteral("steps")));
  OrvanCapabilityPlan plan;
  for (const auto& element : **steps) {
    auto step = decodeStep(element);
    if (!step) return std::unexpected(step.error());
    plan.steps.push_back(std::move(*step));
  }
  const auto requestID = requiredStringArgument("request_id", params);
  if (!requestID) return argumentFailure(requestID.error());
  plan.requestID = utf8(*requestID);
  if (auto valid = validate(plan); !valid) return std::unexpected(valid.error());
  return plan;
}

AIJSONValue statusValue(const OrvanCapabilityStepRecord& record, const std::optional<std::string>& step) {
  AIJSONValue view = AIJSONValue::object();
  view["id"] = record.id;
  view["state"] = std::string(rawValue(record.state));
  if (record.error) view["error"] = encodeJSON(*record.error);
  // A step without output yet is shown without the key, even when it is the one asked for.
  if (step && *step == record.id && record.output) view["output"] = *record.output;
  return view;
}

OrvanCapabilityResult<AIJSONValue> statusValue(const OrvanCapabilityJob& job, const std::optional<std::string>& step) {
  // Checked before the view is built; otherwise a mistyped id would look like a step that has no
  // output yet.
  if (step &&
      std::none_of(job.steps.begin(), job.steps.end(), [&](const auto& record) { return record.id == *step; })) {
    return capabilityFailure("unknown_step", "Use the step IDs reported by status.");
  }
  AIJSONValue view = AIJSONValue::object();
  view["id"] = job.id.uuidString();
  view["request_id"] = job.plan.requestID;
  view["state"] = std::string(rawValue(jobState(job)));
  view["cancel_requested"] = job.cancelRequested;
  AIJSONValue steps = AIJSONValue::array();
  for (const auto& record : job.steps) steps.push_back(statusValue(record, step));
  view["steps"] = std::move(steps);
  return view;
}

AIJSONValue discoverValue(const OrvanCapabilityDefinition& definition) {
  AIJSONValue entry = AIJSONValue::object();
  entry["id"] = definition.id;
  entry["summary"] = definition.summary;
  entry["input_schema"] = definition.inputSchema().jsonSchema();
  entry["output_schema"] = definition.outputSchema().jsonSchema();
  entry["writes"] = definition.writes;
  entry["watchable"] = definition.isWatchable();
  return entry;
}

AIJSONValue exportValue(const OrvanCapabilityDefinition& definition) {
  AIJSONValue entry = discoverValue(definition);
  entry["resource"] = definition.resource;
  // Derived from `writes` alone: a capability that writes is exported as never replayed after an
  // interruption, one that doesn't as resumed on request.
  entry["recovery"] = definition.writes ? "never_replay_interrupted_write" : "explicit_resume";
  return entry;
}

std::string capabilityCatalogueText() {
  AIJSONValue catalogue = AIJSONValue::object();
  catalogue["version"] = 2;
  AIJSONValue entries = AIJSONValue::array();
  for (const auto& definition : OrvanCapabilities::all()) entries.push_back(exportValue(definition));
  catalogue["capabilities"] = std::move(entries);
  return jsonText(catalogue).value_or(std::string{});  // the catalogue holds only finite numbers
}

}  // namespace Orvanta
