/*
 * Turns the app's current state into a snapshot of text sections keyed by scope. One function
 * walks the scopes in a fixed order and hands each a callable; a small gate runs it only for
 * wanted scopes and stores what it returns, if anything. Some texts are rendered from the model,
 * others come from the status sources. Without a scope set the capture is full but avoids loading
 * heavy parts; naming a scope allows that work.
 */
#include "app/commands/app-data-scopes/AIAppDataCapture.h"

#include <QStringList>
#include <QThread>

#include "app/commands/control/AIModuleGuides.h"
#include "app/assistant/prompts/AIAppData.h"
#include "app/commands/app-data-scopes/AIAppDataScopeTexts.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

using Scope = AIAppDataScope;
using Status = AIAppDataStatus;

// Holds references to the caller's scope set and snapshot, so it must not outlive either; it is
// used only as a local of the capture below.
class Capture {
 public:
  Capture(const std::optional<AIAppDataScopeSet>& scopes, AIAppDataSnapshot& snapshot)
      : scopes_(scopes), snapshot_(snapshot) {}

  // A missing set wants every scope but names none. A set holding only weather both wants and
  // names weather and refuses the rest, and a set that is present but empty wants nothing.
  bool wants(Scope scope) const { return !scopes_ || scopes_->contains(scope); }
  bool named(Scope scope) const { return scopes_ && scopes_->contains(scope); }

  template <typename Render>
  void render(Scope scope, Render&& text) {
    // The test comes before the call, so an unwanted scope costs no rendering work. A callable
    // that returns nothing leaves no key in the map, while an empty string is stored as a section.
    if (!wants(scope)) return;
    std::optional<QString> section = text();
    if (section) snapshot_.sections[scope] = std::move(*section);
  }

 private:
  const std::optional<AIAppDataScopeSet>& scopes_;
  AIAppDataSnapshot& snapshot_;
};

}  // namespace

