/*
 * Reads and drives the arena session for the assistant and answers with a text report of its
 * state. pulse holds keys down across a wait and reports when the wait ends; the other commands
 * act on the session at once. The session is looked up on each call, and its mode, running state
 * and finished flag help decide what is accepted. The report prints the same checks that gate
 * settings and starts. A match left running by a successful command is brought into view.
 */
#include "app/commands/audio-game-control/AIDivaderaArenaControl.h"

#include <QPointer>
#include <QStringList>

#include "app/commands/audio-game-control/AIGameInputArguments.h"
#include "app/commands/audio-game-control/AIGamePulse.h"
#include "app/games/arena-session/DivaderaSession.h"
#include "app/platform/text/GraphemeText.h"
#include "app/model/AppModel.h"

namespace Orvanta {
namespace arenacommands {

using Arena::DivaderaHero;
using Arena::DivaderaStage;

QString word(std::string_view raw) { return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size())); }
QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
QString number(double value) { return assistantNumberText(value); }

AIAppControlError unavailable(const char* text) { return AIAppControlError::unavailable(QString::fromUtf8(text)); }
AIAppControlError invalid(const char* text) { return AIAppControlError::invalid(QString::fromUtf8(text)); }

// A word of `choices` by its raw value, exactly; "Invalid key: text" otherwise.
template <typename E, std::size_t N>
AIOptionalArgument<E> choiceArgument(const char* key, const AIControlArguments& arguments,
                                     const std::array<E, N>& choices) {
  // There are three outcomes: an error for an unreadable or unknown word, an empty optional when
  // the key is absent, and the matching value. configure depends on the difference, since absent
  // means the setting is left alone.
  const auto text = optionalStringArgument(key, arguments);
  if (!text) return std::unexpected(text.error());
  if (!*text) return std::optional<E>{};
  for (E choice : choices) {
    if (word(rawValue(choice)) == **text) return std::optional<E>{choice};
  }
  return std::unexpected(invalidWordError(key, **text));
}

// online is listed although configure refuses it, so asking for it gets the hint to use host or
// join and not an invalid word error.
constexpr std::array allModes{DivaderaMode::computer, DivaderaMode::local, DivaderaMode::online};

// The session's canStart decides settings and retry, while its canPlay decides starting a match,
// so the two wrappers are not interchangeable.
bool canConfigure(const DivaderaSession& session) { return session.canStart(); }
// A running match counts: a pulse or a resume joins it.
bool canStartMatch(const DivaderaSession& session) { return session.canPlay(); }

QString fighterLine(int index, const Arena::DivaderaFighter& fighter) {
  // Each arg call fills the lowest numbers still open: the index takes %1, the six texts %2 to %7,
  // stocks %8 and the last pair %9 and %10. Index 0 prints as Fighter 1.
  return QStringLiteral("Fighter %1: %2, x %3, y %4, vx %5, vy %6, damage %7, stocks %8, shield %9, grounded %10.")
      .arg(index + 1)
      .arg(word(rawValue(fighter.hero)), number(fighter.x), number(fighter.y), number(fighter.vx), number(fighter.vy),
           number(fighter.damage))
      .arg(fighter.stocks)
      .arg(number(fighter.shield), flag(fighter.grounded));
}

