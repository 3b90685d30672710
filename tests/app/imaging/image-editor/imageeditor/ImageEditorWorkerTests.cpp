/*
 * Tests the worker that opens, keeps, renders and exports images, using real files in a temporary
 * directory. Opening an image can keep a copy of it and a session file in the working folder, from
 * which a later worker restores the edit. Exports go to a separate user folder and must not touch
 * the source, the working folder or a file they were not meant to replace. Many tests therefore
 * check after a refusal that what was on disk is still there unchanged. The last ones look at the
 * pixels and sizes a render gives.
 */
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>

#include "app/imaging/image-editor/ImageEditorWorker.h"
#include "core/JSONWriter.h"

namespace {

using Orvanta::ImageEditorFailure;
using Orvanta::ImageEditorWorker;
using Orvanta::ImageEditRecipe;

// Writes a picture of one colour and returns its path, so the call can stand directly inside
// worker.open.
QString writeImage(const QString& path, QSize size, QColor color, const char* format = "png") {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(color);
  EXPECT_TRUE(image.save(path, format));
  return path;
}

// A PNG padded after its end chunk to exactly `bytes`; readers stop at IEND.
QString paddedPNG(const QString& path, qint64 bytes) {
  writeImage(path, {4, 4}, Qt::red);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadWrite));
  EXPECT_TRUE(file.resize(bytes));
  return path;
}

std::optional<ImageEditorFailure> failureOf(const Orvanta::ImageEditorError& error) { return error.failure; }

// Lists leftover temporary files of an export. QDir::Hidden is needed because their names begin
// with a dot.
QStringList hiddenExportFiles(const QString& folder) {
  return QDir(folder).entryList({QStringLiteral(".tessarine-*")}, QDir::Files | QDir::Hidden);
}

class ImageEditorWorkerTest : public ::testing::Test {
 protected:
  QTemporaryDir root;
  QString work = root.filePath(QStringLiteral("ImageEditor"));
  QString user = root.filePath(QStringLiteral("user"));
  // Creates only the user folder. The working folder is left out, as one test needs its name free
  // for a link.
  void SetUp() override { ASSERT_TRUE(QDir().mkpath(user)); }
  QString userFile(const QString& name) const { return user + QLatin1Char('/') + name; }
  QString sessionFile() const { return work + QStringLiteral("/session.json"); }
};

