#pragma once
// The 3D model viewer on the desktop: the compact card (controls, the
// viewport, the info and error lines, under the card's own title row) or the
// expanded layout (a taller viewport, the orbit row while a model is shown). Every value
// is the viewer's; the view holds only the drop-hover flag. The surface is
// made when content arrives, once the OpenGL driver is loaded
// (whenOpenGLIsLoaded), and torn down when the content goes. A file dropped
// anywhere on the view opens the first one unless a load runs.
// Owner: its parent widget. Thread: main thread only.
#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QHBoxLayout;
class QVBoxLayout;

namespace Orvanta {

class HoverButton;
class AppModel;
class ModelViewerModel;
class ModelViewerSurface;

class DesktopModelViewerModule : public QWidget {
  Q_OBJECT

 public:
  DesktopModelViewerModule(AppModel& model, ModelViewerModel* viewer, bool expanded, QWidget* parent = nullptr);

  bool expanded() const { return expanded_; }
  bool dropTargeted() const { return dropTargeted_; }
  // The viewport's surface while the viewer has content and OpenGL is
  // loaded; none otherwise.
  ModelViewerSurface* surface() const { return surface_; }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refreshFromViewer();
  void updateContent();
  void makeSurface();
  void updateCamera();
  void applyAppearance();
  // The captions at the caption size and the symbols at the text's, for the
  // text size now.
  void applyTextSize();
  void setDropTargeted(bool targeted);
  void elideName();
  QWidget* makeOrbitRow();

  AppModel& model_;
  QPointer<ModelViewerModel> viewer_;
  bool expanded_;
  bool dropTargeted_ = false;

  QPushButton* openButton_;
  QPushButton* exampleButton_;
  QPushButton* resetButton_;
  QPushButton* wireframeButton_;
  QToolButton* clearButton_;
  QPushButton* dismissButton_;
  QProgressBar* spinner_;
  QWidget* viewport_;
  HoverButton* expand_ = nullptr;
  QVBoxLayout* viewportLayout_;
  QWidget* prompt_;
  ModelViewerSurface* surface_ = nullptr;
  bool awaitingOpenGL_ = false;
  QWidget* infoLine_;
  QLabel* nameLabel_;
  QLabel* trianglesLabel_;
  QWidget* orbitRow_ = nullptr;
  QLabel* orbitHint_ = nullptr;
  QWidget* errorLine_;
  QLabel* errorLabel_;
};

}  // namespace Orvanta
