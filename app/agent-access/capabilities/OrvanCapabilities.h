#pragma once
// The catalogue: the fixed list of versioned operations agents discover and
// name in plans and watches (the bridge's five, then the 21 native ones),
// and the three checks made against an entry. Built once on first use under
// a once-only guard, then read from any thread without locking.
#include <set>
#include <string>
#include <vector>

#include "app/agent-access/capabilities/OrvanCapabilityFailure.h"
#include "app/agent-access/capabilities/OrvanSchema.h"

namespace Orvanta {

struct OrvanCapabilityDefinition {
  std::string id;
  std::string summary;
  OrvanSchema::Fields inputs;
  OrvanSchema::Fields outputs;
  std::set<std::string> optional;
  std::string resource;
  bool writes = false;

  OrvanSchema inputSchema() const { return OrvanSchema::object(inputs, optional); }
  OrvanSchema outputSchema() const { return OrvanSchema::object(outputs); }
  // Reads, and the one paid write that may be watched.
  bool isWatchable() const { return !writes || id == "tracker.refresh.v1"; }
};

namespace OrvanCapabilities {

using Definition = OrvanCapabilityDefinition;

// In catalogue order: 26 entries.
const std::vector<Definition>& all();
// The first entry whose id equals the text exactly; else "unknown_capability".
OrvanCapabilityResult<const Definition*> definition(std::string_view id);
// The complete inputs (references resolved) against the entry's input
// object; else "invalid_input" naming the capability.
OrvanCapabilityResult<void> validateInputs(const Definition& definition, const AIJSONValue& inputs);
// Every declared output, nothing more, and at most 16,384 compact bytes;
// else "result_limit" (or the lookup's failure).
OrvanCapabilityResult<void> validateResult(const AIJSONValue& result, std::string_view capability);

inline constexpr std::size_t resultByteLimit = 16384;

OrvanCapabilityFailure unknownCapability();
OrvanCapabilityFailure resultLimit();

}  // namespace OrvanCapabilities

namespace OrvanNativeCapabilities {
// The 21 native definitions in catalogue order: 16 module-state ones, then
// the five program and tracker ones.
std::vector<OrvanCapabilityDefinition> definitions();
}  // namespace OrvanNativeCapabilities

}  // namespace Orvanta
