/*
 * Drives the recorder service through whole takes, level tests, playback, listing and deletion,
 * with fake capture sources and a clock the tests advance by hand. A fixture builds the service on
 * first use from its own fields, so a test sets those fields first and drops the service to
 * imitate a restart. Audio enters through the callbacks the fakes keep, goes through the service's
 * writer, and is checked in the listed summaries and in the session folders of a temporary
 * directory. Work that finishes later is awaited by running the event loop until a condition
 * holds. Two plain tests at the end of the set-up-free kind check the default root folder and the
 * length given for a summary.
 */
#include "app/audio/recorder/AudioRecorderService.h"

#include "app/audio/recorder/AudioRecordingStorage.h"
#include "app/platform/settings/UserDefaults.h"
#include "core/AtomicFile.h"

#include <QTemporaryDir>
#include <QThreadPool>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <semaphore>
#include <thread>
#include <vector>

#include "RecorderServiceFakes.h"
#include "tests/app/audio/recorder/recorderfiles/RecorderFileFixtures.h"

namespace {

using namespace Orvanta;
using namespace OrvantaTest;
namespace fs = std::filesystem;
using Phase = AudioRecorderState::Phase;

// Every byte is 0x10, so each 16-bit sample reads 0x1010 = 4112, about -18 dB of full scale. 4800
// frames last 0.1 s at 48 kHz, the block length most tests count in.
RecorderPCMChunk serviceChunk(std::size_t frames, std::uint16_t channels = 2) {
  RecorderPCMChunk chunk;
  chunk.sampleRate = 48000;
  chunk.channelCount = channels;
  chunk.pcm16Interleaved = QByteArray(static_cast<qsizetype>(frames * channels * 2), '\x10');
  return chunk;
}

// A 0.1 s meter block whose sum of squares is that of 4800 samples all at the peak, so its mean
// level equals its peak: 0.5 gives 0.25 * 4800 = 1200.
RecorderLevelSample levelBlock(double peak) { return {peak, peak * peak * 4800, 4800, 0.1}; }

// Holds what the service is built from, together with the service itself. Most switches are copied
// when the service is made, so changing one afterwards takes effect only once service_ has been
// reset and service() called again.
class RecorderServiceTest : public ::testing::Test {
 protected:
  // The settings live in the test's own temporary folder: they outlast a reset of service_, as
  // over a restart, yet no other test sees them.
  void SetUp() override {
    auto defaults = UserDefaults::open("recorder-tests", dir_.path().toStdString());
    ASSERT_TRUE(defaults);
    defaults_ = std::move(*defaults);
  }

  // Builds the service on the first call and returns the same one after that. What it hands over
  // points back into the fixture, so the fixture's fields must outlive the service.
  AudioRecorderService& service() {
    if (!service_) {
      AudioRecorderService::Dependencies dependencies;
      dependencies.rootURL = root();
      dependencies.defaults = defaults_.get();
      // The gate is copied at this moment, so it has to be set before the first service() call.
      // The device list is read afresh at each listing; a test may change it between listings, but
      // not while one runs on a worker.
      dependencies.inputDevices = [this, gate = listingGate] {
        // Counted before the gate is taken, so a listing that is still held already shows in the
        // count.
        ++listings;
        if (gate) gate->acquire();
        return devices;
      };
      dependencies.defaultInputDeviceID = [this] { return defaultDevice; };
      dependencies.makeInputCapture = [this] { return std::make_unique<FakeInputCapture>(inputs); };
      dependencies.clock = clock;
      dependencies.scansOnWorker = scansOnWorker;
      dependencies.listsInputsOnWorker = listsInputsOnWorker;
      dependencies.startListing = startListing;
      dependencies.levelTestParent = levelTestParent;
      dependencies.recordingWriterQueue = writerQueue;
      service_ = std::make_unique<AudioRecorderService>(std::move(dependencies));
    }
    return *service_;
  }
  fs::path root() const { return fs::path(dir_.path().toStdString()) / "Recordings"; }
  std::size_t sessionFolders() const {
    // directory_iterator throws on a folder that does not exist, and a test may ask before the
    // first take has made one.
    if (!fs::exists(root())) return 0;
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(root()), fs::directory_iterator()));
  }
  // Returns as soon as the phase is not preparing, whether the start worked or failed, so the
  // caller checks the phase. A start still waiting for the scan reads idle and would end this wait
  // at once; such a test calls startRecording itself.
  void start(SystemAudioCaptureControlling* systemAudio = nullptr) {
    [[maybe_unused]] auto starting = service().startRecording(systemAudio);
    ASSERT_TRUE(QTest::qWaitFor([&] { return service().state().phase != Phase::preparing; }, 5000));
  }
  // The wait covers the closing of the files as well, so the summary can be read straight after
  // it.
  void stop() {
    [[maybe_unused]] auto stopping = service().stopRecording();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service().isBusy(); }, 5000));
  }
  // Whether the list holds `count` takes within a deadline.
  bool listsTakes(std::size_t count) {
    // A failed take is closed on a worker and joins the list later than the phase changes, hence a
    // wait and not a plain comparison.
    return QTest::qWaitFor([&] { return service().recordings().size() == count; }, 10'000);
  }
  // Lets the queued meter blocks reach the service.
  static void drainEvents() { QCoreApplication::processEvents(); }
  // A session folder with only its manifest, and the summary that lists it.
  static AudioRecordingSummary plantSession(const fs::path& folder,
                                            AudioRecordingStatus status = AudioRecordingStatus::complete) {
    // The manifest and the summary share one id, which is how a summary inserted by hand stands
    // for the folder on disk. The summary's start time and status are left for the caller to set.
    fs::create_directories(folder);
    AudioRecordingManifest manifest;
    manifest.id = QUuid::createUuid();
    manifest.startedAt = QDateTime::currentDateTimeUtc();
    manifest.status = status;
    EXPECT_TRUE(AudioRecordingStorage::writeManifest(folder, manifest));
    AudioRecordingSummary summary;
    summary.id = manifest.id;
    summary.folderURL = QUrl::fromLocalFile(QString::fromStdString(folder.string()));
    return summary;
  }

  // Declared first and so destroyed last, after the service that writes into it.
  QTemporaryDir dir_;
  std::unique_ptr<UserDefaults> defaults_;
  std::vector<AudioInputDevice> devices{{"mic-a", 7, "Desk Microphone"}, {"mic-b", 9, "Headset"}};
  // Matches the second device and not the first, so a test can tell the default input from a mere
  // first entry.
  std::optional<std::uint32_t> defaultDevice = 9;
  std::shared_ptr<FakeInputCaptureLedger> inputs = std::make_shared<FakeInputCaptureLedger>();
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  bool scansOnWorker = false;
  bool listsInputsOnWorker = false;
  std::function<void(std::function<void()>)> startListing;
  // Holds each listing on the worker until released.
  std::shared_ptr<std::counting_semaphore<8>> listingGate;
  // Atomic because a listing may count itself on a worker while the test reads the number.
  std::atomic<int> listings = 0;
  fs::path levelTestParent;
  std::shared_ptr<RecorderWriterQueue> writerQueue;
  // Declared last so that it is destroyed first: it holds a bare pointer to defaults_ and
  // callbacks that read the fields above.
  std::unique_ptr<AudioRecorderService> service_;
};

