#pragma once
// The image editor on the desktop: the card (actions, a small preview, the
// size line) or the workspace of the expanded panel and Rado Redozuz
// (toolbar, tool rail or strip, canvas, inspector, footer), laid out by the
// panel's size. The document is the model's; the view keeps the tool, the
// inspector page, the drafts and the markup controls. The model's export
// request opens the export sheet in one view only.
// Owner: its parent widget. Thread: main thread only.
#include <QColor>
#include <QPointer>
#include <QWidget>

#include "app/imaging/image-editor/views/ImageEditorExportSheet.h"
#include "app/imaging/image-editor/views/ImageEditorViewCommon.h"

class QBoxLayout;
class QLabel;
class QMenu;

namespace Orvanta {

class AppModel;
class ImageEditorModel;
class ImageEditorCanvas;
class ImageEditorFooter;
class ImageEditorInspectorColumn;
class ImageEditorToolbar;
class ImageEditorTools;
struct ImageEditorViewState;

class DesktopImageEditorModule : public QWidget {
  Q_OBJECT

 public:
  static constexpr int cardTitleInset = 28;
  static constexpr const char* fonts[] = {"Helvetica-Bold", "Helvetica", "TimesNewRomanPSMT",
                                          "Courier",        "Georgia",   "Menlo-Regular"};

  DesktopImageEditorModule(AppModel& model, ImageEditorModel* editor, bool expanded, QWidget* parent = nullptr);
  ~DesktopImageEditorModule() override;

  AppModel& appModel() const { return model_; }
  ImageEditorModel* editor() const { return editor_; }
  bool expanded() const { return expanded_; }
  // A drag of files or pictures hovers over the view.
  bool dropTargeted() const { return dropTargeted_; }
  ImageEditorCanvas* canvas() const { return canvas_; }
  bool editingLocked() const;

  // Commits the open edit, applies a crop draft, then opens the export
  // sheet when an image is loaded and no work runs.
  void presentExport();
  bool exportPresented() const { return exportSheet_ != nullptr; }
  ImageEditorExportSheet* exportSheet() const { return exportSheet_; }

  void selectTool(ImageEditorTool tool);
  void selectPanel(ImageEditorInspector page);
  ImageEditorInspector panel() const { return panel_; }
  bool inspectorVisible() const { return inspectorVisible_; }
  void toggleInspector();
  void setBefore(bool before);
  // The curve the curves editor shows: 0 master, 1–3 red, green, blue.
  int curveChannel() const { return curveChannel_; }
  void setCurveChannel(int channel) { curveChannel_ = channel; }
  // Leaves the open edit and every draft; the canvas takes the focus.
  void cancelCanvasEdit();
  void resetAllEdits();
  void clearImage();
  void expandEditor();
  // The image actions menu: Export…, Canvas shortcuts, Reset all edits,
  // Clear Image, enabled by the state when it opens.
  QMenu* makeImageActionsMenu(QWidget* parent);

  // The markup controls: what new marks take and the selected mark follows.
  const QString& markupText() const { return text_; }
  const QColor& ink() const { return ink_; }
  double lineWidth() const { return lineWidth_; }
  const QString& fontName() const { return fontName_; }
  void setMarkText(QString text);
  void submitMarkText();
  void setMarkTextFocused(bool focused);
  void setInk(QColor ink);
  void setLineWidth(double width);
  void endLineWidthEditing();
  void setFontName(QString name);
  void addText();
  void deleteSelectedMark();
  void finishMarkEditing();
  void selectMark(std::size_t index);
  void clearMarkup();
  // The selected mark's text, font, width and colour into the controls,
  // without running their handlers.
  void syncMarkupControls();
  // Pixels the size slider's value gives on the output, as its readout.
  double sizeInPixels() const;
  bool textContext() const;

 Q_SIGNALS:
  void panelChanged();
  void inspectorVisibleChanged();
  void markupControlsChanged();

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void makeCard();
  void makeWorkspace();
  // The workspace's bars, columns and grounds around the canvas; made anew
  // at a new appearance around the same canvas, which keeps its tool, zoom
  // and selection.
  void makeWorkspaceChrome();
  void remakeWorkspaceChrome();
  void relayout();
  void refresh();
  void showErrorIfAny();
  void pushMarkStyle();
  void applyTextToSelectedMark();
  void applyWidthToSelectedMark();
  void setDropTargeted(bool targeted);
  ImageEditorViewState viewState() const;
  void restoreViewState(const ImageEditorViewState& state);
  void applyCardThemeColor();

  AppModel& model_;
  QPointer<ImageEditorModel> editor_;
  bool expanded_;
  // In the expanded panel, whose host makes the view anew at a new
  // appearance or text size (Rado Redozuz restyles it in place).
  bool inExpandedPanel_;
  // Its state went to the view made in its place, which now reports the
  // canvas edit.
  bool handedOver_ = false;
  bool reopenExport_ = false;
  ImageEditorCanvas* canvas_ = nullptr;
  // The card.
  QWidget* cardActions_ = nullptr;
  QWidget* cardProgress_ = nullptr;
  QWidget* sizeLine_ = nullptr;
  QLabel* sizeText_ = nullptr;
  HoverButton* edit_ = nullptr;
  // The workspace.
  QWidget* workspace_ = nullptr;
  ImageEditorToolbar* toolbar_ = nullptr;
  ImageEditorTools* toolStrip_ = nullptr;
  ImageEditorTools* toolRail_ = nullptr;
  QWidget* railBox_ = nullptr;
  QWidget* canvasBox_ = nullptr;
  ImageEditorInspectorColumn* inspector_ = nullptr;
  ImageEditorFooter* footer_ = nullptr;
  QPointer<ImageEditorExportSheet> exportSheet_;
  ImageEditorInspector panel_ = ImageEditorInspector::adjust;
  bool inspectorVisible_ = true;
  int curveChannel_ = 0;
  QString text_ = QStringLiteral("Text");
  QColor ink_ = QColor(255, 59, 48);
  double lineWidth_ = 0.005;
  QString fontName_ = QStringLiteral("Helvetica-Bold");
  bool textFocused_ = false;
  bool alertShown_ = false;
  bool dropTargeted_ = false;
};

}  // namespace Orvanta