// Both limits include their last value: 100,000,000 bytes and 8000 × 5000 = 40,000,000 pixels
// open, while one byte or one column more is refused as too large.
TEST_F(ImageEditorWorkerTest, FileAndPixelLimits) {
  ImageEditorWorker worker(work);
  EXPECT_TRUE(worker.open(paddedPNG(userFile("exact.png"), 100'000'000), true));
  const auto over = worker.open(paddedPNG(userFile("over.png"), 100'000'001), true);
  ASSERT_FALSE(over);
  EXPECT_EQ(failureOf(over.error()), ImageEditorFailure::tooLarge);
  QFile::remove(userFile("exact.png"));
  QFile::remove(userFile("over.png"));

  // One byte per pixel keeps these pictures at about 40 MB in memory instead of 160.
  QImage wide(8001, 5000, QImage::Format_Grayscale8);
  wide.fill(0);
  ASSERT_TRUE(wide.save(userFile("wide.png")));
  const auto refused = worker.open(userFile("wide.png"), true);
  ASSERT_FALSE(refused);
  EXPECT_EQ(failureOf(refused.error()), ImageEditorFailure::tooLarge);
  QImage limit(8000, 5000, QImage::Format_Grayscale8);
  limit.fill(0);
  ASSERT_TRUE(limit.save(userFile("limit.png")));
  const auto accepted = worker.open(userFile("limit.png"), true);
  ASSERT_TRUE(accepted);
  EXPECT_EQ(accepted->width, 8000);
  // The longer side of the thumbnail is brought down to 1600, here 1600 × 1000.
  EXPECT_EQ(std::max(accepted->thumbnail.width(), accepted->thumbnail.height()), 1600);

  QFile text(userFile("note.png"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("not a picture");
  text.close();
  const auto unreadable = worker.open(userFile("note.png"), true);
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(failureOf(unreadable.error()), ImageEditorFailure::invalid);
  // The previous image stays open with its one kept copy.
  EXPECT_TRUE(worker.renderPreview(ImageEditRecipe::neutral()));
  // The two files are the copy of limit.png and its session. The refused files left nothing
  // behind, and the copies of earlier images are gone.
  EXPECT_EQ(QDir(work).entryList(QDir::Files).size(), 2);
}

// A JPEG cut off in its scan decodes with grey rows and a mere warning: it
// is refused, baseline or progressive; data after a whole image is not.
TEST_F(ImageEditorWorkerTest, AJPEGCutShortIsRefused) {
  QImage picture(320, 240, QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y) {
    // The blue channel changes from pixel to pixel, which gives the scan plenty of data, so
    // cutting off a third of the file lands inside it.
    for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
  }
  QByteArray whole;
  QBuffer buffer(&whole);
  ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
  QImageWriter writer(&buffer, "jpg");
  writer.setProgressiveScanWrite(true);
  ASSERT_TRUE(writer.write(picture));
  // The file is closed when the lambda returns, so the worker finds all bytes written.
  const auto write = [&](const char* name, const QByteArray& bytes) {
    QFile file(userFile(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
  };
  ImageEditorWorker worker(work);
  EXPECT_TRUE(worker.open(write("whole.jpg", whole), true));
  EXPECT_TRUE(worker.open(write("trailer.jpg", whole + QByteArray(4096, '\xDA')), true));
  const auto cut = worker.open(write("cut.jpg", whole.left(whole.size() * 2 / 3)), true);
  ASSERT_FALSE(cut);
  EXPECT_EQ(failureOf(cut.error()), ImageEditorFailure::invalid);
}

TEST_F(ImageEditorWorkerTest, OrientationSixOpensUpright) {
  if (QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty()) {
    if (qEnvironmentVariableIsSet("CI")) FAIL() << "exiftool is missing";
    GTEST_SKIP() << "exiftool is missing";
  }
  const QString path = writeImage(userFile("turned.jpg"), {400, 300}, Qt::blue, "jpg");
  // The # makes exiftool take 6 as the raw value instead of a description. Orientation 6 means the
  // stored pixels need a quarter turn for display, so 400 × 300 has to open as 300 × 400.
  ASSERT_EQ(QProcess::execute(QStringLiteral("exiftool"),
                              {QStringLiteral("-overwrite_original"), QStringLiteral("-Orientation#=6"), path}),
            0);
  ImageEditorWorker worker(work);
  const auto load = worker.open(path, true);
  ASSERT_TRUE(load);
  EXPECT_EQ(load->width, 300);
  EXPECT_EQ(load->height, 400);
  EXPECT_EQ(load->thumbnail.size(), QSize(300, 400));
}

// A two-colour palette PNG reads as a one-bit image; its thumbnail keeps
// both colours where they lie, whether it is scaled down or kept at its size.
TEST_F(ImageEditorWorkerTest, ATwoColourPaletteKeepsItsColours) {
  const QRgb left = qRgb(200, 40, 30), right = qRgb(20, 60, 210);
  // The first size is scaled to 1600 × 500 and the second stays as it is, which covers both ways
  // to a thumbnail.
  for (const QSize size : {QSize(3200, 1000), QSize(320, 100)}) {
    QImage picture(size, QImage::Format_Mono);
    picture.setColorTable({left, right});
    for (int y = 0; y < size.height(); ++y) {
      for (int x = 0; x < size.width(); ++x) picture.setPixel(x, y, x < size.width() / 2 ? 0 : 1);
    }
    const QString path = userFile(QStringLiteral("palette-%1.png").arg(size.width()));
    ASSERT_TRUE(picture.save(path));
    // Makes sure Qt really reads the file as a one-bit image; otherwise the test would pass
    // without reaching the case it is for.
    ASSERT_EQ(QImage(path).format(), QImage::Format_Mono);
    ImageEditorWorker worker(work);
    const auto load = worker.open(path, true);
    ASSERT_TRUE(load);
    const QSize expected = size.width() > 1600 ? QSize(1600, 500) : size;
    ASSERT_EQ(load->thumbnail.size(), expected);
    const int w = expected.width(), h = expected.height();
    // Samples at a quarter and three quarters of the width, well away from the border in the
    // middle where scaling mixes the two colours.
    for (const auto& [x, colour] : {std::pair{w / 4, left}, std::pair{w * 3 / 4, right}}) {
      const QRgb seen = load->thumbnail.pixel(x, h / 2);
      EXPECT_NEAR(qRed(seen), qRed(colour), 2) << w << " at " << x;
      EXPECT_NEAR(qGreen(seen), qGreen(colour), 2) << w << " at " << x;
      EXPECT_NEAR(qBlue(seen), qBlue(colour), 2) << w << " at " << x;
    }
  }
}

TEST_F(ImageEditorWorkerTest, ImportReplacesTheSessionAndClearEmptiesTheFolder) {
  ImageEditorWorker worker(work);
  ASSERT_TRUE(worker.open(writeImage(userFile("a.png"), {20, 10}, Qt::red), true));
  ImageEditRecipe edited = ImageEditRecipe::neutral();
  edited.exposure = 1;
  ASSERT_TRUE(worker.saveSession(edited));
  // Opening b.png replaces the copy of a.png and also its session, so the exposure of 1 saved
  // above must not come back with the new picture.
  ASSERT_TRUE(worker.open(writeImage(userFile("b.png"), {10, 20}, Qt::green), true));
  const QStringList kept = QDir(work).entryList(QDir::Files);
  ASSERT_EQ(kept.size(), 2);
  const auto restored = worker.restoreSession();
  ASSERT_TRUE(restored);
  EXPECT_EQ(restored->recipe, ImageEditRecipe::neutral());
  EXPECT_EQ(restored->load.width, 10);
  EXPECT_EQ(restored->originalPath, userFile("b.png"));

  ImageEditRecipe broken = ImageEditRecipe::neutral();
  // Only 0 to 3 are valid turns. The save has to fail before it touches the file, which the
  // comparison of bytes below checks.
  broken.turns = 7;
  const QByteArray before = [&] { QFile f(sessionFile()); f.open(QIODevice::ReadOnly); return f.readAll(); }();
  EXPECT_FALSE(worker.saveSession(broken));
  QFile after(sessionFile());
  ASSERT_TRUE(after.open(QIODevice::ReadOnly));
  EXPECT_EQ(after.readAll(), before);

  ASSERT_TRUE(worker.clear());
  EXPECT_TRUE(QDir(work).entryList(QDir::Files).isEmpty());
  // Clearing an already empty folder succeeds.
  EXPECT_TRUE(worker.clear());
  // With no image open there is nothing to keep: the save reports success and writes no file.
  EXPECT_TRUE(worker.saveSession(ImageEditRecipe::neutral()));
  EXPECT_FALSE(QFile::exists(sessionFile()));
}

// The kept copy and the session beside it are owner-only like the exports,
// whatever the umask and the mode of the file they came from.
TEST_F(ImageEditorWorkerTest, TheKeptCopyIsOwnerOnly) {
  const QString source = writeImage(userFile("open.png"), {8, 8}, Qt::blue);
  ASSERT_EQ(::chmod(QFile::encodeName(source).constData(), 0644), 0);
  ImageEditorWorker worker(work);
  // The umask belongs to the whole process. The results go into a bool because a failing ASSERT
  // here would leave the test with the mask still at 0.
  const mode_t previousMask = ::umask(0);
  const bool opened = bool(worker.open(source, true)) && bool(worker.saveSession(ImageEditRecipe::neutral()));
  ::umask(previousMask);
  ASSERT_TRUE(opened);
  const QStringList kept = QDir(work).entryList(QDir::Files);
  ASSERT_EQ(kept.size(), 2);
  for (const QString& name : kept) {
    struct stat status {};
    // lstat looks at the entry itself, so a link would not pass with the mode of its target.
    ASSERT_EQ(::lstat(QFile::encodeName(work + QLatin1Char('/') + name).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u) << name.toStdString();
  }
  const auto restored = worker.restoreSession();
  ASSERT_TRUE(restored);
  EXPECT_EQ(restored->load.width, 8);
}

// The working folder replaced by a link to someone else's: their session is
// not restored, nothing is written or cleared there, and the editor says why.
TEST_F(ImageEditorWorkerTest, ALinkInPlaceOfTheWorkingFolderIsNeverFollowed) {
  const QString theirs = root.filePath(QStringLiteral("theirs"));
  {
    ImageEditorWorker owner(theirs);
    // Leaves a complete, valid session behind the link, so a restore that followed it would
    // succeed.
    ASSERT_TRUE(owner.open(writeImage(userFile("theirs.png"), {8, 8}, Qt::blue), true));
  }
  const QStringList before = QDir(theirs).entryList(QDir::Files);
  ASSERT_EQ(before.size(), 2);
  ASSERT_TRUE(QFile::link(theirs, work));
  const QString refusal =
      QStringLiteral("The image editor's folder is a symbolic link, so nothing is read or saved there.");

  ImageEditorWorker worker(work);
  const auto restored = worker.restoreSession();
  ASSERT_FALSE(restored);
  EXPECT_EQ(restored.error().text(), refusal);
  const auto opened = worker.open(writeImage(userFile("mine.png"), {8, 8}, Qt::red), true);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().text(), refusal);
  // With false as second argument the open does without the folder and succeeds. It is needed here
  // because saveSession reports success when no image is open, which would hide the refusal.
  ASSERT_TRUE(worker.open(userFile("mine.png"), false));
  const auto saved = worker.saveSession(ImageEditRecipe::neutral());
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().text(), refusal);
  const auto cleared = worker.clear();
  ASSERT_FALSE(cleared);
  EXPECT_EQ(cleared.error().text(), refusal);
  // The same two names as before: nothing was added by the open and the save, or removed by clear.
  EXPECT_EQ(QDir(theirs).entryList(QDir::Files), before);
}

// Takes a valid session and damages one thing at a time, so each refusal has a single cause.
TEST_F(ImageEditorWorkerTest, DamagedSessionsAreRefusedAndKept) {
  {
    ImageEditorWorker worker(work);
    // The third argument is false, and the session then records no path of the original, as the
    // check for "original" shows.
    ASSERT_TRUE(worker.open(writeImage(userFile("a.png"), {20, 10}, Qt::red), true, false));
  }
  QFile session(sessionFile());
  ASSERT_TRUE(session.open(QIODevice::ReadOnly));
  auto json = *KestrelwoodCore::parseJSON(session.readAll().toStdString());
  session.close();
  EXPECT_FALSE(json.contains("original"));
  const std::string keptName = json["source"];

  // The lambda returns nothing because ASSERT_TRUE needs a void function; a failure leaves only
  // the lambda.
  auto writeSession = [&](const std::string& bytes) {
    QFile file(sessionFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes.data(), qint64(bytes.size()));
  };
  struct Case {
    const char* name;
    std::function<std::string()> bytes;
    // Empty where the error carries no ImageEditorFailure. Keys missing from the recipe give such
    // an error, while a recipe that reads but breaks a rule gives invalid.
    std::optional<ImageEditorFailure> failure;
  };
  const Case cases[] = {
      {"2,000,001 bytes",
       [&] {
         std::string text = *KestrelwoodCore::writeJSON(json);
         // Padding with spaces leaves the JSON valid, so only the size can be the reason for the
         // refusal.
         text.resize(2'000'001, ' ');
         return text;
       },
       ImageEditorFailure::tooLarge},
      {"../x as source", [&] { auto j = json; j["source"] = "../x"; return *KestrelwoodCore::writeJSON(j); },
       ImageEditorFailure::invalid},
      {"turns 7", [&] { auto j = json; j["recipe"]["turns"] = 7; return *KestrelwoodCore::writeJSON(j); },
       ImageEditorFailure::invalid},
      {"no marks", [&] { auto j = json; j["recipe"].erase("marks"); return *KestrelwoodCore::writeJSON(j); },
       std::nullopt},
  };
  for (const auto& c : cases) {
    const std::string bytes = c.bytes();
    writeSession(bytes);
    // A new worker for each case knows nothing but what is on disk.
    ImageEditorWorker worker(work);
    const auto restored = worker.restoreSession();
    ASSERT_FALSE(restored) << c.name;
    EXPECT_EQ(failureOf(restored.error()), c.failure) << c.name;
    // The damaged file keeps its size, so a failed restore neither deletes nor overwrites it.
    EXPECT_EQ(QFileInfo(sessionFile()).size(), qint64(bytes.size())) << c.name;
  }

  // A link planted in place of the kept copy is never followed.
  writeSession(*KestrelwoodCore::writeJSON(json));
  const QString kept = work + QLatin1Char('/') + QString::fromStdString(keptName);
  ASSERT_TRUE(QFile::remove(kept));
  // The link leads to a readable PNG under the expected name, so opening it by path would have
  // worked.
  ASSERT_TRUE(QFile::link(writeImage(userFile("elsewhere.png"), {5, 5}, Qt::blue), kept));
  ImageEditorWorker worker(work);
  EXPECT_FALSE(worker.restoreSession());
}

TEST_F(ImageEditorWorkerTest, ExportProtectsFilesAndLeavesNoTemporary) {
  ImageEditorWorker worker(work);
  const QString source = writeImage(userFile("photo.png"), {400, 300}, Qt::red);
  ASSERT_TRUE(worker.open(source, true));
  const auto neutral = ImageEditRecipe::neutral();
  const auto replace = Orvanta::ImageEditorExistingFile::replace;

  // Replacing is allowed here, yet the source still may not be the target. The next lines try the
  // same through a link to it, and then the working folder, directly and through a link.
  const auto ontoSource = worker.exportImage(neutral, source, 100, false, 0.9, replace);
  ASSERT_FALSE(ontoSource);
  EXPECT_EQ(failureOf(ontoSource.error()), ImageEditorFailure::invalid);
  ASSERT_TRUE(QFile::link(source, userFile("alias.png")));
  EXPECT_FALSE(worker.exportImage(neutral, userFile("alias.png"), 100, false, 0.9, replace));
  EXPECT_FALSE(worker.exportImage(neutral, work + QStringLiteral("/out.png"), 100, false, 0.9, replace));
  ASSERT_TRUE(QFile::link(work, userFile("work-link")));
  EXPECT_FALSE(worker.exportImage(neutral, userFile("work-link/out.png"), 100, false, 0.9, replace));
  // Each export above was 100 wide, so a source still at 400 × 300 was not overwritten.
  EXPECT_EQ(QImage(source).size(), QSize(400, 300));

  // One below the smallest and one above the largest width; both come back as tooLarge, also the
  // zero.
  for (const int width : {0, 16'001}) {
    const auto refused = worker.exportImage(neutral, userFile("w.png"), width, false, 0.9, replace);
    ASSERT_FALSE(refused);
    EXPECT_EQ(failureOf(refused.error()), ImageEditorFailure::tooLarge);
  }
  // The width alone is allowed, but 400 × 300 scaled to 8000 is 6000 high, which is over the pixel
  // limit.
  EXPECT_FALSE(worker.exportImage(neutral, userFile("big.png"), 8000, false, 0.9, replace));  // 48 MP
  EXPECT_FALSE(QFile::exists(userFile("w.png")));

  const QString out = userFile("out.png");
  ASSERT_TRUE(worker.exportImage(neutral, out, 200, false, 0.9, replace));
  EXPECT_EQ(QImage(out).size(), QSize(200, 150));
  // In this mode an existing file makes the export fail, and the picture keeps its 200 × 150
  // pixels.
  const auto kept = worker.exportImage(neutral, out, 100, false, 0.9, Orvanta::ImageEditorExistingFile::refuse);
  EXPECT_FALSE(kept);
  EXPECT_EQ(QImage(out).size(), QSize(200, 150));
  ASSERT_TRUE(worker.exportImage(neutral, out, 100, false, 0.9, replace));
  EXPECT_EQ(QImage(out).size(), QSize(100, 75));
  EXPECT_TRUE(hiddenExportFiles(user).isEmpty());

  // A reservation is replaced only while it is the same empty file; a file
  // put in its place, or none, stays as it is.
  const auto reserved = Orvanta::ImageEditorExistingFile::reserved;
  // Device and inode together name one file, whatever its path, so a file swapped in under the
  // same name is told apart.
  const auto identity = [](const QString& path) {
    struct stat status {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return Orvanta::ImageEditorReservation{status.st_dev, status.st_ino};
  };
  const QString slot = userFile("slot.png");
  // The temporary QFile creates the empty file and closes it at the end of the statement.
  ASSERT_TRUE(QFile(slot).open(QIODevice::WriteOnly));
  const auto slotIdentity = identity(slot);
  // Passes the identity of another file, as if the slot had been replaced since it was reserved.
  // The slot has to stay empty.
  EXPECT_FALSE(worker.exportImage(neutral, slot, 100, false, 0.9, reserved, identity(out)));
  EXPECT_EQ(QFileInfo(slot).size(), 0);
  ASSERT_TRUE(worker.exportImage(neutral, slot, 100, false, 0.9, reserved, slotIdentity));
  EXPECT_EQ(QImage(slot).size(), QSize(100, 75));
  EXPECT_FALSE(worker.exportImage(neutral, slot, 50, false, 0.9, reserved, slotIdentity)) << "no longer empty";
  // A reservation whose file is gone is not made again.
  EXPECT_FALSE(worker.exportImage(neutral, userFile("gone.png"), 50, false, 0.9, reserved, slotIdentity));
  EXPECT_FALSE(QFile::exists(userFile("gone.png")));
  EXPECT_EQ(QImage(slot).size(), QSize(100, 75));
  EXPECT_TRUE(hiddenExportFiles(user).isEmpty());

  ASSERT_TRUE(worker.exportImage(neutral, userFile("q90.jpg"), 400, true, 0.9, replace));
  ASSERT_TRUE(worker.exportImage(neutral, userFile("q10.jpg"), 400, true, 0.1, replace));
  // Same picture and size, so only the quality can account for the difference.
  EXPECT_GT(QFileInfo(userFile("q90.jpg")).size(), QFileInfo(userFile("q10.jpg")).size());

  // Every export ends owner-only, whatever the umask: a new file, a replaced
  // one and a filled reservation alike.
  const mode_t previousMask = ::umask(0);
  const QString reservedSlot = userFile("reserved.png");
  const bool madeSlot = QFile(reservedSlot).open(QIODevice::WriteOnly);
  // The results are collected before any assertion, so that the umask is put back even if an
  // export fails.
  const bool exported = worker.exportImage(neutral, userFile("open.png"), 100, false, 0.9, replace) &&
                        worker.exportImage(neutral, out, 100, false, 0.9, replace) &&
                        worker.exportImage(neutral, userFile("open.jpg"), 100, true, 0.9, replace) &&
                        worker.exportImage(neutral, reservedSlot, 100, false, 0.9, reserved, identity(reservedSlot));
  ::umask(previousMask);
  ASSERT_TRUE(madeSlot && exported);
  for (const QString& path : {userFile("open.png"), out, userFile("open.jpg"), reservedSlot}) {
    struct stat status {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u) << path.toStdString();
  }
}

// Covers what a render does where the output is not simply the source: empty corners, turned
// pixels and sizes below one pixel.
TEST_F(ImageEditorWorkerTest, StraightenedCornersAndTurnedPixels) {
  ImageEditorWorker worker(work);
  ASSERT_TRUE(worker.open(writeImage(userFile("square.png"), {200, 200}, Qt::red), true));
  ImageEditRecipe straight = ImageEditRecipe::neutral();
  // Tilting by 10 degrees leaves the corners of the larger frame uncovered.
  straight.angle = 10;
  ASSERT_TRUE(worker.exportImage(straight, userFile("s.png"), 200, false, 0.9, Orvanta::ImageEditorExistingFile::replace));
  ASSERT_TRUE(worker.exportImage(straight, userFile("s.jpg"), 200, true, 0.9, Orvanta::ImageEditorExistingFile::replace));
  const QImage png(userFile("s.png")), jpg(userFile("s.jpg"));
  // PNG keeps the uncovered corner transparent. JPEG has no alpha channel, so there the corner has
  // to come out nearly white.
  EXPECT_EQ(qAlpha(png.pixel(1, 1)), 0);
  EXPECT_GT(qRed(png.pixel(100, 100)), 240);
  EXPECT_GT(qGray(jpg.pixel(1, 1)), 245);

  QImage source(40, 30, QImage::Format_RGBA8888_Premultiplied);
  source.fill(Qt::black);
  // One white pixel on black shows the direction of the turn, which the size alone cannot.
  source.setPixelColor(0, 0, Qt::white);  // top-left
  ImageEditRecipe turned = ImageEditRecipe::neutral();
  turned.turns = 1;
  const auto render = ImageEditorWorker::render(source, turned, 0, true, false);
  ASSERT_TRUE(render);
  // The width of 0 in this call does not shrink the picture: it comes out at its own size, 40 × 30
  // turned to 30 × 40.
  EXPECT_EQ(render->size(), QSize(30, 40));
  // A counter-clockwise turn takes the top-left corner to the bottom-left.
  EXPECT_EQ(render->pixelColor(0, 39), QColor(Qt::white));

  ImageEditRecipe thin = ImageEditRecipe::neutral();
  // 0.0005 of 1000 pixels is half a pixel, so no whole column is left and the render fails instead
  // of giving an empty image.
  thin.crop = QRectF(0, 0, 0.0005, 1);
  QImage wide(1000, 10, QImage::Format_RGBA8888_Premultiplied);
  wide.fill(Qt::gray);
  const auto failed = ImageEditorWorker::render(wide, thin, 0, true, false);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text(), QStringLiteral("The image could not be rendered or saved."));
  // With the fourth argument false, a width of 0 is raised to one pixel. Refusing 0 is done by
  // exportImage, as the test above shows, and not here.
  EXPECT_EQ(ImageEditorWorker::render(wide, ImageEditRecipe::neutral(), 0, false, false)->width(), 1);
}

// A crop whose width W / cw × cw rounds just below W still exports W wide.
TEST_F(ImageEditorWorkerTest, AnExportIsExactlyTheWidthAskedFor) {
  QImage source(1200, 800, QImage::Format_RGBA8888_Premultiplied);
  source.fill(Qt::gray);
  // Searches for a crop that triggers the rounding instead of fixing one, as it depends on the
  // last bits of the doubles.
  std::optional<std::pair<ImageEditRecipe, int>> awkward;
  for (int step = 1; step < 1000 && !awkward; ++step) {
    ImageEditRecipe cropped = ImageEditRecipe::neutral();
    // Widths run from 0.3005 to 0.7995; with the left edge at 0.05 the crop stays inside the
    // image.
    cropped.crop = QRectF(0.05, 0.1, 0.3 + step / 2000.0, 0.7);
    const double cw = cropped.geometry(1200, 800).crop.width();
    for (const int width : {400, 800, 1000})
      if (std::floor(cw * (double(width) / cw)) < width) awkward = std::pair(cropped, width);
  }
  // Without such a crop the checks below would prove nothing, so a search that finds none is a
  // failure.
  ASSERT_TRUE(awkward) << "no crop rounds short here";
  const auto& [recipe, width] = *awkward;
  const auto exported = ImageEditorWorker::render(source, recipe, width, false, false);
  ASSERT_TRUE(exported);
  EXPECT_EQ(exported->width(), width);
  const QRectF crop = recipe.geometry(1200, 800).crop;
  // The height follows from the crop's own proportions, rounded down but never below one pixel.
  EXPECT_EQ(exported->height(), std::max(1, int(std::floor(crop.height() * width / crop.width()))));
}

// The export's Lanczos scaling agrees with ImageMagick's.
TEST_F(ImageEditorWorkerTest, LanczosExportMatchesImageMagick) {
  if (QStandardPaths::findExecutable(QStringLiteral("compare")).isEmpty()) GTEST_SKIP() << "ImageMagick is missing";
  QImage pattern(640, 480, QImage::Format_RGB32);
  // Red and green are smooth ramps, and blue is a checkerboard of 16-pixel squares. The hard edges
  // are where scaling filters differ most.
  for (int y = 0; y < pattern.height(); ++y)
    for (int x = 0; x < pattern.width(); ++x)
      pattern.setPixel(x, y, qRgb((x * 255) / 639, (y * 255) / 479, ((x / 16 + y / 16) % 2) * 200));
  const QString source = userFile("pattern.png");
  ASSERT_TRUE(pattern.save(source));
  ImageEditorWorker worker(work);
  ASSERT_TRUE(worker.open(source, true));
  const QString ours = userFile("ours.png"), theirs = userFile("theirs.png");
  ASSERT_TRUE(worker.exportImage(ImageEditRecipe::neutral(), ours, 200, false, 0.9,
                                 Orvanta::ImageEditorExistingFile::replace));
  // The ! forces exactly 200 × 150, the size of our export, since compare needs both pictures to
  // be equally large.
  ASSERT_EQ(QProcess::execute(QStringLiteral("convert"), {source, QStringLiteral("-filter"), QStringLiteral("Lanczos"),
                                                          QStringLiteral("-resize"), QStringLiteral("200x150!"), theirs}),
            0);
  QProcess compare;
  compare.start(QStringLiteral("compare"), {QStringLiteral("-metric"), QStringLiteral("RMSE"), ours, theirs,
                                            QStringLiteral("null:")});
  // The exit code is left unchecked because compare returns 1 as soon as the pictures differ at
  // all. The null: target discards the difference image.
  ASSERT_TRUE(compare.waitForFinished(30'000));
  // "123.4 (0.00188)": the normalised error in brackets.
  const QString report = QString::fromLocal8Bit(compare.readAllStandardError());
  // Takes the text after the first opening bracket up to the closing one, "0.00188" in the
  // example, where 0 means equal and 1 the full range.
  const double normalised = report.section(QLatin1Char('('), 1).section(QLatin1Char(')'), 0, 0).toDouble();
  EXPECT_LT(normalised, 0.02) << report.toStdString();
}

}  // namespace
