/*
 * Turns a connection into the text of one tracked field or of a list of records. The read passes a
 * row of gates, and the first that fails ends it with its own failure: the connection's shape, the
 * vetting of its URL, a stop, the token, the transfer and the kind of response. Only a JSON body
 * that got through them reaches the extraction, which runs on a pool thread and keeps no state
 * between calls.
 */
#include "app/created-modules/trackers/ModuleTrackerRead.h"

#include "app/created-modules/creator/ModuleRecipeRules.h"
#include "app/created-modules/trackers/ModuleConnectionJSON.h"
#include "app/created-modules/trackers/ModuleDataExplorer.h"
#include "app/platform/threads/ThreadPoolWork.h"
#include "core/JSONCoding.h"
#include "core/JSONWriter.h"

namespace Orvanta {

std::expected<QString, ModuleConnectionFailure> trackerResponseText(const QByteArray& json, const QString& path,
                                                             const std::optional<nlohmann::json>& explorerSettings) {
  if (explorerSettings) {
    const auto explorer = decodeModuleDataExplorer(*explorerSettings);
    if (!explorer) return std::unexpected(ModuleConnectionFailure::invalid(QString::fromUtf8(invalidReadMessage)));
    const auto records = explorer->liveRecords(json, path);
    if (!records) return std::unexpected(records.error());
    // Starts as an array because a default json value is null; with no records the text is then
    // "[]" and still a success.
    nlohmann::json list = nlohmann::json::array();
    for (const auto& record : *records) list.push_back(encodeJSON(record));
    const auto text = KestrelwoodCore::writeJSON(list);
    if (!text) return std::unexpected(ModuleConnectionFailure::platform(QStringLiteral("Could not encode records.")));
    return QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size()));
  }
  const auto document = KestrelwoodCore::parseJSON(std::string_view(json.constData(), json.size()));
  if (!document) return std::unexpected(notJSONResponseFailure());
  // With path "/data/price" and the body {"data":{"price":12.5}} this selects the 12.5, which is
  // then turned into display text.
  const auto value = jsonValueAt(path, *document);
  if (!value) return std::unexpected(ModuleConnectionFailure::from(value.error()));
  const auto text = jsonDisplayText(**value);
  if (!text) return std::unexpected(ModuleConnectionFailure::from(text.error()));
  return QString(*text);
}

// The arguments are taken by value because the coroutine still needs them after its suspensions,
// when the caller's own objects may be gone.
QCoro::Task<std::expected<QString, ModuleConnectionFailure>> readTrackerAPI(
    ModuleRecipe::Connection connection, QUuid moduleID, ModuleRecipe::Component component,
    ModuleTrackerOperations::LoadToken loadToken, std::stop_token stop, TrackerHostResolver resolver) {
  const auto url = validateConnectionURL(connection.url);
  // A body would make it an action, not a read; refused before any lookup.
  if (!url || !connection.body.isEmpty()) {
    co_return std::unexpected(ModuleConnectionFailure::invalid(QString::fromUtf8(invalidReadMessage)));
  }
  auto vetting = vetTrackerSource(*url, std::move(resolver));
  auto vetted = co_await vetting;
  if (!vetted) co_return std::unexpected(ModuleConnectionFailure::from(vetted.error()));
  // The vetting is not given the token, so a stop during it takes effect here, before any stored
  // token is loaded.
  if (stop.stop_requested()) co_return std::unexpected(ModuleConnectionFailure::cancelled());
  ModuleConnectionRequest request;
  request.url = *url;
  request.headers.append({QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")});
  request.pinnedAddresses = *vetted;
  if (connection.requiresToken) {
    // Starts as a success without a token, so an empty loadToken ends in the tokenMissing message
    // below instead of a call through an empty function.
    std::expected<std::optional<QString>, ModuleCreatorError> token = std::optional<QString>();
    if (loadToken) {
      auto loading = loadToken(moduleID, component);
      token = co_await loading;
    }
    // A failed load keeps its own error; nothing stored and an empty text both count as a missing
    // token.
    if (!token) co_return std::unexpected(ModuleConnectionFailure::from(token.error()));
    if (!*token || (*token)->isEmpty()) {
      co_return std::unexpected(ModuleConnectionFailure::invalid(QString::fromUtf8(ModuleTrackerTexts::tokenMissing)));
    }
    request.headers.append({QByteArrayLiteral("Authorization"), "Bearer " + (*token)->toUtf8()});
  }
  auto running = ModuleConnectionTransfer::run(ModuleTransferBody::json, std::move(request), stop);
  auto output = co_await running;
  if (!output) co_return std::unexpected(output.error());
  if (output->kind != ModuleTransferBody::json) {
    co_return std::unexpected(ModuleConnectionFailure::invalid(QString::fromUtf8(expectedJSONMessage)));
  }
  // Parsing and extracting up to 256 KiB of JSON is no work for the GUI thread.
  ThreadPoolWork<std::expected<QString, ModuleConnectionFailure>> reading{
      [json = std::move(output->json), path = connection.path, explorer = component.explorer] {
        // The lambda owns the body, path and explorer settings, since it runs on another thread.
        // The stop token plays no part from here on: a stop that comes this late still yields the
        // text.
        return trackerResponseText(json, path, explorer);
      }};
  co_return co_await reading;
}

}  // namespace Orvanta
