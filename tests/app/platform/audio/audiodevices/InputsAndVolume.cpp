// The rules of the input list, the input capture and the output volume, and
// what they answer when no sound server listens.
#include <QTemporaryDir>

#include <QTest>
#include <gtest/gtest.h>

#include <semaphore>

#include <pulse/volume.h>

#include <cmath>
#include <limits>

#include "app/platform/audio/AudioInputCapture.h"
#include "app/platform/audio/SystemOutputVolume.h"

namespace {

using Orvanta::AudioInputDevice;

// Checks device order, the choice of built-in input, the voice-processing rule, error texts and
// volume arithmetic by calling the functions directly, mostly over tables of cases. The volume
// service runs on a ScriptedVolumeClient, whose preset reading, recorded writes and optional gate
// let a test control how a write on the worker ends. Such tests call written() before they look at
// a write's outcome. The last test points PULSE_SERVER at a socket that does not exist and checks
// how listing, volume and capture answer.
std::vector<QString> ids(const std::vector<AudioInputDevice>& devices) {
  std::vector<QString> result;
  for (const auto& device : devices) result.push_back(device.id);
  return result;
}

TEST(InputDeviceOrder, NumbersInsideNamesCompareByValueAndEqualNamesKeepTheirOrder) {
  std::vector<AudioInputDevice> devices{{"ten", 1, "USB Mic 10"},  {"two", 2, "USB Mic 2"},
                                        {"first", 3, "Headset"},   {"second", 4, "Headset"},
                                        {"lower", 5, "built-in"},  {"nine", 6, "USB Mic 9"}};
  Orvanta::sortInputDevices(devices);
  // "built-in" comes before "Headset", so letter case is ignored, and 2, 9, 10 follow by value
  // where plain text order would put 10 first. The two headsets compare equal and must stay in
  // input order, which calls for a stable sort.
  EXPECT_EQ(ids(devices), (std::vector<QString>{"lower", "first", "second", "two", "nine", "ten"}));
}

TEST(BuiltInInput, InternalThenPCIThenTheDefaultInputAndNeverAMonitor) {
  using Orvanta::audio::PulseSourceRecord;
  const auto source = [](const char* name, const char* formFactor, const char* bus, bool monitor = false) {
    PulseSourceRecord record;
    record.name = QString::fromUtf8(name);
    // Sources whose names have the same length share an index, such as usb and pci with 3, so the
    // cases compare ids and not indexes.
    record.index = static_cast<std::uint32_t>(record.name.size());
    record.description = record.name.toUpper();
    record.channels = 2;
    record.isMonitor = monitor;
    record.formFactor = QString::fromUtf8(formFactor);
    record.bus = QString::fromUtf8(bus);
    return record;
  };
  // An internal source wins even when another is the default. Of two PCI sources apci is chosen
  // though zpci is listed first, so listing order does not decide. A monitor is passed over even
  // when it is internal and the default, and `mic`, matching none of the three rules there, is not
  // taken as a last resort.
  const struct {
    std::vector<PulseSourceRecord> sources;
    QString defaultSource;
    std::optional<QString> chosen;
  } cases[] = {
      {{source("usb", "webcam", "usb"), source("pci", "", "pci"), source("laptop", "internal", "pci")}, "usb",
       "laptop"},
      {{source("usb", "webcam", "usb"), source("zpci", "", "pci"), source("apci", "", "pci")}, "usb", "apci"},
      {{source("usb", "", "usb"), source("mic", "", "")}, "mic", "mic"},
      {{source("out.monitor", "internal", "pci", true), source("mic", "", "")}, "out.monitor", std::nullopt},
      {{}, "", std::nullopt},
  };
  for (const auto& row : cases) {
    const auto chosen = Orvanta::chooseBuiltInInput(row.sources, row.defaultSource);
    EXPECT_EQ(chosen ? std::optional(chosen->id) : std::nullopt, row.chosen) << row.defaultSource.toStdString();
  }
}

TEST(InputVoiceProcessing, OnlyTheDefaultSourceChosenByDeviceGetsIt) {
  const AudioInputDevice mic{"mic", 7, "Mic"};
  struct Case {
    bool requested;
    // Empty when no particular device was chosen; processing then stays off even though a default
    // source exists.
    std::optional<AudioInputDevice> device;
    // Compared with the device's index, 7 for `mic`. An unknown default counts as no match.
    std::optional<std::uint32_t> defaultIndex;
    bool expected;
  };
  const Case cases[] = {
      {true, mic, 7U, true},           {false, mic, 7U, false},     {true, mic, 8U, false},
      {true, mic, std::nullopt, false}, {true, std::nullopt, 7U, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Orvanta::AudioRecorderInputCapture::usesVoiceProcessing(c.requested, c.device, c.defaultIndex),
              c.expected)
        << c.requested << " " << c.device.has_value() << " " << c.defaultIndex.value_or(0);
  }
}

TEST(InputCaptureErrors, MessagesNameTheDeviceAndTheServersCode) {
  using Kind = Orvanta::AudioInputCaptureError::Kind;
  EXPECT_EQ((Orvanta::AudioInputCaptureError{Kind::audioInputUnavailable}.message()),
            "The selected audio input is unavailable.");
  // The extra parentheses are needed: the macro would otherwise split its arguments at the commas
  // inside the braces.
  EXPECT_EQ((Orvanta::AudioInputCaptureError{Kind::audioInputSelectionFailed, "Desk Mic", 5}.message()),
            "Orvanta could not use Desk Mic as the audio input (sound server error 5).");
  EXPECT_EQ((Orvanta::AudioInputCaptureError{Kind::noiseSuppressionUnavailable}.message()),
            "Natural Voice noise suppression is unavailable for this audio input.");
  // For this kind the server's reason is the whole message; name and status are not used.
  EXPECT_EQ((Orvanta::AudioInputCaptureError{Kind::soundServer, {}, 0, "Connection refused"}.message()),
            "Connection refused");
}

// The cast drops the fraction: 20% of 65,536 is 13,107.2 and becomes 13,107. The tests therefore
// compare with a small tolerance.
constexpr std::uint32_t percent(double value) { return static_cast<std::uint32_t>(value * PA_VOLUME_NORM / 100); }

TEST(OutputVolumeReading, ChannelsAreAveragedAndClamped) {
  struct Case {
    std::vector<std::uint32_t> channels;
    std::optional<double> expected;
  };
  // No channels means no reading, which is different from silence at 0.0. 150% and 130% average
  // 140% and are reported as 1.0.
  const Case cases[] = {
      {{}, std::nullopt},
      {{PA_VOLUME_NORM}, 1.0},
      {{percent(20), percent(60)}, 0.4},
      {{percent(150), percent(130)}, 1.0},
      {{PA_VOLUME_MUTED, PA_VOLUME_MUTED}, 0.0},
  };
  for (const auto& c : cases) {
    const auto read = Orvanta::averagedOutputVolume(c.channels);
    ASSERT_EQ(read.has_value(), c.expected.has_value());
    if (read) EXPECT_NEAR(*read, *c.expected, 1e-4);
  }
}

TEST(OutputVolumeWriting, EveryChannelScalesByOneFactorSoTheBalanceStays) {
  struct Case {
    std::vector<std::uint32_t> channels;
    double volume;
    std::vector<double> expectedPercent;
  };
  // The factor is the wanted volume over the current average: 0.6 / 0.4 = 1.5 turns 20 and 60 into
  // 30 and 90. The wanted volume is first limited to 0 to 1, and NaN counts as 0. Muted channels
  // have no ratio to scale, so each is set to the wanted volume itself.
  const Case cases[] = {
      {{percent(20), percent(60)}, 0.6, {30, 90}},
      {{percent(50), percent(50)}, 1.3, {100, 100}},
      {{percent(50), percent(50)}, -0.2, {0, 0}},
      {{percent(50), percent(50)}, std::numeric_limits<double>::quiet_NaN(), {0, 0}},
      {{PA_VOLUME_MUTED, PA_VOLUME_MUTED}, 0.25, {25, 25}},
  };
  for (const auto& c : cases) {
    const auto written = Orvanta::scaledOutputVolume(c.channels, c.volume);
    ASSERT_EQ(written.size(), c.expectedPercent.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
      EXPECT_NEAR(written[i] * 100.0 / PA_VOLUME_NORM, c.expectedPercent[i], 0.01) << c.volume << " channel " << i;
    }
  }
}

}  // namespace

