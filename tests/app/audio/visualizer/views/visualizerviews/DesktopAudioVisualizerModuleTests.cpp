/*
 * Drives the visualizer's desktop card against a real model and service whose capture, now-playing
 * source, clock, voice and recorder are fakes. A test changes a fake or clicks a control, and then
 * reads the result from the card's widgets, the model or the commands the fake received. Waiting
 * starts and now-playing answers finish when the test opens them, and polls come when it advances
 * the fake clock, so states in between can be examined. The model must be built before the
 * service, voice or recorder pointers are used. Layout tests put the view in a whole module card
 * at the column's width, as its header controls then move into the card's title row.
 */
#include <QApplication>
#include <QEnterEvent>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include "app/audio/visualizer/views/AudioVisualizerCanvas.h"
#include "app/audio/visualizer/views/AudioVisualizerPickers.h"
#include "app/audio/visualizer/views/AudioVisualizerViews.h"
#include "app/audio/visualizer/views/DesktopAudioVisualizerModule.h"
#include "app/audio/visualizer/VisualizerServiceFakes.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/geometry/DesktopColumnGeometry.h"
#include "app/kit/module-views/DesktopModuleTitle.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/kit/cards/ModuleCard.h"
#include "app/kit/text/ModuleText.h"
#include "app/model/DesktopContentMetrics.h"
#include "app/support/ModelFixture.h"
#include "app/support/ScrollingColumn.h"

using namespace Orvanta;
using namespace OrvantaTest;

namespace {

using Control = DesktopAudioVisualizerModule::CaptureControl;
using Phase = SystemAudioVisualizerState::Phase;

// A realtime voice whose phase the test sets.
class PhasedVoice final : public XAIRealtimeVoiceControlling {
 public:
  // Stopping goes through setPhase, so the listener hears of it as of any other change.
  void stop() override { setPhase(XAIRealtimeVoicePhase::idle); }
  // The timeout is dropped, so a phase lasts until the test or a stop changes it.
  void applyIdleTimeout(std::optional<std::chrono::seconds>) override {}
  XAIRealtimeVoicePhase phase() const override { return phase_; }
  void setActivityDidChange(std::function<void()> handler) override { changed_ = std::move(handler); }
  void setPhase(XAIRealtimeVoicePhase phase) {
    // The phase is stored before the handler runs, as a listener that asks for phase() from inside
    // the handler must get the new one.
    phase_ = phase;
    if (changed_) changed_();
  }

 private:
  XAIRealtimeVoicePhase phase_ = XAIRealtimeVoicePhase::idle;
  std::function<void()> changed_;
};

// A recorder whose phase and system-audio choice the test sets.
class PhasedRecorder final : public AudioRecorderControlling {
 public:
  AudioRecorderState state() const override { return state_; }
  bool capturesSystemAudio() const override { return capturesSystemAudio_; }
  AudioRecorderStatus status() const override { return {}; }
  std::vector<AudioRecorderSource> recordingSources() const override { return {}; }
  void setStateDidChange(std::function<void()> handler) override { changed_ = std::move(handler); }
  // Starting and stopping finish at once and leave the state alone; the phase changes through
  // set() and nowhere else.
  QCoro::Task<void> startRecording(SystemAudioCaptureControlling*) override { co_return; }
  QCoro::Task<void> stopRecording() override { co_return; }
  void stopForTermination() override {}
  void stopPlayback() override {}
  void set(AudioRecorderState::Phase phase, bool capturesSystemAudio) {
    // Both values are in place before the single notification, so the card cannot act on a new
    // phase with the old system-audio choice.
    state_.phase = phase;
    capturesSystemAudio_ = capturesSystemAudio;
    if (changed_) changed_();
  }

 private:
  AudioRecorderState state_;
  bool capturesSystemAudio_ = false;
  std::function<void()> changed_;
};

// The model owns the service, the voice and the recorder, while the fixture keeps plain pointers
// to steer them. They are null until makeModel has run and are good for as long as the model
// lives.
class DesktopAudioVisualizerModuleTest : public ModelFixture {
 protected:
  FakeVisualizerServices fakes;
  SystemAudioVisualizerService* service = nullptr;
  PhasedVoice* voice = nullptr;
  PhasedRecorder* recorder = nullptr;

  std::unique_ptr<AppModel> makeModel() override {
    AppModelServices services;
    auto phasedRecorder = std::make_unique<PhasedRecorder>();
    // The pointer is taken before the move, since the unique_ptr is empty afterwards.
    recorder = phasedRecorder.get();
    services.workServices.audioRecorder = std::move(phasedRecorder);
    auto phased = std::make_unique<PhasedVoice>();
    voice = phased.get();
    services.xAIRealtimeVoice = std::move(phased);
    auto made = std::make_unique<SystemAudioVisualizerService>(fakes.dependencies());
    service = made.get();
    services.workServices.systemAudioVisualizer = std::move(made);
    return std::make_unique<AppModel>(store(), std::move(services));
  }

  // Builds the card on first use and hands out the same one until card_ is reset. It comes back
  // unshown, so a test can set up the model before it calls show().
  DesktopAudioVisualizerModule& card() {
    if (!card_) {
      // make_unique takes service by reference and reads it after model() has returned, so the
      // pointer that makeModel sets is the one the card gets, even when this call builds the
      // model.
      card_ = std::make_unique<DesktopAudioVisualizerModule>(model(), service, true);
      card_->resize(320, 200);
    }
    return *card_;
  }

