// The assistant's image editor commands over a real editor model: the
// status text with its bounded recipe summary, the order of the checks, and
// edits that reach the recipe only through its own validation, and the
// inspection picture with its consent, size and pruning.
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <QRegularExpression>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <atomic>
#include <filesystem>
#include <semaphore>
#include <fstream>

#include "app/commands/media-access/AIFileAccessBroker.h"
#include "app/commands/media-access/AIImageEditorControl.h"
#include "app/imaging/image-editor/ImageEditorModel.h"
#include "app/support/EventWait.h"
#include "app/support/ModelFixture.h"
#include "tests/app/support/HeldConsentPrompter.h"
#include "tests/app/support/ManualClock.h"

namespace {

using namespace Orvanta;

// Runs the commands against a real editor whose files all lie in a temporary folder. The load
// helpers bring in a picture first, since most commands refuse to work without one; run then waits
// for a command, and text turns its outcome into one comparable string.
class ImageEditorControlTest : public OrvantaTest::ModelFixture {
 protected:
  QTemporaryDir root;
  std::shared_ptr<OrvantaTest::ManualClock> clock = std::make_shared<OrvantaTest::ManualClock>();
  // Declared after root and clock because its initializer uses both, and members are built in the
  // order of declaration.
  std::unique_ptr<ImageEditorModel> editor =
      std::make_unique<ImageEditorModel>(root.filePath(QStringLiteral("ImageEditor")), clock);

