// The assistant's synthesizer commands on a real service off the sound
// server: the status line, configure in its order, notes and their timed
// release on the model's clock, the refusals' texts, and the MIDI score
// import by a token of the broker over a scripted alert and panel.
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stop_token>
#include <tuple>

#include "app/commands/audio-game-control/AISynthesizerControl.h"
#include "app/commands/control/AIModuleControl.h"
#include "app/commands/media-access/AIFileAccessBroker.h"
#include "app/commands/scores/AISynthStudioCommand.h"
#include "app/model/AppModel.h"
#include "app/synth/service/SynthesizerService.h"
#include "core/JSONWriter.h"
#include "tests/app/support/ManualClock.h"
#include "tests/app/support/ModelFixture.h"

namespace {

using namespace Orvanta;

// Commands run in this process on a real service inside a real model, with time under the test's
// control. The tests call model() before they touch synth, because the pointer is null until
// makeModel has run.
class SynthesizerCommandTest : public OrvantaTest::ModelFixture {
 protected:
  // The service reads the environment of this very process, so the variable has to be set before
  // the model is made. It names a socket that does not exist, which keeps the tests off the
  // desktop's own sound server.
  void SetUp() override { ::setenv("PULSE_SERVER", "unix:/nonexistent/orvanta-synth-command-test", 1); }
  // The base is torn down first, so the variable still points away from the real server while that
  // happens.
  void TearDown() override {
    ModelFixture::TearDown();
    ::unsetenv("PULSE_SERVER");
  }
  std::unique_ptr<AppModel> makeModel() override {
    AppModelServices services;
    // The raw pointer is taken before ownership moves into the services and on into the model. It
    // stays usable only as long as that model lives.
    auto service = std::make_unique<SynthesizerService>(store(), false, false);
    synth = service.get();
    services.synthesizer = std::move(service);
    auto made = std::make_unique<AppModel>(store(), std::move(services));
    // With the manual clock installed, a timed release comes due only when a test advances the
    // time.
    made->installClock(clock);
    return made;
  }
  // This goes straight to the handler and past the dispatcher's checks, which matters for
  // configure: see the two tests that follow. The empty stop token can never be stopped, so
  // cancellation needs a call of its own.
  AIControlReply run(const char* command, const AIJSONValue& arguments = AIJSONValue::object()) {
    return QCoro::waitFor(
        AISynthesizerControl().handleModuleCommand(model(), QString::fromLatin1(command), arguments, {}, {}));
  }
  // Answers and refusals are folded into one string, so comparing it checks the words but not
  // which of the two they were. Tests that depend on success assert the reply itself.
  QString text(const AIControlReply& reply) { return reply ? *reply : reply.error().text; }

