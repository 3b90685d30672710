#include "app/created-modules/trackers/views/ModuleTrackerViews.h"

#include "app/created-modules/creator/views/ModuleHostedComponents.h"
#include "app/created-modules/trackers/ModuleTrackerServices.h"
#include "app/created-modules/trackers/views/ModuleConnectionView.h"
#include "app/created-modules/trackers/views/ModuleMediaAudioPlayback.h"

namespace Orvanta {

void installModuleTrackerViews() {
  HostedComponentView connection{
      [](const HostedComponentContext& context) { return connectionViewIdentity(context.component); },
      [](const HostedComponentContext& context, QWidget* parent) -> QWidget* {
        ModuleConnectionViewOptions options;
        options.tokens = moduleConnectionTokens();
        options.makePlayback = [](const std::filesystem::path& file) -> std::unique_ptr<ModuleAudioPlayback> {
          return std::make_unique<ModuleMediaAudioPlayback>(file);
        };
        options.ink = context.ink;
        options.fontScale = context.fontScale;
        return new ModuleConnectionView(context.component, context.installedModuleID, std::move(options), parent);
      },
  };
  for (const auto kind : {ModuleComponentKind::remoteValue, ModuleComponentKind::backendAction, ModuleComponentKind::audio})
    registerHostedComponentView(kind, connection);
}

}  // namespace Orvanta
