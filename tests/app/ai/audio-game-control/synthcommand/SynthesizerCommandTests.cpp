// The assistant's synthesizer commands on a real service off the sound
// server: the status line, configure in its order, notes and their timed
// release on the model's clock, and the refusals' texts.
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QTest>

#include <cstdlib>
#include <memory>

#include "app/ai/audio-game-control/AISynthesizerControl.h"
#include "app/shell/model/AppModel.h"
#include "app/synth/service/SynthesizerService.h"
#include "tests/app/support/ManualClock.h"
#include "tests/app/support/ModelFixture.h"

namespace {

using namespace Orvanta;

class SynthesizerCommandTest : public OrvantaTest::ModelFixture {
 protected:
  // Names a socket that does not exist, so a PulseAudio client finds no server there. It is set
  // before the test body calls model(), which builds the service.
  void SetUp() override { ::setenv("PULSE_SERVER", "unix:/nonexistent/orvanta-synth-command-test", 1); }
  void TearDown() override {
    // The base fixture is taken down first, while the variable still points away from a real
    // server.
    ModelFixture::TearDown();
    ::unsetenv("PULSE_SERVER");
  }
  // Keeps a plain pointer to the service before the model takes it over, so synth is null until a
  // test has called model(). Installing the manual clock lets a test reach timed releases without
  // waiting.
  std::unique_ptr<AppModel> makeModel() override {
    AppModelServices services;
    auto service = std::make_unique<SynthesizerService>(store(), false, false);
    synth = service.get();
    services.synthesizer = std::move(service);
    auto made = std::make_unique<AppModel>(store(), std::move(services));
    made->installClock(clock);
    return made;
  }
  // Calls the handler on a fresh control object, not through the registered module handlers, and
  // runs the task to its end.
  AIControlReply run(const char* command, const AIJSONValue& arguments = AIJSONValue::object()) {
    return QCoro::waitFor(
        AISynthesizerControl().handleModuleCommand(model(), QString::fromLatin1(command), arguments, {}));
  }
  // Gives the answer or the bare text of the error, with no prefix. For a missing argument that is
  // just its name, such as "note".
  QString text(const AIControlReply& reply) { return reply ? *reply : reply.error().text; }

