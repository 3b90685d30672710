// Orvanta itself on the two-screen dummy X server with a private sound
// server, the synthesizer its only card: Rado Redozuz from the card, z, x and
// c typed there are heard on the sink's monitor at the C, D and E of the
// keyboard's octave; Concert Grand from the panel's menu changes the
// spectrum; the instrument and the octave (raised with the Up arrow) are kept
// after a restart.
#include <gtest/gtest.h>

#include <QThread>
#include <chrono>

#include "app/support/DominantFrequency.h"
#include "tests/app/synth/service/synthservice/SynthDesktopFixture.h"

namespace {

using namespace std::chrono_literals;
using OrvantaTest::waitFor;

constexpr std::size_t keyWindowSamples = 16'384;

// Harmonics 2 to 5 relative to the fundamental, in amplitude.
std::vector<double> harmonicProfile(const std::vector<float>& samples, double fundamental) {
  const double first = std::sqrt(OrvantaTest::goertzelPower(samples, fundamental));
  std::vector<double> profile;
  for (int h = 2; h <= 5; ++h)
    profile.push_back(std::sqrt(OrvantaTest::goertzelPower(samples, h * fundamental)) / first);
  return profile;
}

class SynthKeyboardInRadoRedozuz : public OrvantaTest::SynthOnlyDesktopTest {
 protected:
  void SetUp() override {
    SynthServiceOnPrivateSoundServer::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    startScreens({"xwininfo", "xdotool"}, 186);
  }

  void launch(bool firstTime) {
    // A held organ tone without echoes: one clear pitch per key.
    const auto organ = [](Orvanta::UserDefaults& d) {
      d.set("synthInstrument", QStringLiteral("tidalOrgan"));
      d.set("synthSpace", 0.0);
    };
    SynthOnlyDesktopTest::launch(firstTime ? std::function<void(Orvanta::UserDefaults&)>(organ) : nullptr);
  }

  // Rado Redozuz from the synthesizer's card, focused.
  void openRadoRedozuz() {
    std::vector<OrvantaTest::XWindow> columns;
    ASSERT_TRUE(waitFor([&] { return !(columns = viewable("Orvanta Desktop Dashboard")).empty(); }, 30s));
    // Where the card shows its button; a loaded machine may lay it out late.
    panel_.clear();
    for (int round = 0; round < 3 && panel_.empty(); ++round) {
      const auto button = shown(OrvantaTest::synthFullDesktopButtonName);
      ASSERT_TRUE(button) << "the synthesizer's card shows no Rado Redozuz button";
      click(button->center().x(), button->center().y());
      (void)waitFor([&] { return !(panel_ = viewable("Orvanta full desktop module")).empty(); }, 5s);
    }
    ASSERT_EQ(panel_.size(), 1U) << "Rado Redozuz did not open from the synthesizer's card";
    click(panel_[0].x + panel_[0].width / 2, panel_[0].y + panel_[0].height / 2);
    QThread::msleep(300);
  }

  // Holds `key` and returns what the monitor heard of it once it sounded.
  std::vector<float> playKey(const QString& key) {
    const std::size_t mark = recording().size();
    EXPECT_TRUE(tool({"keydown", key}));
    // Past the attack: from a fifth of a second after the first sound. The
    // key is held until all of it was heard: on a loaded machine the sound
    // can start later than any fixed hold.
    auto heard = OrvantaTest::heardAfterOnset(recorded_, mark, 0.002F, 9'600, keyWindowSamples);
    EXPECT_TRUE(tool({"keyup", key}));
    EXPECT_TRUE(heard) << "key " << key.toStdString() << " was not heard";
    QTest::qWait(500);
    return heard.value_or(std::vector<float>{});
  }

  std::vector<OrvantaTest::XWindow> panel_;
};

TEST_F(SynthKeyboardInRadoRedozuz, KeysPlayTheirNotesTheMenuChangesTheSoundAndARestartKeepsIt) {
  launch(true);
  if (HasFatalFailure()) return;
  openRadoRedozuz();
  if (HasFatalFailure()) return;

  // Octave 4: z, x and c are C4, D4 and E4.
  struct Key {
    const char* name;
    double hertz;
  };
  std::vector<float> organ;
  for (const Key& key : {Key{"z", 261.6256}, Key{"x", 293.6648}, Key{"c", 329.6276}}) {
    const auto heard = playKey(key.name);
    ASSERT_EQ(heard.size(), keyWindowSamples);
    EXPECT_NEAR(OrvantaTest::dominantFrequency(heard, 48'000), key.hertz, key.hertz / 100) << key.name;
    if (organ.empty()) organ = heard;
  }

  // Instrument → Concert Grand: the menu bar's first menu, one to the right
  // (which opens on its first item), the twelfth item.
  click(panel_[0].x + 24, panel_[0].y + 10);
  QThread::msleep(300);
  ASSERT_TRUE(tool({"key", "Right"}));
  QThread::msleep(200);
  for (int item = 0; item < 11; ++item) ASSERT_TRUE(tool({"key", "Down"}));
  ASSERT_TRUE(tool({"key", "Return"}));
  ASSERT_TRUE(storedSoon("synthInstrument", "concertPiano")) << "Concert Grand was not chosen";
  const auto piano = playKey("z");
  ASSERT_EQ(piano.size(), keyWindowSamples);
  EXPECT_NEAR(OrvantaTest::dominantFrequency(piano, 48'000), 261.6256, 2.62);
  const auto organProfile = harmonicProfile(organ, 261.6256);
  const auto pianoProfile = harmonicProfile(piano, 261.6256);
  double change = 0;
  for (std::size_t h = 0; h < organProfile.size(); ++h) {
    change = std::max(change, std::abs(organProfile[h] - pianoProfile[h]));
  }
  EXPECT_GT(change, 0.05) << "the spectrum did not change with the instrument";

  ASSERT_TRUE(tool({"key", "Up"}));
  EXPECT_TRUE(storedSoon("synthKeyboardOctave", 5)) << "Up did not raise the octave";
  quit();
  if (HasFatalFailure()) return;
  {
    auto stored =
        Orvanta::UserDefaults::open(Orvanta::UserDefaults::standardSuiteName, screens_.configHome().toStdString());
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ((*stored)->string("synthInstrument"), QStringLiteral("concertPiano"));
    EXPECT_EQ((*stored)->integer("synthKeyboardOctave"), 5);
  }

  // After the restart z plays C5 on the piano.
  launch(false);
  if (HasFatalFailure()) return;
  openRadoRedozuz();
  if (HasFatalFailure()) return;
  const auto again = playKey("z");
  ASSERT_EQ(again.size(), keyWindowSamples);
  EXPECT_NEAR(OrvantaTest::dominantFrequency(again, 48'000), 523.2511, 5.23);
  quit();
}

}  // namespace
