// The system-audio tap's failure texts and its idle stop.
#include <gtest/gtest.h>

#include "app/platform/audio/SystemAudioTap.h"

namespace {

using namespace Orvanta;

TEST(SystemAudioTapError, Messages) {
  using Kind = SystemAudioTapError::Kind;
  EXPECT_EQ(message({Kind::failed, "record the default output's monitor", 1, "Access denied"}),
            "System audio recording permission was not granted.");
  EXPECT_EQ(message({Kind::failed, "record the default output's monitor", 5, "No such entity"}),
            "Orvanta could not record the default output's monitor (sound server error: No such entity).");
  EXPECT_EQ(message({Kind::unsupportedFormat, "read the system-audio format", 0, {}}),
            "The audio capture uses an unsupported PCM format.");
}

TEST(SystemAudioTap, StopBeforeAnyStartDoesNothing) {
  SystemAudioTap tap({}, {});
  tap.stop();
  tap.stop();
  EXPECT_FALSE(tap.isRunning());
}

}  // namespace
