/*
 * Carries the state of a workspace view over to the view that replaces it. The session lives as a
 * child of the editor model, which outlasts both views; leave() stores the state and take()
 * empties it for the first caller.
 */
#include "app/imaging/image-editor/views/ImageEditorViewSession.h"

#include <QTimer>

#include "app/imaging/image-editor/ImageEditorModel.h"

namespace Orvanta {

ImageEditorViewSession::ImageEditorViewSession(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("imageEditorViewSession"));
}

// Searches direct children by type, so every view of one editor shares one session.
ImageEditorViewSession& ImageEditorViewSession::of(ImageEditorModel& editor) {
  auto* session = editor.findChild<ImageEditorViewSession*>(QString(), Qt::FindDirectChildrenOnly);
  return session ? *session : *new ImageEditorViewSession(&editor);
}

void ImageEditorViewSession::leave(ImageEditorViewState state) {
  left_ = std::move(state);
  // A rebuild makes the new view in the same turn; later, it is stale.
  QTimer::singleShot(0, this, [this] { left_.reset(); });
}

std::optional<ImageEditorViewState> ImageEditorViewSession::take() { return std::exchange(left_, std::nullopt); }

}  // namespace Orvanta
