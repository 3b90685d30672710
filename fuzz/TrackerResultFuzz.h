#pragma once
// One fuzz input through the tracker readers: as an answer record (decoded,
// checked, and a checked answer written and read back equal), as a saved
// cache state (written and read back equal), and as a web-search reply (an accepted one is a checked
// answer whose every source it cited). Aborts when an invariant breaks.
// Used by the libFuzzer target and by the replay test under the sanitizers.
#include <cstdlib>
#include <string_view>

#include <QByteArray>

#include "app/created-modules/trackers/ModuleTrackerCacheStore.h"
#include "app/created-modules/trackers/ModuleTrackerResult.h"
#include "app/created-modules/trackers/ModuleTrackerWebSearch.h"
#include "core/JSONWriter.h"

namespace OrvantaFuzz {

inline void requireTracker(bool condition) {
  if (!condition) std::abort();
}

inline void fuzzTrackerResult(std::string_view bytes) {
  if (const auto value = KestrelwoodCore::parseJSON(bytes)) {
    if (const auto result = Orvanta::decodeModuleTrackerResult(*value); result && !result->validate()) {
      requireTracker(!result->sources.isEmpty() && result->sources.size() <= Orvanta::ModuleTrackerResult::sourceLimit);
      const auto again = Orvanta::decodeModuleTrackerResult(Orvanta::encodeJSON(*result));
      requireTracker(again && *again == *result);
    }
    if (const auto state = Orvanta::decodeModuleTrackerCacheState(*value)) {
      const auto again = Orvanta::decodeModuleTrackerCacheState(Orvanta::encodeJSON(*state));
      requireTracker(again && *again == *state);
    }
  }
  const auto reply = Orvanta::parseTrackerSearchResponse(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  if (reply) {
    requireTracker(!reply->validate());
    requireTracker(reply->creditsUsed == 0 && !reply->records);
  }
}

}  // namespace OrvantaFuzz
