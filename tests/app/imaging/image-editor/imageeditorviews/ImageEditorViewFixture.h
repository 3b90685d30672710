/*
 * Builds an AppModel with a real ImageEditorModel in a temporary folder, so a test runs the actual
 * loading and rendering. A test calls loadPicture() first, then workspace() to show the views,
 * then turns picture fractions into widget points with at() and passes them to drag(). Work
 * finishes in the background, so the helpers wait on busy() before returning.
 */
#pragma once
// The image editor's views over the real model and worker: a picture
// loaded from a file, drags and keys sent to the canvas in the picture's
// own fractions.
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "app/imaging/image-editor/ImageEditorModel.h"
#include "app/imaging/image-editor/views/DesktopImageEditorModule.h"
#include "app/imaging/image-editor/views/ImageEditorCanvas.h"
#include "app/model/AppModel.h"
#include "app/support/EventWait.h"
#include "app/support/ModelFixture.h"

namespace OrvantaTest {

class ImageEditorViewFixture : public ModelFixture {
 protected:
  QTemporaryDir folder_;

  // The services must be filled before they are moved into the AppModel. editor() relies on the
  // concrete type installed here when it casts.
  std::unique_ptr<Orvanta::AppModel> makeModel() override {
    Orvanta::AppModelServices services;
    services.imageEditor =
        std::make_unique<Orvanta::ImageEditorModel>(folder_.filePath(QStringLiteral("ImageEditor")));
    return std::make_unique<Orvanta::AppModel>(store(), std::move(services));
  }
  Orvanta::ImageEditorModel& editor() { return *dynamic_cast<Orvanta::ImageEditorModel*>(model().imageEditor()); }

  // A render or save still under way when the model goes would be cut off.
  void TearDown() override {
    auto& queue = editor().worker().queue();
    // A wait that fails is only reported, so the base teardown still runs.
    EXPECT_TRUE(OrvantaTest::waitUntilQuiet([&] { return !editor().busy() && queue.activeThreadCount() == 0; }))
        << "the editor's work did not end";
    ModelFixture::TearDown();
  }

  void settle() { EXPECT_TRUE(OrvantaTest::waitUntil([&] { return !editor().busy(); })) << "the editor stayed busy"; }

  // A failed ASSERT leaves only this helper, not the calling test. A second call overwrites the
  // same photo.png.
  void loadPicture(int width = 400, int height = 300) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::darkGreen);
    const QString path = folder_.filePath(QStringLiteral("photo.png"));
    ASSERT_TRUE(image.save(path));
    editor().openDroppedFile(QUrl::fromLocalFile(path), QStringLiteral("photo.png"));
    (void)OrvantaTest::waitUntil(
        [&] { return !editor().busy() && editor().hasImage() && !editor().preview().isNull(); });
    ASSERT_TRUE(editor().hasImage());
  }

  // A shown workspace of `size` with the picture loaded.
  std::unique_ptr<Orvanta::DesktopImageEditorModule> workspace(QSize size = {900, 600}) {
    // The caller owns the view. As a local in a test body it is gone before TearDown takes the
    // model down.
    auto view = std::make_unique<Orvanta::DesktopImageEditorModule>(model(), &editor(), true);
    view->resize(size);
    view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    settle();
    return view;
  }

  // The export sheets shown under `view`.
  static std::vector<QDialog*> openSheets(QWidget& view) {
    std::vector<QDialog*> sheets;
    // Hidden sheets can still be children of the view, so finding one by name does not mean it is
    // open.
    for (auto* sheet : view.findChildren<QDialog*>(QStringLiteral("imageEditorExportSheet")))
      if (sheet->isVisible()) sheets.push_back(sheet);
    return sheets;
  }
  template <typename T>
  static T* child(QWidget& view, const QString& name) {
    // A missing child fails the test but null is still returned, so the caller must not rely on
    // the pointer.
    T* found = view.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
  }

  // With the picture at (50, 20) and 400 × 300 in size, the fraction (0.5, 0.5) gives (250, 170).
  static QPoint at(Orvanta::ImageEditorCanvas* canvas, QPointF fraction) {
    const QRectF area = canvas->imageRect();
    return (area.topLeft() + QPointF(fraction.x() * area.width(), fraction.y() * area.height())).toPoint();
  }

  static void moveTo(QWidget* widget, QPoint point) {
    // A move has no button of its own, but the held left button must be listed for the widget to
    // see a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(point), widget->mapToGlobal(QPointF(point)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
  }

  static void drag(QWidget* widget, QPoint from, QPoint to, int steps = 6) {
    QTest::mousePress(widget, Qt::LeftButton, {}, from);
    // Multiplying before dividing makes the last step land exactly on `to`. Over 100 pixels, six
    // steps give 17, 33, 50, 67, 83 and 100.
    for (int step = 1; step <= steps; ++step) moveTo(widget, from + (to - from) * step / steps);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, to);
  }
};

}  // namespace OrvantaTest
