#pragma once
// Titles and burned captions as pictures: a text clip's text in its font,
// letter spacing and colour with an optional soft shadow, inside a 12-pixel
// transparent margin; which titles show at a time; a caption dressed as a
// white 38-point title with its long lines wrapped. Pictures are Qt's,
// y-down, premultiplied ARGB, one pixel per point.
//
// Thread: any (the compositor's). The renderers' caches are guarded by
// their own locks, held while drawing so one picture is drawn once.
#include <QCache>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QUuid>

#include <mutex>
#include <optional>
#include <vector>

#include "app/interfaces/media-editor/VideoEditorRecords.h"

namespace Orvanta {

// "#RRGGBB" (anything not a letter or digit trimmed from both ends), else white.
QColor textClipColor(const QString& hex);
// Null when nothing can be drawn.
QImage renderTitleText(const VideoEditorTextClip& clip);
// A text clip's opacity at `time`: its fades and base opacity; 0 outside it.
double textClipOpacity(const VideoEditorTextClip& clip, double time);

class VideoEditorTitleRenderer {
 public:
  explicit VideoEditorTitleRenderer(std::vector<VideoEditorTextClip> clips);
  // Those showing at `time` (start inclusive, end exclusive), in list order.
  std::vector<VideoEditorTextClip> activeClips(double time) const;
  QImage image(const QUuid& clipID);

 private:
  void fill(std::size_t slot, std::size_t lo, std::size_t hi);
  void visit(std::size_t slot, std::size_t lo, std::size_t hi, double time, std::vector<std::size_t>& found) const;

  std::vector<VideoEditorTextClip> clips_;
  std::vector<std::size_t> order_;
  std::vector<double> ends_;
  std::mutex lock_;
  QCache<QUuid, QImage> images_;
  // A frame asks for each visible title by id: no walk of a long list.
  QHash<QUuid, std::size_t> byID_;
};

class VideoEditorCaptionRenderer {
 public:
  // Lines of 45 characters or more break at the last space from index 43
  // down to 22, else hard at 44.
  static QString wrap(const QString& text);
  QImage image(const VideoEditorCaption& caption);

 private:
  std::mutex lock_;
  std::vector<std::pair<QUuid, QImage>> images_;
};

// The caption showing at `time` in a start-ordered list.
const VideoEditorCaption* captionAt(const std::vector<VideoEditorCaption>& captions, double time);

}  // namespace Orvanta