// Every argument is read and checked before the first setter runs, so a refusal leaves the session
// as it was.
AIControlReply configure(DivaderaSession& session, const AIControlArguments& arguments) {
  if (auto known = rejectUnknownFields(arguments, {"mode", "stage", "hero", "second_hero", "computers", "muted"});
      !known) {
    return std::unexpected(known.error());
  }
  const auto mode = choiceArgument("mode", arguments, allModes);
  if (!mode) return std::unexpected(mode.error());
  const auto stage = choiceArgument("stage", arguments, Arena::allDivaderaStages);
  if (!stage) return std::unexpected(stage.error());
  const auto hero = choiceArgument("hero", arguments, Arena::allDivaderaHeroes);
  if (!hero) return std::unexpected(hero.error());
  const auto second = choiceArgument("second_hero", arguments, Arena::allDivaderaHeroes);
  if (!second) return std::unexpected(second.error());
  const auto computers = optionalIntegerArgument("computers", arguments);
  if (!computers) return std::unexpected(computers.error());
  const auto muted = optionalBoolArgument("muted", arguments);
  if (!muted) return std::unexpected(muted.error());

  // This tests presence, not value, so computers 0 counts as given. muted is not among them: it
  // can change even when the match may not be configured, and alone it does not start a new match.
  const bool matchSettings = *mode || *stage || *hero || *second || *computers;
  if (matchSettings) {
    if (!canConfigure(session)) return std::unexpected(unavailable("Pause first; only the host can configure an online match"));
    if (*mode == DivaderaMode::online) return std::unexpected(invalid("Use host/join to enter online mode"));
    // The count is checked against the mode the match will have. In computer mode, computers 0
    // alone is refused, but together with mode local it passes. An online session has no valid
    // count, so giving one is refused.
    const DivaderaMode target = mode->value_or(session.mode());
    if (*computers) {
      const std::int64_t count = **computers;
      const bool fits = (target == DivaderaMode::local && count >= 0 && count <= 2) ||
                        (target == DivaderaMode::computer && count >= 1 && count <= 3);
      if (!fits) return std::unexpected(invalid("CPU count is 0...2 for local or 1...3 for computer mode"));
    }
  }
  // The mode goes in first, because the CPU count was checked against it. Choosing the mode that
  // is already set is skipped.
  if (*mode && **mode != session.mode()) session.choose(**mode);
  if (*stage) session.setStage(**stage);
  if (*hero) session.setHero(**hero);
  if (*second) session.setSecondHero(**second);
  if (*computers) session.setComputers(static_cast<int>(**computers));
  if (*muted) session.setMuted(**muted);
  if (matchSettings) session.newMatch();
  return divaderaArenaStatusText(session);
}

QCoro::Task<AIControlReply> pulse(AppModel& model, DivaderaSession& session, AIControlArguments arguments,
                                  std::stop_token stop) {
  const auto keys = gameInputKeys(arguments, false, session.mode() == DivaderaMode::local);
  if (!keys) co_return std::unexpected(keys.error());
  if (!canStartMatch(session) || session.engine().finished || !session.aiKeys().empty()) {
    co_return std::unexpected(unavailable("Match unavailable or another AI pulse is running"));
  }
  // Read before any key is held, so a bad duration cannot leave keys down.
  const auto seconds = pulseSecondsArgument(arguments);
  if (!seconds) co_return std::unexpected(seconds.error());

  // From here the keys are held. The returned generation identifies this hold for the wait below.
  const std::int64_t generation = session.holdAIKeys(*keys);
  if (!session.running()) session.start();
  session.runWithoutView();
  revealRunningGame(model, DesktopModule::divaderaArena);
  // The session can go away during the wait, so the wait gets a QPointer. The early ends return
  // without touching session; only the last line reads it again, once they have been ruled out.
  auto holding = holdGamePulse(model.clock(), QPointer<DivaderaSession>(&session), generation, *seconds, std::move(stop));
  const GamePulseEnd end = co_await holding;
  if (end == GamePulseEnd::cancelled) co_return std::unexpected(controlCancelled());
  if (end == GamePulseEnd::takenOver) co_return std::unexpected(unavailable("Manual input took over the game"));
  if (end == GamePulseEnd::gone) co_return std::unexpected(unavailable("Match unavailable or another AI pulse is running"));
  co_return divaderaArenaStatusText(session);
}

