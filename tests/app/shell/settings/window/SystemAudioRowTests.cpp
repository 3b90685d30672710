// The audio focus scene's "System audio" row over a capture service fake:
// what each capture state shows, and what its buttons start and stop.
#include "TestPaths.h"
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "app/shell/settings/AnimatedWallpaperSettings.h"
#include "app/shell/settings/SettingsView.h"
#include "tests/app/shell/settings/window/SettingsFixture.h"
#include "tests/app/support/Gate.h"

using namespace Orvanta;

namespace OrvantaTest {
namespace {

using Phase = SystemAudioVisualizerState::Phase;
using Voice = XAIRealtimeVoicePhase;

// Moves through requesting access to `outcome` on start (held at the gate
// while `holdsStart`), back to idle on stop, reporting every change.
class FakeCapture final : public SystemAudioCaptureControlling {
 public:
  // The log is shared with the fixture, so the fake's starts and stops land in the list the tests
  // compare, in the order they were called.
  explicit FakeCapture(std::shared_ptr<CallLog> log) : log_(std::move(log)) {}
  SystemAudioVisualizerState state() const override { return current_; }
  void setStateDidChange(std::function<void()> handler) override { changed_ = std::move(handler); }
  bool wasUserInitiated() const override { return initiated; }
  void setWasUserInitiated(bool value) override { initiated = value; }
  // A QCoro task runs at once up to its first suspension. With `holdsStart` false the whole start
  // is over when the call returns; with it true the state stays at requesting until the gate
  // opens. `outcome` is read after that wait.
  QCoro::Task<void> start() override {
    log_->push_back("capture start");
    moveTo({Phase::requestingPermission, {}});
    if (holdsStart) co_await gate;
    moveTo(outcome);
  }
  // Leaves no entry in the log, so the tests' exact log comparisons cover only `start` and `stop`.
  QCoro::Task<void> resumeIfAllowed() override { co_return; }
  QCoro::Task<void> stop() override {
    log_->push_back("capture stop");
    moveTo({});
    co_return;
  }
  void setNowPlayingAvailabilityDidChange(std::function<void()>) override {}

  // The tests call this directly to put the service in a state without a log entry. The state is
  // stored before the handler runs, so a handler that reads `state()` gets the new one.
  void moveTo(SystemAudioVisualizerState state) {
    current_ = std::move(state);
    if (changed_) changed_();
  }

  SystemAudioVisualizerState outcome{Phase::capturing, {}};
  bool holdsStart = false;
  Gate gate;
  bool initiated = false;

 private:
  std::shared_ptr<CallLog> log_;
  SystemAudioVisualizerState current_;
  std::function<void()> changed_;
};

class SystemAudioRowTest : public SettingsFixture {
 protected:
  // The raw pointer is taken before ownership moves into `capture`, because the tests drive the
  // fake through it afterwards.
  SystemAudioRowTest() {
    auto fake = std::make_unique<FakeCapture>(log);
    service = fake.get();
    capture = std::move(fake);
    model();
    voice->current = Voice::idle;
    // The whole configuration is read, one field changed and the whole written back, so the other
    // wallpaper settings keep their values.
    auto configuration = model().desktopAnimatedWallpaper();
    configuration.animation = DesktopWallpaperAnimation::audioFocusFractal;
    model().setDesktopAnimatedWallpaper(configuration);
    state().setGeneralPage(QStringLiteral("layout"));
    // The model's own capture update after these changes runs first.
    QCoreApplication::processEvents();
    // Drops whatever the set-up itself logged; the tests compare the whole log and would otherwise
    // count those entries.
    log->clear();
  }

  QWidget* row() { return find<QWidget>(QStringLiteral("systemAudioRow")); }

  // The one content the row shows; empty when it shows none or several.
  QString shownContent() {
    // `isVisibleTo(row())` ignores whether the window itself is on screen and asks only whether
    // the row hides the widget. Two visible contents give a list of two and so an empty result,
    // which matches no expected name.
    QStringList shown;
    for (const char* name : {"enableAudioResponseButton", "pausedForVoiceModeLabel", "systemAudioProgress",
                             "systemAudioActiveLabel", "retrySystemAudioButton"}) {
      auto* content = row()->findChild<QWidget*>(QString::fromLatin1(name));
      if (content != nullptr && content->isVisibleTo(row())) shown.append(QString::fromLatin1(name));
    }
    return shown.size() == 1 ? shown.front() : QString();
  }

  QPushButton* button(const char* name) { return row()->findChild<QPushButton*>(QString::fromLatin1(name)); }

  // The name fills the file's `%1`: "idle" is saved as settings-system-audio-idle.png. The folder
  // is made first because `save` does not create it.
  void keepScreenshot(const QString& name) {
    const QString folder = QStringLiteral(ORVANTA_BINARY_DIR "/test-artifacts");
    QDir().mkpath(folder);
    auto* section = find<QWidget>(QStringLiteral("animatedWallpaperSection"));
    EXPECT_TRUE(section->grab().save(folder + QStringLiteral("/settings-system-audio-%1.png").arg(name)));
  }

