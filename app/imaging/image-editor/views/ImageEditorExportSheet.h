#pragma once
// The export sheet: PNG or JPEG, the width in pixels with presets, the
// output size or why none fits, the JPEG quality. The settings go straight
// into the model and stay when the sheet is cancelled; "Export…" only closes
// it, and the module starts the save panel once it has closed.
// Owner: the module view (deleted on close). Thread: main thread only.
#include <QDialog>
#include <QPointer>

#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace Orvanta {

class AppModel;
class ImageEditorModel;

class ImageEditorExportSheet : public QDialog {
  Q_OBJECT
 public:
  ImageEditorExportSheet(AppModel& model, ImageEditorModel* editor, QWidget* parent = nullptr);
  // Set by "Export…": the export runs after the sheet has closed.
  bool exportAfterDismiss() const { return exportAfterDismiss_; }
  void applyWidthPreset(double fraction);
  void refresh();

 private:
  void applyColours();

  AppModel& model_;
  QPointer<ImageEditorModel> editor_;
  bool exportAfterDismiss_ = false;
  QLabel* glyph_ = nullptr;
  QWidget* format_ = nullptr;
  QPushButton* png_ = nullptr;
  QPushButton* jpeg_ = nullptr;
  QLabel* description_ = nullptr;
  QLineEdit* width_ = nullptr;
  QLabel* output_ = nullptr;
  QLabel* widthError_ = nullptr;
  QWidget* qualityRow_ = nullptr;
  QSlider* quality_ = nullptr;
  QLabel* qualityValue_ = nullptr;
  QPushButton* export_ = nullptr;
  // Drawn in the secondary style of the sheet's text colour.
  std::vector<QLabel*> secondaryTexts_;
  std::vector<QWidget*> dividers_;
};

}  // namespace Orvanta
