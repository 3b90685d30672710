#pragma once
// One rally race module: its mode (computer racers, two players at one
// keyboard, or a friend race through the game relay), the player's two
// vehicles, locker, profile and view settings, the lobby, the running race
// engine and what keeps a friend race in step. The host (or the only side)
// runs the engine; a guest sends its driver's controls and draws the host's
// frames through the snapshot buffer. Peers' messages are decoded and
// checked before use; one that fails changes nothing.
//
// Keys are the platform's virtual key codes the views hand over (W 13, S 1,
// A 0, D 2, B 11, H 4, J 38, space 49; arrows 123...126, F5 96, F6 97, F7 98,
// F8 100).
//
// Owner: the application model (or a created racing engine). Thread: main
// thread only. Failures: refused operations return quietly; the user learns
// why through `notice` where there is something to fix.
#include <QObject>

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/interfaces/games/RallySessionControlling.h"
#include "app/games/rally-engine/RallySnapshots.h"
#include "app/games/rally-session/RallyWire.h"
#include "app/games/relay/GameRelayLink.h"
#include "app/platform/clocks/ClockTicks.h"
#include "core/TemperatureSample.h"

namespace Orvanta::Rally {
class RallyEngine;
}

namespace Orvanta {

// Why a view stopped the race: a start is told why it did not last.
enum class RallyStopCause { none, thermalPressure, inactiveWindow, notInView, systemPause };

class Clock;
class RallyAudio;
class UserDefaults;

enum class RallyMode { computer, local, friendRace };
QString rallyModeLabel(RallyMode mode);
std::optional<RallyMode> rallyModeFromLabel(const QString& label);

class RallySession final : public QObject, public RallySessionControlling {
  Q_OBJECT

 public:
  using Profile = Rally::RallyProfile;
  using Keys = std::set<std::uint16_t>;

  // `team` is the relay client; none (or networking not allowed) gives a
  // session that never goes online. `seeds` draws a race's course seed.
  RallySession(UserDefaults& defaults, RallySessionOptions options, std::shared_ptr<Clock> clock,
               std::unique_ptr<GameRelayLink> team, std::function<std::int64_t()> seeds = {});
  ~RallySession() override;

  // Settings and state the views read.
  RallyMode mode() const { return mode_; }
  const Rally::RallySetup& setup() const { return setup_; }
  const Rally::RallySetup& secondSetup() const { return secondSetup_; }
  const std::vector<Rally::RallyPart>& inventory() const { return inventory_; }
  const Profile& profile() const { return profile_; }
  Rally::RallyStage stage() const { return stage_; }
  double distance() const { return distance_; }
  int npcCount() const { return npcCount_; }
  bool muted() const { return muted_; }
  bool hoodView() const { return hoodView_; }
  bool running() const { return running_; }
  int revision() const { return revision_; }
  const QString& notice() const { return notice_; }
  const QString& salvageNotice() const { return salvageNotice_; }
  double salvageNoticeUntil() const { return salvageNoticeUntil_; }
  bool peerReady() const { return peerReady_; }
  const std::vector<std::string>& members() const { return members_; }
  const std::vector<Profile>& profiles() const { return profiles_; }
  const std::set<std::string>& readyPlayers() const { return readyPlayers_; }
  const Rally::RallyEngine& engine() const { return *engine_; }
  const KestrelwoodCore::UUID& race() const { return race_; }
  bool persistsSettings() const { return persistsSettings_; }
  bool allowsNetworking() const { return allowsNetworking_; }
  std::optional<std::int64_t> worldSeed() const { return worldSeed_; }
  void setWorldSeed(std::optional<std::int64_t> seed) { worldSeed_ = seed; }

  bool isInLobby() const;
  bool canEditLobby() const;
  bool canStart() const;
  bool isHost() const;
  int humanRacerCount() const;
  int localRacerIndex() const;
  bool isLocalRacerReady() const;
  bool isSpectating() const;
  bool hasSingleDriver() const;
  int viewedRacerIndex() const;
  std::vector<Rally::RallyBody> displayedBodies() const;
  QString winnerText(int index) const;

