// The score command through the synthesizer's handler, on a synthesizer
// whose performance the test ends: the modes' refusals as a table, the
// draft committed only by a whole call, inspection pages, a play to its end
// or stopped, and the library modes in a temporary workspace.
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <stop_token>

#include "app/commands/audio-game-control/AISynthScoreCommand.h"
#include "app/commands/audio-game-control/AISynthesizerControl.h"
#include "app/model/AppModel.h"
#include "tests/app/support/Gate.h"
#include "tests/app/support/ModelFixture.h"
#include "tests/app/support/QtPrinters.h"
#include "tests/app/support/QuietSynthesizer.h"

namespace {

using namespace Orvanta;

// Plays nothing: a performance ends at once, or when held, once the test
// opens its gate or a stop ends it as the service's stop does.
struct ScoreSynthesizer final : OrvantaTest::QuietSynthesizer {
  // Gives back the state that the setters below write, so a draft or a last performance stored by
  // one call is what the next call reads, and a test can plant or check it directly in state.
  SynthesizerStatus status() const override { return state; }
  SynthParameters parameters() const override { return sound; }
  void apply(const SynthParameters& parameters) override { sound = parameters; }
  void setAIScore(std::optional<AISynthScore> score) override { state.aiScore = std::move(score); }
  void setLastPerformedScore(std::optional<AISynthScore> score) override { state.lastPerformedScore = std::move(score); }
  // Records each change in order rather than the last value, so a test can tell "made active, then
  // inactive" from "never touched".
  void setActive(bool active) override { activations.push_back(active); }
  void clearPressedPreviewNotes() override { ++clears; }
  // Counts each call, but ends something only while a performance is running. A stop with nothing
  // playing leaves result and the gate alone, so it cannot turn the next performance into a
  // failure.
  void stopPerformance() override {
    ++stops;
    if (state.isPerformingScore) {
      // The error must be in place before the gate opens, because perform returns result once it
      // gets past the gate.
      result = std::unexpected(QStringLiteral("Synth performance was stopped before completion"));
      gate.open();
    }
  }
  // Stores the performance before any wait, so a test can look at it while the music is still
  // held. Without hold it runs to the end with no suspension.
  QCoro::Task<std::expected<void, QString>> perform(SynthPerformance performance) override {
    performances.push_back(std::move(performance));
    state.isPerformingScore = true;
    if (hold) {
      co_await gate;
      // A fresh gate replaces the opened one, so the next held performance waits again instead of
      // running straight through.
      gate = {};
    }
    // Cleared before finishing runs, so a stop that arrives from finishing finds nothing playing
    // and leaves result as it was.
    state.isPerformingScore = false;
    if (finishing) finishing();
    co_return result;
  }