  std::shared_ptr<OrvantaTest::ManualClock> clock = std::make_shared<OrvantaTest::ManualClock>();
  SynthesizerService* synth = nullptr;
};

TEST_F(SynthesizerCommandTest, ConfigureSetsInOrderAndKeepsWhatCameBeforeAFailure) {
  model();
  // Start values are set on the service itself, so the status line does not depend on its
  // defaults.
  synth->setInstrument(SynthInstrument::concertPiano);
  synth->setMasterGain(0.8);
  EXPECT_EQ(text(run("status")), "Synthesizer: concertPiano, octave 4, gain 0.80.");
  // An octave of 9 is held at 7. The gain of 0.004 is accepted and shows as 0.00 because the
  // status has two decimals.
  EXPECT_EQ(text(run("configure", {{"instrument", "marimba"}, {"gain", 0.004}, {"octave", 9}, {"space", 0.5}})),
            "Synthesizer: marimba, octave 7, gain 0.00.");
  EXPECT_EQ(synth->space(), 0.5);
  // Brightness is set before gain and gain before octave. The bad gain therefore leaves the new
  // brightness in place, and the octave of 2 is never reached.
  EXPECT_EQ(text(run("configure", {{"brightness", 0.25}, {"gain", "loud"}, {"octave", 2}})), "'gain' must be a finite number");
  EXPECT_EQ(synth->brightness(), 0.25) << "what came before the failing argument stays set";
  EXPECT_EQ(synth->keyboardOctave(), 7);
  // An unknown instrument is refused, and the marimba from the first configure stays selected.
  EXPECT_EQ(text(run("configure", {{"instrument", "kazoo"}, {"gain", 0.5}})),
            "unknown synth instrument 'kazoo'; use a Orvanta instrument id such as concertPiano");
  EXPECT_EQ(synth->instrument(), SynthInstrument::marimba);
}

TEST_F(SynthesizerCommandTest, NotesPlayAndAreReleasedOnTheModelsClock) {
  model();
  synth->setActive(true);
  // Names and numbers end up as the same MIDI notes: A4 is 69 and E4 is 64. The 30 seconds for
  // note 60 are the longest duration allowed.
  ASSERT_TRUE(run("play_note", {{"note", "A4"}, {"duration", 0.5}}));
  ASSERT_TRUE(run("play_note", {{"note", 60}, {"duration", 30}}));
  ASSERT_TRUE(run("play_note", {{"note", "E4"}}));
  EXPECT_EQ(synth->pressedPreviewNotes(), (std::set<int>{60, 64, 69}));
  // Exactly the duration of A4, so a release is due once its time is reached and not just after
  // it.
  clock->advance(0.5);
  EXPECT_EQ(synth->pressedPreviewNotes(), (std::set<int>{60, 64}));
  // Now at 0.5 + 29.4 = 29.9 seconds, just short of the release of note 60. The next step goes to
  // 30.1, so the check does not hang on rounding at exactly 30.
  clock->advance(29.4);
  EXPECT_TRUE(synth->pressedPreviewNotes().contains(60));
  clock->advance(0.2);
  // E4 was played without a duration and is still held after 30.1 seconds. It takes a note_off to
  // release it.
  EXPECT_EQ(synth->pressedPreviewNotes(), (std::set<int>{64}));
  // Note names are read without regard to case: "e4" releases what "E4" started.
  ASSERT_TRUE(run("note_off", {{"note", "e4"}}));
  EXPECT_TRUE(synth->pressedPreviewNotes().empty());
  ASSERT_TRUE(run("play_note", {{"note", 62}}));
  ASSERT_TRUE(run("all_notes_off"));
  EXPECT_TRUE(synth->pressedPreviewNotes().empty());
  QTest::qWait(0);  // the spent releases go on the next turn
}

TEST_F(SynthesizerCommandTest, RefusalsChangeNothing) {
  model();
  synth->setActive(true);
  // Several rows sit just past a limit: note 128, velocity 0, and durations of 0 and 30.5 seconds.
  const std::vector<std::pair<const char*, AIJSONValue>> cases{
      {"play_note", {{"note", "H4"}}},
      {"play_note", {{"note", 128}}},
      {"play_note", {{"note", 60}, {"velocity", 0}}},
      {"play_note", {{"note", 60}, {"duration", 0}}},
      {"play_note", {{"note", 60}, {"duration", 30.5}}},
      {"note_off", AIJSONValue::object()},
      {"import_authorized", {{"token", "x"}}},
      {"compose_song", AIJSONValue::object()},
      {"whistle", AIJSONValue::object()},
  };
  // Paired with the cases by position, so a row added to one list needs its text at the same place
  // in the other.
  const std::vector<QString> expected{
      "'note' must be a MIDI integer 0...127 or a note name such as C4",
      "'note' must be between 0 and 127",
      "velocity must be 1...127",
      "duration must be greater than zero and at most 30 seconds",
      "duration must be greater than zero and at most 30 seconds",
      "note",
      "Synthesizer cannot be controlled by the assistant yet.",
      "compose_song cannot be controlled by the assistant yet.",
      "unsupported synthesizer command 'whistle'",
  };
  for (std::size_t index = 0; index < cases.size(); ++index) {
    EXPECT_EQ(text(run(cases[index].first, cases[index].second)), expected[index]) << cases[index].first;
  }
  // Some refused calls named the valid note 60, so this shows that velocity and duration are
  // checked before a note is pressed.
  EXPECT_TRUE(synth->pressedPreviewNotes().empty());
}

}  // namespace
