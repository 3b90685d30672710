/*
 * Turns a stored list of module identifiers into a full order of the offered kinds, and gives a
 * kind its display name. One list of offered kinds, built on first use, supplies whatever the
 * stored order lacks, so an empty input gives the declaration order.
 */
#include "app/common/DesktopModule.h"

#include <QCoreApplication>

#include <array>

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
      // The retired name stands in only when "videoEditor" is not listed anywhere:
      // "audioClipEditor", "clock" starts with videoEditor, while "audioClipEditor", "clock",
      // "videoEditor" gives clock first, then videoEditor.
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

QString title(DesktopModule module) {
  // The enum value is the index, so the titles must stay in declaration order; a kind inserted in
  // the enum needs its title at the same position.
  static constexpr std::array<const char*, 28> titles{
      "Clock", "Battery temperature and trend", "CPU, memory, and disk", "Calculator", "System audio visualizer",
      "Audio Recorder", "CINDRAL SYNTH ENGINE", "DJ Deck", "Media Editor", "Image Editor", "3D Model Viewer",
      "Rorir Evizar", "Divadera Arena", "Rada Rozev", "Lunar Lander", "Local weather", "Moon & Solar System",
      "Tides", "Recent earthquakes", "Flight tracker", "X feed", "Podcast Catcher", "Mini calendar", "Notepad",
      "Todo List", "AI Chat", "Vocabulary Study", "Documents"};
  return QCoreApplication::translate("DesktopModule", titles[static_cast<std::size_t>(module)]);
}

}  // namespace Orvanta