  // Settings.
  void setMode(RallyMode mode);  // then applyMode()
  void setMuted(bool muted);
  void setHoodView(bool hoodView);
  void setNPCCount(int count);
  void setLandscape(Rally::RallyStage stage);
  // The distance sliders' value, metres (the next lobby refresh takes it).
  void setDistance(double metres) {
    if (!std::isfinite(metres) || metres == distance_) return;
    distance_ = metres;
    Q_EMIT changed();
  }

  // Lobby and race start.
  void applyMode();
  void refreshLobby();
  bool shareSetup();
  // The picked file's bytes (the view reads them off the main thread).
  void importThumbnail(const std::optional<QByteArray>& bytes);
  // The garage's writes, straight into the session (saved by shareSetup):
  // a local driver's whole setup, the profile's name (cleaned) and the
  // thumbnail's removal.
  void setSetup(const Rally::RallySetup& setup, bool second);
  void setProfileName(const QString& name);
  void removeThumbnail();
  // Opens the installed file chooser; the picked file is read off the main
  // thread (bounded) and imported. A cancelled chooser changes nothing.
  void chooseThumbnail();
  using ThumbnailChooser = std::function<void(std::function<void(const QString& path)> completion)>;
  // Installed by the views at start (the session has no widgets).
  static void setThumbnailChooser(ThumbnailChooser chooser);
  void equip(const Rally::RallyPart& part, bool second);
  void unequip(Rally::RallyPartSlot slot, bool second);
  void discard(const Rally::RallyPart& part);
  void hostFriendRace();
  void joinFriendRace(const QString& link);
  void leaveFriendRace();
  void markReady();
  void withdrawReady();
  void startCountdown();
  // `cause` is the view's reason, kept until the next start.
  void stop(RallyStopCause cause = RallyStopCause::none);
  RallyStopCause stopCause() const { return stopCause_; }

  // The race tick (every 1/30 s while running) and single presses.
  void step(const Keys& keys);
  void pressKey(std::uint16_t key);
  void cycleSpectator(int direction);
  // The assistant's timed key presses; any held key of the user or a stop
  // drops them. Holding takes the keys for a new owner: the generation it returns.
  const Keys& aiKeys() const { return aiKeys_; }
  std::int64_t holdAIKeys(Keys keys) {
    aiKeys_ = std::move(keys);
    return ++aiInputGeneration_;
  }
  std::int64_t aiInputGeneration() const { return aiInputGeneration_; }
  // Set while a race canvas drives the tick.
  bool drivenByView = false;
  // The assistant's start: until the race stops, the session ticks it on its
  // own clock every 1/30 s whenever no canvas drives it.
  void runWithoutView();
  Rally::RallyInput input(bool secondRacer, const Keys& keys) const;

  // Garage.
  bool garageEditable() const { return garageEditAllowed(); }
  void setProfile(Profile profile);
  bool validateGarage();
  void saveSettings();
  void claimSalvage();

  // Hooks of created racing engines.
  std::function<bool()> beforeStart;
  // The system's thermal state: no race starts under serious or critical pressure.
  std::function<KestrelwoodCore::SystemThermalState()> thermalState;
  std::function<void()> onStart;
  std::function<void()> onProgress;
  std::function<void()> onReset;
  void completeObjective(bool success);

  // The relay's callbacks (installed at construction; public for the tests).
  void memberJoined(const std::string& id);
  void memberLeft(const std::string& id);
  void handleMessage(const std::string& type, const nlohmann::json& payload);
  void connectionEnded();

  GameRelayLink* team() const { return team_.get(); }

  // The race's sound: every new engine event once, placed from the viewed
  // racer, and the viewed car's motor and the loudest boost while driving.
  // The race tick and a guest's applied frames call it.
  void updateSound();
  // None until the first sound.
  const RallyAudio* audio() const { return audio_.get(); }
  std::int64_t heardEventID() const { return heard_; }
  // How the sound is made on first need (the sound server's by default).
  void setAudioFactory(std::function<std::unique_ptr<RallyAudio>()> factory) { makeAudio_ = std::move(factory); }

