// Recording, system-audio capture and the voice's neighbours, observed
// through fakes of the services at their interfaces.
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <coroutine>

#include "app/model/AppModel.h"
#include "app/support/Gate.h"
#include "app/support/QuietVideoEditor.h"
#include "app/support/TemporaryConfigHome.h"

namespace OrvantaTest {
namespace {

using namespace Orvanta;
using Log = std::vector<std::string>;

// stop() logs but leaves `current` alone, so the phase changes when a test writes it. Writing it
// notifies nobody; a test that wants the model to react calls `activity` as well.
class FakeVoice final : public XAIRealtimeVoiceControlling {
 public:
  explicit FakeVoice(Log& log) : log_(log) {}
  XAIRealtimeVoicePhase current = XAIRealtimeVoicePhase::idle;
  std::function<void()> activity;
  void stop() override { log_.push_back("voice stop"); }
  void applyIdleTimeout(std::optional<std::chrono::seconds>) override {}
  XAIRealtimeVoicePhase phase() const override { return current; }
  void setActivityDidChange(std::function<void()> handler) override { activity = std::move(handler); }

 private:
  Log& log_;
};

class FakeRecorder final : public AudioRecorderControlling {
 public:
  explicit FakeRecorder(Log& log) : log_(log) {}
  AudioRecorderState current;
  bool systemAudio = false;
  std::function<void()> changed;
  std::vector<QUrl> files;
  bool testing = false;
  AudioRecorderState state() const override { return current; }
  bool capturesSystemAudio() const override { return systemAudio; }
  AudioRecorderStatus status() const override {
    AudioRecorderStatus shown;
    shown.isTestingLevels = testing;
    return shown;
  }
  // The returned reader owns a copy of `files` taken now, so later changes to the field don't
  // reach it. The recording and source are ignored.
  std::function<std::vector<QUrl>()> audioFileURLsReader(const AudioRecordingSummary&,
                                                         AudioRecorderSource) const override {
    return [found = files] { return found; };
  }
  std::vector<AudioRecorderSource> recordingSources() const override { return {}; }
  void setStateDidChange(std::function<void()> handler) override { changed = std::move(handler); }
  // A QCoro task runs as soon as it is called and this one never suspends, so the entry is in the
  // log before the call returns. The text tells whether a capture was passed or null.
  QCoro::Task<void> startRecording(SystemAudioCaptureControlling* capture) override {
    log_.push_back(capture != nullptr ? "recorder start with system audio" : "recorder start");
    co_return;
  }
  QCoro::Task<void> stopRecording() override {
    log_.push_back("recorder stop");
    co_return;
  }
  void stopForTermination() override {}
  void stopPlayback() override { log_.push_back("recorder playback stop"); }

 private:
  Log& log_;
};

// The editor's side of opening a recording.
class FakeEditor final : public QuietVideoEditor {
 public:
  explicit FakeEditor(Log& log) : log_(log) {}
  bool importing = false;
  bool exporting = false;
  bool newProjectSaves = true;
  bool isImporting() const override { return importing; }
  bool isExporting() const override { return exporting; }
  QCoro::Task<bool> startNewProject() override {
    log_.push_back(newProjectSaves ? "editor new project" : "editor new project refused");
    co_return newProjectSaves;
  }
  void setProjectName(const QString& name) override { log_.push_back("editor name " + name.toStdString()); }
  void setAudioMode(bool audio) override { log_.push_back(audio ? "editor audio mode" : "editor video mode"); }
  void showFeedback(const QString& text) override { log_.push_back("editor feedback " + text.toStdString()); }
  void importMedia(const QList<QUrl>& urls) override {
    for (const auto& url : urls) log_.push_back("editor import " + url.fileName().toStdString());
  }