AIControlReply control(DivaderaSession& session, const QString& command, const AIControlArguments& arguments) {
  const auto is = [&](const char* name) { return command == QLatin1String(name); };
  const auto status = [&]() -> AIControlReply { return divaderaArenaStatusText(session); };
  if (is("status")) return status();
  if (is("configure")) return configure(session, arguments);
  if (is("start") || is("resume")) {
    if (!canStartMatch(session) || session.engine().finished) {
      return std::unexpected(
          unavailable("Match cannot start; inspect lobby/readiness or explicitly retry a finished match"));
    }
    // Both run a paused match on from where it stopped; "retry" makes a new one.
    if (!session.running()) session.start();
    // Also called for a match that was already running. Bringing the game into view is left to
    // handleModuleCommand.
    session.runWithoutView();
    return status();
  }
  if (is("pause")) {
    session.stop();
    return status();
  }
  if (is("retry")) {
    // Unlike start, this does not test finished, so it is the command that can follow a finished
    // match.
    if (!canConfigure(session)) return std::unexpected(unavailable("Pause first; only the host can reset the match"));
    session.newMatch();
    return status();
  }
  if (is("host")) {
    session.host();
    return status();
  }
  if (is("join")) {
    const auto invitation = requiredStringArgument("invitation", arguments);
    if (!invitation) return std::unexpected(invitation.error());
    // Tested before join, so an unreadable invitation leaves the current session untouched.
    if (!session.team().readsInvitation(invitation->toStdString())) return std::unexpected(invalid("Invalid invitation"));
    session.join(*invitation);
    return status();
  }
  if (is("leave")) {
    session.leaveOnline();
    return status();
  }
  if (is("ready")) {
    if (session.mode() != DivaderaMode::online || session.team().isHost() || !session.team().isConnected() ||
        session.running()) {
      return std::unexpected(unavailable("Readiness requires a connected guest in the lobby"));
    }
    // This is a toggle: a second ready takes the first one back, and the report shows which state
    // resulted.
    session.toggleReady();
    return status();
  }
  return std::unexpected(invalid("Unknown Divadera control; use help"));
}

}  // namespace arenacommands

// Null both when the model has no arena and when the arena is of another type; handleModuleCommand
// answers either case as not available yet.
DivaderaSession* divaderaArenaSession(AppModel& model) { return dynamic_cast<DivaderaSession*>(model.divaderaArena()); }

QString divaderaArenaStatusText(const DivaderaSession& session) {
  using namespace arenacommands;
  const auto& engine = session.engine();
  const auto& team = session.team();
  QStringList lines;
  lines << QStringLiteral("Divadera: mode %1, stage %2, hero %3, second hero %4, computers %5, muted %6.")
               .arg(word(rawValue(session.mode())), word(rawValue(session.stage())), word(rawValue(session.hero())),
                    word(rawValue(session.secondHero())))
               .arg(session.computers())
               .arg(flag(session.muted()));
  // The local player is counted from 1 to match the fighter lines below, so index 0 reads as
  // player 1.
  lines << QStringLiteral(
               "Running %1; finished %2; elapsed %3; countdown %4; remaining %5; local player %6; can configure %7; "
               "can start %8; connected %9; host %10; ready %11; peer ready %12.")
               .arg(flag(session.running()), flag(engine.finished), number(engine.elapsed), number(engine.countdown),
                    number(engine.remaining))
               .arg(session.localFighterIndex() + 1)
               .arg(flag(canConfigure(session)), flag(canStartMatch(session)), flag(team.isConnected()),
                    flag(team.isHost()), flag(session.ready()), flag(session.peerReady()));
  for (std::size_t i = 0; i < engine.fighters.size(); ++i) lines << fighterLine(static_cast<int>(i), engine.fighters[i]);
  // The notice is joined with + and not through arg, so a "%1" in it stays as written. The cut at
  // 500 counts graphemes, so it does not split a character made of several code points.
  lines << QStringLiteral("Notice (untrusted): ") + graphemePrefix(session.notice(), 500);
  return lines.join(u'\n');
}

QCoro::Task<AIControlReply> AIDivaderaArenaControl::handleModuleCommand(AppModel& model, QString command,
                                                                        AIControlArguments arguments,
                                                                        AIControlProgress, std::stop_token stop) {
  using namespace arenacommands;
  DivaderaSession* session = divaderaArenaSession(model);
  if (!session) co_return std::unexpected(controlNotAvailableYet(QStringLiteral("Divadera Arena")));
  if (command == QLatin1String("pulse")) {
    auto pulsing = pulse(model, *session, std::move(arguments), std::move(stop));
    co_return co_await pulsing;
  }
  AIControlReply reply = control(*session, command, arguments);
  // A refused command, or one that leaves the match paused, does not bring the game up. pulse does
  // not pass here and reveals the game itself, before its wait.
  if (reply && session->running()) revealRunningGame(model, DesktopModule::divaderaArena);
  co_return reply;
}

void installDivaderaArenaControl() {
  installModuleCommandHandler(DesktopModule::divaderaArena, std::make_shared<AIDivaderaArenaControl>());
}

}  // namespace Orvanta
