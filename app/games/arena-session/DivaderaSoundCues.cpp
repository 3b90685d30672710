/*
 * Adapts RallyAudio to the arena's cue player interface: the factory passes the clock to a
 * file-private adapter, which forwards cues and stops to the RallyAudio it owns.
 */
#include "app/games/arena-session/DivaderaSoundCues.h"

#include <string>

#include "app/games/sound/RallyAudio.h"

namespace Orvanta {

namespace {

class RallyAudioCuePlayer final : public Arena::DivaderaCuePlayer {
 public:
  explicit RallyAudioCuePlayer(std::shared_ptr<Clock> clock) : audio_(std::move(clock)) {}
  void play(std::string_view name, bool variant, float intensity, float pan) override {
    // The flag becomes a number, false 0 and true 1; intensity and pan pass through unscaled and
    // unclamped.
    audio_.playNamed(std::string(name), variant ? 1 : 0, intensity, pan);
  }
  void stop() override { audio_.stop(); }

 private:
  RallyAudio audio_;
};

}  // namespace

std::unique_ptr<Arena::DivaderaCuePlayer> makeDivaderaCuePlayer(std::shared_ptr<Clock> clock) {
  return std::make_unique<RallyAudioCuePlayer>(std::move(clock));
}

}  // namespace Orvanta
