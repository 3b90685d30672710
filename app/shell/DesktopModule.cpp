/*
 * Holds the list of modules on offer and repairs a given order against it, so that the result
 * names each offered module exactly once.
 */
#include "app/shell/DesktopModule.h"

namespace Orvanta {

namespace {
const QString retiredAudioEditorIdentifier = QStringLiteral("audioClipEditor");
}

const DesktopModuleOrder& desktopModuleAllCases() {
  static const DesktopModuleOrder offered = [] {
    DesktopModuleOrder kinds;
    for (auto kind : declaredCases<DesktopModule>()) {
      if (kind != DesktopModule::rorirEvizar) kinds.append(kind);
    }
    return kinds;
  }();
  return offered;
}

DesktopModuleOrder sanitizedDesktopModuleOrder(const QStringList& identifiers) {
  const bool listsVideoEditor = identifiers.contains(rawValueString(DesktopModule::videoEditor));
  DesktopModuleOrder order;
  for (const auto& identifier : identifiers) {
    std::optional<DesktopModule> kind;
    if (identifier == retiredAudioEditorIdentifier) {
      // The retired identifier passes its place to the video editor only if the list does not name
      // that module itself: with audioClipEditor first and videoEditor third, the video editor
      // keeps its own later place.
      if (!listsVideoEditor) kind = DesktopModule::videoEditor;
    } else {
      kind = fromRawValue<DesktopModule>(identifier);
    }
    if (kind && *kind != DesktopModule::rorirEvizar && !order.contains(*kind)) order.append(*kind);
  }
  for (auto kind : desktopModuleAllCases()) {
    if (!order.contains(kind)) order.append(kind);
  }
  return order;
}

}  // namespace Orvanta
