/*
 * Tests the editor model from edits through history, preview and autosave to export. Renders are
 * delayed on a manual clock, worked on in the worker's queue and delivered through the event loop,
 * so a test has to advance the clock, wait for the queue and run events, in that order. The
 * fixture's helpers do this, and its temporary folder also lets one model continue the session of
 * another.
 */
#include <QCoreApplication>
#include <QDir>
#include <QBuffer>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/imaging/image-editor/ImageEditorModel.h"
#include "tests/app/support/ManualClock.h"
#include "app/support/EventWait.h"

namespace {

using Orvanta::ImageEditorModel;
using Orvanta::ImageEditRecipe;

bool settle(const std::function<bool()>& done) { return static_cast<bool>(OrvantaTest::waitUntil(done)); }

// The member order matters: work is initialised from root, so root has to be declared first.
class ImageEditorModelTest : public ::testing::Test {
 protected:
  QTemporaryDir root;
  QString work = root.filePath(QStringLiteral("ImageEditor"));
  std::shared_ptr<OrvantaTest::ManualClock> clock = std::make_shared<OrvantaTest::ManualClock>();

  QString picture(const QString& name, QSize size = {120, 80}) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    const QString path = root.filePath(name);
    EXPECT_TRUE(image.save(path));
    return path;
  }

  // Loads `path` and lets the first render and autosave run.
  void load(ImageEditorModel& model, const QString& path) {
    model.openDroppedFile(QUrl::fromLocalFile(path), QFileInfo(path).fileName());
    ASSERT_TRUE(settle([&] { return !model.busy(); }));
    ASSERT_TRUE(model.hasImage()) << model.error().value_or(QString()).toStdString();
    renderNow(model);
  }

  // Moves the clock past the render delay, then waits for a new preview or a changed generation.
  // The queue is drained and events are run last, so work that follows the preview is done before
  // the caller goes on.
  void renderNow(ImageEditorModel& model) {
    clock->advance(0.061);
    const qint64 g = model.generation();
    QSignalSpy previews(&model, &ImageEditorModel::previewChanged);
    settle([&] { return previews.count() > 0 || model.generation() != g; });
    model.worker().queue().waitForDone();
    QCoreApplication::processEvents();
  }
};

// An undo entry holds the recipe from before a gesture, not the one after it.
TEST_F(ImageEditorModelTest, HistoryStepsAndTheirLimit) {
  ImageEditorModel model(work, clock);
  // Four values within one gesture make a single undo step, from 0.4 straight back to 0.
  for (double v : {0.1, 0.2, 0.3, 0.4}) model.setAdjustment(v, &ImageEditRecipe::exposure);
  model.commitGesture();
  ASSERT_EQ(model.undoStack().size(), 1u);
  model.undo();
  EXPECT_EQ(model.recipe().exposure, 0);
  ASSERT_EQ(model.redoStack().size(), 1u);
  EXPECT_EQ(model.redoStack().back().exposure, 0.4);

  // Undo in the middle of a drag records the drag first, then undoes it.
  model.setAdjustment(1, &ImageEditRecipe::sharpness);
  model.undo();
  EXPECT_EQ(model.recipe().sharpness, 0);
  EXPECT_EQ(model.redoStack().back().sharpness, 1);

  // An edit that changes nothing keeps the redo stack.
  model.resetCrop();
  EXPECT_FALSE(model.redoStack().empty());

  // The 61 commits push the angles 0, 0.01 up to 0.60. The limit of 60 drops the oldest, so 0.01
  // is now in front. The first new edit also empties the redo stack.
  for (int i = 1; i <= 61; ++i) model.setAdjustment(i / 100.0, &ImageEditRecipe::angle), model.commitGesture();
  EXPECT_EQ(model.undoStack().size(), 60u);
  EXPECT_TRUE(model.redoStack().empty());
  EXPECT_EQ(model.undoStack().front().angle, 0.01);

  ImageEditorModel turns(work, clock);
  const QRectF start(0.1, 0.2, 0.3, 0.4);
  turns.applyRecipe([&] { auto r = ImageEditRecipe::neutral(); r.crop = start; r.flipX = true; return r; }());
  turns.rotateLeft();
  // A quarter turn swaps the axes, so a horizontal flip becomes a vertical one. Four turns bring
  // the crop back to its start, apart from rounding.
  EXPECT_TRUE(turns.recipe().flipY);
  EXPECT_FALSE(turns.recipe().flipX);
  for (int i = 0; i < 3; ++i) turns.rotateLeft();
  EXPECT_EQ(turns.recipe().turns, 0);
  EXPECT_NEAR(turns.recipe().crop.x(), start.x(), 1e-12);
  EXPECT_NEAR(turns.recipe().crop.height(), start.height(), 1e-12);
  turns.applyRecipe([&] { auto r = ImageEditRecipe::neutral(); r.crop = QRectF(0.1, 0, 0.3, 1); return r; }());
  turns.flipHorizontal();
  // The mirrored left edge is 1 - 0.1 - 0.3 = 0.6.
  EXPECT_NEAR(turns.recipe().crop.x(), 0.6, 1e-12);
}

