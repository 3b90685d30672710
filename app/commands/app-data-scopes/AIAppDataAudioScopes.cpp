// The audio recorder, synthesizer and DJ deck scopes over the services the
// model holds. Titles and names from files and devices are bounded like
// any outside text.
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <cmath>

#include "app/assistant/prompts/AIAppData.h"
#include "app/commands/app-data-scopes/AIAppDataScopeTexts.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

using namespace AIAppData;

// The limit given to boundedText for titles and device names, which come from outside and may be
// of any length.
constexpr qsizetype titleLimit = 300;

// --- Audio recorder

QString sourceText(AudioRecorderSource source) {
  switch (source) {
    case AudioRecorderSource::systemAudio: return QStringLiteral("system-audio");
    case AudioRecorderSource::audioInput: return QStringLiteral("audio-input");
    case AudioRecorderSource::secondAudioInput: return QStringLiteral("audio-input-2");
  }
  // Reached only by a value outside the listed sources; the switch has no default, so a compiler
  // can warn when a new source lacks its word.
  return {};
}

// Only the failed phase carries detail: its message goes through quotedLiteral inside the
// parentheses, which keeps it apart from the text around it. The other phases are bare words.
QString recorderStateText(const AudioRecorderState& state) {
  using Phase = AudioRecorderState::Phase;
  switch (state.phase) {
    case Phase::failed: return QStringLiteral("failed(") + quotedLiteral(state.message) + u')';
    case Phase::idle: return QStringLiteral("idle");
    case Phase::preparing: return QStringLiteral("preparing");
    case Phase::recording: return QStringLiteral("recording");
    case Phase::stopping: return QStringLiteral("stopping");
    case Phase::permissionDenied: return QStringLiteral("permissionDenied");
  }
  return {};
}

// The name of the first input with exactly that unique id.
std::optional<QString> inputName(const AudioRecorderStatus& status, const QString& uid) {
  // The match is exact, and the result is empty when the selected device is no longer in the list.
  // The caller then supplies its own wording, which differs for the first and second input.
  for (const auto& input : status.availableAudioInputs) {
    if (input.id == uid) return boundedText(input.name, titleLimit);
  }
  return std::nullopt;
}

// One entry of the recordings list, which the caller joins with "; ", so the fields inside use
// commas. The id is written in full, and a recording without sources ends after the word
// "sources".
QString audioRecordingLine(const AudioRecordingSummary& recording) {
  QStringList sources;
  for (const auto source : recording.sources) sources.append(sourceText(source));
  return QStringLiteral("id ") + uuidText(recording.id) + QStringLiteral(", duration ") + plain(duration(recording)) +
         QStringLiteral("s, sources ") + sources.join(u',');
}

// --- Synthesizer

QString synthStudioTrackLine(const SynthTrackInfo& track) {
  // The order of the tests sets the precedence, since the flags can overlap: a track that has
  // audio and is being recorded again reads "recording", not "recorded". "empty" is left for a
  // track with none of the three flags.
  const QString state = track.isRecording ? QStringLiteral("recording")
                        : track.isQueued  ? QStringLiteral("queued")
                        : track.hasAudio  ? QStringLiteral("recorded")
                                          : QStringLiteral("empty");
  QStringList effects;
  for (const auto& pedal : track.pedals) effects.append(rawValueString(pedal.kind));
  // Track ids count from zero and the text from one, so id 0 reads "Track 1".
  return QStringLiteral("Track ") + QString::number(track.id + 1) + QStringLiteral(": ") + state +
         QStringLiteral(", effects=") + effects.join(u',');
}

// Gives the note count instead of the notes, and puts the id first because the line tells the
// reader to pass it as score_id to get the rest.
QString synthScoreLine(const AISynthScore& score) {
  return uuidText(score.id) + QStringLiteral(", ") + boundedText(score.title, titleLimit) + QStringLiteral(", ") +
         QString::number(score.notes.size()) + QStringLiteral(" notes; use sequence mode inspect with this score_id");
}

// Unlike the score draft's line, this one leaves the id out: the way to save it that the text
// gives is to call save without a score_id.
QString synthPerformanceLine(const AISynthScore& score) {
  return boundedText(score.title, titleLimit) + QStringLiteral(", ") + QString::number(score.notes.size()) +
         QStringLiteral(" notes; mode save without score_id saves this exact snapshot");
}

// Presets are tried in the order the synthesizer lists them and the first match wins, so if two
// presets match the same parameters the earlier one is named. No match is a normal result, not an
// error.
QString factorySoundMatch(const SynthesizerControlling& synthesizer, const SynthParameters& parameters) {
  for (const auto& preset : synthesizer.factoryPresets()) {
    if (matches(preset, parameters)) return preset.name;
  }
  return QStringLiteral("custom settings");
}

