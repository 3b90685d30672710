/*
 * Simulates a DJ deck without audio or a timer. The playhead is worked out when asked: position_
 * is where it stood at clock reading anchor_, and a playing deck adds the time since then
 * multiplied by rate_. Calls that start, stop, move or change the speed therefore set position_,
 * anchor_ or both anew. Tests set up the deck by writing its public fields, and read back `calls`
 * and the stored values.
 */
#pragma once
// A deck whose playhead runs on the test's manual clock while it plays, and
// which records the calls the mixer makes.
#include <algorithm>
#include <string>
#include <vector>

#include "app/interfaces/audio/DJDeckControlling.h"
#include "app/model/keepawake/KeepAwakeFixture.h"

namespace OrvantaTest {

class FakeDeck final : public Orvanta::DJDeckControlling {
 public:
  explicit FakeDeck(const ManualClock& clock) : clock_(clock) {}

  bool loaded = true;
  std::optional<double> bpm = 120.0;
  std::vector<double> snares;
  double length = 240.0;
  // Lies outside the 0 to 1 that setOutputGain stores, so -1 shows the gain was never set.
  double gain = -1;
  double highPass = 0;
  bool lowPass = false;
  bool scratching = false;
  std::vector<double> scratchMoves;
  QUrl source = QUrl::fromLocalFile(QStringLiteral("/music/track.wav"));
  std::optional<QString> loadFailure;
  std::vector<std::string> calls;

  bool hasTrack() const override { return loaded; }
  // From position 10.2 at rate 1, 0.3 s on the clock gives 10.5; the end of the track caps it.
  double livePlaybackTime() const override {
    return playing_ ? std::min(position_ + (clock_.up - anchor_) * rate_, length) : position_;
  }
  double currentTime() const override { return position_; }
  double duration() const override { return length; }
  bool isPlaying() const override { return playing_; }
  bool isScratching() const override { return scratching; }
  std::optional<double> detectedBPM() const override { return bpm; }
  double playbackRate() const override { return rate_; }
  std::vector<double> snareTimes() const override { return snares; }
  bool isLowPassEnabled() const override { return lowPass; }
  std::optional<QString> trackTitle() const override { return std::nullopt; }
  double highPassFilterAmount() const override { return highPass; }
  Orvanta::DJDeckTrackAnalysis trackAnalysis() const override { return {{}, snares, 0}; }

  void play() override {
    // Re-anchoring a playing deck would drop the time played since the last anchor.
    if (playing_) return;
    anchor_ = clock_.up;
    playing_ = true;
  }
  void pause() override {
    // Read while playing_ is still true; afterwards livePlaybackTime() would return the old
    // position.
    position_ = livePlaybackTime();
    playing_ = false;
  }
  void togglePlayback() override {
    calls.push_back("toggle");
    if (playing_) {
      pause();
    } else {
      play();
    }
  }
  void seek(double seconds) override {
    calls.push_back("seek");
    position_ = std::clamp(seconds, 0.0, length);
    anchor_ = clock_.up;
  }
  void setPlaybackRate(double rate) override {
    // Banks the time played at the old rate first; otherwise the new rate would apply to it in
    // hindsight.
    position_ = livePlaybackTime();
    anchor_ = clock_.up;
    rate_ = std::clamp(rate, 0.5, 2.0);
  }
  void setOutputGain(double value) override { gain = std::clamp(value, 0.0, 1.0); }
  double outputGain() const override { return gain; }
  void setHighPassFilterAmount(double amount) override { highPass = std::clamp(amount, 0.0, 1.0); }
  void setLowPassEnabled(bool enabled) override {
    calls.push_back("lowPass");
    lowPass = enabled;
  }
  void beginScratch(double) override {
    // A second begin would find the deck paused and forget that it had been playing.
    if (scratching) return;
    scratchWasPlaying_ = playing_;
    pause();
    scratching = true;
  }
  void updateScratch(double, double translation, double) override {
    if (scratching) scratchMoves.push_back(translation);
  }
  void endScratch() override {
    if (!scratching) return;
    scratching = false;
    if (scratchWasPlaying_) play();
  }
  std::expected<void, QString> load(const QUrl& url) override {
    calls.push_back("load " + url.toLocalFile().toStdString());
    // A failed load keeps the previous source and loaded state, though the call is logged.
    if (loadFailure) return std::unexpected(*loadFailure);
    source = url;
    loaded = true;
    return {};
  }
  void unload() override {
    calls.push_back("unload");
    loaded = false;
    playing_ = false;
    position_ = 0;
    bpm.reset();
    snares.clear();
  }
  std::optional<Orvanta::DJDeckRestartState> restartState() const override {
    if (!loaded) return std::nullopt;
    return Orvanta::DJDeckRestartState{source, position_, rate_, gain, highPass, lowPass, playing_ && !scratching};
  }
  void stopForTermination() override { calls.push_back("stop"); }

  // Puts the playhead at `seconds`, playing or not.
  void place(double seconds, bool playing) {
    // Unlike seek(), neither clamps nor logs, so setup leaves `calls` empty.
    position_ = seconds;
    anchor_ = clock_.up;
    playing_ = playing;
  }

 private:
  const ManualClock& clock_;
  double position_ = 0;
  double anchor_ = 0;
  double rate_ = 1.0;
  bool playing_ = false;
  bool scratchWasPlaying_ = false;
};

}  // namespace OrvantaTest