TEST_F(RecorderServiceTest, InputChoiceFallsBackToTheDefaultAndPersists) {
  EXPECT_EQ(service().selectedAudioInputUID(), "mic-b");
  EXPECT_EQ(defaults_->string(AudioRecorderService::inputDeviceKey), "mic-b");
  EXPECT_TRUE(service().usesVoiceProcessing());
  // No device has this id, yet the choice stands and counts as a second source, and two inputs
  // together switch voice processing off.
  service().setSelectedSecondAudioInputUID("gone");
  EXPECT_FALSE(service().usesVoiceProcessing());
  EXPECT_EQ(service().activeSources(), (std::vector{AudioRecorderSource::audioInput, AudioRecorderSource::secondAudioInput}));
  service().setCapturesAudioInput(false);
  service().setCapturesSystemAudio(true);
  EXPECT_EQ(service().activeSources(), (std::vector{AudioRecorderSource::systemAudio, AudioRecorderSource::secondAudioInput}));

  // After a restart the switches are back at their defaults; the chosen
  // inputs stay.
  service_.reset();
  EXPECT_FALSE(service().capturesSystemAudio());
  EXPECT_TRUE(service().capturesAudioInput());
  EXPECT_EQ(service().activeSources(), (std::vector{AudioRecorderSource::audioInput, AudioRecorderSource::secondAudioInput}));

  // A stored choice is kept even when its device is gone; without a readable
  // default the first device is taken.
  service_.reset();
  // Written between two services, since the choice is read from the settings when a service is
  // made.
  defaults_->set(AudioRecorderService::inputDeviceKey, QString("unplugged"));
  EXPECT_EQ(service().selectedAudioInputUID(), "unplugged");
  service_.reset();
  defaults_->set(AudioRecorderService::inputDeviceKey, QString());
  defaultDevice.reset();
  EXPECT_EQ(service().selectedAudioInputUID(), "mic-a");
}

// Each case is turned down by a check on the choices alone. The last one shows that a second input
// counts as a source even with both switches off, so it gets past the first message and fails on
// the missing device.
TEST_F(RecorderServiceTest, StartsThatCannotWorkFailBeforeAnyFolder) {
  struct Case {
    bool input;
    bool system;
    QString first;
    QString second;
    QString message;
  };
  const Case cases[] = {
      {false, false, "mic-a", "", "Select System Audio, Audio Input, or both."},
      {true, false, "mic-a", "mic-a", "Choose a different device for each input track."},
      {true, true, "unplugged", "", "The selected audio input is unavailable."},
      {false, false, "mic-a", "unplugged", "The selected audio input is unavailable."},
  };
  // One service runs all the cases and keeps its choices, so each round sets all four anew.
  for (const auto& c : cases) {
    service().setCapturesAudioInput(c.input);
    service().setCapturesSystemAudio(c.system);
    service().setSelectedAudioInputUID(c.first);
    service().setSelectedSecondAudioInputUID(c.second);
    start();
    EXPECT_EQ(service().state(), (AudioRecorderState{Phase::failed, c.message})) << c.message.toStdString();
  }
  // Looked at after all the cases, so a folder or a capture left by any one of them would show.
  EXPECT_EQ(sessionFolders(), 0U);
  EXPECT_TRUE(inputs->starts.empty());
}