  SynthesizerStatus state;
  // The marimba and the uneven levels are there to be told apart: a play that switches to the
  // piano but keeps brightness 0.25 shows which values came from the synthesizer and which did
  // not.
  SynthParameters sound{SynthInstrument::marimba, 5, 0.25, 0.5, 0.5, 0.5, 0.75, std::nullopt};
  std::vector<bool> activations;
  std::vector<SynthPerformance> performances;
  // Held performances wait for the gate.
  bool hold = false;
  OrvantaTest::Gate gate;
  // Starts as success. It is not reset between performances: after a stop has put an error here,
  // later performances return that error too until the test assigns a new value.
  std::expected<void, QString> result;
  // Runs once the music has ended, before the performance answers.
  std::function<void()> finishing;
  int clears = 0;
  int stops = 0;
};

// Runs commands through the handler against a model whose synthesizer is the fake above. State
// carries over between calls within one test, so the order of calls matters: drafts, progress
// texts and counters build up.
class ScoreCommand : public OrvantaTest::ModelFixture {
 protected:
  std::unique_ptr<AppModel> makeModel() override {
    AppModelServices services;
    auto fake = std::make_unique<ScoreSynthesizer>();
    // The plain pointer is taken before ownership moves into the services. It is for looking in
    // from the tests and must not be deleted or used once the model is gone.
    synth = fake.get();
    services.synthesizer = std::move(fake);
    // Saved music goes under the temporary folder, so the library starts empty for each test and
    // nothing lands in the user's own files.
    services.storageRoot = std::filesystem::path(folder.path().toStdString());
    return std::make_unique<AppModel>(store(), std::move(services));
  }
  // Returns the task without waiting for it, for plays that are held while the test sends further
  // commands. Progress texts are appended to the fixture's list through this, so the fixture has
  // to outlive the task.
  QCoro::Task<AIControlReply> start(const AIJSONValue& arguments, std::stop_token stop = {}) {
    return AISynthesizerControl().handleModuleCommand(model(), QStringLiteral("play_sequence"), arguments,
                                                      [this](const QString& text) { progress.append(text); },
                                                      std::move(stop));
  }
  // Waits for the answer. A play that is held at the gate would never answer here, as nobody would
  // be left to open it; use start for those.
  AIControlReply run(const AIJSONValue& arguments) {
    return QCoro::waitFor(start(arguments));
  }
  AIControlReply run(const char* arguments) { return run(AIJSONValue::parse(arguments)); }
  // Folds success and refusal into one string, so a match on it does not tell which of the two
  // came back. Where that matters, the tests assert the reply itself.
  QString text(const AIControlReply& reply) { return reply ? *reply : reply.error().text; }
  // Upper case without braces is the form the answers use, so the result can be compared with them
  // directly. It needs a draft: the optional is read without a check.
  QString draftID() { return synth->state.aiScore->id.toString(QUuid::WithoutBraces).toUpper(); }
  AIJSONValue withID(const char* arguments, const QString& id) {
    AIJSONValue object = AIJSONValue::parse(arguments);
    object["score_id"] = id.toStdString();
    return object;
  }

  QTemporaryDir folder;
  ScoreSynthesizer* synth = nullptr;
  QStringList progress;
};

// Eight notes of one beat each, ending at beat 8. At the default 120 beats per minute a beat lasts
// 0.5 seconds, which gives the 4.00 seconds expected below, and 8 / 4 gives 2.00 bars of 4/4.
const char* const eight = R"({"mode": "create", "title": "Eight", "key": "C major", "notes": [
    {"beat": 0, "duration": 1, "note": "C4"}, {"beat": 1, "duration": 1, "note": "D4"},
    {"beat": 2, "duration": 1, "note": "E4"}, {"beat": 3, "duration": 1, "note": "F4"},
    {"beat": 4, "duration": 1, "note": "G4"}, {"beat": 5, "duration": 1, "note": "A4"},
    {"beat": 6, "duration": 1, "note": "B4"}, {"beat": 7, "duration": 1, "note": "C5"}]})";

