#include "app/created-modules/trackers/ModuleTrackerRead.h"

#include "app/created-modules/creator/ModuleRecipeRules.h"
#include "app/created-modules/trackers/ModuleConnectionJSON.h"
#include "app/created-modules/trackers/ModuleDataExplorer.h"
#include "core/JSONWriter.h"

namespace Orvanta {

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
  if (stop.stop_requested()) co_return std::unexpected(ModuleConnectionFailure::cancelled());
  ModuleConnectionRequest request;
  request.url = *url;
  request.headers.append({QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")});
  request.pinnedAddresses = *vetted;
  if (connection.requiresToken) {
    std::expected<std::optional<QString>, ModuleCreatorError> token = std::optional<QString>();
    if (loadToken) {
      auto loading = loadToken(moduleID, component);
      token = co_await loading;
    }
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
  if (component.explorer) {
    const auto explorer = decodeModuleDataExplorer(*component.explorer);
    if (!explorer) co_return std::unexpected(ModuleConnectionFailure::invalid(QString::fromUtf8(invalidReadMessage)));
    const auto records = explorer->liveRecords(output->json, connection.path);
    if (!records) co_return std::unexpected(ModuleConnectionFailure::from(records.error()));
    nlohmann::json list = nlohmann::json::array();
    for (const auto& record : *records) list.push_back(encodeJSON(record));
    const auto text = KestrelwoodCore::writeJSON(list);
    if (!text) co_return std::unexpected(ModuleConnectionFailure::platform(QStringLiteral("Could not encode records.")));
    co_return QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size()));
  }
  const auto document = KestrelwoodCore::parseJSON(std::string_view(output->json.constData(), output->json.size()));
  if (!document) co_return std::unexpected(ModuleConnectionFailure::platform(QStringLiteral("The response is not valid JSON.")));
  const auto value = jsonValueAt(connection.path, *document);
  if (!value) co_return std::unexpected(ModuleConnectionFailure::from(value.error()));
  const auto text = jsonDisplayText(**value);
  if (!text) co_return std::unexpected(ModuleConnectionFailure::from(text.error()));
  co_return QString(*text);
}

}  // namespace Orvanta
