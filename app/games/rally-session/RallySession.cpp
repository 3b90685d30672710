/*
 * Carries a rally from lobby to finish, against computers, two on one keyboard, or with friends
 * over the relay link. The engine holds the race: step() feeds it inputs and, on a host, sends the
 * state out as frames, while a guest sends its keys and has its engine overwritten by
 * applyFrame(). members_, profiles_ and the engine's setups and bodies are parallel lists by
 * racer, so a host's change of seats rebuilds them together and ends in resetRace(), whose new
 * race id makes older frames drop out.
 */
#include "app/games/rally-session/RallySession.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <array>
#include <random>

#include "app/games/rally-engine/RallyEngine.h"
#include "app/games/sound/RallyAudio.h"
#include "app/platform/clocks/Clock.h"
#include "app/platform/settings/UserDefaults.h"
#include "core/JSONWriter.h"

namespace Orvanta {
namespace {

using namespace Rally;
using KestrelwoodCore::UUID;

constexpr std::int64_t lobbySeed = 7319;
constexpr double realtimeInterval = 1.0 / 15;
// A guest says where it stands every two seconds in a friend lobby; one not
// heard for ten is taken to have left.
constexpr double lobbyBeatInterval = 2;
constexpr double lobbySilence = 10;
constexpr std::size_t lockerCapacity = 60;
constexpr qsizetype lockerByteLimit = 100'000;

const QString setupKey = QStringLiteral("radaRozev.setup");
const QString secondSetupKey = QStringLiteral("radaRozev.secondSetup");
const QString partsKey = QStringLiteral("radaRozev.parts");
const QString profileKey = QStringLiteral("radaRozev.profile");
const QString mutedKey = QStringLiteral("radaRozev.muted");
const QString hoodViewKey = QStringLiteral("radaRozev.hoodView");
const QString stageKey = QStringLiteral("radaRozev.stage");

namespace Key {
constexpr std::uint16_t a = 0, s = 1, d = 2, h = 4, b = 11, w = 13, j = 38, space = 49;
constexpr std::uint16_t f5 = 96, f6 = 97, f7 = 98, f8 = 100;
constexpr std::uint16_t left = 123, right = 124, down = 125, up = 126;
}  // namespace Key

struct Roster {
  const char* driver;
  const char* vehicle;
};
constexpr std::array<Roster, 5> roster{{{"Dust Devil", "Buggy"},
                                        {"Cactus Jack", "Racer"},
                                        {"Sidewinder", "Truck"},
                                        {"Roadrunner", "Jumper"},
                                        {"Sundown", "Compact"}}};

bool isComputer(const std::string& member) { return member.starts_with("npc:"); }

RallyInput neutralInput() { return {}; }

// A setup or a profile (its thumbnail at most 6,144 bytes, in Base64) is a
// few KB; a larger value is refused before it is parsed.
constexpr qsizetype storedRecordByteLimit = 64 * 1024;

const QString unreadableNotice = QStringLiteral("Some saved rally settings could not be read; they were kept aside.");

template <typename T>
std::optional<T> decodeStored(const QByteArray& data) {
  if (data.size() > storedRecordByteLimit) return std::nullopt;
  auto json = KestrelwoodCore::parseJSON(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
  if (!json) return std::nullopt;
  auto value = decode<T>(*json);
  if (!value) return std::nullopt;
  return std::move(*value);
}

std::optional<QByteArray> encodeStored(const nlohmann::ordered_json& json) {
  auto text = KestrelwoodCore::writeJSON(json);
  if (!text) return std::nullopt;
  return QByteArray::fromStdString(*text);
}

}  // namespace

QString rallyModeLabel(RallyMode mode) {
  switch (mode) {
    case RallyMode::computer: return QStringLiteral("Computer");
    case RallyMode::local: return QStringLiteral("Two players");
    case RallyMode::friendRace: return QStringLiteral("Friend");
  }
  return {};
}

std::optional<RallyMode> rallyModeFromLabel(const QString& label) {
  // A new mode has to be added to this list as well as to the switch above, or its label is not
  // recognised.
  for (auto mode : {RallyMode::computer, RallyMode::local, RallyMode::friendRace}) {
    if (rallyModeLabel(mode) == label) return mode;
  }
  return std::nullopt;
}

RallySession::RallySession(UserDefaults& defaults, RallySessionOptions options, std::shared_ptr<Clock> clock,
                           std::unique_ptr<GameRelayLink> team, std::function<std::int64_t()> seeds)
    : defaults_(defaults),
      persistsSettings_(options.persistsSettings),
      allowsNetworking_(options.allowsNetworking),
      clock_(std::move(clock)),
      team_(options.allowsNetworking ? std::move(team) : nullptr),
      seeds_(std::move(seeds)),
      ownTicks_(clock_, 1.0 / 30, [this] {
        // The timer ends itself on its first tick after the race stops. While a view drives the
        // race the tick does nothing, so the engine is not advanced twice.
        if (!running_) return ownTicks_.stop();
        if (!drivenByView) step({});
      }),
      lobbyBeat_(clock_, lobbyBeatInterval, [this] { lobbyBeat(); }) {
  profiles_ = {profile_, Profile{QStringLiteral("Dust Devil"), std::nullopt}};
  // engine_ is used without a null check throughout, so one exists from the start; loadSettings()
  // replaces it with one built from the stored setups and stage.
  engine_ = std::make_unique<RallyEngine>(lobbySeed, std::vector<RallySetup>{setup_, setup_}, stage_, distance_);
  if (!seeds_) {
    seeds_ = [generator = std::mt19937_64(std::random_device{}())]() mutable {
      return std::uniform_int_distribution<std::int64_t>(1, 2'000'000'000)(generator);
    };
  }
  makeAudio_ = [clock = clock_] { return std::make_unique<RallyAudio>(clock); };
  loadSettings();
  if (team_) {
    team_->configure(std::string(rallyGameID), realtimeInterval);
    // The session owns the link, so its handlers never outlive the session.
    team_->setHandlers({
        .memberJoined = [this](const std::string& id) { memberJoined(id); },
        .memberLeft = [this](const std::string& id) { memberLeft(id); },
        .message = [this](const std::string& type, const nlohmann::json& payload) { handleMessage(type, payload); },
        .left = [this] { connectionEnded(); },
        .changed = [this] { Q_EMIT changed(); },
    });
  }
}

RallySession::~RallySession() {
  // The handlers capture this, so they are removed before the members go: a link that reports
  // something during its own destruction then finds no session to call.
  if (team_) team_->setHandlers({});
}

double RallySession::now() const { return clock_->uptime(); }

void RallySession::bump() {
  ++revision_;
  Q_EMIT changed();
}

void RallySession::setNotice(QString text) {
  if (notice_ == text) return;
  notice_ = std::move(text);
  Q_EMIT changed();
}

void RallySession::setRunning(bool running) {
  // The timer is stopped even when the flag already has the asked value. Starting it is left to
  // runWithoutView(); otherwise the view calls step().
  if (!running) ownTicks_.stop();
  if (running_ == running) return;
  running_ = running;
  Q_EMIT changed();
}

// Settings --------------------------------------------------------------------

// A stored value that cannot be read is kept aside, never written over.
bool RallySession::keepUnreadable(const QString& key, const QString& reason) {
  if (!defaults_.keepAside(key, reason)) return false;
  notice_ = unreadableNotice;
  return true;
}

// The order matters: setups come first, then the locker that decides which of their parts may
// stay, and the engine last, when setups and stage are final. A value that fails to decode leaves
// the default in place.
void RallySession::loadSettings() {
  for (auto [key, target] : {std::pair{setupKey, &setup_}, std::pair{secondSetupKey, &secondSetup_}}) {
    const auto data = defaults_.data(key);
    if (!data) continue;
    if (auto stored = decodeStored<RallySetup>(*data); stored && stored->isValid()) *target = *stored;
    else keepUnreadable(key, QStringLiteral("not a valid vehicle setup"));
  }
  const bool lockerWhole = loadLocker();
  for (auto* target : {&setup_, &secondSetup_}) {
    // An installed part has to be in the locker too. After a damaged read that kept 59 parts, the
    // first unknown part is taken in as the 60th and a second one is uninstalled.
    std::erase_if(target->parts, [&](const RallyPart& part) {
      if (std::ranges::find(inventory_, part) != inventory_.end()) return false;
      // A locker that was not read whole still owns what is installed.
      if (lockerWhole || inventory_.size() >= lockerCapacity) return true;
      inventory_.push_back(part);
      return false;
    });
  }
  if (const auto data = defaults_.data(profileKey)) {
    if (auto stored = decodeStored<Profile>(*data); stored && stored->isValid()) profile_ = *stored;
    else keepUnreadable(profileKey, QStringLiteral("not a valid driver profile"));
  }
  setMuted(defaults_.boolValue(mutedKey));
  profiles_[0] = profile_;
  setHoodView(defaults_.boolValue(hoodViewKey));
  const auto raw = defaults_.string(stageKey);
  stage_ = raw ? rallyStageFromRawValue(raw->toStdString()).value_or(RallyStage::desert) : RallyStage::desert;
  engine_ = std::make_unique<RallyEngine>(lobbySeed, std::vector<RallySetup>{setup_, secondSetup_}, stage_, distance_);
}

// Keeps every valid part of a stored locker. When anything of it cannot be
// kept (not a list, too large, a part that does not decode or repeats an id,
// past the locker's capacity) the stored bytes are first kept aside, so the
// next save writes what was read without losing the rest. False then.
bool RallySession::loadLocker() {
  const auto data = defaults_.data(partsKey);
  if (!data) return true;
  std::optional<nlohmann::json> json;
  if (data->size() < lockerByteLimit) {
    if (auto parsed = KestrelwoodCore::parseJSON(std::string_view(data->constData(), static_cast<std::size_t>(data->size())));
        parsed && parsed->is_array()) {
      json = std::move(*parsed);
    }
  }
  std::size_t kept = 0;
  if (json) {
    std::set<std::string> ids;
    for (const auto& element : *json) {
      if (inventory_.size() == lockerCapacity) break;
      auto part = decode<RallyPart>(element);
      // The id is inserted last, so an invalid part does not use up its id for a valid one further
      // on.
      if (!part || !part->isValid() || !ids.insert(part->id).second) continue;
      inventory_.push_back(std::move(*part));
      ++kept;
    }
  }
  // Whole means that each stored element was kept: of 62 valid parts 60 are read, so the count
  // differs and the bytes are put aside, while an empty list passes with 0 and 0. A value that was
  // no list or too large has no json at all.
  if (json && kept == json->size()) return true;
  // Not kept aside (the store refused): the stored bytes stay until the user changes the locker.
  lockerLoaded_ = keepUnreadable(partsKey, QStringLiteral("saved parts that could not all be read"));
  return false;
}

// Does nothing when persistence is off. The locker is skipped while lockerLoaded_ is false, until
// discard() or claimSalvage() changes it. An invalid profile is not written, so the stored one
// remains; a refused write is ignored and the value stays in memory.
void RallySession::saveSettings() {
  if (!persistsSettings_) return;
  if (lockerLoaded_) {
    auto parts = nlohmann::ordered_json::array();
    for (const auto& part : inventory_) parts.push_back(encodeJSON(part));
    if (auto data = encodeStored(parts)) (void)defaults_.set(partsKey, *data);
  }
  if (auto data = encodeStored(encodeJSON(secondSetup_))) (void)defaults_.set(secondSetupKey, *data);
  if (auto data = encodeStored(encodeJSON(setup_))) (void)defaults_.set(setupKey, *data);
  if (profile_.isValid()) {
    if (auto data = encodeStored(encodeJSON(profile_))) (void)defaults_.set(profileKey, *data);
  }
}

void RallySession::setMuted(bool muted) {
  if (muted_ != muted) {
    muted_ = muted;
    Q_EMIT changed();
  }
  if (muted && audio_) audio_->stop();
  if (persistsSettings_) (void)defaults_.set(mutedKey, muted);
}

void RallySession::setHoodView(bool hoodView) {
  if (hoodView_ != hoodView) {
    hoodView_ = hoodView;
    Q_EMIT changed();
  }
  if (persistsSettings_) (void)defaults_.set(hoodViewKey, hoodView);
}

void RallySession::setMode(RallyMode mode) {
  if (mode_ != mode) {
    mode_ = mode;
    Q_EMIT changed();
  }
  applyMode();
}

void RallySession::setNPCCount(int count) {
  if (!canEditLobby()) return;
  // Six seats are shared out with humans first. With two humans a wish for 5 becomes 4; against
  // computers a wish for 0 becomes 1. The lobby is refreshed even when the number comes out the
  // same, so with a valid garage a new race is drawn as well.
  count = std::max(count, mode_ == RallyMode::computer ? 1 : 0);
  const int humans = humanRacerCount();
  count = humans <= 6 ? std::min(count, 6 - humans) : 0;
  if (npcCount_ != count) {
    npcCount_ = count;
    Q_EMIT changed();
  }
  refreshLobby();
}

void RallySession::setLandscape(RallyStage stage) {
  if (!canEditLobby() || stage == stage_) return;
  stage_ = stage;
  if (persistsSettings_) (void)defaults_.set(stageKey, QString::fromUtf8(rawValue(stage).data()));
  Q_EMIT changed();
  refreshLobby();
}

// Derived state ---------------------------------------------------------------

bool RallySession::isHost() const { return team_ && team_->isHost(); }

// The exact comparison meets an engine whose clock has not moved. A race paused with the countdown
// at 2.5 is no lobby any more, so its seats and setups stay fixed.
bool RallySession::isInLobby() const { return engine_->elapsed == 0 && engine_->countdown == 3 && !running_; }

bool RallySession::canEditLobby() const { return isInLobby() && (mode_ != RallyMode::friendRace || isHost()); }

bool RallySession::canStart() const {
  if (engine_->finished) return false;
  if (mode_ != RallyMode::friendRace) return true;
  if (!team_ || !team_->isConnected() || !isHost() || members_.size() < 2) return false;
  // The host is checked like the others, so "host" has to be in the ready set. Computers and
  // fallen cars are not waited for, and since members_ includes computers, a host with one
  // computer racer meets the minimum of two.
  for (std::size_t i = 0; i < members_.size(); ++i) {
    const bool fallen = i < engine_->bodies.size() && engine_->bodies[i].fallen;
    if (!isComputer(members_[i]) && !readyPlayers_.contains(members_[i]) && !fallen) return false;
  }
  return true;
}

int RallySession::humanRacerCount() const {
  switch (mode_) {
    case RallyMode::computer: return 1;
    case RallyMode::local: return 2;
    case RallyMode::friendRace: return static_cast<int>(std::ranges::count_if(members_, [](const auto& m) { return !isComputer(m); }));
  }
  return 1;
}

std::string RallySession::localMemberID() const {
  return mode_ == RallyMode::friendRace && !isHost() && team_ ? team_->participantID() : std::string("host");
}

int RallySession::localRacerIndex() const {
  if (mode_ != RallyMode::friendRace || isHost()) return 0;
  const std::string id = team_ ? team_->participantID() : std::string();
  if (auto it = std::ranges::find(members_, id); it != members_.end()) return static_cast<int>(it - members_.begin());
  return engine_->bodies.size() >= 2 ? 1 : 0;
}

bool RallySession::isLocalRacerReady() const { return readyPlayers_.contains(localMemberID()); }

bool RallySession::isSpectating() const {
  if (engine_->finished) return false;
  const auto& bodies = engine_->bodies;
  if (mode_ == RallyMode::local) {
    return bodies.empty() || (bodies[0].fallen && (bodies.size() < 2 || bodies[1].fallen));
  }
  const auto index = static_cast<std::size_t>(localRacerIndex());
  return index < bodies.size() && bodies[index].fallen;
}

bool RallySession::hasSingleDriver() const {
  if (mode_ != RallyMode::local) return true;
  const auto& bodies = engine_->bodies;
  int up = 0;
  for (std::size_t i = 0; i < std::min<std::size_t>(2, bodies.size()); ++i) up += bodies[i].fallen ? 0 : 1;
  return up < 2;
}

// Picks the car to follow by precedence: the second driver when the first is down in a two-player
// race, the own car unless spectating, the chosen target while that one is up, then the upright
// car with the largest z. With none upright it returns to the own index.
int RallySession::viewedRacerIndex() const {
  const auto& bodies = engine_->bodies;
  if (mode_ == RallyMode::local && bodies.size() >= 2 && bodies[0].fallen && !bodies[1].fallen) return 1;
  if (!isSpectating()) return localRacerIndex();
  if (spectatorTarget_ && *spectatorTarget_ >= 0 && static_cast<std::size_t>(*spectatorTarget_) < bodies.size() &&
      !bodies[static_cast<std::size_t>(*spectatorTarget_)].fallen) {
    return *spectatorTarget_;
  }
  std::optional<std::size_t> leader;
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    if (!bodies[i].fallen && (!leader || bodies[i].position.z > bodies[*leader].position.z)) leader = i;
  }
  return leader ? static_cast<int>(*leader) : localRacerIndex();
}

std::vector<RallyBody> RallySession::displayedBodies() const {
  if (mode_ == RallyMode::friendRace && !isHost() && running_) {
    if (auto bodies = snapshots_.bodies(now())) return *bodies;
  }
  return engine_->bodies;
}

QString RallySession::winnerText(int index) const {
  const QString name = index >= 0 && static_cast<std::size_t>(index) < profiles_.size()
                           ? profiles_[static_cast<std::size_t>(index)].name
                           : QString();
  return name + QStringLiteral(" wins!");
}

RallyInput RallySession::input(bool secondRacer, const Keys& keys) const {
  const auto racer = static_cast<std::size_t>(secondRacer ? 1 : localRacerIndex());
  if (racer < engine_->bodies.size() && engine_->bodies[racer].fallen) return neutralInput();
  const auto held = [&](std::uint16_t key) { return keys.contains(key) ? 1.0 : 0.0; };
  struct Map {
    std::uint16_t forward, back, left, right, boost;
  };
  const Map map = secondRacer ? Map{Key::up, Key::down, Key::left, Key::right, Key::f7}
                              : Map{Key::w, Key::s, Key::a, Key::d, Key::b};
  RallyInput input;
  // Opposite keys cancel out: W and S together give 0. Steering is positive to the left, so A
  // gives 1 and D gives -1.
  input.throttle = held(map.forward) - held(map.back);
  input.steering = held(map.left) - held(map.right);
  // Action, lights and horn travel as press counts from pressKey(), so a key tapped and released
  // between two steps still shows as a higher number. Boost, like throttle, is read as held.
  input.action = secondRacer ? secondAction_ : action_;
  input.lights = secondRacer ? secondLights_ : lights_;
  input.horn = secondRacer ? secondHorn_ : horn_;
  input.boost = keys.contains(map.boost);
  return input;
}

// Lobby -----------------------------------------------------------------------

void RallySession::addComputerRacers(std::vector<RallySetup>& setups) {
  // The setups passed in must be those of the humans, at least one, with earlier computers already
  // removed. With two of them at most four computers fit. The three lists grow in step here, which
  // keeps a racer's index the same in each.
  npcCount_ = std::clamp(npcCount_, 0, std::max(0, 6 - static_cast<int>(setups.size())));
  for (int i = 0; i < npcCount_; ++i) {
    const auto& entry = roster[static_cast<std::size_t>(i)];
    members_.push_back("npc:" + std::to_string(i));
    profiles_.push_back({QString::fromUtf8(entry.driver) + QStringLiteral(" · ") + QString::fromUtf8(entry.vehicle),
                         std::nullopt});
    setups.push_back(RallySetup::preset(i));
  }
}

void RallySession::applyMode() {
  npcCount_ = mode_ == RallyMode::computer ? 1 : 0;
  refreshLobby();
}

void RallySession::refreshLobby() {
  if (!validateGarage()) return;
  // A guest cannot rebuild the lobby and sends its garage to the host instead. shareSetup() calls
  // back here for the other sessions; the same test in both keeps them from calling each other in
  // a circle.
  if (mode_ == RallyMode::friendRace && !isHost()) {
    shareSetup();
    return;
  }
  stop();
  saveSettings();
  std::vector<RallySetup> setups;
  if (mode_ == RallyMode::friendRace) {
    std::vector<std::string> members{"host"};
    std::vector<Profile> profiles{profile_};
    setups.push_back(setup_);
    for (std::size_t i = 1; i < members_.size(); ++i) {
      // Computers are not in connectedMembers_, so they drop out here along with guests who left,
      // and addComputerRacers() seats them anew. Setups are looked up by the old index, which is
      // why the old engine must still be in place.
      if (!connectedMembers_.contains(members_[i])) continue;
      members.push_back(members_[i]);
      profiles.push_back(i < profiles_.size() ? profiles_[i] : Profile{});
      setups.push_back(i < engine_->setups.size() ? engine_->setups[i] : RallySetup{});
    }
    members_ = std::move(members);
    profiles_ = std::move(profiles);
    addComputerRacers(setups);
    // The new race comes before the offer, because broadcastLobby() reads the seed, the id and the
    // setups from it.
    resetRace(std::move(setups));
    send("lobby", {{"locked", false}}, false);
    broadcastLobby();
  } else {
    members_ = {"host"};
    profiles_ = {profile_};
    setups = {setup_};
    if (mode_ == RallyMode::local) {
      members_.push_back("local:2");
      profiles_.push_back({QStringLiteral("Driver 2"), std::nullopt});
      setups.push_back(secondSetup_);
    } else {
      npcCount_ = std::max(npcCount_, 1);
    }
    addComputerRacers(setups);
    resetRace(std::move(setups));
  }
  notice_.clear();
  Q_EMIT changed();
}

bool RallySession::shareSetup() {
  if (mode_ == RallyMode::friendRace && !isInLobby()) return false;
  if (!validateGarage()) return false;
  saveSettings();
  if (mode_ == RallyMode::friendRace && !isHost()) {
    if (team_) readyPlayers_.erase(team_->participantID());
    // A paused command with the garage attached: the host takes over setup and profile and
    // withdraws this guest's readiness until an unpaused one arrives.
    sendCommand(neutralInput(), true, true, false);
    setNotice(QStringLiteral("Setup shared · click Ready when you are happy with it."));
    return true;
  }
  refreshLobby();
  return true;
}

void RallySession::importThumbnail(const std::optional<QByteArray>& bytes) {
  // The picked file may hold 16 KB; the profile keeps at most 6,144 bytes of
  // the re-encoded picture, since a larger one would make every share fail.
  constexpr qsizetype fileLimit = 16384, profileThumbnailLimit = 6144;
  auto thumbnail = bytes && bytes->size() <= fileLimit ? Profile::normalizedThumbnail(*bytes) : std::nullopt;
  if (!thumbnail || thumbnail->size() > profileThumbnailLimit) {
    setNotice(QStringLiteral("Thumbnail must be exactly 32 × 32 pixels and at most 16 KB."));
    return;
  }
  profile_.thumbnail = std::move(*thumbnail);
  notice_ = QStringLiteral("Thumbnail added.");
  Q_EMIT changed();
}

void RallySession::setSetup(const RallySetup& setup, bool second) {
  auto& target = second ? secondSetup_ : setup_;
  if (target == setup) return;
  target = setup;
  Q_EMIT changed();
}

void RallySession::setProfileName(const QString& name) {
  const QString cleaned = Profile::cleanedName(name);
  if (profile_.name == cleaned) return;
  profile_.name = cleaned;
  Q_EMIT changed();
}

void RallySession::removeThumbnail() {
  if (!profile_.thumbnail) return;
  profile_.thumbnail.reset();
  Q_EMIT changed();
}

namespace {
RallySession::ThumbnailChooser& thumbnailChooser() {
  static RallySession::ThumbnailChooser chooser;
  return chooser;
}
}  // namespace

void RallySession::setThumbnailChooser(ThumbnailChooser chooser) { thumbnailChooser() = std::move(chooser); }

void RallySession::chooseThumbnail() {
  if (!thumbnailChooser()) return;
  QPointer<RallySession> self(this);
  thumbnailChooser()([self](const QString& path) {
    if (!self) return;
    // The file is read on a pool thread and the result goes back through the application object's
    // thread, where the session is used. The pointer is tested again there, because the session
    // may have been destroyed during the read.
    QThreadPool::globalInstance()->start([self, path] {
      auto bytes = Profile::readThumbnailFile(path);
      QMetaObject::invokeMethod(QCoreApplication::instance(), [self, bytes = std::move(bytes)] {
        if (self) self->importThumbnail(bytes);
      });
    });
  });
}

bool RallySession::garageEditAllowed() const {
  return (mode_ != RallyMode::friendRace || isInLobby()) && !running_;
}

void RallySession::setProfile(Profile profile) {
  if (!garageEditAllowed() || !profile.isValid()) return;
  profile_ = std::move(profile);
  Q_EMIT changed();
  saveSettings();
}

// A slot holds one part: the one in it leaves the setup but stays in the locker, as installing
// moves nothing out of inventory_. The engine keeps its old setup until the lobby is refreshed.
void RallySession::equip(const RallyPart& part, bool second) {
  if (!garageEditAllowed() || std::ranges::find(inventory_, part) == inventory_.end()) return;
  auto& target = second ? secondSetup_ : setup_;
  std::erase_if(target.parts, [&](const RallyPart& p) { return p.slot == part.slot; });
  target.parts.push_back(part);
  Q_EMIT changed();
  withdrawReady();
  saveSettings();
}

void RallySession::unequip(RallyPartSlot slot, bool second) {
  if (!garageEditAllowed()) return;
  auto& target = second ? secondSetup_ : setup_;
  std::erase_if(target.parts, [&](const RallyPart& p) { return p.slot == slot; });
  Q_EMIT changed();
  withdrawReady();
  saveSettings();
}

void RallySession::discard(const RallyPart& part) {
  if (!garageEditAllowed()) return;
  const auto installed = [&](const RallyPart& p) {
    return std::ranges::find(setup_.parts, p) != setup_.parts.end() ||
           std::ranges::find(secondSetup_.parts, p) != secondSetup_.parts.end();
  };
  if (installed(part)) return;
  // Every entry of that id goes, but never one a driver has installed.
  std::erase_if(inventory_, [&](const RallyPart& p) { return p.id == part.id && !installed(p); });
  // The driver has now changed the locker, so saveSettings() may replace stored bytes that
  // loadLocker() could not put aside.
  lockerLoaded_ = true;
  Q_EMIT changed();
  saveSettings();
}

void RallySession::hostFriendRace() {
  if (!allowsNetworking_ || !team_) return;
  // stop() runs while mode_ still names the race being left, so a friend race in progress is
  // closed towards its members. The invitation goes out last, when there is a race a guest can be
  // admitted to.
  stop();
  mode_ = RallyMode::friendRace;
  npcCount_ = 0;
  members_ = {"host"};
  profiles_ = {profile_};
  connectedMembers_.clear();
  lobbyHeard_.clear();
  turnedAway_.clear();
  resetRace({setup_});
  lobbyBeat_.start();
  team_->createInvitation();
}

void RallySession::joinFriendRace(const QString& link) {
  if (!allowsNetworking_ || !team_) return;
  const std::string text = link.toStdString();
  // Text that is no invitation leaves the race as it is; the relay still
  // answers it with its own reason.
  if (team_->readsInvitation(text)) {
    stop();
    mode_ = RallyMode::friendRace;
    peerReady_ = false;
    readyPlayers_.clear();
    Q_EMIT changed();
    lobbyBeat_.start();
  }
  team_->join(text);
}

void RallySession::leaveFriendRace() {
  // Stopping comes before leaving, so the closing messages still have a connection to go out on.
  // With the mode back to computer, refreshLobby() then seats the local driver anew.
  stop();
  if (team_) team_->leave();
  lobbyBeat_.stop();
  mode_ = RallyMode::computer;
  connectedMembers_.clear();
  lobbyHeard_.clear();
  turnedAway_.clear();
  // The computer racers of the friend lobby stay; the computer race needs one at least.
  refreshLobby();
}

void RallySession::markReady() {
  if (mode_ != RallyMode::friendRace || engine_->finished || !setup_.isValid() || !profile_.isValid()) return;
  if (isHost()) {
    readyPlayers_.insert("host");
    broadcastLobby();
    Q_EMIT changed();
    return;
  }
  if (!peerReady_) return;
  // The unpaused command is what makes the host count this guest as ready; the ready set here
  // follows with the host's next offer. awaitingHost_ covers the time between, so lobbyBeat()
  // repeats the readiness and applyFrame() may start the race.
  sendCommand(neutralInput(), false, isInLobby(), false);
  awaitingHost_ = true;
  receivedAt_ = now();
  setNotice(QStringLiteral("Ready · waiting for host"));
}

void RallySession::withdrawReady() {
  if (isHost()) {
    readyPlayers_.erase("host");
    broadcastLobby();
  } else {
    awaitingHost_ = false;
    if (team_) readyPlayers_.erase(team_->participantID());
    sendCommand(neutralInput(), true, false, false);
  }
  Q_EMIT changed();
}

void RallySession::startCountdown() {
  if (!canStart()) return;
  // The heat check and the beforeStart hook can refuse the start; they come before the first
  // change of state here, so a refusal leaves the race as it was.
  if (thermalState) {
    const auto thermal = thermalState();
    if (thermal == KestrelwoodCore::SystemThermalState::serious || thermal == KestrelwoodCore::SystemThermalState::critical)
      return;
  }
  if (beforeStart && !beforeStart()) return;
  // A fresh race gets its opening countdown event here. A resumed one has its countdown below 3
  // and goes on from where it stood.
  if (engine_->countdown == 3) engine_->emit(RallyEventKind::countdown, 0, std::nullopt, std::nullopt, 0);
  stopCause_ = RallyStopCause::none;
  startedAt_ = now();
  setRunning(true);
  setNotice({});
  if (onStart) onStart();
  send("lobby", {{"locked", true}}, false);
  // running_ is true by now, so this frame starts the guests that are waiting in applyFrame().
  broadcastFrame(false);
}

void RallySession::runWithoutView() {
  if (running_) ownTicks_.start();
}

void RallySession::stop(RallyStopCause cause) {
  if (running_) stopCause_ = cause;
  aiKeys_.clear();
  ++aiInputGeneration_;
  const bool wasRunning = running_;
  setRunning(false);
  if (audio_) audio_->stop();
  // Without this test a stop in the lobby would send messages too, and a guest's paused command
  // would take back its readiness. When a guest does pause a race, the host stops it for everyone.
  if (!wasRunning || mode_ != RallyMode::friendRace) return;
  if (isHost()) {
    // Humans have to click Ready again. Computers leave the set as well, but canStart(), step()
    // and broadcastLobby() treat them as ready without it.
    readyPlayers_.clear();
    broadcastLobby();
    broadcastFrame(false);
  } else {
    if (team_) readyPlayers_.erase(team_->participantID());
    sendCommand(neutralInput(), true, false, false);
  }
}

// Garage ----------------------------------------------------------------------

bool RallySession::validateGarage() {
  // Parameters are settled before they are judged, and since that may alter them the change is
  // signalled even when the garage passes. The second setup is checked in every mode.
  setup_.settleParameters();
  secondSetup_.settleParameters();
  Q_EMIT changed();
  if (!setup_.isValid() || !secondSetup_.isValid()) {
    setNotice(QStringLiteral("Check the garage: vehicle dimensions or parts are outside their allowed limits."));
    return false;
  }
  if (!profile_.isValid()) {
    setNotice(QStringLiteral("Check your garage username and thumbnail before starting a new race."));
    return false;
  }
  return true;
}

// Puts parts won by the local drivers into the locker. This runs on each tick and does not clear
// the salvage on the body, so claimed_ decides what is new, with a key of race, racer and number,
// ending in ".1.3" for number 3 of racer 1.
void RallySession::claimSalvage() {
  std::vector<std::size_t> racers;
  if (mode_ == RallyMode::local) {
    for (std::size_t i = 0; i < std::min<std::size_t>(2, engine_->bodies.size()); ++i) racers.push_back(i);
  } else if (static_cast<std::size_t>(localRacerIndex()) < engine_->bodies.size()) {
    racers.push_back(static_cast<std::size_t>(localRacerIndex()));
  }
  bool stored = false;
  const std::string raceText = race_.uuidString();
  for (auto racer : racers) {
    const auto& salvage = engine_->bodies[racer].salvage;
    if (!salvage) continue;
    for (int number : *salvage) {
      const std::string key = raceText + "." + std::to_string(racer) + "." + std::to_string(number);
      // The key counts as claimed before the space is checked: a part that met a full locker is
      // not offered again in this race, even after a discard.
      if (!claimed_.insert(key).second) continue;
      if (inventory_.size() < lockerCapacity) {
        auto part = RallyPart::salvage(engine_->seed, number, static_cast<std::int64_t>(racer), key);
        salvageNotice_ = QStringLiteral("Found: ") + QString::fromStdString(part.handlingSummary()) +
                         QStringLiteral(" · install in Garage");
        inventory_.push_back(std::move(part));
        // A won part is a change of the locker: it is written from now on.
        lockerLoaded_ = true;
        stored = true;
      } else {
        salvageNotice_ = QStringLiteral("Garage full · this part could not be stored. Discard unused parts to make room.");
      }
      salvageNoticeUntil_ = engine_->elapsed + 6;
      Q_EMIT changed();
    }
  }
  if (stored) {
    saveSettings();
    bump();
  }
}

// Race tick -------------------------------------------------------------------

void RallySession::step(const Keys& keys) {
  if (!keys.empty() && !aiKeys_.empty()) {
    aiKeys_.clear();
    ++aiInputGeneration_;
  }
  Keys held = keys;
  held.insert(aiKeys_.begin(), aiKeys_.end());
  const auto progress = [&] {
    if (onProgress) onProgress();
  };
  if (!running_) return progress();

  if (mode_ == RallyMode::friendRace && !isHost()) {
    // A guest does not advance its engine; it sends its keys and relies on frames. After more than
    // three seconds without one it stops, and the paused command from stop() makes the host pause
    // as well. A receivedAt_ of 0 means that nothing has started the count.
    sendCommand(input(false, held), false, false, true);
    if (receivedAt_ > 0 && now() - receivedAt_ > 3) {
      stop();
      setNotice(QStringLiteral("Connection delayed. Race paused."));
    }
    updateSound();
    return progress();
  }

  if (mode_ == RallyMode::friendRace) {
    const double at = now();
    bool blocked = !team_ || !team_->isConnected();
    for (std::size_t i = 1; i < members_.size() && !blocked; ++i) {
      const auto& id = members_[i];
      if (isComputer(id) || (i < engine_->bodies.size() && engine_->bodies[i].fallen)) continue;
      const auto heard = received_.find(id);
      const double last = heard == received_.end() ? 0 : heard->second;
      // A guest that is not ready blocks at once, a silent one after three seconds of grace from
      // the start. One last heard 0.2 s after the start blocks soon after 3.2 s; one with no
      // command yet counts as heard at 0 and blocks as soon as the grace is over.
      blocked = !readyPlayers_.contains(id) || (at - startedAt_ > 3 && at - last > 3);
    }
    if (blocked) {
      stop();
      setNotice(QStringLiteral("Waiting for every racer to click Ready."));
      return progress();
    }
  }

  // Four engine steps per call make 120 a second on the session's own 30 Hz timer. Inputs are
  // gathered anew for each one, since computerInput() is asked of an engine that has moved on.
  for (int n = 0; n < 4; ++n) {
    std::vector<RallyInput> inputs;
    inputs.reserve(engine_->bodies.size());
    for (std::size_t i = 0; i < engine_->bodies.size(); ++i) {
      const std::string& id = i < members_.size() ? members_[i] : std::string();
      if (i == 0) {
        inputs.push_back(input(false, held));
      } else if (isComputer(id)) {
        inputs.push_back(engine_->computerInput(static_cast<int>(i)));
      } else if (i == 1 && mode_ == RallyMode::local) {
        inputs.push_back(input(true, held));
      } else {
        // The last command of a guest is repeated until a newer one arrives, so a lost message
        // does not release its keys; a guest not yet heard drives with neutral input.
        auto command = remote_.find(id);
        inputs.push_back(command == remote_.end() ? neutralInput() : command->second.input);
      }
    }
    engine_->step(inputs);
  }
  // Every third tick signals a change, ten a second at 30 Hz, which spares observers two updates
  // out of three.
  if (++ticks_ % 3 == 0) bump();
  claimSalvage();
  updateSound();
  broadcastFrame(true);
  concludeIfFinished();
  progress();
}

void RallySession::pressKey(std::uint16_t key) {
  if (!running_) return;
  const bool local = mode_ == RallyMode::local;
  switch (key) {
    case Key::h: ++lights_; break;
    case Key::j: ++horn_; break;
    case Key::space: ++action_; break;
    case Key::f5: secondAction_ += local ? 1 : 0; break;
    case Key::f6: secondLights_ += local ? 1 : 0; break;
    case Key::f8: secondHorn_ += local ? 1 : 0; break;
    default: break;
  }
}

void RallySession::cycleSpectator(int direction) {
  if (!isSpectating()) return;
  std::vector<int> up;
  for (std::size_t i = 0; i < engine_->bodies.size(); ++i) {
    if (!engine_->bodies[i].fallen) up.push_back(static_cast<int>(i));
  }
  if (up.empty()) return;
  auto it = std::ranges::find(up, viewedRacerIndex());
  if (it == up.end()) return;
  const auto count = static_cast<std::ptrdiff_t>(up.size());
  // Adding count keeps the value from going negative before the modulo. With cars 1, 3 and 4 up
  // and car 1 in view, a step back gives (0 - 1 + 3) % 3 = 2, which is car 4.
  const auto place = ((it - up.begin()) + (direction >= 0 ? 1 : -1) + count) % count;
  spectatorTarget_ = up[static_cast<std::size_t>(place)];
  bump();
}

// Relay synchronisation ------------------------------------------------------

void RallySession::send(std::string_view type, const nlohmann::ordered_json& payload, bool realtime) {
  if (team_) team_->send(type, payload, realtime);
}

void RallySession::sendCommand(const RallyInput& input, bool paused, bool withGarage, bool realtime) {
  RallyCommand command{race_, input, paused, std::nullopt, std::nullopt};
  if (withGarage) {
    command.setup = setup_;
    command.profile = profile_;
  }
  send("player", encodeJSON(command), realtime);
}

// members_ and profiles_ must already match the setups passed in, because the computers are marked
// ready from members_ and the new engine's cars are matched to both lists by index.
void RallySession::resetRace(std::vector<RallySetup> setups) {
  claimed_.clear();
  salvageNotice_.clear();
  race_ = UUID::random();
  spectatorTarget_.reset();
  // The new engine numbers its events afresh; an old value here would silence them until the ids
  // passed it.
  heard_ = 0;
  snapshots_ = {};
  action_ = lights_ = secondAction_ = secondLights_ = horn_ = secondHorn_ = 0;
  remote_.clear();
  received_.clear();
  readyPlayers_.clear();
  for (const auto& member : members_) {
    if (isComputer(member)) readyPlayers_.insert(member);
  }
  awaitingHost_ = false;
  const std::int64_t seed = worldSeed_ ? *worldSeed_ : seeds_();
  engine_ = std::make_unique<RallyEngine>(seed, std::move(setups), stage_, distance_);
  bump();
  if (onReset) onReset();
}

void RallySession::broadcastLobby() {
  if (!isHost()) return;
  RallyOffer offer;
  offer.seed = engine_->seed;
  offer.race = race_;
  offer.setups = engine_->setups;
  offer.members = members_;
  offer.profiles = profiles_;
  for (const auto& member : members_) offer.ready.push_back(isComputer(member) || readyPlayers_.contains(member));
  offer.stage = engine_->stage;
  offer.distance = engine_->distance;
  send("world", encodeJSON(offer), false);
}

void RallySession::broadcastFrame(bool realtime) {
  if (mode_ != RallyMode::friendRace || !isHost()) return;
  const RallyFrame frame{race_,
                         engine_->bodies,
                         engine_->elapsed,
                         engine_->countdown,
                         running_,
                         engine_->finished,
                         engine_->winner,
                         engine_->events,
                         engine_->reactions};
  send("snapshot", encodeJSON(frame), realtime);
}

void RallySession::concludeIfFinished() {
  if (!engine_->finished) return;
  const bool wasRunning = running_;
  setRunning(false);
  if (audio_) {
    // Motor and boost are stopped one by one instead of the whole audio, so the win sound that
    // step() has just started through updateSound() can play on.
    audio_->stopMotor();
    audio_->stopBoost();
  }
  bump();
  setNotice(engine_->winner ? winnerText(*engine_->winner) : QStringLiteral("All vehicles fell · Draw"));
  if (wasRunning && isHost()) broadcastFrame(false);
}

void RallySession::completeObjective(bool success) {
  if (allowsNetworking_ || !running_ || engine_->finished) return;
  engine_->finished = true;
  QString text;
  if (success) {
    engine_->winner = localRacerIndex();
    engine_->events.push_back({++engine_->eventID, RallyEventKind::win, localRacerIndex(), std::nullopt, std::nullopt});
    if (engine_->events.size() > 24) engine_->events.erase(engine_->events.begin(), engine_->events.end() - 24);
    text = QStringLiteral("Objective complete");
  } else {
    engine_->winner.reset();
    text = QStringLiteral("Objective missed");
  }
  concludeIfFinished();
  setNotice(text);
}

// Sound -----------------------------------------------------------------------

void RallySession::updateSound() {
  const auto& events = engine_->events;
  // Each way out goes through this, so events that were skipped, muted ones included, count as
  // heard and are not played late.
  const auto finish = [&] {
    if (!events.empty()) heard_ = events.back().id;
  };
  if (muted_) return finish();
  const auto fresh = std::ranges::find_if(events, [&](const RallyEvent& event) { return event.id > heard_; });
  if (!running_ && fresh == events.end()) return finish();
  if (!audio_) audio_ = makeAudio_ ? makeAudio_() : nullptr;
  if (!audio_) return finish();
  const auto& bodies = engine_->bodies;
  const auto viewed = static_cast<std::size_t>(viewedRacerIndex());
  if (viewed >= bodies.size()) return finish();
  const RallyBody& car = bodies[viewed];
  const Vec3 listener = car.position;
  // Facing down the course (+z) unless the hood view turns with one car.
  Vec3 right{-1, 0, 0};
  if (hoodView_ && hasSingleDriver()) {
    const Vec3 forward = car.forward();
    const Vec3 level{forward.x, 0, forward.z};
    // When the car points nearly straight up or down its level part is shorter than 0.05 (0.05
    // squared is 0.0025) and has no usable direction, so the default stays. A car facing +z gives
    // -1, 0, 0 here, the same as the default.
    if (dot(level, level) > 0.0025) right = cross(normalized(level), Vec3{0, 1, 0});
  }
  for (auto event = fresh; event != events.end(); ++event) {
    if (event->kind == RallyEventKind::countdown || event->kind == RallyEventKind::go ||
        event->kind == RallyEventKind::win) {
      audio_->play(*event, 1, 0);
    } else if (event->player >= 0 && static_cast<std::size_t>(event->player) < bodies.size()) {
      const auto [gain, pan] = RallyAudio::gainAndPan(bodies[static_cast<std::size_t>(event->player)].position,
                                                      listener, right);
      audio_->play(*event, gain, pan);
    }
  }
  if (running_ && !engine_->finished && engine_->countdown == 0 && viewed < engine_->setups.size()) {
    const RallySetup& setup = engine_->setups[viewed];
    if (setup.engineDriveFactor() == 0) {
      audio_->stopMotor();
    } else {
      const bool inWater = engine_->canyon && engine_->waterLevel(car.position.x, car.position.z).has_value();
      audio_->updateMotor(car, car.motorLoad.value_or(0) > 0.05, setup, inWater, engine_->stage);
    }
    audio_->updateBoost(listener, right, bodies, engine_->setups);
  } else {
    audio_->stopBoost();
  }
  finish();
}

void RallySession::memberJoined(const std::string& id) {
  if (!isHost()) return;
  // One turned away (a race runs, or six humans are in) stays out, its
  // commands with it, until the relay says it left or lets it join again.
  if (admit(id)) {
    turnedAway_.erase(id);
  } else {
    turnedAway_.insert(id);
  }
}

bool RallySession::admit(const std::string& id) {
  // Known members pass without a reset. applyCommand() comes through here with a guest's lobby
  // messages, and a new race for each would not let the lobby settle.
  if (std::ranges::find(members_, id) != members_.end()) return true;
  if (!isHost() || !isInLobby() || humanRacerCount() > 5) return false;
  connectedMembers_.insert(id);
  std::vector<std::string> members;
  std::vector<Profile> profiles;
  std::vector<RallySetup> setups;
  for (std::size_t i = 0; i < members_.size(); ++i) {
    // Computers are left out and seated again behind the newcomer, so humans keep the front seats.
    // With two humans and four computers, a third human makes it three computers.
    if (isComputer(members_[i])) continue;
    members.push_back(members_[i]);
    profiles.push_back(i < profiles_.size() ? profiles_[i] : Profile{});
    setups.push_back(i < engine_->setups.size() ? engine_->setups[i] : RallySetup{});
  }
  members.push_back(id);
  profiles.push_back({QStringLiteral("Driver ") + QString::number(members.size()), std::nullopt});
  setups.emplace_back();
  members_ = std::move(members);
  profiles_ = std::move(profiles);
  addComputerRacers(setups);
  resetRace(std::move(setups));
  peerReady_ = true;
  broadcastLobby();
  Q_EMIT changed();
  return true;
}

void RallySession::memberLeft(const std::string& id) {
  turnedAway_.erase(id);
  auto it = std::ranges::find(members_, id);
  if (!isHost() || it == members_.end()) return;
  const auto index = static_cast<std::size_t>(it - members_.begin());
  connectedMembers_.erase(id);
  lobbyHeard_.erase(id);
  readyPlayers_.erase(id);
  remote_.erase(id);
  received_.erase(id);
  if (isInLobby()) {
    auto setups = engine_->setups;
    if (index < setups.size()) setups.erase(setups.begin() + static_cast<std::ptrdiff_t>(index));
    members_.erase(it);
    if (index < profiles_.size()) profiles_.erase(profiles_.begin() + static_cast<std::ptrdiff_t>(index));
    resetRace(std::move(setups));
    broadcastLobby();
  } else {
    // Outside the lobby the seat stays, as the lists are tied by index. The car counts as fallen
    // and its driver as ready, so neither step() nor canStart() waits for it, and checkFinish()
    // looks whether the race is decided.
    if (index < engine_->bodies.size()) engine_->bodies[index].fallen = true;
    readyPlayers_.insert(id);
    engine_->checkFinish();
    broadcastFrame(false);
    concludeIfFinished();
  }
  bump();
  setNotice(QStringLiteral("A racer left the lobby or race."));
}

void RallySession::connectionEnded() {
  peerReady_ = false;
  stop();
  setNotice(QStringLiteral("The race connection ended."));
}

void RallySession::handleMessage(const std::string& type, const nlohmann::json& payload) {
  if (!team_) return;
  // World and snapshot go from host to guest, player from guest to host; a message against its
  // direction is dropped, and so is a type not named here, such as "lobby".
  if (type == "world") {
    if (!isHost()) applyOffer(payload);
  } else if (type == "player") {
    if (isHost()) applyCommand(payload);
  } else if (type == "snapshot") {
    if (!isHost()) applyFrame(payload);
  }
}

void RallySession::applyOffer(const nlohmann::json& payload) {
  // Only the host the invitation named leads this guest, and only once the
  // relay has let the guest in: whoever else speaks first counts for nothing.
  if (!team_->isConnected() || !team_->fromHost()) return;
  auto offer = decode<RallyOffer>(payload);
  if (!offer) return;
  if (offer->version != rallyOfferVersion) {
    peerReady_ = false;
    stop();
    setNotice(QStringLiteral("All racers need the same updated Rada Rozev build."));
    return;
  }
  if (!offer->isValid()) return;
  if (std::ranges::find(offer->members, team_->participantID()) == offer->members.end()) return;
  // Offers also arrive for a mere change of readiness. The engine is rebuilt only if race, setups
  // or stage differ, otherwise a paused race would fall back to its start.
  if (offer->race != race_ || offer->setups != engine_->setups || *offer->stage != engine_->stage) {
    running_ = false;
    if (audio_) audio_->stop();
    spectatorTarget_.reset();
    race_ = offer->race;
    engine_ = std::make_unique<RallyEngine>(offer->seed, offer->setups, *offer->stage, offer->distance);
    heard_ = 0;
    snapshots_ = {};
    action_ = lights_ = horn_ = 0;
    awaitingHost_ = false;
    claimed_.clear();
    salvageNotice_.clear();
  }
  stage_ = *offer->stage;
  members_ = offer->members;
  profiles_ = offer->profiles;
  distance_ = offer->distance;
  npcCount_ = static_cast<int>(std::ranges::count_if(members_, [](const auto& m) { return isComputer(m); }));
  readyPlayers_.clear();
  for (std::size_t i = 0; i < members_.size(); ++i) {
    if (offer->ready[i]) readyPlayers_.insert(members_[i]);
  }
  peerReady_ = true;
  notice_ = isLocalRacerReady() ? QStringLiteral("Ready · waiting for host")
                                : QStringLiteral("Tune your vehicle, then click Ready.");
  bump();
}

void RallySession::applyCommand(const nlohmann::json& payload) {
  const std::string sender = team_->sender();
  auto command = decode<RallyCommand>(payload);
  if (!command || !command->isValid()) return;
  if (turnedAway_.contains(sender)) return;
  // The relay names the sender, so a guest heard in the lobby without its
  // "joined" is in the room all the same.
  if (isInLobby() && !sender.empty() && !isComputer(sender) && sender != "host" && sender != "local:2") admit(sender);
  auto it = std::ranges::find(members_, sender);
  if (it == members_.end() || it == members_.begin() || !connectedMembers_.contains(sender)) return;
  // Noted before the race id is compared, because a guest that still holds an older id is present
  // all the same.
  lobbyHeard_[sender] = now();
  if (command->race != race_) return;
  const auto index = static_cast<std::size_t>(it - members_.begin());
  const auto readyBefore = readyPlayers_;
  bool changedGarage = false;
  if (isInLobby()) {
    auto setups = engine_->setups;
    if (command->setup && index < setups.size() && *command->setup != setups[index]) {
      changedGarage = true;
    } else if (command->profile && index < profiles_.size() && *command->profile != profiles_[index]) {
      changedGarage = true;
    }
    if (command->setup && index < setups.size()) setups[index] = *command->setup;
    if (command->profile && index < profiles_.size()) profiles_[index] = *command->profile;
    if (changedGarage) {
      // A changed car withdraws everyone's readiness, since the others had clicked Ready for a
      // different field. If the command itself is unpaused, its sender is put back further down.
      readyPlayers_.clear();
      for (const auto& member : members_) {
        if (isComputer(member)) readyPlayers_.insert(member);
      }
      // Seed and race id stay, so the course is the same and guests notice the change by the
      // setups in the next offer.
      engine_ = std::make_unique<RallyEngine>(engine_->seed, std::move(setups), stage_, distance_);
    }
  }
  received_[sender] = now();
  peerReady_ = true;
  const bool paused = command->paused;
  remote_[sender] = std::move(*command);
  if (paused) {
    readyPlayers_.erase(sender);
    if (running_) stop();
  } else {
    readyPlayers_.insert(sender);
  }
  // Guests send their keys throughout the race; without this return each message would send out
  // the lobby again.
  if (!changedGarage && readyPlayers_ == readyBefore) return;
  broadcastLobby();
  bump();
}

void RallySession::lobbyBeat() {
  if (mode_ != RallyMode::friendRace || !team_ || !team_->isConnected() || running_) return;
  // The guest repeats its present readiness, so the beat keeps it alive in lobbyHeard_ without
  // changing anything; before the first offer it also serves as the greeting through which
  // applyCommand() can admit the guest.
  if (!isHost()) {
    // Before the host's world comes the host may not know this guest yet.
    if (!peerReady_ || isInLobby()) sendCommand(neutralInput(), !(awaitingHost_ || isLocalRacerReady()), false, false);
    return;
  }
  if (!isInLobby()) return;
  // Only a guest once heard can fall silent; one that never repeats itself stays.
  const double at = now();
  // Collected first, because memberLeft() erases from lobbyHeard_, which the loop is walking. At
  // one beat every two seconds, more than ten seconds means that about five went missing.
  std::vector<std::string> silent;
  for (const auto& [member, heard] : lobbyHeard_) {
    if (at - heard > lobbySilence) silent.push_back(member);
  }
  for (const auto& member : silent) memberLeft(member);
}

void RallySession::applyFrame(const nlohmann::json& payload) {
  if (!team_->fromHost()) return;
  auto frame = decode<RallyFrame>(payload);
  if (!frame || frame->race != race_ || !frame->isValid()) return;
  // Bodies and wheels have to fit the engine's setups, since later code reads both by the same
  // index; a frame that does not fit is dropped before it changes anything.
  if (frame->bodies.size() != engine_->setups.size()) return;
  for (std::size_t i = 0; i < frame->bodies.size(); ++i) {
    if (frame->bodies[i].wheels.size() != static_cast<std::size_t>(engine_->setups[i].wheelCount())) return;
  }
  const bool wasRunning = running_;
  snapshotAt_ = now();
  if (!running_) snapshots_ = {};
  // The time runs on through the countdown: 3 left gives 0, 1 left gives 2, and 5 s into the race
  // gives 8. The bodies are recorded before the next line moves them out.
  snapshots_.record(frame->bodies, frame->elapsed + 3 - frame->countdown, snapshotAt_);
  engine_->bodies = std::move(frame->bodies);
  engine_->elapsed = frame->elapsed;
  engine_->countdown = frame->countdown;
  engine_->finished = frame->finished;
  engine_->winner = frame->winner;
  engine_->events = std::move(frame->events);
  engine_->reactions = std::move(frame->reactions);
  engine_->refreshObjects();
  receivedAt_ = snapshotAt_;
  if (frame->running) {
    // A guest that has not clicked Ready does not start driving because the host did; it keeps
    // taking in the state while standing by.
    if (awaitingHost_ || isLocalRacerReady() || running_) {
      setRunning(true);
      awaitingHost_ = false;
      setNotice({});
    }
  } else {
    setRunning(false);
    if (audio_) audio_->stop();
  }
  claimSalvage();
  bump();
  // A standing guest plays nothing, except for the frame that ends a race it was in, so that the
  // win is still heard.
  if (running_ || (engine_->finished && wasRunning)) updateSound();
  concludeIfFinished();
}

}  // namespace Orvanta
