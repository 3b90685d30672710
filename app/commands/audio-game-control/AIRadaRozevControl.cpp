/*
 * Carries out the assistant's rally commands on the live RallySession and answers with a status
 * text or an error. The handler looks up the session, sends the pulse and profile commands to
 * coroutines, since these wait for time or for the user, and passes the rest to one synchronous
 * dispatcher. Race, garage and lobby state stays in the session; the functions here check
 * arguments and state, then call its setters. After any wait the session may be gone, so the
 * coroutines follow it through a QPointer.
 */
#include "app/commands/audio-game-control/AIRadaRozevControl.h"

#include <QPointer>

#include "app/commands/audio-game-control/AIGameInputArguments.h"
#include "app/commands/audio-game-control/AIGamePulse.h"
#include "app/commands/media-access/AIFileAccessDialogs.h"
// The rally engine names a member "emit", which Qt's keyword macro would eat.
#pragma push_macro("emit")
#undef emit
#include "app/games/rally-engine/RallyEngine.h"
#pragma pop_macro("emit")
#include "app/games/rally-session/RallySession.h"
#include "app/platform/text/GraphemeText.h"
#include "app/platform/threads/ThreadPoolWork.h"
#include "app/model/AppModel.h"
#include "core/JSONWriter.h"

namespace Orvanta {
namespace rallycommands {

using Rally::RallyPart;
using Rally::RallySetup;

QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
QString number(double value) { return assistantNumberText(value); }
// The view's length is passed on, because a string_view need not end in a null character.
QString raw(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

AIAppControlError unavailable(const char* text) { return AIAppControlError::unavailable(QString::fromUtf8(text)); }
AIAppControlError invalid(const char* text) { return AIAppControlError::invalid(QString::fromUtf8(text)); }

// Why a start left the race stopped: the view's reason when it gave one,
// else `fallback` (the system's thermal protection declined it).
AIAppControlError notStarted(const RallySession& session, const char* fallback) {
  switch (session.stopCause()) {
    case RallyStopCause::inactiveWindow:
      return unavailable("Race did not start; the rally races only in the active window, and another window is active");
    case RallyStopCause::notInView:
      return unavailable("Race did not start; the rally's race is hidden or covered");
    case RallyStopCause::systemPause:
      return unavailable("Race did not start; the screens are asleep or the session is inactive");
    // Neither cause has a text of its own here, so both leave the switch and get the caller's
    // fallback.
    case RallyStopCause::thermalPressure:
    case RallyStopCause::none:
      break;
  }
  return unavailable(fallback);
}

// An ordered_json keeps the fields in the order they were encoded. A value that cannot be written
// yields a placeholder word, so one bad field does not cost the whole status text.
QString compactJSON(const nlohmann::ordered_json& value) {
  const auto text = KestrelwoodCore::writeJSON(value, {.slashes = KestrelwoodCore::JSONSlashes::unescaped});
  return text ? QString::fromStdString(*text) : QStringLiteral("unavailable");
}

QString vectorText(const Rally::Vec3& v) {
  return QStringLiteral("Vec3(%1, %2, %3)").arg(number(v.x), number(v.y), number(v.z));
}

// Takes a zero-based index and shows it from 1, so body 0 is Vehicle 1. A body without a boost
// charge reads as 0.
QString vehicleLine(int index, const Rally::RallyBody& body) {
  return QStringLiteral("Vehicle %1: position %2, velocity %3, fallen %4, boost %5, headlights %6.")
      .arg(index + 1)
      .arg(vectorText(body.position), vectorText(body.velocity), flag(body.fallen), number(body.boostCharge.value_or(0)),
           flag(body.headlights));
}

// The one-shot keys: jump or recover, lights and horn of both players.
constexpr std::array<std::uint16_t, 6> oneShotKeys{49, 4, 38, 96, 97, 100};

bool inLobby(const RallySession& session) { return session.isInLobby(); }
bool localMode(const RallySession& session) { return session.mode() == RallyMode::local; }

// Every argument is parsed and checked before the first setter runs, so a refusal leaves the
// session as it was. New options should keep to that split, and their names must join the accepted
// list or they are rejected as unknown.
AIControlReply configure(RallySession& session, const AIControlArguments& arguments) {
  if (auto known = rejectUnknownFields(arguments, {"mode", "stage", "distance", "npcs", "muted", "hood_view"});
      !known) {
    return std::unexpected(known.error());
  }
  // The optional-argument helpers return two layers: the outer one holds an error, the inner one
  // is empty when the field was not given. Hence the single star to ask whether it was given and
  // the double star for its value.
  const auto modeText = optionalStringArgument("mode", arguments);
  if (!modeText) return std::unexpected(modeText.error());
  std::optional<RallyMode> mode;
  if (*modeText) {
    if (**modeText == QLatin1String("computer")) mode = RallyMode::computer;
    else if (**modeText == QLatin1String("local")) mode = RallyMode::local;
    else return std::unexpected(invalid("mode computer/local; use host/join for friend mode"));
  }
  const auto stageText = optionalStringArgument("stage", arguments);
  if (!stageText) return std::unexpected(stageText.error());
  std::optional<Rally::RallyStage> stage;
  if (*stageText) {
    stage = Rally::rallyStageFromRawValue((*stageText)->toStdString());
    if (!stage) return std::unexpected(invalidWordError("stage", **stageText));
  }
  const auto distance = boundedNumberArgument("distance", arguments, 500, 10000);
  if (!distance) return std::unexpected(distance.error());
  const auto npcs = optionalIntegerArgument("npcs", arguments);
  if (!npcs) return std::unexpected(npcs.error());
  const auto muted = optionalBoolArgument("muted", arguments);
  if (!muted) return std::unexpected(muted.error());
  const auto hood = optionalBoolArgument("hood_view", arguments);
  if (!hood) return std::unexpected(hood.error());

  // These four change the race grid and need an editable lobby; sound and hood view can be changed
  // at other times. The test is for presence, not value, so an NPC count of 0 still counts as a
  // grid change.
  const bool grid = mode || stage || *distance || *npcs;
  if (grid && !session.canEditLobby()) return std::unexpected(unavailable("Grid settings require the host's lobby"));
  // The remaining checks judge the race as it will be after this command: a mode given here
  // overrides the session's, and it also fixes the number of human racers at 2 for local and 1 for
  // computer.
  const RallyMode effective = mode.value_or(session.mode());
  const int humans = mode ? (*mode == RallyMode::local ? 2 : 1) : session.humanRacerCount();
  if (*npcs) {
    // Humans and NPCs share six places. A computer race has one human and takes 1 to 5 NPCs, a
    // local one has two and takes 0 to 4, and a friend race with three humans takes 0 to 3.
    const int minimum = effective == RallyMode::computer ? 1 : 0;
    if (**npcs < minimum || **npcs > 6 - humans) return std::unexpected(invalid("NPC count must fit the six-player grid"));
  }
  // In local mode the hood view needs a session that is already local and down to a single driver.
  // A command that switches to local and asks for the hood view at once is refused.
  if (*hood && **hood && effective == RallyMode::local && (!localMode(session) || !session.hasSingleDriver())) {
    return std::unexpected(invalid("Hood view is unavailable for two active local drivers"));
  }
  // The mode goes first, since the NPC count was checked against the new mode and not the old one.
  if (mode) session.setMode(*mode);
  if (stage) session.setLandscape(*stage);
  if (*distance) session.setDistance(**distance);
  if (*npcs) session.setNPCCount(static_cast<int>(**npcs));
  if (*muted) session.setMuted(**muted);
  if (*hood) session.setHoodView(**hood);
  // Changing only sound or hood view leaves the lobby alone.
  if (grid) session.refreshLobby();
  return radaRozevStatusText(session);
}

// Garage ------------------------------------------------------------------------

AIControlReply configureVehicle(RallySession& session, const AIControlArguments& arguments) {
  // Applies a partial setup: the current one is encoded to JSON, the given fields are laid over
  // it, and the result is decoded and checked as a whole. Fields not named in the patch therefore
  // keep their present values.
  const auto player = gamePlayerArgument(arguments, localMode(session));
  if (!player) return std::unexpected(player.error());
  const auto refused = [] { return std::unexpected(invalid("Supply a vehicle setup patch in an editable garage")); };
  // The object and key checks must come before the lookup below, because indexing a const JSON
  // value with a missing key is undefined.
  if (!session.garageEditable() || !arguments.is_object() || !arguments.contains("setup")) return refused();
  const AIJSONValue& patch = arguments["setup"];
  if (!patch.is_object() || patch.empty()) return refused();
  const bool second = *player == 2;
  nlohmann::ordered_json merged = Rally::encodeJSON(second ? session.secondSetup() : session.setup());
  // The accepted names are taken from the encoded setup, so a field added to the encoder can be
  // patched without a list to maintain here.
  std::set<std::string> allowed;
  for (const auto& [key, value] : merged.items()) allowed.insert(key);
  if (auto known = rejectUnknownFields(patch, allowed); !known) return std::unexpected(known.error());
  // Merging is one level deep: a nested object or array in the patch replaces the old one
  // entirely, so its unchanged content has to be sent too.
  for (const auto& [key, value] : patch.items()) merged[key] = value;
  const auto setup = Rally::decode<RallySetup>(nlohmann::json(merged));
  if (!setup) return std::unexpected(AIAppControlError::invalid(QString::fromStdString(setup.error().message())));
  // The parts come out of caller-supplied JSON, so each must match one in the inventory; otherwise
  // a patch could fit a part the player does not have.
  const auto owned = [&](const RallyPart& part) { return std::ranges::find(session.inventory(), part) != session.inventory().end(); };
  if (!setup->isValid() || !std::ranges::all_of(setup->parts, owned)) {
    return std::unexpected(invalid("Invalid vehicle dimensions/assembly or unowned parts; read garage fields and inventory"));
  }
  session.setSetup(*setup, second);
  // When sharing fails, the session's notice supplies the reason given to the assistant.
  if (!session.shareSetup()) return std::unexpected(AIAppControlError::unavailable(session.notice()));
  return radaRozevStatusText(session);
}

AIControlReply equipOrDiscard(RallySession& session, const AIControlArguments& arguments, bool equip) {
  const auto id = requiredStringArgument("id", arguments);
  if (!id) return std::unexpected(id.error());
  const auto player = gamePlayerArgument(arguments, localMode(session));
  if (!player) return std::unexpected(player.error());
  // One answer serves both a garage that cannot be edited and an ID missing from the inventory.
  const auto refused = [] { return std::unexpected(invalid("Use an owned part ID in the garage")); };
  if (!session.garageEditable()) return refused();
  const std::string wanted = id->toStdString();
  const auto found = std::ranges::find_if(session.inventory(), [&](const RallyPart& part) { return part.id == wanted; });
  if (found == session.inventory().end()) return refused();
  // A copy, not a reference into the inventory, so the part stays valid while the session changes
  // that list. The player number matters only for equipping; discarding ignores it.
  const RallyPart part = *found;
  if (equip) session.equip(part, *player == 2);
  else session.discard(part);
  return radaRozevStatusText(session);
}

AIControlReply unequip(RallySession& session, const AIControlArguments& arguments) {
  const auto player = gamePlayerArgument(arguments, localMode(session));
  if (!player) return std::unexpected(player.error());
  const auto refused = [] { return std::unexpected(invalid("Supply an equipment slot in the garage")); };
  if (!session.garageEditable()) return refused();
  // Read as optional so that a missing slot gets the same answer as a locked garage, while a word
  // that names no slot gets an error quoting it.
  const auto slotText = optionalStringArgument("slot", arguments);
  if (!slotText) return std::unexpected(slotText.error());
  if (!*slotText) return refused();
  const auto slot = Rally::rallyPartSlotFromRawValue((*slotText)->toStdString());
  if (!slot) return std::unexpected(invalidWordError("slot", **slotText));
  session.unequip(*slot, *player == 2);
  return radaRozevStatusText(session);
}

// The picked file's bytes, read on the thread pool; none when it cannot be
// read or is larger than any thumbnail the picker takes.
QCoro::Task<std::optional<QByteArray>> pickedThumbnail() {
  AIFileAccessDialogs dialogs;
  auto choosing = dialogs.chooseFile({.title = QStringLiteral("Driver Thumbnail"),
                                      .message = QStringLiteral("Choose an image exactly 32 × 32 pixels (up to 16 KB). "
                                                                "It will be shared with invited racers."),
                                      .prompt = {},
                                      .nameFilters = {QStringLiteral("Images (*.png *.jpg *.jpeg)")},
                                      .startFolder = {}});
  const auto file = co_await choosing;
  // An empty result means that the user chose nothing. A failed read gives an empty byte array
  // instead, so the caller can tell the two apart and still hands the failure to the session.
  if (!file) co_return std::nullopt;
  // As the garage's own picker: a regular file only, opened without waiting
  // (a FIFO would hold a pool thread); one that cannot be read is told in the notice.
  ThreadPoolWork<std::optional<QByteArray>> reading{[path = *file]() -> std::optional<QByteArray> {
    return Rally::RallyProfile::readThumbnailFile(QString::fromStdString(path.string())).value_or(QByteArray());
  }};
  co_return co_await reading;
}

// The arguments are taken by value because the coroutine can be suspended while the file panel is
// open, when a reference to the caller's object might no longer hold.
QCoro::Task<AIControlReply> profile(RallySession& session, AIControlArguments arguments) {
  const auto name = optionalStringArgument("name", arguments);
  if (!name) co_return std::unexpected(name.error());
  const auto remove = optionalBoolArgument("remove_thumbnail", arguments);
  if (!remove) co_return std::unexpected(remove.error());
  const auto import = optionalBoolArgument("import_thumbnail", arguments);
  if (!import) co_return std::unexpected(import.error());
  // Edits go to a copy, which is stored only once it is valid and the garage is editable. A
  // refused name therefore leaves the old profile in place.
  Rally::RallyProfile next = session.profile();
  if (*name) next.name = **name;
  if (remove->value_or(false)) next.thumbnail.reset();
  if (!session.garageEditable() || !next.isValid()) {
    co_return std::unexpected(invalid("Editable garage required; name must contain 1...24 valid characters"));
  }
  session.setProfile(std::move(next));
  // The name and any removal are already stored when the panel opens, so cancelling it keeps them.
  // With both thumbnail flags set, the old image goes first and the picked one is imported
  // afterwards.
  if (import->value_or(false)) {
    QPointer<RallySession> alive(&session);
    auto picking = pickedThumbnail();
    const auto bytes = co_await picking;
    // Has to stand before the first use of the session after the wait, since the session may have
    // been destroyed while the panel was open.
    if (!alive) co_return std::unexpected(unavailable("Editable garage required; name must contain 1...24 valid characters"));
    // A cancelled panel changes nothing; a file that does not fit is told in the notice.
    if (bytes) session.importThumbnail(*bytes);
  }
  (void)session.shareSetup();
  co_return radaRozevStatusText(session);
}

// Race ---------------------------------------------------------------------------

QCoro::Task<AIControlReply> pulse(AppModel& model, RallySession& session, AIControlArguments arguments,
                                  std::stop_token stop) {
  const auto keys = gameInputKeys(arguments, true, localMode(session));
  if (!keys) co_return std::unexpected(keys.error());
  const auto seconds = pulseSecondsArgument(arguments);
  if (!seconds) co_return std::unexpected(seconds.error());
  // A non-empty AI key set means another pulse is still holding its keys, so pulses never overlap.
  if (!session.canStart() || session.engine().finished || !session.aiKeys().empty()) {
    co_return std::unexpected(unavailable("Race unavailable or another AI pulse is running"));
  }
  // The keys are held before the countdown is started. The returned number identifies this hold
  // and is passed to the wait below.
  const std::int64_t generation = session.holdAIKeys(*keys);
  if (!session.running()) session.startCountdown();
  if (!session.running()) {
    // An empty set releases the keys again; left in place, they would make every later pulse look
    // like a second one.
    session.holdAIKeys({});
    co_return std::unexpected(notStarted(session, "Native thermal protection prevented starting"));
  }
  // These keys act on a press, so holding them is not enough and each requested one is pressed
  // once. This comes after the start check, so a race that did not start gets no jump or horn.
  for (std::uint16_t key : oneShotKeys) {
    if (keys->contains(key)) session.pressKey(key);
  }
  session.runWithoutView();
  revealRunningGame(model, DesktopModule::radaRozev);
  // The wait receives a QPointer because the session can disappear during the pulse.
  auto holding = holdGamePulse(model.clock(), QPointer<RallySession>(&session), generation, *seconds, std::move(stop));
  const GamePulseEnd end = co_await holding;
  // The three early ends return without touching the session, which matters for the last of them,
  // where it no longer exists. The status below is read only after a pulse that ran its full time.
  if (end == GamePulseEnd::cancelled) co_return std::unexpected(controlCancelled());
  if (end == GamePulseEnd::takenOver) co_return std::unexpected(unavailable("Manual input took over the race"));
  if (end == GamePulseEnd::gone) co_return std::unexpected(unavailable("Race unavailable or another AI pulse is running"));
  co_return radaRozevStatusText(session);
}

// Handles the commands that finish without waiting. Each branch returns, and a name that matches
// none reaches the error at the end.
AIControlReply control(RallySession& session, const QString& command, const AIControlArguments& arguments) {
  const auto is = [&](const char* name) { return command == QLatin1String(name); };
  const auto status = [&]() -> AIControlReply { return radaRozevStatusText(session); };
  if (is("status")) return status();
  if (is("configure")) return configure(session, arguments);
  if (is("configure_vehicle")) return configureVehicle(session, arguments);
  if (is("equip") || is("discard")) return equipOrDiscard(session, arguments, is("equip"));
  if (is("unequip")) return unequip(session, arguments);
  if (is("start") || is("resume")) {
    // Also a finished race, which needs retry first.
    if (!session.canStart()) return std::unexpected(unavailable("Race cannot start; inspect lobby readiness"));
    // Starting a race that is already running is no error: the countdown is skipped and the status
    // returned. The second test catches a start that the session declined.
    if (!session.running()) session.startCountdown();
    if (!session.running()) {
      return std::unexpected(notStarted(session, "Race did not start; native thermal protection may be active"));
    }
    session.runWithoutView();
    return status();
  }
  if (is("pause")) {
    session.stop();
    return status();
  }
  if (is("retry")) {
    const bool friendRace = session.mode() == RallyMode::friendRace;
    // In each mode the race must be stopped first. A friend race must also be in its lobby with
    // this player as host, while a computer or local race can be reset whenever it is paused.
    if ((friendRace && !inLobby(session)) || session.running() || (friendRace && !session.isHost())) {
      return std::unexpected(unavailable("Pause first; only the host can reset the race"));
    }
    session.refreshLobby();
    return status();
  }
  if (is("host")) {
    session.hostFriendRace();
    return status();
  }
  if (is("join")) {
    const auto invitation = requiredStringArgument("invitation", arguments);
    if (!invitation) return std::unexpected(invitation.error());
    // The invitation is test-read before joining, so unreadable text never reaches joinFriendRace.
    // Without a team link nothing can read it, and the answer is the same.
    if (!session.team() || !session.team()->readsInvitation(invitation->toStdString())) {
      return std::unexpected(invalid("Invalid invitation"));
    }
    session.joinFriendRace(*invitation);
    return status();
  }
  if (is("leave")) {
    session.leaveFriendRace();
    return status();
  }
  if (is("ready")) {
    // Only a connected friend race has a lobby to be ready in; withdrawing below has no such
    // condition.
    if (session.mode() != RallyMode::friendRace || !session.team() || !session.team()->isConnected()) {
      return std::unexpected(unavailable("Join a friend lobby first"));
    }
    session.markReady();
    return status();
  }
  if (is("unready")) {
    session.withdrawReady();
    return status();
  }
  if (is("spectator")) {
    const auto direction = requiredIntegerArgument("direction", arguments);
    // A missing direction keeps the helper's own error. A wrong type, a value such as 0 or 2, and
    // a player who is not spectating all share the text below.
    if (!direction && direction.error().kind == AIAppControlError::Kind::missing) return std::unexpected(direction.error());
    if (!direction || (*direction != -1 && *direction != 1) || !session.isSpectating()) {
      return std::unexpected(invalid("Spectating requires an eliminated player; direction -1/1"));
    }
    session.cycleSpectator(static_cast<int>(*direction));
    return status();
  }
  return std::unexpected(invalid("Unknown Rally control; use help"));
}

}  // namespace rallycommands

// The cast gives null both when the model has no rally and when its object is of another type, so
// callers must test the result.
RallySession* radaRozevSession(AppModel& model) { return dynamic_cast<RallySession*>(model.radaRozev()); }

QString radaRozevStatusText(const RallySession& session) {
  using namespace rallycommands;
  const auto& engine = session.engine();
  const bool friendRace = session.mode() == RallyMode::friendRace;
  // May be null when there is no link to other racers; the connected flag then reads false.
  const GameRelayLink* team = session.team();
  QString text;
  text += QStringLiteral("Rada Rozev: mode %1; stage %2; distance %3; NPCs %4; muted %5; hood view %6; can use hood %7.")
              .arg(rallyModeLabel(session.mode()), raw(Rally::rawValue(session.stage())), number(session.distance()))
              .arg(session.npcCount())
              .arg(flag(session.muted()), flag(session.hoodView()), flag(session.hasSingleDriver()));
  // The profile name goes in with the last arg call. Since that call fills all its markers in one
  // pass, a name containing text like %1 is not expanded.
  text += QStringLiteral(
              "\nRunning %1; finished %2; elapsed %3; countdown %4; local player %5; lobby %6; can edit %7; can "
              "configure grid %8; can start %9; connected %10; host %11; ready %12; profile %13.")
              .arg(flag(session.running()), flag(engine.finished), number(engine.elapsed), number(engine.countdown))
              .arg(session.localRacerIndex() + 1)
              .arg(flag(inLobby(session)), flag(!friendRace || inLobby(session)), flag(session.canEditLobby()),
                   flag(session.canStart()), flag(team && team->isConnected()), flag(session.isHost()),
                   flag(session.isLocalRacerReady()), graphemePrefix(session.profile().name, 24));
  text += QStringLiteral("\nVehicle 1 setup: ") + compactJSON(Rally::encodeJSON(session.setup()));
  text += QStringLiteral("\nVehicle 2 setup: ") + compactJSON(Rally::encodeJSON(session.secondSetup()));
  // Created as an array so that an empty inventory is written as [] and not as null.
  auto parts = nlohmann::ordered_json::array();
  for (const auto& part : session.inventory()) parts.push_back(Rally::encodeJSON(part));
  text += QStringLiteral("\nInventory (owned parts): ") + compactJSON(parts);
  QStringList vehicles;
  for (std::size_t i = 0; i < engine.bodies.size(); ++i) vehicles << vehicleLine(static_cast<int>(i), engine.bodies[i]);
  text += u'\n' + vehicles.join(u'\n');
  // The notice is cut to 500 graphemes, which bounds the length of the reply.
  text += QStringLiteral("\nNotice (untrusted): ") + graphemePrefix(session.notice(), 500);
  return text;
}

QCoro::Task<AIControlReply> AIRadaRozevControl::handleModuleCommand(AppModel& model, QString command,
                                                                    AIControlArguments arguments, AIControlProgress,
                                                                    std::stop_token stop) {
  using namespace rallycommands;
  RallySession* session = radaRozevSession(model);
  if (!session) co_return std::unexpected(controlNotAvailableYet(QStringLiteral("Rada Rozev")));
  if (command == QLatin1String("pulse")) {
    // Arguments and stop token are moved into the coroutine, which needs its own copies while it
    // is suspended.
    auto pulsing = pulse(model, *session, std::move(arguments), std::move(stop));
    co_return co_await pulsing;
  }
  if (command == QLatin1String("profile")) {
    auto profiling = profile(*session, std::move(arguments));
    co_return co_await profiling;
  }
  AIControlReply reply = control(*session, command, arguments);
  // Any successful command brings the rally into view while a race runs, a plain status request
  // included. The pulse path does this for itself, since it returns before this point.
  if (reply && session->running()) revealRunningGame(model, DesktopModule::radaRozev);
  co_return reply;
}

void installRadaRozevControl() {
  installModuleCommandHandler(DesktopModule::radaRozev, std::make_shared<AIRadaRozevControl>());
}

}  // namespace Orvanta
