#pragma once
// How every media operation fails: std::expected<T, MediaError>. The kinds
// are the file-error codes the media editor reports, cancellation, refused
// inputs, and FFmpeg's own errors carried with FFmpeg's text.
#include <QString>

namespace Orvanta {

enum class MediaErrorKind {
  fileReadUnknown,           // a reader failed without saying why; no usable track
  fileReadCorruptFile,       // unusable input: not a picture, no duration
  fileWriteUnknown,          // a writer or export failed without saying why
  fileWriteOutOfSpace,       // the disk or a working-space budget is full
  fileWriteInvalidFileName,  // an export onto one of its own sources
  featureUnsupported,        // an encoder, size or frame the engine cannot make
  cancelled,                 // the caller stopped the work
  refused,                   // a playlist, a list of other files, or another unsafe input
  budgetExceeded,            // a read decoded more than its budget allows
  librariesMissing,          // FFmpeg, Rubber Band or libheif did not load
  framework,                 // FFmpeg failed: `detail` is its text
  fileSystem,                // a folder or file operation failed: `detail` is the reason
};

struct MediaError {
  MediaErrorKind kind = MediaErrorKind::fileReadUnknown;
  QString detail;
  // FFmpeg's error code for `framework`.
  int frameworkCode = 0;

  // The sentence a user reads.
  QString description() const;
  // The platform file-error code the editor reports (256, 259, 512, 514,
  // 640, 3328), or 0 for the kinds that have none.
  int fileErrorCode() const;
  bool isCancellation() const { return kind == MediaErrorKind::cancelled; }
  bool operator==(const MediaError&) const = default;
};

}  // namespace Orvanta