  // A card built and shown in the appearance; its ink.
  QColor freshCardIn(bool dark) {
    // The appearance is set before the new card exists, so the card starts out in it instead of
    // switching to it.
    model().setUsesDarkDesktopAppearance(dark);
    card_.reset();
    card().show();
    return DesktopDashboardPalette::forDarkAppearance(dark).ink;
  }

  void TearDown() override {
    // The card refers to the model and the service, so it has to go before the base fixture takes
    // its part down.
    card_.reset();
    ModelFixture::TearDown();
  }

  std::unique_ptr<DesktopAudioVisualizerModule> card_;
};

// Walks the capture button once round: START, progress, STOP, back to idle, and then two failed
// starts that both end at RETRY.
TEST_F(DesktopAudioVisualizerModuleTest, CaptureControlFollowsTheState) {
  card().show();
  EXPECT_EQ(card().captureControl(), Control::start);
  EXPECT_EQ(card().captureButton()->text(), QStringLiteral("START"));
  QTest::mouseClick(card().captureButton(), Qt::LeftButton);
  // The click alone ends at progress, because the fake holds the start back until its gate opens.
  EXPECT_EQ(card().captureControl(), Control::progress);
  EXPECT_TRUE(service->wasUserInitiated());
  // Every start waits at a gate of its own, counted in order: 0 for this one, 1 for the refused
  // start and 2 for the one that fails.
  fakes.capture->gates.at(0).open();
  EXPECT_EQ(card().captureControl(), Control::stop);
  EXPECT_EQ(card().captureButton()->text(), QStringLiteral("STOP"));
  QTest::mouseClick(card().captureButton(), Qt::LeftButton);
  EXPECT_EQ(service->state().phase, Phase::idle);
  // The count of open captures is back at 0, so STOP really closed the capture and did not merely
  // change the state.
  EXPECT_EQ(fakes.capture->open, 0);
  // A refusal and a failure both offer RETRY, which starts again.
  fakes.capture->results = {std::unexpected(SystemAudioCaptureFailure{true, {}}),
                            std::unexpected(SystemAudioCaptureFailure{false, QStringLiteral("gone")})};
  QTest::mouseClick(card().captureButton(), Qt::LeftButton);
  fakes.capture->gates.at(1).open();
  EXPECT_EQ(card().captureControl(), Control::retry);
  QTest::mouseClick(card().captureButton(), Qt::LeftButton);
  EXPECT_EQ(card().captureControl(), Control::progress);
  fakes.capture->gates.at(2).open();
  EXPECT_EQ(card().captureControl(), Control::retry);
  EXPECT_EQ(card().captureButton()->text(), QStringLiteral("RETRY"));
}

// Voice phases that listen or speak take the control over as PAUSED, while idle and failed give it
// back. The card follows the phase by notification alone, with no click or poll in between.
TEST_F(DesktopAudioVisualizerModuleTest, VoiceModeHasPriority) {
  card().show();
  voice->setPhase(XAIRealtimeVoicePhase::listening);
  EXPECT_EQ(card().captureControl(), Control::paused);
  EXPECT_FALSE(card().captureSymbol()->pixmap().isNull()) << "PAUSED has its pause symbol";
  // A start asked for meanwhile is ignored.
  [[maybe_unused]] auto ignored = model().startSystemAudioVisualizer();
  // No capture was even made, so the start was turned down before it reached the capture.
  EXPECT_EQ(fakes.capture->made, 0);
  voice->setPhase(XAIRealtimeVoicePhase::failed);
  // A failed voice session no longer holds the sound, so START is offered again without waiting
  // for idle.
  EXPECT_EQ(card().captureControl(), Control::start);
  voice->setPhase(XAIRealtimeVoicePhase::assistantSpeaking);
  EXPECT_EQ(card().captureControl(), Control::paused);
  voice->setPhase(XAIRealtimeVoicePhase::idle);
  EXPECT_EQ(card().captureControl(), Control::start);
}

// The recorder can be using the same system audio. The card hides its button for that time and
// brings STOP back as soon as the recording no longer includes system audio.
TEST_F(DesktopAudioVisualizerModuleTest, NoStopWhileTheRecorderSharesSystemAudio) {
  card().show();
  // Lets the start finish within the call, so the capture is running when the recorder changes.
  fakes.capture->holdsStarts = false;
  [[maybe_unused]] auto starting = model().startSystemAudioVisualizer();
  recorder->set(AudioRecorderState::Phase::recording, true);
  EXPECT_EQ(card().captureControl(), Control::recording);
  EXPECT_FALSE(card().captureButton()->isVisible());
  // Still recording, but without system audio: it is the shared capture that takes STOP away, not
  // the recording as such.
  recorder->set(AudioRecorderState::Phase::recording, false);
  EXPECT_EQ(card().captureControl(), Control::stop);
  EXPECT_TRUE(card().captureButton()->isVisible());
}

TEST_F(DesktopAudioVisualizerModuleTest, TheCanvasRunsNoTimerWhileStoppedOrHidden) {
  // The halo is the preset that stands still in silence, so with it the timer shows whether sound
  // reaches the canvas, not merely whether the canvas is visible.
  model().setAudioVisualizerPreset(AudioVisualizerPreset::halo);
  card().show();
  EXPECT_FALSE(card().canvas()->hasRunningTimer());
  fakes.capture->holdsStarts = false;
  [[maybe_unused]] auto starting = model().startSystemAudioVisualizer();
  ASSERT_EQ(service->state().phase, Phase::capturing);
  EXPECT_FALSE(card().canvas()->hasRunningTimer()) << "silence";
  fakes.capture->pendingLevels = std::vector<double>(28, 0.5);
  // Levels wait in the fake until the service polls, so one poll interval on the fake clock
  // carries them to the canvas.
  fakes.clock->advance(SystemAudioVisualizerService::levelPollSeconds);
  EXPECT_TRUE(card().canvas()->hasRunningTimer());
  card().hide();
  EXPECT_FALSE(card().canvas()->hasRunningTimer());
  card().show();
  EXPECT_TRUE(card().canvas()->hasRunningTimer());
  [[maybe_unused]] auto stopping = service->stop();
  // The last levels were 0.5, loud enough to keep the halo moving, so stopping has to do more than
  // end the polls.
  EXPECT_FALSE(card().canvas()->hasRunningTimer());
  // Detached, the card has no canvas to run.
  [[maybe_unused]] auto again = service->start();
  fakes.capture->pendingLevels = std::vector<double>(28, 0.5);
  fakes.clock->advance(SystemAudioVisualizerService::levelPollSeconds);
  // Asserted first, as the check after detaching would prove nothing on a timer that already stood
  // still.
  ASSERT_TRUE(card().canvas()->hasRunningTimer());
  model().setAudioVisualizerIsDetached(true);
  EXPECT_FALSE(card().canvas()->isVisible());
  EXPECT_FALSE(card().canvas()->hasRunningTimer());
}

// Follows one card through its changes of height and its pickers. The card's own height is
// multiplied by the text size, whereas the column's estimate is compared unscaled, 112 and 163.
TEST_F(DesktopAudioVisualizerModuleTest, HeightDetachAndPickers) {
  card().show();
  EXPECT_DOUBLE_EQ(card().cardHeight(), 112 * scale(model().appFontSize()));
  EXPECT_FALSE(card().nowPlayingRow()->isVisible());
  EXPECT_EQ(desktopModuleEstimatedHeight(model(), DesktopModule::audioVisualizer), 112);
  // An item adds the now-playing row, to the column's estimate too.
  service->nowPlaying().startMonitoring();
  SystemNowPlayingItem item;
  item.title = QStringLiteral("Blue Train");
  item.artist = QStringLiteral("Coltrane");
  item.isPlaying = true;
  // At 64 by 48 the picture is not square. Fitted whole into 42 points it would be 31.5 high and
  // leave bands, so the cover has to be scaled until it fills the square.
  item.artwork = QImage(64, 48, QImage::Format_ARGB32);
  item.artwork.fill(Qt::red);
  fakes.nowPlaying->item = item;
  // The item is in place before the waiting answer opens, since that answer is what carries it to
  // the card.
  fakes.nowPlaying->answers.back().open();
  EXPECT_TRUE(card().nowPlayingRow()->isVisible());
  // The cover fills its square, clipped to the frame's rounded corners.
  const QImage cover = card().artwork()->pixmap().toImage();
  EXPECT_EQ(cover.size(), QSize(42, 42));
  EXPECT_EQ(qAlpha(cover.pixel(0, 0)), 0);
  EXPECT_EQ(cover.pixelColor(21, 21), QColor(Qt::red));
  EXPECT_EQ(card().nowPlayingTitle()->text(), QStringLiteral("Blue Train"));
  EXPECT_EQ(card().playPauseButton()->accessibleName(), QStringLiteral("Pause"));
  // The row adds 51 to the attached card's 112, which makes 163 before scaling.
  EXPECT_DOUBLE_EQ(card().cardHeight(), 163 * scale(model().appFontSize()));
  EXPECT_EQ(desktopModuleEstimatedHeight(model(), DesktopModule::audioVisualizer), 163);
  QTest::mouseClick(card().nextButton(), Qt::LeftButton);
  // Comparing the whole list also shows that the click sent one command and no second one.
  EXPECT_EQ(fakes.nowPlaying->commands, std::vector{SystemNowPlayingCommand::nextTrack});
  // The detach button twice brings the canvas back.
  card().detachButton()->click();
  EXPECT_TRUE(model().audioVisualizerIsDetached());
  // Without its canvas the card needs 40, and the now-playing row keeps its 51, which makes 91.
  EXPECT_DOUBLE_EQ(card().cardHeight(), 91 * scale(model().appFontSize()));
  // The scaled height can be a fraction, while a widget's height is a whole number, so the nearest
  // one is expected.
  EXPECT_EQ(card().height(), static_cast<int>(std::lround(card().cardHeight())));
  card().detachButton()->click();
  EXPECT_FALSE(model().audioVisualizerIsDetached());
  EXPECT_TRUE(card().canvas()->isVisible());
  // The last dot picks the terrain; its title is in capitals.
  card().presetPicker()->dots().back()->click();
  EXPECT_EQ(model().audioVisualizerPreset(), AudioVisualizerPreset::fractalTerrain);
  EXPECT_EQ(card().canvas()->preset(), AudioVisualizerPreset::fractalTerrain);
  EXPECT_TRUE(card().presetPicker()->shownTitle().startsWith(QStringLiteral("FRACTAL")));
  int selected = 0;
  // Adds 1 for each selected dot, so a dot that stayed selected from the earlier preset would make
  // it 2.
  for (auto* dot : card().presetPicker()->dots()) selected += dot->isSelected();
  EXPECT_EQ(selected, 1);
  // The swatches stand as grayscale, the coloured one and monochrome, so index 2 is monochrome.
  card().colorModePicker()->swatches()[2]->click();
  EXPECT_EQ(model().audioVisualizerColorMode(), AudioVisualizerColorMode::monochrome);
  EXPECT_EQ(card().canvas()->colorMode(), AudioVisualizerColorMode::monochrome);
  // Set on the model this time, so the picker has to follow a change that did not come from its
  // own dots.
  model().setAudioVisualizerPreset(AudioVisualizerPreset::wireframe);
  EXPECT_EQ(card().presetPicker()->shownTitle(), QStringLiteral("3D TORUS"));
}

// In a desktop card the header's controls stand in the card's title row
// beside its title; the card, that row included, is (112 attached or 40
// detached, plus 51 with an item) times the text size high, its rows inside
// it, and the transport symbols are in the ink at 0.62. At Small, where the
// fixed rows need more, the card grows to hold them, none over another.
TEST_F(DesktopAudioVisualizerModuleTest, TheHeaderControlsStandInTheCardsTitleRow) {
  // Needed before a ModuleCard is built, so that the card can make the visualizer's view that the
  // test then looks up inside it.
  installAudioVisualizerViews();
  struct Case {
    bool detached;
    bool playing;
    double base;
  };
  // The item comes last: once there it stays.
  for (const Case c : {Case{false, false, 112}, Case{true, false, 40}, Case{false, true, 163}, Case{true, true, 91}}) {
    for (const auto size : {AppFontSize::small, AppFontSize::standard, AppFontSize::extraLarge}) {
      SCOPED_TRACE(std::to_string(c.base) + " at x" + std::to_string(scale(size)));
      model().setAppFontSize(size);
      model().setAudioVisualizerIsDetached(c.detached);
      // Starts the monitoring and opens the answer once; in later rounds the item is already there
      // and no answer needs opening.
      if (c.playing && !fakes.nowPlaying->item) {
        service->nowPlaying().startMonitoring();
        SystemNowPlayingItem item;
        item.title = QStringLiteral("Blue Train");
        item.artist = QStringLiteral("Coltrane");
        fakes.nowPlaying->item = item;
        fakes.nowPlaying->answers.back().open();
        ASSERT_TRUE(service->nowPlaying().item().has_value());
      }
      ModuleCard card(model(), DesktopModule::audioVisualizer);
      // As a column gives it: its width, and the height its view asks for.
      card.resize(static_cast<int>(desktopColumnWidth - 2 * desktopColumnInset), card.sizeHint().height());
      card.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
      auto* view = card.findChild<DesktopAudioVisualizerModule*>();
      ASSERT_NE(view, nullptr);
      // From the detach button up to the header that holds the controls, and from there to the row
      // the header was put in.
      QWidget* row = view->detachButton()->parentWidget()->parentWidget();
      ASSERT_NE(row, nullptr);
      // Where they leave the name no room, they take the line below, whole.
      card.resize(card.width(), card.sizeHint().height());
      // The row's object name tells the two layouts apart: the title row shared with the name, or
      // a line of the controls' own below it.
      const bool ownLine = row->objectName() == QLatin1String("titleAccessoryRow");
      if (!ownLine) EXPECT_NE(row->findChild<DesktopModuleTitle*>(), nullptr) << "the controls are not in the title row";
      if (ownLine) EXPECT_EQ(view->detachButton()->parentWidget()->size(), view->detachButton()->parentWidget()->sizeHint());
      for (QWidget* control : std::initializer_list<QWidget*>{view->captureButton(), view->colorModePicker()}) {
        EXPECT_TRUE(row->isAncestorOf(control));
      }
      // The card's option buttons, where they cannot share that line, on one of their own.
      const bool optionsLine = card.findChild<QWidget*>(QStringLiteral("titleOptionsRow"))->isVisible();
      EXPECT_EQ(card.shownTitle(), moduleHeading(DesktopModule::audioVisualizer).title);
      // Only the base grows with the text. Each extra line adds a fixed 28, so at a scale of 1 a
      // playing card with the controls on their own line is 163 + 28 = 191 high.
      const int scaled =
          static_cast<int>(std::lround(c.base * scale(size))) + (ownLine ? 28 : 0) + (optionsLine ? 28 : 0);
      if (size == AppFontSize::small) {
        EXPECT_GE(card.height(), scaled);
      } else {
        EXPECT_EQ(card.height(), scaled);
      }
      const auto inCard = [&](const QWidget* widget) { return QRect(widget->mapTo(&card, QPoint(0, 0)), widget->size()); };
      const QRect picker = inCard(view->presetPicker());
      // Clear of the card's rounded bottom edge.
      EXPECT_TRUE(card.rect().adjusted(0, 0, 0, -2).contains(picker)) << "the preset row is cut";
      EXPECT_GE(picker.top(), row->geometry().bottom()) << "the preset row is under the title row";
      // Moves down the card: each visible row must begin at or below the end of the one before and
      // end above the presets, and then becomes the mark for the next. A hidden row leaves the
      // mark where it was.
      int above = row->geometry().bottom();
      for (const QWidget* rowAbove : {view->nowPlayingRow(), static_cast<QWidget*>(view->canvas())}) {
        if (!rowAbove->isVisible()) continue;
        const QRect rect = inCard(rowAbove);
        EXPECT_GE(rect.top(), above) << rowAbove->metaObject()->className() << " overlaps the row above it";
        EXPECT_LE(rect.bottom(), picker.top()) << rowAbove->metaObject()->className() << " runs into the preset row";
        above = rect.bottom();
      }
      EXPECT_EQ(view->nowPlayingRow()->isVisible(), c.playing);
      EXPECT_EQ(view->canvas()->isVisible(), !c.detached);
      if (c.playing) {
        const auto& palette = DesktopDashboardPalette::forDarkAppearance(model().usesDarkDesktopAppearance());
        EXPECT_EQ(view->nextButton()->titleColor(), withAlpha(palette.ink, 0.62));
      }
    }
  }
}

// The now-playing title and subtitle each keep to one line of the column,
// ending in "…" only when they do not fit.
TEST_F(DesktopAudioVisualizerModuleTest, TheNowPlayingTextsEndInAnEllipsisWhereTheyDoNotFit) {
  installAudioVisualizerViews();
  // Called for its effect: it builds the model, and service is null before that.
  model();
  service->nowPlaying().startMonitoring();
  SystemNowPlayingItem item;
  item.title = QStringLiteral("A Love Supreme, Part I: Acknowledgement (Live at the Village Gate, Remastered)");
  item.artist = QStringLiteral("John Coltrane Quartet with McCoy Tyner, Jimmy Garrison and Elvin Jones");
  fakes.nowPlaying->item = item;
  fakes.nowPlaying->answers.back().open();
  ASSERT_TRUE(service->nowPlaying().item().has_value());
  ModuleCard card(model(), DesktopModule::audioVisualizer);
  card.resize(static_cast<int>(desktopColumnWidth - 2 * desktopColumnInset), card.sizeHint().height());
  card.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
  auto* view = card.findChild<DesktopAudioVisualizerModule*>();
  ASSERT_NE(view, nullptr);
  // The previous button is the leftmost of the transport, so its left edge is where the texts must
  // end.
  const int transport = view->previousButton()->mapTo(view, QPoint()).x();
  for (ElidedLineLabel* label : {view->nowPlayingTitle(), view->nowPlayingSubtitle()}) {
    ASSERT_TRUE(label->isVisible());
    EXPECT_TRUE(label->shownText().endsWith(QChar(0x2026))) << label->shownText().toStdString();
    // Maps the label's right edge into the view, since the label and the button may have different
    // parents.
    EXPECT_LE(label->mapTo(view, QPoint(label->width(), 0)).x(), transport) << "the text runs under the transport";
    // Measured in the label's own font, so that the shortened text, ellipsis included, fits
    // without being clipped.
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->shownText()), label->width());
  }
  // The label keeps text() whole and shortens only shownText(), so a wider card could show more of
  // the title.
  EXPECT_EQ(view->nowPlayingTitle()->text(), item.title) << "the whole title is kept";
}

