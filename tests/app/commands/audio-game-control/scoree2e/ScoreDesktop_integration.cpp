// Orvanta itself on the two-screen dummy X server with a private sound
// server, the synthesizer its only card, driven over MCP as an assistant
// drives it: the tool list offers the score tool; a four-bar score created
// and played through it is heard from its first pitch and answered only
// after its length; save and list show the performance and the library's
// catalog on disk names it; a single note is heard at its pitch and the
// status line names the instrument; a play asked to record the system
// audio lands as one recorder session; a sound edit over MCP changes the
// sound the synthesizer holds and its undo brings it back; a four-track
// song composed in the studio is reported as jq writes it and heard; the GUI
// thread never stalls.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <chrono>

#include "app/support/AssistantBridgeCall.h"
#include "app/support/DominantFrequency.h"
#include "app/support/GUIStalls.h"
#include "tests/app/synth/service/synthservice/SynthDesktopFixture.h"

namespace {

using namespace std::chrono_literals;
using OrvantaTest::AssistantBridgeCall;
using OrvantaTest::waitFor;

// At the 48 kHz rate given to dominantFrequency, 16384 samples last about 0.34 s, well inside the
// two-second first note of the score below.
constexpr std::size_t window = 16'384;

// The application runs as its own process; the tests reach it through the assistant bridge and
// judge the sound by recorded_, which fills in this process. Waits therefore have to keep this
// process's event loop turning, or the recording stands still while the music plays.
class ScoreOverMCP : public OrvantaTest::SynthOnlyDesktopTest {
 protected:
  void SetUp() override {
    // The qualified call names the sound-server base directly, so a SetUp lying between it and
    // this class is not run; the screens, settings and application are brought up here instead.
    SynthServiceOnPrivateSoundServer::SetUp();
    // A fatal failure or skip inside a helper returns from that helper alone. Without this check
    // after each step, SetUp would go on to start the application on a half-built desktop.
    if (IsSkipped() || HasFatalFailure()) return;
    startScreens({"xwininfo"}, 252);
    if (IsSkipped() || HasFatalFailure()) return;
    auto environment = screens_.applicationEnvironment();
    ASSERT_TRUE(environment);
    // PulseAudio clients take their server from this variable. It goes into the child's
    // environment only, so the application plays into the private server where the recording is
    // made.
    environment->insert("PULSE_SERVER", "unix:" + socketPath_);
    // No echoes: one clear pitch per note.
    OrvantaTest::writeDesktopSettings(screens_, [](Orvanta::UserDefaults& d) {
      // These settings have to be on disk before the process is started, which is why they are
      // written ahead of startApplication.
      OrvantaTest::showOnlyModule(d, "showsSynthesizerModule");
      d.set("OrvantaMCPEnabled", true);
      d.set("synthSpace", 0.0);
    });
    if (HasFatalFailure()) return;
    errors_.attach(app_.process);
    OrvantaTest::startApplication(app_, *environment, true);
    if (HasFatalFailure()) return;
    // The bridge calls in the test bodies need a running application. The fatal assertion keeps a
    // body from running when the window has not appeared within 30 seconds.
    ASSERT_TRUE(waitFor([&] { return !viewable("Orvanta Desktop Dashboard").empty(); }, 30s)) << "no column came up";
    errors_.markFirstColumn();
  }

  void TearDown() override {
    // TearDown also runs after a SetUp that stopped early, when the process may never have been
    // started. A running application is quit first, while the sound server it is connected to
    // still exists.
    if (app_.process.state() != QProcess::NotRunning) quit();
    SynthServiceOnPrivateSoundServer::TearDown();
  }

  QString programErrors() override { return errors_.text(); }

  // An empty optional means that no answer came. A refusal arrives as ordinary text, as the
  // misspelled patch field below shows, so callers have to check the words and not just that there
  // is a value.
  std::optional<QString> synthesizer(const QString& command, const QJsonObject& arguments = {}) {
    return OrvantaTest::assistantModuleCommand(screens_, QStringLiteral("synthesizer"), command, arguments);
  }

  // The score tool's answer, waited for with the event loop running so the
  // sink's monitor keeps recording.
  std::optional<QString> scoreTool(const QJsonObject& arguments, std::chrono::milliseconds timeout = 30s) {
    AssistantBridgeCall call;
    if (!call.startTool(screens_, QStringLiteral("play_tessarine_synth_sequence"), arguments)) return std::nullopt;
    std::optional<QJsonObject> reply;
    // Each poll stores its result in reply, so the answer is already there when the wait succeeds.
    // The count is in milliseconds: a timeout of 60s arrives here as 60000.
    if (!QTest::qWaitFor([&] { return (reply = call.reply()).has_value(); }, static_cast<int>(timeout.count()))) {
      return std::nullopt;
    }
    return AssistantBridgeCall::text(*reply);
  }

