#pragma once
// The notice above an inspector that edits several clips at once: "Editing
// %1 clips" for the inspected clip's selection less clips on locked tracks,
// and "Mixed settings. …" when their colour (or sound) records differ. It
// shows nothing for fewer than two such clips.
//
// Owner: an inspector panel. Thread: main thread; reads the model only.
#include <QColor>
#include <QUuid>
#include <QWidget>

#include <optional>

class QLabel;

namespace Orvanta {

class VideoEditorModel;

enum class VideoEditorNoticeKind { color, sound };

struct VideoEditorSelectionCount {
  int clips = 0;
  bool mixed = false;
};
// None when fewer than two editable clips are in the group.
std::optional<VideoEditorSelectionCount> selectionNoticeCount(const VideoEditorModel& editor, const QUuid& clipID,
                                                              VideoEditorNoticeKind kind);

class VideoEditorSelectionNotice : public QWidget {
  Q_OBJECT
 public:
  VideoEditorSelectionNotice(VideoEditorModel& editor, VideoEditorNoticeKind kind, QWidget* parent = nullptr);
  void setClipID(const QUuid& clipID);
  void setAppearance(const QColor& ink);
  QString countText() const;
  bool showsMixed() const;

 private:
  void refresh();

  VideoEditorModel& editor_;
  VideoEditorNoticeKind kind_;
  QUuid clipID_;
  QLabel* count_;
  QLabel* mixed_;
};

}  // namespace Orvanta
