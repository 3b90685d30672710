#pragma once
// One fuzz input through what the agent socket does with a request line:
// the framing's decode, the request checks, plan decoding and validation,
// the records' JSON round trip and the status view. Aborts when an invariant
// breaks: a decoded plan that fails validation, or a record whose JSON form
// does not read back equal. Used by the libFuzzer target and by the replay
// test that runs under the sanitizers in CI.
#include <cstdlib>
#include <string_view>

#include "app/agent-access/capabilities/OrvanCapabilityFraming.h"
#include "app/agent-access/capabilities/OrvanCapabilityJSON.h"
#include "app/agent-access/capabilities/OrvanCapabilityPlans.h"
#include "app/agent-access/capabilities/OrvanCapabilitySocket.h"

namespace OrvantaFuzz {

inline void require(bool condition) {
  if (!condition) std::abort();
}

inline void fuzzCapabilityRequest(std::string_view bytes) {
  using namespace Orvanta;
  if (bytes.size() > OrvanCapabilitySocket::requestByteLimit) return;
  const auto request = KestrelwoodCore::parseOrderedJSON(bytes);
  if (!request || !request->is_object()) return;
  static_cast<void>(checkAgentRequest(*request, std::string(72, 'T')));
  const AIJSONValue params = request->contains("params") ? (*request)["params"] : *request;
  if (!params.is_object()) return;
  const auto plan = decodePlan(params);
  if (!plan) {
    static_cast<void>(describe(plan.error()));
    return;
  }
  require(static_cast<bool>(validate(*plan)));
  const auto planText = capabilityJSON(encodeJSON(*plan));
  require(planText.has_value() && planText->size() <= planByteLimit);
  const auto reread = decodeCapabilityPlan(*KestrelwoodCore::parseOrderedJSON(*planText));
  require(reread.has_value() && *reread == *plan);
  const auto job = makeCapabilityJob(*plan, "agent", KestrelwoodCore::dateNow());
  const auto jobText = capabilityJSON(encodeJSON(job));
  require(jobText.has_value());
  const auto jobBack = decodeCapabilityJob(*KestrelwoodCore::parseOrderedJSON(*jobText));
  require(jobBack.has_value() && jobBack->plan == job.plan && jobBack->steps == job.steps);
  require(static_cast<bool>(statusValue(job, plan->steps.front().id)));
  for (const auto& step : plan->steps) {
    for (const auto& [key, input] : step.inputs.items()) {
      if (isCapabilityReference(input)) static_cast<void>(valueAtPath(input["field"].get<std::string>(), params));
    }
  }
}

}  // namespace OrvantaFuzz
