#include "app/audio/recorder/views/DesktopAudioRecorderModule.h"

#include "app/audio/recorder/AudioRecorderService.h"
#include "app/platform/UserDefaults.h"
#include "app/shell/desktop/ControlHover.h"
#include "app/shell/desktop/ModuleViewFactory.h"
#include "app/shell/model/AppModel.h"

#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTest>

#include <gtest/gtest.h>

#include "app/audio/recorder/recorderservice/RecorderServiceFakes.h"
#include "app/support/TemporaryConfigHome.h"

namespace {

using namespace Orvanta;
using namespace OrvantaTest;

TEST(RecorderCardTexts, ElapsedTimeAndReservedHeight) {
  EXPECT_EQ(DesktopAudioRecorderModule::elapsedText(0), "00:00");
  EXPECT_EQ(DesktopAudioRecorderModule::elapsedText(65.9), "01:05");
  EXPECT_EQ(DesktopAudioRecorderModule::elapsedText(3725), "62:05");
  EXPECT_EQ(DesktopAudioRecorderModule::elapsedText(-1), "—");
  EXPECT_EQ(DesktopAudioRecorderModule::elapsedText(std::nan("")), "—");
  EXPECT_EQ(DesktopAudioRecorderModule::estimatedHeight(0, 1), 232);
  EXPECT_EQ(DesktopAudioRecorderModule::estimatedHeight(5, 5), 232 + 102 + 41 + 46);
}

TEST(RecorderCardTexts, RowDurationsAndTheTrackARowPlays) {
  EXPECT_EQ(DesktopAudioRecorderModule::formattedDuration(3725), "62:05");
  EXPECT_EQ(DesktopAudioRecorderModule::formattedDuration(59.9), "0:59");
  EXPECT_EQ(DesktopAudioRecorderModule::formattedDuration(-0.0), "0:00");
  EXPECT_EQ(DesktopAudioRecorderModule::formattedDuration(-1), "—");
  EXPECT_EQ(DesktopAudioRecorderModule::formattedDuration(std::numeric_limits<double>::infinity()), "—");

  using S = AudioRecorderSource;
  const QUuid id = QUuid::createUuid();
  struct Case {
    std::vector<S> sources;
    std::optional<S> chosen;
    std::optional<S> plays;
  } cases[] = {
      {{S::systemAudio, S::secondAudioInput}, {}, S::systemAudio},
      {{S::systemAudio, S::audioInput}, {}, S::audioInput},
      {{S::systemAudio, S::audioInput}, S::systemAudio, S::systemAudio},
      // A choice the recording no longer has is passed over.
      {{S::systemAudio, S::audioInput}, S::secondAudioInput, S::audioInput},
      {{}, S::audioInput, std::nullopt},
  };
  for (const auto& c : cases) {
    AudioRecordingSummary recording;
    recording.id = id;
    recording.sources = c.sources;
    std::map<QUuid, S> chosen;
    if (c.chosen) chosen[id] = *c.chosen;
    EXPECT_EQ(DesktopAudioRecorderModule::selectedPlaybackSource(recording, chosen), c.plays)
        << c.sources.size() << " sources";
  }
}

class RecorderCardTest : public ::testing::Test {
 protected:
  RecorderCardTest() {
    store_ = std::move(*UserDefaults::open(UserDefaults::standardSuiteName, home_.path()));
    AudioRecorderService::Dependencies dependencies;
    dependencies.rootURL = std::filesystem::path(dir_.path().toStdString()) / "Recordings";
    dependencies.inputDevices = [] {
      return std::vector<AudioInputDevice>{{"mic-a", 7, "Desk Microphone"}, {"mic-b", 8, "Headset"}};
    };
    dependencies.makeInputCapture = [this] { return std::make_unique<FakeInputCapture>(inputs_); };
    dependencies.clock = std::make_shared<ManualClock>();
    dependencies.revealInFiles = [this](const std::filesystem::path& path) { revealed_.push_back(path); };
    auto recorder = std::make_unique<AudioRecorderService>(std::move(dependencies));
    recorder_ = recorder.get();
    AppModelServices services;
    services.workServices.audioRecorder = std::move(recorder);
    model_ = std::make_unique<AppModel>(*store_, std::move(services));
    installAudioRecorderViews();
  }

