/*
 * Sets up how created-module components become widgets. It registers three recipes, each made of a
 * text that identifies the component's view, a function that makes the widget and one that applies
 * a new ink and font scale to it. The maker gathers the options and, for trackers and explorers,
 * looks up the live runtime through the creator.
 */
#include "app/created-modules/trackers/views/ModuleTrackerViews.h"

#include "app/created-modules/creator/views/ModuleHostedComponents.h"
#include "app/created-modules/trackers/ModuleTrackerServices.h"
#include "app/created-modules/trackers/views/ModuleConnectionView.h"
#include "app/created-modules/trackers/views/ModuleDataExplorerView.h"
#include "app/created-modules/trackers/views/ModuleMediaAudioPlayback.h"
#include "app/created-modules/trackers/views/ModuleTrackerView.h"
#include "app/created-modules/creator/ModuleCreatorModel.h"
#include "app/created-modules/trackers/ModuleTrackerLive.h"

namespace Orvanta {

void installModuleTrackerViews() {
  HostedComponentView connection{
      [](const HostedComponentContext& context) { return connectionViewIdentity(context.component); },
      [](const HostedComponentContext& context, QWidget* parent) -> QWidget* {
        ModuleConnectionViewOptions options;
        options.tokens = moduleConnectionTokens();
        // Each call makes a separate player for its file, and the caller receives sole ownership
        // through the abstract playback type.
        options.makePlayback = [](const std::filesystem::path& file) -> std::unique_ptr<ModuleAudioPlayback> {
          return std::make_unique<ModuleMediaAudioPlayback>(file);
        };
        options.ink = context.ink;
        options.fontScale = context.fontScale;
        return new ModuleConnectionView(context.component, context.installedModuleID, std::move(options), parent);
      },
      [](const HostedComponentContext& context, QWidget* made) {
        // The widget arrives as a plain QWidget, so the cast checks its type and a different
        // widget is left alone.
        if (auto* view = qobject_cast<ModuleConnectionView*>(made)) view->setAppearance(context.ink, context.fontScale);
      },
  };
  // One recipe serves three kinds, as the view receives the component itself.
  for (const auto kind : {ModuleComponentKind::remoteValue, ModuleComponentKind::backendAction, ModuleComponentKind::audio})
    registerHostedComponentView(kind, connection);
  // A draft or a module without a runtime shows the section's own note.
  HostedComponentView tracker{
      [](const HostedComponentContext& context) {
        // The module id and the definition's fingerprint form the text. Without an id it starts
        // with the separator, so a draft differs from an installed copy of the same definition.
        return (context.installedModuleID ? context.installedModuleID->toString() : QString()) + QLatin1Char('|') +
               trackerFingerprint(context.component);
      },
      [](const HostedComponentContext& context, QWidget* parent) -> QWidget* {
        std::shared_ptr<ModuleTrackerLive> runtime;
        if (context.installed() && context.creator) {
          // The cast gives an empty pointer when the creator returns no runtime or one of another
          // type, and both cases end in the fallback.
          runtime = std::dynamic_pointer_cast<ModuleTrackerLive>(
              context.creator->trackerRuntime(*context.installedModuleID, context.component));
        }
        if (!runtime) return hostedComponentFallback(context, parent);
        ModuleTrackerViewOptions options;
        options.tokens = moduleConnectionTokens();
        options.ink = context.ink;
        options.fontScale = context.fontScale;
        return new ModuleTrackerView(std::move(runtime), std::move(options), parent);
      },
      [](const HostedComponentContext& context, QWidget* made) {
        if (auto* view = qobject_cast<ModuleTrackerView*>(made)) view->setAppearance(context.ink, context.fontScale);
      },
  };
  registerHostedComponentView(ModuleComponentKind::tracker, tracker);
  // The search and the pick last while the module, the definition and the
  // form stay.
  HostedComponentView explorer{
      [](const HostedComponentContext& context) {
        // The compact form is part of the text, so switching it changes the identity, while a new
        // ink or font scale does not.
        return (context.installedModuleID ? context.installedModuleID->toString() : QString()) + QLatin1Char('|') +
               trackerFingerprint(context.component) + (context.compact ? QStringLiteral("|compact") : QString());
      },
      [](const HostedComponentContext& context, QWidget* parent) -> QWidget* {
        const auto definition =
            context.component.explorer ? decodeModuleDataExplorer(*context.component.explorer) : std::nullopt;
        // A missing or undecodable definition gives no widget at all, not the fallback.
        if (!definition) return nullptr;
        std::shared_ptr<ModuleTrackerLive> runtime;
        if (context.installed() && context.creator) {
          runtime = std::dynamic_pointer_cast<ModuleTrackerLive>(
              context.creator->trackerRuntime(*context.installedModuleID, context.component));
        }
        ModuleDataExplorerViewOptions options;
        options.tokens = moduleConnectionTokens();
        // Taken from the component, not from the runtime: one with a connection counts as live
        // even when the runtime pointer is empty.
        options.live = context.component.connection.has_value();
        options.compact = context.compact;
        options.ink = context.ink;
        options.fontScale = context.fontScale;
        return new ModuleDataExplorerView(*definition, std::move(runtime), std::move(options), parent);
      },
      [](const HostedComponentContext& context, QWidget* made) {
        if (auto* view = qobject_cast<ModuleDataExplorerView*>(made)) view->setAppearance(context.ink, context.fontScale);
      },
  };
  registerHostedComponentView(ModuleComponentKind::dataExplorer, explorer);
}

}  // namespace Orvanta
