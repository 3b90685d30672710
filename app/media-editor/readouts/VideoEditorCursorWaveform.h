#pragma once
// A close-up of one clip's sound around the timeline cursor: the 6 s from
// 3 s before it to 3 s after, as bars with a red line at the cursor and three
// time labels below. It draws at once from the clip's overview peaks and
// refines them with 900 peaks of a 9 s window read from the media file, one
// read per 3 s block the cursor enters, started once the block has held for
// 0.12 s. A newer block's read replaces the older one's; an older read that
// answers late is dropped.
//
// Owner: the view that embeds it. Thread: the application's thread; the file
// is read on the thread pool. Failures: a read that fails changes nothing,
// the overview peaks fill in.
#include <QColor>
#include <QFont>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include "app/interfaces/media-editor/VideoEditorRecords.h"
#include "app/platform/media/MediaError.h"

namespace Orvanta {

class Clock;
class ClockTimer;

// Minutes, then seconds and hundredths ("1:05.26"); "—" for a negative time,
// one that is not finite, or one too large to count.
QString preciseTimelineLabel(double seconds);

class VideoEditorCursorWaveform final : public QWidget {
  Q_OBJECT

 public:
  static constexpr double visibleSeconds = 6;
  static constexpr double blockSeconds = 3;
  static constexpr double detailSeconds = 9;
  static constexpr int detailPointCount = 900;
  static constexpr double loadDelaySeconds = 0.12;
  static constexpr int maximumBars = 600;

  // What a detail read is for: the media, the clip's time map and the
  // clip-local second where its 9 s window begins.
  struct Request {
    QUrl url;
    VideoEditorTimeMap timeMap;
    double start = 0;
    friend bool operator==(const Request&, const Request&) = default;
  };

  using PeaksResult = std::expected<std::vector<float>, MediaError>;
  // Reads peaks of `path` at the source times; `done` runs on the
  // application's thread unless the read was stopped.
  using PeakReader = std::function<void(const QString& path, std::vector<double> sourceTimes, std::stop_token stop,
                                        std::function<void(PeaksResult)> done)>;

  VideoEditorCursorWaveform(VideoEditorClip clip, QUrl playbackURL, double clipStart, double currentTime, QColor color,
                            std::shared_ptr<Clock> clock, QWidget* parent = nullptr);
  ~VideoEditorCursorWaveform() override;

  // Repaints, and asks for a read, only when something drawn changed.
  void setValues(const VideoEditorClip& clip, const QUrl& playbackURL, double clipStart, double currentTime);
  void setColor(const QColor& color);
  // The application's text size factor.
  void setFontScale(double scale);
  // Tests read synthetic peaks; the default reads the file.
  void setPeakReader(PeakReader reader) { reader_ = std::move(reader); }

  const VideoEditorClip& clip() const { return clip_; }
  double currentTime() const { return currentTime_; }
  // The cursor in clip-local timeline time.
  double localTime() const;
  Request currentRequest() const;
  const std::optional<Request>& completedRequest() const { return completedRequest_; }
  const std::vector<float>& detailedPeaks() const { return detailedPeaks_; }
  bool isLoading() const { return loading_; }
  QString valueText() const { return preciseTimelineLabel(currentTime_); }

  // 0...1 before gain at a clip-local time: from the held detail while it
  // matches the request's media and map and covers the time, else from the
  // overview peaks.
  double amplitude(double time, const Request& request) const;
  static std::vector<double> barHeights(const std::vector<double>& amplitudes, double gain, double height);
  // The bars of a canvas of this size; positions outside the clip have none.
  std::vector<QRectF> bars(QSizeF canvas) const;
  void renderBars(QPainter& painter, QSizeF canvas) const;
  // The 900 source times of a request's window, 100 a second.
  static std::vector<double> detailSourceTimes(const Request& request);

  // Where the bars are drawn, above the labels.
  QRectF canvasRect() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void requestDetail();
  void cancelDetail();
  void startRead(const Request& request);
  QFont labelFont() const;

  VideoEditorClip clip_;
  QUrl playbackURL_;
  double clipStart_ = 0;
  double currentTime_ = 0;
  QColor color_;
  double fontScale_ = 1;
  std::shared_ptr<Clock> clock_;
  PeakReader reader_;

  std::optional<Request> completedRequest_;
  std::vector<float> detailedPeaks_;
  // The request of the newest read, waiting, running or done, and its stop.
  std::optional<Request> taskRequest_;
  bool loading_ = false;
  std::unique_ptr<ClockTimer> delay_;
  std::stop_source stop_;
  int generation_ = 0;
};

}  // namespace Orvanta
