#pragma once
// The image workspace's side column, a tabbed page for each kind of edit.
// Its controls keep nothing themselves: they write to the model and follow
// its signals, so the assistant's edits show here too; a drag is one undo
// step, or history would fill with every pixel the slider crossed.
// Owner: the module view. Thread: main thread only.
#include <QWidget>

#include <array>
#include <optional>

#include "app/imaging/image-editor/ImageEditRecipe.h"

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace Orvanta {

class DesktopImageEditorModule;
class ImageEditorCurvesEditor;
class ImageEditorTile;

// A slider row with a numeric readout and a reset button; temperature and
// tint read as whole numbers, the rest with two decimals.
class ImageEditorAdjustmentRow : public QWidget {
  Q_OBJECT
 public:
  ImageEditorAdjustmentRow(DesktopImageEditorModule& module, const char* label, double minimum, double maximum,
                           double ImageEditRecipe::* field, double VideoEditorColor::* colorField,
                           QWidget* parent = nullptr);
  double value() const;
  QString valueText() const;
  QToolButton* resetButton() const { return reset_; }
  QSlider* slider() const { return slider_; }
  void refresh();

 private:
  DesktopImageEditorModule& module_;
  QString label_;
  double minimum_;
  double maximum_;
  double ImageEditRecipe::* field_;
  double VideoEditorColor::* colorField_;
  int digits_;
  QLabel* value_ = nullptr;
  QToolButton* reset_ = nullptr;
  QSlider* slider_ = nullptr;
  bool following_ = false;
};

class ImageEditorInspectorColumn : public QWidget {
  Q_OBJECT
 public:
  explicit ImageEditorInspectorColumn(DesktopImageEditorModule& module, QWidget* parent = nullptr);
  void refresh();
  ImageEditorCurvesEditor* curvesEditor() const { return curves_; }
  // The "RGB curves" disclosure, open or not; it closes on another page.
  bool curvesOpen() const;
  void setCurvesOpen(bool open);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* makeAdjustPage();
  QWidget* makeCropPage();
  QWidget* makeMarkupPage();
  void refreshCrop();
  void refreshMarkup();
  void rebuildAnnotationList();
  void followGeometry();

  DesktopImageEditorModule& module_;
  std::array<ImageEditorTile*, 3> tabs_{};
  QStackedWidget* pages_ = nullptr;
  ImageEditorCurvesEditor* curves_ = nullptr;
  QAbstractButton* disclosure_ = nullptr;
  // Crop.
  QComboBox* ratio_ = nullptr;
  QPushButton* applyCrop_ = nullptr;
  QPushButton* cancelCrop_ = nullptr;
  std::optional<std::tuple<QRectF, int, double>> geometry_;
  // Markup.
  QLabel* markupTitle_ = nullptr;
  QLabel* markupSymbol_ = nullptr;
  QWidget* textBlock_ = nullptr;
  QLineEdit* text_ = nullptr;
  QComboBox* font_ = nullptr;
  QPushButton* colour_ = nullptr;
  QLabel* sizeLabel_ = nullptr;
  QLabel* sizeValue_ = nullptr;
  QSlider* size_ = nullptr;
  QLabel* markupHint_ = nullptr;
  QWidget* editActions_ = nullptr;
  QPushButton* addText_ = nullptr;
  QLabel* count_ = nullptr;
  QWidget* listBox_ = nullptr;
  QVBoxLayout* list_ = nullptr;
  QStringList listed_;
  QPushButton* clearMarkup_ = nullptr;
};

}  // namespace Orvanta