namespace {

// Answers what the test sets and records the writes.
struct ScriptedVolumeClient final : Orvanta::SystemOutputVolumeControlling {
  // setVolume leaves this unchanged, so a service that read back after a successful write would
  // show the old value and be found out.
  std::optional<Orvanta::SystemOutputVolumeReading> reading;
  bool writeSucceeds = true;
  std::vector<double> writes;
  int reads = 0;
  std::optional<Orvanta::SystemOutputVolumeReading> readVolume() override {
    ++reads;
    return reading;
  }
  // Holds each write until released, when set.
  std::shared_ptr<std::binary_semaphore> gate;
  bool setVolume(double volume) override {
    // Blocks the thread that performs the write, and the value is recorded only after the gate
    // opens.
    if (gate) gate->acquire();
    writes.push_back(volume);
    return writeSucceeds;
  }
};

struct VolumeService : ::testing::Test {
  // The service below takes ownership, so this pointer is only for looking in and is valid as long
  // as the service lives. It must be declared first, because members are initialized in
  // declaration order.
  ScriptedVolumeClient* client = new ScriptedVolumeClient;
  Orvanta::SystemOutputVolumeService service{std::unique_ptr<Orvanta::SystemOutputVolumeControlling>(client)};
  int changes = 0;
  void SetUp() override { service.setDidChange([this] { ++changes; }); }
  // qWaitFor keeps processing events, which a plain sleep would not, so work posted to this thread
  // can still run. It gives up after five seconds and returns false.
  bool written() { return QTest::qWaitFor([this] { return !service.isWriting(); }, 5000); }
};

TEST_F(VolumeService, TheSliderWritesClampedValuesAndPublishesThemWithoutReadingBack) {
  client->reading = Orvanta::SystemOutputVolumeReading{0.5, true};
  service.refresh();
  EXPECT_EQ(service.volume(), 0.5);
  EXPECT_TRUE(service.canSetVolume());
  // Compared at the end to show that the published values come from the writes themselves and not
  // from another read.
  const int readsBefore = client->reads;
  service.setVolume(1.3);
  ASSERT_TRUE(written());
  EXPECT_EQ(service.volume(), 1.0);
  service.setVolume(-0.2);
  ASSERT_TRUE(written());
  EXPECT_EQ(service.volume(), 0.0);
  EXPECT_EQ(client->writes, (std::vector<double>{1.0, 0.0}));
  EXPECT_EQ(client->reads, readsBefore);
}

// The server's answer is awaited on a worker: the GUI thread goes on, and
// the moves made meanwhile collapse into the newest, written after it.
TEST_F(VolumeService, AWriteWaitsOffTheGUIThreadAndTheNewestMoveFollows) {
  client->reading = Orvanta::SystemOutputVolumeReading{0.5, true};
  service.refresh();
  client->gate = std::make_shared<std::binary_semaphore>(0);
  service.setVolume(0.7);
  ASSERT_TRUE(service.isWriting()) << "the slider's thread did not wait for the server";
  // The new value is not shown while its write is still pending.
  EXPECT_EQ(service.volume(), 0.5);
  service.setVolume(0.8);
  service.setVolume(0.9);
  // Taken while 0.7 is still held at the gate, so the difference counts only what is published
  // after the release.
  const int changesBefore = changes;
  client->gate->release(2);
  ASSERT_TRUE(written());
  EXPECT_EQ(client->writes, (std::vector<double>{0.7, 0.9}));
  EXPECT_EQ(service.volume(), 0.9);
  EXPECT_EQ(changes, changesBefore + 1) << "0.7, already left behind, was not published";
}

TEST_F(VolumeService, WithoutAControlOrAfterAFailedWriteTheDevicesValueReturns) {
  client->reading = Orvanta::SystemOutputVolumeReading{0.3, false};
  service.refresh();
  service.setVolume(0.9);
  // A device that reports its volume as not settable must not be written to at all; the value
  // shown stays at 0.3.
  EXPECT_TRUE(client->writes.empty());
  EXPECT_EQ(service.volume(), 0.3);

  client->reading = Orvanta::SystemOutputVolumeReading{0.3, true};
  service.refresh();
  client->writeSucceeds = false;
  // Changed after the refresh, so the 0.4 expected below can only come from a new read made once
  // the write has failed.
  client->reading = Orvanta::SystemOutputVolumeReading{0.4, true};
  service.setVolume(0.9);
  ASSERT_TRUE(written());
  EXPECT_EQ(client->writes, (std::vector<double>{0.9}));
  EXPECT_EQ(service.volume(), 0.4);
}

TEST_F(VolumeService, EqualValuesAreStoredSilentlyAndNoReadingMeansNoVolume) {
  client->reading = Orvanta::SystemOutputVolumeReading{0.5, true};
  service.refresh();
  // The second refresh finds the same value, so the change callback must not run again and the
  // count stays at 1.
  service.refresh();
  EXPECT_EQ(changes, 1);
  client->reading.reset();
  service.refresh();
  EXPECT_EQ(service.volume(), std::nullopt);
  EXPECT_FALSE(service.canSetVolume());
  // Losing the reading is itself a change and is announced once.
  EXPECT_EQ(changes, 2);
}

}  // namespace