// The header's controls never cut or cover each other: in the column, at
// every text size, those shown stand apart inside the header; the volume's
// slider narrows, then the colour modes and the volume give way whole. With
// room for all, all four are there at their own sizes.
TEST_F(DesktopAudioVisualizerModuleTest, TheHeaderControlsNeverOverlapAtAnyTextSize) {
  installAudioVisualizerViews();
  const int column = static_cast<int>(desktopColumnWidth - 2 * desktopColumnInset);
  // The column's width makes the controls compete for room, and twice that width gives them enough
  // for all.
  for (const int width : {column, 2 * column}) {
    for (const auto size : {AppFontSize::small, AppFontSize::standard, AppFontSize::extraLarge}) {
      SCOPED_TRACE(std::to_string(width) + " wide at x" + std::to_string(scale(size)));
      model().setAppFontSize(size);
      ModuleCard card(model(), DesktopModule::audioVisualizer);
      card.resize(width, card.sizeHint().height());
      card.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
      auto* view = card.findChild<DesktopAudioVisualizerModule*>();
      ASSERT_NE(view, nullptr);
      // The slider appears once the volume has been read, which takes a moment. The rectangles are
      // taken after that, as its arrival moves the other controls.
      ASSERT_TRUE(QTest::qWaitFor([&] { return view->volumeSlider()->isVisible(); }, 5'000))
          << "the volume gave way before the colour modes";
      QWidget* header = view->detachButton()->parentWidget();
      const QRect inCard(header->mapTo(&card, QPoint()), header->size());
      EXPECT_TRUE(card.rect().contains(inCard));
      std::vector<QRect> shown;
      // The geometry is compared with the header's own rectangle, so each entry has to be a direct
      // child of the header: for the capture button and the slider that is the widget around them.
      for (QWidget* control : {static_cast<QWidget*>(view->captureButton()->parentWidget()),
                               view->volumeSlider()->parentWidget(), static_cast<QWidget*>(view->colorModePicker()),
                               static_cast<QWidget*>(view->detachButton())}) {
        if (control->isHidden()) continue;
        const QRect rect = control->geometry();
        EXPECT_TRUE(header->rect().contains(rect)) << control->metaObject()->className() << " is cut";
        // A control with a fixed minimum width is held to that; for the others it is the least
        // their layout asks for.
        const int least = control->minimumWidth() > 0 ? control->minimumWidth() : control->minimumSizeHint().width();
        EXPECT_GE(rect.width(), least) << control->metaObject()->className() << " squeezed";
        // Each control is compared with those already collected, which covers every pair once.
        for (const QRect& other : shown) EXPECT_FALSE(rect.intersects(other)) << control->metaObject()->className();
        shown.push_back(rect);
      }
      if (width > column) {
        EXPECT_EQ(shown.size(), 4U) << "a header with room hides a control";
        // The slider is the control that narrows, so with room it must be back at its full 46.
        EXPECT_EQ(view->volumeSlider()->width(), 46);
        EXPECT_EQ(view->colorModePicker()->width(), view->colorModePicker()->sizeHint().width());
      }
    }
  }
}

// The title and subtitle stand together in the middle of the row's height,
// as the artwork and the transport do; a title alone too.
TEST_F(DesktopAudioVisualizerModuleTest, TheNowPlayingTextsAreCentredOnTheRow) {
  // Builds the model, which sets service for the next line.
  model();
  service->nowPlaying().startMonitoring();
  SystemNowPlayingItem item;
  item.title = QStringLiteral("Blue Train");
  item.artist = QStringLiteral("Coltrane");
  for (const bool withSubtitle : {true, false}) {
    SCOPED_TRACE(withSubtitle ? "title and subtitle" : "title alone");
    if (!withSubtitle) {
      item.artist.reset();
      // The service asks for the item again after one poll interval. That leaves a new answer
      // waiting at the back of the list, which then brings the item without its artist.
      fakes.clock->advance(SystemNowPlayingService::pollIntervalSeconds);
    }
    fakes.nowPlaying->item = item;
    fakes.nowPlaying->answers.back().open();
    ASSERT_TRUE(service->nowPlaying().item().has_value());
    ASSERT_EQ(service->nowPlaying().item()->subtitle().has_value(), withSubtitle);
    card().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card()));
    ASSERT_EQ(card().nowPlayingSubtitle()->isVisible(), withSubtitle);
    QWidget* row = card().nowPlayingRow();
    // The top of the text line, not of the label: in a label 20 high with a font 14 high the text
    // begins 3 below the label's top. This holds for text centred in its label.
    const auto textTop = [&](const QLabel* label) {
      const QFontMetrics metrics(label->font());
      const QPoint origin = label->mapTo(row, QPoint(0, 0));
      return origin.y() + (label->height() - metrics.height()) / 2;
    };
    const QLabel* last = withSubtitle ? card().nowPlayingSubtitle() : card().nowPlayingTitle();
    // Half the difference counts, not the labels' sizes: text from 4 to 34 has its middle at 19,
    // which is set against the artwork's middle. With a title alone, that one line gives both top
    // and bottom.
    const auto offCentre = [&] {
      const int top = textTop(card().nowPlayingTitle());
      const int bottom = textTop(last) + QFontMetrics(last->font()).height();
      const int artworkMiddle = card().artwork()->mapTo(row, card().artwork()->rect().center()).y();
      return std::abs((top + bottom) / 2.0 - artworkMiddle);
    };
    // The row lays itself out again once the subtitle went.
    QTest::qWaitFor([&] { return offCentre() <= 2.0; }, 2'000);
    // The wait's own result is not used; this check repeats the measure and prints the distance
    // when it stays too large.
    EXPECT_LE(offCentre(), 2.0);
  }
}

// Switched while open, to either appearance and any text size, the card's
// symbols (the artwork's music note, PAUSED's pause symbol, the speaker and
// the transport) are those of a card built in that state: in its ink and
// at the size of the text beside them.
TEST_F(DesktopAudioVisualizerModuleTest, SwitchedWhileOpenTheSymbolsMatchAFreshCard) {
  model();
  service->nowPlaying().startMonitoring();
  SystemNowPlayingItem item;
  item.title = QStringLiteral("Blue Train");
  fakes.nowPlaying->item = item;
  fakes.nowPlaying->answers.back().open();
  ASSERT_TRUE(service->nowPlaying().item().has_value());
  // Brings up PAUSED, without which the pause symbol would not be there to compare. The item has
  // no artwork, so the music note stands in its place.
  voice->setPhase(XAIRealtimeVoicePhase::listening);
  // The fixture's card reads the volume once shown; the cards below show it.
  card().show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return service->outputVolume().volume().has_value(); }, 5'000));
  // Finds the speaker by its object name, as the view is asked for no accessor. The result may be
  // null, so it is asserted before it is used.
  const auto speakerOf = [](const DesktopAudioVisualizerModule& view) {
    return view.findChild<QLabel*>(QStringLiteral("speaker.wave.2.fill"));
  };
  struct State {
    bool dark;
    AppFontSize size;
  };
  // Two starts and four ends cover a change of ink, of text size, of both and of neither.
  for (const State start : {State{true, AppFontSize::standard}, State{false, AppFontSize::standard}}) {
    for (const State end : {State{false, AppFontSize::standard}, State{true, AppFontSize::small},
                            State{false, AppFontSize::extraLarge}, State{true, AppFontSize::extraLarge}}) {
      SCOPED_TRACE(std::string(end.dark ? "dark" : "light") + " at x" + std::to_string(scale(end.size)));
      model().setUsesDarkDesktopAppearance(start.dark);
      model().setAppFontSize(start.size);
      // Built and shown in the starting state and then switched while open; the second card is
      // built after the switch and serves as the measure.
      DesktopAudioVisualizerModule switched(model(), service, false);
      switched.show();
      model().setUsesDarkDesktopAppearance(end.dark);
      model().setAppFontSize(end.size);
      DesktopAudioVisualizerModule fresh(model(), service, false);
      fresh.show();
      ASSERT_EQ(switched.captureControl(), Control::paused);
      ASSERT_NE(speakerOf(switched), nullptr);
      ASSERT_NE(speakerOf(fresh), nullptr);
      const std::pair<const QLabel*, const QLabel*> symbols[] = {{switched.artwork(), fresh.artwork()},
                                                                 {switched.captureSymbol(), fresh.captureSymbol()},
                                                                 {speakerOf(switched), speakerOf(fresh)}};
      for (const auto& [was, built] : symbols) {
        // Size and pixels are compared separately: a symbol can have the right ink in a stale
        // size, or the other way round.
        EXPECT_EQ(was->size(), built->size());
        EXPECT_EQ(was->pixmap().toImage(), built->pixmap().toImage()) << "a symbol kept its old ink or size";
      }
      const double textScale = scale(end.size);
      // Checked against numbers too, because two cards that were wrong in the same way would still
      // match each other.
      EXPECT_EQ(fresh.artwork()->pixmap().width(), std::lround(14 * textScale)) << "the music note";
      EXPECT_EQ(fresh.captureSymbol()->width(), std::lround(10 * textScale)) << "the pause symbol";
      EXPECT_EQ(speakerOf(fresh)->width(), std::lround(11 * textScale)) << "the speaker";
      for (const HoverButton* button : {switched.nextButton(), fresh.nextButton()}) {
        EXPECT_EQ(button->symbolSize(), std::lround(11 * textScale)) << "the transport";
        // The symbol grows with the text but the button around it stays 22 by 22, as the artwork's
        // frame below stays 42 by 42.
        EXPECT_EQ(button->size(), QSize(22, 22));
      }
      EXPECT_EQ(switched.artwork()->size(), QSize(42, 42));
    }
  }
}

