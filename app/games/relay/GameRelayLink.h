#pragma once
// A game's view of the relay room it plays in: who this side is (host or a
// guest's participant id), whether a room is connected, fire-and-forget
// game messages with realtime pacing, and the room's events. The rally and
// the arena sessions talk to their peers only through this.
//
// Owner: the game session that makes it. Thread: main thread only; the
// handlers run on it. Failures: a send without a connected room, one that
// cannot be encoded or one over the frame limit is dropped silently; room
// errors reach the user through the client's own status text.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace Orvanta {

class GameRelayLink {
 public:
  struct Handlers {
    std::function<void(const std::string& member)> memberJoined{};
    std::function<void(const std::string& member)> memberLeft{};
    // A message of this link's game; `sender()` names its member meanwhile.
    std::function<void(const std::string& type, const nlohmann::json& payload)> message{};
    // This guest's connection to the room ended.
    std::function<void()> left{};
    // The status text, the invitation or the busy flag changed.
    std::function<void()> changed{};
    // Any "joined" or "left" of the relay, after the member handler and also
    // when the relay named no member.
    std::function<void()> joined{};
    std::function<void()> peerLeft{};
  };

  virtual ~GameRelayLink() = default;

  virtual void configure(std::string gameID, double realtimeInterval) = 0;
  virtual void setHandlers(Handlers handlers) = 0;

  virtual bool isHost() const = 0;
  virtual bool isConnected() const = 0;
  // A room connection exists: from room creation on the host and from the
  // accepted link on a guest, before the relay lets this side in.
  virtual bool hasRoom() const { return isConnected(); }
  virtual std::string participantID() const = 0;
  // The relay's member id of the message being delivered; empty otherwise.
  virtual std::string sender() const = 0;
  // The relay's member id of the room's host: this side's own on the host,
  // the one the host's invitation link names on a guest; empty on a guest
  // whose link names none, which then follows no one.
  virtual std::string hostMember() const = 0;
  // The message being delivered comes from the room's host, as the relay
  // names its sender; who spoke first counts for nothing.
  bool fromHost() const {
    const std::string from = sender();
    return !from.empty() && from == hostMember();
  }
  // What the views show of the room: the client's status line, the host's
  // link once a room exists, and whether a room is being made or joined.
  virtual std::string statusText() const = 0;
  virtual std::optional<std::string> invitationLink() const = 0;
  virtual bool isBusy() const = 0;
  // Whether pasted text is a complete invitation to this relay; changes nothing.
  virtual bool readsInvitation(std::string_view text) const = 0;

  // A realtime send is dropped while the previous one is in flight or
  // sooner than the interval after it; other sends are never paced.
  virtual void send(std::string_view type, const nlohmann::ordered_json& payload, bool realtime) = 0;

  virtual void createInvitation() = 0;
  virtual void join(std::string_view link) = 0;
  virtual void leave() = 0;
};

}  // namespace Orvanta