  QTemporaryDir dir_;
  TemporaryConfigHome home_;
  std::unique_ptr<UserDefaults> store_;
  std::shared_ptr<FakeInputCaptureLedger> inputs_ = std::make_shared<FakeInputCaptureLedger>();
  std::vector<std::filesystem::path> revealed_;
  AudioRecorderService* recorder_ = nullptr;
  std::unique_ptr<AppModel> model_;
};

TEST_F(RecorderCardTest, RecordsListsRevealsAndDeletesThroughTheCard) {
  std::unique_ptr<QWidget> view(moduleView(DesktopModule::audioRecorder, *model_, nullptr));
  auto* card = dynamic_cast<DesktopAudioRecorderModule*>(view.get());
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->statusMessage(), "1 separate WAV track(s)");
  card->systemAudioSwitch()->click();
  EXPECT_TRUE(recorder_->capturesSystemAudio());
  card->systemAudioSwitch()->click();

  card->recordButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorder_->state().phase == AudioRecorderState::Phase::recording; }, 5000));
  EXPECT_EQ(card->recordButton()->text(), "STOP");
  EXPECT_FALSE(card->systemAudioSwitch()->isEnabled()) << "sources stay fixed while recording";
  inputs_->starts.at(0).onChunk(RecorderPCMChunk{QByteArray(9600, '\x01'), 48000, 1});
  card->recordButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorder_->state().phase == AudioRecorderState::Phase::idle; }, 5000));
  EXPECT_EQ(card->recordButton()->text(), "RECORD");
  ASSERT_EQ(recorder_->recordings().size(), 1U);
  const auto rows = card->findChildren<QWidget*>("recorderRecentRow");
  ASSERT_EQ(rows.size(), 1);

  rows[0]->findChild<HoverButton*>("recorderRevealButton")->click();
  ASSERT_EQ(revealed_.size(), 1U);
  EXPECT_EQ(revealed_[0].string(), recorder_->recordings().front().folderURL.toLocalFile().toStdString());

  bool asked = false;
  card->confirmDeletion = [&](QWidget*) {
    asked = true;
    return false;
  };
  rows[0]->findChild<HoverButton*>("recorderDeleteButton")->click();
  EXPECT_TRUE(asked);
  EXPECT_EQ(recorder_->recordings().size(), 1U) << "a cancelled confirmation deletes nothing";
  card->confirmDeletion = [](QWidget*) { return true; };
  card->findChild<HoverButton*>("recorderDeleteButton")->click();
  EXPECT_TRUE(recorder_->recordings().empty());
  EXPECT_FALSE(std::filesystem::exists(revealed_[0]));
}

TEST_F(RecorderCardTest, TwoInputsGiveARowATrackMenuThatOnlyStoresWhileNothingPlays) {
  std::unique_ptr<QWidget> view(moduleView(DesktopModule::audioRecorder, *model_, nullptr));
  auto* card = dynamic_cast<DesktopAudioRecorderModule*>(view.get());
  ASSERT_NE(card, nullptr);
  recorder_->setSelectedSecondAudioInputUID("mic-b");
  card->recordButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorder_->state().phase == AudioRecorderState::Phase::recording; }, 5000));
  ASSERT_EQ(inputs_->starts.size(), 2U);
  for (auto& started : inputs_->starts) started.onChunk(RecorderPCMChunk{QByteArray(9600, '\x01'), 48000, 1});
  card->recordButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorder_->state().phase == AudioRecorderState::Phase::idle; }, 5000));
  ASSERT_EQ(recorder_->recordings().size(), 1U);
  ASSERT_EQ(recorder_->recordings().front().sources.size(), 2U);

  const auto picker = [&] { return card->findChild<QToolButton*>("recorderSourceMenu"); };
  ASSERT_NE(picker(), nullptr);
  EXPECT_EQ(picker()->text(), "Input 1") << "Input 1 plays first";
  const auto entries = picker()->menu()->actions();
  ASSERT_EQ(entries.size(), 2);
  EXPECT_TRUE(entries[0]->isChecked());
  entries[1]->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return picker() && picker()->text() == "Input 2"; }, 2000));
  EXPECT_FALSE(recorder_->playbackRecordingID()) << "a choice alone loads nothing";

  // While recording, the row's play, menu and Delete wait.
  card->recordButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorder_->state().phase == AudioRecorderState::Phase::recording; }, 5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return picker() && !picker()->isEnabled(); }, 2000));
  EXPECT_FALSE(card->findChild<HoverButton*>("recorderPlayButton")->isEnabled());
  EXPECT_FALSE(card->findChild<HoverButton*>("recorderDeleteButton")->isEnabled());
  card->recordButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorder_->state().phase == AudioRecorderState::Phase::idle; }, 5000));
}

}  // namespace