TEST_F(RecorderServiceTest, RecordsSystemAudioAndAnInputIntoOneListedSession) {
  FakeSystemAudio systemAudio;
  service().setCapturesSystemAudio(true);
  int stateCalls = 0;
  service().setStateDidChange([&] { ++stateCalls; });
  start(&systemAudio);
  ASSERT_EQ(service().state().phase, Phase::recording);
  ASSERT_TRUE(service().activeFolderURL());
  EXPECT_TRUE(systemAudio.wasUserInitiated());
  ASSERT_EQ(inputs->starts.size(), 1U);
  EXPECT_EQ(inputs->starts[0].device->id, "mic-b");
  EXPECT_TRUE(inputs->starts[0].voiceProcessing) << "one input alone asks for voice processing";

  // Ten blocks of 0.1 s to each source make the 1.0 s expected of the recorded length.
  for (int i = 0; i < 10; ++i) {
    systemAudio.bridge.deliver(serviceChunk(4800));
    inputs->starts[0].onChunk(serviceChunk(4800, 1));
  }
  inputs->starts[0].onLevels(levelBlock(0.5));
  drainEvents();
  EXPECT_NEAR(service().audioInputPeakDB(), -6.02, 0.01);
  // One timer tick, at which the system audio level is taken from the samples delivered since the
  // last one: 4112 / 32768 is about -18 dB. The input's level came through its own meter block
  // instead.
  clock->advance(0.25);
  EXPECT_DOUBLE_EQ(service().elapsedSeconds(), 0.25);
  EXPECT_NEAR(service().systemAudioPeakDB(), levelDecibels(0x1010 / 32768.0), 0.01);
  clock->advance(0.25);
  EXPECT_EQ(service().systemAudioPeakDB(), -60) << "a quarter second without audio falls to the floor";

  stop();
  EXPECT_EQ(service().state().phase, Phase::idle);
  EXPECT_EQ(inputs->running, 0);
  EXPECT_EQ(service().audioInputPeakDB(), -60);
  ASSERT_EQ(service().recordings().size(), 1U);
  const auto& summary = service().recordings().front();
  EXPECT_EQ(summary.status, AudioRecordingStatus::complete);
  EXPECT_EQ(summary.trackCount, 2);
  EXPECT_DOUBLE_EQ(*summary.recordedDuration, 1.0);
  EXPECT_EQ(stateCalls, 4);  // preparing, recording, stopping, idle
  systemAudio.bridge.deliver(serviceChunk(4800));  // no consumer any more
}