  std::shared_ptr<OrvantaTest::ManualClock> clock = std::make_shared<OrvantaTest::ManualClock>();
  SynthesizerService* synth = nullptr;
};

// Called directly, configure applies its arguments one after another and stops at the first bad
// one without taking back the earlier ones.
TEST_F(SynthesizerCommandTest, ConfigureSetsInOrderAndKeepsWhatCameBeforeAFailure) {
  model();
  synth->setInstrument(SynthInstrument::concertPiano);
  synth->setMasterGain(0.8);
  EXPECT_EQ(text(run("status")), "Synthesizer: concertPiano, octave 4, gain 0.80.");
  // Octave 9 is held at 7, and a gain of 0.004 is shown as 0.00 with its two decimals. The status
  // line does not mention space, so that is read from the service.
  EXPECT_EQ(text(run("configure", {{"instrument", "marimba"}, {"gain", 0.004}, {"octave", 9}, {"space", 0.5}})),
            "Synthesizer: marimba, octave 7, gain 0.00.");
  EXPECT_EQ(synth->space(), 0.5);
  // Brightness is set, the gain is refused, and octave 2 is not reached, so the octave remains at
  // 7 from the call before.
  EXPECT_EQ(text(run("configure", {{"brightness", 0.25}, {"gain", "loud"}, {"octave", 2}})), "'gain' must be a finite number");
  EXPECT_EQ(synth->brightness(), 0.25) << "what came before the failing argument stays set";
  EXPECT_EQ(synth->keyboardOctave(), 7);
  EXPECT_EQ(text(run("configure", {{"instrument", "kazoo"}, {"gain", 0.5}})),
            "unknown synth instrument 'kazoo'; use a Orvanta instrument id such as concertPiano");
  EXPECT_EQ(synth->instrument(), SynthInstrument::marimba);
}

// Through the dispatcher, as the assistant reaches it: an empty configure
// reads the status; an unknown key or a value of the wrong kind is refused
// before anything is set; the answer is the status line as stored.
TEST_F(SynthesizerCommandTest, TheDispatcherRefusesABadConfigureWhole) {
  // performModuleControl finds the synthesizer through this registration, so it has to come before
  // the first dispatched command.
  installSynthesizerControl();
  model();
  synth->setInstrument(SynthInstrument::marimba);
  synth->setMasterGain(0.8);
  const auto configure = [&](const AIJSONValue& arguments) {
    return text(QCoro::waitFor(performModuleControl(QStringLiteral("synthesizer"), QStringLiteral("configure"),
                                                    arguments, model(), {})));
  };
  EXPECT_EQ(configure(AIJSONValue::object()), "Synthesizer: marimba, octave 4, gain 0.80.");
  // The instrument alone would be accepted, as the last configure of this test shows. That marimba
  // stays selected proves the bad brightness was found before anything was applied.
  EXPECT_EQ(configure({{"instrument", "piano"}, {"brightness", "high"}}), "'brightness' must be a finite number");
  EXPECT_EQ(configure({{"instrument", "piano"}, {"octave", 4.5}}), "'octave' must be an integer");
  // One unknown key refuses the call although gain itself is valid; the stored gain is still 0.8
  // when it is checked below.
  EXPECT_EQ(configure({{"gain", 0.5}, {"master_gain", 0.5}}), "Unknown fields: master_gain");
  EXPECT_EQ(configure({{"instrument", ""}}),
            "unknown synth instrument ''; use a Orvanta instrument id such as concertPiano");
  EXPECT_EQ(synth->instrument(), SynthInstrument::marimba);
  EXPECT_EQ(synth->parameters().masterGain, 0.8);
  // A value of the right kind but out of range is accepted and limited: brightness 7 becomes 1 and
  // gain 2 becomes 1.00. The short name piano selects concertPiano.
  EXPECT_EQ(configure({{"instrument", "piano"}, {"brightness", 7}, {"gain", 2}, {"tuning_cents", -12.5}}),
            "Synthesizer: concertPiano, octave 4, gain 1.00.");
  EXPECT_EQ(synth->brightness(), 1);
}

// Three notes are held with different ends: A4 (69) for 0.5 s, note 60 for the longest duration
// allowed, 30 s, and E4 (64) with no duration.
TEST_F(SynthesizerCommandTest, NotesPlayAndAreReleasedOnTheModelsClock) {
  model();
  synth->setActive(true);
  ASSERT_TRUE(run("play_note", {{"note", "A4"}, {"duration", 0.5}}));
  ASSERT_TRUE(run("play_note", {{"note", 60}, {"duration", 30}}));
  ASSERT_TRUE(run("play_note", {{"note", "E4"}}));
  EXPECT_EQ(synth->pressedPreviewNotes(), (std::set<int>{60, 64, 69}));
  // Time stands at exactly 0.5 s, and A4 is already gone: a release is due when its moment is
  // reached, not after it.
  clock->advance(0.5);
  EXPECT_EQ(synth->pressedPreviewNotes(), (std::set<int>{60, 64}));
  // This brings the time to 29.9 s, just short of the 30 s of note 60. The next advance, to 30.1
  // s, passes it, and only the note without a duration is left.
  clock->advance(29.4);
  EXPECT_TRUE(synth->pressedPreviewNotes().contains(60));
  clock->advance(0.2);
  EXPECT_EQ(synth->pressedPreviewNotes(), (std::set<int>{64}));
  // Note names are read without regard to case: e4 releases what E4 pressed.
  ASSERT_TRUE(run("note_off", {{"note", "e4"}}));
  EXPECT_TRUE(synth->pressedPreviewNotes().empty());
  ASSERT_TRUE(run("play_note", {{"note", 62}}));
  ASSERT_TRUE(run("all_notes_off"));
  EXPECT_TRUE(synth->pressedPreviewNotes().empty());
  QTest::qWait(0);  // the spent releases go on the next turn
}

TEST_F(SynthesizerCommandTest, RefusalsChangeNothing) {
  model();
  // The synthesizer is switched on so that a note slipping through a refusal would show among the
  // pressed notes at the end.
  synth->setActive(true);
  // The bad values sit just outside their limits: 128 after 127, velocity 0 below 1, and 30.5 s
  // above 30. Each case is paired by position with a text in expected, so both lists have to grow
  // together.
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
  const std::vector<QString> expected{
      "'note' must be a MIDI integer 0...127 or a note name such as C4",
      "'note' must be between 0 and 127",
      "velocity must be 1...127",
      "duration must be greater than zero and at most 30 seconds",
      "duration must be greater than zero and at most 30 seconds",
      "note",
      "'token' must be a UUID returned by Orvanta",
      "Supply one to four tracks with actual notes/patterns",
      "unsupported synthesizer command 'whistle'",
  };
  // The loop runs over the cases and indexes expected with the same number; a text left out there
  // would shift the later pairs and read past the end.
  for (std::size_t index = 0; index < cases.size(); ++index) {
    EXPECT_EQ(text(run(cases[index].first, cases[index].second)), expected[index]) << cases[index].first;
  }
  EXPECT_TRUE(synth->pressedPreviewNotes().empty());
}

TEST_F(SynthesizerCommandTest, SoundCommandsReachTheServicesDesigner) {
  model();
  EXPECT_EQ(text(run("inspect_sound")), "Synth unavailable") << "no designer installed";
  // The model made by this fixture has no designer, which is what the first answer shows. The
  // pointer set here refers to the designer inside the service, which goes on owning it.
  model().synthesizerSoundDesigner = &synth->soundDesigner();
  EXPECT_EQ(text(run("configure_visualizer", {{"mode", "abstract"}, {"expression", "harmonicRain"}})),
            "Generated sound visualizer: abstract, expression: harmonicRain. Sound and playback preserved.");
  EXPECT_EQ(synth->generatedVisualizer(), SynthGeneratedVisualizer::abstract);
  EXPECT_EQ(synth->abstractExpression(), SynthAbstractExpression::harmonicRain);
  // The state before the edit is kept as it is, even if no design is set yet, and the undo has to
  // lead back to exactly that.
  const auto before = synth->soundDesign();
  ASSERT_TRUE(run("edit_sound", {{"patch", {{"synthesis", {{"cutoff", 0.25}}}}}}));
  ASSERT_TRUE(synth->soundDesign());
  EXPECT_EQ(synth->soundDesign()->synthesis.cutoff, 0.25);
  ASSERT_TRUE(run("undo_sound"));
  EXPECT_EQ(synth->soundDesign(), before);
}

// The studio's commands on the service's own studio (no stream runs: each
// edit lands as it is posted).
class StudioCommandTest : public SynthesizerCommandTest {
 protected:
  // Each note is one beat and one pitch above the last: notes(3) gives 60, 61 and 62 at beats 0, 1
  // and 2, and notes(1, 8) gives a single 60 at beat 8.
  static AIJSONValue notes(int count, double start = 0, double duration = 1) {
    AIJSONValue list = AIJSONValue::array();
    for (int index = 0; index < count; ++index) {
      list.push_back({{"beat", start + index}, {"duration", duration}, {"note", 60 + index}});
    }
    return list;
  }
  // A refused report is recorded as a failure and gives an empty object, so the caller goes on
  // without parsing an error text.
  AIJSONValue report(const AIJSONValue& arguments = AIJSONValue::object()) {
    const auto reply = run("inspect_studio", arguments);
    EXPECT_TRUE(reply) << text(reply).toStdString();
    return reply ? AIJSONValue::parse(reply->toStdString()) : AIJSONValue::object();
  }
  // The starting point of the studio tests: 96 BPM, three notes on track 1 and two on the drum kit
  // of track 3. The first entry names no track and lands on track 1. Later expectations count on
  // these numbers.
  void compose() {
    model().synthesizerSoundDesigner = &synth->soundDesigner();
    const AIJSONValue song{{"bpm", 96},
                           {"tracks",
                            {{{"notes", notes(3)}},
                             {{"track", 3}, {"instrument", "drumKit"}, {"drum_style", "punch"}, {"notes", notes(2)}}}}};
    EXPECT_EQ(text(run("compose_song", song)),
              "Song created in Tracks: 5 notes across 2 tracks, 96 BPM. Playback has not started. Inspect with "
              "inspect_studio, then play_song. Save Session in Tracks preserves all sounds and notes.");
  }
};

TEST_F(StudioCommandTest, ASongIsComposedInspectedRewrittenAndReconfigured) {
  model();
  compose();
  EXPECT_EQ(synth->studioStatus().bpm, 96);
  // Commands number the tracks from 1 while the service's list starts at 0, so track 3 of the song
  // is at(2) here.
  EXPECT_EQ(synth->studioStatus().tracks.at(0).noteCount, 3);
  EXPECT_EQ(synth->studioStatus().tracks.at(2).noteCount, 2);
  EXPECT_TRUE(synth->showsTracks());
  EXPECT_FALSE(synth->studioBusy());
  // The song itself is valid; it is refused because the studio already holds notes and
  // replace_existing was not given.
  EXPECT_EQ(text(run("compose_song", {{"tracks", {{{"notes", notes(1)}}}}})),
            "Studio contains music. Inspect it first; replace_existing:true is only for an explicitly requested "
            "replacement. Otherwise edit an existing track.");

  const auto whole = run("inspect_studio");
  ASSERT_TRUE(whole);
  const AIJSONValue summary = AIJSONValue::parse(whole->toStdString());
  // The report is parsed and written again by the core writer. Equal text means it was already in
  // that writer's form, in key order as well as in spacing.
  EXPECT_EQ(qtext(*KestrelwoodCore::writeJSON(nlohmann::json::parse(whole->toStdString()))), *whole)
      << "sorted keys, compact";
  std::vector<std::string> keys;
  for (const auto& [key, value] : summary.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"bpm", "length_beats", "playing", "selected_track", "song_mode", "tracks"}));
  // The report lists four tracks although the song filled just two of them.
  ASSERT_EQ(summary["tracks"].size(), 4U);
  EXPECT_EQ(summary["tracks"][3]["track"], 4);
  EXPECT_EQ(summary["tracks"][2]["instrument"], "drumKit");
  EXPECT_EQ(summary["tracks"][2]["drum_style"], "punch");
  EXPECT_EQ(summary["tracks"][0]["note_count"], 3);
  EXPECT_EQ(summary["bpm"], 96);

  // Notes at beats 0, 1 and 2 lasting a beat: the one still sounding at 1.5 comes first.
  const AIJSONValue page = report({{"track", 1}, {"start_beat", 1.5}, {"limit", 1}});
  ASSERT_EQ(page["notes"].size(), 1U);
  // The ids follow the order of the notes from 1, so the note at beat 1 has id 2 and pitch 61. It
  // lasts until beat 2 and still sounds at 1.5, while the first note has ended.
  EXPECT_EQ(page["notes"][0]["id"], 2);
  EXPECT_EQ(page["notes"][0]["note"], 61);
  EXPECT_EQ(page["note_page_limit"], 1);
  // Track 1 was composed without an instrument, and this is what it reports in that case.
  EXPECT_EQ(page["track_settings"]["instrumentID"], "aetherGlass");
  EXPECT_EQ(report({{"track", 2}})["notes"], AIJSONValue::array());
  EXPECT_EQ(report({{"track", 2}})["note_page_limit"], 64);

  EXPECT_EQ(text(run("write_track", {{"track", 1}, {"mode", "append"}, {"notes", notes(1, 8)}})),
            "Track 1 notes updated; instrument, effects and other tracks preserved. Playback not started.");
  const AIJSONValue appended = report({{"track", 1}, {"start_beat", 8}});
  ASSERT_EQ(appended["notes"].size(), 1U);
  // The appended note takes the next id after the three composed ones. With replaced notes the
  // numbering and the later count of 4 would not hold.
  EXPECT_EQ(appended["notes"][0]["id"], 4);
  EXPECT_EQ(synth->studioStatus().tracks.at(2).noteCount, 2) << "other tracks stay";

  EXPECT_EQ(text(run("configure_track", {{"track", 1}, {"gain", 0.5}})),
            "Track 1 updated. Notes preserved; playback not started.");
  EXPECT_EQ(synth->studioStatus().tracks.at(0).gain, 0.5);
  EXPECT_EQ(synth->studioStatus().tracks.at(0).noteCount, 4);
  EXPECT_EQ(report()["tracks"][2]["instrument"], "drumKit");

  EXPECT_EQ(text(run("select_track", {{"track", 3}})),
            "Selected track 3. inspect_sound, generate_sound and edit_sound now target this track.");
  // Track 3 of the command is index 2 in the service, and the drum kit composed there is now the
  // selected instrument.
  EXPECT_EQ(synth->selectedTrack(), 2);
  EXPECT_TRUE(synth->isDrumKitSelected());
  // Selecting the track that is already selected is not an error and gives the same answer.
  EXPECT_EQ(text(run("select_track", {{"track", 3}})),
            "Selected track 3. inspect_sound, generate_sound and edit_sound now target this track.");
  // A note past the loop lengthens the studio at once, in the next report.
  ASSERT_TRUE(run("write_track", {{"track", 1}, {"mode", "append"}, {"notes", notes(1, 40)}}));
  // The added note starts at beat 40 and lasts one beat, so the length has to reach at least 41.
  EXPECT_GE(report()["length_beats"].get<double>(), 41);
}