// Under the pointer what a dot or swatch draws in the ink (the dot, the
// selection ring, the grayscale swatch) takes the desktop's hover colour of
// the ink (white on light ink, black on dark); a coloured swatch keeps its
// colours. Leaving, or being hidden, gives back the resting look.
TEST_F(DesktopAudioVisualizerModuleTest, TheDotsAndSwatchesShowTheHoverUnderThePointer) {
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    const QColor ink = freshCardIn(dark);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card()));
    // Light ink, with a lightness of at least 0.5, goes to white and dark ink to black, so the
    // hover moves further from the background in both appearances.
    const QColor hover = ink.lightnessF() >= 0.5 ? QColor(Qt::white) : QColor(Qt::black);
    AudioVisualizerChoiceButton* dot = card().presetPicker()->dots()[1];
    AudioVisualizerChoiceButton* grayscale = card().colorModePicker()->swatches()[0];
    AudioVisualizerChoiceButton* colours = card().colorModePicker()->swatches()[1];
    // The checks need a dot at rest and a swatch with its ring, which the default choices give:
    // the first preset and grayscale.
    ASSERT_FALSE(dot->isSelected());
    ASSERT_TRUE(grayscale->isSelected());
    EXPECT_EQ(dot->markColor(), withAlpha(ink, 0.22));
    EXPECT_EQ(grayscale->ringColor(), withAlpha(ink, 0.72));
    for (AudioVisualizerChoiceButton* button : {dot, grayscale, colours}) {
      SCOPED_TRACE(button->objectName().toStdString());
      // Taken before the pointer comes, as the reference for both the hovered look and the look
      // after leaving.
      const QImage resting = button->grab().toImage();
      QEnterEvent enter(QPointF(button->rect().center()), QPointF(button->rect().center()),
                        QPointF(button->mapToGlobal(button->rect().center())));
      // Sent directly to the button, the event is handled before the call returns and the real
      // pointer's place does not matter.
      QApplication::sendEvent(button, &enter);
      ASSERT_TRUE(button->isHovered());
      const QImage hovered = button->grab().toImage();
      if (button == colours) {
        EXPECT_EQ(hovered, resting) << "a coloured swatch took the ink's hover colour";
      } else {
        EXPECT_EQ(button == dot ? button->markColor() : button->ringColor(), hover);
        EXPECT_NE(hovered, resting) << "no change under the pointer";
      }
      if (button == dot) EXPECT_EQ(hovered.pixelColor(hovered.rect().center()), hover);
      QEvent leave(QEvent::Leave);
      QApplication::sendEvent(button, &leave);
      EXPECT_EQ(button->grab().toImage(), resting);
      // Hovered again so that hiding has something to clear; a hidden widget may get no leave
      // event of its own.
      QApplication::sendEvent(button, &enter);
      button->hide();
      button->show();
      EXPECT_FALSE(button->isHovered()) << "hidden while hovered, it came back hovered";
    }
  }
}

