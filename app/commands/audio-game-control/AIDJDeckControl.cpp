/*
 * Turns one assistant command for a DJ track into calls on its deck or on the model, and answers
 * with text. The track number is first resolved to a deck under the current roles; that deck may
 * be null, so commands that need one check for it. Imports and file authorization are awaited,
 * while the other commands finish in one synchronous call. Both imports share one load routine
 * that ends the mix, loads, then sets tempo and gain.
 */
#include "app/commands/audio-game-control/AIDJDeckControl.h"

#include <QPointer>

#include <cmath>

#include "app/commands/audio-game-control/AILatestRecording.h"
#include "app/commands/media-access/AIFileAccessBroker.h"
#include "app/interfaces/audio/DJDeckControlling.h"
#include "app/audio/dj-deck/DJDeckPlayer.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

// A null deck still gives a full line: empty, paused, 0 of 0 seconds, unknown BPM and 0 snare
// markers. Commands that need only the model can therefore answer without one.
QString djStatusText(const AppModel& model, const DJDeckControlling* deck, int track) {
  const auto title = deck ? deck->trackTitle() : std::nullopt;
  const auto bpm = deck ? currentBPM(*deck) : std::nullopt;
  // One pass over the pattern: a title or a failure text holding "%1" is
  // put in as it stands, not read as a place for the next value.
  return QStringLiteral("DJ track %1: %2, %3, %4/%5 seconds; BPM %6; %7 snare markers; AI mix %8.")
      .arg(QString::number(track), title.value_or(QStringLiteral("empty")),
           deck && deck->isPlaying() ? QStringLiteral("playing") : QStringLiteral("paused"),
           assistantFixedText(deck ? deck->currentTime() : 0), assistantFixedText(deck ? deck->duration() : 0),
           bpm ? assistantFixedText(*bpm) : QStringLiteral("unknown"),
           QString::number(deck ? deck->snareTimes().size() : 0), mixPhaseText(model.djAIMixState()));
}

AIAppControlError missingDeck() {
  return AIAppControlError::unavailable(QStringLiteral("The DJ deck is not available."));
}

// The deck of `track` (1 or 2) as the roles stand, with its number.
struct SelectedDJTrack {
  DJDeckControlling* deck;
  int number;
};

// Without a track argument this is Track 1. The deck may come back null, which the callers test
// before use.
std::expected<SelectedDJTrack, AIAppControlError> selectedDJTrack(const AppModel& model,
                                                                  const AIControlArguments& arguments) {
  const auto trackArgument = optionalIntegerArgument("track", arguments);
  if (!trackArgument) return std::unexpected(trackArgument.error());
  const std::int64_t track = trackArgument->value_or(1);
  if (track != 1 && track != 2) return std::unexpected(AIAppControlError::invalid(QStringLiteral("track must be 1 or 2")));
  const bool swapped = model.djDeckRoleAssignment() == DJDeckRoleAssignment::swapped;
  // The comparison acts as an exclusive or. Unswapped, track 1 gives true != false and takes
  // djDeck; swapped, it gives true != true and takes djScratchDeck, and track 2 takes djDeck. The
  // number stays the one asked for, so replies name the track.
  return SelectedDJTrack{(track == 1) != swapped ? model.djDeck() : model.djScratchDeck(), static_cast<int>(track)};
}

}  // namespace

QCoro::Task<std::expected<void, AIAppControlError>> loadDJTrackFile(AppModel& model, DJDeckControlling& deck,
                                                                    QUrl url) {
  // Every load ends a running mix first.
  model.cancelDJAIMix(true);
  std::expected<void, QString> loaded;
  // A DJDeckPlayer loads on the thread pool and is awaited. Another implementation of the
  // interface loads in the plain call below, which holds the calling thread until it returns.
  if (auto* player = dynamic_cast<DJDeckPlayer*>(&deck)) {
    // The model can be destroyed while the load is suspended, and the QPointer then turns null. It
    // has to be taken before the await and tested straight after, because the lines below call the
    // model again.
    QPointer<AppModel> weakModel(&model);
    auto loading = player->loadOnThreadPool(url);
    loaded = co_await loading;
    if (!weakModel) co_return std::unexpected(missingDeck());
  } else {
    loaded = deck.load(url);
  }
  // A failed load returns here with the deck's own error text, before tempo matching and the
  // crossfader are touched.
  if (!loaded) co_return std::unexpected(AIAppControlError::unavailable(loaded.error()));
  model.matchDJTempo();
  // The new deck takes the crossfader's gain.
  model.setDJCrossfader(model.djCrossfaderPosition());
  co_return std::expected<void, AIAppControlError>();
}

