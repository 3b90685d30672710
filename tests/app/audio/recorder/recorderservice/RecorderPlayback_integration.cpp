#include "app/audio/recorder/AudioRecorderService.h"

#include "app/audio/recorder/AudioRecordingSessionWriter.h"
#include "app/platform/audio/PulseControl.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <QScopeGuard>
#include <QTest>
#include <qcoro/qcorotask.h>

#include <signal.h>

#include <gtest/gtest.h>

#include "app/audio/visualizer/ToneWave.h"
#include "app/support/DominantFrequency.h"
#include "app/support/PrivateSoundServer.h"

namespace {

using namespace Orvanta;
using namespace OrvantaTest;

class RecorderPlaybackTest : public PrivateSoundServerTest {
 protected:
  // Live takes go to memory where the machine has it: on a disk busy with
  // other writes one fsync can outlast the writer's margin, and these runs
  // are about the sources (the slow disk has a test of its own).
  static QString takesFolder() {
    const QFileInfo memory(QStringLiteral("/dev/shm"));
    return (memory.isDir() && memory.isWritable() ? memory.filePath() : QDir::tempPath()) +
           QStringLiteral("/orvanta-takes-XXXXXX");
  }
};

// A session of two parts of one source, played on the private server's
// sink to its end as one track, with no silence where one part ends.
TEST_F(RecorderPlaybackTest, PlaysEveryPartOfATrackInOrder) {
  QTemporaryDir dir;
  const std::filesystem::path root = std::filesystem::path(dir.path().toStdString()) / "Recordings";
  auto writer = AudioRecordingSessionWriter::create(root, {AudioRecorderSource::systemAudio}, 48000 * 4 * 4 / 10);
  ASSERT_TRUE(writer);
  RecorderPCMChunk chunk{QByteArray(48000 * 4 / 10, 0x20), 48000, 2};
  for (int i = 0; i < 8; ++i) (*writer)->append(chunk, AudioRecorderSource::systemAudio);  // 0.8 s, two parts
  (*writer)->finish(QDateTime::currentDateTimeUtc(), AudioRecordingStatus::complete);

  AudioRecorderService::Dependencies dependencies;
  dependencies.rootURL = root;
  dependencies.makeInputCapture = [] { return std::unique_ptr<RecorderInputCapturing>(); };
  AudioRecorderService service(std::move(dependencies));
  ASSERT_EQ(service.recordings().size(), 1U);
  ASSERT_EQ(service.recordings().front().trackCount, 2);
  const auto id = service.recordings().front().id;
  // Declared first: the listener still reads into it while it stops.
  QByteArray heard;
  ChildProcess listener;
  recordTheSinkMonitor(listener, heard, 1);
  if (HasFatalFailure()) return;
  service.togglePlayback(id, AudioRecorderSource::systemAudio);
  EXPECT_FALSE(service.playbackError()) << service.playbackError()->toStdString();
  EXPECT_TRUE(service.isPlaybackPlaying());
  EXPECT_NEAR(service.playbackDuration(), 0.8, 1e-9);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !service.isPlaybackPlaying(); }, 10000));
  EXPECT_FALSE(service.playbackError());
  EXPECT_DOUBLE_EQ(service.playbackElapsedSeconds(), service.playbackDuration());
  EXPECT_EQ(service.playbackRecordingID(), id) << "the ended track stays loaded";

  // Every sample of both parts is 0x2020, about 0.25. A fifth of a second
  // past the end reaches the monitor too; then the longest quiet run
  // between the first and the last sound heard.
  const qsizetype endedAt = heard.size();
  ASSERT_TRUE(QTest::qWaitFor([&] { return heard.size() >= endedAt + 4 * 48000 / 5; }, 10000));
  std::vector<float> samples(static_cast<std::size_t>(heard.size() / 4));
  std::memcpy(samples.data(), heard.constData(), samples.size() * 4);
  const auto loud = [](float sample) { return std::abs(sample) > 0.1F; };
  const auto first = std::ranges::find_if(samples, loud);
  const auto last = std::ranges::find_if(samples.rbegin(), samples.rend(), loud).base();
  ASSERT_LT(first, last) << "the track was heard";
  EXPECT_NEAR(static_cast<double>(last - first) / 48000, 0.8, 0.03);
  std::ptrdiff_t quiet = 0, longestQuiet = 0;
  for (auto it = first; it != last; ++it) {
    quiet = std::abs(*it) < 0.05F ? quiet + 1 : 0;
    longestQuiet = std::max(longestQuiet, quiet);
  }
  EXPECT_LT(longestQuiet, 48000 / 100) << "a gap of " << longestQuiet << " samples between the parts";
}

