/*
 * Holds the fixed tables that help a user find and start modules, with the logic that reads them:
 * presentation order, task phrases, first-step texts, starter desktops and the settings search.
 * The lists are function statics handed out by reference, built at the first call and unchanged
 * afterwards. applied() joins a starter's left and right lists into a layout preset, and matches()
 * tests a query against a destination's label() and searchKeywords() together. Nothing here keeps
 * state between calls beyond those constant tables.
 */
#include "app/kit/cards/ModuleDiscovery.h"

#include <QCoreApplication>

#include "app/kit/cards/DesktopModuleSearch.h"
#include "app/model/ModuleSearch.h"

namespace Orvanta {

namespace {

// The context has to be the same string as in the QT_TRANSLATE_NOOP marks below, or the lookup
// finds no entry and returns the English source text.
QString translated(const char* text) { return QCoreApplication::translate("Orvanta::ModuleDiscovery", text); }

}  // namespace

const DesktopModuleOrder& desktopModulePresentationOrder() {
  using M = DesktopModule;
  // The position in this list is the order of presentation and is independent of the enum's own
  // values. It has no entry for rorirEvizar, so code that walks the list does not meet that
  // module.
  static const DesktopModuleOrder order{
      M::clock,       M::calendar,        M::weather,     M::todoList,      M::systemMetrics, M::notepad,
      M::podcasts,    M::videoEditor,     M::moonLander,  M::radaRozev,     M::divaderaArena, M::temperature,
      M::calculator,  M::aiChat,          M::documents,   M::audioRecorder, M::audioVisualizer, M::synthesizer,
      M::djDeck,      M::imageEditor,     M::modelViewer, M::moon,          M::tides,         M::earthquakes,
      M::flightTracker, M::xFeed,         M::vocabularyStudy};
  return order;
}

// Gives the phrases for a module as a reference to a static list, which the caller may keep but
// not change. English and Japanese phrases stand side by side in one list, so neither depends on
// the interface language.
const QStringList& taskKeywords(DesktopModule module) {
  using enum DesktopModule;
  static const QStringList none;
  static const QStringList clockPhrases = utf8List({"change clock", "add time zone", "時計"});
  static const QStringList recorderPhrases = utf8List({"record audio", "record microphone", "録音"});
  static const QStringList synthesizerPhrases = utf8List({"make music", "play piano", "作曲", "音楽"});
  static const QStringList videoEditorPhrases =
      utf8List({"trim audio", "trim video", "edit audio", "edit video", "export audio", "cut clips", "字幕", "動画編集",
                "音声編集"});
  static const QStringList imageEditorPhrases =
      utf8List({"edit photo", "crop photo", "resize image", "画像編集", "写真"});
  static const QStringList weatherPhrases =
      utf8List({"change weather location", "choose location", "天気", "場所"});
  static const QStringList podcastPhrases = utf8List({"add podcast", "listen podcast", "ポッドキャスト"});
  static const QStringList calendarPhrases = utf8List({"add event", "calendar sync", "カレンダー"});
  static const QStringList todoPhrases = utf8List({"add task", "set reminder", "リマインダー", "タスク"});
  static const QStringList chatPhrases = utf8List(
      {"voice", "microphone", "dictation", "connect assistant", "personal key", "memory", "音声", "記憶"});
  static const QStringList documentPhrases = utf8List({"review document", "import document", "書類"});
  switch (module) {
    case clock: return clockPhrases;
    case audioRecorder: return recorderPhrases;
    case synthesizer: return synthesizerPhrases;
    case videoEditor: return videoEditorPhrases;
    case imageEditor: return imageEditorPhrases;
    case weather: return weatherPhrases;
    case podcasts: return podcastPhrases;
    case calendar: return calendarPhrases;
    case todoList: return todoPhrases;
    case aiChat: return chatPhrases;
    case documents: return documentPhrases;
    // A module without phrases shares the one empty list. Because of this default a newly added
    // module compiles without a case and simply has no phrases.
    default: return none;
  }
}

QString gettingStartedText(DesktopModule module) {
  // Indexed by the enum's numeric value, so the texts must stand in the order in which
  // DesktopModule declares its kinds, not in the presentation order above. A kind inserted in the
  // middle of the enum needs its text at the same place, or the later modules show their
  // neighbour's text. A 29th text does not compile until the size is raised, while a text too few
  // leaves a null pointer at the end.
  static constexpr std::array<const char*, 28> texts{
      QT_TRANSLATE_NOOP("Orvanta::ModuleDiscovery", "Choose a clock face or add a time zone in module settings."),
      QT_TRANSLATE_NOOP("Orvanta::ModuleDiscovery",
                        "View current readings or open Temperature History to explore trends."),
      QT_TRANSLATE_NOOP("Orvanta::ModuleDiscovery", "See CPU, memory pressure and available disk space at a glance."),
      QT_TRANSLATE_NOOP("Orvanta::ModuleDiscovery", "Enter a number, choose an operation, then press equals."),
      QT_TRANSLATE_NOOP("Orvanta::ModuleDiscovery",
                        "Play audio on your computer, then choose Start. Allow system audio access if asked."),
      QT_TRANSLATE_NOOP("Orvanta::ModuleDiscovery",
                        "Choose the audio sources you want, then press Record. Recordings stay on this computer."),
      QT_TRANSLATE_NOOP("Orvanta::ModuleDiscovery",
                        "Choose a sound and play the onscreen keys or connect a MIDI keyboard."),
      QT_TRANSLATE_NOOP("Orvanta::ModuleDiscovery",
                        "Drop an audio file onto either deck, press Play, then mix with the crossfader."),
      QT_TRANSLATE_NOOP("Orvanta::ModuleDiscovery",
                        "Drop video or audio files, arrange and trim the clips, then choose Export."),
      QT_TRANSLATE_NOOP("Orvanta::ModuleDiscovery",
                        "Drop a photo, open an image or paste one. Choose a tool, then export your edits."),
      QT_TRANSLATE_NOOP("Orvanta::ModuleDiscovery",
                        "Open an OBJ, STL or PLY file, or try the example cube. Drag to orbit and scroll to zoom."),
      QT_TRANSLATE_NOOP("Orvanta::ModuleDiscovery",
                        "Choose a saved adventure or start a new one. The game shows its controls before play."),
      QT_TRANSLATE_NOOP("Orvanta::ModuleDiscovery",
                        "Choose a fighter and a stage, then start a local match or invite another player."),
      QT_TRANSLATE_NOOP("Orvanta::ModuleDiscovery",
                        "Choose a course and a vehicle, then start a race. The lobby shows the driving controls."),
      QT_TRANSLATE_NOOP("Orvanta::ModuleDiscovery",
                        "Choose a mission, then start a flight. Follow the onscreen flight controls."),
      QT_TRANSLATE_NOOP("Orvanta::ModuleDiscovery",
                        "Choose a location in module settings, then explore Wind, Rain and the daily forecasts."),
      QT_TRANSLATE_NOOP("Orvanta::ModuleDiscovery",
                        "Explore the Moon, then use Rado Redozuz for the Solar System and Star Map."),
      QT_TRANSLATE_NOOP("Orvanta::ModuleDiscovery",
                        "Choose your location in Weather settings to find a nearby tide station."),
      QT_TRANSLATE_NOOP("Orvanta::ModuleDiscovery",
                        "View recent earthquakes or click an event to open its epicenter map."),
      QT_TRANSLATE_NOOP("Orvanta::ModuleDiscovery",
                        "Add your flight service key and a flight number in module settings, then refresh."),
      QT_TRANSLATE_NOOP("Orvanta::ModuleDiscovery",
                        "Add your X service token and choose a hashtag or account in module settings."),
      QT_TRANSLATE_NOOP("Orvanta::ModuleDiscovery",
                        "Choose Add a podcast to search for a show, or add an RSS feed in module settings."),
      QT_TRANSLATE_NOOP("Orvanta::ModuleDiscovery",
                        "Click a date to add an entry. Use the bell for a reminder; Calendar sync is optional."),
      QT_TRANSLATE_NOOP("Orvanta::ModuleDiscovery", "Click the note and start typing. Your notes are saved locally."),
      QT_TRANSLATE_NOOP("Orvanta::ModuleDiscovery",
                        "Add a task, then use its reminder control if you need a notification."),
      QT_TRANSLATE_NOOP("Orvanta::ModuleDiscovery",
                        "Ask Orvanta a question or request an action, such as adding a task or arranging a module."),
      QT_TRANSLATE_NOOP("Orvanta::ModuleDiscovery",
                        "Choose a vocabulary card and play its recording, then continue to the next card."),
      QT_TRANSLATE_NOOP("Orvanta::ModuleDiscovery",
                        "Drop a document or choose Import. AI review requires your approval before anything is sent."),
  };
  // The marks in the table only register the texts for translation; the lookup happens here on
  // every call, so a changed interface language takes effect at the next one. The module's value
  // must lie within 0 to 27, as the index is not checked.
  return translated(texts[static_cast<std::size_t>(module)]);
}

// The modules a starter puts in the left column, from top to bottom. Within a starter no module is
// in both this list and that of rightModules(), so applied() gets no duplicates when it joins
// them.
const DesktopModuleOrder& leftModules(StarterDesktop starter) {
  using enum DesktopModule;
  static const DesktopModuleOrder everyday{clock, weather, calendar};
  static const DesktopModuleOrder focus{clock, todoList};
  static const DesktopModuleOrder create{imageEditor, videoEditor};
  switch (starter) {
    case StarterDesktop::everyday: return everyday;
    case StarterDesktop::focus: return focus;
    case StarterDesktop::create: return create;
  }
  // Reached only with a value outside the three named starters, which then counts as everyday;
  // rightModules() does the same, so both columns still agree.
  return everyday;
}

const DesktopModuleOrder& rightModules(StarterDesktop starter) {
  using enum DesktopModule;
  static const DesktopModuleOrder everyday{todoList, notepad};
  static const DesktopModuleOrder focus{notepad, calendar};
  static const DesktopModuleOrder create{synthesizer, audioRecorder};
  switch (starter) {
    case StarterDesktop::everyday: return everyday;
    case StarterDesktop::focus: return focus;
    case StarterDesktop::create: return create;
  }
  return everyday;
}

DesktopLayoutPreset applied(StarterDesktop starter, const DesktopLayoutPreset& current) {
  DesktopModuleOrder starterModules = leftModules(starter) + rightModules(starter);
  // Keeps rorirEvizar out of the visible set and the front of the order, whatever the starter
  // lists name. If the current order holds it, the loop below appends it among the hidden modules.
  starterModules.removeAll(DesktopModule::rorirEvizar);
  DesktopLayoutPreset result;
  result.visibleModules = DesktopModuleSet(starterModules.begin(), starterModules.end());
  result.moduleOrder = starterModules;
  for (auto module : current.moduleOrder) {
    if (!starterModules.contains(module)) result.moduleOrder.append(module);
  }
  // The current sides are copied first and then overwritten for the starter's modules. The order
  // matters: calendar stands left in everyday but right in focus, so going from one to the other
  // has to replace the old side.
  result.moduleSides = current.moduleSides;
  for (auto module : leftModules(starter)) result.moduleSides[module] = DesktopSide::left;
  for (auto module : rightModules(starter)) result.moduleSides[module] = DesktopSide::right;
  return result.sanitized();
}

// The path shown for a destination, in the interface language. It is also part of the text that
// matches() searches, so rewording a label changes which queries find it.
QString label(SettingsSearchDestination destination) {
  switch (destination) {
    case SettingsSearchDestination::app: return translated("General \u2192 App");
    case SettingsSearchDestination::layout: return translated("General \u2192 Layout");
    case SettingsSearchDestination::thermal: return translated("General \u2192 Thermal");
    case SettingsSearchDestination::documentation: return translated("About \u2192 Documentation");
    case SettingsSearchDestination::store: return translated("Modules \u2192 Module Store");
  }
  return {};
}

// Search words that are never displayed and therefore not translated: English and Japanese share
// one string, and a query in either language can match under any interface language.
QString searchKeywords(SettingsSearchDestination destination) {
  switch (destination) {
    case SettingsSearchDestination::app:
      return QStringLiteral("updates startup login text size appearance analytics tour アップデート 起動 文字");
    case SettingsSearchDestination::layout:
      return QStringLiteral(
          "desktop layout wallpaper animation displays presets grid theme color デスクトップ 壁紙 レイアウト");
    case SettingsSearchDestination::thermal:
      return QStringLiteral("temperature thermal cutoff safety keep awake lid battery 温度 スリープ 安全");
    case SettingsSearchDestination::documentation:
      return QStringLiteral("documentation help privacy permissions ヘルプ 説明");
    case SettingsSearchDestination::store:
      return QStringLiteral("module store create install marketplace モジュール 作成");
  }
  return {};
}

// Filler words dropped from a query before matching. They must be written in lower case, because
// matches() lowers the typed word before comparing.
const QStringList& settingsSearchStopWords() {
  static const QStringList words{QStringLiteral("change"), QStringLiteral("set"), QStringLiteral("my"),
                                 QStringLiteral("the")};
  return words;
}

// True when every remaining word of the query is found, in any order and spread over label and
// keywords alike. "Change my wallpaper" is reduced to "wallpaper", which of the five destinations
// only layout lists.
bool matches(SettingsSearchDestination destination, const QString& query, const QLocale& locale) {
  QStringList words = whitespaceSeparatedWords(query);
  // Compares whole words, so "Set" is dropped but "reset" stays.
  words.removeIf([](const QString& word) { return settingsSearchStopWords().contains(word.toLower()); });
  // A blank query, or one of filler words alone such as "change the", matches nothing. Without
  // this return the loop below would have no word to fail on and every destination would match.
  if (words.isEmpty()) return false;
  const QString haystack = label(destination) + QLatin1Char(' ') + searchKeywords(destination);
  for (const auto& word : words) {
    if (!localizedStandardContains(haystack, word, locale)) return false;
  }
  return true;
}

// One listed kind among the components is enough, whatever the others are; an empty list gives
// false. The comparison is exact and case-sensitive, so "audio" counts and "Audio" does not.
bool belongsInApps(const QStringList& componentKinds) {
  static const QStringList appKinds{QStringLiteral("nativeEngine"), QStringLiteral("dataExplorer"),
                                    QStringLiteral("nativeWorld"),  QStringLiteral("terrainCrawler"),
                                    QStringLiteral("audio"),        QStringLiteral("interactive")};
  for (const auto& kind : componentKinds) {
    if (appKinds.contains(kind)) return true;
  }
  return false;
}

}  // namespace Orvanta