  void TearDown() override {
    // The editor goes first, while its folder and the rest of the fixture still exist.
    editor.reset();
    ModelFixture::TearDown();
  }
  // The workspace in the test's own folder, never the user's.
  std::unique_ptr<AppModel> makeModel() override {
    AppModelServices services;
    services.storageRoot = std::filesystem::path(root.filePath(QStringLiteral("Storage")).toStdString());
    return std::make_unique<AppModel>(store(), std::move(services));
  }
  // The default stop token can never be triggered, so only tests that pass their own exercise
  // cancellation.
  AIControlReply run(const char* command, const AIJSONValue& arguments = AIJSONValue::object(),
                     std::stop_token stop = {}) {
    return QCoro::waitFor(controlImageEditor(model(), *editor, QString::fromLatin1(command), arguments, stop));
  }
  // Success and failure share one string, so a table can compare either and an unexpected outcome
  // prints its own message.
  std::string text(const AIControlReply& reply) {
    return reply ? reply->toStdString() : message(reply.error()).toStdString();
  }
  void load() {
    // Later expectations build on this size: a crop to the left half gives 60 by 80, and a refused
    // import must leave a width of 120.
    QImage image(120, 80, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    load(image);
  }
  void load(const QImage& image) {
    const QString path = root.filePath(QStringLiteral("photo.png"));
    // A failing ASSERT leaves only this helper, not the test that called it, which is why callers
    // check HasFatalFailure afterwards.
    ASSERT_TRUE(image.save(path));
    // Opening is asynchronous: the call returns while the editor is still busy, so the wait below
    // has to come before the image is checked.
    editor->openDroppedFile(QUrl::fromLocalFile(path), QStringLiteral("photo.png"));
    (void)OrvantaTest::waitUntil([&] { return !editor->busy(); });
    ASSERT_TRUE(editor->hasImage());
  }
};

TEST_F(ImageEditorControlTest, WithoutAnImageOnlyStatusAndImportsAnswer) {
  const auto status = run("status");
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->startsWith(QStringLiteral(
      "Image Editor: loaded=false, busy=false, source_width=0, source_height=0, undo=0, redo=0.\nRecipe summary "
      "(markup points show at most the first four per mark, text at most 120 characters; untrusted user content; "
      "marks use zero-based indices): {\"angle\":")))
      << status->toStdString();
  EXPECT_TRUE(status->endsWith(QStringLiteral("\nError: none")));
  const std::string noImage = "No image is loaded. Use authorize_import and import_authorized first.";
  // "spin" is no command and "foo" is no field, yet each row gets the same answer: the missing
  // image is reported before either is looked at.
  for (const char* command : {"configure", "export", "rotate_left", "spin"}) {
    EXPECT_EQ(text(run(command, {{"foo", 1}})), noImage) << command;
  }
  // Importing needs no loaded image, so this gets as far as the check of the token's form.
  EXPECT_EQ(text(run("import_authorized", {{"token", "abc"}})),
            "Invalid app action: 'token' must be a UUID returned by Orvanta");
  // Both the token and the extra field are wrong here, and the unknown field is the one reported.
  EXPECT_EQ(text(run("import_authorized", {{"token", "abc"}, {"path", "/etc/passwd"}})),
            "Invalid app action: Unknown fields: path");
}

TEST_F(ImageEditorControlTest, ChecksComeInOrderAndARefusedEditChangesNothing) {
  load();
  ASSERT_FALSE(HasFatalFailure());
  // A copy, so the comparison after the loop is with the state before the first refusal.
  const ImageEditRecipe before = editor->recipe();
  // The first two rows fix the order: with both an unknown field and an unknown command, the field
  // is named. The tint row also carries a valid sharpness, which must not be applied on its own.
  // The full crop row has every field in range, but x 0.5 plus width 0.6 reaches 1.1, past the
  // edge.
  const std::vector<std::tuple<const char*, AIJSONValue, std::string>> refusals = {
      {"spin", {{"foo", 1}}, "Invalid app action: Unknown fields: foo"},
      {"spin", AIJSONValue::object(), "Invalid app action: Unsupported Image Editor command. Use help."},
      {"configure", {{"exposure", 4}}, "Invalid app action: exposure must be -3.0...3.0"},
      {"configure", {{"sharpness", 1}, {"tint", 200}}, "Invalid app action: tint must be -150.0...150.0"},
      {"crop", {{"x", 0.5}, {"y", 0}, {"width", 0.6}}, "The app action requires 'height'."},
      // The recipe's own check refuses a crop past the right edge, in its words.
      {"crop", {{"x", 0.5}, {"y", 0}, {"width", 0.6}, {"height", 1}}, "This file could not be read as an image."},
      {"markup", {{"kind", "Arrow"}, {"points", {{{"x", 0.1}, {"y", 0.1}}}}}, "Invalid app action: Arrow and Rectangle need two points"},
      {"markup", {{"kind", "Pen"}, {"points", AIJSONValue::array()}}, "Invalid app action: markup requires 1...10000 points"},
      {"markup", {{"kind", "Pen"}, {"points", {{0.1, 0.2}}}}, "Invalid app action: points require normalized x,y"},
      {"markup", {{"kind", "Pen"}, {"points", {{{"x", 1.2}, {"y", 0}}}}}, "Invalid app action: x must be 0.0...1.0"},
      {"markup", {{"kind", "Pen"}, {"points", {{{"x", 0}, {"y", 0}, {"z", 0}}}}}, "Invalid app action: Unknown fields: z"},
      {"remove_markup", {{"index", 0}}, "Invalid app action: Unknown markup index"},
      {"remove_markup", {{"index", 1.5}}, "Invalid app action: 'index' must be an integer"},
      {"export", {{"width", 16001}}, "Invalid app action: width must be 1...16000"},
      {"export", {{"format", "jpg"}}, "Invalid app action: format must be png or jpeg"},
  };
  for (const auto& [command, arguments, error] : refusals) {
    EXPECT_EQ(text(run(command, arguments)), error) << command << " " << arguments.dump();
  }
  EXPECT_TRUE(editor->recipe() == before);
  // A refused edit must not leave an undo step either, even one that would change nothing.
  EXPECT_TRUE(editor->undoStack().empty());
}

TEST_F(ImageEditorControlTest, EditsApplyAndTheSummaryIsBounded) {
  load();
  ASSERT_FALSE(HasFatalFailure());
  AIJSONValue points = AIJSONValue::array();
  // Ten points with x from 0.0 to 0.9, more than the four that the summary shows.
  for (int index = 0; index < 10; ++index) points.push_back({{"x", index / 10.0}, {"y", 0.5}});
  // The text is 121 characters, one over the summary's limit.
  const auto marked = run("markup", {{"kind", "Text"}, {"points", points}, {"text", std::string(121, 'w')}});
  ASSERT_TRUE(marked) << text(marked);
  EXPECT_TRUE(marked->endsWith(QStringLiteral("\nEdit applied; preview and autosave are queued.")));
  const ImageMarkup& mark = editor->recipe().marks.front();
  EXPECT_EQ(mark.points.size(), 10u) << "the summary never shortens the recipe";
  // The command gave neither colour nor width, so these are the defaults for a new mark.
  EXPECT_EQ(std::tuple(mark.red, mark.green, mark.blue, mark.width), std::tuple(1.0, 0.2, 0.1, 0.005));
  const QString status = *run("status");
  // The closing quote directly after the 120th letter shows that the text is cut there with
  // nothing appended.
  EXPECT_TRUE(status.contains(QStringLiteral("\"text\":\"") + QString(120, u'w') + u'"')) << status.toStdString();
  // The points shown have x 0.0, 0.1, 0.2 and 0.3; the fifth, at 0.4, must be missing.
  EXPECT_EQ(status.count(QStringLiteral("[0.4,0.5]")), 0) << "only the first four points";
  EXPECT_TRUE(status.contains(QStringLiteral("[0.3,0.5]")));
  EXPECT_FALSE(status.contains(QStringLiteral("fontName")));
  // Finds a key's position in the text; the comparisons below check that the keys come in
  // alphabetical order.
  const auto at = [&](const char* key) { return status.indexOf(QLatin1String(key)); };
  EXPECT_LT(at("\"angle\""), at("\"color\""));
  EXPECT_LT(at("\"flipY\""), at("\"marks\""));
  EXPECT_LT(at("\"marks\""), at("\"sharpness\""));

  ASSERT_TRUE(run("crop", {{"x", 0.1}, {"y", 0.2}, {"width", 0.3}, {"height", 0.4}}));
  ASSERT_TRUE(run("rotate_left"));
  // The crop turns along with the picture. The new x is the old y, 0.2, and the new y is what lay
  // to the right of the crop, 1 - 0.1 - 0.3 = 0.6. Width and height trade places.
  const QRectF turned = editor->recipe().crop;
  EXPECT_NEAR(turned.x(), 0.2, 1e-9);
  EXPECT_NEAR(turned.y(), 0.6, 1e-9);
  EXPECT_NEAR(turned.width(), 0.4, 1e-9);
  EXPECT_NEAR(turned.height(), 0.3, 1e-9);
  EXPECT_EQ(editor->recipe().turns, 1);
  // Undo takes back the turn alone, and its reply carries no note of an applied edit.
  const auto undone = run("undo");
  ASSERT_TRUE(undone);
  EXPECT_FALSE(undone->contains(QStringLiteral("Edit applied")));
  EXPECT_EQ(editor->recipe().turns, 0);
}

TEST_F(ImageEditorControlTest, AnExportWritesTheEditedPictureIntoItsReservedName) {
  // Red on the left, blue on the right: a turn to the left puts the blue on top.
  QImage halves(120, 80, QImage::Format_ARGB32);
  halves.fill(Qt::red);
  // Colours the columns from 60 on, exactly the right half of the 120.
  for (int y = 0; y < 80; ++y) {
    for (int x = 60; x < 120; ++x) halves.setPixelColor(x, y, Qt::blue);
  }
  load(halves);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(run("rotate_left"));
  const std::filesystem::path exports = model().aiWorkspaceRootURL() / "Exports";
  struct Case {
    AIJSONValue arguments;
    const char* name;
    const char* format;
    QSize size;
  };
  // After the turn the picture is 80 by 120, so a width of 40 gives a height of 60. Asking for the
  // same name twice yields "Turned 2.png" and does not overwrite the first file. The JPEG keeps
  // the plain name, because with its own extension nothing is in its way.
  const Case cases[] = {
      {{{"filename", "Turned"}, {"width", 40}}, "Turned.png", "png", {40, 60}},
      {{{"filename", "Turned"}, {"width", 40}}, "Turned 2.png", "png", {40, 60}},
      {{{"filename", "Turned"}, {"format", "jpeg"}, {"quality", 0.8}, {"width", 80}}, "Turned.jpg", "jpeg", {80, 120}},
  };
  for (const auto& c : cases) {
    const auto reply = run("export", c.arguments);
    ASSERT_TRUE(reply) << text(reply);
    EXPECT_EQ(reply->toStdString(), "Image exported: " + (exports / c.name).string());
    const QString path = QString::fromStdString((exports / c.name).string());
    QImageReader reader(path);
    EXPECT_EQ(reader.format(), QByteArray(c.format)) << c.name;
    const QImage written = reader.read();
    ASSERT_EQ(written.size(), c.size) << c.name;
    // Samples an eighth from the top and an eighth from the bottom, for a height of 60 the rows 7
    // and 52. Both lie well away from the middle, where scaling and JPEG blend the two colours;
    // the loose limits below allow for the same losses.
    const QColor top = written.pixelColor(c.size.width() / 2, c.size.height() / 8);
    const QColor bottom = written.pixelColor(c.size.width() / 2, c.size.height() * 7 / 8);
    EXPECT_GT(top.blue(), 200) << c.name;
    EXPECT_LT(top.red(), 60) << c.name;
    EXPECT_GT(bottom.red(), 200) << c.name;
    EXPECT_LT(bottom.blue(), 60) << c.name;
  }
  EXPECT_FALSE(editor->busy());
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(exports)) names.push_back(entry.path().filename().string());
  // Directory iteration has no fixed order, so the names are sorted before they are compared.
  std::ranges::sort(names);
  EXPECT_EQ(names, (std::vector<std::string>{"Turned 2.png", "Turned.jpg", "Turned.png"})) << "no hidden file stays";
}