 private:
  Log& log_;
};

class FakeCapture final : public SystemAudioCaptureControlling {
 public:
  explicit FakeCapture(Log& log) : log_(log) {}
  bool initiated = false;
  std::function<void()> nowPlaying;
  std::function<void()> changed;
  SystemAudioVisualizerState state() const override { return {}; }
  void setStateDidChange(std::function<void()> handler) override { changed = std::move(handler); }
  bool wasUserInitiated() const override { return initiated; }
  void setWasUserInitiated(bool value) override { initiated = value; }
  QCoro::Task<void> start() override {
    log_.push_back("capture start");
    co_return;
  }
  QCoro::Task<void> resumeIfAllowed() override {
    log_.push_back("capture resume");
    co_return;
  }
  QCoro::Task<void> stop() override {
    log_.push_back("capture stop");
    co_return;
  }
  void setNowPlayingAvailabilityDidChange(std::function<void()> handler) override { nowPlaying = std::move(handler); }

 private:
  Log& log_;
};

class FakeChat final : public AIChatSessionControlling {
 public:
  explicit FakeChat(Log& log) : log_(log) {}
  Gate reset;
  void setLocalHistoryEnabled(bool) override {}
  bool isLoadingHistory() const override { return false; }
  bool isSending() const override { return false; }
  void cancelRequest() override {}
  QCoro::Task<void> waitForHistoryLoad() override { co_return; }
  QString draft() const override { return {}; }
  void setDraft(const QString&) override {}
  QUuid activeConversationID() const override { return {}; }
  std::expected<void, QString> saveActiveConversation() override { return {}; }
  void openConversation(const QUuid&) override {}
  // The two entries bracket the gate: the second appears once a test opens it, so steps logged
  // after it must have waited for the chat.
  QCoro::Task<void> resetLocalHistory() override {
    log_.push_back("chat reset");
    co_await reset;
    log_.push_back("chat reset done");
  }

 private:
  Log& log_;
};

class FakeDictation final : public AIChatDictationControlling {
 public:
  explicit FakeDictation(Log& log) : log_(log) {}
  void stop() override { log_.push_back("dictation stop"); }

 private:
  Log& log_;
};

class FakeCreator final : public ModuleCreatorControlling {
 public:
  explicit FakeCreator(Log& log) : log_(log) {}
  bool isBusy() const override { return false; }
  QCoro::Task<void> resetConversation() override {
    log_.push_back("creator reset");
    co_return;
  }
  QCoro::Task<void> prepareForTermination() override { co_return; }

 private:
  Log& log_;
};

// Builds an AppModel around the fakes, which it owns; the tests reach them through raw pointers.
// Member order matters, since destruction runs backwards: model_ goes first with the fakes, then
// log_, which they refer to, then the store and its temporary home.
class AudioActivityTest : public ::testing::Test {
 protected:
  AudioActivityTest() {
    auto suite = UserDefaults::open(UserDefaults::standardSuiteName, home_.path());
    store_ = std::move(*suite);
    AppModelServices services;
    auto voice = std::make_unique<FakeVoice>(log_);
    auto recorder = std::make_unique<FakeRecorder>(log_);
    auto capture = std::make_unique<FakeCapture>(log_);
    auto chat = std::make_unique<FakeChat>(log_);
    // The pointers have to be taken before the moves below, which leave the unique_ptrs empty.
    voice_ = voice.get();
    recorder_ = recorder.get();
    capture_ = capture.get();
    chat_ = chat.get();
    services.xAIRealtimeVoice = std::move(voice);
    services.aiChatSession = std::move(chat);
    services.workServices.audioRecorder = std::move(recorder);
    services.workServices.systemAudioVisualizer = std::move(capture);
    services.workServices.aiChatDictation = std::make_unique<FakeDictation>(log_);
    services.workServices.moduleCreator = std::make_unique<FakeCreator>(log_);
    auto editor = std::make_unique<FakeEditor>(log_);
    editor_ = editor.get();
    services.videoEditor = std::move(editor);
    model_ = std::make_unique<AppModel>(*store_, std::move(services));
    model_->desktopMonitorConfigurationHandler = [this] { log_.push_back("layout"); };
    // Building the model may already post work. Running it and then clearing the log gives each
    // test an empty start.
    settle();
    log_.clear();
  }

