/*
 * Turns the assistant's named synthesizer commands into calls on the app's synthesizer.
 * handleModuleCommand first passes on the sound designer's and the studio's command families, then
 * compares the name with its own commands one by one; an unknown name ends in an error. Settings,
 * single notes and note_off are answered with a status line read after the change, while scores
 * and imports are awaited as further coroutines. A note with a duration leaves a timer object
 * behind on the model, which releases the note after the command has already answered.
 */
#include "app/commands/audio-game-control/AISynthesizerControl.h"

#include <QPointer>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "app/commands/audio-game-control/AISynthScoreCommand.h"
#include "app/commands/audio-game-control/AISynthScoreImport.h"
#include "app/commands/control/AIControlArguments.h"
#include "app/commands/control/AISynthInstrumentNames.h"
#include "app/commands/scores/AISynthSoundCommand.h"
#include "app/commands/scores/AISynthStudioCommand.h"
#include "app/model/AppModel.h"
#include "app/interfaces/synth/SynthesizerControlling.h"

namespace Orvanta {

namespace {

constexpr int defaultVelocity = 104;
// In seconds. The refusal text in playNote spells out the same 30, so the two change together.
constexpr double longestNote = 30;

QString statusText(const SynthesizerControlling& synthesizer) {
  return QStringLiteral("Synthesizer: %1, octave %2, gain %3.")
      .arg(rawValueString(synthesizer.instrument()))
      .arg(synthesizer.keyboardOctave())
      .arg(assistantFixedText(synthesizer.parameters().masterGain));
}

AIAppControlError notYet(const QString& what) {
  return AIAppControlError::unavailable(what + QStringLiteral(" cannot be controlled by the assistant yet."));
}

// Each given setting in its fixed order; a failing one ends the command
// with what came before it kept (the dispatcher checked every key and kind
// first, so only the instrument, read first, can fail there). The answer is
// the status line alone.
AIAppControlResult<QString> configure(SynthesizerControlling& synthesizer, const AIControlArguments& arguments) {
  // Three cases share this value: an error, no argument given, and a given text; hence the
  // separate uses of name, *name and **name.
  const auto name = optionalStringArgument("instrument", arguments);
  if (!name) return std::unexpected(name.error());
  if (*name) {
    const auto instrument = synthInstrument(**name);
    if (!instrument) {
      return std::unexpected(AIAppControlError::invalid(
          QStringLiteral("unknown synth instrument '%1'; use a Orvanta instrument id such as concertPiano").arg(**name)));
    }
    synthesizer.setInstrument(*instrument);
  }
  using Setter = void (SynthesizerControlling::*)(double);
  // Pairs each argument key with the setter it drives; the array's order is the order of
  // application. With {"gain": 0.5} alone the first five rows are skipped and only
  // setMasterGain(0.5) is called.
  const std::array<std::pair<const char*, Setter>, 6> levels{{
      {"tuning_cents", &SynthesizerControlling::setTuningCents},
      {"brightness", &SynthesizerControlling::setBrightness},
      {"texture", &SynthesizerControlling::setTexture},
      {"motion", &SynthesizerControlling::setMotion},
      {"space", &SynthesizerControlling::setSpace},
      {"gain", &SynthesizerControlling::setMasterGain},
  }};
  for (const auto& [key, set] : levels) {
    const auto value = optionalNumberArgument(key, arguments);
    if (!value) return std::unexpected(value.error());
    if (*value) (synthesizer.*set)(**value);
  }
  const auto octave = optionalIntegerArgument("octave", arguments);
  if (!octave) return std::unexpected(octave.error());
  // Clamped while still 64 bits wide, since the cast alone would wrap: 5000000000 becomes 1000
  // here instead of 705032704.
  if (*octave) synthesizer.setKeyboardOctave(static_cast<int>(std::clamp<std::int64_t>(**octave, -1000, 1000)));
  return statusText(synthesizer);
}

// Carries the timer of one timed note. As a child of the model it is deleted, timer included, with
// the model at the latest.
struct PendingRelease final : QObject {
  using QObject::QObject;
  std::unique_ptr<ClockTimer> timer;
};

// Both the timer and note_off end a note through here, so the pressed-key record and the note
// itself are cleared together.
void releaseNote(SynthesizerControlling& synthesizer, int note) {
  synthesizer.removePressedPreviewNote(note);
  synthesizer.sendNoteOff(0, note, 0);
}

// Checks note, velocity and duration before the key is pressed, so a refused command makes no
// sound. Without a duration no release is scheduled, and the note waits for note_off or
// all_notes_off.
AIControlReply playNote(AppModel& model, SynthesizerControlling& synthesizer, const AIControlArguments& arguments) {
  const auto note = midiNoteArgument("note", arguments);
  if (!note) return std::unexpected(note.error());
  const auto velocity = optionalIntegerArgument("velocity", arguments);
  if (!velocity) return std::unexpected(velocity.error());
  const std::int64_t level = velocity->value_or(defaultVelocity);
  if (level < 1 || level > 127) {
    return std::unexpected(AIAppControlError::invalid(QStringLiteral("velocity must be 1...127")));
  }
  const auto duration = optionalNumberArgument("duration", arguments);
  if (!duration) return std::unexpected(duration.error());
  // Written as a negated range so that NaN, for which both comparisons are false, is refused too.
  if (*duration && !(**duration > 0 && **duration <= longestNote)) {
    return std::unexpected(
        AIAppControlError::invalid(QStringLiteral("duration must be greater than zero and at most 30 seconds")));
  }
  synthesizer.pressPreviewNote(*note, static_cast<int>(level));
  if (*duration) {
    // The release outlives the command, never the model, whose child
    // holds its timer.
    auto* release = new PendingRelease(&model);
    const QPointer<AppModel> owner(&model);
    release->timer = model.clock()->startTimer(std::min(**duration, longestNote), [owner, release, number = *note] {
      // Looked up again at release time, since the model or its synthesizer may be gone by then.
      if (owner && owner->synthesizer()) releaseNote(*owner->synthesizer(), number);
      // Deferred because release owns the timer whose callback is running; deleting it at once
      // could destroy that callback in the middle of its call.
      release->deleteLater();
    });
  }
  return statusText(synthesizer);
}

}  // namespace

QCoro::Task<AIControlReply> AISynthesizerControl::handleModuleCommand(AppModel& model, QString command,
                                                                      AIControlArguments arguments,
                                                                      AIControlProgress progress, std::stop_token stop) {
  // The designer answers "Synth unavailable" itself when there is none.
  if (isSoundCommand(command)) co_return handleSoundCommand(model.synthesizerSoundDesigner, command, arguments);
  SynthesizerControlling* synthesizer = model.synthesizer();
  if (!synthesizer) co_return std::unexpected(notYet(QStringLiteral("Synthesizer")));
  if (isStudioCommand(command)) {
    // command and arguments may be moved from here only because this branch returns; the
    // comparisons below still need command.
    auto performing = performStudioCommand(synthesizer->studioControl(), model.synthesizerSoundDesigner,
                                           std::move(command), std::move(arguments), stop);
    co_return co_await performing;
  }
  if (command == QLatin1String("play_sequence")) {
    co_return co_await controlSynthScore(model, std::move(arguments), std::move(progress), std::move(stop));
  }
  if (command == QLatin1String("status")) co_return statusText(*synthesizer);
  if (command == QLatin1String("configure")) {
    co_return configure(*synthesizer, arguments);
  }
  if (command == QLatin1String("play_note")) co_return playNote(model, *synthesizer, arguments);
  if (command == QLatin1String("authorize_import")) {
    auto authorizing = authorizeMIDIScoreImport(stop);
    co_return co_await authorizing;
  }
  if (command == QLatin1String("import_authorized")) {
    auto importing = importAuthorizedMIDIScore(model, std::move(arguments));
    co_return co_await importing;
  }
  if (command == QLatin1String("note_off")) {
    const auto note = midiNoteArgument("note", arguments);
    if (!note) co_return std::unexpected(note.error());
    releaseNote(*synthesizer, *note);
    co_return statusText(*synthesizer);
  }
  if (command == QLatin1String("all_notes_off")) {
    synthesizer->clearPressedPreviewNotes();
    synthesizer->stopPerformance();
    co_return statusText(*synthesizer);
  }
  co_return std::unexpected(
      AIAppControlError::invalid(QStringLiteral("unsupported synthesizer command '%1'").arg(command)));
}

void installSynthesizerControl() {
  installModuleCommandHandler(DesktopModule::synthesizer, std::make_shared<AISynthesizerControl>());
}

}  // namespace Orvanta
