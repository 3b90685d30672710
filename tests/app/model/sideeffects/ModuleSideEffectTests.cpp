// What showing and hiding modules, the desktop panels and the menu launch do
// to the services behind them.
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>

#include "app/support/TemporaryConfigHome.h"
#include "app/model/sideeffects/SideEffectFakes.h"

namespace OrvantaTest {
namespace {

using namespace Orvanta;

// Matches a whole entry, not part of one: "deck pause" is not found in a log that holds just
// "scratch deck pause".
bool contains(const Log& log, const std::string& entry) { return std::ranges::find(log, entry) != log.end(); }

// Builds a model whose services all write to log_, so a test can read the order of calls across
// services as one list. Tests change a setting, check what happened at once, then call settle()
// for the capture work that follows.
class ModuleSideEffectTest : public ::testing::Test {
 protected:
  ModuleSideEffectTest() {
    auto suite = UserDefaults::open(UserDefaults::standardSuiteName, home_.path());
    store_ = std::move(*suite);
    AppModelServices services;
    services.synthesizer = std::make_unique<FakeSynth>(log_);
    services.workServices.audioRecorder = std::make_unique<FakeRecorder>(log_);
    services.workServices.systemAudioVisualizer = std::make_unique<FakeCapture>(log_);
    services.workServices.djDeck = std::make_unique<FakeDeck>(log_, "deck");
    services.workServices.djScratchDeck = std::make_unique<FakeDeck>(log_, "scratch deck");
    services.workServices.aiChatDictation = std::make_unique<FakeDictation>(log_);
    services.workServices.podcasts = std::make_unique<FakePodcasts>(log_);
    services.workServices.vocabularyStudy = std::make_unique<FakeVocabulary>(log_);
    // The factory runs on demand, after model_ is assigned. Were it run inside the AppModel
    // constructor, model_ would still be null and the owner check would fail.
    services.makeDJControllerMIDI = [this](AppModel& owner) {
      ++midiMade_;
      EXPECT_EQ(&owner, model_.get());
      return std::make_unique<FakeMIDI>(log_);
    };
    model_ = std::make_unique<AppModel>(*store_, std::move(services));
    // The lander and the two handlers are set after construction, so they take no part in what the
    // constructor does.
    model_->moonLander = std::make_shared<FakeLander>(log_);
    model_->desktopMonitorConfigurationHandler = [this] { log_.push_back("layout"); };
    model_->desktopMonitorVisibilityHandler = [this](bool shown) {
      log_.push_back(shown ? "panels shown" : "panels hidden");
    };
    // Lets any work posted during setup finish and then drops its entries, so each test starts
    // from an empty log.
    settle();
    log_.clear();
  }

  // Runs the capture updates the actions post.
  void settle() { QCoreApplication::processEvents(); }