// A disk that stops answering: capture falls more than 10 s ahead of the
// writer. The take fails at the next tick while the writer is still stuck,
// and joins the list once the disk answers again.
TEST_F(RecorderServiceTest, AWriterStuckOnTheDiskFailsTheTakeWithoutHoldingTheMainThread) {
  // The test keeps a share of the writer's queue so that it can block the writer thread; it must
  // be in place before the service is made.
  writerQueue = std::make_shared<RecorderWriterQueue>();
  FakeSystemAudio systemAudio;
  service().setCapturesSystemAudio(true);
  service().setCapturesAudioInput(false);
  start(&systemAudio);
  ASSERT_EQ(service().state().phase, Phase::recording);
  // Until the writer thread is held it may still write what arrives.
  WriterGate gate;
  // Held only after the take is running, so the start itself is not blocked.
  gate.hold(*writerQueue);
  // Were the main thread to wait for the writer, this would free it.
  std::thread watchdog([&] { gate.releaseAfter(std::chrono::seconds(20)); });
  // 110 blocks of 0.1 s are 11 s of audio, one more than the 10 s the writer may fall behind.
  for (int block = 0; block < 110; ++block) systemAudio.bridge.deliver(serviceChunk(4800));
  clock->advance(AudioRecorderService::timerPeriodSeconds);
  // The phase alone would not do: if the main thread had waited for the writer, the watchdog would
  // have opened the gate and the failure would have come afterwards. A gate still closed rules
  // that out.
  const bool failedWhileStuck =
      QTest::qWaitFor([&] { return service().state().phase == Phase::failed; }, 10'000) && !gate.isOpen();
  // Opened before the join, since the watchdog's thread otherwise sleeps out its 20 seconds.
  gate.release();
  watchdog.join();
  EXPECT_TRUE(failedWhileStuck) << "the take failed only once the writer was free";
  EXPECT_EQ(service().state().message, "The recording disk could not keep up with audio capture.");
  ASSERT_TRUE(listsTakes(1));
  EXPECT_EQ(service().recordings().front().status, AudioRecordingStatus::interrupted);
  EXPECT_EQ(service().recordings().front().trackCount, 1) << "the audio taken before the failure is kept";
}

TEST_F(RecorderServiceTest, AnInputSilentForFiveSecondsEndsTheRecording) {
  start();
  ASSERT_EQ(service().state().phase, Phase::recording);
  // A copy and not a reference: the second start below adds to the ledger's list, which may move
  // its entries, and the late block needs the first capture's callback.
  const auto onLevels = inputs->starts.at(0).onLevels;
  onLevels(levelBlock(0.1));
  drainEvents();
  // Exactly five seconds without a meter block is still allowed; the tick at 5.25 s is the first
  // one past the limit.
  clock->advance(5.0);
  EXPECT_EQ(service().state().phase, Phase::recording);
  clock->advance(0.25);
  EXPECT_EQ(service().state(), (AudioRecorderState{Phase::failed, "The selected audio input is unavailable."}));
  ASSERT_TRUE(listsTakes(1)) << "the take is closed on a worker, then listed";
  EXPECT_EQ(service().recordings().front().status, AudioRecordingStatus::interrupted);

  // A block of the ended capture arrives late: the meter stays at the floor.
  onLevels(levelBlock(0.9));
  drainEvents();
  EXPECT_EQ(service().audioInputPeakDB(), -60);

  inputs->runs = false;  // an engine that stops is lost at the next tick
  start();
  clock->advance(0.25);
  EXPECT_EQ(service().state().phase, Phase::failed);
  EXPECT_TRUE(listsTakes(2));
}

// Unlike a choice that cannot work, a source that refuses is found out only once the session has
// been made. Each of the three refusals here therefore adds a listed take: two from system audio,
// one from the input.
TEST_F(RecorderServiceTest, RefusedSystemAudioLeavesAnInterruptedSession) {
  FakeSystemAudio systemAudio;
  systemAudio.outcome = {FakeSystemAudio::Phase::permissionDenied, "System audio recording permission was not granted."};
  service().setCapturesAudioInput(false);
  service().setCapturesSystemAudio(true);
  start(&systemAudio);
  EXPECT_EQ(service().state().phase, Phase::permissionDenied);
  EXPECT_EQ(service().permissionNeeded(), AudioRecorderPermission::systemAudio);
  ASSERT_TRUE(listsTakes(1));
  EXPECT_EQ(service().recordings().front().status, AudioRecordingStatus::interrupted);
  EXPECT_EQ(service().recordings().front().trackCount, 0);

  systemAudio.outcome = {FakeSystemAudio::Phase::failed, "The monitor went away."};
  start(&systemAudio);
  EXPECT_EQ(service().state(), (AudioRecorderState{Phase::failed, "The monitor went away."}));
  // With the system audio switched off below, the input is the only source, so the message can
  // come from nowhere else.
  inputs->refusal = "The audio engine could not start.";
  service().setCapturesAudioInput(true);
  service().setCapturesSystemAudio(false);
  start();
  EXPECT_EQ(service().state(), (AudioRecorderState{Phase::failed, "The audio engine could not start."}));
  EXPECT_TRUE(listsTakes(3));
}

TEST_F(RecorderServiceTest, TerminationFinishesARunningRecordingAsComplete) {
  start();
  inputs->starts.at(0).onChunk(serviceChunk(4800, 1));
  // Nothing is awaited between this call and the checks: the take must be closed and listed by the
  // time it returns, as no event loop can be counted on while the application quits.
  service().stopForTermination();
  EXPECT_EQ(service().state().phase, Phase::idle);
  ASSERT_EQ(service().recordings().size(), 1U);
  EXPECT_EQ(service().recordings().front().status, AudioRecordingStatus::complete);
  EXPECT_EQ(service().recordings().front().trackCount, 1);
}

TEST_F(RecorderServiceTest, AStartWaitsForTheScanOnItsWorker) {
  const fs::path cut = root() / "cut";
  fs::create_directories(cut);
  AudioRecordingManifest manifest;
  manifest.id = QUuid::createUuid();
  // A day old, so that the new take belongs ahead of it in the list.
  manifest.startedAt = QDateTime::currentDateTimeUtc().addDays(-1);
  ASSERT_TRUE(AudioRecordingStorage::writeManifest(cut, manifest));
  scansOnWorker = true;
  // Every pool thread held, so that the scan cannot end before the start.
  auto* pool = QThreadPool::globalInstance();
  const int threads = pool->maxThreadCount();
  // Shared with the blocked tasks, so the semaphore lives until the last of them has let go, even
  // if the test ends early.
  auto held = std::make_shared<std::counting_semaphore<>>(0);
  for (int thread = 0; thread < threads; ++thread) pool->start([held] { held->acquire(); });
  // The fixture's start() would return immediately, as the phase is idle and not preparing during
  // this wait.
  [[maybe_unused]] auto starting = service().startRecording(nullptr);
  EXPECT_EQ(service().state().phase, Phase::idle) << "waits for the scan before preparing";
  held->release(threads);
  ASSERT_TRUE(QTest::qWaitFor([&] { return service().state().phase == Phase::recording; }, 5000));
  EXPECT_FALSE(service().isScanning());
  ASSERT_EQ(service().recordings().size(), 1U);
  // The planted session was never closed, so the scan repairs it and marks it recovered before the
  // new take begins.
  EXPECT_EQ(service().recordings().front().status, AudioRecordingStatus::recovered);
  stop();
  ASSERT_EQ(service().recordings().size(), 2U);
  EXPECT_EQ(service().recordings()[1].id, manifest.id);
}

// The application holds a listing's start back (until the desktop is up); one
// whose work is dropped unstarted still ends, and changes nothing.
TEST_F(RecorderServiceTest, AHeldListingRunsWhenStartedAndADroppedOneChangesNothing) {
  listsInputsOnWorker = true;
  std::vector<std::function<void()>> held;
  // Stands in for the application: it keeps the work and runs nothing, so the test decides when a
  // listing begins or whether it is dropped.
  startListing = [&held](std::function<void()> work) { held.push_back(std::move(work)); };
  auto& recorder = service();
  ASSERT_EQ(held.size(), 1U) << "the service's own listing";
  EXPECT_EQ(listings, 0);
  // The list is emptied before the work runs, so that only listings asked for afterwards are found
  // in it.
  std::exchange(held, {}).front()();
  QCoro::waitFor(recorder.inputsListed());
  EXPECT_EQ(listings, 1);
  EXPECT_EQ(recorder.availableAudioInputs(), devices);
  EXPECT_EQ(recorder.selectedAudioInputUID(), "mic-b");

  recorder.refreshAudioInputs();
  ASSERT_EQ(held.size(), 1U);
  // Destroys the work without running it. The wait below must still end, and the count, the
  // devices and the choice stay as the first listing left them.
  held.clear();
  QCoro::waitFor(recorder.inputsListed());
  EXPECT_EQ(listings, 1);
  EXPECT_EQ(recorder.availableAudioInputs(), devices);
  EXPECT_EQ(recorder.selectedAudioInputUID(), "mic-b");
}

TEST_F(RecorderServiceTest, InputsListedOnAWorkerFillTheChoiceAndAStartWaitsForThem) {
  listsInputsOnWorker = true;
  // Starts at zero, so each release lets exactly one listing through.
  listingGate = std::make_shared<std::counting_semaphore<8>>(0);
  EXPECT_TRUE(service().availableAudioInputs().empty()) << "made without waiting for the sound server";
  EXPECT_TRUE(service().selectedAudioInputUID().isEmpty());
  listingGate->release();  // the service's own listing
  QCoro::waitFor(service().inputsListed());
  EXPECT_EQ(listings, 1);
  EXPECT_EQ(service().selectedAudioInputUID(), "mic-b");
  [[maybe_unused]] auto starting = service().startRecording(nullptr);
  // The start is held in preparing by its own new listing, and no capture may be opened until that
  // has ended.
  EXPECT_EQ(service().state().phase, Phase::preparing);
  EXPECT_TRUE(inputs->starts.empty());
  listingGate->release();  // the start's listing
  ASSERT_TRUE(QTest::qWaitFor([&] { return service().state().phase == Phase::recording; }, 5000));
  EXPECT_EQ(service().availableAudioInputs(), devices);
  EXPECT_EQ(service().selectedAudioInputUID(), "mic-b") << "the default input, listed with them";
  EXPECT_TRUE(service().usesVoiceProcessing());
  ASSERT_EQ(inputs->starts.size(), 1U);
  stop();

  // A level test also waits for its listing, which finds the new input.
  devices.push_back({"mic-c", 11, "Interface"});
  // Chosen before any listing has reported the device. The level test must not judge it by the old
  // list, which lacks it.
  service().setSelectedAudioInputUID("mic-c");
  service().startLevelTest();
  EXPECT_FALSE(service().isTestingLevels());
  listingGate->release();
  // The second entry in the ledger is the level test's capture; the first belongs to the recording
  // above.
  ASSERT_TRUE(QTest::qWaitFor([&] { return service().isTestingLevels() && inputs->starts.size() == 2; }, 5000));
  service().stopLevelTest(true);
}

// The gate is released only once, so a second listing would stay blocked in acquire() and show in
// the count. Both waits have to end with the one listing under way.
TEST_F(RecorderServiceTest, NeedsWhileTheFirstListingRunsWaitForItAndListNothingMore) {
  listsInputsOnWorker = true;
  listingGate = std::make_shared<std::counting_semaphore<8>>(0);
  auto first = service().inputsListed();
  auto second = service().inputsListed();
  EXPECT_FALSE(first.isReady());
  listingGate->release();
  QCoro::waitFor(first);
  QCoro::waitFor(second);
  EXPECT_EQ(service().availableAudioInputs(), devices);
  EXPECT_EQ(listings, 1) << "a listing under way is waited for, not repeated";
  QCoro::waitFor(service().inputsListed());
  EXPECT_EQ(listings, 1) << "once listed, a need lists nothing more";
}

TEST_F(RecorderServiceTest, PlaybackOfADamagedTrackIsUnavailable) {
  start();
  inputs->starts.at(0).onChunk(serviceChunk(4800, 1));
  stop();
  const auto recording = service().recordings().front();
  const fs::path part = fs::path(recording.folderURL.toLocalFile().toStdString()) / "audio-input-part-001.wav";
  service().togglePlayback(recording.id, AudioRecorderSource::systemAudio);  // a source it lacks
  // Asking for a track the recording does not have is ignored and raises no error, unlike a track
  // that is listed but damaged.
  EXPECT_FALSE(service().playbackError());
  {
    std::ofstream grow(part, std::ios::binary | std::ios::app);
    grow << "more";  // the header no longer matches the file
  }
  service().togglePlayback(recording.id, AudioRecorderSource::audioInput);
  EXPECT_EQ(service().playbackError(), "Playback is unavailable for this track.");
  EXPECT_FALSE(service().isPlaybackPlaying());
  EXPECT_FALSE(service().playbackRecordingID());
  fs::remove(part);
  service().togglePlayback(recording.id, AudioRecorderSource::audioInput);
  EXPECT_EQ(service().playbackError(), "Playback is unavailable for this track.") << "a listed part is missing";
  service().stopPlayback();
  EXPECT_FALSE(service().playbackError());
}

// Five seconds of audio come in step with the clock, the verdict follows, and then the test checks
// what keeps the take and what discards it.
TEST_F(RecorderServiceTest, LevelTestJudgesFiveSecondsInAPrivateFolder) {
  const fs::path parent = fs::path(dir_.path().toStdString()) / "runtime";
  fs::create_directories(parent);
  levelTestParent = parent;
  service().startLevelTest();
  ASSERT_TRUE(service().isTestingLevels());
  ASSERT_TRUE(service().levelTestRootURL());
  const fs::path folder = *service().levelTestRootURL();
  EXPECT_EQ(folder.parent_path(), parent);
  EXPECT_TRUE(folder.filename().string().starts_with("Orvanta-LevelTest-"));
  // Full rights for the owner and none for group or others, so other users cannot reach the test's
  // audio.
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  const auto& capture = inputs->starts.at(0);
  // An unknown id is otherwise accepted without complaint, so this refusal can only come from the
  // running test.
  EXPECT_FALSE(service().deleteRecording(QUuid::createUuid())) << "deleting is refused while testing";
  for (int second = 0; second < 5; ++second) {
    capture.onChunk(serviceChunk(48000, 1));
    // Ten blocks of 0.1 s fill the second. Their peak is 10^(-12/20), about 0.251, which reads as
    // -12 dB.
    for (int block = 0; block < 10; ++block) capture.onLevels(levelBlock(std::pow(10, -12 / 20.0)));
    drainEvents();
    clock->advance(1.0);
  }
  EXPECT_FALSE(service().isTestingLevels());
  EXPECT_EQ(service().levelTestMessage(), "Levels look good — comfortable headroom.");
  ASSERT_TRUE(service().levelTestRecording());
  EXPECT_EQ(service().levelTestRecording()->trackCount, 1);
  EXPECT_TRUE(service().recordings().empty()) << "a take never joins the library";
  EXPECT_EQ(inputs->running, 0);

  // The same input chosen again keeps the take and its verdict.
  service().setSelectedAudioInputUID(service().selectedAudioInputUID());
  EXPECT_TRUE(service().levelTestRecording());
  EXPECT_TRUE(service().levelTestMessage());
  EXPECT_TRUE(fs::exists(folder));

  // Choosing another input discards the take and its folder.
  service().setSelectedAudioInputUID("mic-a");
  EXPECT_FALSE(service().levelTestRecording());
  EXPECT_FALSE(service().levelTestMessage());
  EXPECT_FALSE(fs::exists(folder));

  // Too little audio to judge.
  service().startLevelTest();
  // The full time passes with neither chunks nor meter blocks, so the test ends by itself with a
  // different verdict.
  clock->advance(5.0);
  EXPECT_EQ(service().levelTestMessage(), "Not enough audio — check the mic and try again.");
  // Passing true discards the take as well, which leaves the parent folder empty.
  service().stopLevelTest(true);
  EXPECT_TRUE(fs::is_empty(parent));
}

// The Recordings folder replaced by a link to someone else's folder: nothing
// there is scanned, repaired, recorded into or deleted, and the recorder says why.
TEST_F(RecorderServiceTest, ALinkInPlaceOfTheRecordingsFolderIsNeverFollowed) {
  const fs::path theirs = fs::path(dir_.path().toStdString()) / "Theirs";
  const fs::path session = theirs / "cut-off";
  // Marked as still recording, the state a scan would repair by rewriting the manifest. Any scan
  // that followed the link would thus change the bytes saved next.
  auto summary = plantSession(session, AudioRecordingStatus::recording);
  const std::string before = [&] {
    std::ifstream in(session / "recording.json", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  fs::create_directory_symlink(theirs, root());
  const QString refusal =
      QStringLiteral("The Recordings folder is a symbolic link, so Orvanta neither reads nor records there.");

  for (const bool onWorker : {false, true}) {
    SCOPED_TRACE(onWorker ? "scan on a worker" : "scan in place");
    // The scan belongs to the making of the service, so each way of scanning needs a new one.
    service_.reset();
    scansOnWorker = onWorker;
    service();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service().isScanning(); }, 5000));
    EXPECT_TRUE(service().recordings().empty());
    EXPECT_EQ(service().state(), (AudioRecorderState{Phase::failed, refusal}));
  }

  service().setCapturesAudioInput(true);
  service().setSelectedAudioInputUID("mic-a");
  start();
  EXPECT_EQ(service().state(), (AudioRecorderState{Phase::failed, refusal}));
  // The one entry is the planted session; a take recorded through the link would have added a
  // second.
  EXPECT_EQ(std::distance(fs::directory_iterator(theirs), fs::directory_iterator()), 1) << "no session made there";

  // The same session, now addressed through the link. It is put into the list by hand because the
  // scan listed nothing, which leaves the deletion itself to refuse.
  summary.folderURL = QUrl::fromLocalFile(QString::fromStdString((root() / "cut-off").string()));
  service().insertRecording(summary);
  const auto deleted = service().deleteRecording(summary.id);
  ASSERT_FALSE(deleted);
  EXPECT_EQ(deleted.error(), refusal);
  std::ifstream in(session / "recording.json", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before) << "read, repaired and deleted nothing";
}

