// Every module kind's document as the About tab's Documentation list and
// windows show it: header, summary and the headings in order.
#include <gtest/gtest.h>

#include <QLabel>
#include <cstdlib>
#include <map>
#include <set>

#include "app/shell/settings/AboutSettingsPage.h"
#include "app/shell/settings/ModuleDocumentation.h"

using namespace Orvanta;

namespace OrvantaTest {
namespace {

using Category = ModuleDocumentationCategory;

// Checks the documentation catalogue against a table of expected titles, symbols, categories,
// summaries and ordered headings, keyed by module. The first test walks the whole catalogue:
// expectDocument compares the data, then windowTexts builds the window for the same module and the
// title, summary and headings are looked for among its labels in order. The second sets an
// environment variable that switches the vocabulary document to another form and compares it with
// an expectation written in place. That variable belongs to the whole process, so it is unset
// again before any ordinary lookup.
struct ExpectedDocument {
  // Title, symbol and summary are UTF-8 bytes and are converted with fromUtf8 before comparing,
  // because some hold characters outside ASCII, such as the curly apostrophe in "the computer’s
  // system output".
  const char* title;
  const char* symbol;
  Category category;
  const char* summary;
  // The order counts: the list is compared as a whole, so a moved heading fails just like a
  // renamed one.
  QStringList headings;
};

// Where a heading or summary names another platform's framework, the
// document names what this build uses instead.
const std::map<DesktopModule, ExpectedDocument>& expectedDocuments() {
  // Built once, on the first call. A module added to the catalogue needs an entry here, or the
  // size check in the first test fails. std::map keeps one entry per key, so listing a module
  // twice would not make up for a missing one. The retired module is left out, as it is checked
  // apart from the table.
  static const std::map<DesktopModule, ExpectedDocument> documents{
      {DesktopModule::clock,
       {"Clock",
        "clock",
        Category::system,
        "Local digital or analog clocks, world time, and daylight-saving-aware conversion.",
        {"Rendering architecture", "Time-zone identity and DST", "Linked converter algorithm", "Refresh and lifecycle",
         "Configuration and persistence", "Data flow and privacy", "Accuracy and failure boundaries"}}},
      {DesktopModule::temperature,
       {"Battery Temperature",
        "thermometer.medium",
        Category::system,
        "Battery temperature, supported CPU/GPU thermal zones from hwmon, and history.",
        {"hwmon sensor pipeline", "Sampling scheduler", "History store and retention", "Trend and chart derivation",
         "Thermal safety state machine", "Failure handling", "Privacy, interpretation, and limits"}}},
      {DesktopModule::systemMetrics,
       {"System Metrics",
        "gauge.with.dots.needle.67percent",
        Category::system,
        "Live CPU, memory-pressure, and disk-capacity instrumentation.",
        {"Reader architecture", "CPU utilization calculation", "VM and memory-pressure model", "Thermal pressure",
         "Disk-capacity source", "Refresh and concurrency", "Presentation semantics",
         "Privacy and failure boundaries"}}},
      {DesktopModule::calculator,
       {"Calculator",
        "plus.forwardslash.minus",
        Category::productivity,
        "A compact, local four-operation calculator for quick desktop arithmetic.",
        {"State-machine architecture", "Number entry and normalization", "Operation sequencing",
         "Formatting and precision", "Error and recovery behavior", "Rendering and accessibility",
         "Privacy, persistence, and limits"}}},
      {DesktopModule::audioVisualizer,
       {"System Audio Visualizer",
        "waveform",
        Category::media,
        "A transient, audio-reactive visualization of the computer’s system output.",
        {"Capture-path selection", "PulseAudio monitor capture", "PipeWire compatibility path", "Spectrum analysis",
         "Rendering pipeline", "Playback and output controls", "Permission and recovery",
         "Lifecycle, privacy, and limits"}}},
      {DesktopModule::audioRecorder,
       {"Audio Recorder",
        "waveform.badge.mic",
        Category::media,
        "Crash-recoverable local capture of system output and up to two audio inputs in three separate WAV tracks.",
        {"Multi-source capture topology", "System-audio sharing", "Natural Voice input processing",
         "Crash-resilient file journal", "Launch-time recovery", "Performance and resource bounds",
         "Privacy, permissions, and limits"}}},
      {DesktopModule::synthesizer,
       {"CINDRAL SYNTH ENGINE",
        "pianokeys",
        Category::media,
        "A lightweight procedural polyphonic instrument for connected MIDI sources.",
        {"MIDI input architecture", "Procedural voice engine", "Texture and spatial design", "Presentation modes",
         "Generated sound visualizers", "Legacy fluid visualization", "Performance boundaries",
         "Tracks, loops, and effects", "AI scores and Music Library", "Lifecycle, privacy, and limits"}}},
      {DesktopModule::djDeck,
       {"DJ Deck",
        "record.circle",
        Category::media,
        "Two-deck local playback with BPM matching, filtering, scratching, and crossfading.",
        {"Playback-engine topology", "File and buffer handling", "Waveform, snare analysis, and tempo matching",
         "Filters and click control", "Scratch mapping and reverse audio", "Crossfader and promotion",
         "AI mixing automation", "Window state and lifecycle", "Privacy and engineering limits"}}},
      {DesktopModule::videoEditor,
       {"Media Editor",
        "movieclapper",
        Category::media,
        "A lightweight local multi-file timeline with trimming, splitting, clip effects, positioned crop, native "
        "playback, and on-demand movie export.",
        {"Bounded project model", "Import and security scope", "Timeline editing", "Lazy FFmpeg composition",
         "Preview, crop, and transport", "Expanded and Rado Redozuz modes", "Audio workspace",
         "Export and resource policy", "Recovery and navigation", "Performance and limitations"}}},
      {DesktopModule::imageEditor,
       {"Image Editor",
        "photo",
        Category::media,
        "Edit local photos and screenshots with native transforms, color controls, markup and separate PNG or JPEG "
        "export.",
        {"Import and workspace", "Transforms and crop", "Native color processing", "Markup and edit history",
         "Local session storage", "Export and original protection", "Privacy and resource boundaries"}}},
      {DesktopModule::modelViewer,
       {"3D Model Viewer",
        "cube.transparent",
        Category::media,
        "A local mesh viewer for OBJ, STL and PLY files, with native orbit, zoom, reset and wireframe controls in "
        "every desktop presentation.",
        {"Rendering architecture", "Supported files and appearance", "Camera and interaction",
         "Import and resource limits", "Refresh and lifecycle", "Storage and privacy",
         "Accessibility and assistant controls"}}},
      {DesktopModule::divaderaArena,
       {"Divadera Arena",
        "figure.boxing",
        Category::media,
        "Original 3D platform battles with movement on a 2D plane.",
        {"Battle", "Controls", "Multiplayer and privacy", "Efficiency", "Fighters and attacks",
         "Defence and collectibles", "Presentation and connection limits"}}},
      {DesktopModule::radaRozev,
       {"Rada Rozev",
        "car.side",
        Category::media,
        "Build a suspension buggy and race downhill with up to six friends.",
        {"Garage and controls", "Racing and physics", "Lobby and invitations", "Profile and privacy",
         "Assembly and boost", "Vehicle parts and compatibility", "Efficiency and pausing"}}},
      {DesktopModule::moonLander,
       {"Lunar Lander",
        "airplane.arrival",
        Category::media,
        "Fly a procedural holographic Apollo-style lunar module onto the desktop terrain with local gravity, thrust "
        "and contact physics.",
        {"Starting and presentation", "Flight controls", "Dynamics and fuel", "Contact and touchdown",
         "Geometry and rendering", "Scheduling and resource limits", "Camera and landing celebration",
         "Damage and bounded debris", "AI Chat flight controls", "Scope, storage and limitations"}}},
      {DesktopModule::weather,
       {"Weather",
        "cloud.sun",
        Category::environment,
        "Location-aware forecasts, precipitation presentation, and animated forecast wind.",
        {"Location and provider router", "Forecast interval", "JMA forecast ingestion",
         "WeatherKit path and attribution", "Expanded weather workspace", "Warnings and advisories",
         "Precipitation and radar semantics", "GFS wind acquisition", "GRIB2 decoding and animation",
         "Caching and refresh policy", "Privacy, errors, and safety"}}},
      {DesktopModule::moon,
       {"Moon & Solar System",
        "moon.stars",
        Category::environment,
        "Local lunar phase and event calculations with an interactive solar-system atlas.",
        {"Computational architecture", "Orbital and illumination model", "Altitude and azimuth", "Rise/set search",
         "Time-zone and presentation rules", "Refresh, data flow, and AI control", "Expanded workspace", "Star map",
         "Rado Redozuz orbital atlas", "Accuracy envelope"}}},
      {DesktopModule::tides,
       {"Tides",
        "water.waves",
        Category::environment,
        "Official astronomical tide predictions where a supported station is available.",
        {"Regional router and station constraint", "JMA station and fixed-width data", "NOAA CO-OPS request",
         "Sample and event model", "Refresh and cache behavior", "Data provenance and privacy",
         "Failure and safety boundaries"}}},
      {DesktopModule::earthquakes,
       {"Recent Earthquakes",
        "waveform.path.ecg",
        Category::environment,
        "Recent official earthquake reports with a dedicated geographic detail window.",
        {"Provider selection", "JMA ingestion", "USGS GeoJSON ingestion", "Geographic filtering and ordering",
         "Refresh and cache lifecycle", "Detail map architecture", "Privacy, errors, and emergency limits"}}},
      {DesktopModule::flightTracker,
       {"Flight Tracker",
        "airplane",
        Category::environment,
        "A compact, quota-aware view of one current commercial flight from aviationstack.",
        {"Configuration and identity", "HTTPS request contract", "Response normalization", "Record selection",
         "Dashboard presentation", "Refresh and cache lifecycle", "Credentials, privacy, and limits"}}},
      {DesktopModule::xFeed,
       {"X Feed",
        "number",
        Category::productivity,
        "A bounded recent-search feed using the user’s own X developer credential.",
        {"Query construction", "HTTP and authentication path", "Response normalization",
         "Refresh scheduler and cost control", "Credential and feed persistence", "Privacy and trust boundary",
         "Coverage and failure boundaries"}}},
      {DesktopModule::podcasts,
       {"Podcast Catcher",
        "dot.radiowaves.left.and.right",
        Category::media,
        "Local RSS subscriptions, directory discovery, and direct episode streaming.",
        {"Module and state architecture", "Directory discovery", "RSS acquisition and parser",
         "Subscription persistence", "Media engine playback", "Artwork and presentation",
         "Lifecycle and error behavior", "Privacy and network limits"}}},
      {DesktopModule::calendar,
       {"Mini Calendar",
        "calendar",
        Category::productivity,
        "A local month calendar with optional, explicit desktop calendar integration through Evolution Data Server.",
        {"Local data model", "Evolution Data Server access", "Writable-calendar selection", "Orvanta event identity",
         "Month query and refresh", "Synchronization semantics", "Privacy and failure boundaries"}}},
      {DesktopModule::notepad,
       {"Notepad",
        "note.text",
        Category::productivity,
        "A persistent, local dashboard note with bounded presentation.",
        {"Editor architecture", "Dynamic layout algorithm", "Persistence path", "Interaction and lifecycle",
         "AI app-data scope", "Privacy and local security", "Functional limits and recovery"}}},
      {DesktopModule::todoList,
       {"Todo List",
        "checklist",
        Category::productivity,
        "A local, reorderable task list available as optional AI context.",
        {"Item data model", "Mutation pipeline", "Dashboard presentation", "Persistence format",
         "AI background context", "Privacy boundary", "Scope and failure boundaries"}}},
      {DesktopModule::aiChat,
       {"AI Chat",
        "sparkles",
        Category::intelligence,
        "Orvanta AI chat with native dictation, local workspace tools, bounded app data, and reviewable memory.",
        {"AI animated wallpapers", "Orvanta AI transport", "Request assembly and model controls",
         "Conversation persistence and compaction", "Local learning and retrieval", "Explicit user-conveyed memory",
         "Workspace filesystem sandbox", "Bounded Orvanta app data", "Message dictation", "Realtime voice status",
         "Privacy, security, and failure boundaries", "Window and lifecycle behavior"}}},
      {DesktopModule::vocabularyStudy,
       {"Vocabulary Study",
        "character.book.closed",
        Category::intelligence,
        "Daily AI-generated bilingual vocabulary cards with on-demand on-device pronunciation.",
        {"Study configuration", "Structured card schema", "Duplicate-avoidance algorithm",
         "Daily rollover and persistence", "Preload and queue lifecycle", "Speech synthesis pipeline",
         "AI Chat integration", "Privacy and provider boundary", "Accuracy and failure boundaries"}}},
      {DesktopModule::documents,
       {"Documents",
        "doc.text",
        Category::intelligence,
        "A bounded local document inbox with consent-reviewed AI analysis, sourced personal facts, and previewable PDF "
        "drafts.",
        {"Local archive and records", "Import security and limits", "Local extraction and OCR",
         "Consent and network boundary", "Structured action review", "Personal facts and conflicts",
         "PDF mapping and draft creation", "Preview, completion, and lifecycle", "Efficiency and failure boundaries"}}},
  };
  // The table is static, so the reference and the iterators the test takes from it stay valid
  // after the return.
  return documents;
}

// The texts the document's window shows, in order.
QStringList windowTexts(DesktopModule module) {
  // The view is never shown: the labels and their texts are there once it is constructed. It is
  // destroyed at the return, so the texts are collected as strings and no label pointer leaves the
  // function.
  ModuleDocumentationView view(module);
  QStringList texts;
  // The search goes down through all nested children and follows the object tree, not screen
  // positions. The order check in the first test therefore rests on the labels being added in
  // reading order.
  for (const auto* label : view.findChildren<QLabel*>()) {
    // Labels without text, such as one that shows only a pixmap, are skipped, so they take up no
    // place in the list.
    if (!label->text().isEmpty()) texts.append(label->text());
  }
  return texts;
}

// Compares one document with what it should hold; the bullets are wanted
// unless `bulletless`.
void expectDocument(const ModuleDocumentation& document, const ExpectedDocument& expected, bool bulletless) {
  // Adds the document's title to each failure reported below; the trace inside the loop adds the
  // section's heading for one round. Without them a failed length check would not say which body
  // it means.
  SCOPED_TRACE(expected.title);
  EXPECT_EQ(document.title, QString::fromUtf8(expected.title));
  EXPECT_EQ(document.symbol, QString::fromUtf8(expected.symbol));
  EXPECT_EQ(document.category, expected.category);
  EXPECT_EQ(document.summary, QString::fromUtf8(expected.summary));
  // The list keeps order and repeats, while the set drops repeats. Headings A, B, A would give a
  // list of three and a set of two, which the last check reports.
  QStringList headings;
  std::set<QString> distinct;
  for (const auto& section : document.sections) {
    headings.append(section.title);
    distinct.insert(section.title);
    SCOPED_TRACE(section.title.toStdString());
    // Both bounds are inclusive and count UTF-16 units: a body of 100 passes and one of 99 fails.
    // This catches an empty or stub body without fixing its wording.
    EXPECT_GE(section.body.size(), 100);
    EXPECT_LE(section.body.size(), 1500);
    // Comparing the two flags checks both directions. With false each section must have bullets,
    // and with true none may have one.
    EXPECT_EQ(section.bullets.isEmpty(), bulletless);
    // Trimmed first, so a bullet of blanks counts as empty. In the form without bullets the loop
    // has nothing to visit.
    for (const auto& bullet : section.bullets) EXPECT_FALSE(bullet.trimmed().isEmpty());
  }
  EXPECT_EQ(headings, expected.headings);
  // Needed besides the comparison above, which would pass if the same heading were repeated in
  // both the document and the table. The cast is there because Qt's size is signed and the set's
  // is not.
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(headings.size())) << "a heading repeats";
}

TEST(ModuleDocumentationCatalogTest, EveryKindsDocumentHoldsItsHeaderAndHeadingsInOrder) {
  const auto& expected = expectedDocuments();
  // Together with the lookup below, equal sizes mean that no expected entry is left without a
  // document, as long as the catalogue lists no module twice.
  ASSERT_EQ(expected.size(), ModuleDocumentation::all().size());
  for (const auto& document : ModuleDocumentation::all()) {
    const auto found = expected.find(document.module);
    // Fatal because the iterator is dereferenced next, and end() must not be. A module missing
    // from the table therefore stops the whole walk, not just its own round.
    ASSERT_NE(found, expected.end()) << document.title.toStdString();
    expectDocument(document, found->second, false);
    // The window shows the same document: its title, summary and every
    // heading, in order.
    const QStringList texts = windowTexts(document.module);
    // Starts one before the first index, so the first search begins at 0. From then on it holds
    // the position of the last text found.
    qsizetype at = -1;
    for (const auto& text : QStringList{document.title, document.summary} + found->second.headings) {
      // Each search begins after the last match and compares whole labels, not parts of them. If
      // the title is at 0 and the summary at 2, the first heading is looked for from 3 on. A
      // heading that stands earlier is not found and gives -1, which fails the check below.
      const qsizetype next = texts.indexOf(text, at + 1);
      EXPECT_GT(next, at) << text.toStdString();
      // Keeps the position when a text is missing. With the last match at 5 and a result of -1 it
      // stays at 5, so the next search goes on from 6. Taking the -1 would restart from the top
      // and let later texts pass out of order.
      at = std::max(at, next);
    }
  }
  // This module has no entry in the table, so the walk above would have stopped if the catalogue
  // listed it. Asked for directly, it still gets a title, symbol and category, but no sections.
  const auto retired = ModuleDocumentation::documentation(DesktopModule::rorirEvizar);
  EXPECT_EQ(retired.title, "Rorir Evizar");
  EXPECT_EQ(retired.symbol, "shield");
  EXPECT_EQ(retired.category, Category::media);
  EXPECT_TRUE(retired.sections.isEmpty());
}

// The hosted catalogue switches the vocabulary study to its own form, in the
// list's category and in the window alike.
TEST(ModuleDocumentationCatalogTest, TheVocabularyCatalogueFormHasFourSectionsWithoutBullets) {
  // The last argument replaces a value that is already set. The check is fatal, since without the
  // variable the lookups below would return the ordinary form and each comparison would fail for
  // the wrong reason.
  ASSERT_EQ(::setenv("TESSARINE_VOCABULARY_ENABLED", "true", 1), 0);
  const auto document = ModuleDocumentation::documentation(DesktopModule::vocabularyStudy);
  // The window does its own lookup when it is built, so it has to be built while the variable is
  // set. Both results are held as values and can be compared after the variable is gone.
  const QStringList texts = windowTexts(DesktopModule::vocabularyStudy);
  ::unsetenv("TESSARINE_VOCABULARY_ENABLED");
  // The category differs from the ordinary form too: productivity here, intelligence in the table.
  // The final true asks for sections without bullets.
  expectDocument(
      document,
      {"Vocabulary Study",
       "character.book.closed",
       Category::productivity,
       "Parallax Digest vocabulary cards with matching recorded pronunciation.",
       {"Catalog and difficulty", "Recorded pronunciation", "Storage and connectivity", "Availability and accuracy"}},
      true);
  // This heading is not among the ordinary form's headings in the table, so finding it shows that
  // the window switched as well as the data.
  EXPECT_TRUE(texts.contains("Storage and connectivity"));
  // With the variable unset the same lookup gives the ordinary category again, so the form is
  // chosen at each call and not kept from the first. The catalogue test relies on this when it
  // runs later in the same process.
  EXPECT_EQ(ModuleDocumentation::documentation(DesktopModule::vocabularyStudy).category, Category::intelligence);
}

}  // namespace
}  // namespace OrvantaTest
