#pragma once
// Plans in and views out: validating a plan against the catalogue, decoding
// submit's parameters into a plan, and the JSON views the runtime methods
// return (a job's status, a capability's discover and export entries, the
// catalogue text). Pure functions of their inputs; any thread.
#include <optional>
#include <string>

#include "app/agent-access/capabilities/OrvanCapabilities.h"
#include "app/agent-access/capabilities/OrvanCapabilityRecords.h"

namespace Orvanta {

inline constexpr std::size_t planByteLimit = 32768;
inline constexpr std::size_t planStepLimit = 8;

// The first failure in the order of the checks: the whole plan (request id,
// 1 to 8 uniquely named steps, 32,768 compact bytes), then each step against
// the steps before it.
OrvanCapabilityResult<void> validate(const OrvanCapabilityPlan& plan);

// submit's parameters ("request_id", "steps") to a validated plan.
OrvanCapabilityResult<OrvanCapabilityPlan> decodePlan(const AIJSONValue& params);
OrvanCapabilityResult<OrvanCapabilityStep> decodeStep(const AIJSONValue& value);

// The status view; with a step id the output of that step only, and
// "unknown_step" when the job has no such step.
OrvanCapabilityResult<AIJSONValue> statusValue(const OrvanCapabilityJob& job,
                                               const std::optional<std::string>& step = std::nullopt);
AIJSONValue statusValue(const OrvanCapabilityStepRecord& record, const std::optional<std::string>& step);

AIJSONValue discoverValue(const OrvanCapabilityDefinition& definition);
AIJSONValue exportValue(const OrvanCapabilityDefinition& definition);
// {"capabilities": export entries, "version": 2}, compact with sorted keys.
std::string capabilityCatalogueText();

}  // namespace Orvanta