// Each dot is a round, smoothed 5-point disc centred in its 8 by 10 frame,
// of the ink at 0.78 selected and 0.22 otherwise; under the pointer its
// shape stays and only its colour changes.
TEST_F(DesktopAudioVisualizerModuleTest, EachPresetDotIsASmoothDiscCentredInItsFrame) {
  // The dot's own drawing, over nothing: its coverage in each pixel.
  const auto coverage = [](AudioVisualizerChoiceButton& dot) {
    // Rendered with no flags, the image gets neither the window's background nor child widgets, so
    // its alpha is the dot's alone.
    QImage image(dot.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    dot.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
  };
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    const QColor ink = freshCardIn(dark);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card()));
    AudioVisualizerChoiceButton* selected = card().presetPicker()->dots()[0];
    AudioVisualizerChoiceButton* other = card().presetPicker()->dots()[1];
    ASSERT_TRUE(selected->isSelected());
    QImage resting;
    for (const auto& [dot, opacity] : {std::pair{selected, 0.78}, std::pair{other, 0.22}}) {
      SCOPED_TRACE(opacity);
      ASSERT_EQ(dot->size(), QSize(8, 10));
      const QImage drawn = coverage(*dot);
      double area = 0;
      bool smoothed = false;
      for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
          const QColor pixel = drawn.pixelColor(x, y);
          // Dividing by the dot's opacity leaves the share of the pixel the disc covers: an alpha
          // of 0.11 at an opacity of 0.22 is half a pixel.
          const double share = pixel.alphaF() / opacity;
          area += share;
          smoothed = smoothed || (share > 0.05 && share < 0.95);
          // Inside the 5-point square centred at (4, 5), and mirrored about its centre.
          if (x < 1 || x > 6 || y < 2 || y > 7) EXPECT_EQ(pixel.alpha(), 0) << x << "," << y;
          // The frame is 8 by 10, so column x mirrors to 7 - x and row y to 9 - y: pixel (1, 2)
          // answers to (6, 7). An alpha step of 1 is allowed for rounding.
          EXPECT_NEAR(pixel.alpha(), drawn.pixelColor(7 - x, 9 - y).alpha(), 1) << x << "," << y;
        }
      }
      // The shares add up to the disc's area, about 19.6 for a radius of 2.5. A full 5 by 5 square
      // would give 25 and fail.
      EXPECT_NEAR(area, 3.14159 * 2.5 * 2.5, 0.6) << "not a disc 5 points across";
      EXPECT_TRUE(smoothed) << "the edge is not smoothed";
      // This pixel's farthest corner is about 1.4 from the centre, well inside the radius of 2.5,
      // so it is fully covered and shows the plain ink.
      EXPECT_NEAR(drawn.pixelColor(4, 5).alphaF(), opacity, 0.01);
      EXPECT_EQ(drawn.pixelColor(4, 5).rgb(), ink.rgb());
      if (dot == other) resting = drawn;
    }
    QEnterEvent enter(QPointF(other->rect().center()), QPointF(other->rect().center()),
                      QPointF(other->mapToGlobal(other->rect().center())));
    QApplication::sendEvent(other, &enter);
    ASSERT_TRUE(other->isHovered());
    // The hover colour is opaque, so the hovered picture's alpha is the coverage itself and can be
    // compared with the resting one divided by 0.22.
    ASSERT_EQ(other->markColor().alphaF(), 1.0);
    const QImage hovered = coverage(*other);
    // One step of an 8-bit alpha is about 0.004, and dividing by 0.22 makes it about 0.018, so
    // 0.04 leaves room for two such steps.
    for (int y = 0; y < hovered.height(); ++y)
      for (int x = 0; x < hovered.width(); ++x)
        EXPECT_NEAR(hovered.pixelColor(x, y).alphaF(), resting.pixelColor(x, y).alphaF() / 0.22, 0.04) << x << "," << y;
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(other, &leave);
  }
}