TEST_F(StudioCommandTest, ReadersAndGuardsAnswerInTheirOrderAndChangeNothing) {
  model();
  // This has to come before compose(), while the studio is still empty.
  EXPECT_EQ(text(run("play_song")), "No song notes or audio to play");
  compose();
  const auto before = synth->studioStatus();
  // Each row has one thing wrong, so its answer belongs to that check alone. The status taken
  // above is compared as a whole after the loop.
  const std::vector<std::tuple<const char*, AIJSONValue, QString>> cases{
      {"select_track", {{"track", 5}}, "track must be an integer in 1...4"},
      {"select_track", {{"track", 2}, {"x", 1}}, "Unsupported field: x"},
      {"select_track", AIJSONValue::object(), "Missing score field 'track'"},
      {"stop_song", {{"now", true}}, "Unsupported field: now"},
      {"inspect_studio", {{"track", 1}, {"limit", 300}}, "limit must be an integer in 1...256"},
      {"inspect_studio", {{"track", 1}, {"limit", 1.5}}, "limit must be an integer in 1...256"},
      {"inspect_studio", {{"track", 1}, {"start_beat", -1}}, "start_beat must be nonnegative"},
      {"inspect_studio", {{"page", 1}}, "Unsupported field: page"},
      {"configure_track", {{"track", 1}, {"drum_style", "punch"}}, "Drum settings require instrument drumKit"},
      {"configure_track", {{"track", 1}, {"notes", notes(1)}}, "Unsupported field: notes"},
      {"write_track", {{"track", 1}, {"notes", notes(1025)}}, "Too many notes in one track section"},
  };
  for (const auto& [command, arguments, answer] : cases) {
    EXPECT_EQ(text(run(command, arguments)), answer) << command << " " << arguments.dump();
  }
  // The same out-of-range kinds of values were refused above together with a track. They apply to
  // a track's page of notes, so the report on the whole studio passes over them.
  EXPECT_TRUE(run("inspect_studio", {{"start_beat", -1}, {"limit", 300}})) << "ignored without a track";
  // This calls the studio's entry point directly. Through run, an unknown command would get the
  // synthesizer's own refusal and the studio's answer could not be seen.
  const auto entry = [&](const char* command) {
    return text(QCoro::waitFor(performStudioCommand(synth->studioControl(), &synth->soundDesigner(),
                                                    QString::fromLatin1(command), AIJSONValue::object())));
  };
  EXPECT_EQ(entry("remix"), "Unknown studio command");
  EXPECT_EQ(synth->studioStatus(), before);

  // While the studio is marked as working, the busy answer comes ahead of the other checks:
  // select_track without its track, and even the unknown remix, get this text and not their usual
  // refusals.
  synth->setStudioWorking(true);
  for (const char* command : {"compose_song", "stop_song", "play_song", "select_track"}) {
    EXPECT_EQ(text(run(command)), "Finish recording/importing/exporting before editing the studio") << command;
  }
  EXPECT_TRUE(run("inspect_studio")) << "the report answers while busy";
  EXPECT_EQ(entry("remix"), "Finish recording/importing/exporting before editing the studio");
  // With the mark gone the same command works again, and the three notes on track 1 are still
  // there.
  synth->setStudioWorking(false);
  EXPECT_EQ(text(run("stop_song")), "Song stopped; tracks retained.");
  EXPECT_EQ(synth->studioStatus().tracks.at(0).noteCount, 3);
}

