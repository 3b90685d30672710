/*
 * Looks a sound up by key and, on a miss, makes it and evicts in insertion order until it fits; a
 * hit does not renew a sound's place.
 */
#include "app/games/sound/GameSoundBank.h"

namespace Orvanta {

GameSound GameSoundBank::sound(const std::string& key, const std::function<GameSound()>& make) {
  if (const auto found = sounds_.find(key); found != sounds_.end()) return found->second;
  GameSound made = make ? make() : nullptr;
  if (!made) return nullptr;
  const std::size_t frames = made->frameLength();
  // With 96,000 frames allowed and 10,000 arriving, eviction runs until at most 86,000 remain.
  while (!order_.empty() && (cachedFrames_ + frames > budget_.frames || sounds_.size() >= budget_.sounds)) {
    const std::string oldest = std::move(order_.front());
    order_.erase(order_.begin());
    if (const auto found = sounds_.find(oldest); found != sounds_.end()) {
      cachedFrames_ -= found->second->frameLength();
      sounds_.erase(found);
    }
  }
  sounds_.emplace(key, made);
  order_.push_back(key);
  cachedFrames_ += frames;
  return made;
}

}  // namespace Orvanta
