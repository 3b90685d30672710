#include "app/shell/settings/ModuleDocumentation.h"

namespace Orvanta {

namespace {

using Category = ModuleDocumentationCategory;

struct Header {
  const char* title;
  const char* symbol;
  Category category;
  const char* summary;
};

// Platform words follow this build (hwmon, PulseAudio, Evolution Data Server).
Header header(DesktopModule module) {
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
      // The generated-card form: this build has no vocabulary catalogue.
      return {"Vocabulary Study", "character.book.closed", Category::intelligence,
              "Daily AI-generated bilingual vocabulary cards with on-demand on-device pronunciation."};
    case DesktopModule::documents:
      return {"Documents", "doc.text", Category::intelligence,
              "A bounded local document inbox with consent-reviewed AI analysis, sourced personal facts, and "
              "previewable PDF drafts."};
  }
  return {"", "square.grid.2x2", Category::system, ""};
}

ModuleDocumentationSection section(const char* title, const char* body, std::initializer_list<const char*> bullets) {
  ModuleDocumentationSection result{QString::fromUtf8(title), QString::fromUtf8(body), {}};
  for (const char* bullet : bullets) result.bullets.append(QString::fromUtf8(bullet));
  return result;
}

QList<ModuleDocumentationSection> clockSections() {
  return {
      section("Rendering architecture",
              "The clock is a Qt widget driven by the AppModel wall-clock date. Digital mode formats that date "
              "independently for each configured zone; analog mode derives hour, minute, and second components and "
              "converts them to continuous hand angles around a painted coordinate system.",
              {"The hour hand includes the current minute fraction, and the minute hand includes the current second "
               "fraction.",
               "Ten analog faces share the same time geometry but vary their marks, numerals, hand dimensions, and "
               "decorative paths.",
               "Digital output supports 12- or 24-hour formatting, selectable font design and weight, and one large "
               "or multi-zone layouts."}),
      section("Time-zone identity and DST",
              "Orvanta persists IANA identifiers such as Asia/Tokyo or America/Los_Angeles instead of storing a "
              "numeric offset. The time-zone database resolves the offset for the exact displayed date, so converter "
              "results follow historical and future daylight-saving transitions.",
              {"Invalid identifiers are removed during normalization, duplicates are suppressed, and at least one "
               "valid fallback zone is retained.",
               "Displayed GMT labels are computed from the zone’s offset at the displayed date, including half-hour "
               "and quarter-hour offsets.",
               "The available-zone picker is sourced from the system’s known time-zone identifiers and sorted by "
               "localized presentation."}),
      section("Linked converter algorithm",
              "The converter chooses the first configured zone as its reference, rounds the activation time to the "
              "nearest 30-minute boundary, then shifts one absolute date across all zones. Because every column "
              "formats the same instant, date rollovers and DST changes remain internally consistent.",
              {"The adjustment slider advances in 30-minute steps across a bounded multi-day range.",
               "Call-suitability markers classify local times after 01:00 and before 08:00 as inconvenient.",
               "Disabling the converter, hiding it, or reducing the configuration to one zone clears its transient "
               "anchor state."}),
      section("Refresh and lifecycle",
              "The display consumes Orvanta’s shared current-date state rather than creating one timer for every "
              "clock. The dashboard refresh pipeline advances that state while the application is running, and "
              "every formatter receives the target time zone before producing time or date text.",
              {"Clock values are derived state and are not written to a history database.",
               "Changing system time, locale, or the system zone is reflected on subsequent renders.",
               "No NTP client, background daemon, or independent network synchronization is implemented."}),
      section("Configuration and persistence",
              "Style, face, font, format, converter visibility, and the ordered zone-identifier array are stored in "
              "the user defaults through AppModel. Mutations are validated before persistence, and the multi-zone "
              "collection is capped at four entries to preserve predictable dashboard layout.",
              {"Removing a zone is rejected when it would leave the list empty.",
               "Suggested additions avoid identifiers already in the array.",
               "The converter’s active date and slider offset are intentionally session-only state."}),
      section("Data flow and privacy",
              "Input is limited to the computer’s system date, locale, calendar, and the user-selected time-zone "
              "identifiers. Rendering and conversion occur entirely in process; no city name, zone choice, time "
              "value, or usage event is transmitted to Orvanta or a third-party service.",
              {"The module requests no permission and opens no socket.",
               "AI Chat can read a bounded textual clock snapshot only when its local app-data tool selects the "
               "clocks scope.",
               "That snapshot is marked as untrusted user data before it is supplied to a chosen AI provider."}),
      section("Accuracy and failure boundaries",
              "Correctness depends on the system clock and the time-zone database installed with the operating "
              "system. Orvanta does not independently detect clock drift, validate network time, or ship its own "
              "IANA rules, so incorrect system time or stale zone data propagates to the display.",
              {"Unknown saved identifiers fall back rather than being interpreted as UTC.",
               "Converter results are scheduling aids, not authenticated timestamps.",
               "Leap-second presentation follows the operating system rather than an Orvanta-specific model."}),
  };
}

QList<ModuleDocumentationSection> documentSections(DesktopModule module) {
  switch (module) {
    case DesktopModule::clock: return clockSections();
    default: return {};
  }
}

}  // namespace

ModuleDocumentation ModuleDocumentation::documentation(DesktopModule module) {
  const Header fixed = header(module);
  return {module,          QString::fromUtf8(fixed.title),   QString::fromUtf8(fixed.symbol), fixed.category,
          QString::fromUtf8(fixed.summary), documentSections(module)};
}

const QList<ModuleDocumentation>& ModuleDocumentation::all() {
  static const QList<ModuleDocumentation> documents = [] {
    QList<ModuleDocumentation> list;
    for (const auto module : desktopModuleAllCases()) list.append(documentation(module));
    return list;
  }();
  return documents;
}

QString moduleDocumentationSymbol(DesktopModule module) {
  for (const auto& document : ModuleDocumentation::all()) {
    if (document.module == module) return document.symbol;
  }
  return QStringLiteral("square.grid.2x2");
}

}  // namespace Orvanta