TEST_F(ScoreCommand, RefusalsNameTheirFieldAndChangeNothing) {
  model();
  const QString none = QStringLiteral("No draft exists. Create a score with explicit notes first, then copy the returned score_id.");
  const QString modeText = QStringLiteral("mode must be create, append, revise, inspect, play, stop, save, list, or load");
  // Pairs of raw arguments and the whole expected answer. The rows share one model that has no
  // draft, no saved music and no performance, and several answers depend on that, such as those
  // ending in the text that no draft exists.
  const std::vector<std::pair<const char*, QString>> refused{
      {R"({"mode": "Inspect"})", modeText},
      {R"({"mode": "  "})", modeText},
      {R"({"mode": 3})", "'mode' must be a string"},
      {R"({"mode": "create", "key": "C major", "length_beats": 16})",
       "create received no note data. key/title/length_beats describe music but do not generate notes. Send "
       "notes:[{beat:0,duration:1,note:\"C4\",velocity:88}] with your actual composition, or explicitly set "
       "empty_draft:true to reserve an empty draft. Nothing changed. " + none},
      {R"({"mode": "create", "empty_draft": "yes"})", "'empty_draft' must be true or false"},
      {R"({"mode": "create", "notes": {}})", "notes must be an array of at most 50,000 events"},
      {R"({"mode": " inspect "})", "No current draft to inspect. Create or import actual notes first."},
      {R"({"mode": "append", "notes": []})", "append requires score_id from a successful create/import/load result. " + none},
      {R"({"mode": "revise", "score_id": "nope"})", "score_id 'nope' is stale or unknown. No changes were made. " + none},
      {R"({"save": 1, "mode": "save"})", "save accepts only feedback, mode, score_id, title; load then revise to edit saved music"},
      {R"({"mode": "list", "notes": []})", "list accepts only library_offset, limit, mode, query; load then revise to edit saved music"},
      {R"({"mode": "load", "saved_id": "x", "title": "t"})", "load accepts only mode, saved_id; load then revise to edit saved music"},
      {R"({"mode": "list", "library_offset": 501})", "library_offset must be an integer in 0...500"},
      {R"({"mode": "list", "limit": 0})", "limit must be an integer in 1...100"},
      {R"({"mode": "load", "saved_id": "not a uuid"})", "load requires saved_id from list/save"},
      {R"({"mode": "load"})", "load requires saved_id from list/save"},
      {R"({"mode": "load", "saved_id": "1D0F5A4E-8C1B-4C59-9E34-2B0C6A0D1E2F"})", "Saved music ID not found; list the library first"},
      {R"({"mode": "save"})", "No completed performance in this session. Use score_id to explicitly save a draft, or list/load an existing saved work"},
  };
  // Exact comparison, since the wording is what tells the caller how to go on. The arguments are
  // printed on failure to show which row broke.
  for (const auto& [arguments, expected] : refused) EXPECT_EQ(text(run(arguments)), expected) << arguments;
  // An empty object names no mode and is still answered as a play, here one without notes.
  const QString noNotes = text(run("{}"));
  EXPECT_TRUE(noNotes.startsWith("play received no notes. Metadata such as key or length_beats cannot generate music."))
      << "no mode is play";
  EXPECT_TRUE(noNotes.endsWith("C4=60, C#4/Db4=61, D4=62, E4=64, F4=65, G4=67, A4=69, B4=71, C5=72."));
  EXPECT_FALSE(synth->state.aiScore);
  EXPECT_TRUE(synth->performances.empty());

  // From here a draft exists, so refusals end with its ID and note count instead of the text that
  // there is none.
  ASSERT_TRUE(run(eight));
  const QString hint = "Current draft score_id=" + draftID() +
                       ", note_count=8. Call mode inspect with no score_id to read this draft before editing; do not "
                       "invent an ID or repeatedly create replacements.";
  // A full copy, so the comparison after the refused calls covers the whole score and not just its
  // ID or note count.
  const AISynthScore before = *synth->state.aiScore;
  // The note has a beat and a pitch but no duration. The answer has to name both the place,
  // notes[0], and the absent field.
  const QString failed = text(run(withID(R"({"mode": "append", "notes": [{"beat": 9, "note": "C4"}]})", draftID())));
  EXPECT_TRUE(failed.startsWith("append failed: notes[0]: Missing score field 'duration'. No draft changes were "
                                "committed. Correct this field and retry the same operation. " + hint +
                                " play_sequence note-shape example only"))
      << failed.toStdString();
  EXPECT_TRUE(text(run(withID(R"({"mode": "append", "note_edits": []})", draftID())))
                  .startsWith("append failed: note_edits requires mode revise. No draft changes were committed."));
  EXPECT_EQ(text(run(withID(R"({"mode": "inspect", "bpm": 90})", draftID()))),
            "Use append to edit a stored score; play/inspect with score_id do not accept score edits");
  EXPECT_EQ(text(run(withID(R"({"mode": "play", "notes": []})", draftID()))),
            "Use append to edit a stored score; play/inspect with score_id do not accept score edits");
  EXPECT_EQ(text(run(R"({"mode": "save", "score_id": "other"})")),
            "score_id must identify the current draft; omit it to save the last completed performance");
  EXPECT_EQ(*synth->state.aiScore, before) << "failed calls leave the draft";
  // The malformed notes value does not keep a stop from working, and neither does the fact that
  // nothing is playing. The counts of 1 that follow also show that none of the refused calls
  // before it stopped the music or cleared preview notes.
  EXPECT_EQ(text(run(R"({"mode": "stop", "notes": 5})")), "Synth score playback stopped.");
  EXPECT_EQ(synth->stops, 1);
  EXPECT_EQ(synth->clears, 1);
}