TEST_F(StudioCommandTest, AVoiceBudgetRefusalAcrossTracksLeavesTheTrackAsItWas) {
  model();
  compose();
  // The notes of a chord start together at beat 0 and last 8 beats, so its size is the number of
  // voices it holds at once.
  const auto chord = [](int size) {
    AIJSONValue notes = AIJSONValue::array();
    for (int index = 0; index < size; ++index) notes.push_back({{"beat", 0}, {"duration", 8}, {"note", 20 + index}});
    return notes;
  };
  const auto first = run("write_track", {{"track", 2}, {"notes", chord(100)}});
  ASSERT_TRUE(first) << text(first).toStdString();
  const auto before = report({{"track", 4}});
  // Thirty voices fit on a track of their own. Together with the 100 held on track 2 they make
  // 130, over the total of 128, so the limit has to be counted across tracks.
  EXPECT_EQ(text(run("write_track", {{"track", 4}, {"notes", chord(30)}})),
            "Song exceeds held/pedaled voice budget (128 total, 24 layered or 32 simple designed voices, 32 drums); "
            "reduce overlap. Release tails may still be stolen.");
  EXPECT_EQ(report({{"track", 4}}), before);
  // A refusal must also clear the busy state, or later studio commands would be turned away.
  EXPECT_FALSE(synth->studioBusy());
}

