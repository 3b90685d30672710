/*
 * Carries out the assistant's commands on the multitrack studio: reporting, composing, writing and
 * configuring tracks, selecting one, and starting or stopping the song. performStudioCommand is
 * the entry; it refreshes the studio's state, applies the checks in an order that decides which
 * commands still work while the studio is busy or playing, and passes on to one coroutine per
 * larger command. The edits share writeStudio, which computes a new snapshot on a thread pool and
 * then asks the studio to install it. The studio's working flag keeps a second edit out during the
 * waits, and a guarded pointer to its owner is tested after each wait before the studio is touched
 * again.
 */
#include "app/commands/scores/AISynthStudioCommand.h"

#include <QPointer>

#include <algorithm>
#include <limits>
#include <set>
#include <utility>

#include "app/commands/control/AIModuleControl.h"
#include "app/commands/scores/AISynthScoreModel.h"
#include "app/commands/scores/AISynthSong.h"
#include "app/commands/scores/AISynthSoundCommand.h"
#include "app/commands/scores/AISynthSoundPatch.h"
#include "app/platform/threads/ThreadPoolWork.h"
#include "app/interfaces/synth/SynthInstrumentDesigning.h"
#include "app/synth/studio/SynthStudioControlling.h"
#include "core/JSONWriter.h"

