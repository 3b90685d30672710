#pragma once
// The requests a socket server handed over that have no answer yet, so that
// access which ends answers each at once instead of leaving it to the
// connection's time limit. The socket's thread adds; the main thread answers,
// each request exactly once.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

#include "app/agent-access/capabilities/OrvanCapabilitySocket.h"

namespace Orvanta {

class OrvanOwedAnswers {
 public:
  std::uint64_t add(AIJSONValue id, OrvanCapabilitySocket::Responder respond) {
    std::lock_guard lock(mutex_);
    owed_.emplace(++next_, Owed{std::move(id), std::move(respond)});
    return next_;
  }

  // Responders run outside the lock: they take the server's own.
  void answer(std::uint64_t key, AIJSONValue reply) {
    std::optional<Owed> taken;
    {
      std::lock_guard lock(mutex_);
      const auto found = owed_.find(key);
      if (found == owed_.end()) return;  // refused already
      taken = std::move(found->second);
      owed_.erase(found);
    }
    taken->respond(std::move(reply));
  }

  // Answers every request still owed with the refusal made for its id.
  void refuseAll(const std::function<AIJSONValue(const AIJSONValue& id)>& refusal) {
    std::map<std::uint64_t, Owed> taken;
    {
      std::lock_guard lock(mutex_);
      taken.swap(owed_);
    }
    for (auto& [key, each] : taken) each.respond(refusal(each.id));
  }

  std::size_t count() const {
    std::lock_guard lock(mutex_);
    return owed_.size();
  }

 private:
  struct Owed {
    AIJSONValue id;
    OrvanCapabilitySocket::Responder respond;
  };
  mutable std::mutex mutex_;
  std::map<std::uint64_t, Owed> owed_;
  std::uint64_t next_ = 0;
};

}  // namespace Orvanta