// The slider counts in thousandths of the volume: 500 stands for 0.5, and setting 400 writes 0.4.
TEST_F(DesktopAudioVisualizerModuleTest, VolumeSliderAndSpeakerSymbol) {
  card().show();
  ASSERT_TRUE(card().volumeSlider()->isVisibleTo(&card()));
  EXPECT_EQ(card().volumeSlider()->value(), 500);
  card().volumeSlider()->setValue(400);
  // Written on a worker, published once the write is answered.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !service->outputVolume().isWriting(); }, 5000));
  // A missing volume becomes -1, which no real volume equals, so the check fails cleanly instead
  // of reading an empty optional.
  EXPECT_DOUBLE_EQ(service->outputVolume().volume().value_or(-1), 0.4);
  // The values stand close to where the symbol changes: 0.001 still counts as silent, two waves
  // are shown by 0.34, and the step to three lies between 0.66 and 0.67.
  const struct {
    double volume;
    const char* symbol;
  } symbols[] = {{0, "speaker.slash.fill"},   {0.001, "speaker.slash.fill"},  {0.2, "speaker.wave.1.fill"},
                 {0.34, "speaker.wave.2.fill"}, {0.66, "speaker.wave.2.fill"}, {0.67, "speaker.wave.3.fill"}};
  for (const auto& s : symbols) EXPECT_EQ(audioVisualizerSpeakerSymbol(s.volume), QLatin1String(s.symbol)) << s.volume;
}

