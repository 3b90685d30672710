/*
 * Turns the cursor's place in a clip into a strip of bars, redrawn from whatever peaks are at
 * hand. setValues and showEvent lead to requestDetail, which waits on a timer before startRead
 * hands the work to the reader. The answer is stored as detailedPeaks_ together with
 * completedRequest_, and the next paint finds it through amplitude, which otherwise falls back to
 * the clip's own peaks. generation_ ties the steps together: cancelDetail raises it, so a timer or
 * read begun earlier sees a different number and does nothing.
 */
#include "app/media-editor/readouts/VideoEditorCursorWaveform.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>

#include "app/media-editor/projects/VideoEditorTimeMapping.h"
#include "app/platform/clocks/Clock.h"
#include "app/platform/media/MediaWaveformPeaks.h"
#include "app/kit/text/ModuleContentStyle.h"

namespace Orvanta {

namespace {

constexpr double waveformLabelSpacing = 8;
constexpr double waveformLabelPoints = 9;
// Density of the detail read, derived so the two constants cannot drift.
constexpr double detailPointsPerSecond = VideoEditorCursorWaveform::detailPointCount /
                                         VideoEditorCursorWaveform::detailSeconds;

// Takes the last segment as the end of the clip, so the segments must be in timeline order; an
// empty map ends at 0.
double timeMapEnd(const VideoEditorTimeMap& map) {
  return map.segments.empty() ? 0 : map.segments.back().start + map.segments.back().duration;
}

void readPeaksFromFile(const QString& path, std::vector<double> sourceTimes, std::stop_token stop,
                       std::function<void(VideoEditorCursorWaveform::PeaksResult)> done) {
  // The lambda captures nothing on purpose: parameters are copied into the coroutine's frame,
  // while captures would die with the lambda at the end of this statement. QCoro starts the task
  // at once and it runs on after the handle is dropped.
  [[maybe_unused]] auto task = [](QString file, std::vector<double> times, std::stop_token stopping,
                                  std::function<void(VideoEditorCursorWaveform::PeaksResult)> finish)
      -> QCoro::Task<void> {
    // With explicit times the reader ignores the count and samples each time.
    auto loading = loadAudioWaveformPeaks(file, 180, std::move(times), stopping);
    auto peaks = co_await std::move(loading);
    // A stopped read never calls back, so whoever stops it must also clear the loading state, as
    // cancelDetail does.
    if (stopping.stop_requested()) co_return;
    finish(std::move(peaks));
  }(path, std::move(sourceTimes), stop, std::move(done));
}

// Screen readers get a single graphic whose value is the cursor's time;
// the bars themselves carry nothing worth announcing.
class CursorWaveformAccessible final : public QAccessibleWidget {
 public:
  explicit CursorWaveformAccessible(VideoEditorCursorWaveform* view)
      : QAccessibleWidget(view, QAccessible::Graphic, QObject::tr("Audio waveform around timeline cursor")),
        view_(view) {}
  QString text(QAccessible::Text role) const override {
    if (role == QAccessible::Value) return view_->valueText();
    return QAccessibleWidget::text(role);
  }
  int childCount() const override { return 0; }

