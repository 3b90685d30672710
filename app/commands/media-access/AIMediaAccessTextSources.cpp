/*
 * Answers one status, the image editor's, from the live model and hands the other texts and
 * statuses to the wrapped sources, giving an empty string or none when nothing is wrapped.
 */
#include "app/commands/media-access/AIMediaAccessTextSources.h"

#include "app/commands/media-access/AIImageEditorControl.h"
#include "app/imaging/image-editor/ImageEditorModel.h"
#include "app/model/AppModel.h"

namespace Orvanta {

AIMediaAccessTextSources::AIMediaAccessTextSources(std::shared_ptr<const AIAppDataTextSources> wrapped,
                                                   AppModel* model)
    : wrapped_(std::move(wrapped)), model_(model) {}

QString AIMediaAccessTextSources::chatPolicyPrompt() const { return wrapped_ ? wrapped_->chatPolicyPrompt() : QString(); }
QString AIMediaAccessTextSources::voicePolicyPrompt() const { return wrapped_ ? wrapped_->voicePolicyPrompt() : QString(); }
QString AIMediaAccessTextSources::synthScoreGuide() const { return wrapped_ ? wrapped_->synthScoreGuide() : QString(); }

std::optional<QString> AIMediaAccessTextSources::statusText(AIAppDataStatus status) const {
  if (status == AIAppDataStatus::imageEditor) {
    // The QPointer turns null once the AppModel is destroyed, and the cast gives null for another
    // editor type; both end as none, without asking the wrapped sources.
    const auto* editor = model_ ? dynamic_cast<const ImageEditorModel*>(model_->imageEditor()) : nullptr;
    if (!editor) return std::nullopt;
    return imageEditorStatusText(*editor);
  }
  return wrapped_ ? wrapped_->statusText(status) : std::nullopt;
}

}  // namespace Orvanta