namespace {

QCoro::Task<AIControlReply> importLatestRecording(AppModel& model, AIControlArguments arguments) {
  const auto selected = selectedDJTrack(model, arguments);
  if (!selected) co_return std::unexpected(selected.error());
  const auto source = recorderSourceArgument(arguments);
  if (!source) co_return std::unexpected(source.error());
  const auto url = latestRecordingTrackURL(*source, model);
  if (!url) co_return std::unexpected(url.error());
  if (!selected->deck) co_return std::unexpected(missingDeck());
  const QUrl track = *url;
  auto loading = loadDJTrackFile(model, *selected->deck, track);
  const auto loaded = co_await loading;
  if (!loaded) co_return std::unexpected(loaded.error());
  co_return QStringLiteral("Loaded the latest %1 recording on DJ track %2.")
      .arg(displayName(*source).toLower())
      .arg(selected->number);
}

QCoro::Task<AIControlReply> importAuthorized(AppModel& model, AIControlArguments arguments) {
  // The track is checked ahead of the token: a wrong number returns without redeeming it, so that
  // mistake does not use the token up.
  const auto selected = selectedDJTrack(model, arguments);
  if (!selected) co_return std::unexpected(selected.error());
  // The token is spent here, whatever the load does next.
  const auto file = redeemMediaToken(arguments);
  if (!file) co_return std::unexpected(file.error());
  if (!selected->deck) co_return std::unexpected(missingDeck());
  const QUrl track = file->url;
  auto loading = loadDJTrackFile(model, *selected->deck, track);
  const auto loaded = co_await loading;
  if (!loaded) co_return std::unexpected(loaded.error());
  co_return QStringLiteral("Loaded %1 on DJ track %2.").arg(file->url.fileName()).arg(selected->number);
}

AIControlReply controlDJDeck(AppModel& model, const QString& command, const AIControlArguments& arguments) {
  const auto selected = selectedDJTrack(model, arguments);
  if (!selected) return std::unexpected(selected.error());
  DJDeckControlling* deck = selected->deck;
  const int number = selected->number;
  // Reads deck and model at the moment it is called, so a branch calls it after its change to
  // report the new state.
  const auto status = [&] { return djStatusText(model, deck, number); };
  const auto is = [&](const char* name) { return command == QLatin1String(name); };

  if (is("status")) return status();
  if (is("play") || is("pause") || is("stop")) {
    if (!deck) return std::unexpected(missingDeck());
    // The deck is started by a toggle, so without this test a second play would pause a deck that
    // is already playing.
    if (is("play") && !deck->isPlaying()) deck->togglePlayback();
    if (is("pause")) deck->pause();
    if (is("stop")) {
      model.cancelDJAIMix(true);
      deck->unload();
    }
    return status();
  }
  if (is("seek") || is("skip")) {
    const auto seconds = requiredNumberArgument("seconds", arguments);
    if (!seconds) return std::unexpected(seconds.error());
    if (!deck) return std::unexpected(missingDeck());
    // seek takes a position and skip an offset from the current one: at 30 seconds, skip with -10
    // goes to 20, while seek with 10 goes to 10.
    deck->seek(is("seek") ? *seconds : deck->currentTime() + *seconds);
    return status();
  }
  if (is("adjust_bpm")) {
    const auto delta = requiredNumberArgument("delta", arguments);
    if (!delta) return std::unexpected(delta.error());
    // The missing cases fall through together: a null deck gives no detected BPM, and no detected
    // BPM gives no rate. A rate therefore proves that deck is not null, which the setPlaybackRate
    // call below relies on.
    const auto detected = deck ? deck->detectedBPM() : std::nullopt;
    const auto rate = detected ? nudgedPlaybackRate(*detected, deck->playbackRate(), *delta) : std::nullopt;
    if (!rate) {
      return std::unexpected(AIAppControlError::unavailable(QStringLiteral("The track BPM has not been detected yet.")));
    }
    deck->setPlaybackRate(*rate);
    return status();
  }
  if (is("gain") || is("rate") || is("high_pass_amount") || is("crossfader")) {
    const auto value = requiredNumberArgument("value", arguments);
    if (!value) return std::unexpected(value.error());
    // The crossfader is set on the model, so it comes before the deck test and works without a
    // deck. The track then only picks whose status is reported.
    if (is("crossfader")) {
      model.setDJCrossfader(*value);
      return status();
    }
    if (!deck) return std::unexpected(missingDeck());
    if (is("gain")) deck->setOutputGain(*value);
    if (is("rate")) deck->setPlaybackRate(*value);
    if (is("high_pass_amount")) deck->setHighPassFilterAmount(*value);
    return status();
  }
  if (is("high_pass") || is("low_pass")) {
    const auto enabled = optionalBoolArgument("enabled", arguments);
    if (!enabled) return std::unexpected(enabled.error());
    // The result has two layers: the test above catches an argument that could not be read, this
    // one an argument that was left out. There is no default, so a call without enabled changes
    // nothing.
    if (!*enabled) return std::unexpected(AIAppControlError::missing(QStringLiteral("enabled")));
    if (!deck) return std::unexpected(missingDeck());
    if (is("high_pass")) {
      // The high pass is an amount, not a switch, and anything above 0.001 counts as on. Enabling
      // it at 0.4 leaves 0.4 in place instead of jumping to 1; disabling it there sets 0, and
      // enabling it from 0 sets 1.
      const bool on = deck->highPassFilterAmount() > 0.001;
      if (**enabled != on) deck->setHighPassFilterAmount(on ? 0 : 1);
    } else if (**enabled != deck->isLowPassEnabled()) {
      deck->setLowPassEnabled(**enabled);
    }
    return status();
  }
  if (is("match_tempo")) {
    model.matchDJTempo();
    return status();
  }
  if (is("align_snares")) {
    model.matchDJTempo();
    const auto alignment = model.alignDJSnares();
    if (!alignment) {
      return std::unexpected(AIAppControlError::unavailable(
          QStringLiteral("A reliable snare transient could not be identified on both DJ tracks.")));
    }
    return QStringLiteral("DJ snares aligned: Track 1 %1 seconds to Track 2 %2 seconds; Track 2 cue is %3 seconds.")
        .arg(assistantFixedText(alignment->track1Snare), assistantFixedText(alignment->track2Snare),
             assistantFixedText(alignment->alignedTrack2Time));
  }
  if (is("auto_mix")) {
    const auto beats = optionalNumberArgument("transition_beats", arguments);
    if (!beats) return std::unexpected(beats.error());
    const auto scratch = optionalBoolArgument("scratch_entry", arguments);
    if (!scratch) return std::unexpected(scratch.error());
    // Without arguments the transition is asked for with 16 beats and no scratch entry. The
    // model's own reply is passed on in place of the status line.
    return model.startDJAIMix(beats->value_or(16), scratch->value_or(false));
  }
  if (is("cancel_mix")) {
    model.cancelDJAIMix(true);
    return QStringLiteral(
        "The AI DJ transition was cancelled; the current deck and fader positions were preserved.");
  }
  if (is("promote_track_2")) {
    if (!model.promoteDJTrack2()) {
      return std::unexpected(AIAppControlError::unavailable(QStringLiteral("DJ Track 2 is empty.")));
    }
    return QStringLiteral("DJ Track 2 was promoted to Track 1 and the crossfader was reset left.");
  }
  return std::unexpected(AIAppControlError::invalid(QStringLiteral("unsupported DJ command '%1'").arg(command)));
}

}  // namespace