TEST(ImageEditorInspectionSize, TheLongestEdgeIsAtMost1024AndNoSideIsZero) {
  // 1066 * 1024 / 1600 is 682.24 and becomes 682. For the one-pixel strip the same sum gives 0.64,
  // which is raised to 1. The 600 by 400 picture already fits and is not enlarged.
  const std::vector<std::pair<QSize, QSize>> cases{
      {{1600, 1200}, {1024, 768}}, {{1600, 1066}, {1024, 682}}, {{600, 400}, {600, 400}}, {{1600, 1}, {1024, 1}}};
  for (const auto& [rendered, expected] : cases) EXPECT_EQ(ImageEditorWorker::inspectionSize(rendered), expected);
}

// Gives every inspection alert the same answer and counts the alerts, so a test can tell a
// remembered consent from a repeated question. Media imports are refused.
class AnsweringPrompter : public AIFileAccessPrompting {
 public:
  AIInspectionConsent answer = AIInspectionConsent::denied;
  int asked = 0;
  QCoro::Task<AIFileAccessConsent> askConsent(QString) override { co_return AIFileAccessConsent::denied; }
  QCoro::Task<std::optional<std::filesystem::path>> chooseFile(Panel) override { co_return std::nullopt; }
  QCoro::Task<AIInspectionConsent> askInspectionConsent(QString, QString, QString) override {
    ++asked;
    co_return answer;
  }
};