  // Runs the capture update the handlers and operations post.
  void settle() { QCoreApplication::processEvents(); }

  TemporaryConfigHome home_;
  std::unique_ptr<UserDefaults> store_;
  Log log_;
  // Not owned: these point into the services moved into the model and dangle once model_ is reset.
  FakeVoice* voice_ = nullptr;
  FakeRecorder* recorder_ = nullptr;
  FakeCapture* capture_ = nullptr;
  FakeChat* chat_ = nullptr;
  FakeEditor* editor_ = nullptr;
  std::unique_ptr<AppModel> model_;
};

// Of the phases tried, listening is busy, while failed counts as idle does. The fake recorder
// stays idle throughout, so the capture update that follows finds nothing that needs capture and
// stops it.
TEST_F(AudioActivityTest, StartingARecordingEndsOnlyABusyVoiceFirst) {
  struct Case {
    XAIRealtimeVoicePhase phase;
    Log expected;
  };
  const std::vector<Case> cases{
      {XAIRealtimeVoicePhase::listening, {"voice stop", "recorder start with system audio", "capture stop"}},
      {XAIRealtimeVoicePhase::failed, {"recorder start with system audio", "capture stop"}},
      {XAIRealtimeVoicePhase::idle, {"recorder start with system audio", "capture stop"}},
  };
  for (const auto& c : cases) {
    log_.clear();
    voice_->current = c.phase;
    auto starting = model_->setAudioRecording(true);
    // The capture follows in a task of its own.
    EXPECT_EQ(log_.back(), "recorder start with system audio");
    settle();
    EXPECT_EQ(log_, c.expected);
  }
}

TEST_F(AudioActivityTest, StoppingWithoutARecordingStillUpdatesCapture) {
  auto stopping = model_->setAudioRecording(false);
  settle();
  EXPECT_EQ(log_, (Log{"recorder stop", "capture stop"}));
}

// Both halves use the same system-audio setting, so the phase alone decides. Preparing gives a
// layout and no capture call; recording gives the layout and then a resume.
TEST_F(AudioActivityTest, RecorderStateChangesLayOutAndMoveCaptureExceptWhilePreparing) {
  recorder_->systemAudio = true;
  recorder_->current.phase = AudioRecorderState::Phase::preparing;
  recorder_->changed();
  settle();
  EXPECT_EQ(log_, Log{"layout"});

  log_.clear();
  recorder_->current.phase = AudioRecorderState::Phase::recording;
  recorder_->changed();
  settle();
  EXPECT_EQ(log_, (Log{"layout", "capture resume"}));
}

// A capture update would show as a resume or stop entry after settle(), so the lone layout proves
// that none was posted.
TEST_F(AudioActivityTest, NowPlayingChangesOnlyLayOut) {
  capture_->nowPlaying();
  settle();
  EXPECT_EQ(log_, Log{"layout"});
}

// systemAudioCaptureIsNeeded() follows the voice's phase at the moment of asking, without a
// notification. The capture itself changes later, once `activity` has posted an update and the
// event loop has run.
TEST_F(AudioActivityTest, ABusyVoiceTakesPriorityOverSystemAudio) {
  model_->setShowsDesktopTemperaturePanel(true);
  model_->setShowsAudioVisualizerModule(true);
  settle();
  EXPECT_TRUE(model_->systemAudioCaptureIsNeeded());

  voice_->current = XAIRealtimeVoicePhase::userSpeaking;
  EXPECT_FALSE(model_->systemAudioCaptureIsNeeded());
  log_.clear();
  // The layout happens inside the handler, the capture stop in the posted update: hence one entry
  // before settle() and two after.
  voice_->activity();
  EXPECT_EQ(log_, Log{"layout"});
  settle();
  EXPECT_EQ(log_, (Log{"layout", "capture stop"}));

  log_.clear();
  // A refused start leaves no trace: no capture call, and the mark for a user's request stays
  // unset.
  auto refused = model_->startSystemAudioVisualizer();
  EXPECT_TRUE(log_.empty());
  EXPECT_FALSE(capture_->initiated);

  voice_->current = XAIRealtimeVoicePhase::idle;
  auto started = model_->startSystemAudioVisualizer();
  EXPECT_EQ(log_, Log{"capture start"});
  EXPECT_TRUE(capture_->initiated);
}

TEST_F(AudioActivityTest, CaptureAndVoiceChangesReachTheirSignals) {
  int captureChanges = 0;
  int voiceChanges = 0;
  QObject::connect(model_.get(), &AppModel::systemAudioVisualizerStateChanged, [&] { ++captureChanges; });
  QObject::connect(model_.get(), &AppModel::realtimeVoiceActivityChanged, [&] { ++voiceChanges; });
  capture_->changed();
  voice_->activity();
  EXPECT_EQ(captureChanges, 1);
  EXPECT_EQ(voiceChanges, 1);
  // A handler a service still holds once the model is gone reaches nothing.
  auto changed = capture_->changed;
  model_.reset();
  changed();
  EXPECT_EQ(captureChanges, 1);
}

// Asking for access starts the capture and then checks the need. Nothing wants it in the first
// part, so a stop follows at once, though the mark for a user's request stays set.
TEST_F(AudioActivityTest, TheUsersRequestForAccessStopsCaptureAgainUnlessItIsNeeded) {
  auto unneeded = model_->requestSystemAudioAccess();
  EXPECT_EQ(log_, (Log{"capture start", "capture stop"}));
  EXPECT_TRUE(capture_->initiated);

  log_.clear();
  // The menu's visualizer makes capture needed and may post an update of its own. Settling and
  // clearing removes its entries, leaving the log to the access request.
  model_->setMenuLaunchedModule(DesktopModule::audioVisualizer);
  settle();
  log_.clear();
  auto needed = model_->requestSystemAudioAccess();
  EXPECT_EQ(log_, Log{"capture start"});

  // While the voice is busy nothing may capture: nothing starts, capture stops.
  log_.clear();
  voice_->current = XAIRealtimeVoicePhase::connecting;
  auto refused = model_->requestSystemAudioAccess();
  EXPECT_EQ(log_, Log{"capture stop"});
}

// Checks one reason at a time: the menu's visualizer, then a recording, which counts when it
// captures system audio and not otherwise.
TEST_F(AudioActivityTest, RecordingSystemAudioOrTheMenuVisualizerWantsCapture) {
  EXPECT_FALSE(model_->systemAudioCaptureIsNeeded());
  model_->setMenuLaunchedModule(DesktopModule::audioVisualizer);
  EXPECT_TRUE(model_->systemAudioCaptureIsNeeded());
  // Cleared first, or the visualizer would go on answering yes and hide the recorder's part.
  model_->setMenuLaunchedModule(std::nullopt);
  recorder_->current.phase = AudioRecorderState::Phase::recording;
  EXPECT_FALSE(model_->systemAudioCaptureIsNeeded());
  recorder_->systemAudio = true;
  EXPECT_TRUE(model_->systemAudioCaptureIsNeeded());
  // Preparing: the recorder sets up its own capture, so an update leaves it.
  recorder_->current.phase = AudioRecorderState::Phase::preparing;
  log_.clear();
  auto updating = model_->updateSystemAudioCapture();
  EXPECT_TRUE(log_.empty());
}

TEST_F(AudioActivityTest, ResetOfAIHistoryRunsOnceAtATimeInOrder) {
  auto first = model_->resetAIHistory();
  EXPECT_TRUE(model_->isResettingAIHistory());
  // A call made during a reset returns a finished task and adds no entries; the log below would
  // otherwise hold the opening steps twice.
  auto second = model_->resetAIHistory();
  EXPECT_TRUE(second.isReady());
  EXPECT_EQ(log_, (Log{"dictation stop", "voice stop", "chat reset"}));
  // Opening the gate resumes the reset inside this call, with no event loop in between: the
  // remaining steps are logged and the flag is down by the next lines.
  chat_->reset.open();
  EXPECT_EQ(log_, (Log{"dictation stop", "voice stop", "chat reset", "chat reset done", "creator reset"}));
  EXPECT_FALSE(model_->isResettingAIHistory());
  EXPECT_TRUE(first.isReady());
}

TEST_F(AudioActivityTest, ARecordingOpensInTheMediaEditorAsANamedAudioProject) {
  AudioRecordingSummary recording;
  // The trailing slash makes QUrl::fileName() empty, yet the project is expected to carry the last
  // folder's name.
  recording.folderURL = QUrl::fromLocalFile("/tmp/Recordings/2026-12-29 18.00.00/");
  recording.sources = {AudioRecorderSource::systemAudio};
  const auto open = [&] {
    log_.clear();
    auto opening = model_->openRecordingInMediaEditor(recording, AudioRecorderSource::systemAudio);
    QCoro::waitFor(opening);
    // Layout passes may come between; the recorder's and editor's steps count.
    Log steps;
    std::ranges::copy_if(log_, std::back_inserter(steps), [](const std::string& entry) {
      return entry.starts_with("editor ") || entry.starts_with("recorder ");
    });
    return steps;
  };
  // Busy recorder or editor: nothing at all.
  recorder_->current.phase = AudioRecorderState::Phase::recording;
  // Each blocker is set alone and lifted before the next, so an empty log has one possible cause.
  // Not even playback is stopped.
  EXPECT_EQ(open(), Log{});
  recorder_->current.phase = AudioRecorderState::Phase::idle;
  recorder_->testing = true;
  EXPECT_EQ(open(), Log{});
  recorder_->testing = false;
  editor_->exporting = true;
  EXPECT_EQ(open(), Log{});
  editor_->exporting = false;

  // With no files the editor is still shown, with feedback, but no new project is started to
  // replace the open one.
  EXPECT_EQ(open(), (Log{"recorder playback stop", "editor feedback The recorded audio file could not be found."}));
  EXPECT_TRUE(model_->showsVideoEditorModule());
  EXPECT_TRUE(model_->showsDesktopTemperaturePanel());

  recorder_->files = {QUrl::fromLocalFile("/tmp/r/system-audio-part-001.wav"),
                      QUrl::fromLocalFile("/tmp/r/system-audio-part-002.wav")};
  const Log opened = open();
  // Skips the first step, the playback stop already checked above. The parts must arrive in the
  // reader's order.
  EXPECT_EQ(std::vector(opened.begin() + 1, opened.end()),
            (Log{"editor new project", "editor name 2026-12-29 18.00.00 — System audio", "editor audio mode",
                 "editor import system-audio-part-001.wav", "editor import system-audio-part-002.wav"}));

  editor_->newProjectSaves = false;
  // The refusal is the last step: no name, mode or import may follow, since they would hit the
  // project that could not be saved.
  EXPECT_EQ(open().back(), "editor new project refused") << "a failed save of the open project ends it";

  editor_->newProjectSaves = true;
  // Each of the 78 notes takes two UTF-16 units. With the 15 characters of the source suffix the
  // name has 93 characters, cut to 80: 78 notes, a space and the dash.
  recording.folderURL = QUrl::fromLocalFile("/tmp/Recordings/" + QStringLiteral("🎵").repeated(78));
  const Log named = open();
  // The steps are playback stop, new project, name, so index 2 needs three entries; the assertion
  // ends the test before a read past the end.
  ASSERT_GE(named.size(), 3U);
  const QString name = QString::fromStdString(named[2]).mid(QStringLiteral("editor name ").size());
  // UTF-32 has one unit per code point. Counted in UTF-16 the same name would be 158 long.
  EXPECT_EQ(name.toStdU32String().size(), 80U) << "80 characters, not 80 UTF-16 units";
  EXPECT_TRUE(name.endsWith(" —"));
}

}  // namespace
}  // namespace OrvantaTest