namespace {

TEST(NoSoundServer, ListsNoInputsReadsNoVolumeAndRefusesACaptureWithTheServersReason) {
  QTemporaryDir nowhere;
  ASSERT_TRUE(nowhere.isValid());
  // A null array means the variable was unset, while an empty one means it was set to nothing. The
  // restore at the end tells the two apart with isNull().
  const QByteArray previous = qgetenv("PULSE_SERVER");
  // Set before the client and the capture are created, so each of them looks for the missing
  // socket. The directory is new and temporary, so nothing can be listening there.
  qputenv("PULSE_SERVER", "unix:" + nowhere.filePath("missing").toLocal8Bit());
  Orvanta::PulseSystemOutputVolumeClient client;
  EXPECT_TRUE(Orvanta::availableInputDevices().empty());
  EXPECT_EQ(client.readVolume(), std::nullopt);
  EXPECT_FALSE(client.setVolume(0.5));
  Orvanta::AudioRecorderInputCapture capture;
  // With no device chosen the start cannot fail over a selection, so the error must be the
  // connection itself, with the server's reason as its text.
  const auto started = capture.start(std::nullopt, false, {}, [](const auto&) {});
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error().kind, Orvanta::AudioInputCaptureError::Kind::soundServer);
  EXPECT_FALSE(started.error().message().isEmpty());
  EXPECT_FALSE(capture.isCapturing());
  if (previous.isNull()) {
    qunsetenv("PULSE_SERVER");
  } else {
    qputenv("PULSE_SERVER", previous);
  }
}

}  // namespace
