#pragma once
// Named game sounds made on first use and kept within a budget of sounds
// and frames, the oldest made going first. A game asks for a cue by name
// ("horn.0", "leg"); the bank makes it with the game's generator once and
// hands back the same sound until it is evicted.
//
// Owner: the game sound object. Thread: main thread only.
// Failures: a generator that returns no sound gives no sound (nothing is
// stored); one sound larger than the frame budget is kept alone.
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/games/sound/GameSoundBuffer.h"

namespace Orvanta {

struct GameSoundBudget {
  std::size_t sounds = 24;
  std::size_t frames = 96'000;
};

class GameSoundBank {
 public:
  using Budget = GameSoundBudget;
  explicit GameSoundBank(Budget budget = {}) : budget_(budget) {}

  // The cached sound, else `make()`'s, stored under `key`.
  GameSound sound(const std::string& key, const std::function<GameSound()>& make);

  bool contains(const std::string& key) const { return sounds_.contains(key); }
  std::size_t count() const { return sounds_.size(); }
  std::size_t cachedFrames() const { return cachedFrames_; }

 private:
  Budget budget_;
  std::map<std::string, GameSound, std::less<>> sounds_;
  std::vector<std::string> order_;
  std::size_t cachedFrames_ = 0;
};

}  // namespace Orvanta