// Input 1 on the server's `mic` while a 3 s tone plays into it; the take is
// about 3 s long, and its playback is heard on the sink's monitor.
TEST_F(RecorderPlaybackTest, RecordsANamedInputAndIsHeardPlayingBack) {
  QTemporaryDir dir(takesFolder());
  const std::filesystem::path root = std::filesystem::path(dir.path().toStdString()) / "Recordings";
  // The tone to play, written as a part of our own.
  const QString tone = dir.filePath("tone.wav");
  {
    auto part = CrashResilientWAVFile::create(tone.toStdString(), 48000, 1);
    ASSERT_TRUE(part);
    std::string samples(48000 * 2 * 3, '\0');
    for (int i = 0; i < 48000 * 3; ++i) {
      const auto value = static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * 440.0 * i / 48000));
      std::memcpy(samples.data() + 2 * i, &value, 2);
    }
    ASSERT_TRUE(part->append(samples));
    ASSERT_TRUE(part->close());
  }
  auto dependencies = AudioRecorderService::standard(nullptr);
  dependencies.rootURL = root;
  dependencies.scansOnWorker = false;
  AudioRecorderService service(std::move(dependencies));
  // Listed on a worker at the first need (as the card's show asks): the
  // list fills once the sound server answers.
  service.refreshAudioInputs();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return std::ranges::any_of(service.availableAudioInputs(), [](const auto& d) { return d.id == "mic"; }); },
      10000));
  service.setSelectedAudioInputUID("mic");
  [[maybe_unused]] auto starting = service.startRecording(nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !service.isBusy() || service.state().phase == AudioRecorderState::Phase::recording; }, 10000));
  ASSERT_EQ(service.state().phase, AudioRecorderState::Phase::recording) << service.state().message.toStdString();
  ChildProcess speaker;
  playIntoMic(speaker, tone);
  ASSERT_TRUE(QTest::qWaitFor([&] { return speaker.process.state() == QProcess::NotRunning; }, 15000));
  EXPECT_GT(service.audioInputPeakDB(), -30) << "the meter heard the tone";
  [[maybe_unused]] auto stopping = service.stopRecording();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !service.isBusy(); }, 10000));
  ASSERT_EQ(service.state().phase, AudioRecorderState::Phase::idle) << service.state().message.toStdString();
  ASSERT_EQ(service.recordings().size(), 1U);
  const auto recording = service.recordings().front();
  EXPECT_EQ(recording.status, AudioRecordingStatus::complete);
  ASSERT_EQ(recording.trackCount, 1);
  EXPECT_GT(*recording.recordedDuration, 2.9);
  EXPECT_LT(*recording.recordedDuration, 6.0);
  const auto parts = AudioRecordingStorage::partPaths(recording.folderURL.toLocalFile().toStdString(),
                                                      AudioRecorderSource::audioInput);
  ASSERT_EQ(parts.size(), 1U);
  QProcess probe;
  probe.start("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "default=nw=1:nk=1",
                          QString::fromStdString(parts[0].string())});
  if (probe.waitForFinished(20000)) {
    EXPECT_NEAR(QString::fromUtf8(probe.readAll()).trimmed().toDouble(), *recording.recordedDuration, 0.05);
  }

  // Declared first: the listener still reads into it while it stops.
  QByteArray heard;
  ChildProcess listener;
  recordTheSinkMonitor(listener, heard, 1);
  service.togglePlayback(recording.id, AudioRecorderSource::audioInput);
  ASSERT_FALSE(service.playbackError()) << service.playbackError()->toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !service.isPlaybackPlaying(); }, 15000));
  float loudest = 0;
  for (qsizetype i = 0; i + 4 <= heard.size(); i += 4) {
    float sample = 0;
    std::memcpy(&sample, heard.constData() + i, 4);
    loudest = std::max(loudest, std::abs(sample));
  }
  EXPECT_GT(loudest, 0.1F) << "the take is heard on the sink's monitor";
}

