#pragma once
// What the canvas shows before an image is loaded: the badge, the title,
// the hint and, in the workspace, the open and paste buttons and a note.
// Roomy (the workspace's canvas at least 280 points high) sets the larger
// sizes. Owner: the canvas. Thread: main thread only.
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace Orvanta {

class AppModel;
class ImageEditorModel;

class ImageEditorEmptyState : public QWidget {
  Q_OBJECT
 public:
  ImageEditorEmptyState(AppModel& model, ImageEditorModel* editor, bool expanded, QWidget* parent = nullptr);
  void setRoomy(bool roomy);
  bool roomy() const { return roomy_; }

 private:
  void applySizes();
  // The symbol in the theme colour, on its tinted ground when roomy.
  void drawBadge();
  // The texts in the ink of the current appearance.
  void applyAppearance();

  AppModel& model_;
  QPointer<ImageEditorModel> editor_;
  bool expanded_;
  bool roomy_ = false;
  bool sized_ = false;
  QVBoxLayout* column_ = nullptr;
  QLabel* icon_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* hint_ = nullptr;
  QWidget* actions_ = nullptr;
  QPushButton* open_ = nullptr;
  QPushButton* paste_ = nullptr;
  QLabel* note_ = nullptr;
};

}  // namespace Orvanta
