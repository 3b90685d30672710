// The VCI-300's messages as deck actions, the inbox between the MIDI thread
// and the main thread, and the controller over a sequencer in memory.
#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "app/audio/dj-deck/DJControllerMIDI.h"
#include "tests/app/platform/audio/audiomidi/FakeMIDISequencer.h"
#include "tests/app/support/QuietDJDeck.h"

namespace {

using namespace Orvanta;
using Action = DJControllerAction;

// Feeds the controller's messages through three layers and checks what comes out of each: the
// mapping that turns them into actions, the inbox that queues and merges those actions, and the
// controller that applies them to decks and mixer. The controller tests put two NotingDeck objects
// behind the target, deliver bytes through the fake sequencer's shared state and then run the
// event loop, because a delivered message reaches a deck only when the queued drain runs. Held
// buttons, touches and wheel positions carry over from one message to the next, so the order of
// messages within a test matters.
SynthMIDIMessage on(std::uint8_t note, std::uint8_t velocity = 100, std::uint8_t channel = 0) {
  return SynthMIDIMessage::noteOn(channel, note, velocity);
}
SynthMIDIMessage off(std::uint8_t note) { return SynthMIDIMessage::noteOff(0, note, 0); }
SynthMIDIMessage cc(std::uint8_t controller, std::uint8_t value, std::uint8_t channel = 0) {
  return SynthMIDIMessage::controlChange(channel, controller, value);
}

// One mapping reads the whole list, because held buttons and wheel positions carry over between
// messages; a new one for each call keeps the cases apart. A message that yields no action adds
// nothing to the result.
std::vector<Action> translated(const std::vector<SynthMIDIMessage>& messages) {
  DJVCI300Mapping mapping;
  std::vector<Action> actions;
  for (const auto& message : messages) {
    if (auto action = mapping.translate(message)) actions.push_back(*action);
  }
  return actions;
}

TEST(DJVCI300MappingTests, MessagesBecomeTheirActions) {
  struct Case {
    const char* name;
    std::vector<SynthMIDIMessage> messages;
    std::vector<Action> actions;
  };
  // Wheels and pitch sliders send 14 bits in two controllers, the low part 32 numbers above the
  // high one, as with 13 and 45. The low part completes the value: 64 and 0 give 64 * 128 + 0 =
  // 8192, the middle, which is tempo 1. A wheel counts the shortest way round its 16,384
  // positions, so going from 127, 127 (16,383) to 0, 0 is 1 tick forward and not 16,383 back.
  const std::vector<Case> cases = {
      {"buttons", {on(36), on(37), on(55), on(56)}, {Action::cue(0), Action::play(0), Action::cue(1), Action::play(1)}},
      {"a held button again", {on(36), on(36), off(36), on(36)}, {Action::cue(0), Action::cue(0)}},
      {"touches, velocity 0 releases", {on(83), on(83, 0), on(84), off(84)},
       {Action::touch(0, true), Action::touch(0, false), Action::touch(1, true), Action::touch(1, false)}},
      {"faders", {cc(12, 127), cc(18, 0), cc(24, 127)},
       {Action::volume(0, 1), Action::volume(1, 0), Action::crossfader(1)}},
      {"a low pitch part alone", {cc(45, 0)}, {}},
      {"one high part, two low parts", {cc(13, 64), cc(45, 0), cc(45, 0)}, {Action::tempo(0, 1)}},
      {"pitch ends", {cc(19, 0), cc(51, 0), cc(19, 127), cc(51, 127)},
       {Action::tempo(1, 0.92), Action::tempo(1, 1.08)}},
      {"the first jog position", {cc(28, 10), cc(60, 5)}, {}},
      {"jog wraps forward", {cc(28, 127), cc(60, 127), cc(28, 0), cc(60, 0)}, {Action::jog(0, 1)}},
      {"jog wraps backward", {cc(29, 0), cc(61, 0), cc(29, 127), cc(61, 127)}, {Action::jog(1, -1)}},
      {"jog standing still", {cc(28, 3), cc(60, 3), cc(28, 3), cc(60, 3)}, {}},
      {"other channels and messages",
       {on(36, 100, 1), cc(12, 50, 15), SynthMIDIMessage::pitchBend(0, 100), SynthMIDIMessage::channelPressure(0, 3),
        on(40), cc(99, 1)},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(translated(c.messages), c.actions);
  }
}

TEST(DJMIDIInboxTests, ContinuousControlsMergeAndAnOverflowLeavesOneReset) {
  DJMIDIInbox inbox;
  inbox.enqueue(cc(28, 0));
  // The first complete position only gives the wheel a starting point. No action waits yet, so no
  // drain is asked for.
  EXPECT_FALSE(inbox.enqueue(cc(60, 0)));
  bool asked = false;
  for (int i = 1; i <= 10; ++i) {
    inbox.enqueue(cc(28, 0));
    // The call must stand to the left of ||. The other way round it would be skipped once `asked`
    // is true, and the later positions would never reach the inbox. Each position is 2 past the
    // last, so ten of them add up to the single jog of 20.
    asked = inbox.enqueue(cc(60, static_cast<std::uint8_t>(i * 2))) || asked;
  }
  EXPECT_TRUE(asked);
  // A drain has been asked for and nothing has been taken since, so these ask for no second one.
  // Jogs add up, but of several volumes only the last one counts.
  for (std::uint8_t value : {10, 20, 30}) EXPECT_FALSE(inbox.enqueue(cc(12, value)));
  EXPECT_EQ(inbox.takeActions(), (std::vector{Action::jog(0, 20), Action::volume(0, 30 / 127.0)}));

  // Play presses of alternating decks never merge.
  for (std::size_t i = 0; i < DJMIDIInbox::capacity; ++i) {
    const std::uint8_t note = i % 2 == 0 ? 37 : 56;
    inbox.enqueue(on(note));
    // Without the release the button would still count as held, and its next press would give no
    // action to fill the queue with.
    inbox.enqueue(off(note));
  }
  // The queue already holds `capacity` actions, so this press is one too many. Everything that was
  // waiting gives way to one reset.
  inbox.enqueue(on(36));
  EXPECT_EQ(inbox.takeActions(), std::vector{Action::reset()});
  // The decoder started afresh: no button is held.
  inbox.enqueue(on(37));
  EXPECT_EQ(inbox.takeActions(), std::vector{Action::play(0)});
  // From here on a message that arrives late is dropped and asks for no drain.
  inbox.retire();
  EXPECT_FALSE(inbox.enqueue(on(36)));
  EXPECT_TRUE(inbox.takeActions().empty());
}

// Writes down the calls in their order and carries none of them out. `time` stays at 1 whatever is
// sought, so each expected seek is worked out from 1 s, and the numbers have the six decimals of
// std::to_string.
struct NotingDeck : OrvantaTest::QuietDJDeck {
  bool loaded = true;
  double time = 1;
  std::vector<std::string> calls;
  bool hasTrack() const override { return loaded; }
  double currentTime() const override { return time; }
  void togglePlayback() override { calls.push_back("toggle"); }
  void pause() override { calls.push_back("pause"); }
  void seek(double seconds) override { calls.push_back("seek " + std::to_string(seconds)); }
  void setPlaybackRate(double rate) override { calls.push_back("rate " + std::to_string(rate)); }
  void beginScratch(double) override { calls.push_back("begin"); }
  void updateScratch(double, double translation, double sensitivity) override {
    calls.push_back("scratch " + std::to_string(translation) + " " + std::to_string(sensitivity));
  }
  void endScratch() override { calls.push_back("end"); }
};

class DJControllerMIDITests : public ::testing::Test {
 protected:
  DJControllerMIDITests() {
    state->addSource(20, QStringLiteral("Vestax VCI-300"));
    DJControllerTarget target;
    // `swapped` is read at each call, so a test can exchange the decks while the controller runs.
    // Deck 0 gives true != false and so `first`; once swapped it gives true != true and so
    // `second`.
    target.deck = [this](int deck) -> DJDeckControlling* { return (deck == 0) != swapped ? &first : &second; };
    target.showsModule = [this] { return shown; };
    target.setChannelVolume = [this](int deck, double volume) { volumes.emplace_back(deck, volume); };
    target.setCrossfader = [this](double position) { crossfader = position; };
    // Each sequencer the factory makes shares the one state, which keeps it within the test's
    // reach across a restart. The clock stands still at 5 s.
    controller = std::make_unique<DJControllerMIDI>(
        target, [this] { return std::make_unique<OrvantaTest::FakeMIDISequencer>(state); }, [] { return 5.0; });
  }

  // Delivers MIDI bytes as the reader thread would, then lets the drain run.
  void send(std::initializer_list<MIDIChannelBytes> messages) {
    for (const auto& message : messages) state->deliver(message);
    // Delivery only fills the inbox; the drain runs here, on the main thread. By then all messages
    // of one call are waiting, so neighbouring wheel or fader moves may come out merged.
    QCoreApplication::processEvents();
  }

  std::shared_ptr<OrvantaTest::FakeMIDISequencerState> state = std::make_shared<OrvantaTest::FakeMIDISequencerState>();
  NotingDeck first;
  NotingDeck second;
  bool swapped = false;
  bool shown = true;
  std::vector<std::pair<int, double>> volumes;
  // Empty until the controller sets it, so that a position of 0 can be told from no call at all.
  std::optional<double> crossfader;
  // Declared last and so destroyed first, because its callbacks refer to the decks and values
  // above.
  std::unique_ptr<DJControllerMIDI> controller;
};

TEST_F(DJControllerMIDITests, TheControllerPlaysTheDecksAndTheMixer) {
  controller->setEnabled(true);
  EXPECT_EQ(state->clientName, QStringLiteral("Orvanta DJ VCI-300"));
  QCoreApplication::processEvents();
  EXPECT_EQ(controller->sourceNames(), QStringList{QStringLiteral("Vestax VCI-300")});

  send({{0x90, 37, 100}, {0xB0, 12, 127}, {0xB0, 24, 0}, {0x90, 55, 100}});
  EXPECT_EQ(first.calls, std::vector<std::string>{"toggle"});
  EXPECT_EQ(second.calls, (std::vector<std::string>{"pause", "seek 0.000000"}));
  EXPECT_EQ(volumes, (std::vector<std::pair<int, double>>{{0, 1.0}}));
  EXPECT_EQ(crossfader, 0.0);

  // Touched, the wheel scratches and play is ignored; 160 ticks are 0.18 s.
  first.calls.clear();
  // The wheel ends at 1 * 128 + 32 = 160 ticks, which make 9 scratch units of 0.02 s. Note 37 is
  // still held from the first send, so velocity 0 releases it; the press after that is a new one
  // and is ignored only because of the touch.
  send({{0x90, 83, 100}, {0xB0, 28, 0}, {0xB0, 60, 0}, {0xB0, 28, 1}, {0xB0, 60, 32}, {0x90, 37, 0}, {0x90, 37, 1}});
  EXPECT_EQ(first.calls, (std::vector<std::string>{"begin", "scratch 9.000000 1.000000"}));
  // With the hand off, the same 160 ticks backwards are a seek: 1 - 0.18 = 0.82 s.
  send({{0x80, 83, 0}, {0xB0, 28, 0}, {0xB0, 60, 0}});
  EXPECT_EQ(first.calls.back(), "seek 0.820000");

  // Swapped roles: controller deck 0 drives the other deck.
  swapped = true;
  // The last press of note 37 was ignored but still counts as held, so it has to be released
  // before a new press can act.
  send({{0x80, 37, 0}, {0x90, 37, 100}});
  EXPECT_EQ(second.calls.back(), "toggle");
}

TEST_F(DJControllerMIDITests, ScratchesNeedATrackAndEndPausedWhenSwitchedOff) {
  controller->setEnabled(true);
  QCoreApplication::processEvents();
  second.loaded = false;
  // Without a track the touch begins no scratch and the wheel seeks instead. 16 ticks are a tenth
  // of 160, hence 0.018 s past 1.
  send({{0x90, 84, 100}, {0xB0, 29, 0}, {0xB0, 61, 0}, {0xB0, 29, 0}, {0xB0, 61, 16}});
  EXPECT_EQ(second.calls, std::vector<std::string>{"seek 1.018000"});
  send({{0x90, 83, 100}});
  // The event loop does not run after this, so switching off must itself end the scratch and pause
  // the deck before it returns.
  controller->setEnabled(false);
  EXPECT_EQ(first.calls, (std::vector<std::string>{"begin", "end", "pause"}));
  EXPECT_TRUE(state->closed);
}

TEST_F(DJControllerMIDITests, AnEarlierPeriodsMessagesAndAHiddenModulesAreDropped) {
  controller->setEnabled(true);
  QCoreApplication::processEvents();
  // Keeps the callback of the first period, so that a press can be left waiting without running
  // the drain as send() would.
  auto earlier = state->receive;
  earlier({0x90, 37, 100});
  // Off and on again before the drain ran: the old generation's drain does
  // nothing, and the old inbox takes nothing more.
  controller->setEnabled(false);
  // Both periods share one state, so the flag left by the first close is cleared by hand.
  state->closed = false;
  controller->setEnabled(true);
  QCoreApplication::processEvents();
  EXPECT_TRUE(first.calls.empty());

  shown = false;
  send({{0x90, 37, 100}, {0xB0, 18, 64}});
  EXPECT_TRUE(first.calls.empty());
  EXPECT_TRUE(volumes.empty());
}

TEST_F(DJControllerMIDITests, AChangeOfSourcesRestartsTheDecoderAndReleasesScratches) {
  controller->setEnabled(true);
  QCoreApplication::processEvents();
  send({{0x90, 83, 100}, {0xB0, 28, 0}, {0xB0, 60, 0}});
  state->removeSource(20);
  state->notify();
  QCoreApplication::processEvents();
  EXPECT_TRUE(controller->sourceNames().isEmpty());
  EXPECT_EQ(first.calls, (std::vector<std::string>{"begin", "end", "pause"}));
  // The wheel's first position after the change moves nothing.
  state->addSource(21, QStringLiteral("VCI-300 MkII"));
  state->notify();
  // Measured from the old position 0 this would be 5 * 128 + 5 = 645 ticks and would add a fourth
  // call. The restarted decoder takes it as a new starting point.
  send({{0xB0, 28, 5}, {0xB0, 60, 5}});
  EXPECT_EQ(first.calls.size(), 3U);
}

}  // namespace