TEST_F(ImageEditorModelTest, RendersAreDebouncedAndStaleOnesDropped) {
  ImageEditorModel model(work, clock);
  load(model, picture("a.png"));
  QSignalSpy previews(&model, &ImageEditorModel::previewChanged);
  for (int i = 1; i <= 5; ++i) {
    model.setAdjustment(i * 0.1, &ImageEditRecipe::exposure);
    // Each step is shorter than the render delay, so the five edits end in one preview.
    clock->advance(0.01);
  }
  model.commitGesture();
  renderNow(model);
  EXPECT_EQ(previews.count(), 1);

  // A render already on its way when the next edit comes is dropped.
  previews.clear();
  model.setAdjustment(-1, &ImageEditRecipe::exposure);
  // Starts the render for -1. Its result can reach the model only through the event loop, which
  // does not run before the next edit makes it stale.
  clock->advance(0.061);
  model.setAdjustment(-2, &ImageEditRecipe::exposure);
  model.worker().queue().waitForDone();
  ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
  // The queue is finished and its posted result has been delivered, so a count of 0 means dropped
  // and not merely late.
  EXPECT_EQ(previews.count(), 0);
  renderNow(model);
  EXPECT_EQ(previews.count(), 1);
  model.commitGesture();
}

TEST_F(ImageEditorModelTest, EditsSurviveARestartAndPastedDataNamesNothing) {
  {
    ImageEditorModel model(work, clock);
    QImage image(64, 48, QImage::Format_ARGB32);
    image.fill(Qt::yellow);
    QByteArray png;
    {
      QBuffer buffer(&png);
      buffer.open(QIODevice::WriteOnly);
      image.save(&buffer, "PNG");
    }
    QMimeData pasted;
    pasted.setData(QStringLiteral("image/png"), png);
    model.pasteFrom(&pasted);
    ASSERT_TRUE(settle([&] { return !model.busy(); }));
    ASSERT_TRUE(model.hasImage());
    EXPECT_EQ(model.sourceName(), std::nullopt);
    model.rotateLeft();
    // Lets the autosave run too; the rotation has to be on disk before this model is destroyed, as
    // the next one knows only the folder.
    renderNow(model);
    EXPECT_EQ(model.preview().size(), QSize(48, 64));

    QMimeData empty;
    // A paste without an image sets an error but keeps the open picture.
    model.pasteFrom(&empty);
    EXPECT_EQ(model.error(), QStringLiteral("Copy an image first."));
    EXPECT_TRUE(model.hasImage());
  }
  ImageEditorModel restarted(work, clock);
  const QUuid before = restarted.capabilityDocumentID();
  restarted.restoreIfNeeded();
  ASSERT_TRUE(settle([&] { return !restarted.busy(); }));
  ASSERT_TRUE(restarted.hasImage());
  // Restoring counts as a new document, so an ID taken before it no longer matches.
  EXPECT_NE(restarted.capabilityDocumentID(), before);
  EXPECT_EQ(restarted.recipe().turns, 1);
  EXPECT_EQ(restarted.proposedExportName(), QStringLiteral("Edited Image.png"));
  restarted.setJpeg(true);
  // The file on disk ends in .png, but the name passed in is what the export name is built from.
  // Its ending follows the JPEG setting, which outlasts opening another image.
  restarted.openDroppedFile(QUrl::fromLocalFile(picture("Harbour.png")), QStringLiteral("Harbour.heic"));
  ASSERT_TRUE(settle([&] { return !restarted.busy(); }));
  EXPECT_EQ(restarted.proposedExportName(), QStringLiteral("Harbour \u2013 Edited.jpg"));
  EXPECT_EQ(restarted.exportWidth(), 120);
  EXPECT_TRUE(restarted.undoStack().empty());

  // An export with an edit open includes it as one undo step.
  restarted.setAdjustment(0.5, &ImageEditRecipe::exposure);
  const QString out = root.filePath(QStringLiteral("out.jpg"));
  restarted.exportTo(QUrl::fromLocalFile(out));
  ASSERT_TRUE(settle([&] { return !restarted.busy(); }));
  EXPECT_EQ(restarted.lastExportURL(), QUrl::fromLocalFile(out));
  EXPECT_EQ(restarted.undoStack().size(), 1u);
  EXPECT_EQ(QImage(out).width(), 120);

  restarted.clearEditor();
  ASSERT_TRUE(settle([&] { return !restarted.busy(); }));
  EXPECT_FALSE(restarted.hasImage());
  // Without an image the export width goes back to 1600, and the folder holds neither copy nor
  // session.
  EXPECT_EQ(restarted.exportWidth(), 1600);
  EXPECT_TRUE(QDir(work).entryList(QDir::Files).isEmpty());
}

}  // namespace