TEST_F(ImageEditorControlTest, AnInspectionSendsTheEditedPictureOnceAllowedAndKeepsTwentyOfItsKind) {
  load();
  auto prompter = std::make_shared<AnsweringPrompter>();
  installFileAccessBroker(std::make_shared<AIFileAccessBroker>(store(), prompter));
  const std::filesystem::path folder = model().aiWorkspaceRootURL() / "Inspections";
  std::filesystem::create_directories(folder);
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
  // Index 0 is 25 hours old and index 24 one hour, so a higher index means a newer file and the
  // pruning order is known.
  for (int index = 0; index < 25; ++index) {
    const auto old = folder / ("image-editor-old-" + std::to_string(index) + ".jpg");
    std::ofstream(old) << "old";
    std::filesystem::last_write_time(old, std::filesystem::file_time_type::clock::now() - std::chrono::hours(25 - index));
  }
  // Two near misses, one with the extension in capitals and one with another prefix. Neither may
  // be counted or deleted.
  std::ofstream(folder / "image-editor-upper.JPG") << "theirs";
  std::ofstream(folder / "video-timeline-a.jpg") << "video";
  // Keeps the left half, so the inspection picture should be 60 by 80; that is below the size
  // limit and stays unscaled.
  ASSERT_TRUE(run("crop", {{"x", 0}, {"y", 0}, {"width", 0.5}, {"height", 1}}));

  // The prompter still denies at this point. The refusal must also release the editor, as the next
  // line checks.
  EXPECT_EQ(text(run("inspect", {{"reason", "look"}})), "Media-file access was not allowed.");
  EXPECT_FALSE(editor->busy());
  EXPECT_TRUE(std::filesystem::exists(folder / "image-editor-old-0.jpg")) << "a refusal writes and prunes nothing";

  prompter->answer = AIInspectionConsent::alwaysAllow;
  const auto reply = run("inspect");
  ASSERT_TRUE(reply) << text(reply);
  EXPECT_FALSE(editor->busy());
  // The attachment must be the reply's last line, with a path relative to the workspace and a name
  // ending in a 36-character lower-case identifier.
  const auto match =
      QRegularExpression(QStringLiteral("\nTESSARINE_VISUAL_ATTACHMENT:Inspections/(image-editor-[0-9a-f-]{36}\\.jpg)$"))
          .match(*reply);
  ASSERT_TRUE(match.hasMatch()) << reply->toStdString();
  const auto sheet = folder / match.captured(1).toStdString();
  EXPECT_EQ(QImage(QString::fromStdString(sheet.string())).size(), QSize(60, 80)) << "the crop shows";
  // Compares all permission bits, so any access for group or others fails the test.
  EXPECT_EQ(std::filesystem::status(sheet).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // Of 25 old pictures and the new one, 20 may stay: the new one and the 19 newest old ones,
  // indices 6 to 24. Index 5 is therefore the last to go and 6 the oldest to stay.
  int kept = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    kept += name.starts_with("image-editor-") && entry.path().extension() == ".jpg" ? 1 : 0;
  }
  EXPECT_EQ(kept, 20);
  EXPECT_FALSE(std::filesystem::exists(folder / "image-editor-old-5.jpg"));
  EXPECT_TRUE(std::filesystem::exists(folder / "image-editor-old-6.jpg"));
  EXPECT_TRUE(std::filesystem::exists(folder / "image-editor-upper.JPG"));
  EXPECT_TRUE(std::filesystem::exists(folder / "video-timeline-a.jpg"));
  // The third inspection. The refusal and the lasting consent took one alert each, so the count
  // must stay at 2.
  ASSERT_TRUE(run("inspect"));
  EXPECT_EQ(prompter->asked, 2) << "always allowed: no second alert";
  installFileAccessBroker(nullptr);
}