  FakeCapture* service = nullptr;
};

TEST_F(SystemAudioRowTest, EachCaptureStateShowsItsOneContent) {
  struct Case {
    SystemAudioVisualizerState capture;
    Voice voice;
    const char* shown;
    const char* screenshot;
  };
  // With capture idle, a failed voice counts as not busy and leaves the enable button, while a
  // connecting or speaking one shows the pause. The later rows pair other capture phases with a
  // busy voice to show that it no longer matters.
  const std::vector<Case> cases{
      {{Phase::idle, {}}, Voice::idle, "enableAudioResponseButton", "idle"},
      {{Phase::idle, {}}, Voice::failed, "enableAudioResponseButton", nullptr},
      {{Phase::idle, {}}, Voice::connecting, "pausedForVoiceModeLabel", "paused"},
      {{Phase::idle, {}}, Voice::assistantSpeaking, "pausedForVoiceModeLabel", nullptr},
      {{Phase::requestingPermission, {}}, Voice::idle, "systemAudioProgress", "requesting"},
      {{Phase::capturing, {}}, Voice::listening, "systemAudioActiveLabel", "capturing"},
      {{Phase::permissionDenied, {}}, Voice::idle, "retrySystemAudioButton", "denied"},
      {{Phase::failed, QStringLiteral("The sound server went away")}, Voice::userSpeaking, "retrySystemAudioButton",
       "failed"},
  };
  view().resize(720, 900);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    // Both states are set before the check, so the combination left by the previous case cannot be
    // taken for this one's.
    voice->moveTo(c.voice);
    service->moveTo(c.capture);
    ASSERT_NE(row(), nullptr);
    EXPECT_EQ(shownContent(), QString::fromLatin1(c.shown));
    // The failure's message never shows.
    for (auto* label : row()->findChildren<QLabel*>()) EXPECT_FALSE(label->text().contains(QStringLiteral("sound server")));
    if (c.screenshot) keepScreenshot(QString::fromLatin1(c.screenshot));
  }
  // The last case shows only the retry button, yet the other contents can still be read:
  // `findChild` returns hidden widgets too.
  auto* paused = row()->findChild<QWidget*>(QStringLiteral("pausedForVoiceModeLabel"));
  EXPECT_EQ(paused->toolTip(), QStringLiteral("AI Chat Voice Mode has priority. System Audio will resume "
                                              "automatically when Voice Mode ends."));
  EXPECT_EQ(button("enableAudioResponseButton")->text(), QStringLiteral("Enable audio response"));
  EXPECT_EQ(button("retrySystemAudioButton")->text(), QStringLiteral("RETRY"));
}

TEST_F(SystemAudioRowTest, EnablingAsksForAccessThenStopsWhenNothingNeedsCaptureEvenAfterTheWindowCloses) {
  service->holdsStart = true;
  ASSERT_NE(row(), nullptr);
  button("enableAudioResponseButton")->click();
  // The start is now suspended at the gate, after reporting that it requests access, which is why
  // the row shows the progress.
  EXPECT_TRUE(service->initiated);
  EXPECT_EQ(shownContent(), QStringLiteral("systemAudioProgress"));

  // The start outlives the window; the wallpaper is not running, so nothing
  // needs capture once access is given.
  closeView();
  // Opening the gate lets `start` move to capturing. The stop must follow from that change, with
  // the settings view already closed.
  service->gate.open();
  EXPECT_EQ(*log, (CallLog{"capture start", "capture stop"}));
  EXPECT_EQ(service->state().phase, Phase::idle);
}

TEST_F(SystemAudioRowTest, EnablingKeepsCaptureWhileTheRunningWallpaperNeedsIt) {
  // The set-up has already chosen the audio focus animation. Enabled and active are both set
  // before the click, so capture is needed by the time the start finishes and no stop follows.
  auto configuration = model().desktopAnimatedWallpaper();
  configuration.isEnabled = true;
  model().setDesktopAnimatedWallpaper(configuration);
  model().animatedWallpaperIsActive = true;
  button("enableAudioResponseButton")->click();
  EXPECT_EQ(*log, CallLog{"capture start"});
  EXPECT_EQ(shownContent(), QStringLiteral("systemAudioActiveLabel"));
}

TEST_F(SystemAudioRowTest, RetryStartsAgainButWhileTheVoiceIsBusyOnlyStopsAndShowsThePause) {
  // The wallpaper is not running here, so a retry that succeeds is followed by a stop, as with
  // enabling.
  service->moveTo({Phase::permissionDenied, {}});
  button("retrySystemAudioButton")->click();
  EXPECT_EQ(*log, (CallLog{"capture start", "capture stop"}));

  log->clear();
  service->moveTo({Phase::failed, QStringLiteral("no monitor source")});
  voice->moveTo(Voice::connecting);
  // The voice is already busy, but a failed capture still shows the retry button, since the voice
  // counts only while capture is idle.
  EXPECT_EQ(shownContent(), QStringLiteral("retrySystemAudioButton"));
  button("retrySystemAudioButton")->click();
  // The stop brings the fake back to idle, and with the voice still connecting that turns the row
  // into the pause.
  EXPECT_EQ(*log, CallLog{"capture stop"});
  EXPECT_EQ(shownContent(), QStringLiteral("pausedForVoiceModeLabel"));
}

// Calls the deciding function directly, so it needs neither the fixture nor a window.
TEST(SystemAudioResponseContentTest, TheVoiceDecidesOnlyWhileCaptureIsIdle) {
  // The phases are listed by hand; a new one is checked only once it is added here.
  for (const auto voice : {Voice::idle, Voice::connecting, Voice::startingMicrophone, Voice::listening,
                           Voice::userSpeaking, Voice::assistantSpeaking, Voice::failed}) {
    EXPECT_EQ(systemAudioResponseContent({Phase::capturing, {}}, voice), SystemAudioResponseContent::active);
    EXPECT_EQ(systemAudioResponseContent({Phase::idle, {}}, voice),
              isBusy(voice) ? SystemAudioResponseContent::pausedForVoiceMode : SystemAudioResponseContent::enableButton);
  }
}

}  // namespace
}  // namespace OrvantaTest