 Q_SIGNALS:
  // After every change the views show.
  void changed();

 private:
  void resetRace(std::vector<Rally::RallySetup> setups);
  void broadcastLobby();
  void broadcastFrame(bool realtime);
  void concludeIfFinished();
  void addComputerRacers(std::vector<Rally::RallySetup>& setups);
  void sendCommand(const Rally::RallyInput& input, bool paused, bool withGarage, bool realtime);
  void send(std::string_view type, const nlohmann::ordered_json& payload, bool realtime);
  bool garageEditAllowed() const;
  void loadSettings();
  bool loadLocker();
  bool keepUnreadable(const QString& key, const QString& reason);
  void bump();
  void setNotice(QString text);
  void setRunning(bool running);
  std::string localMemberID() const;
  double now() const;

  void applyOffer(const nlohmann::json& payload);
  void applyCommand(const nlohmann::json& payload);
  // Into the host's lobby, where it has room; true for a member already in.
  bool admit(const std::string& id);
  void lobbyBeat();
  void applyFrame(const nlohmann::json& payload);

  UserDefaults& defaults_;
  const bool persistsSettings_;
  const bool allowsNetworking_;
  std::shared_ptr<Clock> clock_;
  std::unique_ptr<GameRelayLink> team_;
  std::function<std::int64_t()> seeds_;

  RallyMode mode_ = RallyMode::computer;
  std::optional<std::int64_t> worldSeed_;
  Rally::RallySetup setup_;
  Rally::RallySetup secondSetup_;
  std::vector<Rally::RallyPart> inventory_;
  // False while a stored locker that could not be read (nor kept aside) is
  // still stored: nothing writes over it.
  bool lockerLoaded_ = true;
  QString salvageNotice_;
  std::set<std::string> claimed_;
  double salvageNoticeUntil_ = 0;
  Profile profile_{QStringLiteral("Driver"), std::nullopt};
  Rally::RallyStage stage_ = Rally::RallyStage::desert;
  double distance_ = 2000;
  int npcCount_ = 1;
  std::optional<int> spectatorTarget_;
  bool muted_ = false;
  bool hoodView_ = false;
  bool running_ = false;
  RallyStopCause stopCause_ = RallyStopCause::none;
  int revision_ = 0;
  QString notice_;
  bool peerReady_ = false;
  std::vector<std::string> members_{"host", "npc:0"};
  std::vector<Profile> profiles_;
  std::set<std::string> readyPlayers_;
  std::unique_ptr<Rally::RallyEngine> engine_;
  KestrelwoodCore::UUID race_ = KestrelwoodCore::UUID::random();
  std::map<std::string, Rally::RallyCommand> remote_;
  std::map<std::string, double> received_;
  std::set<std::string> connectedMembers_;
  // Those whose "joined" the host heard and turned away.
  std::set<std::string> turnedAway_;
  std::int64_t ticks_ = 0;
  std::int64_t action_ = 0, lights_ = 0, horn_ = 0;
  std::int64_t secondAction_ = 0, secondLights_ = 0, secondHorn_ = 0;
  Keys aiKeys_;
  std::int64_t aiInputGeneration_ = 0;
  Rally::RallySnapshots snapshots_;
  double snapshotAt_ = 0;
  double receivedAt_ = 0;
  double startedAt_ = 0;
  bool awaitingHost_ = false;
  ClockTicks ownTicks_;
  // A friend lobby outlives a lost "joined" or "left": a guest repeats its
  // state, and the host lets go of a guest that has gone quiet.
  ClockTicks lobbyBeat_;
  std::map<std::string, double> lobbyHeard_;
  std::function<std::unique_ptr<RallyAudio>()> makeAudio_;
  std::unique_ptr<RallyAudio> audio_;
  std::int64_t heard_ = 0;
};

}  // namespace Orvanta