TEST_F(RecorderServiceTest, DeletionStaysInsideTheRecordingsFolder) {
  // Sessions on disk: one in the folder, one reached through a link, one
  // two levels down, one outside; the scan lists what is a direct child.
  const auto makeSession = [](const fs::path& folder) { return plantSession(folder); };
  const fs::path outside = fs::path(dir_.path().toStdString()) / "Elsewhere";
  // This folder also holds the nested sessions made below, so its deletion has to be the last
  // case: it takes them with it.
  const auto child = makeSession(root() / "child");
  const auto linked = makeSession(outside / "linked");
  fs::create_directory_symlink(outside / "linked", root() / "link");
  auto linkSummary = linked;
  linkSummary.folderURL = QUrl::fromLocalFile(QString::fromStdString((root() / "link").string()));
  const auto nested = makeSession(root() / "child" / "nested");
  auto parent = makeSession(root() / "child" / "nested" / "p");
  // Resolves to the Recordings folder itself.
  parent.folderURL = QUrl::fromLocalFile(QString::fromStdString((root() / "child" / "..").string()));
  const auto elsewhere = makeSession(outside / "plain");

  struct Case {
    const char* what;
    AudioRecordingSummary summary;
    bool deleted;
  };
  const Case cases[] = {
      {"a link to a folder elsewhere", linkSummary, false},
      {"a folder two levels down", nested, false},
      {"a path climbing out with ..", parent, false},
      {"a folder outside", elsewhere, false},
      {"a direct child", child, true},
  };
  for (const auto& c : cases) {
    // An insert goes to the head of the list and replaces any entry of the same id that the scan
    // had listed.
    service().insertRecording(c.summary);
    const auto result = service().deleteRecording(c.summary.id);
    const fs::path folder = c.summary.folderURL.toLocalFile().toStdString();
    EXPECT_EQ(result.has_value(), c.deleted) << c.what;
    if (!c.deleted) {
      EXPECT_EQ(result.error(), "Orvanta could not safely delete this recording.") << c.what;
      EXPECT_TRUE(fs::exists(folder)) << c.what;
      // A refused deletion leaves the entry in the list as well as the folder on disk.
      EXPECT_EQ(service().recordings().front().id, c.summary.id) << c.what;
    } else {
      EXPECT_FALSE(fs::exists(folder)) << c.what;
      EXPECT_TRUE(std::ranges::none_of(service().recordings(), [&](const auto& r) { return r.id == c.summary.id; }));
    }
  }
  // The link pointed here; its target must have kept its manifest through all the attempts.
  EXPECT_TRUE(fs::exists(outside / "linked" / "recording.json"));
  EXPECT_TRUE(service().deleteRecording(QUuid::createUuid())) << "an unknown id is ignored";

  start();
  const auto busy = service().recordings().front();
  EXPECT_FALSE(service().deleteRecording(busy.id)) << "refused while recording";
}