// A stop requested while the song is built on the worker: each write
// answers that it was cancelled and the studio stays as it was.
TEST_F(StudioCommandTest, ACancelledWriteInstallsNothing) {
  model();
  compose();
  const auto before = report({{"track", 1}});
  // The values differ from what compose() set, 77 BPM against 96 and six notes against three, so a
  // write that went through would be visible in the checks below.
  const std::vector<std::pair<const char*, AIJSONValue>> writes{
      {"compose_song", {{"bpm", 77}, {"replace_existing", true}, {"tracks", {{{"notes", notes(4)}}}}}},
      {"write_track", {{"track", 1}, {"notes", notes(6)}}},
      {"configure_track", {{"track", 1}, {"gain", 0.25}}},
  };
  for (const auto& [command, arguments] : writes) {
    // A stop request cannot be taken back, so each write gets a source of its own.
    std::stop_source stop;
    auto running = AISynthesizerControl().handleModuleCommand(model(), QString::fromLatin1(command), arguments, {},
                                                              stop.get_token());
    // The task has run as far as its first suspension, and the event loop has not turned since.
    // The stop is therefore in place before the command can resume and install its result.
    stop.request_stop();
    EXPECT_EQ(text(QCoro::waitFor(running)), controlCancelled().text) << command;
    EXPECT_EQ(report({{"track", 1}}), before) << command;
    EXPECT_EQ(synth->studioStatus().bpm, 96) << command;
    EXPECT_FALSE(synth->studioBusy()) << command;
  }
}

