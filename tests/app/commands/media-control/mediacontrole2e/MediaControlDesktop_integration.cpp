// Orvanta itself on the two-screen dummy X server, the media editor open in
// Rado Redozuz over a seeded 4 s video clip, driven by the assistant through
// the MCP bridge as a desktop client would: a title, the clip's level and a
// cut land in projects.json and the preview; a refused level leaves the
// file as it was; the cut moves onto a beat; showing the retired audio
// editor id opens audio mode.
// Two MP3 exports of one title land in AI Workspace/Exports under two
// names; once the user allows it once, the timeline's sheet reaches the
// client as one picture with the analysed sound in its strip and no
// attachment line; the clip's beats are analysed; the image editor answers
// its status. A file the user picks through the alert and the panel comes
// in by its token, once; so does a MIDI score into the synthesizer's draft,
// and a clip's own frames reach the client as one sheet.
#include <QDirIterator>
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
#include "tests/app/media-editor/hosting/videoeditorhosting/VideoEditorCardPlaces.h"

namespace {

using namespace std::chrono_literals;
using OrvantaTest::waitFor;

class MediaControlDesktop : public OrvantaTest::EditorMenuTest {
 protected:
  void SetUp() override { startServer({"xwininfo", "xdotool", "import"}, 287); }
  void TearDown() override { endApplication(); }

  std::optional<QString> assistant(const QString& module, const QString& command, const QJsonObject& arguments = {}) {
    return OrvantaTest::assistantModuleCommand(server_, module, command, arguments);
  }
  std::optional<QString> editor(const QString& command, const QJsonObject& arguments = {}) {
    return assistant(QStringLiteral("videoEditor"), command, arguments);
  }

  // Answers the consent alert with its default button, Allow Once.
  void allowOnce() {
    const QString alert = QStringLiteral("Orvanta AI Media Access");
    ASSERT_TRUE(waitFor([&] { return !viewable(alert).empty(); }, 30s)) << "no consent alert";
    ASSERT_TRUE(focusWindowTitled(alert));
    ASSERT_TRUE(server_.tool("xdotool", {"key", "Return"}));
  }

  // The project "Walk" as the only one: a 4 s test pattern, with a tone when
  // `withSound`. Answers projects.json and the clip's id.
  struct SeededWalk {
    std::filesystem::path projects;
    QString clipID;
  };
  std::optional<SeededWalk> seedWalk(OrvantaTest::MediaFixtures& media, bool withSound) {
    QStringList arguments{"-f", "lavfi", "-i", "testsrc2=duration=4:size=320x180:rate=30"};
    if (withSound) arguments << "-f" << "lavfi" << "-i" << "sine=frequency=440:duration=4" << "-c:a" << "aac" << "-shortest";
    arguments << "-pix_fmt" << "yuv420p";
    auto made = media.make("walk.mp4", arguments);
    EXPECT_TRUE(made) << made.error().toStdString();
    if (!made) return std::nullopt;
    auto project = seededProject(QStringLiteral("Walk"));
    project.clips = {seededClip(*made, Orvanta::VideoEditorMediaKind::video, 4, project.tracks->front().id)};
    const QString id = project.clips.front().id.toString(QUuid::WithoutBraces);
    return SeededWalk{writeOnlyProject(project), id};
  }
  // Launches with the editor the only card and the bridge on, and opens Rado
  // Redozuz from the card.
  std::optional<OrvantaTest::XWindow> launchEditorOverTheBridge() {
    launch([](Orvanta::UserDefaults& defaults) {
      showOnlyModule(defaults, "showsVideoEditorModule");
      defaults.set("OrvantaMCPEnabled", true);
    });
    if (HasFatalFailure() || !waitForFirstColumn()) return std::nullopt;
    return openFullDesktopFromFirstCard(OrvantaTest::videoEditorCardFullDesktopButtonX);
  }