QString fusionText(const std::optional<SynthSoundDesign>& design) {
  // A design without a sample asset also counts as none, whatever its mode says. The null test
  // must come first, as the second operand reads through the optional.
  if (!design || !design->sample.assetID) return QStringLiteral("none");
  switch (design->sample.mode) {
    case SynthFusionMode::layer: return QStringLiteral("Layer");
    case SynthFusionMode::imprint: return QStringLiteral("Imprint");
    case SynthFusionMode::ring: return QStringLiteral("Ring fusion");
  }
  return {};
}

// A message that ends its own sentence, without the full stop the next
// field's separator brings.
// A message as it stands, its own full stop kept.
QString clause(const QString& message) { return boundedText(message, 300); }

// Callers pass "design && flag", so a sound without a design reads "off" here and its missing
// performance settings are never read.
QString liveInputOnly(bool enabled) { return enabled ? QStringLiteral("on (live input only)") : QStringLiteral("off"); }

// --- DJ deck

QString bpmText(const std::optional<double>& bpm) { return bpm ? fixed(*bpm, 2) : QStringLiteral("unknown"); }

// Every (n / 48)th peak from the first, or every peak below 48 of them.
QString sampledPeaks(const std::vector<float>& peaks) {
  // The division rounds down, so the number of values follows from the step: 480 peaks give step
  // 10 and 48 values, 100 peaks give step 2 and 50 values. The step must never be 0, or the loop
  // below would not advance; the fallback of 1 sees to that for short lists. No peaks give an
  // empty string.
  const std::size_t step = peaks.size() >= 48 ? peaks.size() / 48 : 1;
  QStringList values;
  for (std::size_t index = 0; index < peaks.size(); index += step) values.append(fixed(peaks[index], 2));
  return values.join(u',');
}

// At most 16 snares from two seconds before the playhead on.
QString listedSnares(const std::vector<double>& snares, double currentTime) {
  // The clamp keeps the threshold from going negative near the start: at 10.5 s it is 8.5, at 1 s
  // it is 0. lower_bound needs the snares in ascending order, and a snare exactly at the threshold
  // is still listed.
  const double threshold = std::max(0.0, currentTime - 2);
  const auto first = std::lower_bound(snares.begin(), snares.end(), threshold);
  QStringList values;
  for (auto it = first; it != snares.end() && values.size() < 16; ++it) values.append(fixed(*it, 2));
  return values.join(u',');
}

// The number is only a label chosen by the caller; the deck does not supply it. The analysis is
// held in a local because both the waveform and the snare lists are built from it. A missing title
// reads "empty" and a missing BPM "unknown", yet the other fields are still written. The total
// counts all snares found, so it can exceed the at most 16 that are listed.
QString djDeckEntry(const DJDeckControlling& deck, int number) {
  const auto title = deck.trackTitle();
  const DJDeckTrackAnalysis analysis = deck.trackAnalysis();
  return QStringLiteral("Track ") + QString::number(number) + QStringLiteral(": ") +
         (title ? boundedText(*title, titleLimit) : QStringLiteral("empty")) + QStringLiteral("; ") +
         (deck.isPlaying() ? QStringLiteral("playing") : QStringLiteral("paused")) + QStringLiteral("; ") +
         fixed(deck.currentTime(), 2) + u'/' + fixed(deck.duration(), 2) + QStringLiteral("s; source BPM ") +
         bpmText(deck.detectedBPM()) + QStringLiteral("; effective BPM ") + bpmText(currentBPM(deck)) +
         QStringLiteral("; rate ") + fixed(deck.playbackRate(), 2) + QStringLiteral("; high-pass amount ") +
         fixed(deck.highPassFilterAmount(), 2) + QStringLiteral("; low-pass ") +
         (deck.isLowPassEnabled() ? QStringLiteral("on") : QStringLiteral("off")) +
         QStringLiteral("\n  Waveform (48 normalized peak bins across the full track): [") +
         sampledPeaks(analysis.waveformPeaks) +
         QStringLiteral("]\n  Identified snare transients near/after playhead (seconds): [") +
         listedSnares(analysis.snareTimes, deck.currentTime()) + QStringLiteral("]; total ") +
         QString::number(analysis.snareTimes.size()) + QStringLiteral("; confidence ") +
         fixed(analysis.snareConfidence, 2);
}

