// Orvanta itself on the two-screen dummy X server, the media editor open in
// Rado Redozuz over a seeded 4 s video clip, driven by the assistant through
// the MCP bridge as a desktop client would: a title, the clip's level and a
// cut land in projects.json and the preview; a refused level leaves the
// file as it was; showing the retired audio editor id opens audio mode.
// Two MP3 exports of one title land in AI Workspace/Exports under two
// names; the allowed timeline sheet reaches the client as one picture; a file picked through the consent alert and the open panel comes
// back as a token that imports it once; the image editor answers its status.
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QFile>
#include <QThread>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <future>

#include "app/support/AssistantBridgeCall.h"
#include <nlohmann/json.hpp>
#include "tests/app/media-editor/editore2e/EditorMenuTest.h"

namespace {

using namespace std::chrono_literals;
using OrvantaTest::waitFor;

// Fixture for both tests. Each test makes its media and writes its project before launch(), then
// opens the editor window and sends commands through editor() or assistant(). Answers come back as
// text, and effects are checked separately in the saved project, the exported files or the window
// tree.
class MediaControlDesktop : public OrvantaTest::EditorMenuTest {
 protected:
  void SetUp() override { startServer({"xwininfo", "xdotool", "import"}, 287); }
  void TearDown() override {
    // A test that ended before launch(), for example because a media clip could not be made, has
    // no running process to stop.
    if (app_.process.state() == QProcess::NotRunning) return;
    app_.process.terminate();
    // terminate() only asks the process to end, so the wait gives it up to 20 s to close by itself
    // before the fixture is taken down.
    app_.process.waitForFinished(20'000);
  }

  // An empty optional is read by the tests as "no answer". A refused command is still an answer, a
  // text such as "Invalid app action: ...", so callers must compare the text and not just test the
  // optional.
  std::optional<QString> assistant(const QString& module, const QString& command, const QJsonObject& arguments = {}) {
    return OrvantaTest::assistantModuleCommand(server_, module, command, arguments);
  }
  std::optional<QString> editor(const QString& command, const QJsonObject& arguments = {}) {
    return assistant(QStringLiteral("videoEditor"), command, arguments);
  }

  // Searches the whole data folder, so tests need not know where the workspace lies in it. The
  // result is empty until an export has made the folder; check that before passing it to QDir,
  // which takes an empty path as the current directory.
  QString exportsFolder() const {
    QDirIterator folders(server_.dataHome(), {QStringLiteral("Exports")}, QDir::Dirs, QDirIterator::Subdirectories);
    while (folders.hasNext()) {
      const QString folder = folders.next();
      // The name filter matches the last path component alone, so a folder like Other/Exports also
      // comes up here and is passed over by the longer suffix.
      if (folder.endsWith(QLatin1String("/AI Workspace/Exports"))) return folder;
    }
    return {};
  }

  QImage keep(const OrvantaTest::XWindow& window, const QString& name) {
    const QImage image = shot(window, name);
    const auto artifacts = std::filesystem::path(ORVANTA_BINARY_DIR) / "test-artifacts";
    std::filesystem::create_directories(artifacts);
    image.save(QString::fromStdString((artifacts / ("mediacontrol-" + name.toStdString())).string()));
    return image;
  }
};

TEST_F(MediaControlDesktop, AssistantEditsReachTheProjectFileAndThePreview) {
  OrvantaTest::MediaFixtures media;
  ORVANTA_REQUIRE_MEDIA_TOOLS(media);
  // Both streams last 4 s, so the split at fraction 0.5 further down has to fall at 2 s.
  auto made = media.make("walk.mp4", {"-f", "lavfi", "-i", "testsrc2=duration=4:size=320x180:rate=30", "-f", "lavfi",
                                      "-i", "sine=frequency=440:duration=4", "-c:a", "aac", "-shortest", "-pix_fmt",
                                      "yuv420p"});
  ASSERT_TRUE(made) << made.error().toStdString();
  auto project = seededProject(QStringLiteral("Walk"));
  // tracks is dereferenced and its first entry taken, so the seeded project must carry at least
  // one track.
  project.clips = {seededClip(*made, Orvanta::VideoEditorMediaKind::video, 4, project.tracks->front().id)};
  project.clips.front().includesAudio = true;
  const QString id = project.clips.front().id.toString(QUuid::WithoutBraces);
  const std::filesystem::path projects = writeOnlyProject(project);

  launch([](Orvanta::UserDefaults& defaults) {
    showOnlyModule(defaults, "showsVideoEditorModule");
    defaults.set("OrvantaMCPEnabled", true);
  });
  // A failed ASSERT inside launch() returns from that helper alone. This check stops the test
  // itself before it looks for a window.
  ASSERT_FALSE(HasFatalFailure());
  const auto window = openFullDesktopFromFirstCard();
  ASSERT_TRUE(window) << "Rado Redozuz did not open from the editor's card";

  // A title needs the built timeline; the opening rebuild may still run.
  std::optional<QString> added;
  // The result of the wait is dropped because the ASSERT below reports the last answer. Polling
  // stops at the first success, so exactly one title is added, which the "1 text clip(s)" in the
  // next answer confirms.
  waitFor(
      [&] {
        added = editor(QStringLiteral("add_text"), {{"text", "Hello"}});
        return added && added->startsWith(QStringLiteral("Added text clip"));
      },
      30s);
  ASSERT_TRUE(added && added->startsWith(QStringLiteral("Added text clip"))) << added.value_or("no answer").toStdString();
  const auto level = editor(QStringLiteral("volume"), {{"id", id}, {"value", 0.5}});
  ASSERT_TRUE(level && level->startsWith(QStringLiteral("Video Editor 'Walk': 1 media clip(s), 1 text clip(s)")))
      << level.value_or("no answer").toStdString();
  // Half of the 4 s clip is 2 s. The cut turns one media clip into two, so the count in the answer
  // rises from 1 to 2.
  const auto cut = editor(QStringLiteral("split"), {{"id", id}, {"fraction", 0.5}});
  ASSERT_TRUE(cut && cut->startsWith(QStringLiteral("Video Editor 'Walk': 2 media clip(s)")))
      << cut.value_or("no answer").toStdString();

  // The file holds the level and the two pieces cut at 2 s.
  const auto saved = [&]() -> std::optional<nlohmann::json> {
    // Parsing without exceptions turns a file that is empty or not complete JSON into a discarded
    // value. The caller then polls again instead of ending the test.
    const auto parsed = nlohmann::json::parse(OrvantaTest::editorFileText(projects), nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
  };
  // The answer to a command can come before the project is saved, so the file is polled. The 0.02
  // s tolerance is less than one frame at 30 frames a second, about 0.033 s, so a cut one frame
  // off is not accepted.
  const auto cutInFile = [&] {
    const auto archive = saved();
    if (!archive) return false;
    const auto& clips = (*archive)["projects"][0]["clips"];
    // The size comes first because indexing a const JSON array is not bounds-checked. Missing
    // fields fall back to 0.0 and fail the comparison: an absent trimEnd gives |0 - 2| = 2.
    return clips.size() == 2 && clips[0].value("volume", 0.0) == 0.5 && clips[1].value("volume", 0.0) == 0.5 &&
           std::abs(clips[0].value("trimEnd", 0.0) - 2) < 0.02 && std::abs(clips[1].value("trimStart", 0.0) - 2) < 0.02;
  };
  ASSERT_TRUE(waitFor(cutInFile, 10s)) << OrvantaTest::editorFileText(projects);
  // Taken only after the cut has reached the file; an earlier copy would differ later because of
  // that pending save and not because of the refused level.
  const std::string before = OrvantaTest::editorFileText(projects);

  QThread::msleep(1500);  // the preview redraws with the title
  keep(*window, QStringLiteral("hello.png"));

  // The value is a string where a number is wanted. The whole message is compared, so the answer
  // must name the argument at fault.
  const auto refused = editor(QStringLiteral("volume"), {{"id", id}, {"value", "loud"}});
  ASSERT_TRUE(refused);
  EXPECT_EQ(*refused, QStringLiteral("Invalid app action: 'value' must be a finite number"));
  QThread::msleep(1000);  // longer than a save's delay
  EXPECT_EQ(OrvantaTest::editorFileText(projects), before);

  // The show command goes to one module id and the status is asked of another, so audio mode must
  // have been set in the video editor itself.
  ASSERT_TRUE(assistant(QStringLiteral("audio_clip_editor"), QStringLiteral("show")));
  const auto status = editor(QStringLiteral("status"));
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->contains(QStringLiteral("audio mode true"))) << status->toStdString();
}

// The steps run in a fixed order: two exports, the timeline sheet, then the picked file. The
// sheet's folder is found from the exports folder, and the final count of two clips relies on the
// one seeded clip plus one import.
TEST_F(MediaControlDesktop, ExportsTakeFreshNamesAndAPickedFileImportsOnce) {
  OrvantaTest::MediaFixtures media;
  ORVANTA_REQUIRE_MEDIA_TOOLS(media);
  auto made = media.make("walk.mp4", {"-f", "lavfi", "-i", "testsrc2=duration=4:size=320x180:rate=30", "-f", "lavfi",
                                      "-i", "sine=frequency=440:duration=4", "-c:a", "aac", "-shortest", "-pix_fmt",
                                      "yuv420p"});
  ASSERT_TRUE(made) << made.error().toStdString();
  // The 2 s length and the lack of a picture come back in the import answer as "kind: audio;
  // duration: 2.00 seconds".
  auto tone = media.make("tone.wav", {"-f", "lavfi", "-i", "sine=frequency=330:sample_rate=48000:duration=2"});
  ASSERT_TRUE(tone) << tone.error().toStdString();
  auto project = seededProject(QStringLiteral("Walk"));
  project.clips = {seededClip(*made, Orvanta::VideoEditorMediaKind::video, 4, project.tracks->front().id)};
  project.clips.front().includesAudio = true;
  writeOnlyProject(project);

  launch([](Orvanta::UserDefaults& defaults) {
    showOnlyModule(defaults, "showsVideoEditorModule");
    defaults.set("OrvantaMCPEnabled", true);
  });
  ASSERT_FALSE(HasFatalFailure());
  const auto window = openFullDesktopFromFirstCard();
  ASSERT_TRUE(window) << "Rado Redozuz did not open from the editor's card";

  // The opening rebuild may still run.
  const QJsonObject trip{{"filename", "Trip"}, {"format", "mp3"}};
  std::optional<QString> exported;
  // Only the "still preparing" answer is retried. Any other error ends the wait and is shown by
  // the assertion below, and a finished export is not repeated, which would already use up the
  // name "Trip 2.mp3".
  waitFor(
      [&] {
        exported = editor(QStringLiteral("export"), trip);
        return exported && !exported->startsWith(QStringLiteral("The video timeline is empty, still preparing"));
      },
      30s);
  ASSERT_EQ(exported.value_or("no answer"), QStringLiteral("Video exported: AI Workspace/Exports/Trip.mp3."));
  EXPECT_EQ(editor(QStringLiteral("export"), trip).value_or("no answer"),
            QStringLiteral("Video exported: AI Workspace/Exports/Trip 2.mp3."));
  const QString exports = exportsFolder();
  ASSERT_FALSE(exports.isEmpty());
  // entryList sorts by name, and a space sorts before a full stop, so "Trip 2.mp3" precedes
  // "Trip.mp3". Hidden files are listed too, so a leftover dot file would break the match.
  EXPECT_EQ(QDir(exports).entryList(QDir::Files | QDir::Hidden).join(u'|'), QStringLiteral("Trip 2.mp3|Trip.mp3"));
  for (const char* name : {"Trip.mp3", "Trip 2.mp3"}) {
    const auto probed = media.ffprobeJSON(QDir(exports).filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(probed) << probed.error().toStdString();
    EXPECT_EQ((*probed)["format"].value("format_name", ""), "mp3") << name;
    // ffprobe gives the duration as a string, hence the conversion. A missing one becomes 0 and
    // fails, while 0.2 s leaves room for the padding MP3 encoding adds.
    EXPECT_NEAR(std::stod((*probed)["format"].value("duration", "0")), 4.0, 0.2) << name;
  }

  // The timeline's sheet, once the user allows it; only the picture goes
  // to the client, the attachment line never.
  const QString alertTitle = QStringLiteral("Orvanta AI Media Access");
  // An ASSERT in this lambda leaves the lambda alone, so the caller must check HasFatalFailure()
  // afterwards.
  const auto allowOnce = [&] {
    ASSERT_TRUE(waitFor([&] { return !viewable(alertTitle).empty(); }, 20s)) << "no consent alert";
    // An alert can be visible before it takes focus. The key is pressed only once focusing has
    // worked, and up to three rounds of 5 s are allowed for it to close.
    for (int attempt = 0; attempt < 3 && !viewable(alertTitle).empty(); ++attempt) {
      if (focusWindowTitled(alertTitle)) ASSERT_TRUE(server_.tool("xdotool", {"key", "Return"}));  // the default
      waitFor([&] { return viewable(alertTitle).empty(); }, 5s);
    }
    ASSERT_TRUE(viewable(alertTitle).empty()) << "the alert stayed open:\n"
                                              << server_.tool("xwininfo", {"-root", "-tree"}).value_or(QString()).toStdString();
  };
  // The call does not return until the alert is answered, so it runs on another thread while this
  // one presses the key.
  auto inspecting = std::async(std::launch::async, [&] {
    return OrvantaTest::assistantModuleReply(server_, QStringLiteral("videoEditor"), QStringLiteral("inspect_timeline"));
  });
  allowOnce();
  ASSERT_FALSE(HasFatalFailure());
  if (inspecting.wait_for(30s) != std::future_status::ready) {
    // The picture is taken before FAIL because leaving the scope destroys the future, and a future
    // from std::async blocks there until its call returns.
    keep(*window, QStringLiteral("inspection-waiting.png"));
    FAIL() << "no answer to inspect_timeline";
  }
  const auto inspected = inspecting.get();
  ASSERT_TRUE(inspected);
  const auto content = inspected->value("result").toObject().value("content").toArray();
  ASSERT_EQ(content.size(), 2) << QJsonDocument(*inspected).toJson().toStdString();
  const QString sheetText = content[0].toObject().value("text").toString();
  EXPECT_TRUE(sheetText.startsWith(QStringLiteral("Visual inspection sheet created (frame 1=0.00s, ")))
      << sheetText.toStdString();
  EXPECT_FALSE(sheetText.contains(QStringLiteral("TESSARINE_VISUAL_ATTACHMENT"))) << sheetText.toStdString();
  // Bad base64 or a damaged picture gives a null image of size 0 x 0, so the size check also
  // covers decoding.
  const QImage sheet = QImage::fromData(QByteArray::fromBase64(content[1].toObject().value("data").toString().toLatin1()));
  EXPECT_EQ(sheet.size(), QSize(1440, 990));
  // dir() of the Exports path is its parent, AI Workspace, which makes Inspections a sibling of
  // Exports.
  const QString inspections = QFileInfo(exports).dir().filePath(QStringLiteral("Inspections"));
  const QStringList sheets = QDir(inspections).entryList(QDir::Files | QDir::Hidden);
  ASSERT_EQ(sheets.size(), 1) << sheets.join(u' ').toStdString();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^video-timeline-[0-9a-f-]{36}\\.jpg$")).match(sheets[0]).hasMatch())
      << sheets[0].toStdString();
  QImage(QDir(inspections).filePath(sheets[0]))
      .save(QString::fromStdString((std::filesystem::path(ORVANTA_BINARY_DIR) / "test-artifacts" /
                                    "mediacontrol-inspection.jpg").string()));

  // The command waits for the user: the alert, then the panel.
  auto authorizing = std::async(std::launch::async, [&] { return editor(QStringLiteral("authorize_import")); });
  // This alert has the same title as the last one. allowOnce() made sure that one was gone, so a
  // match here is the new alert.
  ASSERT_TRUE(waitFor([&] { return !viewable(alertTitle).empty(); }, 20s)) << "no consent alert";
  const QString panelTitle = QStringLiteral("Choose Media for Orvanta AI");
  bool panel = false;
  for (int attempt = 0; attempt < 3 && !panel; ++attempt) {
    ASSERT_TRUE(focusWindowTitled(alertTitle) || !viewable(panelTitle).empty());
    ASSERT_TRUE(server_.tool("xdotool", {"key", "Return"}));  // Allow Once, the default button
    panel = waitFor([&] { return !viewable(panelTitle).empty(); }, 10s);
  }
  ASSERT_TRUE(panel) << "Allow Once opened no panel";
  bool accepted = false;
  for (int attempt = 0; attempt < 3 && !accepted; ++attempt) {
    QThread::msleep(500);
    ASSERT_TRUE(focusWindowTitled(panelTitle));
    // Selecting everything first makes each attempt replace what an earlier one typed, instead of
    // adding the path a second time.
    ASSERT_TRUE(server_.tool("xdotool", {"key", "ctrl+a"}));
    ASSERT_TRUE(server_.tool("xdotool", {"type", "--delay", "10", *tone}));
    ASSERT_TRUE(server_.tool("xdotool", {"key", "Return"}));
    accepted = waitFor([&] { return viewable(panelTitle).empty(); }, 10s);
  }
  ASSERT_TRUE(accepted) << "the typed file was not taken";
  ASSERT_EQ(authorizing.wait_for(30s), std::future_status::ready);
  const QString authorized = authorizing.get().value_or("no answer");
  ASSERT_TRUE(authorized.startsWith(QStringLiteral("Media access authorized. Token: "))) << authorized.toStdString();
  EXPECT_TRUE(authorized.endsWith(QStringLiteral(
      ". File: tone.wav. Access: this selected file only. Use videoEditor import_authorized with this token.")))
      << authorized.toStdString();
  // The answer may name the file but must not give away the folder it lies in.
  EXPECT_FALSE(authorized.contains(media.folder()));
  // From "... Token: X. File: tone.wav. ..." the first section leaves "X. File: tone.wav. ..." and
  // the second cuts at the first full stop, leaving X. This holds as long as a token contains no
  // full stop.
  const QString token = authorized.section(QStringLiteral("Token: "), 1).section(u'.', 0, 0);

  const auto imported = editor(QStringLiteral("import_authorized"), {{"token", token}});
  ASSERT_TRUE(imported);
  EXPECT_TRUE(imported->startsWith(QStringLiteral("Imported tone.wav. Selected clip: "))) << imported->toStdString();
  EXPECT_TRUE(imported->endsWith(QStringLiteral("; kind: audio; duration: 2.00 seconds."))) << imported->toStdString();
  // The same token again must be refused, and the status below still counts two clips: the seeded
  // video and one tone.
  EXPECT_EQ(editor(QStringLiteral("import_authorized"), {{"token", token}}).value_or("no answer"),
            QStringLiteral("Invalid app action: the media permission token is missing, expired, or already used"));
  const auto status = editor(QStringLiteral("status"));
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->contains(QStringLiteral("2 media clip(s)"))) << status->toStdString();

  const auto image = assistant(QStringLiteral("imageEditor"), QStringLiteral("status"));
  ASSERT_TRUE(image);
  EXPECT_TRUE(image->startsWith(QStringLiteral("Image Editor: loaded=false, busy=false, source_width=0"))) << image->toStdString();
}

}  // namespace
