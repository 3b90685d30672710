#pragma once
// What the workspace shows of one image editor besides the document: the
// tool and page, the inspector's presence, the curve being edited, the
// markup controls, the comparison, zoom and scroll, the crop draft and
// ratio, the selected mark and an open export sheet. A host that makes the
// workspace anew at a new appearance or text size deletes the old view
// after the new one is made; the old one leaves its state here as it is
// hidden and the new one takes it up, so the screen stays as it was. What
// nobody takes by the next turn of the event loop is dropped: a workspace
// opened later starts afresh.
// Owner: the editor model (a child object made on first use).
// Thread: main thread only.
#include <QColor>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

#include "app/imaging/image-editor/ImageEditRecipe.h"
#include "app/imaging/image-editor/views/ImageEditorViewCommon.h"

namespace Orvanta {

class ImageEditorModel;

struct ImageEditorViewState {
  ImageEditorTool tool = ImageEditorTool::view;
  ImageEditorInspector panel = ImageEditorInspector::adjust;
  bool inspectorVisible = true;
  bool exportPresented = false;
  int curveChannel = 0;
  bool curvesOpen = false;
  QString text;
  QColor ink;
  double lineWidth = 0;
  QString fontName;
  bool before = false;
  double zoom = 1;
  QPointF scroll;
  ImageEditorCropRatio cropRatio = ImageEditorCropRatio::free;
  std::optional<QRectF> cropDraft;
  std::optional<std::size_t> selectedMark;
  bool canvasFocused = false;
};

class ImageEditorViewSession : public QObject {
  Q_OBJECT
 public:
  static ImageEditorViewSession& of(ImageEditorModel& editor);
  void leave(ImageEditorViewState state);
  // The state left in this turn of the event loop, once.
  std::optional<ImageEditorViewState> take();

 private:
  explicit ImageEditorViewSession(QObject* parent);
  std::optional<ImageEditorViewState> left_;
};

}  // namespace Orvanta