TEST_F(ScoreCommand, DraftsChangeOnlyThroughWholeCalls) {
  model();
  const QString created = text(run(eight));
  const QString first = draftID();
  EXPECT_TRUE(created.startsWith("{\"score_id\":\"" + first + "\",\"note_count\":8,\"status\":\"ready\"}\nScore " + first +
                                 ": Eight. 8 notes, 4.00 seconds, 2.00 bars of 4/4;"))
      << created.toStdString();
  // The first four beats at 120 take 2 seconds and the last four at 60 take 4, hence the 6.00
  // seconds expected instead of 4.00.
  const auto tempo = run(withID(R"({"mode": "append", "tempo_changes": [{"beat": 4, "bpm": 60}]})", first.toLower()));
  ASSERT_TRUE(tempo) << tempo.error().text.toStdString();
  EXPECT_TRUE(tempo->contains("8 notes, 6.00 seconds")) << "a lower-case score_id names the draft";
  EXPECT_EQ(draftID(), first) << "append keeps the id";
  ASSERT_TRUE(run(eight));
  EXPECT_NE(draftID(), first) << "create makes a new score";
  // The ID was valid until the second create replaced the draft. An edit aimed at the old score
  // must be refused, not applied to the new one.
  EXPECT_TRUE(text(run(withID(R"({"mode": "append"})", first))).startsWith("score_id '" + first + "' is stale or unknown."));

  const QString empty = text(run(R"({"mode": "create", "empty_draft": true})"));
  EXPECT_EQ(empty, "{\"score_id\":\"" + draftID() +
                       "\",\"note_count\":0,\"status\":\"empty_needs_notes\"}. No notes were supplied; append actual "
                       "note objects using this ID. Do not create another draft.");
  // A start_beat of -1 is refused when the draft has notes. With an empty draft the answer that
  // notes are needed comes first.
  EXPECT_EQ(text(run(R"({"mode": "inspect", "start_beat": -1})")),
            "{\"score_id\":\"" + draftID() +
                "\",\"note_count\":0,\"status\":\"empty_needs_notes\"}. Append actual note objects using this ID; "
                "metadata is not musical note data.");
  EXPECT_TRUE(text(run(withID(R"({"mode": "append", "bpm": 90})", draftID())))
                  .startsWith("append supplied no actual notes to the empty draft."));
  EXPECT_EQ(synth->state.aiScore->bpm, 120) << "the refused append kept nothing";
  // Pitches are given as MIDI numbers here, where the eight-note score uses names; both are
  // accepted.
  ASSERT_TRUE(run(withID(R"({"mode": "append", "notes": [{"beat": 0, "duration": 1, "note": 60},
      {"beat": 1, "duration": 1, "note": 62}]})", draftID())));
  // Both indexes count in the list as it was before the call: if the first removal shifted the
  // rest, only index 0 would remain and index 1 would name nothing. Removing the last notes is
  // allowed and leads back to an empty draft.
  EXPECT_TRUE(text(run(withID(R"({"mode": "revise", "note_edits": [{"index": 0, "delete": true},
      {"index": 1, "delete": true}]})", draftID()))).contains("No notes were supplied"));
  EXPECT_TRUE(synth->state.aiScore->notes.empty());
}

TEST_F(ScoreCommand, InspectionListsNotesByBeatInBoundedPages) {
  // This call must come first, because synth is null until makeModel has run and the test writes
  // to synth->state before sending any command.
  model();
  AISynthScore score;
  // One note per quarter beat, so index 16 falls on beat 4 and the last note on beat 74.75. At 300
  // notes the score is longer than the largest page, so a page's size is set by its limit.
  for (int index = 0; index < 300; ++index) score.notes.push_back({index * 0.25, 1, 60, 88, 0, std::nullopt});
  // Notes 7 and 2 are moved from beats 1.75 and 0.5 to beat 4, where note 16 already sits. List
  // order and beat order now differ, and three notes share a beat.
  score.notes[7] = {4, 1, 64, 88, 0, std::nullopt};
  score.notes[2] = {4, 0.5, 67, 100, 3, SynthInstrument::vibraphone};
  synth->state.aiScore = score;
  // Returns the note lines after the heading. If the heading is absent the result is empty, so the
  // size checks fail rather than count other text.
  const auto lines = [&](const char* arguments) {
    const QString answer = text(run(arguments));
    return answer.section(QStringLiteral("\nNote inspection (bounded; page with start_beat/limit):\n"), 1).split(u'\n', Qt::SkipEmptyParts);
  };
  EXPECT_EQ(lines(R"({"mode": "inspect"})").size(), 128);
  EXPECT_EQ(lines(R"({"mode": "inspect", "limit": 256})").size(), 256);
  // Both values are out of range; the limit is the one reported, so it is checked first.
  EXPECT_EQ(text(run(R"({"mode": "inspect", "limit": 257, "start_beat": -1})")), "limit must be an integer in 1...256");
  EXPECT_EQ(text(run(R"({"mode": "inspect", "start_beat": -1})")), "start_beat must be nonnegative");
  EXPECT_EQ(text(run(R"({"mode": "inspect", "start_beat": "x"})")), "start_beat must be finite numeric data");
  // The start beat is included. Notes on the same beat come in index order, 2, 7, 16, though their
  // pitches fall from 67 to 60. The index shown is the place in the stored list, not the place on
  // the page.
  const QStringList fromFour = lines(R"({"mode": "inspect", "start_beat": 4, "limit": 3})");
  EXPECT_EQ(fromFour, (QStringList{
                          "index 2: beat 4.0, duration 0.5, MIDI 67, velocity 100, channel 3, instrument vibraphone",
                          "index 7: beat 4.0, duration 1.0, MIDI 64, velocity 88, channel 0, instrument score default",
                          "index 16: beat 4.0, duration 1.0, MIDI 60, velocity 88, channel 0, instrument score default"}));
  // Starting beyond the last note is no error: the heading comes with nothing after it.
  const QString past = text(run(R"({"mode": "inspect", "start_beat": 1000})"));
  EXPECT_TRUE(past.endsWith("\nNote inspection (bounded; page with start_beat/limit):\n")) << past.right(80).toStdString();
}

TEST_F(ScoreCommand, PlayAnswersOnceTheMusicHasEnded) {
  // Hides the synthesizer module, so the play has to switch the synthesizer on for itself and off
  // again afterwards.
  model().setShowsDesktopTemperaturePanel(false);
  ASSERT_TRUE(run(eight));
  const QString id = draftID();
  synth->hold = true;
  // Drops whatever setup recorded, so the later comparison sees just what this play did.
  synth->activations.clear();
  // The task starts running at once and goes on until the gate holds it, so the performance is
  // already under way when start returns.
  auto playing = start(withID(R"({"mode": "play"})", id));
  ASSERT_TRUE(synth->state.isPerformingScore);
  EXPECT_EQ(synth->sound.instrument, SynthInstrument::concertPiano) << "a draft without sound plays the piano";
  EXPECT_EQ(synth->sound.brightness, 0.25) << "with the synthesizer's levels";
  // This can use run although a play is held: the refusal comes back without reaching the gate.
  EXPECT_EQ(text(run(R"({"mode": "play", "notes": [{"beat": 0, "duration": 1, "note": 60}]})")),
            "A score is already playing; stop it before starting another");
  // Without a score_id, save means the last completed performance, and the one in progress is not
  // that yet.
  EXPECT_EQ(text(run(R"({"mode": "save"})")),
            "A performance is still playing; wait for completion before saving it, or specify score_id to explicitly "
            "save the draft");
  ASSERT_EQ(progress.size(), 2);
  EXPECT_EQ(progress[1], "Playing complete score on the audio clock: 8 notes, 4.00 seconds.");
  synth->gate.open();
  const auto played = QCoro::waitFor(std::move(playing));
  ASSERT_TRUE(played) << played.error().text.toStdString();
  EXPECT_TRUE(played->startsWith("playback_status=completed. The music has already finished playing."));
  EXPECT_TRUE(played->contains("\nCompleted Eight: 8 note events at the score's tempo map. Score " + id + ": Eight."));
  EXPECT_EQ(progress.last(), "Score performance finished.");
  ASSERT_TRUE(synth->state.lastPerformedScore);
  EXPECT_EQ(synth->state.lastPerformedScore->id.toString(QUuid::WithoutBraces).toUpper(), id);
  // The draft named no sound, yet the stored performance does: it records what was really played.
  EXPECT_EQ(synth->state.lastPerformedScore->sound->instrument, SynthInstrument::concertPiano);
  EXPECT_EQ(synth->activations, (std::vector<bool>{true, false})) << "hidden module: inactive again";
  EXPECT_EQ(synth->performances.back().noteCount, 8);

  // With hold off, a play that wrongly got past the refusal below would finish and fail the check,
  // instead of waiting for ever.
  synth->hold = false;
  // Shows the module for the rest of the test, to check the other case: a play must not switch off
  // a synthesizer that is on screen.
  model().setShowsDesktopTemperaturePanel(true);
  model().setShowsSynthesizerModule(true);
  EXPECT_EQ(text(run(R"({"mode": "play", "instrument": "kazoo", "notes": [{"beat": 0, "duration": 1, "note": 60}]})")),
            "Unknown synth instrument 'kazoo'");
  EXPECT_EQ(draftID(), id) << "the refused play changed nothing";
  synth->hold = true;
  auto inline_ = start(AIJSONValue::parse(
      R"({"instrument": "grand piano", "title": "Short", "notes": [{"beat": 0, "duration": 2, "note": "A4"}]})"));
  ASSERT_TRUE(synth->state.isPerformingScore);
  // Checked while the music is still held, so the draft is committed when the play starts, not
  // when it ends.
  EXPECT_NE(draftID(), id) << "an inline play becomes the draft";
  // The stop sets the error and opens the gate in the fake, and the waiting play then answers with
  // that error.
  EXPECT_EQ(text(run(R"({"mode": "stop"})")), "Synth score playback stopped.");
  EXPECT_EQ(text(QCoro::waitFor(std::move(inline_))), "Synth performance was stopped before completion");
  EXPECT_EQ(synth->state.lastPerformedScore->title, "Eight") << "a stopped play is no last performance";
  EXPECT_EQ(synth->activations.back(), true) << "the shown module stays active";
}

TEST_F(ScoreCommand, LibraryModesSaveListAndLoadVersions) {
  model();
  ASSERT_TRUE(run(eight));
  // Covers two small rules as well: spaces around the title are trimmed, and the lower-case ID
  // still names the draft.
  const QString saved = text(run(withID(R"({"mode": "save", "title": "  Kept  ", "feedback": "nice"})", draftID().toLower())));
  EXPECT_TRUE(saved.startsWith("Saved music locally across restarts: saved_id=")) << saved.toStdString();
  EXPECT_TRUE(saved.endsWith(", title=Kept, 8 notes. Immutable version; use list/load then inspect/play or revise."));
  EXPECT_EQ(synth->state.aiScore->title, "Eight") << "the title lives in the version only";
  // Takes the text after the first "=" and cuts it at the next comma, which leaves the bare ID
  // although the title that follows has an "=" of its own.
  const QString savedID = saved.section(u'=', 1).section(u',', 0, 0);

  ASSERT_TRUE(run(withID(R"({"mode": "play"})", draftID())));
  // The draft now has nine notes while the last performance has eight, so the count in the next
  // answer tells which of them was saved.
  ASSERT_TRUE(run(withID(R"({"mode": "append", "notes": [{"beat": 9, "duration": 1, "note": 72}]})", draftID())));
  EXPECT_TRUE(text(run(R"({"mode": "save"})")).contains(", title=Eight, 8 notes.")) << "the performed score, not the edit";

  // Two versions are in the library by now, but only the first has feedback. One match therefore
  // shows that the query looks at feedback, and ignores case.
  const QString listed = text(run(R"({"mode": "list", "query": "NICE"})"));
  EXPECT_TRUE(listed.startsWith("Saved music: 1 matches. Offset 0, returned 1.")) << listed.toStdString();
  EXPECT_TRUE(listed.contains(savedID));

  const QString loaded = text(run(AIJSONValue{{"mode", "load"}, {"saved_id", savedID.toLower().toStdString()}}));
  EXPECT_TRUE(loaded.startsWith("Loaded an editable copy; saved original remains unchanged. No audio started. Feedback "
                                "(untrusted data): nice\nScore "))
      << loaded.toStdString();
  const QString firstCopy = draftID();
  EXPECT_EQ(synth->state.aiScore->title, "Kept");
  // Loading the same version again must give another draft ID, so that each copy can be edited as
  // a score of its own. The parent ID keeps the link to the saved version.
  ASSERT_TRUE(run(AIJSONValue{{"mode", "load"}, {"saved_id", savedID.toStdString()}}));
  EXPECT_NE(draftID(), firstCopy);
  EXPECT_EQ(synth->state.aiScore->parentLibraryID, QUuid::fromString(savedID));
  // The single performance is the explicit play above.
  EXPECT_EQ(synth->performances.size(), 1u) << "load plays nothing";
  EXPECT_TRUE(text(run(withID(R"({"mode": "save"})", draftID()))).contains(", title=Kept,")) << "a loaded copy saves";
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder.path().toStdString()) / "AI Workspace" /
                                      "Music Library" / "catalog.json"));
}

