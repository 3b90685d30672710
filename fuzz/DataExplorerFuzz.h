#pragma once
// One fuzz input through the data explorer's readers: as a recipe's explorer
// section (structure check, decoding, both validations, a written form that
// reads back equal) and as a live response body (records under the budget,
// one value per field). Aborts when an invariant breaks. Used by the
// libFuzzer target and by the replay test that runs under the sanitizers.
#include <cstdlib>
#include <string_view>

#include <QByteArray>

#include "app/created-modules/trackers/ModuleDataExplorer.h"
#include "core/JSONWriter.h"

namespace OrvantaFuzz {

inline void requireExplorer(bool condition) {
  if (!condition) std::abort();
}

inline void fuzzDataExplorer(std::string_view bytes) {
  using Orvanta::ModuleDataExplorer;
  if (const auto section = KestrelwoodCore::parseJSON(bytes)) {
    if (!ModuleDataExplorer::checkStructure(*section)) {
      if (const auto explorer = Orvanta::decodeModuleDataExplorer(*section)) {
        requireExplorer(explorer->fields.size() <= ModuleDataExplorer::fieldLimit);
        const bool valid = !explorer->validate(false);
        const bool validLive = !explorer->validate(true);
        if (validLive) requireExplorer(valid && explorer->records.isEmpty());
        if (valid && !validLive) requireExplorer(!explorer->records.isEmpty());
        if (valid) {
          const auto again = Orvanta::decodeModuleDataExplorer(Orvanta::encodeJSON(*explorer));
          requireExplorer(again && *again == *explorer);
        }
      }
    }
  }
  const auto sample = Orvanta::decodeModuleDataExplorer(*ModuleDataExplorer::sampleRecipe().components[0].explorer);
  requireExplorer(sample.has_value());
  const QByteArray body(bytes.data(), static_cast<qsizetype>(bytes.size()));
  for (const auto pointer : {u"", u"/reports"}) {
    const auto records = sample->liveRecords(body, pointer);
    if (!records) continue;
    requireExplorer(records->size() <= ModuleDataExplorer::recordLimit);
    requireExplorer(!ModuleDataExplorer::validateRecords(*records));
    for (const auto& record : *records) requireExplorer(record.values.size() == sample->fields.size());
  }
}

}  // namespace OrvantaFuzz
