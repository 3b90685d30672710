/*
 * Builds the wind map's widgets once, then redraws them from stored state whenever something
 * changes. Showing, zooming and a new layer choice all lead to restartLoops, which compares text
 * keys and restarts only what a changed key affects. Each loop's fetch reads the view's members
 * before its first wait, and its result handler stores what arrived and calls showState. Rain and
 * base map share one key and one delay timer, so one of the two runs at a time. Hiding stops the
 * loops and forgets that shared key, so the next show starts the picture afresh.
 */
#include "app/common/usage/AccessibilityHidden.h"
#include "app/info/weather/views/GFSWindMapView.h"

#include <QScopedValueRollback>

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

#include "app/info/weather/WeatherSharedFetch.h"
#include "app/info/weather/views/WeatherLayerButtons.h"
#include "app/info/weather/views/WeatherMapCanvas.h"
#include "app/info/weather/views/WeatherViewText.h"
#include "app/info/weather/views/WeatherWrappingRow.h"
#include "app/info/weather/views/WindParticleLayer.h"
#include "app/info/weather-maps/RadarTileColouring.h"
#include "app/info/weather-maps/WindMapRegion.h"
#include "app/kit/controls/BusySpinner.h"
#include "app/kit/text/ModuleTextStyle.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/system/ClockTexts.h"