  // The pitch first heard at or after sample `from`.
  double pitchHeardFrom(std::size_t from) {
    const auto heard = OrvantaTest::heardAfterOnset(recorded_, from, 0.003F, 4'800, window, 20'000);
    // Silence gives 0, which lies far outside the 4.4 Hz tolerance around 440, so a missing note
    // fails the pitch check instead of dereferencing an empty result.
    return heard ? OrvantaTest::dominantFrequency(*heard, 48'000) : 0;
  }

  OrvantaTest::ProgramErrors errors_;
};

// The steps build on one another: save takes the performance that has just been played, list finds
// what was saved, and the status line names the instrument the score selected.
TEST_F(ScoreOverMCP, ComposesPlaysSavesAndPlaysANote) {
  AssistantBridgeCall listing;
  ASSERT_TRUE(listing.start(screens_, QStringLiteral("tools/list"), {}));
  const auto tools = listing.wait(30s);
  ASSERT_TRUE(tools) << "no tool list";
  QStringList names;
  // A missing result, tools or name turns into an empty value along this chain, so a malformed
  // answer shows up as a missing name in the next expectation.
  for (const auto& tool : tools->value("result").toObject().value("tools").toArray()) {
    names.append(tool.toObject().value("name").toString());
  }
  EXPECT_TRUE(names.contains("play_tessarine_synth_sequence")) << names.join(", ").toStdString();

  // Four bars at 120 BPM: 8 seconds, A4 first.
  QJsonArray notes;
  const QStringList pitches{"A4", "C5", "E5", "A5"};
  for (int bar = 0; bar < 4; ++bar) {
    // The notes start at beats 0, 4, 8 and 12 and last 4 beats each, so the score ends at beat 16.
    // At 120 BPM a beat takes 0.5 s, which makes 8 s.
    notes.append(QJsonObject{{"beat", bar * 4}, {"duration", 4}, {"note", pitches[bar]}, {"velocity", 100}});
  }
  // The position is taken before the request is sent, so the start of the music cannot fall ahead
  // of the stretch that is searched.
  const std::size_t before = recording().size();
  QElapsedTimer clock;
  clock.start();
  // The call is started without waiting, unlike scoreTool, because the first pitch has to be
  // measured while the answer is still outstanding.
  AssistantBridgeCall playing;
  ASSERT_TRUE(playing.startTool(screens_, QStringLiteral("play_tessarine_synth_sequence"),
                                {{"mode", "play"}, {"title", "Four Bars"}, {"instrument", "tidalOrgan"}, {"bpm", 120},
                                 {"notes", notes}}));
  const double first = pitchHeardFrom(before);
  EXPECT_NEAR(first, 440, 4.4) << "the score's first pitch";
  std::optional<QJsonObject> reply;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (reply = playing.reply()).has_value(); }, 40'000)) << "no answer to play";
  const qint64 waited = clock.elapsed();
  const QString played = AssistantBridgeCall::text(*reply);
  EXPECT_TRUE(played.startsWith("playback_status=completed.")) << played.toStdString();
  EXPECT_TRUE(played.contains("Completed Four Bars: 4 note events")) << played.toStdString();
  // The clock has run since before the request, so an answer that waits for the 8 s of music
  // cannot measure less than 8000 ms.
  EXPECT_GE(waited, 8'000) << "answered before the music ended";
  RecordProperty("firstPitchHz", static_cast<int>(first));
  RecordProperty("answeredAfterMs", static_cast<int>(waited));

  // No notes or title are sent with save. The title and note count in its answer show that it kept
  // the performance completed above.
  const auto saved = scoreTool({{"mode", "save"}, {"feedback", "Bright and calm"}});
  ASSERT_TRUE(saved);
  EXPECT_TRUE(saved->startsWith("Saved music locally across restarts: saved_id=")) << saved->toStdString();
  EXPECT_TRUE(saved->contains("title=Four Bars, 4 notes."));
  // The word occurs in the feedback and not in the title, so the single match shows that the
  // search covers the feedback too.
  const auto listed = scoreTool({{"mode", "list"}, {"query", "calm"}});
  ASSERT_TRUE(listed);
  EXPECT_TRUE(listed->startsWith("Saved music: 1 matches.")) << listed->toStdString();
  EXPECT_TRUE(listed->contains("\"title\":\"Four Bars\""));
  QString catalog;
  QDirIterator files(screens_.dataHome(), {QStringLiteral("catalog.json")}, QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QString file = files.next();
    // Other files named catalog.json may lie under the data home; the path's ending picks out the
    // library's own.
    if (file.endsWith("/AI Workspace/Music Library/catalog.json")) catalog = file;
  }
  ASSERT_FALSE(catalog.isEmpty()) << "no catalog on disk";
  QFile file(catalog);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().contains("\"title\":\"Four Bars\""));