// In a dashboard column the wheel scrolls the column: it turns the system
// volume only once a click gave the slider the focus.
TEST_F(DesktopAudioVisualizerModuleTest, TheWheelOverTheVolumeScrollsTheColumnUntilTheSliderIsClicked) {
  // The column owns the card and goes at the test's end, before the model.
  OrvantaTest::ScrollingColumn column;
  // The model is built on a line of its own, because in a direct constructor call service could be
  // read before model() has set it.
  AppModel& app = model();
  auto* shown = new DesktopAudioVisualizerModule(app, service, true);
  ASSERT_TRUE(column.show(shown));
  QSlider* slider = shown->volumeSlider();
  ASSERT_TRUE(QTest::qWaitFor([&] { return slider->isVisibleTo(column.window()); }, 5000));
  OrvantaTest::ScrollingColumn::turnWheelOver(slider);
  // The volume is still the 0.5 it started with, so the wheel did not reach the unfocused slider.
  EXPECT_DOUBLE_EQ(service->outputVolume().volume().value_or(-1), 0.5);
  EXPECT_GT(column.scrolled(), 0) << "the column scrolls instead";
  // Back to the top, so that the last check counts only the scrolling done after the click.
  column.scrollToTop();
  QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() / 2, slider->height() / 2));
  ASSERT_TRUE(slider->hasFocus());
  const auto written = [&] { return QTest::qWaitFor([&] { return !service->outputVolume().isWriting(); }, 5000); };
  ASSERT_TRUE(written());
  // The click may itself move the slider, so the volume is read again once its write is done and
  // serves as the new baseline in place of 0.5.
  const double clicked = service->outputVolume().volume().value_or(-1);
  OrvantaTest::ScrollingColumn::turnWheelOver(slider);
  ASSERT_TRUE(written());
  // Any change will do, as the test does not depend on which way the wheel turns the volume.
  EXPECT_NE(service->outputVolume().volume().value_or(-1), clicked);
  EXPECT_EQ(column.scrolled(), 0);
}

}  // namespace

