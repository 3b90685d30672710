// The image editor's views over the real model: one view answers an export
// request, the pen stops growing at the point budget, a text mark is placed
// and selected without its controls rewriting it.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "app/imaging/image-editor/ImageEditorModel.h"
#include "app/imaging/image-editor/views/DesktopImageEditorModule.h"
#include "app/imaging/image-editor/views/ImageEditorCanvas.h"
#include "app/shell/model/AppModel.h"
#include "app/support/ModelFixture.h"

namespace {

using namespace Orvanta;

class ImageEditorModuleView : public OrvantaTest::ModelFixture {
 protected:
  QTemporaryDir folder_;

  std::unique_ptr<AppModel> makeModel() override {
    AppModelServices services;
    services.imageEditor = std::make_unique<ImageEditorModel>(folder_.filePath(QStringLiteral("ImageEditor")));
    return std::make_unique<AppModel>(store(), std::move(services));
  }
  ImageEditorModel& editor() { return *dynamic_cast<ImageEditorModel*>(model().imageEditor()); }

  void loadPicture() {
    QImage image(400, 300, QImage::Format_ARGB32);
    image.fill(Qt::darkGreen);
    const QString path = folder_.filePath(QStringLiteral("photo.png"));
    ASSERT_TRUE(image.save(path));
    editor().openDroppedFile(QUrl::fromLocalFile(path), QStringLiteral("photo.png"));
    QElapsedTimer timer;
    timer.start();
    while ((editor().busy() || !editor().hasImage()) && timer.elapsed() < 20'000) QApplication::processEvents();
    ASSERT_TRUE(editor().hasImage());
  }

  static std::vector<QDialog*> openSheets(QWidget& view) {
    std::vector<QDialog*> sheets;
    for (auto* sheet : view.findChildren<QDialog*>(QStringLiteral("imageEditorExportSheet")))
      if (sheet->isVisible()) sheets.push_back(sheet);
    return sheets;
  }
};

TEST_F(ImageEditorModuleView, AnExportRequestOpensOneSheet) {
  loadPicture();
  DesktopImageEditorModule card(model(), &editor(), false);
  DesktopImageEditorModule workspace(model(), &editor(), true);
  card.show();
  workspace.show();
  model().expandModule(DesktopModule::imageEditor, false);
  editor().requestExport();
  ASSERT_EQ(openSheets(workspace).size(), 1u);
  EXPECT_TRUE(openSheets(card).empty());

  // 16,000 pixels wide is 192 megapixels here: said, and not exported.
  QDialog* sheet = openSheets(workspace).front();
  auto* width = sheet->findChild<QSpinBox*>(QStringLiteral("exportWidth"));
  width->setValue(16'000);
  EXPECT_TRUE(sheet->findChild<QLabel*>(QStringLiteral("exportWidthError"))->isVisible());
  EXPECT_FALSE(sheet->findChild<QPushButton*>(QStringLiteral("exportSheetExport"))->isEnabled());
  width->setValue(800);
  EXPECT_FALSE(sheet->findChild<QLabel*>(QStringLiteral("exportWidthError"))->isVisible());
  EXPECT_TRUE(sheet->findChild<QPushButton*>(QStringLiteral("exportSheetExport"))->isEnabled());
  sheet->reject();
}

TEST_F(ImageEditorModuleView, ADraggedFileOutlinesTheView) {
  DesktopImageEditorModule card(model(), &editor(), false);
  card.show();
  // Showing the card looks for a saved session; let that end.
  QElapsedTimer timer;
  timer.start();
  while (editor().busy() && timer.elapsed() < 20'000) QApplication::processEvents();
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(folder_.filePath(QStringLiteral("photo.png")))});
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&card, &enter);
  EXPECT_TRUE(card.dropTargeted());
  QDragLeaveEvent leave;
  QApplication::sendEvent(&card, &leave);
  EXPECT_FALSE(card.dropTargeted());
}

TEST_F(ImageEditorModuleView, PenStopsAtThePointBudgetAndTextIsPlaced) {
  loadPicture();
  DesktopImageEditorModule workspace(model(), &editor(), true);
  workspace.resize(900, 600);
  workspace.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&workspace));
  ImageEditorCanvas* canvas = workspace.canvas();
  ASSERT_NE(canvas, nullptr);

  ImageEditRecipe crowded = editor().recipe();
  ImageMarkup dots;
  dots.kind = markPen;
  dots.width = 0.005;
  dots.points.assign(9000, QPointF(0.5, 0.5));
  crowded.marks = {dots};
  editor().applyRecipe(crowded);

  canvas->setTool(ImageEditorTool::pen);
  const QRect area = canvas->imageRect().toRect();
  QTest::mousePress(canvas, Qt::LeftButton, {}, area.topLeft() + QPoint(5, 5));
  for (int i = 0; i < 1500; ++i) {
    QMouseEvent move(QEvent::MouseMove, QPointF(area.left() + 5 + i % 300, area.top() + 20 + i / 300),
                     canvas->mapToGlobal(QPointF(area.left() + 5, area.top() + 20)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(canvas, &move);
  }
  QTest::mouseRelease(canvas, Qt::LeftButton, {}, area.topLeft() + QPoint(50, 50));
  ASSERT_EQ(editor().recipe().marks.size(), 2u);
  EXPECT_EQ(editor().recipe().marks[1].points.size(), 1000u);

  // A text mark without a font: selecting it keeps it as it is.
  ImageEditRecipe plain = editor().recipe();
  ImageMarkup text;
  text.kind = markText;
  text.text = QStringLiteral("Harbour");
  text.width = 0.01;
  text.green = 1;
  text.points = {{0.2, 0.2}};
  plain.marks = {text};
  editor().applyRecipe(plain);
  const std::size_t steps = editor().undoStack().size();
  canvas->setTool(ImageEditorTool::select);
  const QPoint anchor(area.left() + int(0.2 * area.width()) + 4, area.top() + int(0.2 * area.height()) + 6);
  QTest::mouseClick(canvas, Qt::LeftButton, {}, anchor);
  EXPECT_EQ(canvas->selectedMark(), 0u);
  EXPECT_EQ(editor().recipe().marks[0], text);
  EXPECT_EQ(editor().undoStack().size(), steps);
  EXPECT_EQ(workspace.findChild<QLineEdit*>(QStringLiteral("markText"))->text(), QStringLiteral("Harbour"));
  editor().undo();
  EXPECT_EQ(editor().recipe().marks.size(), 2u);
  editor().redo();
  EXPECT_EQ(editor().recipe().marks[0], text);
}

}  // namespace
