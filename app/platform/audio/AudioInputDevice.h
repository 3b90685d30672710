#pragma once
// An audio input as the sound server lists it. Plain value; any thread.
#include <QString>

#include <cstdint>

namespace Orvanta {

struct AudioInputDevice {
  // The device's unique id, stable across reconnections.
  QString id;
  std::uint32_t deviceID = 0;
  QString name;

  friend bool operator==(const AudioInputDevice&, const AudioInputDevice&) = default;
};

}  // namespace Orvanta