// Two named sources on the server, a different tone into each: both inputs
// record at once, each track about as long as what was played and holding
// its own input's tone, not the other's.
TEST_F(RecorderPlaybackTest, RecordsTwoNamedInputsIntoTracksOfTheirOwn) {
  ASSERT_TRUE(pactl({"load-module", "module-null-sink", "sink_name=micsink2"}));
  ASSERT_TRUE(pactl({"load-module", "module-virtual-source", "source_name=mic2", "master=micsink2.monitor"}));
  QTemporaryDir dir(takesFolder());
  const QString low = dir.filePath("low.wav"), high = dir.filePath("high.wav");
  writeToneWave(low, 3, [](quint32) { return 440.0; });
  writeToneWave(high, 3, [](quint32) { return 1250.0; });

  auto dependencies = AudioRecorderService::standard(nullptr);
  dependencies.rootURL = std::filesystem::path(dir.path().toStdString()) / "Recordings";
  dependencies.scansOnWorker = false;
  AudioRecorderService service(std::move(dependencies));
  service.refreshAudioInputs();
  for (const char* name : {"mic", "mic2"}) {
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::ranges::any_of(service.availableAudioInputs(), [&](const auto& d) { return d.id == name; }); },
        10000))
        << name;
  }
  service.setSelectedAudioInputUID("mic");
  service.setSelectedSecondAudioInputUID("mic2");
  EXPECT_FALSE(service.usesVoiceProcessing()) << "two inputs record raw";
  [[maybe_unused]] auto starting = service.startRecording(nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return service.state().phase != AudioRecorderState::Phase::preparing; }, 10000));
  ASSERT_EQ(service.state().phase, AudioRecorderState::Phase::recording) << service.state().message.toStdString();
  ChildProcess first, second;
  playIntoMic(first, low);
  play(second, high, QStringLiteral("micsink2"));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return first.process.state() == QProcess::NotRunning && second.process.state() == QProcess::NotRunning; },
      15000));
  EXPECT_GT(service.audioInputPeakDB(), -30);
  EXPECT_GT(service.secondAudioInputPeakDB(), -30);
  [[maybe_unused]] auto stopping = service.stopRecording();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !service.isBusy(); }, 10000));
  ASSERT_EQ(service.state().phase, AudioRecorderState::Phase::idle) << service.state().message.toStdString();
  ASSERT_EQ(service.recordings().size(), 1U);
  const auto recording = service.recordings().front();
  EXPECT_EQ(recording.sources,
            (std::vector{AudioRecorderSource::audioInput, AudioRecorderSource::secondAudioInput}));
  EXPECT_GT(*recording.recordedDuration, 2.9);

  const auto folder = recording.folderURL.toLocalFile().toStdString();
  for (const auto& [source, tone] : {std::pair{AudioRecorderSource::audioInput, 440.0},
                                     std::pair{AudioRecorderSource::secondAudioInput, 1250.0}}) {
    const auto parts = AudioRecordingStorage::partPaths(folder, source);
    ASSERT_EQ(parts.size(), 1U);
    const auto inspection = CrashResilientWAVFile::inspect(parts[0], WAVInspectionMode::readOnly);
    ASSERT_TRUE(inspection && *inspection);
    const auto& inspected = **inspection;
    QFile part(QString::fromStdString(parts[0].string()));
    ASSERT_TRUE(part.open(QIODevice::ReadOnly));
    const QByteArray bytes = part.readAll().mid(44);
    const int channels = inspected.channelCount;
    // The loudest second, as one channel of floats.
    std::vector<float> samples;
    for (qsizetype i = 0; i + 2 * channels <= bytes.size(); i += 2 * channels) {
      qint16 value = 0;
      std::memcpy(&value, bytes.constData() + i, 2);
      samples.push_back(value / 32768.0F);
    }
    std::size_t loudest = 0;
    float loudestPeak = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
      if (std::abs(samples[i]) > loudestPeak) loudestPeak = std::abs(samples[i]), loudest = i;
    }
    EXPECT_GT(loudestPeak, 0.1F) << "track " << static_cast<int>(source) << " holds no sound";
    const std::size_t window = 16384;
    const std::size_t from = loudest > window / 2 ? std::min(loudest - window / 2, samples.size() - window) : 0;
    ASSERT_GE(samples.size(), window);
    const std::vector<float> slice(samples.begin() + static_cast<std::ptrdiff_t>(from),
                                   samples.begin() + static_cast<std::ptrdiff_t>(from + window));
    EXPECT_NEAR(dominantFrequency(slice, static_cast<int>(inspected.sampleRate)), tone, 15)
        << "track " << static_cast<int>(source) << " holds another input's sound";
  }
}

// The inputs listed again while the server is stopped (SIGSTOP, a hung
// server): the listing gives up after its deadline and says the server did
// not answer; once the server runs again the inputs are listed.
TEST_F(RecorderPlaybackTest, AListingOnAStoppedServerSaysTheServerDidNotAnswer) {
  QTemporaryDir dir;
  auto dependencies = AudioRecorderService::standard(nullptr);
  dependencies.rootURL = std::filesystem::path(dir.path().toStdString()) / "Recordings";
  dependencies.makeInputCapture = [] { return std::unique_ptr<RecorderInputCapturing>(); };
  AudioRecorderService service(std::move(dependencies));
  QCoro::waitFor(service.inputsListed());
  ASSERT_FALSE(service.status().inputListingFailure) << service.status().inputListingFailure->toStdString();
  ASSERT_FALSE(service.availableAudioInputs().empty());

  const auto pid = static_cast<pid_t>(server_.process.processId());
  ASSERT_EQ(::kill(pid, SIGSTOP), 0);
  auto resume = qScopeGuard([pid] { ::kill(pid, SIGCONT); });
  service.refreshAudioInputs();
  QCoro::waitFor(service.inputsListed());
  EXPECT_EQ(service.status().inputListingFailure, audio::soundServerNotAvailableText());

  resume.dismiss();
  ASSERT_EQ(::kill(pid, SIGCONT), 0);
  service.refreshAudioInputs();
  QCoro::waitFor(service.inputsListed());
  EXPECT_FALSE(service.status().inputListingFailure);
  EXPECT_FALSE(service.availableAudioInputs().empty());
}

}  // namespace