AIAppDataSnapshot captureAIAppDataSnapshot(AppModel& model, const QDateTime& capturedAt,
                                           const std::optional<AIAppDataScopeSet>& scopes, const QTimeZone& localZone,
                                           const AIAppDataTextSources* sources) {
  // The model is read without locks, so the call must be on the model's own thread; the assertion
  // checks this only in builds that keep Q_ASSERT.
  Q_ASSERT(model.thread() == QThread::currentThread());
  AIAppDataSnapshot snapshot;
  snapshot.capturedAt = capturedAt;
  snapshot.localTimeZoneIdentifier = QString::fromUtf8(localZone.id());
  // Weather, radar, moon, tides and earthquakes are told in the zone of the weather place, the
  // other zoned sections in the local one. An empty or unknown identifier falls back to the local
  // zone, so the result is usable as long as localZone is.
  const QTimeZone weatherZone = [&] {
    const QByteArray id = model.weatherTimeZoneIdentifier().toUtf8();
    // Any zone the time-zone database knows, its links and Etc zones too.
    const QTimeZone zone(id);
    return !id.isEmpty() && zone.isValid() ? zone : localZone;
  }();
  // Without sources each status is empty, so the sections made of a status alone drop out and the
  // rest of the capture goes on.
  const auto status = [sources](Status which) -> std::optional<QString> {
    return sources ? sources->statusText(which) : std::nullopt;
  };
  Capture capture(scopes, snapshot);

  capture.render(Scope::starMap, [&] { return status(Status::starMap); });
  capture.render(Scope::documents, [&] { return status(Status::documents); });
  // Tests named, not wants: a full capture carries no section for this scope, and a request by
  // name gets the fixed sentence.
  if (capture.named(Scope::rorirEvizar)) {
    snapshot.sections[Scope::rorirEvizar] = QStringLiteral("Rorir Evizar is temporarily unavailable.");
  }
  capture.render(Scope::capabilities, [&] { return status(Status::capabilities); });
  capture.render(Scope::settings, [&] { return status(Status::settings); });
  capture.render(Scope::modelViewer, [&] { return status(Status::modelViewer); });
  capture.render(Scope::imageEditor, [&] { return status(Status::imageEditor); });
  capture.render(Scope::wallpaper, [&]() -> std::optional<QString> {
    // The guide is added only to an existing status; alone it would make a section with no state
    // behind it.
    const auto generated = status(Status::generatedWallpaper);
    if (!generated) return std::nullopt;
    return *generated + u'\n' + animatedWallpaperGuide();
  });
  capture.render(Scope::localTime, [&] {
    return std::optional(QStringLiteral("Current time: ") + AIAppData::timestampText(capturedAt, localZone));
  });
  capture.render(Scope::weather, [&] { return weatherAppDataText(model, capturedAt, weatherZone); });
  capture.render(Scope::radar, [&] { return radarAppDataText(model, weatherZone); });
  capture.render(Scope::lunarLander, [&] { return status(Status::lunarLander); });
  capture.render(Scope::moon, [&] { return moonAppDataText(model, capturedAt, weatherZone); });
  capture.render(Scope::tides, [&] { return std::optional(tidesAppDataText(model, weatherZone)); });
  capture.render(Scope::earthquakes, [&] { return std::optional(earthquakesAppDataText(model, weatherZone)); });
  capture.render(Scope::temperature, [&] { return std::optional(temperatureAppDataText(model, localZone)); });
  capture.render(Scope::system, [&] { return std::optional(systemAppDataText(model)); });
  capture.render(Scope::calculator, [&] { return std::optional(calculatorAppDataText(model)); });
  capture.render(Scope::audioVisualizer, [&] { return std::optional(audioVisualizerAppDataText(model)); });
  capture.render(Scope::session, [&] { return std::optional(sessionAppDataText(model, capturedAt, localZone)); });
  capture.render(Scope::calendar, [&] { return std::optional(calendarAppDataText(model, localZone)); });
  capture.render(Scope::note, [&] { return std::optional(noteAppDataText(model)); });
  capture.render(Scope::todos, [&] { return std::optional(todosAppDataText(model)); });
  capture.render(Scope::clocks, [&] { return std::optional(clocksAppDataText(model, capturedAt)); });
  capture.render(Scope::vocabulary, [&] { return std::optional(vocabularyAppDataText(model)); });
  capture.render(Scope::modules, [&] {
    // Here the status is an argument, not the section itself, so the modules text is still
    // rendered when no status is available.
    return std::optional(modulesAppDataText(model, status(Status::installedCreatedModules)));
  });
  // Nor the media editor: made, it reads its archive.
  capture.render(Scope::videoEditor, [&]() -> std::optional<QString> {
    // Three outcomes: the full text when the scope is named or the editor already exists, no
    // section when the model has no editor, and otherwise a note that tells the reader to ask for
    // the scope by name.
    if (capture.named(Scope::videoEditor) || model.madeVideoEditor()) return videoEditorAppDataText(model);
    if (!model.hasVideoEditor()) return std::nullopt;
    return QStringLiteral("Media Editor not loaded; read video_editor for its projects and timeline.");
  });
  // A full capture never makes a game's session; naming the scope does.
  const auto game = [&](Scope scope, bool hasLoaded, const QString& notLoaded, Status which) {
    capture.render(scope, [&]() -> std::optional<QString> {
      // In a full capture an unloaded game yields only its note, and status is not called. Once it
      // is loaded, or when the scope is named, the status text is used.
      if (!capture.named(scope) && !hasLoaded) return notLoaded;
      return status(which);
    });
  };
  game(Scope::divaderaArena, model.divaderaArenaHasLoaded(),
       QStringLiteral("Divadera session not loaded; read divadera_arena for native state."), Status::divaderaArena);
  game(Scope::radaRozev, model.radaRozevHasLoaded(),
       QStringLiteral("Rada Rozev session not loaded; read rada_rozev for native state."), Status::radaRozev);
  capture.render(Scope::audioRecorder, [&] { return audioRecorderAppDataText(model); });
  capture.render(Scope::synthesizer, [&] { return synthesizerAppDataText(model); });
  capture.render(Scope::djDeck, [&] { return djDeckAppDataText(model); });
  capture.render(Scope::flightTracker, [&] { return std::optional(flightTrackerAppDataText(model, localZone)); });
  capture.render(Scope::xFeed, [&] { return std::optional(xFeedAppDataText(model, localZone)); });
  capture.render(Scope::podcasts, [&] { return podcastsAppDataText(model); });
  capture.render(Scope::overview, [&] { return std::optional(overviewAppDataText(model)); });
  return snapshot;
}

AIAppDataSnapshot AppModelAppDataCapturing::captureAIAppDataSnapshot(
    const QDateTime& capturedAt, const std::optional<AIAppDataScopeSet>& scopes) const {
  const auto sources = installedAIAppDataTextSources();
  // The qualified name is needed because the member function hides the free one of the same name.
  // The local keeps hold of the sources while the capture works with the bare pointer.
  return Orvanta::captureAIAppDataSnapshot(model_, capturedAt, scopes, QTimeZone::systemTimeZone(), sources.get());
}

// Fills in only the time and zone, with no sections, and does not touch the model.
AIAppDataSnapshot AppModelAppDataCapturing::capturePromptSnapshot(const QDateTime& capturedAt) const {
  AIAppDataSnapshot snapshot;
  snapshot.capturedAt = capturedAt;
  snapshot.localTimeZoneIdentifier = QString::fromUtf8(QTimeZone::systemTimeZoneId());
  return snapshot;
}

}  // namespace Orvanta
