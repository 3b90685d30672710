#pragma once
// The one writer of a project store (see LatestWriteQueue), shared by every
// copy of the store, on its own "editor.save" thread.
#include <expected>

#include "app/media-editor/projects/VideoEditorProjectArchive.h"
#include "app/platform/threads/LatestWriteQueue.h"

namespace Orvanta {

class VideoEditorSaveQueue : public LatestWriteQueue<std::expected<void, VideoEditorArchiveError>> {
 public:
  VideoEditorSaveQueue() : LatestWriteQueue("editor.save") {}
};

}  // namespace Orvanta
