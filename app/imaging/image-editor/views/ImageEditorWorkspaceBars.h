#pragma once
// The workspace's bars: the toolbar along the top (open, paste, undo, redo,
// before, inspector, image actions, export; symbols only when the panel is
// compact or narrow), the seven tool tiles as a rail or a strip, and the
// footer (size and tool hint, the export notice, the zoom controls).
// Each follows the model and the module; the module lays them out.
// Owner: the module view. Thread: main thread only.
#include <QWidget>

#include <array>

class QBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;

namespace Orvanta {

class DesktopImageEditorModule;
class ImageEditorBarButton;
class ImageEditorTile;

class ImageEditorToolbar : public QWidget {
  Q_OBJECT
 public:
  explicit ImageEditorToolbar(DesktopImageEditorModule& module, QWidget* parent = nullptr);
  // Compact: open and paste show their symbols only; narrow: before and
  // export too.
  void setWidthClass(bool compact, bool narrow);
  void refresh();

 private:
  void applyTextSize();

  DesktopImageEditorModule& module_;
  QBoxLayout* row_ = nullptr;
  QLabel* glyph_ = nullptr;
  QLabel* title_ = nullptr;
  ImageEditorBarButton* open_ = nullptr;
  ImageEditorBarButton* paste_ = nullptr;
  ImageEditorBarButton* undo_ = nullptr;
  ImageEditorBarButton* redo_ = nullptr;
  ImageEditorBarButton* before_ = nullptr;
  ImageEditorBarButton* inspector_ = nullptr;
  ImageEditorBarButton* actions_ = nullptr;
  QPushButton* export_ = nullptr;
};

class ImageEditorTools : public QWidget {
  Q_OBJECT
 public:
  ImageEditorTools(DesktopImageEditorModule& module, Qt::Orientation orientation, QWidget* parent = nullptr);
  void refresh();
  ImageEditorTile* tile(int index) const { return tiles_[std::size_t(index)]; }

 private:
  DesktopImageEditorModule& module_;
  std::array<ImageEditorTile*, 7> tiles_{};
};

class ImageEditorFooter : public QWidget {
  Q_OBJECT
 public:
  explicit ImageEditorFooter(DesktopImageEditorModule& module, QWidget* parent = nullptr);
  void setCompact(bool compact);
  void refresh();

 private:
  void applyTextSize();

  DesktopImageEditorModule& module_;
  bool compact_ = false;
  QProgressBar* progress_ = nullptr;
  QLabel* emptySymbol_ = nullptr;
  QLabel* empty_ = nullptr;
  QWidget* notice_ = nullptr;
  QLabel* noticeSymbol_ = nullptr;
  QLabel* size_ = nullptr;
  QLabel* hint_ = nullptr;
  QWidget* zoom_ = nullptr;
  ImageEditorBarButton* zoomOut_ = nullptr;
  QLabel* zoomValue_ = nullptr;
  ImageEditorBarButton* zoomIn_ = nullptr;
};

}  // namespace Orvanta
