/*
 * Turns the assistant's arguments into checked values for a game's key pulse: a player number, a
 * set of key codes and a length in seconds. Every reader gives back either its value or the error
 * to answer with, so a command can stop before it touches a game. The key reader asks for the
 * player first, because that number decides which of a key's two codes goes into the set. A
 * separate helper asks for a running game's card to be revealed.
 */
#include "app/commands/audio-game-control/AIGameInputArguments.h"

#include <array>
#include <cmath>
#include <string_view>

#include "app/model/AppModel.h"
#include "app/platform/text/GraphemeText.h"

namespace Orvanta {
namespace gameinputs {

// `first` is the code for player 1 and `second` the one for player 2; gameInputKeys picks between
// them.
struct NamedKey {
  std::string_view name;
  std::uint16_t first;
  std::uint16_t second;
};

constexpr std::array<NamedKey, 9> fighterKeys{{
    {"left", 0, 123},
    {"right", 2, 124},
    {"up", 13, 126},
    {"down", 1, 125},
    {"jump", 49, 44},
    {"attack", 38, 45},
    {"special", 40, 46},
    {"shield", 37, 43},
    {"roll", 15, 47},
}};

// "jump" and "recover" share their codes, so naming both holds a single key.
constexpr std::array<NamedKey, 9> drivingKeys{{
    {"forward", 13, 126},
    {"reverse", 1, 125},
    {"left", 0, 123},
    {"right", 2, 124},
    {"boost", 11, 98},
    {"jump", 49, 96},
    {"recover", 49, 96},
    {"horn", 38, 100},
    {"lights", 4, 97},
}};

AIAppControlError invalidInput(const char* text) { return AIAppControlError::invalid(QString::fromUtf8(text)); }

}  // namespace gameinputs

AIAppControlResult<int> gamePlayerArgument(const AIControlArguments& arguments, bool allowsSecondPlayer) {
  const auto number = optionalNumberArgument("player", arguments);
  if (!number) return std::unexpected(number.error());
  if (!*number) return 1;
  const double value = **number;
  // The bounds are those of a 64-bit integer. 1.5 fails here as no integer, while 3 passes and
  // gets the player error below.
  if (std::trunc(value) != value || value <= -9223372036854775808.0 || value >= 9223372036854775808.0) {
    return std::unexpected(gameinputs::invalidInput("'player' must be an integer"));
  }
  if (value == 1) return 1;
  if (value == 2 && allowsSecondPlayer) return 2;
  return std::unexpected(gameinputs::invalidInput("player 1; player 2 only for local two-player mode"));
}

AIAppControlResult<GameInputKeys> gameInputKeys(const AIControlArguments& arguments, bool driving,
                                                bool allowsSecondPlayer) {
  const auto player = gamePlayerArgument(arguments, allowsSecondPlayer);
  if (!player) return std::unexpected(player.error());
  const auto& table = driving ? gameinputs::drivingKeys : gameinputs::fighterKeys;
  const auto names = optionalArrayArgument("keys", arguments);
  if (!names) return std::unexpected(names.error());
  // The limit is the table's size, nine, and repeated names count towards it. A missing array is
  // refused, but an empty one passes and gives an empty set.
  if (!*names || (*names)->size() > table.size()) {
    return std::unexpected(gameinputs::invalidInput("Supply bounded key names from help"));
  }
  GameInputKeys keys;
  for (const AIJSONValue& name : **names) {
    const gameinputs::NamedKey* found = nullptr;
    if (name.is_string()) {
      const auto& text = name.get_ref<const std::string&>();
      for (const gameinputs::NamedKey& key : table) {
        if (key.name == text) found = &key;
      }
    }
    if (!found) return std::unexpected(gameinputs::invalidInput("Unknown input key"));
    // The set merges repeats. "left" in the fighter table adds 0 for player 1 and 123 for player
    // 2.
    keys.insert(*player == 1 ? found->first : found->second);
  }
  return keys;
}

AIAppControlResult<double> pulseSecondsArgument(const AIControlArguments& arguments) {
  const auto seconds = optionalNumberArgument("seconds", arguments);
  if (!seconds) return std::unexpected(seconds.error());
  if (!*seconds) return std::unexpected(gameinputs::invalidInput("Supply seconds 0.05...3"));
  if (**seconds < 0.05 || **seconds > 3.0) return std::unexpected(gameinputs::invalidInput("seconds must be 0.05...3.0"));
  return **seconds;
}

AIAppControlError invalidWordError(const char* key, const QString& text) {
  return AIAppControlError::invalid(QStringLiteral("Invalid %1: %2").arg(QString::fromUtf8(key), text.trimmed()));
}

void revealRunningGame(AppModel& model, DesktopModule module) {
  // An expanded or full-desktop game needs no scrolling, and a hidden module is left hidden: no
  // signal goes out for it.
  if (model.isModuleExpanded(module) || model.fullDesktopModule() == module) return;
  if (model.isModuleVisible(module)) Q_EMIT model.desktopModuleRevealRequested(module);
}

}  // namespace Orvanta