// Awaits the commands that suspend and hands the rest to controlDJDeck. The stop token goes to
// authorize_import only; the two imports do not receive it.
QCoro::Task<AIControlReply> AIDJDeckControl::handleModuleCommand(AppModel& model, QString command,
                                                                 AIControlArguments arguments, AIControlProgress,
                                                                 std::stop_token stop) {
  if (command == QLatin1String("import_latest_recording")) {
    auto importing = importLatestRecording(model, arguments);
    co_return co_await importing;
  }
  if (command == QLatin1String("import_authorized")) {
    auto importing = importAuthorized(model, arguments);
    co_return co_await importing;
  }
  if (command == QLatin1String("authorize_import")) {
    // A wrong track is refused before the user is asked for a file.
    if (const auto selected = selectedDJTrack(model, arguments); !selected) co_return std::unexpected(selected.error());
    const QString module = QStringLiteral("djDeck");
    const QString reason = QStringLiteral("AI Chat requested a media import.");
    const QString folder = QStringLiteral("media");
    auto authorizing = authorizeMediaImportReply(arguments, module, reason, folder, {}, stop);
    auto reply = co_await authorizing;
    co_return reply;
  }
  co_return controlDJDeck(model, command, arguments);
}

void installDJDeckControl() { installModuleCommandHandler(DesktopModule::djDeck, std::make_shared<AIDJDeckControl>()); }

}  // namespace Orvanta