  QString workspace() const {
    QDirIterator folders(server_.dataHome(), {QStringLiteral("AI Workspace")}, QDir::Dirs, QDirIterator::Subdirectories);
    return folders.hasNext() ? folders.next() : QString();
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
  const auto seeded = seedWalk(media, true);
  ASSERT_TRUE(seeded);
  const QString id = seeded->clipID;
  const std::filesystem::path projects = seeded->projects;
  const auto window = launchEditorOverTheBridge();
  ASSERT_TRUE(window) << "Rado Redozuz did not open from the editor's card";

  // A title needs the built timeline; the opening rebuild may still run.
  std::optional<QString> added;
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
  const auto cut = editor(QStringLiteral("split"), {{"id", id}, {"fraction", 0.5}});
  ASSERT_TRUE(cut && cut->startsWith(QStringLiteral("Video Editor 'Walk': 2 media clip(s)")))
      << cut.value_or("no answer").toStdString();

  // The file holds the level and the two pieces cut at 2 s.
  const auto saved = [&]() -> std::optional<nlohmann::json> {
    const auto parsed = nlohmann::json::parse(OrvantaTest::editorFileText(projects), nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
  };
  const auto cutInFile = [&] {
    const auto archive = saved();
    if (!archive) return false;
    const auto& clips = (*archive)["projects"][0]["clips"];
    return clips.size() == 2 && clips[0].value("volume", 0.0) == 0.5 && clips[1].value("volume", 0.0) == 0.5 &&
           std::abs(clips[0].value("trimEnd", 0.0) - 2) < 0.02 && std::abs(clips[1].value("trimStart", 0.0) - 2) < 0.02;
  };
  ASSERT_TRUE(waitFor(cutInFile, 10s)) << OrvantaTest::editorFileText(projects);
  const std::string before = OrvantaTest::editorFileText(projects);

  QThread::msleep(1500);  // the preview redraws with the title
  keep(*window, QStringLiteral("hello.png"));

  const auto refused = editor(QStringLiteral("volume"), {{"id", id}, {"value", "loud"}});
  ASSERT_TRUE(refused);
  EXPECT_EQ(*refused, QStringLiteral("Invalid app action: 'value' must be a finite number"));
  QThread::msleep(1000);  // longer than a save's delay
  EXPECT_EQ(OrvantaTest::editorFileText(projects), before);

  // The cut at 2 s moves onto every second beat of a 100 BPM grid laid
  // from the first transient of the piece before it: its tone's onset at
  // its start, so near 2.4 s. (The selected piece after the cut starts on the
  // cut itself, which then stays.)
  const auto aligned =
      editor(QStringLiteral("align_to_beats"), {{"bpm", 100}, {"beat_stride", 2}, {"audio_id", id}});
  ASSERT_TRUE(aligned);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^Aligned 1 video transition\\(s\\) to every 2 beats using .+\\. "
                                                "Changes: [0-9A-F-]{36}: 2\\.00s \u2192 2\\.4\\ds\\.$"))
                  .match(*aligned)
                  .hasMatch())
      << aligned->toStdString();

  ASSERT_TRUE(assistant(QStringLiteral("audio_clip_editor"), QStringLiteral("show")));
  const auto status = editor(QStringLiteral("status"));
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->contains(QStringLiteral("audio mode true"))) << status->toStdString();
}