TEST_F(RecorderServiceTest, FinishedSessionsGoFirstAndTheNewestIsRevealed) {
  std::vector<std::vector<fs::path>> revealed;
  std::vector<fs::path> folders;
  {
    // Built by hand because the fixture's own builder sets no revealInFiles. Once service_ is
    // filled, service() returns this one.
    AudioRecorderService::Dependencies dependencies;
    dependencies.rootURL = root();
    dependencies.makeInputCapture = [this] { return std::make_unique<FakeInputCapture>(inputs); };
    dependencies.clock = clock;
    dependencies.revealInFiles = [&](const std::vector<fs::path>& items) { revealed.push_back(items); };
    service_ = std::make_unique<AudioRecorderService>(std::move(dependencies));
  }
  service().revealLatestRecording();
  EXPECT_TRUE(revealed.empty()) << "nothing listed and nothing recording";

  auto older = plantSession(root() / "older");
  // Inserted second although it began two days earlier, so an order by start time would give the
  // opposite result.
  older.startedAt = QDateTime::currentDateTimeUtc().addDays(-2);
  auto newer = plantSession(root() / "newer");
  newer.startedAt = QDateTime::currentDateTimeUtc();
  service().insertRecording(newer);
  service().insertRecording(older);
  ASSERT_EQ(service().recordings().size(), 2U);
  EXPECT_EQ(service().recordings()[0].id, older.id) << "an insert goes first whatever its start";
  // The same id again replaces its entry and moves it to the head.
  auto renewed = newer;
  renewed.recordedDuration = 3;
  service().insertRecording(renewed);
  ASSERT_EQ(service().recordings().size(), 2U);
  EXPECT_EQ(service().recordings()[0], renewed);
  EXPECT_EQ(service().recordings()[1].id, older.id);
  // Reveals the head of the list, which is the renewed entry after its second insert.
  service().revealLatestRecording();
  ASSERT_EQ(revealed.size(), 1U);
  EXPECT_EQ(revealed[0], (std::vector<fs::path>{renewed.folderURL.toLocalFile().toStdString()}));
}

