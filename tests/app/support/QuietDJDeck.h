/*
 * Fixed answers stand behind this whole deck: it holds no state, so nothing a command passes in
 * shows up in a later read. The answers agree with one another on an empty deck: no track, no
 * title, zero times, not playing. A fake that needs a read to follow a command has to override
 * both sides.
 */
#pragma once
// A DJ deck for suites that ignores every command and reads as a deck with
// nothing loaded; fakes override the reads they set and the commands they
// note.
#include "app/interfaces/audio/DJDeckControlling.h"

namespace OrvantaTest {

struct QuietDJDeck : Orvanta::DJDeckControlling {
  bool hasTrack() const override { return false; }
  std::optional<QString> trackTitle() const override { return std::nullopt; }
  double livePlaybackTime() const override { return 0; }
  double currentTime() const override { return 0; }
  double duration() const override { return 0; }
  bool isPlaying() const override { return false; }
  bool isScratching() const override { return false; }
  std::optional<double> detectedBPM() const override { return std::nullopt; }
  // Stays 1 even after setPlaybackRate(2), because the setter drops its argument.
  double playbackRate() const override { return 1; }
  std::vector<double> snareTimes() const override { return {}; }
  bool isLowPassEnabled() const override { return false; }
  double highPassFilterAmount() const override { return 0; }
  Orvanta::DJDeckTrackAnalysis trackAnalysis() const override { return {}; }
  void play() override {}
  void pause() override {}
  void togglePlayback() override {}
  void seek(double) override {}
  void setPlaybackRate(double) override {}
  void setOutputGain(double) override {}
  double outputGain() const override { return 1; }
  void setHighPassFilterAmount(double) override {}
  void setLowPassEnabled(bool) override {}
  void beginScratch(double) override {}
  void updateScratch(double, double, double) override {}
  void endScratch() override {}
  // Empty braces build a std::expected that holds success, so the caller sees no error for any URL
  // while hasTrack() still answers false.
  std::expected<void, QString> load(const QUrl&) override { return {}; }
  void unload() override {}
  std::optional<Orvanta::DJDeckRestartState> restartState() const override { return std::nullopt; }
  void stopForTermination() override {}
};

}  // namespace OrvantaTest