// A stop that comes once the studio has taken the write is answered with
// what was done, never "cancelled": the change is there to inspect.
TEST_F(StudioCommandTest, AStopAfterTheInstallAnswersWhatWasDone) {
  model();
  compose();
  // The writes build on one another: the second and third change track 2 of the song the first one
  // installs, and the checks after the loop look at the sum of all three.
  const std::vector<std::tuple<const char*, AIJSONValue, QString>> writes{
      {"compose_song",
       {{"bpm", 77}, {"replace_existing", true}, {"tracks", {{{"notes", notes(4)}}, {{"track", 2}, {"notes", notes(1)}}}}},
       "Song created in Tracks: 5 notes across 2 tracks, 77 BPM. Playback has not started. Inspect with "
       "inspect_studio, then play_song. Save Session in Tracks preserves all sounds and notes."},
      {"write_track", {{"track", 2}, {"notes", notes(6)}},
       "Track 2 notes updated; instrument, effects and other tracks preserved. Playback not started."},
      {"configure_track", {{"track", 2}, {"gain", 0.25}}, "Track 2 updated. Notes preserved; playback not started."},
  };
  for (const auto& [command, arguments, answer] : writes) {
    std::stop_source stop;
    // The install replaces the studio's imprint first of all it changes.
    const auto stopping =
        QObject::connect(synth, &SynthesizerService::imprintChanged, [&stop] { stop.request_stop(); });
    // The stop is requested from inside the signal, in the middle of the install, which places it
    // after the point where the change is taken.
    auto running = AISynthesizerControl().handleModuleCommand(model(), QString::fromLatin1(command), arguments, {},
                                                              stop.get_token());
    const auto reply = QCoro::waitFor(running);
    // The slot holds a reference to this round's stop source. Left connected, it would be called
    // by the next round's install after that source is gone.
    QObject::disconnect(stopping);
    // Without this check a signal that failed to come would let the test pass as a plain
    // uncancelled write.
    ASSERT_TRUE(stop.stop_requested()) << command;
    EXPECT_EQ(text(reply), answer) << command;
    EXPECT_FALSE(synth->studioBusy()) << command;
  }
  EXPECT_EQ(synth->studioStatus().bpm, 77);
  EXPECT_EQ(synth->studioStatus().tracks.at(0).noteCount, 4);
  EXPECT_EQ(synth->studioStatus().tracks.at(1).noteCount, 6);
  EXPECT_EQ(report()["tracks"][1]["gain"].get<double>(), 0.25);
}

