#pragma once
// Reversed copies of a clip's source: the frames read backwards in windows
// small enough to hold (a keyframe seek and a forward decode per window),
// written latest first by libx265 without B-frames at the clamped average
// rate and the source's frame rate, keeping the display matrix; the sound
// reversed in 4,096-frame chunks from a PCM working copy, silent where the
// source's sound does not reach. Both go into one QuickTime movie in the
// working folder ("Tessarine-Reverse-<pid>-<UUID>.mov"): the pictures as the
// windows go, then the sound (its working copy made once the pictures are
// done), so neither half is held whole.
//
// Thread: reverseMedia blocks (a worker) and reports progress at most every
// 0.1 s: 0...0.8 for the pictures, 0.8...0.95 for the sound, then 1;
// makeReversedMedia runs it on the thread pool.
// Failures: fileReadCorruptFile for a size outside 1...8192 or no duration;
// featureUnsupported for a window that would not fit in memory; the
// working-space message when the budget or the disk is short; the reader's
// or writer's error; cancelled. Scratch files and the partial movie are
// removed on every path.
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <stop_token>

#include "app/media-editor/pipeline/VideoEditorPreparedAudio.h"

namespace Orvanta {

struct VideoEditorReversalRequest {
  QUrl source;
  // False: the sound alone (a clip that only plays the source's sound).
  bool video = true;
  std::filesystem::path folder = defaultWorkingFolder();
  VideoEditorWorkingAudio* budget = nullptr;  // the shared budget when null
};

// Frames held per window for pictures of `pixels`: 24 up to 699,050, 1 above
// 16,777,216, else 64 MiB of 32-bit pixels.
int reversalWindowFrames(std::int64_t pixels);
// Bits per second: 0.12 bits a pixel a frame, or the source's own rate when
// higher, within 1 to 200 Mbit/s.
std::int64_t reversalBitRate(double fps, std::int64_t pixels, std::int64_t sourceBitRate);

std::expected<QUrl, MediaError> reverseMedia(const VideoEditorReversalRequest& request,
                                             const VideoEditorProgress& progress = {}, std::stop_token stop = {});
QCoro::Task<std::expected<QUrl, MediaError>> makeReversedMedia(VideoEditorReversalRequest request,
                                                               VideoEditorProgress progress = {},
                                                               std::stop_token stop = {});

}  // namespace Orvanta
