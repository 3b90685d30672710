#pragma once
// The time scale above the media editor's lanes: short ticks at 1, 2 or 5
// times a power of ten seconds, chosen from the zoom, each with a small
// time label; only the ticks in or near the visible range are drawn. Also
// the editor's two shared time formatters.
//
// Owner: its host (the workbench's timeline). Thread: the widget on the
// main thread; the layout and the formatters are pure, any thread.
// Failures: values it cannot lay out draw nothing; the formatters answer
// their fixed texts ("0:00", "0:00.0", "—").
#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

#include "app/media-editor/timeline/VideoEditorTimelineViewport.h"

namespace Orvanta {

// How a time label makes its seconds whole; each caller picks one.
enum class RoundingRule { toNearestOrAwayFromZero, toNearestOrEven, up, down, towardZero, awayFromZero };

class MediaTimelineRuler : public QWidget {
  Q_OBJECT

 public:
  struct TickLayout {
    // Seconds: the first tick (a multiple of step) and the interval.
    double first = 0;
    double step = 1;
    // Ticks to try, 0...512.
    int count = 0;
    bool operator==(const TickLayout&) const = default;
  };
  static constexpr int maximumTickCount = 512;

  // Nothing for a duration, scale or width that cannot be laid out.
  static std::optional<TickLayout> tickLayout(VideoEditorVisibleRange visibleRange, double duration,
                                              double pointsPerSecond, double width);
  // "1:05.2": minutes, two-digit seconds and the tenths digit, cut.
  static QString tickLabel(double seconds);
  // "1:05": minutes and two-digit seconds, never below 0.
  static QString timeLabel(double seconds, RoundingRule rule);
  // "1:05.27": minutes, seconds and hundredths; "—" when not finite.
  static QString preciseTimeLabel(double seconds);

  explicit MediaTimelineRuler(QWidget* parent = nullptr);

  // Each repaints only when the value changes.
  void setDuration(double seconds);
  void setPointsPerSecond(double pointsPerSecond);
  void setInk(const QColor& ink);
  void setVisibleRange(VideoEditorVisibleRange visibleRange);
  // Follows the viewport's range from now on; null keeps the last one.
  void followViewport(VideoEditorTimelineViewport* viewport);

  double duration() const { return duration_; }
  double pointsPerSecond() const { return pointsPerSecond_; }
  VideoEditorVisibleRange visibleRange() const { return visibleRange_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double duration_ = 0;
  double pointsPerSecond_ = 0;
  QColor ink_ = Qt::white;
  VideoEditorVisibleRange visibleRange_;
  QMetaObject::Connection following_;
};

}  // namespace Orvanta
