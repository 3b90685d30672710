#pragma once
// The image editor on the desktop: the card (actions, a small preview, the
// size line) or the workspace of the expanded panel and Rado Redozuz
// (toolbar, tools, canvas, inspector, footer). The document is the model's;
// the view keeps the tool, the drafts and the markup controls. The model's
// export request opens the export sheet in one view only.
// Owner: its parent widget. Thread: main thread only.
#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QSlider;
class QStackedWidget;
class QToolButton;
class QPushButton;

namespace Orvanta {

class AppModel;
class ImageEditorModel;
class ImageEditorCanvas;

class DesktopImageEditorModule : public QWidget {
  Q_OBJECT

 public:
  DesktopImageEditorModule(AppModel& model, ImageEditorModel* editor, bool expanded, QWidget* parent = nullptr);
  ~DesktopImageEditorModule() override;

  bool expanded() const { return expanded_; }
  // A drag of files or pictures hovers over the view.
  bool dropTargeted() const { return dropTargeted_; }
  ImageEditorCanvas* canvas() const { return canvas_; }
  // Opens the export sheet when an image is loaded and no work runs.
  void presentExport();

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QWidget* makeCard();
  QWidget* makeWorkspace();
  QWidget* makeToolbar();
  QWidget* makeTools();
  QWidget* makeInspector();
  void refresh();
  void showErrorIfAny();
  void syncMarkupControls();
  void pushMarkStyle();

  AppModel& model_;
  QPointer<ImageEditorModel> editor_;
  bool expanded_;
  ImageEditorCanvas* canvas_ = nullptr;
  QLabel* cardPreview_ = nullptr;
  QLabel* sizeLabel_ = nullptr;
  QLabel* footerNotice_ = nullptr;
  QLineEdit* markText_ = nullptr;
  QSlider* markWidth_ = nullptr;
  QStackedWidget* content_ = nullptr;
  QWidget* emptyState_ = nullptr;
  QColor ink_;
  QString fontName_;
  bool alertShown_ = false;
  bool dropTargeted_ = false;
};

}  // namespace Orvanta