QString djSnareAlignmentText(const DJDeckSnareAlignment& alignment) {
  return QStringLiteral("Track 1 ") + fixed(alignment.track1Snare, 2) + QStringLiteral("s \u2194 Track 2 ") +
         fixed(alignment.track2Snare, 2) + QStringLiteral("s; Track 2 cue ") + fixed(alignment.alignedTrack2Time, 2) +
         u's';
}

}  // namespace

// Returns nothing when the model holds no recorder, and the capture then leaves the section out.
// The status is taken once, so the lists, selections and levels below all describe the same
// moment; the phase, the system audio switch and the separate tracks are asked of the recorder
// itself.
std::optional<QString> audioRecorderAppDataText(const AppModel& model) {
  Q_ASSERT(model.thread() == QThread::currentThread());
  const auto* recorder = model.audioRecorder();
  if (!recorder) return std::nullopt;
  const AudioRecorderStatus status = recorder->status();
  QStringList recordings;
  // Lists at most the first 20 recordings in the status's own order. The min also covers shorter
  // lists: 3 recordings give 3 lines, none give an empty list.
  for (std::size_t index = 0; index < std::min<std::size_t>(status.recordings.size(), 20); ++index) {
    recordings.append(audioRecordingLine(status.recordings[index]));
  }
  QStringList inputs;
  for (const auto& input : status.availableAudioInputs) {
    // The id is written unchanged, in the same form as on the "Input IDs" line, so a reader can
    // match a selected input to its entry here.
    inputs.append(QStringLiteral("- id ") + input.id + QStringLiteral(": ") + boundedText(input.name, titleLimit));
  }
  // Names are looked up from the selected ids, so a device that has gone shows the fallback
  // wording while its id still appears under "Input IDs". Optional messages become "none" before
  // they reach clause, which takes a plain string.
  return QStringLiteral("State: ") + recorderStateText(recorder->state()) +
         QStringLiteral("\nCapture system audio: ") + yesNo(recorder->capturesSystemAudio()) +
         QStringLiteral("\nCapture audio input: ") + yesNo(status.capturesAudioInput) +
         QStringLiteral("\nSecond input: ") +
         inputName(status, status.selectedSecondAudioInputUID).value_or(QStringLiteral("Off or unavailable")) +
         QStringLiteral("\nInput IDs: first ") + status.selectedAudioInputUID + QStringLiteral(", second ") +
         status.selectedSecondAudioInputUID + QStringLiteral("; levels system ") + plain(status.systemAudioPeakDB) +
         QStringLiteral("dB, input ") + plain(status.audioInputPeakDB) + QStringLiteral("dB, second ") +
         plain(status.secondAudioInputPeakDB) + QStringLiteral("dB; testing ") + trueFalse(status.isTestingLevels) +
         QStringLiteral("; ") + clause(status.levelTestMessage.value_or(QStringLiteral("none"))) +
         QStringLiteral(".\nPlayback: recording ") + uuidOrNone(status.playbackRecordingID) +
         QStringLiteral(", source ") +
         (status.playbackSource ? sourceText(*status.playbackSource) : QStringLiteral("none")) +
         QStringLiteral(", playing ") + trueFalse(status.isPlaybackPlaying) + QStringLiteral(", ") +
         plain(status.playbackElapsedSeconds) + u'/' + plain(status.playbackDuration) + QStringLiteral("s; error ") +
         clause(status.playbackError.value_or(QStringLiteral("none"))) +
         QStringLiteral(".\nStored recordings: ") + recordings.join(QStringLiteral("; ")) +
         QStringLiteral("\nSeparate tracks: ") + QString::number(recorder->recordingSources().size()) +
         QStringLiteral("\nSelected input: ") +
         inputName(status, status.selectedAudioInputUID).value_or(QStringLiteral("No audio input")) +
         QStringLiteral("\nAvailable inputs:\n") +
         (inputs.isEmpty() ? QStringLiteral("- none") : inputs.join(u'\n'));
}

