/*
 * Turns a module kind into its settings document and keeps one shared list of these documents. A
 * switch picks the fixed title, symbol, category and summary as plain literals; documentation()
 * converts them to QString and joins them with the sections that moduleDocumentationSections()
 * returns for the same kind. all() does this once for each kind that desktopModuleAllCases()
 * yields and hands out the same list from then on, and the symbol lookup searches that list. Among
 * the headers, only the vocabulary study's depends on outside state.
 */
#include "app/shell/settings/ModuleDocumentation.h"

#include "app/interfaces/info/VocabularyCatalog.h"
#include "app/shell/settings/ModuleDocumentationSections.h"

namespace Orvanta {

namespace {

using Category = ModuleDocumentationCategory;

// Holds the part of a document that needs no allocation. The pointers refer to string literals,
// which live as long as the program, so a Header can be returned and copied freely. A text built
// at run time must not be put here, since nothing would keep it alive. The branches below fill the
// fields by position, so a new or moved field has to be matched in each of them; title, symbol and
// summary share one type, and swapping two of them would still compile.
struct Header {
  const char* title;
  const char* symbol;
  Category category;
  // UTF-8 text: several summaries hold characters outside ASCII, such as the curly apostrophe in
  // the audio visualizer's, so it must be decoded with fromUtf8 and not as Latin-1.
  const char* summary;
};

// Platform words follow this build (hwmon, PulseAudio, Evolution Data Server).
Header header(DesktopModule module) {
  // There is no default branch, which lets a compiler warn when a new enumerator has no case here.
  // The 28 cases are one more than the 27 offered kinds that the header file counts, because
  // documentation() also has to answer for the retired game.
  switch (module) {
    case DesktopModule::clock:
      return {"Clock", "clock", Category::system,
              "Local digital or analog clocks, world time, and daylight-saving-aware conversion."};
    case DesktopModule::temperature:
      return {"Battery Temperature", "thermometer.medium", Category::system,
              "Battery temperature, supported CPU/GPU thermal zones from hwmon, and history."};
    case DesktopModule::systemMetrics:
      return {"System Metrics", "gauge.with.dots.needle.67percent", Category::system,
              "Live CPU, memory-pressure, and disk-capacity instrumentation."};
    case DesktopModule::calculator:
      return {"Calculator", "plus.forwardslash.minus", Category::productivity,
              "A compact, local four-operation calculator for quick desktop arithmetic."};
    case DesktopModule::audioVisualizer:
      return {"System Audio Visualizer", "waveform", Category::media,
              "A transient, audio-reactive visualization of the computer’s system output."};
    case DesktopModule::audioRecorder:
      return {"Audio Recorder", "waveform.badge.mic", Category::media,
              "Crash-recoverable local capture of system output and up to two audio inputs in three separate WAV "
              "tracks."};
    case DesktopModule::synthesizer:
      return {"CINDRAL SYNTH ENGINE", "pianokeys", Category::media,
              "A lightweight procedural polyphonic instrument for connected MIDI sources."};
    case DesktopModule::djDeck:
      return {"DJ Deck", "record.circle", Category::media,
              "Two-deck local playback with BPM matching, filtering, scratching, and crossfading."};
    case DesktopModule::videoEditor:
      return {"Media Editor", "movieclapper", Category::media,
              "A lightweight local multi-file timeline with trimming, splitting, clip effects, positioned crop, "
              "native playback, and on-demand movie export."};
    case DesktopModule::imageEditor:
      return {"Image Editor", "photo", Category::media,
              "Edit local photos and screenshots with native transforms, color controls, markup and separate PNG or "
              "JPEG export."};
    case DesktopModule::modelViewer:
      return {"3D Model Viewer", "cube.transparent", Category::media,
              "A local mesh viewer for OBJ, STL and PLY files, with native orbit, zoom, reset and wireframe controls "
              "in every desktop presentation."};
    // Kept although the summary is only a placeholder: without this case the kind would fall
    // through to the empty title at the end of the function.
    case DesktopModule::rorirEvizar:
      return {"Rorir Evizar", "shield", Category::media, "Temporarily unavailable."};
    case DesktopModule::divaderaArena:
      return {"Divadera Arena", "figure.boxing", Category::media,
              "Original 3D platform battles with movement on a 2D plane."};
    case DesktopModule::radaRozev:
      return {"Rada Rozev", "car.side", Category::media,
              "Build a suspension buggy and race downhill with up to six friends."};
    case DesktopModule::moonLander:
      return {"Lunar Lander", "airplane.arrival", Category::media,
              "Fly a procedural holographic Apollo-style lunar module onto the desktop terrain with local gravity, "
              "thrust and contact physics."};
    case DesktopModule::weather:
      return {"Weather", "cloud.sun", Category::environment,
              "Location-aware forecasts, precipitation presentation, and animated forecast wind."};
    case DesktopModule::moon:
      return {"Moon & Solar System", "moon.stars", Category::environment,
              "Local lunar phase and event calculations with an interactive solar-system atlas."};
    case DesktopModule::tides:
      return {"Tides", "water.waves", Category::environment,
              "Official astronomical tide predictions where a supported station is available."};
    case DesktopModule::earthquakes:
      return {"Recent Earthquakes", "waveform.path.ecg", Category::environment,
              "Recent official earthquake reports with a dedicated geographic detail window."};
    case DesktopModule::flightTracker:
      return {"Flight Tracker", "airplane", Category::environment,
              "A compact, quota-aware view of one current commercial flight from aviationstack."};
    case DesktopModule::xFeed:
      return {"X Feed", "number", Category::productivity,
              "A bounded recent-search feed using the user’s own X developer credential."};
    case DesktopModule::podcasts:
      return {"Podcast Catcher", "dot.radiowaves.left.and.right", Category::media,
              "Local RSS subscriptions, directory discovery, and direct episode streaming."};
    case DesktopModule::calendar:
      return {"Mini Calendar", "calendar", Category::productivity,
              "A local month calendar with optional, explicit desktop calendar integration through Evolution Data "
              "Server."};
    case DesktopModule::notepad:
      return {"Notepad", "note.text", Category::productivity,
              "A persistent, local dashboard note with bounded presentation."};
    case DesktopModule::todoList:
      return {"Todo List", "checklist", Category::productivity,
              "A local, reorderable task list available as optional AI context."};
    case DesktopModule::aiChat:
      return {"AI Chat", "sparkles", Category::intelligence,
              "Orvanta AI chat with native dictation, local workspace tools, bounded app data, and reviewable "
              "memory."};
    case DesktopModule::vocabularyStudy:
      // The hosted catalogue's form, or the generated cards'; asked on every
      // call, as the sections are.
      if (VocabularyCatalog::isEnabled()) {
        // Both forms share title and symbol; the summary and the category differ. With the
        // catalogue on, the kind is filed under Productivity, otherwise under the heading "AI", so
        // the switch also moves it between groups.
        return {"Vocabulary Study", "character.book.closed", Category::productivity,
                "Parallax Digest vocabulary cards with matching recorded pronunciation."};
      }
      return {"Vocabulary Study", "character.book.closed", Category::intelligence,
              "Daily AI-generated bilingual vocabulary cards with on-demand on-device pronunciation."};
    case DesktopModule::documents:
      return {"Documents", "doc.text", Category::intelligence,
              "A bounded local document inbox with consent-reviewed AI analysis, sourced personal facts, and "
              "previewable PDF drafts."};
  }
  // Reached only by a value without a case above. Returning here keeps such a value defined, since
  // running off the end of a non-void function is undefined behaviour, and the empty title and
  // summary still convert to valid empty strings. The symbol is the same one that
  // moduleDocumentationSymbol() falls back to, so the two should change together.
  return {"", "square.grid.2x2", Category::system, ""};
}

}  // namespace

// Builds a new document on every call and stores nothing, so it follows the vocabulary catalogue's
// switch at the time of the call. Use all() where a shared, lasting reference is wanted.
ModuleDocumentation ModuleDocumentation::documentation(DesktopModule module) {
  const Header fixed = header(module);
  // Aggregate initialization: the values must stand in the order in which the struct declares its
  // members, module, title, symbol, category, summary, sections. The fromUtf8 calls make owned
  // strings, so the result does not depend on the local Header.
  return {module,          QString::fromUtf8(fixed.title),   QString::fromUtf8(fixed.symbol), fixed.category,
          QString::fromUtf8(fixed.summary), moduleDocumentationSections(module)};
}

// The reference stays valid until static destruction at exit, and callers may keep it. The list is
// never rebuilt: its vocabulary entry keeps the form chosen at the first call, while
// documentation() asks again each time.
const QList<ModuleDocumentation>& ModuleDocumentation::all() {
  // A function-local static is initialized by the first caller while concurrent callers wait, so
  // the lambda runs once and needs no lock. Code reached from the lambda must not call all()
  // again, because re-entering the initialization of a static is undefined behaviour.
  static const QList<ModuleDocumentation> documents = [] {
    QList<ModuleDocumentation> list;
    // The order of desktopModuleAllCases() becomes the order of the list, and a kind it leaves out
    // gets no entry even though the switch above has a case for it.
    for (const auto module : desktopModuleAllCases()) list.append(documentation(module));
    return list;
  }();
  return documents;
}

QString moduleDocumentationSymbol(DesktopModule module) {
  // A linear search is enough for a list this short. The first call also pays for building every
  // document, sections included, although only the symbol is used.
  for (const auto& document : ModuleDocumentation::all()) {
    if (document.module == module) return document.symbol;
  }
  // Depends on the list and not on the switch: a kind left out of desktopModuleAllCases() gets
  // this symbol even when documentation() would give it one of its own, such as "shield" for
  // rorirEvizar.
  return QStringLiteral("square.grid.2x2");
}

}  // namespace Orvanta