namespace Orvanta {

namespace {

using Reply = AIAppControlResult<QString>;

// Answered both when this command started the song and when it was already playing.
const QString songStartedText = QStringLiteral(
    "Song playback started on the audio clock. It has not finished yet; use inspect_studio for status or stop_song to "
    "stop.");

AIAppControlError unavailable(const QString& text) { return AIAppControlError::unavailable(text); }
// For a studio whose owner was destroyed during a wait. It is returned directly, without clearing
// the working flag, because there is no studio left to call.
AIAppControlError studioGone() { return unavailable(QStringLiteral("The studio command was cancelled")); }
AIAppControlError noAnswer() { return unavailable(QStringLiteral("The studio did not answer; nothing was changed.")); }

// Decides both whether composing needs replace_existing and whether there is anything to play.
bool hasContent(const SynthStudioStatus& status) {
  return std::ranges::any_of(status.tracks, [](const SynthTrackInfo& track) { return track.hasAudio; });
}

// A queued track counts as well as a recording one, so an edit cannot slip in between arming a
// take and its start.
bool recordsOrWaits(const SynthStudioStatus& status) {
  return std::ranges::any_of(status.tracks,
                             [](const SynthTrackInfo& track) { return track.isRecording || track.isQueued; });
}

AIJSONValue trackSummary(std::size_t index, const SynthTrackInfoDocument& track) {
  // Unset values are reported as the defaults a track falls back on: the default song sound, that
  // sound's instrument name, no notes, the classic drum style. Track numbers count from 1 in
  // answers and from 0 in the code.
  const SynthParameters sound = track.sound.value_or(aiSongDefaultSound());
  AIJSONValue effects = AIJSONValue::array();
  for (const auto& pedal : track.pedals) effects.push_back(std::string(rawValue(pedal.kind)));
  return {{"track", index + 1},
          {"instrument", track.instrumentID.value_or(rawValueString(sound.instrument)).toStdString()},
          {"note_count", track.noteCount.value_or(0)},
          {"gain", track.gain},
          {"muted", track.muted},
          {"solo", track.solo},
          {"drum_style", std::string(rawValue(track.drumStyle.value_or(SynthDrumStyle::classic)))},
          {"effects", std::move(effects)}};
}

// The report's note page and settings for one track, read before any wait.
struct PagedTrack {
  // Counts from 0, unlike the "track" argument.
  std::size_t index = 0;
  double startBeat = 0;
  std::int64_t limit = 64;
};

// Has three outcomes: an error, an empty optional when no track was asked for, or a checked page.
// Without "track", the values of start_beat and limit are not looked at.
AIAppControlResult<std::optional<PagedTrack>> pagedTrack(const AIJSONValue& arguments) {
  if (!arguments.is_object() || !arguments.contains("track")) return std::optional<PagedTrack>{};
  const auto track = requiredScoreInteger(arguments, "track", std::nullopt, 1, 4);
  if (!track) return std::unexpected(track.error());
  const auto start = requiredScoreNumber(arguments, "start_beat", 0.0);
  if (!start) return std::unexpected(start.error());
  const auto limit = requiredScoreInteger(arguments, "limit", 64, 1, 256);
  if (!limit) return std::unexpected(limit.error());
  if (*start < 0) return std::unexpected(AIAppControlError::invalid(QStringLiteral("start_beat must be nonnegative")));
  // Track 1 to 4 becomes index 0 to 3; the range check above keeps the subtraction from going
  // below zero.
  return std::optional<PagedTrack>{PagedTrack{static_cast<std::size_t>(*track - 1), *start, *limit}};
}

Reply studioReport(const SynthStudioControlling& studio, const SynthStudioSnapshot& snapshot,
                   const std::optional<PagedTrack>& paged) {
  // Playing, song mode and the selected track come from the live studio, while tempo, length,
  // tracks and notes come from the snapshot.
  const SynthStudioStatus& status = studio.currentStudioStatus();
  AIJSONValue tracks = AIJSONValue::array();
  for (std::size_t index = 0; index < snapshot.document.tracks.size(); ++index) {
    tracks.push_back(trackSummary(index, snapshot.document.tracks[index]));
  }
  // The length as the snapshot has it: the readout may not have seen an edit
  // made just before this report.
  double length = static_cast<double>(snapshot.document.bars) * 4;
  // The length is four beats a bar or the longest track, whichever is greater: 4 bars give 16
  // beats, and a track of 18.5 beats raises that to 18.5.
  for (const auto& track : snapshot.document.tracks) length = std::max(length, track.lengthBeats.value_or(0));
  AIJSONValue report{{"bpm", snapshot.document.bpm},
                     {"playing", status.playing},
                     {"length_beats", length},
                     {"selected_track", studio.selectedStudioTrack() + 1},
                     {"song_mode", status.songMode},
                     {"tracks", std::move(tracks)}};
  // A track number past the end of the snapshot adds no settings or notes; the rest of the report
  // is still given.
  if (paged && paged->index < snapshot.document.tracks.size()) {
    // The encoder takes a whole document, so the track is encoded alone in a temporary one and its
    // object taken out again.
    SynthStudioDocument alone;
    alone.tracks.push_back(snapshot.document.tracks[paged->index]);
    const auto encoded = encodeSynthStudioDocument(alone);
    if (!encoded) return std::unexpected(unavailable(encoded.error()));
    report["track_settings"] = (*encoded)["tracks"][0];
    AIJSONValue notes = AIJSONValue::array();
    // A track without note storage reports an empty list, not a missing member.
    if (const auto& storage = snapshot.notes[paged->index]) {
      // There is no upper beat, so only the limit ends a page. To read on, the caller asks again
      // with a later start_beat.
      for (const auto& note : storage->notes(paged->startBeat, std::numeric_limits<double>::max(),
                                             static_cast<std::size_t>(paged->limit))) {
        notes.push_back({{"id", note.id},
                         {"beat", note.beat},
                         {"duration", note.duration},
                         {"note", note.pitch},
                         {"velocity", note.velocity},
                         {"channel", note.channel}});
      }
    }
    report["notes"] = std::move(notes);
    report["note_page_limit"] = paged->limit;
  }
  const auto text = KestrelwoodCore::writeJSON(
      report, {KestrelwoodCore::JSONKeyOrder::sorted, KestrelwoodCore::JSONLayout::compact,
               KestrelwoodCore::JSONSlashes::escaped});
  if (!text) return std::unexpected(unavailable(QStringLiteral("The studio holds a number JSON cannot write")));
  return qtext(*text);
}

// The arguments are taken by value because the coroutine outlives the call that started it; a
// reference could dangle after the first wait. Bad arguments are refused before the snapshot is
// requested. The working flag is neither read nor set, as nothing is changed.
QCoro::Task<Reply> inspectStudio(SynthStudioControlling& studio, AIJSONValue arguments) {
  if (auto checked = rejectUnsupportedFields(arguments, {"track", "start_beat", "limit"}); !checked) {
    co_return std::unexpected(checked.error());
  }
  const auto paged = pagedTrack(arguments);
  if (!paged) co_return std::unexpected(paged.error());
  QPointer<QObject> owner(studio.studioOwner());
  auto taking = studio.makeStudioSnapshot();
  const auto snapshot = co_await taking;
  // The owner is tested before the snapshot, since the report below reads the live studio and must
  // not run once that is gone.
  if (!owner) co_return std::unexpected(studioGone());
  if (!snapshot) co_return std::unexpected(noAnswer());
  co_return studioReport(studio, *snapshot, *paged);
}

// The writes' frame: busy throughout, the snapshot and the work on copies,
// the install (its task and the text it answers once done) only while the
// studio is still there and idle and the call was not cancelled meanwhile.
// The install itself heeds the stop up to the moment it replaces the
// studio; once it has, the answer says what was done, stop or not.
template <typename Work, typename Install>
QCoro::Task<Reply> writeStudio(SynthStudioControlling& studio, bool needsSnapshot, Work work, Install install,
                               std::stop_token stop) {
  QPointer<QObject> owner(studio.studioOwner());
  studio.setStudioWorking(true);
  // Each refusal after the flag is set has to go through here, or the studio would stay busy and
  // turn down later edits. It calls the studio, so it may be used only after the owner was found
  // alive.
  const auto refuse = [&](AIAppControlError error) -> Reply {
    studio.setStudioWorking(false);
    return std::unexpected(std::move(error));
  };
  // Stays empty when no snapshot is asked for; the work then has to bring its own data.
  SynthStudioSnapshot current;
  if (needsSnapshot) {
    auto taking = studio.makeStudioSnapshot();
    auto snapshot = co_await taking;
    if (!owner) co_return std::unexpected(studioGone());
    if (stop.stop_requested()) co_return refuse(controlCancelled());
    if (!snapshot) co_return refuse(noAnswer());
    current = std::move(*snapshot);
  }
  using Result = decltype(work(current));
  // The work and the snapshot are moved into the pool task, so the calculation runs on its own
  // copies and the studio can go on changing its state meanwhile.
  ThreadPoolWork<Result> working{[work = std::move(work), current = std::move(current)] { return work(current); }};
  auto result = co_await working;
  if (!owner) co_return std::unexpected(studioGone());
  if (!result) co_return refuse(result.error());
  // Tested again because the calculation may have taken a while; up to this point a cancelled
  // command has installed nothing.
  if (stop.stop_requested()) co_return refuse(controlCancelled());
  // False: the stop came, or the song started or a take began meanwhile,
  // and nothing changed.
  auto step = install(*result, stop);
  const bool installed = co_await step.first;
  if (!owner) {
    // The change was made before the studio went away, so it is reported as done and not as
    // cancelled.
    if (installed) co_return step.second;
    co_return std::unexpected(studioGone());
  }
  // The state is refreshed before the busy flag is cleared, so the next command finds the studio
  // as the install left it.
  studio.refreshStudioState();
  studio.setStudioWorking(false);
  if (installed) co_return step.second;
  if (stop.stop_requested()) co_return std::unexpected(controlCancelled());
  co_return std::unexpected(unavailable(QStringLiteral("Stop the song before editing its tracks")));
}

QCoro::Task<Reply> composeSong(SynthStudioControlling& studio, AIJSONValue arguments, std::stop_token stop) {
  const auto replace = songBool(arguments, "replace_existing", false);
  if (!replace) co_return std::unexpected(replace.error());
  // Tested before the studio is marked busy, so this refusal has nothing to undo.
  if (!*replace && hasContent(studio.currentStudioStatus())) {
    co_return std::unexpected(AIAppControlError::invalid(
        QStringLiteral("Studio contains music. Inspect it first; replace_existing:true is only for an explicitly "
                       "requested replacement. Otherwise edit an existing track.")));
  }
  // The arguments are captured by copy because this runs on the pool. The snapshot parameter is
  // ignored: a composed song is built from the arguments alone, which is why the frame is told to
  // take none.
  auto work = [arguments](const SynthStudioSnapshot&) { return composeStudioSong(arguments); };
  auto install = [&studio](const SynthStudioSnapshot& song, std::stop_token stop) {
    std::int64_t notes = 0;
    for (const auto& track : song.document.tracks) notes += track.noteCount.value_or(0);
    // Only tracks with note storage are counted. Two stored tracks of 40 and 25 notes among four
    // are answered as 65 notes across 2 tracks.
    const auto tracks = std::ranges::count_if(song.notes, [](const auto& storage) { return storage != nullptr; });
    return std::pair{studio.installComposedSong(song, std::move(stop)),
                     QStringLiteral("Song created in Tracks: %1 notes across %2 tracks, %3 BPM. Playback has not "
                                    "started. Inspect with inspect_studio, then play_song. Save Session in Tracks "
                                    "preserves all sounds and notes.")
                         .arg(notes)
                         .arg(tracks)
                         .arg(song.document.bpm)};
  };
  // Named first: a temporary inside the awaited expression is not safe with GCC 12.
  auto writing = writeStudio(studio, false, std::move(work), std::move(install), stop);
  co_return co_await writing;
}

QCoro::Task<Reply> writeTrack(SynthStudioControlling& studio, AIJSONValue arguments, std::stop_token stop) {
  if (auto checked = rejectUnsupportedFields(arguments, aiWriteTrackKeys()); !checked) {
    co_return std::unexpected(checked.error());
  }
  // The number is read here, ahead of the work, because the install and the answer both need it
  // and a bad one should be refused before the studio is marked busy.
  const auto track = requiredScoreInteger(arguments, "track", std::nullopt, 1, 4);
  if (!track) co_return std::unexpected(track.error());
  auto work = [arguments](const SynthStudioSnapshot& current) { return writeStudioTrack(arguments, current); };
  auto install = [&studio, number = *track](const SynthStudioSnapshot& written, std::stop_token stop) {
    return std::pair{
        studio.installTrackNotes(static_cast<int>(number - 1), written, std::move(stop)),
        QStringLiteral("Track %1 notes updated; instrument, effects and other tracks preserved. Playback not started.")
            .arg(number)};
  };
  // This edit does ask for a snapshot: the notes are written into the current studio, and the
  // other tracks have to come through unchanged.
  auto writing = writeStudio(studio, true, std::move(work), std::move(install), stop);
  co_return co_await writing;
}

// The automation of effects that stay (same id and kind), in its order.
std::vector<SynthEffectAutomation> keptAutomation(const std::vector<SynthEffectAutomation>& automation,
                                                  const std::vector<SynthPedalSettings>& rack) {
  std::vector<SynthEffectAutomation> kept;
  for (const auto& point : automation) {
    // Both must match. An effect that keeps its identifier but changes kind loses its automation,
    // since the recorded settings belong to the old kind.
    if (std::ranges::any_of(rack, [&](const SynthPedalSettings& pedal) {
          return pedal.id == point.settings.id && pedal.kind == point.settings.kind;
        }))
      kept.push_back(point);
  }
  return kept;
}

// Takes its own snapshot instead of leaving that to writeStudio, because the new settings are
// derived from the track as it stands and a recorded audio track must be refused first. The
// finished snapshot then goes through the same frame for the budget check and the install.
QCoro::Task<Reply> configureTrack(SynthStudioControlling& studio, AIJSONValue arguments, std::stop_token stop) {
  if (auto checked = rejectUnsupportedFields(arguments, aiSongTrackSettingKeys()); !checked) {
    co_return std::unexpected(checked.error());
  }
  const auto track = requiredScoreInteger(arguments, "track", std::nullopt, 1, 4);
  if (!track) co_return std::unexpected(track.error());
  const auto index = static_cast<std::size_t>(*track - 1);
  QPointer<QObject> owner(studio.studioOwner());
  // Set before the wait, so that another edit arriving while the snapshot is being made is refused
  // as busy.
  studio.setStudioWorking(true);
  auto taking = studio.makeStudioSnapshot();
  auto snapshot = co_await taking;
  if (!owner) co_return std::unexpected(studioGone());
  const auto refuse = [&](AIAppControlError error) -> Reply {
    studio.setStudioWorking(false);
    return std::unexpected(std::move(error));
  };
  if (stop.stop_requested()) co_return refuse(controlCancelled());
  if (!snapshot) co_return refuse(noAnswer());
  // A reference into the snapshot, not a copy. The comparison of effects below therefore has to
  // come before the track is overwritten.
  const SynthTrackInfoDocument& before = snapshot->document.tracks.at(index);
  if (before.hasAudio) {
    co_return refuse(
        AIAppControlError::invalid(QStringLiteral("Recorded audio tracks cannot be revoiced; use a MIDI track")));
  }
  auto configured = configureTrackDocument(arguments, before);
  if (!configured) co_return refuse(configured.error());
  // The values a track may leave unset are written out from here on, so the installed track states
  // its sound, instrument and drum settings explicitly. Values already set are kept.
  const SynthParameters sound = configured->sound.value_or(aiSongDefaultSound());
  configured->sound = sound;
  if (!configured->instrumentID) configured->instrumentID = rawValueString(sound.instrument);
  if (!configured->drumStyle) configured->drumStyle = SynthDrumStyle::classic;
  if (!configured->drumKitSeed) configured->drumKitSeed = 0;
  if (!configured->drumVariation) configured->drumVariation = 0.35;
  // Automation is filtered only when the effects changed. Points whose effect is gone are dropped,
  // so the installed track holds no automation for effects it no longer has.
  if (configured->pedals != before.pedals) {
    snapshot->automation[index] = keptAutomation(snapshot->automation[index], configured->pedals);
  }
  snapshot->document.tracks[index] = *configured;
  // The studio is busy already: the frame takes no second snapshot.
  studio.setStudioWorking(false);
  // The pool step calculates nothing new; it checks the voice budget of the whole studio with the
  // changed track in it. The snapshot was completed above and is carried in by value.
  auto work = [next = std::move(*snapshot)](const SynthStudioSnapshot&) -> AIAppControlResult<SynthStudioSnapshot> {
    if (auto checked = checkStudioVoiceBudget(next); !checked) return std::unexpected(checked.error());
    return next;
  };
  auto install = [&studio, number = *track](const SynthStudioSnapshot& next, std::stop_token stop) {
    return std::pair{studio.installTrackSettings(static_cast<int>(number - 1), next, std::move(stop)),
                     QStringLiteral("Track %1 updated. Notes preserved; playback not started.").arg(number)};
  };
  auto writing = writeStudio(studio, false, std::move(work), std::move(install), stop);
  co_return co_await writing;
}

QCoro::Task<Reply> playSong(SynthStudioControlling& studio, std::stop_token stop) {
  const SynthStudioStatus& status = studio.currentStudioStatus();
  if (!hasContent(status)) {
    co_return std::unexpected(AIAppControlError::invalid(QStringLiteral("No song notes or audio to play")));
  }
  // An already playing song is a success and not an error, so repeating the command does no harm
  // and does not restart it.
  if (status.playing) co_return songStartedText;
  // Remembered before switching on, so that a failed start can restore the earlier state without
  // turning off a synthesizer that was already in use.
  const bool wasActive = studio.synthesizerActive();
  QPointer<QObject> owner(studio.studioOwner());
  studio.switchSynthesizer(true);
  auto starting = studio.startSongPlayback(stop);
  co_await starting;
  if (!owner) co_return std::unexpected(studioGone());
  // Success is judged from the studio's state after the wait: no audio error, and the song really
  // playing.
  const auto error = studio.synthesizerAudioError();
  // A song that started is answered as started, whatever stop came after.
  if (!error && studio.currentStudioStatus().playing) {
    // Recorded only when this command switched the synthesizer on; one that was already active is
    // not claimed.
    if (!wasActive) studio.setAIStudioOwnsActivation(true);
    co_return songStartedText;
  }
  // Undoes this command's own switching on before either failure is answered.
  if (!wasActive) studio.switchSynthesizer(false);
  if (stop.stop_requested()) co_return std::unexpected(controlCancelled());
  co_return std::unexpected(unavailable(error.value_or(QStringLiteral("Song did not start"))));
}

}  // namespace

bool isStudioCommand(const QString& command) {
  static const std::set<QString> commands{
      QStringLiteral("inspect_studio"), QStringLiteral("compose_song"), QStringLiteral("write_track"),
      QStringLiteral("configure_track"), QStringLiteral("select_track"), QStringLiteral("play_song"),
      QStringLiteral("stop_song")};
  return commands.contains(command);
}

QCoro::Task<Reply> performStudioCommand(SynthStudioControlling* studio, SynthInstrumentDesigning* designer,
                                        QString command, AIJSONValue arguments, std::stop_token stop) {
  // Needs only the sound designer, so it is answered before the check for a missing studio.
  if (command == QLatin1String("configure_visualizer")) co_return handleSoundCommand(designer, command, arguments);
  if (studio == nullptr) co_return std::unexpected(unavailable(QStringLiteral("Synth unavailable")));
  // The checks below read the stored status, so it is brought up to date first.
  studio->refreshStudioState();
  // Placed ahead of the busy check, so the studio can be inspected during a recording, an edit or
  // playback.
  if (command == QLatin1String("inspect_studio")) {
    auto inspecting = inspectStudio(*studio, std::move(arguments));
    co_return co_await inspecting;
  }
  // Everything from here on is refused while the studio works, the sound designer is locked, or a
  // track records or waits to. That includes stop_song.
  if (studio->studioWorking() || (designer != nullptr && designer->isLocked()) ||
      recordsOrWaits(studio->currentStudioStatus())) {
    co_return std::unexpected(
        unavailable(QStringLiteral("Finish recording/importing/exporting before editing the studio")));
  }
  // Comes before the playing check, which would otherwise refuse the very command that ends
  // playback. The empty set of allowed names means that any argument is refused.
  if (command == QLatin1String("stop_song")) {
    if (auto checked = rejectUnsupportedFields(arguments, {}); !checked) co_return std::unexpected(checked.error());
    QPointer<QObject> owner(studio->studioOwner());
    auto stopping = studio->stopSong();
    co_await stopping;
    if (!owner) co_return std::unexpected(studioGone());
    studio->refreshStudioState();
    co_return QStringLiteral("Song stopped; tracks retained.");
  }
  if (studio->performsScore()) {
    co_return std::unexpected(unavailable(QStringLiteral("Stop score playback before controlling the studio")));
  }
  // Also ahead of the playing check, so that a song already running gets the started answer and
  // not a refusal.
  if (command == QLatin1String("play_song")) {
    if (auto checked = rejectUnsupportedFields(arguments, {}); !checked) co_return std::unexpected(checked.error());
    auto playing = playSong(*studio, stop);
    co_return co_await playing;
  }
  // The commands that remain edit or select tracks, and none of them runs during a song.
  if (studio->currentStudioStatus().playing) {
    co_return std::unexpected(unavailable(QStringLiteral("Stop the song before editing its tracks")));
  }
  if (command == QLatin1String("compose_song")) {
    auto composing = composeSong(*studio, std::move(arguments), stop);
    co_return co_await composing;
  }
  if (command == QLatin1String("write_track")) {
    auto writing = writeTrack(*studio, std::move(arguments), stop);
    co_return co_await writing;
  }
  if (command == QLatin1String("configure_track")) {
    auto configuring = configureTrack(*studio, std::move(arguments), stop);
    co_return co_await configuring;
  }
  if (command == QLatin1String("select_track")) {
    if (auto checked = rejectUnsupportedFields(arguments, {"track"}); !checked) {
      co_return std::unexpected(checked.error());
    }
    const auto track = requiredScoreInteger(arguments, "track", std::nullopt, 1, 4);
    if (!track) co_return std::unexpected(track.error());
    // Takes effect at once, with no snapshot or wait, so it needs neither the working flag nor an
    // owner check.
    studio->selectTrackForSound(static_cast<int>(*track - 1));
    co_return QStringLiteral("Selected track %1. inspect_sound, generate_sound and edit_sound now target this track.")
        .arg(*track);
  }
  // Reached only by a name that none of the branches above handles.
  co_return std::unexpected(AIAppControlError::invalid(QStringLiteral("Unknown studio command")));
}

}  // namespace Orvanta