 private:
  VideoEditorCursorWaveform* view_;
};

// Qt matches by the meta-object's class name, namespace included, so renaming either without this
// string silently loses the custom interface. Null for other objects lets Qt try its other
// factories.
QAccessibleInterface* cursorWaveformAccessible(const QString& className, QObject* object) {
  if (className == QLatin1String("Orvanta::VideoEditorCursorWaveform") && object && object->isWidgetType()) {
    return new CursorWaveformAccessible(static_cast<VideoEditorCursorWaveform*>(object));
  }
  return nullptr;
}

}  // namespace

QString preciseTimelineLabel(double seconds) {
  // The upper limit stays just below the largest long long, so the cast of the floored value is
  // defined.
  if (!std::isfinite(seconds) || seconds < 0 || seconds >= 9.2e18) return QStringLiteral("\u2014");
  auto whole = static_cast<long long>(std::floor(seconds));
  auto hundredths = static_cast<long long>(std::round((seconds - double(whole)) * 100));
  // Rounding can reach a full second: 59.996 gives 59 and 100 hundredths, which carries to 60 and
  // prints "1:00.00".
  if (hundredths >= 100) {
    hundredths -= 100;
    whole += 1;
  }
  // Minutes are not folded into hours: 3725.5 prints "62:05.50".
  return QStringLiteral("%1:%2.%3")
      .arg(whole / 60)
      .arg(whole % 60, 2, 10, QLatin1Char('0'))
      .arg(hundredths, 2, 10, QLatin1Char('0'));
}

// A null clock is replaced by the system clock. No read starts here; the first showEvent asks for
// it.
VideoEditorCursorWaveform::VideoEditorCursorWaveform(VideoEditorClip clip, QUrl playbackURL, double clipStart,
                                                     double currentTime, QColor color, std::shared_ptr<Clock> clock,
                                                     QWidget* parent)
    : QWidget(parent),
      clip_(std::move(clip)),
      playbackURL_(std::move(playbackURL)),
      clipStart_(clipStart),
      currentTime_(currentTime),
      color_(color),
      clock_(clock ? std::move(clock) : std::make_shared<SystemClock>()),
      reader_(readPeaksFromFile) {
  // Factories are added to a process-wide list, so the static makes the first view install it and
  // later ones skip it.
  static const bool installed = [] {
    QAccessible::installFactory(cursorWaveformAccessible);
    return true;
  }();
  (void)installed;
  setObjectName(QStringLiteral("videoEditorCursorWaveform"));
  setAccessibleName(tr("Audio waveform around timeline cursor"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

VideoEditorCursorWaveform::~VideoEditorCursorWaveform() { cancelDetail(); }

void VideoEditorCursorWaveform::setValues(const VideoEditorClip& clip, const QUrl& playbackURL, double clipStart,
                                          double currentTime) {
  if (clip == clip_ && playbackURL == playbackURL_ && clipStart == clipStart_ && currentTime == currentTime_) return;
  // Compared before the fields are overwritten; the spoken value depends on the time alone, so
  // other changes announce nothing.
  const bool timeChanged = currentTime != currentTime_;
  clip_ = clip;
  playbackURL_ = playbackURL;
  clipStart_ = clipStart;
  currentTime_ = currentTime;
  update();
  // Must follow the assignments, because currentRequest is built from the fields.
  requestDetail();
  if (timeChanged && QAccessible::isActive()) {
    QAccessibleValueChangeEvent changed(this, valueText());
    QAccessible::updateAccessibility(&changed);
  }
}

void VideoEditorCursorWaveform::setColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  update();
}

void VideoEditorCursorWaveform::setFontScale(double scale) {
  if (!std::isfinite(scale) || scale <= 0 || scale == fontScale_) return;
  fontScale_ = scale;
  // The minimum height includes the label font's height, so layouts have to ask again.
  updateGeometry();
  update();
}

double VideoEditorCursorWaveform::localTime() const {
  const double local = currentTime_ - clipStart_;
  return std::isfinite(local) ? local : 0;
}

VideoEditorCursorWaveform::Request VideoEditorCursorWaveform::currentRequest() const {
  // The window starts one block before the cursor's own, so it covers 3 s either side wherever the
  // cursor is in the block. At 7.2 s the block starts at 6 and the window runs from 3 to 12, while
  // the view shows 4.2 to 10.2. Near the clip's beginning the start is negative.
  return {playbackURL_, clip_.timeMap, blockSeconds * std::floor(localTime() / blockSeconds) - blockSeconds};
}

// The start of the request is deliberately not compared: after the cursor enters a new block, held
// peaks still serve the times they cover. With a window of 3 to 12 and 900 peaks, 7.5 s reads
// entry 450.
double VideoEditorCursorWaveform::amplitude(double time, const Request& request) const {
  if (completedRequest_ && completedRequest_->url == request.url && completedRequest_->timeMap == request.timeMap &&
      !detailedPeaks_.empty() && completedRequest_->start <= time && time < completedRequest_->start + detailSeconds) {
    const auto count = static_cast<double>(detailedPeaks_.size());
    const double place = std::clamp(std::trunc((time - completedRequest_->start) / detailSeconds * count), 0.0, count - 1);
    return detailedPeaks_[static_cast<std::size_t>(place)];
  }
  const auto& peaks = clip_.waveformPeaks;
  // Written as a negated test so that a NaN duration also gives silence.
  if (peaks.empty() || !(clip_.sourceDuration > 0)) return 0;
  const double source = sourceTimeAt(clip_.timeMap.segments, time);
  const auto count = static_cast<double>(peaks.size());
  const double place = std::trunc(source / clip_.sourceDuration * count);
  // A place that is not finite must be caught before the cast to an index, which would be
  // undefined for it.
  return peaks[static_cast<std::size_t>(std::isfinite(place) ? std::clamp(place, 0.0, count - 1) : 0.0)];
}

// Levels are scaled down only when the loudest exceeds 1. On a height of 100 the tallest bar is
// 84: levels 0.5 and 0.25 give 42 and 21, while 1.6 and 0.8 are divided by 1.6 and give 84 and 42.
// Silence keeps a bar 1 high, or less if the canvas is too low for that.
std::vector<double> VideoEditorCursorWaveform::barHeights(const std::vector<double>& amplitudes, double gain,
                                                          double height) {
  std::vector<double> levels;
  levels.reserve(amplitudes.size());
  for (double amplitude : amplitudes) levels.push_back(std::max(gain, 0.0) * std::max(amplitude, 0.0));
  const double tallest = std::max(height, 0.0) * 0.84;
  const double shortest = std::min(tallest, 1.0);
  const double divisor = levels.empty() ? 1.0 : std::max(*std::ranges::max_element(levels), 1.0);
  std::vector<double> heights;
  heights.reserve(levels.size());
  for (double level : levels) heights.push_back(std::min(std::max(tallest * level / divisor, shortest), tallest));
  return heights;
}

std::vector<QRectF> VideoEditorCursorWaveform::bars(QSizeF canvas) const {
  const double width = canvas.width();
  const double height = canvas.height();
  if (!(width > 0) || !(height > 0)) return {};
  // One bar per two pixels up to the cap: 300 wide gives 150 bars of 0.04 s each, and beyond 1200
  // the bars grow wider instead of more numerous.
  const int count = std::clamp(static_cast<int>(width * 0.5), 1, maximumBars);
  const double local = localTime();
  const Request request = currentRequest();
  const bool hasMap = !clip_.timeMap.segments.empty();
  const double end = timeMapEnd(clip_.timeMap);
  std::vector<double> amplitudes(static_cast<std::size_t>(count), 0.0);
  // Keeps silence apart from places outside the clip: a silent bar is still drawn at its least
  // height, an uncovered one is left out.
  std::vector<bool> covered(static_cast<std::size_t>(count), false);
  for (int index = 0; index < count; ++index) {
    // Each bar samples the middle of its slice of time, so the cursor falls at the canvas's
    // centre.
    const double time = local - visibleSeconds / 2 + (index + 0.5) / count * visibleSeconds;
    if (time >= 0 && hasMap && time < end) {
      covered[std::size_t(index)] = true;
      amplitudes[std::size_t(index)] = amplitude(time, request);
    }
  }
  // A clip without audio gets gain 0 and so a flat row of lowest bars, not an empty canvas.
  const double gain = clip_.includesAudio ? clip_.volume : 0;
  const std::vector<double> heights = barHeights(amplitudes, gain, height);
  const double barWidth = std::max(width / count - 1, 1.0);
  std::vector<QRectF> rects;
  for (int index = 0; index < count; ++index) {
    if (!covered[std::size_t(index)]) continue;
    const double bar = heights[std::size_t(index)];
    rects.emplace_back(width * index / count, (height - bar) / 2, barWidth, bar);
  }
  return rects;
}

void VideoEditorCursorWaveform::renderBars(QPainter& painter, QSizeF canvas) const {
  const std::vector<QRectF> rects = bars(canvas);
  if (rects.empty()) return;
  // All bars go into one path and are filled once.
  QPainterPath path;
  path.setFillRule(Qt::WindingFill);
  for (const QRectF& rect : rects) path.addRect(rect);
  QColor fill = color_;
  // Multiplies the colour's own alpha, so a translucent colour stays proportionally fainter.
  fill.setAlphaF(fill.alphaF() * 0.8F);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(path, fill);
}

// A window starting at 3 is sampled at 3.005, 3.015 and so on to 11.995. Points before the clip
// read its beginning and points past it read its end, so the list keeps its full length and a
// position in it still stands for a time; bars never draws those points.
std::vector<double> VideoEditorCursorWaveform::detailSourceTimes(const Request& request) {
  const double end = timeMapEnd(request.timeMap);
  std::vector<double> times;
  times.reserve(detailPointCount);
  for (int point = 0; point < detailPointCount; ++point) {
    const double time = request.start + (point + 0.5) / detailPointsPerSecond;
    const double looked = time >= 0 ? std::min(time, end) : (end > 0 ? 0.0 : end);
    times.push_back(sourceTimeAt(request.timeMap.segments, looked));
  }
  return times;
}

QFont VideoEditorCursorWaveform::labelFont() const {
  return fixedFont(waveformLabelPoints * fontScale_, QFont::Medium);
}

QRectF VideoEditorCursorWaveform::canvasRect() const {
  const double labels = QFontMetricsF(labelFont()).height();
  return {0, 0, double(width()), std::max(double(height()) - labels - waveformLabelSpacing, 0.0)};
}

QSize VideoEditorCursorWaveform::sizeHint() const { return {300, 120}; }

QSize VideoEditorCursorWaveform::minimumSizeHint() const {
  return {60, static_cast<int>(std::ceil(QFontMetricsF(labelFont()).height() + waveformLabelSpacing + 20))};
}

void VideoEditorCursorWaveform::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRectF canvas = canvasRect();
  // Bars are laid out from the origin, which works because canvasRect begins at 0, 0.
  renderBars(painter, canvas.size());
  QColor line(255, 59, 48);
  line.setAlphaF(0.9F);
  painter.fillRect(QRectF(canvas.width() / 2 - 0.75, 0, 1.5, canvas.height()), line);

  painter.setFont(labelFont());
  const QRectF labels(0, canvas.height() + waveformLabelSpacing, width(), height() - canvas.height() - waveformLabelSpacing);
  const double half = visibleSeconds / 2;
  painter.setPen(palette().color(QPalette::WindowText));
  // Within the clip's first seconds of the timeline this can be negative, and the label is then a
  // dash.
  painter.drawText(labels, Qt::AlignLeft | Qt::AlignVCenter, preciseTimelineLabel(currentTime_ - half));
  painter.drawText(labels, Qt::AlignRight | Qt::AlignVCenter, preciseTimelineLabel(currentTime_ + half));
  painter.setPen(color_);
  painter.drawText(labels, Qt::AlignHCenter | Qt::AlignVCenter, preciseTimelineLabel(currentTime_));
}

// Changes made while hidden started no read, so the current block is asked for here. Peaks held
// from before are kept through hiding and reused if they still match.
void VideoEditorCursorWaveform::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  requestDetail();
}

void VideoEditorCursorWaveform::hideEvent(QHideEvent* event) {
  // Decoding costs the most; nobody sees a hidden view, so it waits.
  cancelDetail();
  QWidget::hideEvent(event);
}

void VideoEditorCursorWaveform::requestDetail() {
  if (!isVisible()) return;
  const Request request = currentRequest();
  // A failed read is not retried for the same block: an unreadable file
  // would otherwise be decoded again on every cursor move.
  if (taskRequest_ == request) return;
  // Comes before taskRequest_ is set, since cancelling clears it, and before generation_ is
  // copied, since cancelling raises it.
  cancelDetail();
  taskRequest_ = request;
  if (completedRequest_ == request) return;
  if (!request.url.isLocalFile() || request.timeMap.segments.empty()) return;
  loading_ = true;
  const int generation = generation_;
  // Entering another block replaces the timer, so a fast scrub reads only the block where it
  // rests.
  delay_ = clock_->startTimer(loadDelaySeconds, [this, generation, request] {
    delay_.reset();
    if (generation == generation_) startRead(request);
  });
}

void VideoEditorCursorWaveform::cancelDetail() {
  ++generation_;
  delay_.reset();
  stop_.request_stop();
  // A stop source cannot be reset once stopped; without a new one the next read would start
  // already cancelled.
  stop_ = std::stop_source();
  taskRequest_.reset();
  loading_ = false;
}

void VideoEditorCursorWaveform::startRead(const Request& request) {
  const int generation = generation_;
  QPointer<VideoEditorCursorWaveform> self(this);
  reader_(request.url.toLocalFile(), detailSourceTimes(request), stop_.get_token(),
          [self, generation, request](PeaksResult peaks) {
            // Reads finish out of order; a late one must not replace newer peaks.
            if (!self || generation != self->generation_) return;
            self->loading_ = false;
            // taskRequest_ stays set after a failure, which is what keeps requestDetail from
            // trying the same block again.
            if (!peaks || peaks->empty()) return;
            // Peaks and request change together, because amplitude locates a peak by the request's
            // start.
            self->detailedPeaks_ = std::move(*peaks);
            self->completedRequest_ = request;
            self->update();
          });
}

}  // namespace Orvanta
