#pragma once
// PCM working copies: a source's first audio track decoded into an
// uncompressed 32-bit float CAF in the editor's working folder, at the
// source's rate with its own channel count or mixed to stereo. A
// VideoEditorPreparedAudio owns such a file (or any derived file handed
// over to it) and deletes it when its last holder lets go; the media table
// lets clips of one source share a file without keeping it alive.
//
// Thread: writeWorkingCopy blocks (a worker), reports progress on that
// worker at most ten times a second (0...0.99 while writing, then 1) and
// stops at `stop`; makeWorkingCopy runs it on the thread pool and resumes on
// the application's thread. The table and the budget are behind locks.
// Failures: fileReadCorruptFile for a source without usable audio; the
// working-space message (fileWriteOutOfSpace) for a copy over the budget or
// the free space; the reader's or writer's error; cancelled. No file and no
// reservation outlive a failure.
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <unordered_map>

#include "app/media-editor/projects/VideoEditorWorkingFiles.h"
#include "app/platform/media/MediaError.h"

namespace Orvanta {

class VideoEditorPreparedAudio {
 public:
  // Holds the file at `url`; a temporary one is deleted when the last
  // handle on its path, made here or separately, goes.
  explicit VideoEditorPreparedAudio(QUrl url, bool temporary = true);
  ~VideoEditorPreparedAudio();
  VideoEditorPreparedAudio(const VideoEditorPreparedAudio&) = delete;
  VideoEditorPreparedAudio& operator=(const VideoEditorPreparedAudio&) = delete;

  const QUrl& url() const { return url_; }
  bool isTemporary() const { return temporary_; }

 private:
  QUrl url_;
  bool temporary_ = true;
  std::filesystem::path counted_;
};

using VideoEditorPreparedAudioHandle = std::shared_ptr<const VideoEditorPreparedAudio>;

// Derived files by what they were made from ("pcm|<source>", "reverse|<source>"),
// held weakly: an entry whose file is gone reads as absent.
class VideoEditorMediaTable {
 public:
  static VideoEditorMediaTable& shared();
  VideoEditorPreparedAudioHandle find(const QString& key);
  void store(const QString& key, const VideoEditorPreparedAudioHandle& media);

 private:
  std::mutex lock_;
  std::unordered_map<std::string, std::weak_ptr<const VideoEditorPreparedAudio>> entries_;
};

// The working-audio budget every copy of the process counts against.
VideoEditorWorkingAudio& sharedWorkingAudio();

struct VideoEditorWorkingCopyRequest {
  QUrl source;
  bool stereo = false;
  std::filesystem::path folder = defaultWorkingFolder();
  VideoEditorWorkingAudio* budget = nullptr;  // the shared budget when null
};

using VideoEditorProgress = std::function<void(double)>;

// The bytes a copy may take: ceil(channels x rate x seconds x 4) + 65,536.
double workingCopyEstimate(int channels, int sampleRate, double seconds);

std::expected<QUrl, MediaError> writeWorkingCopy(const VideoEditorWorkingCopyRequest& request,
                                                 const VideoEditorProgress& progress = {}, std::stop_token stop = {});
QCoro::Task<std::expected<QUrl, MediaError>> makeWorkingCopy(VideoEditorWorkingCopyRequest request,
                                                             VideoEditorProgress progress = {},
                                                             std::stop_token stop = {});

}  // namespace Orvanta
