#pragma once
// One decoded track held whole in memory: planar float samples at the file's
// own rate. Made off the audio thread and never written afterwards, so the
// renderer and the analysis read it from any thread.
#include <cstddef>
#include <vector>

namespace Orvanta {

struct DJDeckPCM {
  int sampleRate = 0;
  // One array per channel, all of `frameCount` samples.
  std::vector<std::vector<float>> channels;

  std::size_t frameCount() const { return channels.empty() ? 0 : channels.front().size(); }
  int channelCount() const { return static_cast<int>(channels.size()); }
  double duration() const { return sampleRate > 0 ? static_cast<double>(frameCount()) / sampleRate : 0.0; }
};

}  // namespace Orvanta