// A stop that comes while the sound server is still being reached leaves
// the song unplayed and the synthesizer as it was.
TEST_F(StudioCommandTest, AStopWhileTheSoundConnectsLeavesTheSongUnplayed) {
  model();
  compose();
  std::stop_source stop;
  auto running = AISynthesizerControl().handleModuleCommand(model(), QStringLiteral("play_song"),
                                                            AIJSONValue::object(), {}, stop.get_token());
  // The task has to be suspended at this point. Had the start already finished, the stop would
  // come too late and the answer below would say nothing about cancellation.
  ASSERT_FALSE(running.isReady()) << "the start waits for the server";
  stop.request_stop();
  EXPECT_EQ(text(QCoro::waitFor(running)), controlCancelled().text);
  EXPECT_FALSE(synth->studioStatus().playing);
  EXPECT_FALSE(synth->isActive());
  // The song would have switched the synthesizer on for itself. Neither the activation nor the
  // claim to it may remain after the stop.
  EXPECT_FALSE(synth->aiStudioOwnsActivation());
}

TEST_F(StudioCommandTest, ASongThatCannotStartLeavesTheSynthesizerOff) {
  model();
  compose();
  ASSERT_FALSE(synth->isActive());
  // No stop is involved here: the start is left to run until it fails on the missing server. The
  // refusal has to carry the service's own error text.
  const auto reply = run("play_song");
  ASSERT_FALSE(reply);
  ASSERT_TRUE(synth->audioError());
  EXPECT_EQ(reply.error().text, *synth->audioError());
  EXPECT_FALSE(synth->isActive());
  EXPECT_FALSE(synth->aiStudioOwnsActivation());
  EXPECT_FALSE(synth->studioStatus().playing);
}

// Allows once and picks the next queued file.
class PickingPrompter : public AIFileAccessPrompting {
 public:
  // A test queues a file before it asks for authorization; each panel takes one from the front.
  std::deque<std::filesystem::path> picks;
  std::vector<Panel> panels;
  QCoro::Task<AIFileAccessConsent> askConsent(QString) override { co_return AIFileAccessConsent::allowOnce; }
  // The panel is kept so that a test can check its title. An empty queue gives no file at all.
  QCoro::Task<std::optional<std::filesystem::path>> chooseFile(Panel panel) override {
    panels.push_back(panel);
    std::optional<std::filesystem::path> pick;
    if (!picks.empty()) pick = picks.front();
    if (!picks.empty()) picks.pop_front();
    co_return pick;
  }
  QCoro::Task<AIInspectionConsent> askInspectionConsent(QString, QString, QString) override {
    co_return AIInspectionConsent::denied;
  }
};