  TemporaryConfigHome home_;
  std::unique_ptr<UserDefaults> store_;
  // Declared before model_ and so destroyed after it: the fakes the model owns hold references to
  // this log.
  Log log_;
  int midiMade_ = 0;
  std::unique_ptr<AppModel> model_;
};

TEST_F(ModuleSideEffectTest, HidingThePanelsStopsPlaybackAndPausesTheLanderThenRefreshesCapture) {
  // With the synthesizer module shown, hiding the panels has a synth to switch off and showing
  // them has one to switch on again.
  model_->setShowsSynthesizerModule(true);
  log_.clear();
  model_->setShowsDesktopTemperaturePanel(false);
  // The capture refresh is a task of its own, after the action returns.
  EXPECT_EQ(log_, (Log{"panels hidden", "synth off", "playback stop", "lander pause"}));
  settle();
  // Still the last entry after the posted task has run, which places the capture update behind the
  // stop calls.
  EXPECT_EQ(log_.back(), "capture stop");
  EXPECT_FALSE(store_->boolValue(QStringLiteral("showsDesktopTemperaturePanel")));

  log_.clear();
  model_->setShowsDesktopTemperaturePanel(true);
  // Showing the panels brings back the synth but doesn't restart playback or the lander.
  EXPECT_EQ(log_, (Log{"panels shown", "synth on"}));
  settle();
  // Two entries came at once and one capture update followed; which of resume or stop it was is
  // left open here.
  EXPECT_EQ(log_.size(), 3u);
}

// The rule is menu launched, or panels and module both shown. The first row is on with panels and
// module hidden; the third and fourth each lack one half of the pair; the last shows that
// launching another module doesn't count.
TEST_F(ModuleSideEffectTest, SynthesizerRunsWhenMenuLaunchedOrShownWithThePanels) {
  struct Case {
    OptionalDesktopModule menuLaunched;
    bool panels;
    bool shown;
    const char* expected;
  };
  const std::vector<Case> cases{
      {DesktopModule::synthesizer, false, false, "synth on"},
      {std::nullopt, true, true, "synth on"},
      {std::nullopt, true, false, "synth off"},
      {std::nullopt, false, true, "synth off"},
      {DesktopModule::audioVisualizer, true, false, "synth off"},
  };
  for (const auto& c : cases) {
    // The launch and the panels are set before the log is cleared, so the entry found below comes
    // from the last assignment alone.
    model_->setMenuLaunchedModule(c.menuLaunched);
    model_->setShowsDesktopTemperaturePanel(c.panels);
    log_.clear();
    // Each assignment of the module's visibility applies the rule again.
    model_->setShowsSynthesizerModule(c.shown);
    ASSERT_FALSE(log_.empty());
    EXPECT_TRUE(contains(log_, c.expected)) << c.expected;
  }
}

TEST_F(ModuleSideEffectTest, MenuLaunchFromVisualizerToSynthesizerRefreshesCaptureOnceAndStartsTheSynth) {
  // Both modules are hidden first, so the menu launch alone decides whether capture or the synth
  // runs.
  model_->setShowsAudioVisualizerModule(false);
  model_->setShowsSynthesizerModule(false);
  settle();
  log_.clear();
  model_->setMenuLaunchedModule(DesktopModule::audioVisualizer);
  settle();
  EXPECT_EQ(log_, (Log{"capture resume"}));
  log_.clear();
  model_->setMenuLaunchedModule(DesktopModule::synthesizer);
  // Checked before settle(): the synth starts within the call, while the capture stop is still
  // waiting in the event queue.
  EXPECT_EQ(log_, (Log{"synth on"}));
  settle();
  // No persistence and no layout: only the refresh follows.
  EXPECT_EQ(log_, (Log{"synth on", "capture stop"}));
  log_.clear();
  // Leaving the synthesizer turns it off, and since neither the old nor the new module is the
  // visualizer, no capture update follows.
  model_->setMenuLaunchedModule(DesktopModule::calendar);
  settle();
  EXPECT_EQ(log_, (Log{"synth off"}));
  log_.clear();
  // Calendar to weather touches neither the synth nor the visualizer, so nothing at all is logged.
  model_->setMenuLaunchedModule(DesktopModule::weather);
  settle();
  EXPECT_TRUE(log_.empty());
}

TEST_F(ModuleSideEffectTest, VisualizerVisibilityRefreshesCaptureOnEveryAssignment) {
  model_->setShowsDesktopTemperaturePanel(true);
  settle();
  // The second true changes nothing, yet it must still cause a layout and a resume: the setter
  // doesn't skip equal values.
  for (const bool shown : {true, true, false}) {
    log_.clear();
    model_->setShowsAudioVisualizerModule(shown);
    EXPECT_EQ(log_, (Log{"layout"}));
    settle();
    EXPECT_EQ(log_.back(), shown ? "capture resume" : "capture stop");
  }
}

// Each row pairs a setter with the full log of hiding its module. The comparison is exact, so
// layout has to come before the stop step and no other service may be called.
TEST_F(ModuleSideEffectTest, HidingAModuleRunsItsStopStepsAndShowingItDoesNot) {
  struct Case {
    void (AppModel::*setter)(bool);
    Log hidden;
  };
  const std::vector<Case> cases{
      {&AppModel::setShowsAudioRecorderModule, {"layout", "playback stop"}},
      {&AppModel::setShowsPodcastsModule, {"layout", "podcast stop"}},
      {&AppModel::setShowsVocabularyStudyModule, {"layout", "vocabulary reset"}},
      {&AppModel::setShowsAIChatModule, {"layout", "dictation stop"}},
  };
  for (const auto& c : cases) {
    log_.clear();
    (model_.get()->*c.setter)(true);
    EXPECT_EQ(log_, (Log{"layout"}));
    log_.clear();
    (model_.get()->*c.setter)(false);
    EXPECT_EQ(log_, c.hidden);
  }
}

TEST_F(ModuleSideEffectTest, HidingTheDJDeckSilencesMIDIResetsTheMixAndPausesBothDecks) {
  model_->setDJDeckIsExpanded(true);
  model_->setDJAIMixState(DJAIMixState::blending(0.4));
  // Kept so the check below can show that hiding the deck moves the generation on; by how much is
  // left open.
  const auto generation = model_->djAIMixGeneration();
  log_.clear();
  model_->setShowsDJDeckModule(true);
  EXPECT_EQ(log_, (Log{"layout"}));
  // Showing the deck must not make the MIDI input; it is first made by the hide below, which then
  // turns it off.
  EXPECT_EQ(midiMade_, 0);

  log_.clear();
  model_->setShowsDJDeckModule(false);
  // Guards the iterator arithmetic on the next line, which would run past the end of a shorter
  // log. Entries after the fourth are not checked.
  ASSERT_GE(log_.size(), 4u);
  EXPECT_EQ((Log{log_.begin(), log_.begin() + 4}), (Log{"layout", "midi off", "deck pause", "scratch deck pause"}));
  EXPECT_EQ(model_->djAIMixState(), DJAIMixState::idle());
  EXPECT_GT(model_->djAIMixGeneration(), generation);
  EXPECT_FALSE(model_->djDeckIsExpanded());

  // The MIDI input is made once and kept.
  model_->setShowsDJDeckModule(false);
  EXPECT_EQ(midiMade_, 1);
  EXPECT_EQ(model_->djControllerMIDI(), model_->djControllerMIDI());
}

TEST_F(ModuleSideEffectTest, VocabularyDifficultyResetsTheStudyBetweenWritingAndLayout) {
  model_->setVocabularyDifficulty(VocabularyDifficulty::expert);
  // The log can show just the reset and the layout; the written value is checked separately in the
  // store.
  EXPECT_EQ(log_, (Log{"vocabulary reset", "layout"}));
  EXPECT_EQ(store_->string(QStringLiteral("vocabularyDifficulty")), QStringLiteral("expert"));
  // The same level again: written and reset all the same.
  log_.clear();
  // The stored value is removed so that finding "expert" again proves that the second, equal
  // assignment wrote it.
  store_->removeObject(QStringLiteral("vocabularyDifficulty"));
  model_->setVocabularyDifficulty(VocabularyDifficulty::expert);
  EXPECT_EQ(log_, (Log{"vocabulary reset", "layout"}));
  EXPECT_EQ(store_->string(QStringLiteral("vocabularyDifficulty")), QStringLiteral("expert"));
}

TEST_F(ModuleSideEffectTest, AnimatedWallpaperRefreshesCaptureAfterItIsApplied) {
  // Assigned directly and not through setAnimatedWallpaperActive(), so the change of configuration
  // is what the test acts with.
  model_->animatedWallpaperIsActive = true;
  model_->desktopAnimatedWallpaperHandler = [this](const DesktopAnimatedWallpaperConfiguration&) {
    log_.push_back("wallpaper");
  };
  model_->modifyDesktopAnimatedWallpaper([](DesktopAnimatedWallpaperConfiguration& configuration) {
    configuration.isEnabled = true;
    configuration.animation = DesktopWallpaperAnimation::audioFocusFractal;
  });
  // Read before settle(): the handler has already run by the time the change returns, and capture
  // comes later.
  EXPECT_EQ(log_.back(), "wallpaper");
  settle();
  EXPECT_EQ(log_.back(), "capture resume");
}

}  // namespace
// The wallpaper seen or covered starts or stops the capture its audio-focus
// scene listens to; an unchanged report does nothing.
TEST_F(ModuleSideEffectTest, TheWallpaperBecomingSeenOrCoveredStartsAndStopsCapture) {
  // The scene is chosen while the wallpaper has not been reported as seen, and the log is then
  // cleared, so the resume below belongs to that report.
  model_->modifyDesktopAnimatedWallpaper([](DesktopAnimatedWallpaperConfiguration& configuration) {
    configuration.isEnabled = true;
    configuration.animation = DesktopWallpaperAnimation::audioFocusFractal;
  });
  settle();
  log_.clear();
  model_->setAnimatedWallpaperActive(true);
  settle();
  EXPECT_EQ(log_, Log{"capture resume"});
  model_->setAnimatedWallpaperActive(true);
  settle();
  // The log isn't cleared between steps, so a second resume from the repeated report would show up
  // here.
  EXPECT_EQ(log_, Log{"capture resume"});
  model_->setAnimatedWallpaperActive(false);
  settle();
  EXPECT_EQ(log_, (Log{"capture resume", "capture stop"}));
}

}  // namespace OrvantaTest
