/*
 * Shows the JMA rain radar with two loops. The outer panel fetches the latest frame at an interval
 * and keeps it with a load state; once a first frame is there it makes the map and hands it each
 * later frame. The map builds a key from frame, place, zoom, colours and size, and renders a
 * picture 0.2 s after that key last changed. A finished picture calls back to the panel, which
 * then takes away the cover that hid the empty map; a timer takes it away if the picture is late.
 * Hiding stops both loops, and showing starts them again.
 */
#include "app/info/weather/views/JMAPrecipitationRadarView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/info/weather/WeatherSharedFetch.h"
#include "app/info/weather/views/WeatherForecastPanels.h"
#include "app/info/weather/views/WeatherLayerButtons.h"
#include "app/info/weather/views/WeatherMapCanvas.h"
#include "app/info/weather/views/WeatherViewText.h"
#include "app/info/weather-maps/RadarTileColouring.h"
#include "app/info/weather-maps/WindMapRegion.h"
#include "app/kit/text/ModuleTextStyle.h"
#include "app/kit/controls/BusySpinner.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/system/ClockTexts.h"

namespace Orvanta {

namespace {

constexpr double radarRenderDebounceSeconds = 0.2;
constexpr double zoomIndicatorDelaySeconds = 0.18;

QString plainNumber(double value) { return QString::number(value, 'g', 17); }

BaseMapAppearance appearanceOf(const DesktopDashboardPalette& palette) {
  return palette.isForDarkWallpaper ? BaseMapAppearance::dark : BaseMapAppearance::light;
}

// The map area's fill and outline: the same rounded rectangle whatever
// the area shows.
class RadarPlaceholderPanel final : public QWidget {
 public:
  RadarPlaceholderPanel(const QColor& ink, QWidget* parent) : QWidget(parent), ink_(ink) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is 0.5 wide and centred on its path, so the path moves in by half of that. On a 100
    // by 50 panel it runs from 0.25 to 99.75 across, and the stroke just fits inside the edge.
    const QRectF bounds = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    painter.setPen(QPen(withAlpha(ink_, 0.13), 0.5));
    painter.setBrush(withAlpha(ink_, 0.055));
    painter.drawRoundedRect(bounds, 9, 9);
  }

 private:
  QColor ink_;
};

// The fill with a spinner-like mark or the rain symbol and a message in
// caption 2, one size at every text size.
QWidget* radarPlaceholder(const QString& message, bool loading, const DesktopDashboardPalette& palette,
                          QWidget* parent) {
  auto* panel = new RadarPlaceholderPanel(palette.ink, parent);
  panel->setObjectName(QStringLiteral("weatherMapPlaceholder"));
  panel->setAccessibleName(message);
  auto* column = new QVBoxLayout(panel);
  column->setSpacing(8);
  column->addStretch();
  if (loading) {
    auto* spinner = smallBusySpinner(panel, withAlpha(palette.ink, 0.6));
    spinner->setObjectName(QStringLiteral("weatherMapPlaceholderSpinner"));
    column->addWidget(spinner, 0, Qt::AlignHCenter);
  } else {
    auto* mark = new QLabel(panel);
    mark->setPixmap(symbolIcon(QStringLiteral("cloud.rain"), withAlpha(palette.ink, 0.5), 16).pixmap(16, 16));
    column->addWidget(mark, 0, Qt::AlignHCenter);
  }
  column->addWidget(moduleTextLabel(message, withAlpha(palette.ink, 0.5), 10, QFont::Normal, 1, panel), 0,
                    Qt::AlignHCenter);
  column->addStretch();
  return panel;
}

}  // namespace

// ---- MapZoomLoadingIndicator ----