// Mixes live state with short directions on which command to use next, so the command and mode
// names in these strings have to change together with the commands they refer to.
std::optional<QString> synthesizerAppDataText(const AppModel& model) {
  Q_ASSERT(model.thread() == QThread::currentThread());
  auto* synthesizer = model.synthesizer();
  if (!synthesizer) return std::nullopt;
  // The refresh must come before the status is copied, or the text would describe the state as of
  // an earlier refresh. It is also why the pointer is not const here, unlike the recorder's and
  // the decks'.
  synthesizer->refreshStatus();
  const SynthesizerStatus status = synthesizer->status();
  const SynthParameters sound = synthesizer->parameters();
  // Both references point into the local copies above, so they stay valid to the end of the
  // function and do not follow later changes in the synthesizer.
  const auto& design = sound.design;
  const auto& studio = status.studioStatus;
  QStringList tracks;
  for (const auto& track : studio.tracks) tracks.append(synthStudioTrackLine(track));
  QStringList instruments;
  // This list comes from the enum type alone, so it is the same whichever instrument is selected.
  for (const auto instrument : declaredCases<SynthInstrument>()) instruments.append(rawValueString(instrument));
  // A sound without a design reads "legacy", with fusion "none" and arp and chords "off". The
  // draft, the playback state and the last performance are separate fields: a draft can be present
  // while nothing plays.
  return QStringLiteral("Active: ") + yesNo(status.isActive) + QStringLiteral("\nInstrument: ") +
         rawValueString(sound.instrument) + QStringLiteral("\nGenerated sound visualizer: ") +
         rawValueString(status.generatedVisualizer) + QStringLiteral("; abstract expression: ") +
         rawValueString(status.abstractExpression) +
         QStringLiteral(". configure_visualizer changes the display without changing audio.\nFactory sound match: ") +
         factorySoundMatch(*synthesizer, sound) +
         QStringLiteral(" (sound recipe, not a classical excerpt)\nSound design: ") +
         (design ? QStringLiteral("custom version ") + QString::number(design->version) : QStringLiteral("legacy")) +
         QStringLiteral("; sample fusion ") + fusionText(design) + QStringLiteral("; arp ") +
         liveInputOnly(design && design->performance.arpEnabled) + QStringLiteral("; chords ") +
         liveInputOnly(design && design->performance.chordEnabled) +
         QStringLiteral(
             ". Use inspect_sound for the full editable patch; no sample audio is included.\nAvailable instruments: ") +
         instruments.join(QStringLiteral(", ")) + QStringLiteral("\nScore draft: ") +
         (status.aiScore ? synthScoreLine(*status.aiScore) : QStringLiteral("none")) +
         QStringLiteral("\nScore playback: ") +
         (status.isPerformingScore ? QStringLiteral("playing") : QStringLiteral("idle")) +
         QStringLiteral("\nLast completed performance: ") +
         (status.lastPerformedScore ? synthPerformanceLine(*status.lastPerformedScore)
                                    : QStringLiteral("none this session")) +
         QStringLiteral("\nCINDRAL Tracks workspace: ") +
         (studio.playing ? QStringLiteral("playing") : QStringLiteral("stopped")) + QStringLiteral(", ") +
         QString::number(studio.bpm) + QStringLiteral(" BPM, ") + QString::number(studio.bars) +
         QStringLiteral(" bars. ") + tracks.join(QStringLiteral("; ")) + QStringLiteral(". Imprint: ") +
         (status.imprintEnabled ? QStringLiteral("enabled") : QStringLiteral("off")) +
         QStringLiteral(
             ". Use inspect_studio for full per-track sounds/notes, compose_song for new multitrack music, "
             "configure_track for deep sound/mix edits, play_song/stop_song for transport.\nPersistent music "
             "library: sequence mode list (optional query) discovers saved works across sessions; load saved_id "
             "creates an editable copy. Save after clear positive musical feedback; never infer praise from "
             "silence.\nTuning: ") +
         fixed(sound.tuningCents, 2) + QStringLiteral(" cents; octave ") +
         QString::number(synthesizer->keyboardOctave()) + QStringLiteral("; gain ") + fixed(sound.masterGain, 2) +
         QStringLiteral("; brightness ") + fixed(sound.brightness, 2) + QStringLiteral("; texture ") +
         fixed(sound.texture, 2) + QStringLiteral("; motion ") + fixed(sound.motion, 2) + QStringLiteral("; space ") +
         fixed(sound.space, 2);
}

// Both decks are required: if either is missing there is no section at all, not half of one, since
// the crossfader, mix and alignment lines concern the pair.
std::optional<QString> djDeckAppDataText(const AppModel& model) {
  Q_ASSERT(model.thread() == QThread::currentThread());
  const auto* track1 = model.djTrack1();
  const auto* track2 = model.djTrack2();
  if (!track1 || !track2) return std::nullopt;
  // The alignment is optional and reads "none" when the model holds none.
  const auto& alignment = model.djLastSnareAlignment();
  return djDeckEntry(*track1, 1) + u'\n' + djDeckEntry(*track2, 2) + QStringLiteral("\nCrossfader: ") +
         fixed(model.djCrossfaderPosition(), 2) + QStringLiteral("; AI mix: ") + mixPhaseText(model.djAIMixState()) +
         QStringLiteral("; last snare alignment: ") +
         (alignment ? djSnareAlignmentText(*alignment) : QStringLiteral("none"));
}

}  // namespace Orvanta
