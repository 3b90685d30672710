#pragma once
// An in-process relay room for rally sessions: each link is one member; a
// send is queued and delivered to every other member when the test pumps,
// with the sender's member id, as the relay does; each guest's invitation
// names the host (the last link made as host).
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/games/relay/GameRelayLink.h"
#include "core/JSONWriter.h"

namespace OrvantaTest {

class RallyRoom {
 public:
  class Link final : public Orvanta::GameRelayLink {
   public:
    Link(RallyRoom& room, std::string id, bool host) : room_(room), id_(std::move(id)), host_(host) {}
    void configure(std::string gameID, double) override { game = std::move(gameID); }
    void setHandlers(Handlers handlers) override { handlers_ = std::move(handlers); }
    bool isHost() const override { return host_; }
    bool isConnected() const override { return connected && ready; }
    bool hasRoom() const override { return connected; }
    std::string participantID() const override { return id_; }
    std::string sender() const override { return sender_; }
    std::string hostMember() const override { return room_.linkNamesHost || host_ ? room_.host_ : std::string(); }
    std::string statusText() const override { return {}; }
    std::optional<std::string> invitationLink() const override { return std::nullopt; }
    bool isBusy() const override { return false; }
    bool readsInvitation(std::string_view text) const override { return text.starts_with("https://"); }
    void send(std::string_view type, const nlohmann::ordered_json& payload, bool realtime) override {
      if (!connected) return;
      auto text = KestrelwoodCore::writeJSON(payload);
      if (!text) return;
      ++sent;
      room_.queue_.push_back({id_, std::string(type), *text, realtime});
    }
    void createInvitation() override { connected = true; }
    void join(std::string_view link) override {
      if (!readsInvitation(link)) return;
      connected = true;
      if (handlers_.changed) handlers_.changed();
    }
    void leave() override { connected = false; }

    // What the relay would deliver to this member.
    void deliver(const std::string& from, const std::string& type, const std::string& text) {
      auto json = KestrelwoodCore::parseJSON(text);
      if (!json || !handlers_.message) return;
      sender_ = from;
      handlers_.message(type, *json);
      sender_.clear();
    }
    void joined(const std::string& member) {
      if (handlers_.memberJoined) handlers_.memberJoined(member);
    }
    void left(const std::string& member) {
      if (handlers_.memberLeft) handlers_.memberLeft(member);
    }

    std::string game;
    bool connected = true;
    // Off: in the room, but the relay's "ready" has not come yet.
    bool ready = true;
    int sent = 0;

   private:
    RallyRoom& room_;
    std::string id_;
    bool host_;
    std::string sender_;
    Handlers handlers_;
  };

  struct Envelope {
    std::string from, type, text;
    bool realtime = false;
  };

  // Off: the guests' link names no host (one from before the naming).
  bool linkNamesHost = true;

  std::unique_ptr<Link> link(std::string id, bool host) {
    if (host) host_ = id;
    auto made = std::make_unique<Link>(*this, std::move(id), host);
    links_.push_back(made.get());
    return made;
  }
  void forget(const Link* link) { std::erase(links_, link); }

  // Delivers until the room is quiet (bounded, so a feedback loop fails the test instead of hanging).
  int pump(int limit = 10'000) {
    int delivered = 0;
    while (!queue_.empty() && delivered < limit) {
      auto envelope = queue_.front();
      queue_.pop_front();
      for (auto* link : std::vector<Link*>(links_)) {
        if (link->participantID() != envelope.from && link->connected) link->deliver(envelope.from, envelope.type, envelope.text);
      }
      ++delivered;
    }
    return delivered;
  }
  void drop() { queue_.clear(); }
  const std::deque<Envelope>& queued() const { return queue_; }

 private:
  std::vector<Link*> links_;
  std::deque<Envelope> queue_;
  // The relay's member id of the host, as it names it to every member.
  std::string host_;
};

}  // namespace OrvantaTest
