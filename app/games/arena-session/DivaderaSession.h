#pragma once
// The one arena session of the desktop: the play mode (against computer
// fighters, two players at one keyboard, or an online duel through the game
// relay), the next match's stage, heroes and computer count, the match
// itself advanced in fixed 1/120 s steps from the views' frame clock, the
// result and the one-line notice, the sound cues of new effects, and the
// online exchange: the host runs the engine and sends its states, the guest
// sends its controls with running press counters and draws the host's
// states 0.1 s late, blended. Peers' messages are decoded strictly and
// checked before they change anything; only the room member pinned as the
// peer is heard.
//
// Owner: the application model. Thread: main thread only; the relay's
// handlers run on it. Failures: operations that do not apply return
// quietly; the user learns why through `notice`.
#include <QObject>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/interfaces/games/DivaderaSessionControlling.h"
#include "app/games/arena-engine/DivaderaMessages.h"
#include "app/games/arena-session/DivaderaCues.h"
#include "app/games/arena-session/DivaderaGuestFrames.h"
#include "app/games/arena-session/DivaderaKeys.h"
#include "app/games/relay/GameRelayLink.h"
#include "app/platform/clocks/ClockTicks.h"

namespace Orvanta {

class Clock;

enum class DivaderaMode { computer, local, online };
std::string_view rawValue(DivaderaMode mode);
// The hero's display name: "Kitsu", "Luma", "Bolt", "Moss".
QString heroName(Arena::DivaderaHero hero);

class DivaderaSession final : public QObject, public DivaderaSessionControlling {
  Q_OBJECT

 public:
  using Keys = Arena::DivaderaKeys;
  using CuePlayerMaker = std::function<std::unique_ptr<Arena::DivaderaCuePlayer>()>;

  static constexpr double silenceLimit = 3.0;

  // `team` is the relay client (never replaced); `makeCuePlayer` makes the
  // sound player on the first cue (none: the match is silent).
  DivaderaSession(std::shared_ptr<Clock> clock, std::unique_ptr<GameRelayLink> team,
                  CuePlayerMaker makeCuePlayer = {});
  ~DivaderaSession() override;

  // Observed state.
  DivaderaMode mode() const { return mode_; }
  Arena::DivaderaStage stage() const { return stage_; }
  Arena::DivaderaHero hero() const { return hero_; }
  Arena::DivaderaHero secondHero() const { return secondHero_; }
  int computers() const { return computers_; }
  bool running() const { return running_; }
  bool muted() const { return muted_; }
  const QString& notice() const { return notice_; }
  bool peerReady() const { return peerReady_; }
  bool ready() const { return ready_; }
  std::int64_t revision() const { return revision_; }

  // Stored for the next match (muted: for the next cue).
  void setStage(Arena::DivaderaStage stage);
  void setHero(Arena::DivaderaHero hero);
  void setSecondHero(Arena::DivaderaHero hero);
  void setComputers(int computers);
  void setMuted(bool muted);

  bool isGuest() const;
  // The fighter this side plays: 1 for an online guest, else 0.
  int localFighterIndex() const { return isGuest() ? 1 : 0; }
  bool canStart() const;
  bool canPlay() const;
  // The engine to draw this frame; valid until the next call or change.
  const Arena::DivaderaEngine& presentedEngine();
  // "<hero's name> wins!" for a fighter of the engine.
  QString resultText(int fighter) const;

  void choose(DivaderaMode mode);
  void newMatch();
  void start();
  void stop();
  // One frame: `keys` held now, `now` the system uptime in seconds.
  void tick(const Keys& keys, double now);
  void host();
  void join(const QString& text);
  void toggleReady();
  void leaveOnline();

  // The assistant's timed key presses; any held key of the user drops them.
  // Holding takes the keys for a new owner: the generation it returns.
  const Keys& aiKeys() const { return aiKeys_; }
  std::int64_t holdAIKeys(Keys keys) {
    aiKeys_ = std::move(keys);
    return ++aiInputGeneration_;
  }
  std::int64_t aiInputGeneration() const { return aiInputGeneration_; }
  // Which of the arena's surfaces drives the clock; the views set it.
  std::optional<KestrelwoodCore::UUID> renderOwner;
  // The assistant's start: until the match stops, the session ticks it on
  // its own clock every 1/30 s whenever no surface drives it.
  void runWithoutView();

  const Arena::DivaderaEngine& engine() const { return engine_; }
  const GameRelayLink& team() const { return *team_; }
  std::int64_t lastEffect() const { return lastEffect_; }
  std::size_t heldFrames() const { return frames_.size(); }

  // The relay's callbacks (installed at construction; public for the tests).
  void peerJoined(const std::string& member);
  void peerLeft(const std::string& member);
  void receive(const std::string& type, const nlohmann::json& payload);
  void relayClosed();

 Q_SIGNALS:
  void modeChanged();
  void stageChanged();
  void heroChanged();
  void secondHeroChanged();
  void computersChanged();
  void runningChanged();
  void mutedChanged();
  void noticeChanged();
  void peerReadyChanged();
  void readyChanged();
  void revisionChanged();
  // The relay's status line, invitation or busy flag.
  void teamChanged();

 private:
  std::vector<Arena::DivaderaHero> roster() const;
  void resetLinkState();
  void publish(double now);
  void playCues();
  void bump();
  void send(std::string_view type, const nlohmann::ordered_json& payload, bool realtime);
  void sendFrame(bool running, bool realtime);
  void setMode(DivaderaMode mode);
  void setRunning(bool running);
  void setNotice(QString text);
  void setPeerReady(bool ready);
  void setReady(bool ready);
  void showResult();
  double now() const;

  void applyWorld(const nlohmann::json& payload, double now);
  void applyFrame(const nlohmann::json& payload, double now);
  void applyControls(const nlohmann::json& payload, double now);
  void applyCommand(const nlohmann::json& payload, double now);

  std::shared_ptr<Clock> clock_;
  std::unique_ptr<GameRelayLink> team_;
  CuePlayerMaker makeCuePlayer_;

  Arena::DivaderaEngine engine_;
  Arena::DivaderaEngine presented_;
  double publishedAt_ = -1.0;
  DivaderaMode mode_ = DivaderaMode::computer;
  Arena::DivaderaStage stage_ = Arena::DivaderaStage::shrine;
  Arena::DivaderaHero hero_ = Arena::DivaderaHero::fox;
  Arena::DivaderaHero secondHero_ = Arena::DivaderaHero::robot;
  int computers_ = 1;
  bool running_ = false;
  bool muted_ = false;
  QString notice_;
  bool peerReady_ = false;
  bool ready_ = false;
  std::int64_t revision_ = 0;
  Keys aiKeys_;
  std::int64_t aiInputGeneration_ = 0;
  std::unique_ptr<Arena::DivaderaCuePlayer> audio_;
  Arena::DivaderaRemoteControls remote_;
  Arena::DivaderaPressCounter presses_;
  double remoteAt_ = 0;
  double lastTick_ = 0;
  double accumulator_ = 0;
  std::int64_t lastEffect_ = 0;
  std::vector<Arena::DivaderaTimedState> frames_;
  // The guest's hero is taken from "ready" only until the match first runs.
  // The host hears only the member that joined first; a guest only the
  // room's host as the relay names it.
  std::string peerMember_;
  double helloAnsweredAt_ = -1;
  ClockTicks ownTicks_;
};

}  // namespace Orvanta
