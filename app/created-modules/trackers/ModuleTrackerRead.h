#pragma once
// The read-only API read of API trackers and live data explorers: one GET of
// a public JSON service through the module transfer, pinned to the
// addresses the source check vetted. A tracker gets the text of the field
// its pointer selects; a data explorer the records at its pointer, as a
// JSON array.
//
// Thread: main thread; the name lookup, the transfer and the reading of
// the response leave it.
// Failures: ModuleConnectionFailure: the fixed message below, the source
// check's and the transfer's, the JSON helpers' and the explorer's.
#include <QString>
#include <QUuid>

#include <expected>
#include <memory>
#include <optional>
#include <stop_token>

#include <QCoro/QCoroTask>

#include "app/interfaces/created-modules/CreatedModule.h"
#include "app/created-modules/trackers/ModuleConnectionTransfer.h"
#include "app/created-modules/trackers/ModuleTrackerLive.h"
#include "app/created-modules/trackers/ModuleTrackerSource.h"

namespace Orvanta {

inline constexpr const char* invalidReadMessage = "Invalid read-only API.";
inline constexpr const char* expectedJSONMessage = "Expected a JSON response.";

QCoro::Task<std::expected<QString, ModuleConnectionFailure>> readTrackerAPI(
    ModuleRecipe::Connection connection, QUuid moduleID, ModuleRecipe::Component component,
    ModuleTrackerOperations::LoadToken loadToken, std::stop_token stop = {},
    TrackerHostResolver resolver = resolveTrackerHost);

// What a response body reads as: for a tracker the text of the field at
// `path` (a bare scalar at the top included), for a data explorer (its
// settings given) the records at `path` as a JSON array. Any thread.
std::expected<QString, ModuleConnectionFailure> trackerResponseText(const QByteArray& json, const QString& path,
                                                                    const std::optional<nlohmann::json>& explorer);

}  // namespace Orvanta