class MIDIScoreImportTest : public SynthesizerCommandTest {
 protected:
  // The broker is installed for the whole process and not for one model, so it is put in place for
  // each test and removed again in TearDown.
  void SetUp() override {
    SynthesizerCommandTest::SetUp();
    installFileAccessBroker(std::make_shared<AIFileAccessBroker>(store(), prompter));
  }
  void TearDown() override {
    // The broker was built on this fixture's store, so it is uninstalled before the base takes the
    // fixture apart.
    installFileAccessBroker(nullptr);
    SynthesizerCommandTest::TearDown();
  }
  std::filesystem::path write(const std::string& name, const std::string& bytes) {
    const auto path = std::filesystem::path(disk.path().toStdString()) / name;
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // on disk when its path is returned. Binary mode keeps the bytes as given.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // The token of an authorization that picked `file`.
  QString authorize(const std::filesystem::path& file) {
    prompter->picks.push_back(file);
    const QString reply = text(run("authorize_import"));
    // The pattern covers the whole reply, from which two things are taken: the token, 36
    // characters of uppercase hex digits and hyphens, and the file name, which appears without its
    // folder.
    const auto match = QRegularExpression(QStringLiteral(
                                              "^MIDI score permission token: ([0-9A-F-]{36})\\. File: (.+)\\. Call "
                                              "synthesizer import_authorized \\{token\\}; no path is needed\\.$"))
                           .match(reply);
    // On a mismatch the failure is recorded here and the returned token is empty, so the import
    // that follows is refused as well.
    EXPECT_TRUE(match.hasMatch()) << reply.toStdString();
    EXPECT_EQ(match.captured(2).toStdString(), file.filename().string());
    return match.captured(1);
  }
  AIControlReply import(const QString& token) { return run("import_authorized", {{"token", token.toStdString()}}); }

  QTemporaryDir disk;
  std::shared_ptr<PickingPrompter> prompter = std::make_shared<PickingPrompter>();
};

// Type 0, 480 ticks a quarter: C4 for one beat, then E4 for one beat.
const std::string twoNotes{"MThd\0\0\0\x06\0\0\0\x01\x01\xE0"
                           "MTrk\0\0\0\x16"
                           "\0\x90\x3C\x64\x83\x60\x80\x3C\0"
                           "\0\x90\x40\x64\x83\x60\x80\x40\0"
                           "\0\xFF\x2F\0",
                           44};

TEST_F(MIDIScoreImportTest, APickedScoreBecomesTheDraftWithoutPlayingAndItsTokenIsSpent) {
  model();
  // The synthesizer is on, so the empty set of pressed notes further down means that the import
  // did not play, not that it could not.
  synth->setActive(true);
  const QString token = authorize(write("Night Song.mid", twoNotes));
  ASSERT_EQ(prompter->panels.size(), 1U);
  EXPECT_EQ(prompter->panels[0].title, "Choose MIDI Score for Orvanta AI");
  const auto reply = import(token);
  ASSERT_TRUE(reply) << reply.error().text.toStdString();
  EXPECT_TRUE(reply->startsWith("Imported MIDI score without starting playback. ")) << reply->toStdString();
  const auto draft = synth->status().aiScore;
  ASSERT_TRUE(draft);
  // The title is the file's name without its extension.
  EXPECT_EQ(draft->title, "Night Song");
  ASSERT_EQ(draft->notes.size(), 2U);
  EXPECT_FALSE(synth->status().isPerformingScore);
  EXPECT_TRUE(synth->pressedPreviewNotes().empty());
  EXPECT_TRUE(text(run("play_sequence", {{"mode", "inspect"}})).contains("60")) << "the score command sees the draft";
  // The token was spent by the successful import, although the file is still in place.
  EXPECT_EQ(text(import(token)), "the media permission token is missing, expired, or already used");
}

TEST_F(MIDIScoreImportTest, TheSizeLimitAndAFileSwappedForALinkLeaveTheDraft) {
  model();
  // Bytes past the last track are never read, so the padded file plays.
  std::string limit = twoNotes;
  // The padded file is exactly 8,000,000 bytes, the largest size accepted. One byte more, added
  // below, is refused.
  limit.resize(8'000'000, '\0');
  ASSERT_TRUE(import(authorize(write("limit.mid", limit))));
  // This draft comes from the import at the limit. Both refusals that follow have to leave it
  // standing, which the comparison of ids at the end confirms.
  const auto kept = synth->status().aiScore;
  EXPECT_EQ(kept->title, "limit");
  limit.push_back('\0');
  EXPECT_EQ(text(import(authorize(write("over.mid", limit)))), "MIDI score exceeds 8 MB");
  const auto swapped = write("swapped.mid", twoNotes);
  // The permission is given while the path is still a regular file; the exchange happens between
  // authorization and import.
  const QString token = authorize(swapped);
  std::filesystem::remove(swapped);
  // The link leads to a score that was imported successfully above, so the refusal comes from the
  // exchange and not from the contents it points to.
  std::filesystem::create_symlink(disk.path().toStdString() + "/limit.mid", swapped);
  EXPECT_FALSE(import(token));
  EXPECT_EQ(synth->status().aiScore->id, kept->id);
}

}  // namespace