MapZoomLoadingIndicator::MapZoomLoadingIndicator(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("radarZoomLoading"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // A small spinner (16) padded by 7 on every side.
  setFixedSize(30, 30);
  // Integer division gives 83 ms a step, so twelve steps take 996 ms, about one turn a second.
  turn_.setInterval(1000 / 12);
  connect(&turn_, &QTimer::timeout, this, [this] {
    step_ = (step_ + 1) % 12;
    update();
  });
  fade_.setDuration(120);
  fade_.setEasingCurve(QEasingCurve::OutQuad);
  fade_.setStartValue(0.0);
  fade_.setEndValue(1.0);
  connect(&fade_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
  connect(&fade_, &QVariantAnimation::finished, this, [this] {
    // The end of either direction comes here, and only a finished fade-out may hide the widget.
    // Hiding it in setShown instead would cut the fade-out off.
    if (!shown_) hide();
  });
  hide();
}

// Turning round during a fade continues from the opacity reached, so nothing jumps: hidden after
// 60 ms of fading in, it takes 60 ms to go back. start is for a fade at rest, since a running one
// only needs its direction changed.
void MapZoomLoadingIndicator::setShown(bool shown) {
  if (shown == shown_) return;
  shown_ = shown;
  fade_.setDirection(shown ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
  if (shown) show();
  if (fade_.state() != QAbstractAnimation::Running) fade_.start();
}

void MapZoomLoadingIndicator::showEvent(QShowEvent*) { turn_.start(); }
void MapZoomLoadingIndicator::hideEvent(QHideEvent*) { turn_.stop(); }

void MapZoomLoadingIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(fade_.currentValue().toDouble());
  painter.setPen(Qt::NoPen);
  painter.setBrush(withAlpha(Qt::black, 0.48));
  painter.drawEllipse(QRectF(rect()));
  // Twelve spokes, the newest brightest.
  const QPointF centre = QRectF(rect()).center();
  for (int i = 0; i < 12; ++i) {
    // Steps since spoke i was newest, as a share of the turn; adding 12 keeps the remainder from
    // going negative. At step 2, spoke 2 has age 0 and alpha 0.9, and spoke 3 has age 11/12 and
    // alpha 0.24.
    const double age = ((step_ - i + 12) % 12) / 12.0;
    painter.setPen(QPen(withAlpha(Qt::white, 0.9 * (1 - age * 0.8)), 1.6, Qt::SolidLine, Qt::RoundCap));
    const double angle = i * std::numbers::pi / 6;
    // Widget y grows downwards, so spoke 0 points up and the others follow clockwise: spoke 3
    // points right.
    const QPointF direction(std::sin(angle), -std::cos(angle));
    painter.drawLine(centre + direction * 4, centre + direction * 7.5);
  }
}

// ---- JapanRadarMap ----

JapanRadarMap::JapanRadarMap(WeatherModuleServices services, JMARadarFrame frame, double latitude, double longitude,
                             const DesktopDashboardPalette& palette, double scale, QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      frame_(std::move(frame)),
      latitude_(latitude),
      longitude_(longitude),
      palette_(palette) {
  setObjectName(QStringLiteral("japanRadarMap"));
  auto* fill = new QVBoxLayout(this);
  fill->setContentsMargins(0, 0, 0, 0);
  canvas_ = new WeatherMapCanvas(palette, scale, weatherText("Zoom out radar map"), weatherText("Zoom in radar map"),
                                 true, false, this);
  fill->addWidget(canvas_);
  canvas_->onZoomOut = [this] { zoomOut(); };
  canvas_->onZoomIn = [this] { zoomIn(); };

  // The zoom indicator centred in the whole area, on a layer of its own.
  auto* indicatorLayer = new QWidget;
  indicatorLayer->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* centred = new QVBoxLayout(indicatorLayer);
  centred->setContentsMargins(0, 0, 0, 0);
  zoomIndicator_ = new MapZoomLoadingIndicator(indicatorLayer);
  zoomIndicator_->setAccessibleName(weatherText("Loading radar zoom…"));
  centred->addWidget(zoomIndicator_, 0, Qt::AlignCenter);
  canvas_->addLayer(indicatorLayer);
  auto* labels = new QWidget;
  labels->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* column = new QVBoxLayout(labels);
  column->addStretch();
  // The failure sits at the bottom, clear of the attribution and the zoom,
  // in caption 2: one size at every text size.
  failure_ = new QWidget(labels);
  failure_->setObjectName(QStringLiteral("radarMapFailure"));
  auto* failureRow = new QHBoxLayout(failure_);
  failureRow->setContentsMargins(0, 0, 0, 0);
  failureRow->setSpacing(4);
  const QColor failureInk = withAlpha(palette.ink, 0.5);
  const int symbolSize = 10;
  auto* failureSymbol = new QLabel(failure_);
  failureSymbol->setPixmap(symbolIcon(QStringLiteral("map"), failureInk, symbolSize).pixmap(symbolSize, symbolSize));
  failureRow->addWidget(failureSymbol);
  failureRow->addWidget(moduleTextLabel(weatherText("Radar map unavailable"), failureInk, 10, QFont::Normal, 1, failure_));
  failure_->setAccessibleName(weatherText("Radar map unavailable"));
  column->addWidget(failure_, 0, Qt::AlignHCenter);
  column->addSpacing(static_cast<int>(24 * scale));
  canvas_->addLayer(labels);

  render_ = std::make_unique<KeyedRefreshLoop<WeatherMapPictureResult>>(
      services_.clock, KeyedRefreshTiming{0, std::nullopt},
      [this](QString, std::stop_token stop) -> QCoro::Task<WeatherMapPictureResult> {
        // The members are read here, before the wait. The zoom passed on is the normalized step
        // plus 6, so 2 gives 8, and the region's span comes from the same step so that the two
        // agree.
        const int n = normalizedRadarZoomStep(zoomStep_);
        const MapCoordinateRegion region{{latitude_, longitude_}, nominalWeatherMapSpan(n)};
        const auto picture = services_.radarPicture;
        auto rendering = picture(frame_, region, n + 6, radarRenderSize(QSizeF(size())), appearanceOf(palette_),
                                 false, stop);
        co_return co_await rendering;
      },
      [this](const QString&, WeatherMapPictureResult result) { apply(std::move(result)); });
  refreshControls();
}

JapanRadarMap::~JapanRadarMap() = default;

// Must hold everything the picture depends on, or a change would leave the old one up. It uses the
// render size and not the widget's, so a resize that gives the same render size does not draw
// again. A key can end like "35.5-139.5-2-darktrue-320x180".
QString JapanRadarMap::renderTaskID() const {
  const QSizeF render = radarRenderSize(QSizeF(size()));
  return frame_.baseTime + u'-' + frame_.validTime + u'-' + plainNumber(latitude_) + u'-' + plainNumber(longitude_) +
         u'-' + QString::number(zoomStep_) + QStringLiteral("-dark") +
         (palette_.isForDarkWallpaper ? QStringLiteral("true") : QStringLiteral("false")) + u'-' +
         plainNumber(render.width()) + u'x' + plainNumber(render.height());
}

void JapanRadarMap::setFrame(const JMARadarFrame& frame) {
  frame_ = frame;
  restart();
}

void JapanRadarMap::setZoomStep(int step) {
  zoomStep_ = std::clamp(step, -2, 2);
  restart();
}

void JapanRadarMap::zoomOut() {
  zoomStep_ = std::max(normalizedRadarZoomStep(zoomStep_) - 2, -2);
  restart();
}

void JapanRadarMap::zoomIn() {
  zoomStep_ = std::min(normalizedRadarZoomStep(zoomStep_) + 2, 2);
  restart();
}

void JapanRadarMap::showEvent(QShowEvent*) { restart(); }

void JapanRadarMap::hideEvent(QHideEvent*) {
  render_->stop();
  renderDelay_.reset();
  // Forgetting the key makes the next show render again; with the old key kept, restart would
  // return early and the stopped render would not be started again.
  renderKey_.reset();
  indicatorDelay_.reset();
  isRendering_ = false;
  showsZoomLoadingIndicator_ = false;
  refreshControls();
}

void JapanRadarMap::resizeEvent(QResizeEvent*) { restart(); }

void JapanRadarMap::restart() {
  if (!isVisible()) return;
  const QString key = renderTaskID();
  // An unchanged key leaves the running or finished render alone, so showing, resizing and a
  // repeated frame may all ask without drawing twice.
  if (renderKey_ == key) return;
  renderKey_ = key;
  failed_ = false;
  isRendering_ = true;
  showsZoomLoadingIndicator_ = false;
  indicatorDelay_.reset();
  // The indicator is only for a zoom change over an existing picture; a new frame or size at the
  // zoom last drawn renders without it. It appears after 0.18 s, just before the render starts at
  // 0.2 s.
  if (!canvas_->picture().isNull() && lastRenderedZoomStep_ && *lastRenderedZoomStep_ != zoomStep_) {
    indicatorDelay_ = services_.clock->startTimer(zoomIndicatorDelaySeconds, [this] {
      showsZoomLoadingIndicator_ = true;
      refreshControls();
    });
  }
  refreshControls();
  // Every render waits 0.2 s, so a burst of changes (a resize) draws once;
  // the render of an older key is dropped.
  render_->stop();
  renderDelay_ = services_.clock->startTimer(radarRenderDebounceSeconds, [this, key] { render_->setKey(key); });
}

// Runs for a picture and for an error alike, and both end the rendering state. A cancelled render
// is not a failure, and an error leaves the picture on the canvas as it was.
void JapanRadarMap::apply(WeatherMapPictureResult result) {
  if (result) {
    canvas_->setPicture(result->image, true);
    canvas_->setAttribution(result->attribution);
    ++imageRevision_;
    lastRenderedZoomStep_ = zoomStep_;
  } else if (result.error() != RadarSnapshotError::cancelled) {
    failed_ = true;
  }
  indicatorDelay_.reset();
  showsZoomLoadingIndicator_ = false;
  isRendering_ = false;
  refreshControls();
  if (result && onMapReady) onMapReady();
}

void JapanRadarMap::refreshControls() {
  // isRendering_ is set from the moment a key changes, so the control gets false during the 0.2 s
  // wait too, until apply or hideEvent clears it.
  canvas_->setZoom(normalizedRadarZoomStep(zoomStep_), !isRendering_);
  zoomIndicator_->setShown(showsZoomLoadingIndicator_);
  // The notice needs an empty canvas: after a failed redraw the older picture stays up without it.
  failure_->setVisible(failed_ && canvas_->picture().isNull());
}

// ---- JMAPrecipitationRadarView ----

JMAPrecipitationRadarView::JMAPrecipitationRadarView(WeatherModuleServices services, UserDefaults& defaults,
                                                     double latitude, double longitude, double mapHeight,
                                                     const DesktopDashboardPalette& palette, double scale,
                                                     QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      latitude_(latitude),
      longitude_(longitude),
      palette_(palette),
      scale_(scale) {
  setObjectName(QStringLiteral("jmaPrecipitationRadar"));
  setAccessibleName(weatherText("Japan precipitation nowcast"));
  // Its rows at their own heights, 6 apart, however tall its slot.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  const QColor ink = palette.ink;

  badge_ = moduleTextLabel(QString(), withAlpha(ink, 0.52), 9, QFont::DemiBold, scale, nullptr);
  badge_->setObjectName(QStringLiteral("weatherRadarBadge"));
  column->addWidget(weatherMapHeader(defaults, QStringLiteral("RAIN"), palette, scale, badge_, this));

  area_ = new QWidget(this);
  area_->setFixedHeight(std::max(1, static_cast<int>(std::lround(mapHeight))));
  auto* stack = new QStackedLayout(area_);
  // StackAll keeps the pages visible together. The map must be visible under its cover, since
  // restart does nothing on a hidden map and the cover would then wait for a picture that is not
  // being drawn.
  stack->setStackingMode(QStackedLayout::StackAll);
  column->addWidget(area_);

  auto* legend = new QWidget(this);
  auto* legendRow = new QHBoxLayout(legend);
  legendRow->setContentsMargins(0, 0, 0, 0);
  legendRow->setSpacing(5);
  const QColor legendInk = withAlpha(ink, 0.44);
  legendRow->addWidget(moduleTextLabel(weatherText("LIGHT"), legendInk, 7, QFont::Medium, scale, legend));
  const BaseMapAppearance appearance = palette.isForDarkWallpaper ? BaseMapAppearance::dark : BaseMapAppearance::light;
  for (auto band : {RadarIntensityBand::light, RadarIntensityBand::moderate, RadarIntensityBand::strong,
                    RadarIntensityBand::heavy}) {
    legendRow->addWidget(weatherLegendSwatch(displayColor(band, appearance), scale, legend));
  }
  legendRow->addWidget(moduleTextLabel(weatherText("HEAVY"), legendInk, 7, QFont::Medium, scale, legend));
  legendRow->addStretch();
  legendRow->addWidget(
      moduleTextLabel(weatherText("Source: JMA · colors modified by Orvanta"), legendInk, 7, QFont::Medium, scale, legend));
  column->addWidget(legend);

  refresh_ = std::make_unique<KeyedRefreshLoop<WeatherResult<JMARadarFrame>>>(
      services_.clock, KeyedRefreshTiming{0, refreshSeconds},
      [this](QString, std::stop_token) -> QCoro::Task<WeatherResult<JMARadarFrame>> {
        const auto latest = services_.latestRadarFrame;
        auto fetching = latest();
        co_return co_await fetching;
      },
      [this](const QString&, WeatherResult<JMARadarFrame> result) { apply(std::move(result)); });
  showState();
}

JMAPrecipitationRadarView::~JMAPrecipitationRadarView() = default;

QString JMAPrecipitationRadarView::badgeText() const { return badge_->text(); }

// isHidden asks whether the cover itself was hidden, so the answer does not change when the whole
// panel goes off screen.
bool JMAPrecipitationRadarView::showsMapCover() const { return cover_ && !cover_->isHidden(); }

void JMAPrecipitationRadarView::showEvent(QShowEvent*) {
  refresh_->setKey(weatherCoordinateKey(latitude_, longitude_));
  // hideEvent dropped the fallback timer, and startFrom on a hidden panel started none; a frame
  // not yet drawn gets its full wait here. Setting the key too keeps showState from starting a
  // second timer for the same frame.
  if (frame_ && !renderedFrameID_) {
    fallbackKey_ = frame_->validTime;
    fallback_ = services_.clock->startTimer(mapReadyFallbackSeconds,
                                            [this, validTime = frame_->validTime] { markRendered(validTime); });
  }
}

void JMAPrecipitationRadarView::hideEvent(QHideEvent*) {
  refresh_->stop();
  fallback_.reset();
  fallbackKey_.reset();
}

// Loads a frame the caller already has, without a fetch. The frame is set before showState runs
// because its loaded branch reads it, and the zoom comes last because showState makes the map.
void JMAPrecipitationRadarView::startFrom(const JMARadarFrame& frame, std::optional<int> zoomStep) {
  frame_ = frame;
  state_ = LoadState::loaded;
  showState();
  if (zoomStep && map_) map_->setZoomStep(*zoomStep);
}

void JMAPrecipitationRadarView::apply(WeatherResult<JMARadarFrame> result) {
  if (result) {
    frame_ = *result;
    state_ = LoadState::loaded;
    showState();
    if (onFrameUpdate) onFrameUpdate(*frame_, services_.now());
    return;
  }
  // Once loaded, a failed fetch changes nothing on screen: the last frame and its time stay. Only
  // a panel that has had no frame yet turns to failed.
  if (state_ != LoadState::loaded) state_ = LoadState::failed;
  showState();
}

void JMAPrecipitationRadarView::showState() {
  switch (state_) {
    case LoadState::loading:
      setWeatherBadgeText(*badge_, weatherText("LIVE"));
      break;
    case LoadState::failed:
      setWeatherBadgeOffline(*badge_, palette_.ink, scale_, weatherText("Radar unavailable · retrying"));
      break;
    case LoadState::loaded:
      setWeatherBadgeText(*badge_, formatDateTemplate(frame_->observedAt, QTimeZone::systemTimeZone(), QStringLiteral("HHmmz")));
      break;
  }
  auto* stack = static_cast<QStackedLayout*>(area_->layout());
  if (state_ != LoadState::loaded) {
    // deleteLater removes the old panel once control is back in the event loop; the pointer moves
    // to the new one at once. No branch leads back from loaded, so a placeholder is not laid over
    // an existing map.
    if (placeholder_) placeholder_->deleteLater();
    placeholder_ = radarPlaceholder(state_ == LoadState::loading ? weatherText("Loading Japan radar…")
                                                                 : weatherText("Radar unavailable · retrying"),
                                    state_ == LoadState::loading, palette_, area_);
    stack->addWidget(placeholder_);
    return;
  }
  if (placeholder_) {
    placeholder_->deleteLater();
    placeholder_ = nullptr;
  }
  if (!map_) {
    // The map is made once, with the first frame, and then only handed new ones; making it anew
    // would lose its zoom and its picture.
    map_ = new JapanRadarMap(services_, *frame_, latitude_, longitude_, palette_, scale_, area_);
    map_->onMapReady = [this] {
      if (frame_) markRendered(frame_->validTime);
    };
    cover_ = radarPlaceholder(weatherText("Loading radar map…"), true, palette_, area_);
    cover_->setAttribute(Qt::WA_TransparentForMouseEvents);
    stack->addWidget(map_);
    stack->addWidget(cover_);
    cover_->raise();
  } else {
    map_->setFrame(*frame_);
  }
  // renderedFrameID_ is not cleared again, so the cover is only for the wait before the first
  // picture; later frames keep the old picture up until the new one is drawn.
  if (cover_) cover_->setVisible(!renderedFrameID_);
  // The cover goes at the latest 1.25 s after a frame arrives.
  if (fallbackKey_ != frame_->validTime && isVisible()) {
    // One timer for each new valid time: a fetch that returns the same frame again does not push
    // the deadline back. A hidden panel starts none here; showEvent does.
    fallbackKey_ = frame_->validTime;
    fallback_ = services_.clock->startTimer(mapReadyFallbackSeconds,
                                            [this, validTime = frame_->validTime] { markRendered(validTime); });
  }
}

// Called by the map when a picture is ready and by the fallback timer, in whichever order; the
// second call finds the cover already hidden. After the timer the map may still be empty, and its
// own failure notice can then be seen.
void JMAPrecipitationRadarView::markRendered(const QString& validTime) {
  renderedFrameID_ = validTime;
  if (cover_) cover_->hide();
}

}  // namespace Orvanta
