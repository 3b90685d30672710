#pragma once
// The built-in module kinds, identified by their raw values (the case names).
// rorirEvizar still parses, so stored data naming it stays readable, but it
// is never offered. Pure; any thread.
#include <QList>
#include <QString>
#include <QStringList>

#include "app/platform/settings/RawValueEnum.h"

namespace Orvanta {

enum class DesktopModule {
  clock, temperature, systemMetrics, calculator, audioVisualizer, audioRecorder, synthesizer, djDeck, videoEditor,
  imageEditor, modelViewer, rorirEvizar, divaderaArena, radaRozev, moonLander, weather, moon, tides, earthquakes,
  flightTracker, xFeed, podcasts, calendar, notepad, todoList, aiChat, vocabularyStudy, documents
};

template <>
struct RawValues<DesktopModule> {
  static constexpr std::array<std::string_view, 28> values{
      "clock",       "temperature",   "systemMetrics", "calculator", "audioVisualizer", "audioRecorder",
      "synthesizer", "djDeck",        "videoEditor",   "imageEditor", "modelViewer",    "rorirEvizar",
      "divaderaArena", "radaRozev",   "moonLander",    "weather",     "moon",           "tides",
      "earthquakes", "flightTracker", "xFeed",         "podcasts",    "calendar",       "notepad",
      "todoList",    "aiChat",        "vocabularyStudy", "documents"};
};

using DesktopModuleOrder = QList<DesktopModule>;

// The 27 offered kinds in declaration order (every kind but rorirEvizar).
const DesktopModuleOrder& desktopModuleAllCases();

// A stored module order made whole: "audioClipEditor" reads as videoEditor
// unless "videoEditor" is listed too; unknown identifiers, rorirEvizar and
// repeats are dropped; the offered kinds still missing follow in declaration
// order. The result holds each offered kind exactly once.
DesktopModuleOrder sanitizedDesktopModuleOrder(const QStringList& identifiers);

// The name under which menus, cards, settings and searches present a kind,
// translated when a translation is installed.
QString title(DesktopModule module);

}  // namespace Orvanta