TEST_F(MediaControlDesktop, ExportsInspectionAndTheImageEditorOverTheBridge) {
  OrvantaTest::MediaFixtures media;
  ORVANTA_REQUIRE_MEDIA_TOOLS(media);
  ASSERT_TRUE(seedWalk(media, true));
  ASSERT_TRUE(launchEditorOverTheBridge()) << "Rado Redozuz did not open from the editor's card";

  // The opening rebuild may still run.
  const QJsonObject trip{{"filename", "Trip"}, {"format", "mp3"}};
  std::optional<QString> exported;
  waitFor(
      [&] {
        exported = editor(QStringLiteral("export"), trip);
        return exported && !exported->startsWith(QStringLiteral("The video timeline is empty, still preparing"));
      },
      30s);
  ASSERT_EQ(exported.value_or("no answer"), QStringLiteral("Video exported: AI Workspace/Exports/Trip.mp3."));
  EXPECT_EQ(editor(QStringLiteral("export"), trip).value_or("no answer"),
            QStringLiteral("Video exported: AI Workspace/Exports/Trip 2.mp3."));
  const QString exports = QDir(workspace()).filePath(QStringLiteral("Exports"));
  EXPECT_EQ(QDir(exports).entryList(QDir::Files | QDir::Hidden).join(u'|'), QStringLiteral("Trip 2.mp3|Trip.mp3"));
  for (const char* name : {"Trip.mp3", "Trip 2.mp3"}) {
    const auto probed = media.ffprobeJSON(QDir(exports).filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(probed) << probed.error().toStdString();
    EXPECT_EQ((*probed)["format"].value("format_name", ""), "mp3") << name;
    EXPECT_NEAR(std::stod((*probed)["format"].value("duration", "0")), 4.0, 0.2) << name;
  }

  // The call waits for the user: the alert is answered with its default
  // button, Allow Once, while the bridge holds the request.
  auto inspecting = std::async(std::launch::async, [this] {
    return OrvantaTest::assistantModuleReply(server_, QStringLiteral("videoEditor"), QStringLiteral("inspect_timeline"));
  });
  allowOnce();
  ASSERT_FALSE(HasFatalFailure());
  const auto inspected = inspecting.get();
  ASSERT_TRUE(inspected);
  const auto content = inspected->value("result").toObject().value("content").toArray();
  ASSERT_EQ(content.size(), 2) << QJsonDocument(*inspected).toJson().toStdString();
  const QString sheetText = content[0].toObject().value("text").toString();
  EXPECT_TRUE(sheetText.startsWith(QStringLiteral("Visual inspection sheet created (frame 1=0.00s, ")))
      << sheetText.toStdString();
  EXPECT_FALSE(sheetText.contains(QStringLiteral("TESSARINE_VISUAL_ATTACHMENT"))) << sheetText.toStdString();
  // The clip's tone was analysed for the strip, and the summary follows.
  EXPECT_TRUE(sheetText.contains(QStringLiteral("green lines are detected beats. Audio analysis for ")))
      << sheetText.toStdString();
  const QImage sheet = QImage::fromData(QByteArray::fromBase64(content[1].toObject().value("data").toString().toLatin1()));
  EXPECT_EQ(sheet.size(), QSize(1440, 990));
  const QString inspections = QDir(workspace()).filePath(QStringLiteral("Inspections"));
  const QStringList sheets = QDir(inspections).entryList(QDir::Files | QDir::Hidden);
  ASSERT_EQ(sheets.size(), 1) << sheets.join(u' ').toStdString();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^video-timeline-[0-9a-f-]{36}\\.jpg$")).match(sheets[0]).hasMatch())
      << sheets[0].toStdString();
  const auto artifacts = std::filesystem::path(ORVANTA_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(artifacts);
  sheet.save(QString::fromStdString((artifacts / "mediacontrol-inspection.jpg").string()));

  const auto heard = editor(QStringLiteral("analyze_audio"));
  ASSERT_TRUE(heard);
  EXPECT_TRUE(heard->startsWith(QStringLiteral("Audio analysis for "))) << heard->toStdString();
  EXPECT_TRUE(heard->endsWith(QStringLiteral("] seconds."))) << heard->toStdString();

  const auto image = assistant(QStringLiteral("imageEditor"), QStringLiteral("status"));
  ASSERT_TRUE(image);
  EXPECT_TRUE(image->startsWith(QStringLiteral("Image Editor: loaded=false, busy=false, source_width=0"))) << image->toStdString();
}

TEST_F(MediaControlDesktop, AFilePickedThroughTheAlertAndThePanelImportsByItsTokenOnce) {
  OrvantaTest::MediaFixtures media;
  ORVANTA_REQUIRE_MEDIA_TOOLS(media);
  auto beach = media.make("beach.mp4", {"-f", "lavfi", "-i", "testsrc2=duration=3:size=320x180:rate=30", "-pix_fmt",
                                        "yuv420p"});
  ASSERT_TRUE(beach) << beach.error().toStdString();
  const auto seeded = seedWalk(media, false);
  ASSERT_TRUE(seeded);
  const std::filesystem::path projects = seeded->projects;
  ASSERT_TRUE(launchEditorOverTheBridge()) << "Rado Redozuz did not open from the editor's card";

  auto authorizing = std::async(std::launch::async, [this] {
    return OrvantaTest::assistantModuleCommand(server_, QStringLiteral("videoEditor"), QStringLiteral("authorize_import"),
                                               {{"reason", "Add the beach shot."}});
  });
  allowOnce();
  ASSERT_FALSE(HasFatalFailure());
  // The panel's file name field has the keyboard; a whole path picks the file.
  ASSERT_TRUE(OrvantaTest::typeIntoDialog(server_, QStringLiteral("Choose Media for Orvanta AI"), *beach))
      << "the typed path was not taken";
  const auto authorized = authorizing.get();
  ASSERT_TRUE(authorized);
  const auto token = QRegularExpression(QStringLiteral(
      "^Media access authorized\\. Token: ([0-9A-F-]{36})\\. File: beach\\.mp4\\. Access: this selected file only\\. "
      "Use videoEditor import_authorized with this token\\.$")).match(*authorized);
  ASSERT_TRUE(token.hasMatch()) << authorized->toStdString();

  const QJsonObject redeem{{"token", token.captured(1)}};
  const auto imported = editor(QStringLiteral("import_authorized"), redeem);
  ASSERT_TRUE(imported);
  EXPECT_TRUE(QRegularExpression(QStringLiteral(
                  "^Imported beach\\.mp4\\. Selected clip: [0-9A-F-]{36}; kind: video; duration: 3\\.\\d+ seconds\\.$"))
                  .match(*imported)
                  .hasMatch())
      << imported->toStdString();
  const auto both = [&] {
    const auto parsed = nlohmann::json::parse(OrvantaTest::editorFileText(projects), nullptr, false);
    return !parsed.is_discarded() && parsed["projects"][0]["clips"].size() == 2;
  };
  EXPECT_TRUE(waitFor(both, 10s)) << OrvantaTest::editorFileText(projects);
  EXPECT_EQ(editor(QStringLiteral("import_authorized"), redeem).value_or("no answer"),
            QStringLiteral("Invalid app action: the media permission token is missing, expired, or already used"));

  // The walk clip's own footage: two source frames, from 0 to one frame at
  // 15 fps short of its end.
  const QString walkID = seeded->clipID;
  auto looking = std::async(std::launch::async, [this, walkID] {
    return OrvantaTest::assistantModuleReply(server_, QStringLiteral("videoEditor"), QStringLiteral("inspect_clip"),
                                             {{"id", walkID}, {"count", 2}});
  });
  allowOnce();
  ASSERT_FALSE(HasFatalFailure());
  const auto looked = looking.get();
  ASSERT_TRUE(looked);
  const auto content = looked->value("result").toObject().value("content").toArray();
  ASSERT_EQ(content.size(), 2) << QJsonDocument(*looked).toJson().toStdString();
  EXPECT_TRUE(content[0].toObject().value("text").toString().startsWith(
      QStringLiteral("SOURCE footage for clip %1: frame 1=0.0s, frame 2=3.9").arg(walkID.toUpper())))
      << content[0].toObject().value("text").toString().toStdString();
  const QImage sheet = QImage::fromData(QByteArray::fromBase64(content[1].toObject().value("data").toString().toLatin1()));
  EXPECT_EQ(sheet.size(), QSize(1440, 990));
  const QStringList sheets =
      QDir(QDir(workspace()).filePath(QStringLiteral("Inspections"))).entryList({QStringLiteral("video-source-*.jpg")});
  EXPECT_EQ(sheets.size(), 1);

  // One C4 for a beat, type 0 at 480 ticks a quarter.
  const QString score = media.path(QStringLiteral("Etude.mid"));
  {
    QFile file(score);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("MThd\0\0\0\x06\0\0\0\x01\x01\xE0MTrk\0\0\0\x0D\0\x90\x3C\x64\x83\x60\x80\x3C\0\0\xFF\x2F\0", 35));
  }
  auto asking = std::async(std::launch::async, [this] {
    return OrvantaTest::assistantModuleCommand(server_, QStringLiteral("synthesizer"), QStringLiteral("authorize_import"));
  });
  allowOnce();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(OrvantaTest::typeIntoDialog(server_, QStringLiteral("Choose MIDI Score for Orvanta AI"), score))
      << "the typed path was not taken";
  const auto granted = asking.get();
  ASSERT_TRUE(granted);
  const auto scoreToken = QRegularExpression(QStringLiteral(
      "^MIDI score permission token: ([0-9A-F-]{36})\\. File: Etude\\.mid\\. Call synthesizer import_authorized "
      "\\{token\\}; no path is needed\\.$")).match(*granted);
  ASSERT_TRUE(scoreToken.hasMatch()) << granted->toStdString();
  const auto loaded = assistant(QStringLiteral("synthesizer"), QStringLiteral("import_authorized"),
                                {{"token", scoreToken.captured(1)}});
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(loaded->startsWith(QStringLiteral("Imported MIDI score without starting playback. "))) << loaded->toStdString();
}

}  // namespace
