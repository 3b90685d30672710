#pragma once
// A tracker's answer: the value, its cited sources, a public read-only API
// a search discovered for it, the credits the lookup used and, for a data
// explorer, its records. The JSON form (unlisted keys ignored; decoding
// checks types only) and the one check every reader runs before an answer
// is used, shown or stored. Values and pure functions; any thread.
#include <QList>
#include <QString>

#include <expected>
#include <optional>

#include <nlohmann/json.hpp>

#include "app/interfaces/created-modules/CreatedModule.h"
#include "app/interfaces/created-modules/ModuleCreatorError.h"
#include "app/created-modules/trackers/ModuleDataExplorer.h"

namespace Orvanta {

struct ModuleTrackerSource {
  QString title;
  QString url;  // a link only when it passes validateConnectionURL

  friend bool operator==(const ModuleTrackerSource&, const ModuleTrackerSource&) = default;
};

struct ModuleTrackerResult {
  QString value;
  QList<ModuleTrackerSource> sources;
  std::optional<ModuleRecipe::Connection> api;
  double creditsUsed = 0;
  std::optional<QList<ModuleDataRecord>> records;

  friend bool operator==(const ModuleTrackerResult&, const ModuleTrackerResult&) = default;

  static constexpr qsizetype sourceLimit = 5;

  std::optional<ModuleCreatorError> validate() const;
};

nlohmann::json encodeJSON(const ModuleTrackerResult& result);
std::optional<ModuleTrackerResult> decodeModuleTrackerResult(const nlohmann::json& value);

}  // namespace Orvanta