  // Ten seconds of samples since the start outlast the 8 s score. Were the last note, A5, still
  // sounding, the next measurement could find 880 Hz instead of the single note's 440.
  ASSERT_TRUE(QTest::qWaitFor([&] { return recording().size() > before + 48'000 * 10; }, 10'000));
  // 2400 samples are 0.05 s at 48 kHz, so the search begins slightly beyond what has been recorded
  // so far.
  const std::size_t mark = recording().size() + 2'400;
  const auto note = synthesizer(QStringLiteral("play_note"), {{"note", "A4"}, {"duration", 0.5}});
  ASSERT_TRUE(note);
  EXPECT_TRUE(note->startsWith("Synthesizer: ")) << note->toStdString();
  EXPECT_NEAR(pitchHeardFrom(mark), 440, 4.4) << "play_note A4";
  const auto status = synthesizer(QStringLiteral("status"));
  ASSERT_TRUE(status);
  // The anchors make the pattern cover the whole answer. Octave and gain are checked for their
  // form only, while the instrument has to be the one the score chose.
  EXPECT_TRUE(QRegularExpression(R"(\ASynthesizer: tidalOrgan, octave \d, gain \d\.\d\d\.\z)").match(*status).hasMatch())
      << status->toStdString();
  errors_.expectNoLongStalls();
}

TEST_F(ScoreOverMCP, ARecordedSequenceLandsAsASystemAudioRecording) {
  const QJsonArray notes{QJsonObject{{"beat", 0}, {"duration", 2}, {"note", "A4"}, {"velocity", 100}}};
  // No mode is given, and the answer is still that of a completed playback. Two beats at 120 BPM
  // are one second of music; the longer timeout leaves room for the recording around it.
  const auto recorded = scoreTool(
      {{"record_system_audio", true}, {"title", "Take"}, {"instrument", "tidalOrgan"}, {"bpm", 120}, {"notes", notes}},
      60s);
  ASSERT_TRUE(recorded) << "no answer to the recorded play";
  EXPECT_TRUE(recorded->startsWith("playback_status=completed. The music has already finished playing.")) << recorded->toStdString();
  // The recorder's state closes the answer and already reads idle, so the session's files can be
  // looked for at once.
  EXPECT_TRUE(QRegularExpression(R"(\nAudio Recorder is idle; system audio on, input off \(.*\)\.\z)").match(*recorded).hasMatch())
      << recorded->toStdString();
  QStringList manifests;
  QDirIterator files(screens_.dataHome(), {QStringLiteral("recording.json")}, QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) manifests.append(files.next());
  // Exactly one manifest means one session for the play. The fatal form also protects the call to
  // front() below from an empty list.
  ASSERT_EQ(manifests.size(), 1) << manifests.join(u' ').toStdString();
  QFile manifest(manifests.front());
  ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
  EXPECT_TRUE(manifest.readAll().contains("system-audio")) << "the session holds the system-audio track";
  errors_.expectNoLongStalls();
}

TEST_F(ScoreOverMCP, ASoundEditChangesTheSoundAndItsUndoBringsItBack) {
  // No answer and an answer that is not a JSON object both give an empty object, so the one check
  // for emptiness below covers both.
  const auto design = [&]() -> QJsonObject {
    const auto inspected = synthesizer(QStringLiteral("inspect_sound"));
    if (!inspected) return {};
    return QJsonDocument::fromJson(inspected->toUtf8()).object();
  };
  const QJsonObject before = design();
  ASSERT_FALSE(before.isEmpty()) << "inspect_sound answered no design";
  // The patch names only the cutoff and the effects. The list of effects afterwards holds just the
  // one sent here.
  const auto edited = synthesizer(
      QStringLiteral("edit_sound"),
      {{"patch", QJsonObject{{"synthesis", QJsonObject{{"cutoff", 0.21}}},
                             {"effects", QJsonArray{QJsonObject{{"kind", "reverb"}}}}}}});
  ASSERT_TRUE(edited);
  EXPECT_TRUE(edited->startsWith("Sound updated locally.")) << edited->toStdString();
  const QJsonObject after = design();
  // Exact comparison works because the decimal text 0.21 reads back as the same double as the
  // literal.
  EXPECT_EQ(after.value("synthesis").toObject().value("cutoff").toDouble(), 0.21);
  ASSERT_EQ(after.value("effects").toArray().size(), 1);
  EXPECT_EQ(after.value("effects").toArray().at(0).toObject().value("kind").toString(), "reverb");
  // The refused edit stands between the accepted one and the undo on purpose: had it left an undo
  // step of its own, undo_sound would return to the edited sound and not to the first one.
  const auto refused = synthesizer(QStringLiteral("edit_sound"), {{"patch", QJsonObject{{"synthesis", QJsonObject{{"cutof", 1}}}}}});
  ASSERT_TRUE(refused);
  EXPECT_TRUE(refused->contains("Unknown patch field cutof; inspect the current patch first")) << refused->toStdString();
  const auto undone = synthesizer(QStringLiteral("undo_sound"));
  ASSERT_TRUE(undone);
  EXPECT_EQ(design(), before);
  errors_.expectNoLongStalls();
}

TEST_F(ScoreOverMCP, AFourTrackSongIsComposedReportedAndHeard) {
  // Eight bars: a melody, a bass, chords and drums.
  QJsonArray melody, bass, chords, drums;
  for (int beat = 0; beat < 32; ++beat) {
    // Pitches climb from 72 to 79 and start over every eight beats, while the drums alternate
    // between 36 and 38.
    melody.append(QJsonObject{{"beat", beat}, {"duration", 0.9}, {"note", 72 + (beat % 8)}});
    drums.append(QJsonObject{{"beat", beat}, {"duration", 0.25}, {"note", beat % 2 == 0 ? 36 : 38}});
  }
  for (int bar = 0; bar < 8; ++bar) {
    // The bass steps through 36, 38, 40 and 42 twice. Each bar also gets the three chord notes 60,
    // 64 and 67.
    bass.append(QJsonObject{{"beat", bar * 4}, {"duration", 3.8}, {"note", 36 + (bar % 4) * 2}});
    for (int step : {0, 4, 7}) chords.append(QJsonObject{{"beat", bar * 4}, {"duration", 3.9}, {"note", 60 + step}});
  }
  const QJsonObject song{
      {"bpm", 120},
      {"length_beats", 32},
      {"tracks", QJsonArray{QJsonObject{{"track", 1}, {"instrument", "tidalOrgan"}, {"notes", melody}},
                            QJsonObject{{"track", 2}, {"instrument", "uprightBass"}, {"notes", bass}},
                            QJsonObject{{"track", 3}, {"instrument", "solarStrings"}, {"notes", chords}},
                            QJsonObject{{"track", 4}, {"instrument", "drumKit"}, {"notes", drums}}}}};
  // The count adds up to 32 melody notes, 32 drum notes, 8 bass notes and 8 times 3 chord notes,
  // which is 96.
  EXPECT_EQ(synthesizer("compose_song", song).value_or("no answer"),
            "Song created in Tracks: 96 notes across 4 tracks, 120 BPM. Playback has not started. Inspect with "
            "inspect_studio, then play_song. Save Session in Tracks preserves all sounds and notes.");

  // The report is its own sorted compact form, as jq writes it.
  for (const QJsonObject& arguments : {QJsonObject{}, QJsonObject{{"track", 4}, {"start_beat", 30}}}) {
    const auto report = synthesizer("inspect_studio", arguments);
    ASSERT_TRUE(report);
    QProcess jq;
    // With -S jq sorts the keys and with -c it writes without spaces; the filter "." changes
    // nothing else. A report in the same form comes back unchanged apart from the final newline,
    // which is trimmed below.
    jq.start(QStandardPaths::findExecutable("jq"), {"-S", "-c", "."});
    ASSERT_TRUE(jq.waitForStarted(5'000)) << "jq is needed (scripts/setup installs it)";
    jq.write(report->toUtf8());
    // jq reads until its input ends. With the channel left open it would not exit, and the wait
    // below would run out.
    jq.closeWriteChannel();
    ASSERT_TRUE(jq.waitForFinished(10'000));
    EXPECT_EQ(QString::fromUtf8(jq.readAllStandardOutput()).trimmed(), *report);
  }

  const std::size_t from = recording().size();
  // Unlike the score tool's play, this answers as soon as playback has begun, so listening can
  // start after the answer from the position taken before it.
  EXPECT_EQ(synthesizer("play_song").value_or("no answer"),
            "Song playback started on the audio clock. It has not finished yet; use inspect_studio for status or "
            "stop_song to stop.");
  // Only an onset is asked for and no pitch, because several tracks sound together from beat 0.
  EXPECT_TRUE(OrvantaTest::heardAfterOnset(recorded_, from, 0.003F, 4'800, window, 20'000)) << "the song was not heard";
  EXPECT_EQ(synthesizer("stop_song").value_or("no answer"), "Song stopped; tracks retained.");
}

}  // namespace
