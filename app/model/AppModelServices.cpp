// The services the model is given or owns, and the folders of the services
// it makes on first use.
#include "app/model/AppModelServices.h"

#include "app/assistant/workspace/AIWorkspaceService.h"
#include "app/model/AppModel.h"
#include "core/MacTemperatureSensor.h"
#include "core/platform/ApplicationSupport.h"

namespace Orvanta {

// Builds this machine's default services and works out where the model's data folders lie.
// standard() sets five handles and leaves the other members at their defaults. With a storageRoot,
// the video, recordings and workspace folders lie beneath it; without one, the first two are
// absent and the workspace uses its service's default.
AppModelServices AppModelServices::standard() {
  AppModelServices services;
  services.sensor = std::make_shared<KestrelwoodCore::MacTemperatureSensor>();
  services.powerController = std::make_shared<KestrelwoodCore::PowerController>();
  services.systemMetricsReader = std::make_shared<KestrelwoodCore::SystemMetricsReader>();
  services.historyStore = std::make_shared<KestrelwoodCore::TemperatureHistoryStore>();
  services.keychain = makeSecretServiceKeychainStore();
  return services;
}

std::optional<std::filesystem::path> AppModelServices::videoProjectsFolder() const {
  if (!storageRoot) return std::nullopt;
  return *storageRoot / "Video Projects";
}

std::optional<std::filesystem::path> AppModelServices::recordingsFolder() const {
  if (!storageRoot) return std::nullopt;
  return *storageRoot / "Recordings";
}

std::filesystem::path AppModel::aiWorkspaceRootURL() const {
  if (services_.storageRoot) return *services_.storageRoot / "AI Workspace";
  return AIWorkspaceService::defaultRootURL();
}

std::filesystem::path AppModel::documentArchiveRoot() {
  // Based on the application support folder, independent of storageRoot.
  return KestrelwoodCore::applicationSupportFolder() / "Documents";
}

std::filesystem::path AppModel::moduleCreatorRoot() const {
  // A sibling of the workspace folder: with a storage root of /tmp/m this gives /tmp/m/Module
  // Creator Prototype, next to /tmp/m/AI Workspace.
  return aiWorkspaceRootURL().parent_path() / "Module Creator Prototype";
}

}  // namespace Orvanta