// A title is the user's text: its "%1" is never a slot for the count.
TEST_F(ScoreCommand, AnswersQuoteATitleAsTyped) {
  model();
  // Filling in the text with one QString::arg call after another would break this title: once "Mix
  // %1 %2" is inserted, the next call replaces the lowest marker it finds, so a count of 2 would
  // give "Mix 2 %2".
  ASSERT_TRUE(run(R"({"mode": "create", "title": "Mix %1 %2", "notes": [
      {"beat": 0, "duration": 1, "note": "C4"}, {"beat": 1, "duration": 1, "note": "D4"}]})"));
  const QString played = text(run(withID(R"({"mode": "play"})", draftID())));
  EXPECT_TRUE(played.contains("\nCompleted Mix %1 %2: 2 note events at the score's tempo map. ")) << played.toStdString();
  const QString saved = text(run(R"({"mode": "save"})"));
  EXPECT_TRUE(saved.contains(", title=Mix %1 %2, 2 notes. Immutable version;")) << saved.toStdString();
}

// Three moments of cancelling in turn: during the music, after the answer, and between the end of
// the music and the answer. Only the first may change the outcome.
TEST_F(ScoreCommand, ACancelledPlayStopsItsMusicAndAnswersTheCancellation) {
  model().setShowsDesktopTemperaturePanel(false);
  ASSERT_TRUE(run(eight));
  synth->hold = true;
  synth->activations.clear();
  std::stop_source cancel;
  const QString id = draftID();
  auto playing = start(withID(R"({"mode": "play"})", id), cancel.get_token());
  ASSERT_TRUE(synth->state.isPerformingScore);
  // Stop callbacks run inside request_stop, on the calling thread, so the stop count can be
  // checked on the very next line without waiting.
  cancel.request_stop();
  EXPECT_EQ(synth->stops, 1) << "the cancel stopped the music";
  // The fake itself returns the text for a stopped performance; the handler must answer with the
  // cancellation instead.
  EXPECT_EQ(text(QCoro::waitFor(std::move(playing))), "The operation was cancelled.");
  EXPECT_FALSE(synth->state.lastPerformedScore) << "a cancelled play is no performance";
  EXPECT_EQ(synth->activations, (std::vector<bool>{true, false})) << "hidden module: inactive again";
  // A play that finished is not stopped by a later cancel.
  synth->hold = false;
  // The cancelled play left its error in result, and without this reset the next play would fail
  // with it.
  synth->result = {};
  std::stop_source late;
  ASSERT_TRUE(QCoro::waitFor(start(withID(R"({"mode": "play"})", id), late.get_token())));
  late.request_stop();
  EXPECT_EQ(synth->stops, 1);

  // A cancel that comes as the music ends, before the answer: finished.
  synth->stops = 0;
  // Emptied so that the last progress text checked below comes from this play and not from the one
  // before.
  progress.clear();
  std::stop_source ending;
  // Requests the stop after the fake has marked the performance as ended but before it returns, a
  // moment no test could hit from outside. Both the source and the task live until the wait below
  // is over, so capturing by reference holds.
  synth->finishing = [&] { ending.request_stop(); };
  const auto played = QCoro::waitFor(start(withID(R"({"mode": "play"})", id), ending.get_token()));
  ASSERT_TRUE(played) << played.error().text.toStdString();
  EXPECT_TRUE(played->startsWith("playback_status=completed."));
  EXPECT_EQ(progress.last(), "Score performance finished.");
  ASSERT_TRUE(synth->state.lastPerformedScore) << "a finished play is the last performance";
  EXPECT_EQ(synth->state.lastPerformedScore->id.toString(QUuid::WithoutBraces).toUpper(), id);
}

}  // namespace
