#pragma once
// The open project as outside agents reach it: a compact read with a
// revision, and an export that refuses a project changed since that read.
// The export never runs in the user's editor: it runs on a private copy of
// the project, so editing goes on and a busy or switched editor cannot
// redirect or spoil the agent's file.
//
// Owner: the media editor (its model); the copy belongs to the caller.
// Thread: main thread only; the export resumes on it.
// Failures: {code, message} as the agent runtime reports them; an empty code
// (a project the encoder cannot write) is reported as its generic failure.
#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <expected>
#include <memory>
#include <stop_token>
#include <vector>

namespace Orvanta {

struct VideoEditorAgentFailure {
  QString code;
  QString message;
  friend bool operator==(const VideoEditorAgentFailure&, const VideoEditorAgentFailure&) = default;
};

struct VideoEditorAgentClip {
  QUuid id;
  QString title;
  // "audio" or "video".
  QString kind;
  double duration = 0;
};

struct VideoEditorAgentProjectState {
  // 64 lower-case hexadecimal digits: SHA-256 of the saved project with its
  // update date at the distant past, so a save alone keeps it.
  QString revision;
  QUuid projectID;
  QString name;
  double duration = 0;
  bool busy = false;
  std::vector<VideoEditorAgentClip> clips;
};

class VideoEditorAgentExportCopy {
 public:
  virtual ~VideoEditorAgentExportCopy() = default;
  // `resolution` "720p", "4k", else 1080p. Waits up to 120 s for the copy's
  // timeline; a stop cancels the export first and returns once it ended.
  virtual QCoro::Task<std::expected<void, VideoEditorAgentFailure>> exportForAgent(QString path, QString resolution,
                                                                                    std::stop_token stop) = 0;
  virtual void shutdown() = 0;
  // False when every clip is sound: the export is then an audio file.
  virtual bool hasVideoClips() const = 0;
};

class VideoEditorAgentAccess {
 public:
  virtual ~VideoEditorAgentAccess() = default;
  virtual std::expected<VideoEditorAgentProjectState, VideoEditorAgentFailure> agentProjectState() = 0;
  virtual std::expected<std::unique_ptr<VideoEditorAgentExportCopy>, VideoEditorAgentFailure> makeAgentExportCopy(
      QUuid projectID, QString expectedRevision) = 0;
};

}  // namespace Orvanta
