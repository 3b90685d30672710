/*
 * Replaces the services behind the model with objects that do no real work and write a short text
 * entry when a watched call arrives. The fakes share one log, owned by the test, so the order of
 * calls across different services can be compared as a single list. Calls that are not watched
 * return fixed or empty values and leave no entry. The log must outlive the fakes, which hold it
 * by reference.
 */
#pragma once
// Services behind the modules that record, in one shared log, the calls the
// model's show and hide actions make on them.
#include <string>
#include <vector>

#include "app/model/AppModel.h"
#include "app/support/QuietDJDeck.h"
#include "app/support/QuietSynthesizer.h"

namespace OrvantaTest {

using Log = std::vector<std::string>;

// Holds the log for the fakes, which inherit it privately: they can write entries, but users of a
// fake see just the service interface.
class LoggingFake {
 public:
  explicit LoggingFake(Log& log) : log_(log) {}

 protected:
  // Const, so that a const override can record a call too; the log itself is changed through the
  // reference.
  void note(std::string entry) const { log_.push_back(std::move(entry)); }

 private:
  Log& log_;
};

class FakeSynth final : public QuietSynthesizer, LoggingFake {
 public:
  using LoggingFake::LoggingFake;
  // Notes each call even if the state is the same, which lets a test see a rule being applied
  // again.
  void setActive(bool active) override { note(active ? "synth on" : "synth off"); }
};

class FakeRecorder final : public Orvanta::AudioRecorderControlling, LoggingFake {
 public:
  using LoggingFake::LoggingFake;
  Orvanta::AudioRecorderState state() const override { return {}; }
  bool capturesSystemAudio() const override { return false; }
  Orvanta::AudioRecorderStatus status() const override { return {}; }
  std::vector<Orvanta::AudioRecorderSource> recordingSources() const override { return {}; }
  // The callback is dropped, so this fake never reports a change of state to the model.
  void setStateDidChange(std::function<void()>) override {}
  QCoro::Task<void> startRecording(Orvanta::SystemAudioCaptureControlling*) override { co_return; }
  QCoro::Task<void> stopRecording() override { co_return; }
  void stopForTermination() override {}
  void stopPlayback() override { note("playback stop"); }
};

// Logs resume and stop but not start(), so an expected "capture resume" can't be met by a plain
// start.
class FakeCapture final : public Orvanta::SystemAudioCaptureControlling, LoggingFake {
 public:
  using LoggingFake::LoggingFake;
  Orvanta::SystemAudioVisualizerState state() const override { return {}; }
  void setStateDidChange(std::function<void()>) override {}
  bool wasUserInitiated() const override { return true; }
  void setWasUserInitiated(bool) override {}
  QCoro::Task<void> start() override { co_return; }
  // A QCoro task begins running when it is called, so the entry is written at once, even if nobody
  // awaits the task.
  QCoro::Task<void> resumeIfAllowed() override {
    note("capture resume");
    co_return;
  }
  QCoro::Task<void> stop() override {
    note("capture stop");
    co_return;
  }
  void setNowPlayingAvailabilityDidChange(std::function<void()>) override {}
};

class FakeLander final : public Orvanta::MoonLanderSessionControlling, LoggingFake {
 public:
  using LoggingFake::LoggingFake;
  std::optional<Orvanta::ModuleTerrainCrawlerReference> crawler() const override { return std::nullopt; }
  bool isPresentingCrawler() const override { return false; }
  // Logged apart from pause(), so that dismissing the lander where a pause is expected fails the
  // comparison.
  void dismiss() override { note("lander dismiss"); }
  void pause() override { note("lander pause"); }
  void startCrawler(const QUuid&, const Orvanta::DesktopAnimatedWallpaperConfiguration&, double) override {}
  void startFlight(const Orvanta::DesktopAnimatedWallpaperConfiguration&, const Orvanta::MoonLanderPhysics&) override {}
  void updateTerrainSeed(std::int64_t) override {}
};

// Reports a loaded track that is playing, so there is something to pause. The name tells the two
// decks apart in the log: "deck pause" and "scratch deck pause".
class FakeDeck final : public OrvantaTest::QuietDJDeck, LoggingFake {
 public:
  FakeDeck(Log& log, std::string name) : LoggingFake(log), name_(std::move(name)) {}
  bool hasTrack() const override { return true; }
  double duration() const override { return 60; }
  bool isPlaying() const override { return true; }
  std::optional<double> detectedBPM() const override { return 120.0; }
  void pause() override { note(name_ + " pause"); }

 private:
  std::string name_;
};

class FakeMIDI final : public Orvanta::DJControllerMIDIControlling, LoggingFake {
 public:
  using LoggingFake::LoggingFake;
  bool enabled() const override { return enabled_; }
  void setEnabled(bool enabled) override {
    enabled_ = enabled;
    note(enabled ? "midi on" : "midi off");
  }

 private:
  // Starts enabled, so a "midi off" entry stands for a real change on the first hide.
  bool enabled_ = true;
};

class FakeDictation final : public Orvanta::AIChatDictationControlling, LoggingFake {
 public:
  using LoggingFake::LoggingFake;
  void stop() override { note("dictation stop"); }
};

// Its restart state is empty and restore() does nothing; stopping playback is the one call that
// leaves a trace.
class FakePodcasts final : public Orvanta::PodcastRestartControlling, LoggingFake {
 public:
  using LoggingFake::LoggingFake;
  Orvanta::PodcastRestartState restartState() const override { return {}; }
  void restore(const Orvanta::PodcastRestartState&) override {}
  void stopPlayback() override { note("podcast stop"); }
};

class FakeVocabulary final : public Orvanta::VocabularyStudyControlling, LoggingFake {
 public:
  using LoggingFake::LoggingFake;
  std::optional<Orvanta::VocabularyStudyCard> card() const override { return std::nullopt; }
  void stopForTermination() override {}
  // The one logged call; loading and moving on finish at once without a card.
  void resetPresentation() override { note("vocabulary reset"); }
  QCoro::Task<void> load(Orvanta::VocabularyStudyConnection, Orvanta::VocabularyDifficulty, QDateTime) override {
    co_return;
  }
  QCoro::Task<void> next(Orvanta::VocabularyStudyConnection, Orvanta::VocabularyDifficulty) override { co_return; }
  void play(Orvanta::VocabularySpeechTarget, Orvanta::AIProvider) override {}
  std::optional<QString> errorText() const override { return std::nullopt; }
};

}  // namespace OrvantaTest