namespace Orvanta {

namespace {

// Compared as it stands with inputs_.precipitationTitle, without weatherText, so this text is a
// switch and not only a label: under another title the hybrid layer stays off.
const QString rainTitle = QStringLiteral("RAIN");

// Seventeen significant digits tell two different doubles apart, so a small change of size still
// gives a new key: 320 becomes "320" and 0.1 becomes "0.10000000000000001".
QString windKeyNumber(double value) { return QString::number(value, 'g', 17); }

}  // namespace

// The fixed layer is read from inputs_ and not from the parameter, which has been moved from by
// then; this needs inputs_ declared before layer_ in the class. No loop starts here: they wait for
// the first showEvent.
GFSWindMapView::GFSWindMapView(WeatherModuleServices services, UserDefaults& defaults, GFSWindMapInputs inputs,
                               const DesktopDashboardPalette& palette, double scale, QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      defaults_(defaults),
      inputs_(std::move(inputs)),
      palette_(palette),
      scale_(scale),
      layer_(inputs_.fixedLayer.value_or(storedWeatherMapLayer(defaults))) {
  setObjectName(QStringLiteral("gfsWindMap"));
  field_ = inputs_.initialField;
  baseMap_ = inputs_.initialBaseMap;
  if (inputs_.initialZoomStep) zoomStep_ = *inputs_.initialZoomStep;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  const QColor ink = palette.ink;

  header_ = moduleTextLabel(QString(), withAlpha(ink, 0.52), 9, QFont::DemiBold, scale, this);
  header_->setObjectName(QStringLiteral("weatherWindHeader"));
  if (!inputs_.isWallpaper) {
    auto* top = weatherMapHeader(defaults, inputs_.precipitationTitle, palette, scale, header_, this);
    // buttons_ stays null on the wallpaper, which is why each refresh of it is guarded.
    buttons_ = top->findChild<WeatherLayerButtons*>();
    column->addWidget(top);
  }

  canvas_ = new WeatherMapCanvas(palette, scale, weatherText("Zoom out wind map"), weatherText("Zoom in wind map"),
                                 !inputs_.isWallpaper, inputs_.isWallpaper, this);
  // At least one pixel: a height of 0.3 would round to 0, while 179.6 gives 180.
  canvas_->setFixedHeight(std::max(1, static_cast<int>(std::lround(inputs_.mapSize.height()))));
  canvas_->onZoomOut = [this] { zoomOut(); };
  canvas_->onZoomIn = [this] { zoomIn(); };
  particles_ = new WindParticleLayer;
  canvas_->addLayer(particles_);
  auto* statusLayer = new QWidget;
  statusLayer->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* statusColumn = new QVBoxLayout(statusLayer);
  windSpinner_ = smallBusySpinner(statusLayer, withAlpha(ink, 0.65));
  windSpinner_->setObjectName(QStringLiteral("weatherWindSpinner"));
  statusColumn->addWidget(windSpinner_, 0, Qt::AlignCenter);
  windFailure_ = new QWidget(statusLayer);
  auto* failureRow = new QHBoxLayout(windFailure_);
  failureRow->setContentsMargins(0, 0, 0, 0);
  failureRow->setSpacing(4);
  // Caption 2: one size at every text size, its symbol with it.
  const int symbolSide = 12;
  auto* windSymbol = new QLabel(windFailure_);
  windSymbol->setObjectName(QStringLiteral("weatherWindStatusSymbol"));
  hideFromAccessibility(*windSymbol);  // the text beside it says it
  windSymbol->setPixmap(symbolIcon(QStringLiteral("wind"), withAlpha(ink, 0.54), symbolSide).pixmap(symbolSide, symbolSide));
  failureRow->addWidget(windSymbol);
  windStatus_ = moduleTextLabel(weatherText("Wind forecast unavailable"), withAlpha(ink, 0.54), 10, QFont::Normal, 1,
                                windFailure_);
  windStatus_->setObjectName(QStringLiteral("weatherWindStatus"));
  failureRow->addWidget(windStatus_);
  statusColumn->addWidget(windFailure_, 0, Qt::AlignCenter);
  canvas_->addLayer(statusLayer);
  column->addWidget(canvas_);

  auto* legend = new QWidget(this);
  auto* legendColumn = new QVBoxLayout(legend);
  legendColumn->setContentsMargins(0, 0, 0, 0);
  legendColumn->setSpacing(6);
  constexpr int legendSpacing = 5;
  auto* speeds = new QWidget;
  auto* windLine = new QHBoxLayout(speeds);
  windLine->setContentsMargins(0, 0, 0, 0);
  windLine->setSpacing(legendSpacing);
  const QColor legendInk = withAlpha(ink, 0.44);
  windLine->addWidget(moduleTextLabel(weatherText("CALM"), legendInk, 7, QFont::Medium, scale, speeds));
  // Four samples at 0, 1/3, 2/3 and 1, so the last swatch is the fast end. Dividing by 3.0
  // matters: 1 / 3 in integers would be 0.
  for (int i = 0; i < 4; ++i) windLine->addWidget(weatherLegendSwatch(windSpeedColor(i / 3.0, 0.5), scale, speeds));
  windLine->addWidget(moduleTextLabel(weatherText("FAST"), legendInk, 7, QFont::Medium, scale, speeds));
  // A source without room beside the speeds takes the line below.
  legendColumn->addWidget(new WeatherWrappingRow(
      speeds,
      moduleTextLabel(weatherText("Source: NOAA/NCEP GFS · forecast"), legendInk, 7, QFont::Medium, scale, nullptr),
      legendSpacing, 2, 0, legend));
  rainRow_ = new QWidget(legend);
  auto* rainLine = new QHBoxLayout(rainRow_);
  rainLine->setContentsMargins(0, 0, 0, 0);
  rainLine->setSpacing(2);
  rainStatus_ = moduleTextLabel(QString(), withAlpha(ink, 0.54), 7, QFont::Normal, scale, rainRow_);
  rainStatus_->setObjectName(QStringLiteral("weatherRainStatus"));
  rainTime_ = moduleTextLabel(QString(), withAlpha(ink, 0.54), 7, QFont::Normal, scale, rainRow_);
  rainLine->addWidget(rainStatus_);
  rainLine->addStretch();
  rainLine->addWidget(rainTime_);
  legendColumn->addWidget(rainRow_);
  if (inputs_.isWallpaper) {
    canvas_->addLayer(wallpaperLegend(legend));
  } else {
    column->addWidget(legend);
  }

  wind_ = std::make_unique<KeyedRefreshLoop<GFSWindResult>>(
      services_.clock, KeyedRefreshTiming{0, windRefreshSeconds},
      [this](QString, std::stop_token stop) -> QCoro::Task<GFSWindResult> {
        // fetch is a copy held in the coroutine's own frame, and region and time are read before
        // the wait, so this body touches nothing of the view once the fetch is under way.
        const auto fetch = services_.windField;
        const WindRegion region = windRegion(mapRegion());
        auto fetching = fetch(region, services_.now(), stop);
        co_return co_await fetching;
      },
      [this](const QString&, GFSWindResult result) {
        if (result) {
          field_ = std::move(*result);
          failed_ = false;
        } else if (result.error() != GFSWindError::cancelled && !field_) {
          // Reached only with no field to keep: a cancelled fetch says nothing about the source,
          // and an old field stays up without a failure notice.
          failed_ = true;
        }
        // A fetched field comes in with a 0.3 s fade.
        const QScopedValueRollback fading(fadesWind_, true);
        // Called while the flag is still set; the rollback clears it at the end of this block, so
        // a later showState from a zoom does not fade.
        showState();
      });
  rain_ = std::make_unique<KeyedRefreshLoop<RainResult>>(
      services_.clock, KeyedRefreshTiming{0, rainRefreshSeconds},
      [this](QString, std::stop_token stop) -> QCoro::Task<RainResult> {
        // Everything read before the first wait: the map may go meanwhile.
        const auto latest = services_.latestRadarFrame;
        const auto picture = services_.radarPicture;
        const MapCoordinateRegion region = mapRegion();
        // The zoom passed on is the normalized step plus 6: a step of 2 gives 8 and -2 gives 4.
        const int zoom = normalizedRadarZoomStep(zoomStep_) + 6;
        const QSizeF size = radarRenderSize(inputs_.mapSize);
        const auto appearance = palette_.isForDarkWallpaper ? BaseMapAppearance::dark : BaseMapAppearance::light;
        auto framing = latest();
        auto frame = co_await framing;
        // Checked between the two waits, so a loop stopped while the frame was fetched does not go
        // on to draw. A stop, a missing frame and a failed drawing all come back as an empty
        // result.
        if (!frame || stop.stop_requested()) co_return std::nullopt;
        auto rendering = picture(*frame, region, zoom, size, appearance, true, stop);
        auto drawn = co_await rendering;
        if (!drawn) co_return std::nullopt;
        co_return Rain{*frame, drawn->image, drawn->attribution};
      },
      [this](const QString&, RainResult result) {
        if (result) {
          rainImage_ = result->image;
          rainFrame_ = result->frame;
          rainFailed_ = false;
          canvas_->setAttribution(result->attribution);
        } else {
          rainFailed_ = true;
        }
        showState();
        if (result && onRadarUpdate) onRadarUpdate(result->frame, services_.now());
      });
  base_ = std::make_unique<KeyedRefreshLoop<WeatherMapPictureResult>>(
      services_.clock, KeyedRefreshTiming{0, std::nullopt},
      [this](QString, std::stop_token) -> QCoro::Task<WeatherMapPictureResult> {
        const auto load = services_.windBaseMap;
        const auto appearance = palette_.isForDarkWallpaper ? BaseMapAppearance::dark : BaseMapAppearance::light;
        auto loading = load(mapRegion(), radarRenderSize(inputs_.mapSize), appearance);
        co_return co_await loading;
      },
      [this](const QString&, WeatherMapPictureResult result) {
        if (result) {
          baseMap_ = result->image;
          canvas_->setAttribution(result->attribution);
        }
        // A new base map fades in over 0.24 s.
        const QScopedValueRollback fading(fadesBaseMap_, true);
        showState();
      });
  connect(&WeatherMapLayerNotifier::shared(), &WeatherMapLayerNotifier::layerChanged, this,
          [this](WeatherMapLayer) { layerChanged(); });
  showState();
}

GFSWindMapView::~GFSWindMapView() = default;

QWidget* GFSWindMapView::wallpaperLegend(QWidget* legend) {
  // Over the map's bottom centre, 24 points from its edges: the header above
  // the legend on a box of black (white on a light desktop) at 0.8.
  auto* overlay = new QWidget;
  overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* place = new QVBoxLayout(overlay);
  place->setContentsMargins(24, 0, 24, 24);
  place->addStretch(1);
  auto* box = new QFrame(overlay);
  box->setObjectName(QStringLiteral("weatherWallpaperLegend"));
  const QColor boxColour = withAlpha(palette_.isForDarkWallpaper ? QColor(Qt::black) : QColor(Qt::white), 0.8);
  // The rule names the box because QLabel is a QFrame too: a plain QFrame rule would paint this
  // background behind each label inside as well. HexArgb puts alpha first, so black at 0.8 becomes
  // #cc000000.
  box->setStyleSheet(QStringLiteral("QFrame#weatherWallpaperLegend { background: %1; }").arg(boxColour.name(QColor::HexArgb)));
  auto* stack = new QVBoxLayout(box);
  stack->setContentsMargins(8, 8, 8, 8);
  stack->setSpacing(6);
  // The header in the plain text style here, not the top row's.
  header_->setFont(QFont());
  QPalette headerColours = header_->palette();
  headerColours.setColor(QPalette::WindowText, palette_.ink);
  header_->setPalette(headerColours);
  header_->setParent(box);
  stack->addWidget(header_, 0, Qt::AlignHCenter);
  legend->setParent(box);
  stack->addWidget(legend);
  place->addWidget(box, 0, Qt::AlignHCenter);
  return overlay;
}

bool GFSWindMapView::showsHybridRain() const {
  return layer_ == WeatherMapLayer::hybrid && inputs_.precipitationTitle == rainTitle;
}

MapCoordinateRegion GFSWindMapView::mapRegion() const {
  return weatherMapRegion(inputs_.latitude, inputs_.longitude, zoomStep_, inputs_.mapSize);
}

// Holds the place, step and size the wind fetch depends on. Step 2 at 320 by 180 ends in
// "|2|320x180"; colours and layer are left out, so changing them does not fetch the wind again.
QString GFSWindMapView::windTaskKey() const {
  return weatherCoordinateKey(inputs_.latitude, inputs_.longitude) + u'|' + QString::number(zoomStep_) + u'|' +
         windKeyNumber(inputs_.mapSize.width()) + u'x' + windKeyNumber(inputs_.mapSize.height());
}

// Adds what the picture alone depends on, giving for example "|2|320x180|dark|rain" at the end.
// Switching between wind and hybrid changes only the last part, which reloads the picture but not
// the wind.
QString GFSWindMapView::overlayTaskKey() const {
  return windTaskKey() + (palette_.isForDarkWallpaper ? QStringLiteral("|dark") : QStringLiteral("|light")) +
         (showsHybridRain() ? QStringLiteral("|rain") : QStringLiteral("|wind"));
}

void GFSWindMapView::zoomOut() {
  // Moves by two and stops at the end: a normalized 2 goes to 0, 0 to -2, and -2 stays, so a step
  // already at -2 leaves the keys unchanged.
  zoomStep_ = std::max(normalizedRadarZoomStep(zoomStep_) - 2, -2);
  restartLoops();
}

void GFSWindMapView::zoomIn() {
  zoomStep_ = std::min(normalizedRadarZoomStep(zoomStep_) + 2, 2);
  restartLoops();
}

QString GFSWindMapView::headerText() const { return header_->text(); }

QString GFSWindMapView::rainStatusText() const { return rainStatus_->text(); }

QImage GFSWindMapView::shownPicture() const { return canvas_->picture(); }

void GFSWindMapView::showEvent(QShowEvent*) {
  // Hybrid needs the JMA radar: elsewhere the choice falls back to wind.
  if (!inputs_.fixedLayer && inputs_.precipitationTitle != rainTitle &&
      storedWeatherMapLayer(defaults_) == WeatherMapLayer::hybrid) {
    // Written before layer_ is read below, so the fallback takes effect in this same show; a fixed
    // layer leaves the stored choice alone.
    storeWeatherMapLayer(defaults_, WeatherMapLayer::wind);
  }
  layer_ = inputs_.fixedLayer.value_or(storedWeatherMapLayer(defaults_));
  if (buttons_) buttons_->refresh();
  restartLoops();
}

void GFSWindMapView::hideEvent(QHideEvent*) {
  wind_->stop();
  rain_->stop();
  base_->stop();
  overlayDelay_.reset();
  // Without this, showing the map again at the same zoom would match the old key, and restartLoops
  // would leave rain and base map stopped.
  overlayKey_.reset();
}

void GFSWindMapView::layerChanged() {
  layer_ = inputs_.fixedLayer.value_or(storedWeatherMapLayer(defaults_));
  if (buttons_) buttons_->refresh();
  restartLoops();
}

void GFSWindMapView::restartLoops() {
  // Off screen nothing is fetched; the widgets are still brought up to date, and showEvent comes
  // back here to start the loops.
  if (!isVisible()) {
    showState();
    return;
  }
  const QString windKey = windTaskKey();
  if (wind_->key() != windKey) {
    if (inputs_.initialField) field_ = inputs_.initialField;
    if (inputs_.refreshesData) wind_->setKey(windKey);
  }
  const QString overlayKey = overlayTaskKey();
  if (overlayKey_ != overlayKey) {
    overlayKey_ = overlayKey;
    // Rain drawn for another region, size or colour must not show under the new key; until the new
    // picture comes, showState falls back to the base map, which is kept.
    rainImage_.reset();
    rainFrame_.reset();
    rainFailed_ = false;
    if (inputs_.initialBaseMap) baseMap_ = inputs_.initialBaseMap;
    // Both start 0.2 s after their key settles; an older key's answer is dropped.
    rain_->stop();
    base_->stop();
    overlayDelay_.reset();
    if (inputs_.refreshesData) {
      // With zoom presses at 0 and 0.1 s only the second key loads, at 0.3 s. The layer decides
      // which of the two loops gets the key; the other stays stopped.
      overlayDelay_ = services_.clock->startTimer(pictureDebounceSeconds, [this, overlayKey] {
        if (showsHybridRain()) {
          rain_->setKey(overlayKey);
        } else {
          base_->setKey(overlayKey);
        }
      });
    }
  }
  showState();
}

void GFSWindMapView::showState() {
  const bool hybrid = showsHybridRain();
  setAccessibleName(hybrid ? weatherText("Wind and rain map") : weatherText("Animated wind forecast map"));
  const QImage picture = hybrid && rainImage_ ? *rainImage_ : baseMap_.value_or(QImage());
  // The same picture again leaves a fade that runs alone.
  if (picture.cacheKey() != canvas_->picture().cacheKey()) {
    if (fadesBaseMap_ && !hybrid) {
      canvas_->fadeInPicture(picture);
    } else {
      canvas_->setPicture(picture);
    }
  }
  canvas_->setZoom(normalizedRadarZoomStep(zoomStep_), true);

  if (field_) {
    particles_->setWind(*field_, windMapViewport(mapRegion()));
    // Only a layer that is hidden, or left half faded with no fade running, is brought in; a new
    // field on a layer already in view just changes its wind. A field handed in at the start shows
    // whole, a fetched one fades.
    if (particles_->isHidden() || (particles_->opacity() < 1 && !particles_->isFading())) {
      if (fadesWind_) {
        particles_->fadeIn(windFadeMs);
      } else {
        particles_->setShownWhole(true);
      }
    }
    windSpinner_->hide();
    windFailure_->hide();
    setWeatherBadgeText(*header_, formatDateTemplate(field_->validAt, QTimeZone::systemTimeZone(), QStringLiteral("HHmmz")));
  } else {
    if (fadesWind_ && !particles_->isHidden()) {
      particles_->fadeOut(windFadeMs);
    } else {
      particles_->setShownWhole(false);
    }
    windSpinner_->setVisible(!failed_);
    windFailure_->setVisible(failed_);
    if (failed_) {
      setWeatherBadgeOffline(*header_, palette_.ink, scale_, weatherText("Wind forecast unavailable"));
    } else {
      setWeatherBadgeText(*header_, weatherText("GFS"));
    }
  }

  rainRow_->setVisible(hybrid);
  QString status;
  // Failure is asked first, so a refresh that fails over an existing frame changes the text while
  // the frame's time stays beside it.
  if (rainFailed_) {
    status = weatherText("Rain unavailable · retrying");
  } else if (!rainFrame_) {
    status = weatherText("Loading…");
  } else {
    status = weatherText("Source: JMA · colors modified by Orvanta");
  }
  rainStatus_->setText(weatherText("RAIN") + QStringLiteral(" · ") + status);
  rainTime_->setText(rainFrame_ ? formatDateTemplate(rainFrame_->observedAt, QTimeZone::systemTimeZone(),
                                                     QStringLiteral("jmm"))
                                : QString());
}

}  // namespace Orvanta
