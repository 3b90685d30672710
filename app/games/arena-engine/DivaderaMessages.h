#pragma once
// What crosses the relay during an online match besides the snapshot: the
// guest's controls with running press counters, the host's frames and the
// guest's commands, with their JSON forms; and the checks and counters both
// sides run on them. A press travels as a rising counter, so it survives
// dropped realtime messages without acknowledgement.
//
// Plain values; any thread.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/games/arena-engine/DivaderaEngine.h"

namespace Orvanta::Arena {

inline constexpr std::string_view divaderaGameID = "divaderaArena.v5";
inline constexpr std::int64_t maximumPressCount = 1'000'000;

// Relay type "player", guest to host. Lengths are checked by the host, not
// by decoding, so a wrong count is refused whole like any other bad value.
struct DivaderaControls {
  KestrelwoodCore::UUID match;
  DivaderaInput input;
  std::vector<std::int64_t> presses;  // jump, attack, special, roll
  std::vector<DivaderaAim> aims;      // latest attack press, latest special press
  friend bool operator==(const DivaderaControls&, const DivaderaControls&) = default;
};

// Relay type "snapshot", host to guest.
struct DivaderaFrame {
  DivaderaSnapshot state;
  bool running = false;
  friend bool operator==(const DivaderaFrame&, const DivaderaFrame&) = default;
};

// Relay type "action", guest to host: "hello", "ready", "unready", "pause".
struct DivaderaCommand {
  KestrelwoodCore::UUID match;
  std::string name;
  std::optional<DivaderaHero> hero;
  friend bool operator==(const DivaderaCommand&, const DivaderaCommand&) = default;
};

nlohmann::ordered_json encode(const DivaderaControls& value);
nlohmann::ordered_json encode(const DivaderaFrame& value);
nlohmann::ordered_json encode(const DivaderaCommand& value);

// A host state the guest may show: plausible, of its match and not older
// than what it shows (an equal elapsed time is accepted).
bool acceptsFrame(const DivaderaEngine& engine, const DivaderaFrame& frame);

// The guest's side: counts presses of its held controls frame by frame.
struct DivaderaPressCounter {
  std::array<std::int64_t, 4> presses{};
  std::array<DivaderaAim, 2> pressAims{DivaderaAim::neutral, DivaderaAim::neutral};
  DivaderaInput lastControl;

  // The controls to send for this frame's held input (aims are dropped).
  DivaderaControls record(const KestrelwoodCore::UUID& match, DivaderaInput held);
};

// The host's side: the guest's latest controls and the presses the engine
// has not seen yet.
struct DivaderaRemoteControls {
  std::array<std::int64_t, 4> received{};
  std::array<bool, 4> pending{};
  DivaderaInput remote;
  std::array<DivaderaAim, 2> remoteAims{DivaderaAim::neutral, DivaderaAim::neutral};

  // False, changing nothing, for controls out of range, of another match or
  // older than the last accepted ones.
  bool accept(const DivaderaControls& controls, const KestrelwoodCore::UUID& match);
  // The guest's input for a step; the frame's first step also turns the
  // pending presses on, clearing them in the fighter's previous input so the
  // engine sees each once.
  DivaderaInput input(bool firstStepOfFrame, DivaderaFighter& fighter);
};

}  // namespace Orvanta::Arena
