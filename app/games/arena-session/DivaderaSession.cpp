/*
 * Runs a match from lobby to result in three modes: against computers, two players at one
 * keyboard, or online. In local modes and as host, tick() gathers inputs and advances engine_ in
 * fixed steps; as host it also sends the state out. A guest does not step the engine: it sends its
 * controls and takes over the states that arrive through receive(). stop() is the common way out
 * of a running match, and resetLinkState() clears what belongs to one match or peer. Views follow
 * revision_ and the change signals.
 */
#include "app/games/arena-session/DivaderaSession.h"

#include <algorithm>

#include "app/platform/clocks/Clock.h"

namespace Orvanta {
namespace {

using namespace Arena;
using KestrelwoodCore::UUID;

constexpr double arenaRealtimeInterval = 0.08;
// Time counted for one tick at most, so a stall slows the match instead of making it jump ahead.
constexpr double longestFrame = 0.1;
constexpr int stepsPerTick = 12;
constexpr std::size_t heldStates = 8;
// A thirtieth of a second less a hundred-thousandth: publishing keeps pace
// with a 30 Hz view without skipping a frame to rounding.
constexpr double publishInterval = 0.03332333333333333;

const QString lobbyNotice = QStringLiteral("Three stocks · three minutes · last fighter standing");

// The random id names the match; peers send it back with their commands, and applyCommand drops
// those for another match.
DivaderaEngine newEngine(DivaderaStage stage, std::span<const DivaderaHero> heroes) {
  return DivaderaEngine(stage, heroes, UUID::random());
}

}  // namespace

QString heroName(Arena::DivaderaHero hero) {
  switch (hero) {
    case Arena::DivaderaHero::fox: return QStringLiteral("Kitsu");
    case Arena::DivaderaHero::moth: return QStringLiteral("Luma");
    case Arena::DivaderaHero::robot: return QStringLiteral("Bolt");
    case Arena::DivaderaHero::golem: return QStringLiteral("Moss");
  }
  return {};
}

std::string_view rawValue(DivaderaMode mode) {
  switch (mode) {
    case DivaderaMode::computer: return "computer";
    case DivaderaMode::local: return "local";
    case DivaderaMode::online: return "online";
  }
  return {};
}

DivaderaSession::DivaderaSession(std::shared_ptr<Clock> clock, std::unique_ptr<GameRelayLink> team,
                                 CuePlayerMaker makeCuePlayer)
    : clock_(std::move(clock)),
      team_(std::move(team)),
      makeCuePlayer_(std::move(makeCuePlayer)),
      engine_(newEngine(DivaderaStage::shrine, std::array{DivaderaHero::fox, DivaderaHero::robot})),
      presented_(engine_),
      notice_(QStringLiteral("Choose your fighter. The sky is the limit.")),
      ownTicks_(clock_, 1.0 / 30, [this] {
        // The timer stops itself on its first call after the match has ended. While a view is the
        // renderOwner it stays idle, so the match is not advanced twice.
        if (!running_) return ownTicks_.stop();
        if (!renderOwner) tick({}, now());
      }) {
  team_->configure(std::string(divaderaGameID), arenaRealtimeInterval);
  // The session owns the link, so its handlers never outlive the session.
  team_->setHandlers({
      .memberJoined = [this](const std::string& id) { peerJoined(id); },
      .memberLeft = [this](const std::string& id) { peerLeft(id); },
      .message = [this](const std::string& type, const nlohmann::json& payload) { receive(type, payload); },
      .left = [this] { relayClosed(); },
      .changed = [this] { Q_EMIT teamChanged(); },
  });
}

// Clears the handlers first, so that nothing the link does while being destroyed calls into a
// half-destroyed session.
DivaderaSession::~DivaderaSession() { team_->setHandlers({}); }

double DivaderaSession::now() const { return clock_->uptime(); }

// Observed state ---------------------------------------------------------------

#define ORVANTA_ARENA_SETTER(Type, name, member, signal) \
  void DivaderaSession::name(Type value) {               \
    if (member == value) return;                         \
    member = value;                                      \
    Q_EMIT signal();                                     \
  }
// Each setter emits its signal on a real change and is silent when the value is the same.
ORVANTA_ARENA_SETTER(DivaderaStage, setStage, stage_, stageChanged)
ORVANTA_ARENA_SETTER(DivaderaHero, setHero, hero_, heroChanged)
ORVANTA_ARENA_SETTER(DivaderaHero, setSecondHero, secondHero_, secondHeroChanged)
ORVANTA_ARENA_SETTER(int, setComputers, computers_, computersChanged)
ORVANTA_ARENA_SETTER(bool, setMuted, muted_, mutedChanged)
ORVANTA_ARENA_SETTER(DivaderaMode, setMode, mode_, modeChanged)
ORVANTA_ARENA_SETTER(bool, setRunning, running_, runningChanged)
ORVANTA_ARENA_SETTER(bool, setPeerReady, peerReady_, peerReadyChanged)
ORVANTA_ARENA_SETTER(bool, setReady, ready_, readyChanged)
#undef ORVANTA_ARENA_SETTER

void DivaderaSession::setNotice(QString text) {
  if (notice_ == text) return;
  notice_ = std::move(text);
  Q_EMIT noticeChanged();
}

void DivaderaSession::bump() {
  ++revision_;
  Q_EMIT revisionChanged();
}

bool DivaderaSession::isGuest() const { return mode_ == DivaderaMode::online && !team_->isHost(); }

bool DivaderaSession::canStart() const { return !running_ && (mode_ != DivaderaMode::online || team_->isHost()); }

// A host needs a connected peer that is ready. A guest gets false here, so its match starts
// through applyFrame instead.
bool DivaderaSession::canPlay() const {
  if (mode_ != DivaderaMode::online) return true;
  return team_->isHost() && peerReady_ && team_->isConnected();
}

// The reference is to engine_ or to presented_, and the next call may overwrite the latter, so use
// it at once. A guest sees the newest state unblended until two frames are held.
const DivaderaEngine& DivaderaSession::presentedEngine() {
  if (!isGuest() || frames_.size() < 2 || !running_) return engine_;
  presented_ = blendedEngine(engine_, frames_, now() - guestRenderDelay);
  return presented_;
}

QString DivaderaSession::resultText(int fighter) const {
  if (fighter < 0 || static_cast<std::size_t>(fighter) >= engine_.fighters.size()) return {};
  return heroName(engine_.fighters[static_cast<std::size_t>(fighter)].hero) + QStringLiteral(" wins!");
}

// Matches ------------------------------------------------------------------------

std::vector<DivaderaHero> DivaderaSession::roster() const {
  // Players one and two come first, and may have chosen the same hero; the rest are filled with
  // heroes not yet taken, up to four. With computers_ = 2, local mode gives 4 fighters and
  // computer mode 3, where the second hero is the first computer's.
  std::vector<DivaderaHero> heroes{hero_, secondHero_};
  if (mode_ == DivaderaMode::online) return heroes;
  const std::size_t target = mode_ == DivaderaMode::local ? static_cast<std::size_t>(std::max(computers_, 0) + 2)
                                                          : static_cast<std::size_t>(std::max(computers_ + 1, 2));
  for (DivaderaHero candidate : allDivaderaHeroes) {
    if (heroes.size() >= std::min<std::size_t>(target, 4)) break;
    if (std::ranges::find(heroes, candidate) == heroes.end()) heroes.push_back(candidate);
  }
  return heroes;
}

// lastEffect_ must go back to 0 with a new engine, or effects with ids below the old one would
// stay silent.
void DivaderaSession::resetLinkState() {
  remote_ = {};
  presses_ = {};
  frames_.clear();
  lastEffect_ = 0;
}

void DivaderaSession::choose(DivaderaMode mode) {
  // Leaves while the mode is still online, so that the peer and the relay are told.
  if (mode_ == DivaderaMode::online) leaveOnline();
  setMode(mode);
  setComputers(mode == DivaderaMode::local ? 0 : 1);
  newMatch();
}

void DivaderaSession::newMatch() {
  // Does nothing while a match runs or for a guest, whose matches come from the host.
  if (!canStart()) return;
  stop();
  engine_ = newEngine(stage_, roster());
  resetLinkState();
  setPeerReady(false);
  setReady(false);
  setNotice(lobbyNotice);
  // The engine has a new match id, so the guest needs the whole state before its commands are
  // accepted again.
  if (mode_ == DivaderaMode::online && team_->isHost()) send("world", encode(engine_.snapshot()), false);
  bump();
}

void DivaderaSession::start() {
  // A finished match cannot be resumed; newMatch() has to replace its engine first.
  if (!canPlay() || engine_.finished) return;
  // A button held now counts as a press in the first step.
  for (auto& fighter : engine_.fighters) fighter.previous = {};
  setRunning(true);
  lastTick_ = 0;
  accumulator_ = 0;
  // Gives the peer the full silence limit from now, not from its last message in the lobby.
  remoteAt_ = now();
  setNotice(QStringLiteral("Click the arena to focus · P to pause"));
  if (mode_ == DivaderaMode::online) sendFrame(true, false);
}

void DivaderaSession::runWithoutView() {
  if (running_) ownTicks_.start();
}

// May be called at any time; on a match that is not running it resets timers and held input but
// sends nothing. A running online match tells the peer: the host sends a final frame, the guest a
// pause command.
void DivaderaSession::stop() {
  ownTicks_.stop();
  aiKeys_.clear();
  // Goes up whenever aiKeys_ is cleared, here and in tick(), so holders of an older number can
  // tell that their input is gone.
  ++aiInputGeneration_;
  // Read before setRunning(false), since it decides whether the peer hears of the stop.
  const bool wasRunning = running_;
  setRunning(false);
  lastTick_ = 0;
  accumulator_ = 0;
  remote_.remote = {};
  if (audio_) audio_->stop();
  if (!wasRunning || mode_ != DivaderaMode::online) return;
  setPeerReady(false);
  setReady(false);
  if (team_->isHost()) {
    sendFrame(false, false);
  } else {
    send("action", encode(DivaderaCommand{engine_.match, "pause", std::nullopt}), false);
  }
}

void DivaderaSession::showResult() {
  setNotice(engine_.winner ? resultText(*engine_.winner) : QStringLiteral("A perfect draw!"));
}

void DivaderaSession::tick(const Keys& keys, double now) {
  // A person's key press takes over at once from the keys held in aiKeys_.
  if (!keys.empty() && !aiKeys_.empty()) {
    aiKeys_.clear();
    ++aiInputGeneration_;
  }
  Keys held = keys;
  held.insert(aiKeys_.begin(), aiKeys_.end());
  if (!running_) return;
  const DivaderaInput first = keyboardInput(held, DivaderaKeySet::first);

  if (isGuest()) {
    // Sent on every tick, also when nothing is pressed, because the host stops the match when
    // controls stay away too long.
    send("player", encode(presses_.record(engine_.match, first)), true);
    if (now - remoteAt_ > silenceLimit) {
      stop();
      setNotice(QStringLiteral("Connection delayed. Ready again to resume."));
    }
    publish(now);
    return;
  }
  if (mode_ == DivaderaMode::online && now - remoteAt_ > silenceLimit) {
    stop();
    setNotice(QStringLiteral("Connection delayed. Your friend must ready again."));
    return;
  }

  // The first tick after start() has no predecessor and counts as a thirtieth of a second. Later
  // ones are kept within 0 and 0.1, so a gap of 0.5 s counts as 0.1 and a clock going back as 0.
  const double frame = lastTick_ == 0 ? 1.0 / 30 : std::clamp(now - lastTick_, 0.0, longestFrame);
  lastTick_ = now;
  accumulator_ += frame;
  std::vector<DivaderaInput> inputs(engine_.fighters.size());
  // Time shorter than one step stays in accumulator_ for the next tick, so the pace of the match
  // does not depend on the frame rate.
  for (int steps = 0; accumulator_ >= DivaderaEngine::stepLength && steps < stepsPerTick; ++steps) {
    // Asked again before each step, so computers react to the newest state. All slots are filled
    // first and those of people then overwritten; the order matters.
    for (std::size_t i = 0; i < inputs.size(); ++i) inputs[i] = engine_.computerInput(static_cast<int>(i));
    inputs[0] = first;
    if (mode_ == DivaderaMode::local && inputs.size() > 1) inputs[1] = keyboardInput(held, DivaderaKeySet::second);
    if (mode_ == DivaderaMode::online && inputs.size() > 1) inputs[1] = remote_.input(steps == 0, engine_.fighters[1]);
    engine_.step(inputs, DivaderaEngine::stepLength);
    accumulator_ -= DivaderaEngine::stepLength;
  }
  if (mode_ == DivaderaMode::online) sendFrame(!engine_.finished, true);
  playCues();
  if (engine_.finished) {
    // Sent again without the realtime flag, so that the end of the match reaches the guest even if
    // the frame above does not.
    if (mode_ == DivaderaMode::online) sendFrame(false, false);
    // Not stop(), which would cut off the cues just played and send another frame.
    setRunning(false);
    showResult();
  }
  publish(now);
}

void DivaderaSession::publish(double now) {
  // Limits signals during play; once stopped, each call goes through, so the final state is shown.
  if (running_ && now - publishedAt_ < publishInterval) return;
  publishedAt_ = now;
  bump();
}

void DivaderaSession::playCues() {
  const auto fresh = newEffects(engine_.effects, lastEffect_);
  if (!fresh.any) return;
  // Moved on before the mute check, so unmuting does not release a backlog of old sounds.
  lastEffect_ = fresh.newest;
  if (muted_) return;
  if (!audio_ && makeCuePlayer_) audio_ = makeCuePlayer_();
  if (!audio_) return;
  for (const auto& effect : fresh.sounded) {
    if (auto cue = cueFor(effect)) audio_->play(cue->name, false, cue->intensity, 0);
  }
}

// Online ---------------------------------------------------------------------------

void DivaderaSession::send(std::string_view type, const nlohmann::ordered_json& payload, bool realtime) {
  team_->send(type, payload, realtime);
}

void DivaderaSession::sendFrame(bool running, bool realtime) {
  send("snapshot", encode(DivaderaFrame{engine_.snapshot(), running}), realtime);
}

void DivaderaSession::host() {
  // Comes before the mode changes: a running online match still informs its peer, and a local one
  // is not reported to the link.
  stop();
  setMode(DivaderaMode::online);
  engine_ = newEngine(stage_, std::array{hero_, secondHero_});
  resetLinkState();
  setPeerReady(false);
  setReady(false);
  peerMember_.clear();
  team_->createInvitation();
  bump();
}

void DivaderaSession::join(const QString& text) {
  const std::string link = text.toStdString();
  // Checked before anything is touched, so a bad link leaves the current match as it was.
  if (!team_->readsInvitation(link)) {
    setNotice(QStringLiteral("Paste the complete Divadera Arena invitation."));
    return;
  }
  stop();
  setMode(DivaderaMode::online);
  resetLinkState();
  setPeerReady(false);
  setReady(false);
  team_->join(link);
  // After the join: leaving the previous room may have reported its close.
  peerMember_.clear();
  bump();
}

void DivaderaSession::toggleReady() {
  // frames_ is filled once the host's world has arrived; before that the guest does not know which
  // match it would be ready for.
  if (mode_ != DivaderaMode::online || team_->isHost() || !team_->isConnected() || running_ || frames_.empty()) return;
  setReady(!ready_);
  send("action", encode(DivaderaCommand{engine_.match, ready_ ? "ready" : "unready", hero_}), false);
}

void DivaderaSession::leaveOnline() {
  stop();
  team_->leave();
  peerMember_.clear();
  // Must precede newMatch(), which refuses to act for an online guest.
  setMode(DivaderaMode::computer);
  setComputers(1);
  resetLinkState();
  newMatch();
}

void DivaderaSession::peerJoined(const std::string& member) {
  if (mode_ != DivaderaMode::online) return;
  if (team_->isHost()) {
    // The first member to join stays the host's opponent; others are ignored until that one
    // leaves. The same member joining again is greeted anew.
    if (!peerMember_.empty() && member != peerMember_) return;
    peerMember_ = member;
  } else if (!peerMember_.empty() || member != team_->hostMember()) {
    return;  // only the room's host, arriving after this guest, is greeted
  }
  setPeerReady(false);
  setReady(false);
  if (team_->isHost()) {
    stop();
    send("world", encode(engine_.snapshot()), false);
  } else {
    send("action", encode(DivaderaCommand{engine_.match, "hello", std::nullopt}), false);
  }
}

void DivaderaSession::peerLeft(const std::string& member) {
  if (mode_ != DivaderaMode::online) return;
  // A host looks for its opponent, a guest for the room's host, or for whoever sent the world if
  // the host is not known.
  const std::string peer = team_->isHost() || team_->hostMember().empty() ? peerMember_ : team_->hostMember();
  if (!peer.empty() && member != peer) return;
  if (team_->isHost() && peer.empty()) return;
  if (team_->isHost()) peerMember_.clear();
  stop();
  setPeerReady(false);
  setNotice(QStringLiteral("Your friend disconnected. Leave the room to play locally."));
}

void DivaderaSession::relayClosed() {
  stop();
  setPeerReady(false);
  // stop() clears the ready flags just for a running online match, so the lobby case is handled
  // here.
  setReady(false);
  peerMember_.clear();
  setNotice(QStringLiteral("Connection closed. Leave the room to play locally."));
}

void DivaderaSession::receive(const std::string& type, const nlohmann::json& payload) {
  if (mode_ != DivaderaMode::online) return;
  const double at = now();
  const std::string sender = team_->sender();
  if (team_->isHost()) {
    // The host takes messages from its one opponent alone, and ignores everyone before one has
    // joined.
    if (peerMember_.empty() || sender != peerMember_) return;
    if (type == "player") applyControls(payload, at);
    if (type == "action") applyCommand(payload, at);
  } else {
    // Only the host the invitation named leads this guest, once the relay has let it in.
    if (!team_->isConnected() || !team_->fromHost()) return;
    if (type == "world") applyWorld(payload, at);
    // peerMember_ is set by applyWorld, so frames are ignored until a world has been accepted.
    if (type == "snapshot" && !peerMember_.empty()) applyFrame(payload, at);
  }
}

void DivaderaSession::applyWorld(const nlohmann::json& payload, double at) {
  auto snapshot = decode<DivaderaSnapshot>(payload);
  if (!snapshot || !snapshot->isPlausible()) return;
  peerMember_ = team_->sender();
  // Before the new state is applied, so that a pause it may send still names the old match.
  stop();
  engine_.apply(*snapshot);
  setStage(snapshot->stage);
  resetLinkState();
  // After resetLinkState(), which empties frames_, and after the stage was read, since this moves
  // the snapshot away.
  frames_ = {{at, std::move(*snapshot)}};
  setReady(false);
  remoteAt_ = at;
  setNotice(QStringLiteral("Choose your fighter, then Ready. The host starts the match."));
  bump();
}

void DivaderaSession::applyFrame(const nlohmann::json& payload, double at) {
  auto frame = decode<DivaderaFrame>(payload);
  if (!frame || !acceptsFrame(engine_, *frame)) return;
  const bool wasRunning = running_;
  engine_.apply(frame->state);
  // Not stop(), which would answer the host's own pause with a pause command.
  setRunning(frame->running && !frame->state.finished);
  remoteAt_ = at;
  // Moves the state into the list, so everything needed from the frame must be read above.
  frames_.push_back({at, std::move(frame->state)});
  if (frames_.size() > heldStates) frames_.erase(frames_.begin(), frames_.end() - heldStates);
  // A guest has to ready again after each stop. Frames sent in the lobby, before play began, leave
  // the flag alone.
  if (wasRunning && !running_) setReady(false);
  playCues();
  if (engine_.finished) showResult();
  bump();
}

void DivaderaSession::applyControls(const nlohmann::json& payload, double at) {
  auto controls = decode<DivaderaControls>(payload);
  // Controls that are not accepted do not count as a sign of life.
  if (controls && remote_.accept(*controls, engine_.match)) remoteAt_ = at;
}

void DivaderaSession::applyCommand(const nlohmann::json& payload, double at) {
  auto command = decode<DivaderaCommand>(payload);
  if (!command) return;
  // Handled before the match check, because a guest that has just arrived cannot know the host's
  // match id yet.
  if (command->name == "hello") {
    // A world is a whole reliable frame: a peer repeating hello gets one a second.
    if (helloAnsweredAt_ >= 0 && at - helloAnsweredAt_ < 1) return;
    helloAnsweredAt_ = at;
    send("world", encode(engine_.snapshot()), false);
    return;
  }
  if (command->match != engine_.match) return;
  if (command->name == "ready") {
    if (running_) return;
    setPeerReady(true);
    remoteAt_ = at;
    if (command->hero && engine_.fighters.size() > 1) {
      setSecondHero(*command->hero);
      // The engine was built before the guest chose, so its second fighter is changed along with
      // the setting; the frame sent next shows the guest the result.
      engine_.fighters[1].hero = *command->hero;
    }
    sendFrame(false, false);
    bump();
  } else if (command->name == "unready") {
    setPeerReady(false);
  } else if (command->name == "pause") {
    stop();
    // Needed as well, since stop() leaves the flag alone when no match was running.
    setPeerReady(false);
  }
}

}  // namespace Orvanta