TEST(RecorderRoot, TheUsersDataFolderElseATestRunsTemporaryFolder) {
  // The saved text is a copy because a later setenv may invalidate what getenv returned. The old
  // pointer is only compared with null, to tell a variable that was unset from one to be put back.
  const auto restore = [](const char* name, const char* previous, const std::string& saved) {
    if (previous) {
      ::setenv(name, saved.c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  };
  const char* data = std::getenv("XDG_DATA_HOME");
  const std::string savedData = data ? data : "";
  const char* harness = std::getenv("XCTestConfigurationFilePath");
  const std::string savedHarness = harness ? harness : "";
  ::setenv("XDG_DATA_HOME", "/data/home", 1);
  ::unsetenv("XCTestConfigurationFilePath");
  EXPECT_EQ(AudioRecorderService::defaultRootURL(), fs::path("/data/home/com.kestrelwood.Tessarine/Recordings"));
  ::setenv("XCTestConfigurationFilePath", "", 1);
  // The data folder is still set here, so the test run's variable takes precedence over it.
  EXPECT_EQ(AudioRecorderService::defaultRootURL(), fs::temp_directory_path() / "Tessarine-Test-Recordings");
  restore("XDG_DATA_HOME", data, savedData);
  restore("XCTestConfigurationFilePath", harness, savedHarness);
}

TEST(AudioRecordingSummaryDuration, RecordedLengthElseTheSpanNeverNegative) {
  const QDateTime start = QDateTime::currentDateTimeUtc();
  struct Case {
    std::optional<double> recorded;
    std::optional<QDateTime> ended;
    double seconds;
  };
  // A finite recorded length is used even when negative, and then raised to zero: -1 gives 0 and
  // not the 9 s span. Infinity and NaN count as no length and fall back to the span, 4 s in one
  // case, and -4 s raised to 0 in the other.
  const Case cases[] = {
      {std::nullopt, std::nullopt, 0},
      {-1, start.addSecs(9), 0},
      {std::numeric_limits<double>::infinity(), start.addSecs(4), 4},
      {std::numeric_limits<double>::quiet_NaN(), start.addSecs(-4), 0},
      {2.5, start.addSecs(9), 2.5},
  };
  for (const auto& c : cases) {
    AudioRecordingSummary summary;
    summary.startedAt = start;
    summary.recordedDuration = c.recorded;
    summary.endedAt = c.ended;
    // The -99 only labels a case without a recorded length in the failure message.
    EXPECT_DOUBLE_EQ(duration(summary), c.seconds) << c.recorded.value_or(-99);
  }
}

// A take in which no audio arrived (system audio that never delivered in
// 1.5 s): the stop says so, and the session is stamped as the stop asked,
// complete with no tracks.
TEST_F(RecorderServiceTest, ATakeWithoutAudioIsReportedEmptyAndStampedAsStopped) {
  FakeSystemAudio systemAudio;
  service().setCapturesAudioInput(false);
  service().setCapturesSystemAudio(true);
  start(&systemAudio);
  ASSERT_EQ(service().state().phase, Phase::recording);
  // Time passes but nothing is delivered. Silence of this length does not fail the running take;
  // the stop is what reports it.
  clock->advance(1.5);
  stop();
  EXPECT_EQ(service().state(),
            (AudioRecorderState{Phase::failed, "Nothing was recorded: no audio arrived from the selected sources."}));
  ASSERT_EQ(service().recordings().size(), 1U);
  const auto take = service().recordings().front();
  EXPECT_EQ(take.status, AudioRecordingStatus::complete);
  EXPECT_EQ(take.trackCount, 0);
  // Read back from the disk, since the summary in the list could differ from what was stamped into
  // the manifest.
  const auto manifest = AudioRecordingStorage::decodeManifest(
      KestrelwoodCore::readRegularFile(fs::path(take.folderURL.toLocalFile().toStdString()) / "recording.json").value());
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->status, AudioRecordingStatus::complete);

  // A take with audio is a good one again.
  start(&systemAudio);
  systemAudio.bridge.deliver(serviceChunk(4800));
  stop();
  EXPECT_EQ(service().state().phase, Phase::idle);
  EXPECT_EQ(service().recordings().front().status, AudioRecordingStatus::complete);
}

TEST_F(RecorderServiceTest, DeletingARecordingStopsOnlyItsOwnPlayback) {
  for (int take = 0; take < 2; ++take) {
    start();
    // Each start adds an entry to the ledger, so the last one is the capture now running.
    inputs->starts.back().onChunk(serviceChunk(4800, 1));
    stop();
  }
  ASSERT_EQ(service().recordings().size(), 2U);
  const auto played = service().recordings()[0].id;
  const auto other = service().recordings()[1].id;
  service().togglePlayback(played, AudioRecorderSource::audioInput);
  ASSERT_EQ(service().playbackRecordingID(), played);
  // The other recording goes first, while the playback is still set, to show that the id is
  // compared before anything is stopped.
  ASSERT_TRUE(service().deleteRecording(other));
  EXPECT_EQ(service().playbackRecordingID(), played) << "another recording's deletion leaves the playback";
  ASSERT_TRUE(service().deleteRecording(played));
  EXPECT_FALSE(service().playbackRecordingID());
  EXPECT_FALSE(service().isPlaybackPlaying());
}

// "The selected audio input is unavailable." lasts only until the inputs it
// needs are listed; another failure stays.
TEST_F(RecorderServiceTest, AnInputThatAppearsEndsItsUnavailableFailure) {
  // Kept aside so that the same devices can be plugged in again later.
  const auto plugged = devices;
  devices.clear();
  defaultDevice.reset();
  start();
  const QString missing = QStringLiteral("The selected audio input is unavailable.");
  ASSERT_EQ(service().state(), (AudioRecorderState{Phase::failed, missing}));
  service().refreshAudioInputs();
  EXPECT_EQ(service().state().message, missing) << "still nothing there";
  devices = plugged;
  int stateCalls = 0;
  // Set only after the failure, so it counts just the one change back to idle.
  service().setStateDidChange([&] { ++stateCalls; });
  service().refreshAudioInputs();
  EXPECT_EQ(service().state(), (AudioRecorderState{Phase::idle, {}}));
  // There is still no default device, so the first one listed is taken.
  EXPECT_EQ(service().selectedAudioInputUID(), "mic-a");
  EXPECT_EQ(stateCalls, 1);

  // This failure comes from having no source selected, which a new listing cannot mend, so the
  // refresh must leave it.
  service().setCapturesAudioInput(false);
  start();
  const AudioRecorderState other{Phase::failed, "Select System Audio, Audio Input, or both."};
  ASSERT_EQ(service().state(), other);
  service().refreshAudioInputs();
  EXPECT_EQ(service().state(), other);
}

}  // namespace
