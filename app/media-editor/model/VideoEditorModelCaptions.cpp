// Captions to and from SRT files, and stepping through the cues: the file
// work runs on the pool, the model changes on the main thread after it.
#include <QCoreApplication>

#include <algorithm>

#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/projects/VideoEditorSubtitles.h"
#include "app/platform/threads/ThreadPoolWork.h"

namespace Orvanta {

QCoro::Task<void> VideoEditorModel::importCaptionsFile(QString path) {
  QPointer<VideoEditorModel> model(this);
  // Kept from before the read, so captions read for one project are not put into another that was
  // opened meanwhile.
  const QUuid projectID = currentProjectID_;
  ThreadPoolWork<std::expected<QByteArray, QString>> reading{[path] { return readSubtitleFile(path); }};
  auto bytes = co_await reading;
  // The model may have been destroyed during the wait, so from here on it is reached through the
  // guarded pointer alone.
  if (!model) co_return;
  if (!bytes) {
    model->setFeedback(bytes.error());
    co_return;
  }
  if (model->currentProjectID_ != projectID) co_return;
  if (const auto imported = model->importCaptions(*bytes); !imported) {
    model->setFeedback(message(imported.error()));
    co_return;
  }
  model->setFeedback(QCoreApplication::translate("VideoEditor", "Imported %1 captions.")
                         .arg(static_cast<qulonglong>(model->captions_.size())));
}

QCoro::Task<void> VideoEditorModel::exportCaptionsFile(QString path) {
  QPointer<VideoEditorModel> model(this);
  // The text is made before the wait, so the file holds the captions as they were at the call. The
  // pool's work owns its own copy and never touches the model.
  const auto text = formatSubtitles(captions_);
  if (!text) {
    setFeedback(message(text.error()));
    co_return;
  }
  ThreadPoolWork<std::expected<void, QString>> writing{[path, text = *text] { return writeSubtitleFile(path, text); }};
  const auto written = co_await writing;
  // A finished write is silent, and a failed one is told if the model still exists.
  if (model && !written) model->setFeedback(written.error());
}

// Empty both when no caption is selected and when the selected ID is no longer among the captions.
std::optional<std::size_t> VideoEditorModel::selectedCaptionIndex() const {
  if (!selectedCaptionID_) return std::nullopt;
  const auto at = std::find_if(captions_.begin(), captions_.end(),
                               [&](const VideoEditorCaption& c) { return c.id == *selectedCaptionID_; });
  if (at == captions_.end()) return std::nullopt;
  return static_cast<std::size_t>(at - captions_.begin());
}

void VideoEditorModel::selectAdjacentCaption(int step) {
  if (captions_.empty()) return;
  const auto last = static_cast<std::ptrdiff_t>(captions_.size()) - 1;
  // Without a selection a step back starts at the last cue and any other step at the first. With
  // one, the step stops at the ends: of five cues, index 3 with step 2 gives 4.
  std::ptrdiff_t index = step < 0 ? last : 0;
  if (const auto selected = selectedCaptionIndex()) {
    index = std::clamp(static_cast<std::ptrdiff_t>(*selected) + step, std::ptrdiff_t{0}, last);
  }
  const VideoEditorCaption& caption = captions_[static_cast<std::size_t>(index)];
  selectCaption(caption.id);
  seek(caption.start);
}

}  // namespace Orvanta