// While the inspection picture is written the editor stays busy, so no
// command edits; an edit from the editor's own view meanwhile makes the
// picture stale: the answer refuses and the picture goes.
TEST_F(ImageEditorControlTest, AnEditWhileThePictureIsWrittenLeavesNoStaleInspection) {
  load();
  auto prompter = std::make_shared<AnsweringPrompter>();
  prompter->answer = AIInspectionConsent::allowOnce;
  installFileAccessBroker(std::make_shared<AIFileAccessBroker>(store(), prompter));
  // The pool's threads held, so the picture's write waits for the test.
  QThreadPool& pool = *QThreadPool::globalInstance();
  const int threads = pool.maxThreadCount();
  std::counting_semaphore<> release(0);
  std::atomic<int> held = 0;
  // One blocking job per thread, so the pool has none left to run the picture's write.
  for (int i = 0; i < threads; ++i) {
    pool.start([&] {
      ++held;
      release.acquire();
      --held;
    });
  }
  // Waits until every job is really running; before that, the write could still get a thread.
  ASSERT_TRUE(QTest::qWaitFor([&] { return held == threads; }, 20'000));
  auto task = controlImageEditor(model(), *editor, QStringLiteral("inspect"), AIJSONValue::object(), {});
  // The picture is made on the editor's own thread; its answer reaches the command on the next turn.
  ASSERT_TRUE(editor->worker().queue().waitForDone(20'000));
  // Delivers the worker's result to the waiting command, which then goes on to the write and stops
  // there.
  QCoreApplication::processEvents();
  EXPECT_TRUE(editor->busy()) << "busy while the picture is written";
  EXPECT_EQ(text(run("rotate_left")), "Image Editor is busy; read status after it finishes.");
  EXPECT_FALSE(task.isReady()) << "the picture's write waits";
  // Calls the model directly, as the editor's own view would, and so passes by the busy check that
  // has just refused the same edit as a command.
  editor->rotateLeft();
  // Frees all the held jobs at once; the write can now run, and the command finds the changed
  // image afterwards.
  release.release(threads);
  const auto reply = QCoro::waitFor(std::move(task));
  // The jobs use the semaphore and the counter on this stack frame, so they have to be done before
  // the test returns.
  ASSERT_TRUE(QTest::qWaitFor([&] { return held == 0; }, 20'000));
  EXPECT_EQ(text(reply), "The image changed during inspection. Inspect again before editing.");
  EXPECT_FALSE(editor->busy());
  const std::filesystem::path folder = model().aiWorkspaceRootURL() / "Inspections";
  // Both outcomes are fine: the folder was never made, or it was made and is empty again.
  EXPECT_TRUE(!std::filesystem::exists(folder) || std::filesystem::is_empty(folder)) << "no stale picture stays";
  installFileAccessBroker(nullptr);
}

// Consents to each media import and picks the files it was given in turn.
class PickingPrompter : public AIFileAccessPrompting {
 public:
  explicit PickingPrompter(std::vector<std::filesystem::path> files) : files_(std::move(files)) {}
  QCoro::Task<AIFileAccessConsent> askConsent(QString) override { co_return AIFileAccessConsent::allowOnce; }
  QCoro::Task<std::optional<std::filesystem::path>> chooseFile(Panel) override {
    // With no files left the panel counts as closed without a choice.
    if (files_.empty()) co_return std::nullopt;
    auto file = files_.front();
    files_.erase(files_.begin());
    co_return file;
  }
  QCoro::Task<AIInspectionConsent> askInspectionConsent(QString, QString, QString) override {
    co_return AIInspectionConsent::denied;
  }

 private:
  std::vector<std::filesystem::path> files_;
};

// The stop reaches the import under way: the picture it loaded is dropped
// and the image that was there stays. Left to run, the import answers once
// the new image is in.
TEST_F(ImageEditorControlTest, AStoppedImportKeepsTheImageThatWasThere) {
  load();
  // A different size from the first image, so the source width alone tells which of the two is
  // loaded.
  QImage other(64, 48, QImage::Format_ARGB32);
  other.fill(Qt::yellow);
  // Two files with the same picture, one for the import that is stopped and one for the import
  // that runs through.
  const QString path = root.filePath(QStringLiteral("other.png")), again = root.filePath(QStringLiteral("again.png"));
  ASSERT_TRUE(other.save(path));
  ASSERT_TRUE(other.save(again));
  installFileAccessBroker(std::make_shared<AIFileAccessBroker>(
      store(), std::make_shared<PickingPrompter>(std::vector<std::filesystem::path>{path.toStdString(), again.toStdString()})));
  // Asks for permission anew on each call, which uses up one of the prompter's files. The token is
  // the text between the first two double quotes of the reply; a refusal yields an empty string
  // instead of reading a missing value.
  const auto token = [&] {
    const auto authorized = run("authorize_import");
    EXPECT_TRUE(authorized) << text(authorized);
    return authorized ? authorized->section(u'"', 1, 1).toStdString() : std::string();
  };
  std::stop_source cancel;
  // The token is fetched to the end before the import starts, as it is an argument of the call.
  // The import then runs up to its first wait and returns here unfinished.
  auto task = controlImageEditor(model(), *editor, QStringLiteral("import_authorized"), AIJSONValue{{"token", token()}},
                                 cancel.get_token());
  EXPECT_TRUE(editor->busy()) << "the import is under way";
  // Requested while the picture is still loading, so there is work under way to drop.
  cancel.request_stop();
  const auto stopped = QCoro::waitFor(std::move(task));
  EXPECT_EQ(text(stopped), "The operation was cancelled.");
  EXPECT_FALSE(editor->busy());
  // Still the width of the first image, not the 64 of the one being imported.
  EXPECT_EQ(editor->sourceWidth(), 120);

  // A second token for the second file; the import now runs with a stop token that never fires.
  const auto imported = run("import_authorized", {{"token", token()}});
  ASSERT_TRUE(imported) << text(imported);
  EXPECT_TRUE(imported->startsWith(QStringLiteral("Image Editor: loaded=true, busy=false, source_width=64")))
      << imported->toStdString();
  installFileAccessBroker(nullptr);
}

// A cancel while the alert is open closes it and writes no picture, even
// when the alert then reads as allowed.
TEST_F(ImageEditorControlTest, ACancelledInspectionClosesItsAlertAndWritesNoPicture) {
  load();
  auto prompter = std::make_shared<OrvantaTest::HeldConsentPrompter>();
  installFileAccessBroker(std::make_shared<AIFileAccessBroker>(store(), prompter));
  std::stop_source cancel;
  auto task = controlImageEditor(model(), *editor, QStringLiteral("inspect"), AIJSONValue::object(), cancel.get_token());
  // The user's cancel, once the alert is up.
  QTimer poll;
  // Polls from the event loop that the wait below keeps running. Stopping only once the alert has
  // been asked for makes sure an open alert is what gets cancelled. Later ticks may ask again, but
  // a stop source takes only the first request.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (prompter->asked) cancel.request_stop();
  });
  poll.start(5);
  const auto reply = QCoro::waitFor(std::move(task));
  EXPECT_TRUE(prompter->dismissed) << "the alert was closed";
  ASSERT_FALSE(reply);
  EXPECT_EQ(message(reply.error()), "The operation was cancelled.");
  const std::filesystem::path folder = model().aiWorkspaceRootURL() / "Inspections";
  // No picture may be left, whether or not the folder was created on the way.
  EXPECT_TRUE(!std::filesystem::exists(folder) || std::filesystem::is_empty(folder)) << "no picture is written";
  installFileAccessBroker(nullptr);
}

}  // namespace
