/*
 * Shows one place's weather as a column: a header, the forecast panel with a rain outlook, a map
 * and the warnings. Showing the view starts the forecast and hourly work, and hiding it stops
 * both. Each forecast answer goes through applyFetch, which settles state_ and forecast_ before it
 * restarts the hourly fetch and rebuilds the panel and the map. The hourly fetch and the map each
 * remember a key of what they were made from, so asking again with nothing changed does nothing.
 * Panels are replaced whole, not updated, so the fields must be set before a rebuild is called.
 */
#include "app/info/weather/views/LocalWeatherDashboardView.h"

#include <QButtonGroup>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/info/weather/WeatherSharedFetch.h"
#include "app/info/weather/views/ApplePrecipitationTimelineView.h"
#include "app/info/weather/views/GFSWindMapView.h"
#include "app/info/weather/views/JMAPrecipitationRadarView.h"
#include "app/info/weather/views/WeatherDayDetail.h"
#include "app/info/weather/views/WeatherForecastPanels.h"
#include "app/info/weather/views/WeatherLayerButtons.h"
#include "app/info/weather/views/WeatherLocationButton.h"
#include "app/info/weather/views/WeatherRainOutlook.h"
#include "app/info/weather/views/WeatherSettings.h"
#include "app/info/weather/views/WeatherViewText.h"
#include "app/info/weather/views/WeatherWarningsView.h"
#include "app/platform/desktop/ScreenPlacement.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/module-views/DesktopModuleTitle.h"
#include "app/kit/controls/DesktopPaintedControls.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/cards/ModuleDiscoveryViews.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/kit/windows/AppScenes.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

// False also when there is no forecast. Callers that have a forecast take a false answer to mean
// the Apple alternative and read it with std::get, so a third alternative in the variant would
// throw there.
bool isJMA(const std::optional<ServerlessWeatherForecast>& forecast) {
  return forecast && std::holds_alternative<JMAForecast>(forecast->forecast);
}

// The popover at its content's size, centred below the anchor's top edge
// and moved as needed to lie inside the anchor's screen.
void placePopover(QWidget* popover, const QWidget* anchor) {
  const QPoint origin = anchor->mapToGlobal(QPoint(0, 0));
  // The screen is looked up at the middle of the anchor's top edge, so a card lying across two
  // screens uses the one that holds that point. screenAt gives null when the point is on no
  // screen, hence the fallback.
  QScreen* screen = QGuiApplication::screenAt(origin + QPoint(anchor->width() / 2, 0));
  if (!screen) screen = anchor->screen();
  // Its least size follows the content first (a smaller text size makes it
  // shorter); its wrapping lines are as tall as its width makes them.
  auto* layout = popover->layout();
  if (layout) layout->activate();
  QSize size = popover->sizeHint();
  // sizeHint alone can give a height meant for another width when labels wrap, so the height is
  // worked out again for the width just chosen.
  if (layout && layout->hasHeightForWidth()) size.setHeight(layout->totalHeightForWidth(size.width()));
  popover->resize(size);
  // An anchor 300 wide at x = 100 puts a popover 240 wide at 100 + 30 = 130. One 340 wide would
  // give -20, which max turns into 0, so it starts at the anchor's left edge.
  const QPoint place(origin.x() + std::max(0, (anchor->width() - size.width()) / 2), origin.y());
  popover->move(keptInsideScreen(place, size, screen));
}

// Its children stand in the dashboard's column, at its spacing.
QWidget* makeContainer(QWidget* parent) {
  auto* container = new QWidget(parent);
  auto* column = new QVBoxLayout(container);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  return container;
}

}  // namespace

// The widgets and the refresh loop are only prepared here; fetching waits for showEvent. A title
// row that is handed in must already have a layout, as the header is added to it.
LocalWeatherDashboardView::LocalWeatherDashboardView(WeatherModuleServices services, UserDefaults& defaults,
                                                     LocalWeatherDashboardInputs inputs, QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      defaults_(defaults),
      inputs_(std::move(inputs)),
      interval_(storedWeatherForecastInterval(defaults)),
      column_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("localWeatherDashboard"));
  setAccessibleName(weatherText("Local weather forecast for %1").arg(inputs_.locationName));
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(8);
  applyInk();
  header_ = makeHeader();
  if (inputs_.titleRow) {
    inputs_.titleRow->layout()->addWidget(header_);
  } else {
    column_->addWidget(header_);
  }

  forecastArea_ = makeContainer(this);
  column_->addWidget(forecastArea_);
  mapSlot_ = makeContainer(this);
  column_->addWidget(mapSlot_);
  warnings_ = new WeatherWarningsView(services_.warnings, services_.clock, this);
  warnings_->setTextScale(inputs_.scale);
  column_->addWidget(warnings_);

  refresh_ = std::make_unique<KeyedRefreshLoop<WeatherForecastResult>>(
      services_.clock, KeyedRefreshTiming{0, forecastRefreshSeconds},
      [this](QString, std::stop_token) -> QCoro::Task<WeatherForecastResult> {
        // The callable is copied into the coroutine's own frame and the place is read before the
        // wait, so nothing of the view is touched once the fetch is suspended.
        const auto fetch = services_.forecast;
        auto fetching = fetch(inputs_.latitude, inputs_.longitude, inputs_.timeZoneIdentifier);
        co_return co_await fetching;
      },
      [this](const QString&, WeatherForecastResult result) { applyFetch(std::move(result)); });
  // Another map's buttons changed the shared choice.
  connect(&WeatherMapLayerNotifier::shared(), &WeatherMapLayerNotifier::layerChanged, this,
          [this](WeatherMapLayer) { rebuildMap(); }, Qt::QueuedConnection);

  if (services_.areaMapNotices) {
    connect(services_.areaMapNotices, &JMAForecastAreaNotices::arrived, this, [this] { redecideForecast(); });
  }

  // A forecast handed in counts as loaded at once, so the first rebuilds below already draw its
  // panel and map. Its revision stays as it was; only fetched forecasts raise it.
  if (inputs_.initialForecast) {
    forecast_ = inputs_.initialForecast;
    forecastFetchedAt_ = inputs_.initialForecastFetchedAt;
    state_ = LoadState::loaded;
  }
  rebuildForecastArea();
  rebuildMap();
}

// Builds a header from inputs_ as they are now and leaves its place in a layout to the caller. The
// constructor and setAppearance both use it, so the palette must be stored before the call.
QWidget* LocalWeatherDashboardView::makeHeader() {
  const auto& palette = inputs_.palette;

  auto* header = new QWidget(inputs_.titleRow ? inputs_.titleRow : this);
  header->setObjectName(QStringLiteral("weatherHeader"));
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(0, 0, 0, 0);
  auto* title = new DesktopModuleTitle(weatherText("Weather").toUpper(), QStringLiteral("cloud.sun"), std::nullopt, header);
  headerRow->addWidget(title);
  title->setVisible(inputs_.showsTitle);
  headerRow->addStretch();
  if (inputs_.locationModel) {
    title->setAppearance(palette, inputs_.locationModel->appFontSize());
    headerRow->addWidget(new WeatherLocationButton(*inputs_.locationModel, palette, header));
  }
  // The segments in the card's ink; the settings window keeps its own style.
  const PaintedBoxLook segmentLook{.text = withAlpha(palette.ink, 0.8),
                                   .checkedBackground = withAlpha(palette.ink, 0.16),
                                   .border = withAlpha(palette.ink, 0.22),
                                   .padding = QMargins(7, 1, 7, 1)};
  auto* picker = weatherForecastIntervalPicker(defaults_, header, &segmentLook);
  // Chosen here or in any other picker; after the click has returned, as
  // the rebuild replaces the panels.
  connect(&WeatherForecastIntervalChoice::shared(), &WeatherForecastIntervalChoice::chosen, header, [this] {
    // The header is the connection's context, so a replaced header takes its connection with it.
    // While an old and a new header both exist the choice arrives twice, and the comparison below
    // makes the second one do nothing.
    const WeatherForecastInterval chosen = storedWeatherForecastInterval(defaults_);
    if (chosen == interval_) return;
    interval_ = chosen;
    restartHourly();
    rebuildForecastArea();
  }, Qt::QueuedConnection);
  headerRow->addWidget(picker);
  if (inputs_.onExpand) {
    auto* expand = new HoverButton(QString(), header);
    expand->setObjectName(QStringLiteral("weatherExpandButton"));
    expand->setLeadingSymbol(QStringLiteral("arrow.up.left.and.arrow.down.right"));
    expand->setLightInk(palette.isForDarkWallpaper);
    expand->setHoverColor(systemBlue());
    // As wide as its symbol: the card's title row is narrow.
    expand->setContentPadding(0, 0);
    expand->setFixedSize(14, 14);
    expand->setToolTip(weatherText("Expand weather"));
    expand->setAccessibleName(weatherText("Expand weather"));
    connect(expand, &QAbstractButton::clicked, this, [action = inputs_.onExpand] { action(); });
    headerRow->addWidget(expand);
  }
  if (inputs_.onFullDesktop) {
    auto* full = new DesktopIconButton(QStringLiteral("rectangle.inset.filled"), weatherText("Open weather in Rado Redozuz"),
                                       withAlpha(palette.ink, 0.56), palette.isForDarkWallpaper,
                                       inputs_.onFullDesktop, header);
    full->setObjectName(QStringLiteral("weatherFullDesktopButton"));
    full->setFixedSize(18, 18);
    headerRow->addWidget(full);
  }
  return header;
}

// The header is deleted at once rather than later: its controls hold this view's defaults and
// callbacks, which end with the destructor. header_ reads as null if the title row went first and
// took the header along.
LocalWeatherDashboardView::~LocalWeatherDashboardView() {
  // A header in the card's title row is not this view's child, and its
  // controls call into this view.
  if (header_ && header_->parentWidget() != this) delete header_.data();
  // The popover is a child of the window, not of this view, so it would outlive the dashboard
  // unless it is removed here.
  if (popover_) {
    // Its close must not reach a dashboard that is going.
    QObject::disconnect(popover_, nullptr, this, nullptr);
    popover_->deleteLater();
  }
}

QString LocalWeatherDashboardView::placeKey() const {
  return weatherCoordinateKey(inputs_.latitude, inputs_.longitude) + u',' + inputs_.timeZoneIdentifier;
}

// Holds everything that calls for a new hourly fetch: place, interval, whether a JMA forecast is
// loaded, forecast revision and retry count. After the third fetched forecast a key ends in
// ":true:3:0"; a retry makes it ":true:3:1", and the next forecast ":true:4:1".
QString LocalWeatherDashboardView::hourlyTaskID() const {
  return placeKey() + u':' + QString::number(static_cast<int>(interval_)) + u':' +
         (state_ == LoadState::loaded && isJMA(forecast_) ? QStringLiteral("true") : QStringLiteral("false")) + u':' +
         QString::number(forecastRevision_) + u':' + QString::number(hourlyRetryCount_);
}

// An identifier that Qt does not know gives an invalid zone; days and hours are then reckoned in
// the system's zone.
QTimeZone LocalWeatherDashboardView::placeZone() const {
  const QTimeZone zone(inputs_.timeZoneIdentifier.toUtf8());
  return zone.isValid() ? zone : QTimeZone::systemTimeZone();
}

// startForecast goes first because it can put state_ back to loading, and that state is part of
// the key restartHourly compares.
void LocalWeatherDashboardView::showEvent(QShowEvent*) {
  warnings_->setPlace(inputs_.latitude, inputs_.longitude);
  startForecast();
  restartHourly();
}

void LocalWeatherDashboardView::hideEvent(QHideEvent*) { stopTasks(); }

void LocalWeatherDashboardView::stopTasks() {
  initialWait_.reset();
  refresh_->stop();
  // A running hourly request is not cancelled; the raised generation makes its answer be dropped
  // on arrival. Clearing the key lets the next showEvent fetch again, even though nothing else
  // changed.
  ++hourlyGeneration_;
  hourlyKey_.reset();
}

// Chooses between three courses: no fetching at all, a fetch now, or a fetch once the forecast on
// hand has reached its refresh age.
void LocalWeatherDashboardView::startForecast() {
  if (popover_) popover_->close();
  // The forecast on hand (the handed-in one or a newer fetch) stays; its
  // age decides when the next fetch runs.
  if (!inputs_.refreshesData) {
    rebuildForecastArea();
    return;
  }
  // A forecast without its fetch time has no age to reckon with, so it is treated like none: the
  // loading row stands until the first answer.
  if (!forecast_ || !forecastFetchedAt_) {
    state_ = LoadState::loading;
    rebuildForecastArea();
    refresh_->setKey(placeKey());
    return;
  }
  rebuildForecastArea();
  // Milliseconds become seconds: a forecast fetched 90 000 ms ago is 90 s old, and the wait is
  // forecastRefreshSeconds less 90. An age equal to the full interval gives 0 and fetches at once.
  const double age = static_cast<double>(forecastFetchedAt_->msecsTo(services_.now())) / 1000.0;
  const double wait = forecastRefreshSeconds - age;
  if (wait <= 0) {
    refresh_->setKey(placeKey());
    return;
  }
  initialWait_ = services_.clock->startTimer(wait, [this] {
    initialWait_.reset();
    refresh_->setKey(placeKey());
  });
}

void LocalWeatherDashboardView::redecideForecast() {
  // A JMA forecast was chosen with the map; anything else may have been
  // chosen without it.
  if (!isVisible() || !inputs_.refreshesData || (state_ == LoadState::loaded && isJMA(forecast_))) return;
  // The pending first fetch is dropped, as the fetch started below takes its place; otherwise the
  // timer would still fire afterwards.
  initialWait_.reset();
  // The loop has no key while startForecast's first wait is running, so it has to be given one;
  // with a key it only needs to be told to go now.
  if (refresh_->key()) {
    refresh_->refreshNow();
  } else {
    refresh_->setKey(placeKey());
  }
}

// A failure after a success changes neither state_ nor the revision: the last forecast stays, the
// hourly and map keys still match, and only the forecast area is drawn again with the present
// time. A failure with nothing loaded shows the failed row.
void LocalWeatherDashboardView::applyFetch(WeatherForecastResult result) {
  if (result) {
    forecast_ = std::move(*result);
    state_ = LoadState::loaded;
    // The revision is part of the hourly key and of the Apple timeline's map key, so raising it is
    // what makes both follow the new forecast, even one equal to the last.
    ++forecastRevision_;
    forecastFetchedAt_ = services_.now();
    if (inputs_.onForecastUpdate) inputs_.onForecastUpdate(*forecast_, services_.now());
  } else if (state_ != LoadState::loaded) {
    state_ = LoadState::failed;
  }
  // This goes before the rebuild because it clears hourly values that belong to the previous
  // forecast; the new panel would otherwise be drawn with them.
  restartHourly();
  rebuildForecastArea();
  rebuildMap();
}

// Forgets the old hourly values and starts a fetch when the key has changed, the interval is
// hourly and a JMA forecast is loaded. A hidden view does nothing here, and showEvent calls it
// again.
void LocalWeatherDashboardView::restartHourly() {
  if (!isVisible()) return;
  const QString key = hourlyTaskID();
  if (hourlyKey_ == key) return;
  hourlyKey_ = key;
  // Raised even when no fetch follows, so leaving the hourly interval also voids a request still
  // running. An answer started as generation 4 is dropped once the count is 5.
  const int generation = ++hourlyGeneration_;
  hourlyForecast_.reset();
  hourlyFailed_ = false;
  if (dayDetail_) dayDetail_->setHourly(std::nullopt, false);
  if (interval_ != WeatherForecastInterval::hourly || state_ != LoadState::loaded || !isJMA(forecast_)) return;
  const auto fetch = services_.hourlyForecast;
  // The coroutine takes all it needs as parameters, which are copied into its frame. The lambda
  // object is gone at the end of this statement, so captures would dangle after the first wait.
  [](QPointer<LocalWeatherDashboardView> self, int generation, HourlyWeatherForecastCache::Fetch fetch,
     double latitude, double longitude) -> QCoro::Task<void> {
    auto fetching = fetch(latitude, longitude);
    auto result = co_await fetching;
    // The view may have been deleted, hidden or given a new key during the wait. The pointer is
    // tested first, as the generation lives in the view.
    if (!self || self->hourlyGeneration_ != generation) co_return;
    if (result) {
      self->hourlyForecast_ = std::move(*result);
    } else {
      self->hourlyFailed_ = true;
    }
    // An open popover is not part of the forecast area, so the rebuild below would not reach it.
    if (self->dayDetail_) self->dayDetail_->setHourly(self->hourlyForecast_, self->hourlyFailed_);
    self->rebuildForecastArea();
  }(QPointer<LocalWeatherDashboardView>(this), generation, fetch, inputs_.latitude, inputs_.longitude);
}

void LocalWeatherDashboardView::retryHourlyForecast() {
  // The count is part of the hourly key. Without this step restartHourly would find the key
  // unchanged and return before fetching.
  ++hourlyRetryCount_;
  restartHourly();
  rebuildForecastArea();
}

// Texts that take no colour of their own (the warnings, the settings
// button) are drawn in the palette's ink, secondary ones at 0.55.
void LocalWeatherDashboardView::applyInk() {
  const QColor ink = withAlpha(inputs_.palette.ink, inputs_.defaultInkOpacity);
  QPalette colours = QWidget::palette();
  for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) colours.setColor(role, ink);
  colours.setColor(QPalette::PlaceholderText, withAlpha(inputs_.palette.ink, 0.55));
  // Set only when something differs, since setPalette sends a change through the child widgets.
  if (colours != QWidget::palette()) setPalette(colours);
}

// Restyles by making the header, the forecast panel and the map again, while the warnings and an
// open popover are changed in place. The new values go into inputs_ first because each builder
// reads them from there.
void LocalWeatherDashboardView::setAppearance(const DesktopDashboardPalette& palette, double scale) {
  const auto& shown = inputs_.palette;
  if (palette.isForDarkWallpaper == shown.isForDarkWallpaper && palette.ink == shown.ink && scale == inputs_.scale) {
    return;
  }
  inputs_.palette = palette;
  inputs_.scale = scale;
  applyInk();
  warnings_->setTextScale(scale);
  // The day's popover stays open, restyled as the dashboard is.
  if (popover_) applyingAppFontScale(*popover_, scale);
  if (dayDetail_) dayDetail_->setAppearance(palette);
  auto* header = makeHeader();
  QLayout* holder = inputs_.titleRow ? inputs_.titleRow->layout() : column_;
  // replaceWidget puts the new header in the old one's position and hands back the old layout
  // item, which the caller then owns. The old header widget stays a visible child of its parent,
  // so it is hidden and deleted separately.
  delete holder->replaceWidget(header_, header);
  header_->hide();
  header_->deleteLater();
  header_ = header;
  rebuildForecastArea();
  // The map is made again from what it holds, so that only its picture in
  // the new colours is asked for.
  MapCarry carry;
  // What the map holds must be read before rebuildMap removes it. The Apple timeline matches
  // neither cast and carries nothing, as it is drawn again from forecast_.
  if (auto* wind = qobject_cast<GFSWindMapView*>(map_)) {
    carry.zoomStep = wind->zoomStep();
    carry.windField = wind->field();
  } else if (auto* radar = qobject_cast<JMAPrecipitationRadarView*>(map_)) {
    carry.radarFrame = radar->frame();
    if (radar->map()) carry.zoomStep = radar->map()->zoomStep();
  }
  // The map key says nothing about colours or scale, so without this reset rebuildMap would keep
  // the old map.
  shownMapKey_.reset();
  rebuildMap(carry);
}

// Opens the popover for one day, closing an earlier one first. It needs a loaded forecast and uses
// the hourly values on hand; later ones reach it through dayDetail_.
void LocalWeatherDashboardView::selectDay(const QDateTime& date) {
  if (state_ != LoadState::loaded || !forecast_) return;
  if (popover_) popover_->close();
  // The window is the parent, so rebuilding the forecast area leaves the popover open. It deletes
  // itself when closed.
  auto* popover = new QWidget(window(), Qt::Popup);
  popover->setObjectName(QStringLiteral("weatherDayPopover"));
  popover->setAttribute(Qt::WA_DeleteOnClose);
  // A popup window takes no font from the card: it takes the text size
  // before its texts are made.
  applyingAppFontScale(*popover, inputs_.scale);
  auto* column = new QVBoxLayout(popover);
  auto* detail = new WeatherDayForecastView(defaults_, *forecast_, date, placeZone(), inputs_.palette,
                                            services_.attributionLoader, popover);
  detail->setHourly(hourlyForecast_, hourlyFailed_);
  detail->onRetry = [self = QPointer<LocalWeatherDashboardView>(this)] {
    if (self) self->retryHourlyForecast();
  };
  detail->onContentChange = [self = QPointer<LocalWeatherDashboardView>(this), popover = QPointer<QWidget>(popover)] {
    // New content can change the size, so the popover is measured and placed afresh each time.
    if (self && popover) placePopover(popover, self);
  };
  column->addWidget(detail);
  dayDetail_ = detail;
  popover_ = popover;
  connect(popover, &QObject::destroyed, this, [this] {
    // The popover's own picker may have changed the interval.
    const auto stored = storedWeatherForecastInterval(defaults_);
    if (stored == interval_) return;
    interval_ = stored;
    restartHourly();
    rebuildForecastArea();
  });
  placePopover(popover, this);
  popover->show();
}

// Empties the area and draws it for the present state_: one status row while loading, a status row
// with an optional location button after a failure, or the panel with its rain outlook. Expects
// forecast_ to be set whenever state_ is loaded, which every place that sets loaded ensures.
void LocalWeatherDashboardView::rebuildForecastArea() {
  auto* layout = forecastArea_->layout();
  while (auto* item = layout->takeAt(0)) {
    if (auto* widget = item->widget()) {
      // Out of the tree at once; deleted once the click that led here returns.
      widget->hide();
      widget->setParent(nullptr);
      widget->deleteLater();
    }
    // takeAt passes the layout item to the caller, and deleting the item does not delete its
    // widget, so the two are disposed of separately.
    delete item;
  }
  const auto& palette = inputs_.palette;
  if (state_ == LoadState::loading) {
    layout->addWidget(weatherStatusRow(weatherText("Loading local forecast…"), QStringLiteral("cloud.sun"), palette,
                                       67, forecastArea_));
    return;
  }
  if (state_ == LoadState::failed) {
    layout->addWidget(weatherStatusRow(weatherText("Forecast unavailable · retrying"), QStringLiteral("wifi.slash"),
                                       palette, 67, forecastArea_));
    // A failed fetch is not put in words; the button leads to the place.
    if (inputs_.locationModel) {
      auto* choose = new ModuleSettingsButton(*inputs_.locationModel, DesktopModule::weather,
                                              weatherText("Choose a location"), true, forecastArea_);
      choose->button()->setFont(fixedFont(10 * inputs_.scale, QFont::Normal));
      layout->addWidget(choose);
    }
    return;
  }
  WeatherPanelInputs panel;
  panel.palette = palette;
  panel.scale = inputs_.scale;
  panel.locationName = inputs_.locationName;
  panel.placeZone = placeZone();
  panel.forecastDays = inputs_.forecastDays;
  panel.showsDetails = inputs_.showsDetails;
  panel.interval = interval_;
  panel.hourlyForecast = hourlyForecast_;
  panel.hourlyFailed = hourlyFailed_;
  // Taken once and used for both the panel and the rain outlook below, so the two describe the
  // same moment.
  panel.now = services_.now();
  panel.preferredLanguages = QLocale().uiLanguages();
  panel.attributionLoader = services_.attributionLoader;
  const QPointer<LocalWeatherDashboardView> self(this);
  // Both run from a click inside the panel that a rebuild replaces: later.
  panel.selectDay = [self](QDateTime date) {
    QMetaObject::invokeMethod(self, [self, date] {
      if (self) self->selectDay(date);
    }, Qt::QueuedConnection);
  };
  panel.retryHourly = [self] {
    QMetaObject::invokeMethod(self, [self] {
      if (self) self->retryHourlyForecast();
    }, Qt::QueuedConnection);
  };
  if (const auto* jma = std::get_if<JMAForecast>(&forecast_->forecast)) {
    layout->addWidget(jmaForecastPanel(*jma, panel, forecastArea_));
  } else {
    layout->addWidget(appleForecastPanel(std::get<AppleWeatherForecast>(forecast_->forecast), panel, forecastArea_));
  }
  layout->addWidget(new WeatherRainOutlookRow(weatherRainOutlook(*forecast_, panel.now), palette, inputs_.scale,
                                                forecastArea_));
}

// Names what the map slot should hold: empty for no map, "jma:wind", "jma:precipitation:" or, at
// revision 3, "apple:precipitation:3". The wind map and the JMA radar leave the revision out, so a
// new forecast does not disturb them; they fetch their own data.
QString LocalWeatherDashboardView::mapKey() const {
  if (state_ != LoadState::loaded || !forecast_) return {};
  const auto layer = storedWeatherMapLayer(defaults_);
  const QString source = isJMA(forecast_) ? QStringLiteral("jma") : QStringLiteral("apple");
  if (layer != WeatherMapLayer::precipitation) return source + QStringLiteral(":wind");
  // The timeline is drawn from the forecast itself.
  return source + QStringLiteral(":precipitation:") + (isJMA(forecast_) ? QString() : QString::number(forecastRevision_));
}

// Replaces the map only when its key differs from the one shown. The carry hands over what the old
// map held, so a restyled map need not start empty; plain calls pass none.
void LocalWeatherDashboardView::rebuildMap(const MapCarry& carry) {
  const QString key = mapKey();
  // A key never set differs from an empty one, so the first call goes on and hides the slot even
  // when there is no forecast.
  if (shownMapKey_ == key) return;
  shownMapKey_ = key;
  // The old map leaves the tree at once, so it takes no room beside the new one, but is deleted
  // later because one of its own buttons may have led here.
  if (map_) {
    map_->hide();
    map_->setParent(nullptr);
    map_->deleteLater();
    map_ = nullptr;
  }
  // No map, no slot: it would add a second gap above the warnings.
  mapSlot_->setHidden(key.isEmpty());
  if (key.isEmpty()) return;
  const auto& palette = inputs_.palette;
  const double mapHeight = inputs_.mapSize.height();
  if (storedWeatherMapLayer(defaults_) == WeatherMapLayer::precipitation) {
    if (isJMA(forecast_)) {
      auto* radar = new JMAPrecipitationRadarView(services_, defaults_, inputs_.latitude, inputs_.longitude, mapHeight,
                                                  palette, inputs_.scale, mapSlot_);
      radar->onFrameUpdate = inputs_.onRadarUpdate;
      // The callback is set before this call, so a frame reported from here on reaches the owner.
      if (carry.radarFrame) radar->startFrom(*carry.radarFrame, carry.zoomStep);
      map_ = radar;
    } else {
      map_ = new ApplePrecipitationTimelineView(
          defaults_, std::get<AppleWeatherForecast>(forecast_->forecast),
          inputs_.showsDetails ? mapHeight : compactTimelineHeight, palette, inputs_.scale, services_.now(), mapSlot_);
    }
  } else {
    GFSWindMapInputs wind;
    wind.precipitationTitle = isJMA(forecast_) ? QStringLiteral("RAIN") : QStringLiteral("PRECIP");
    wind.latitude = inputs_.latitude;
    wind.longitude = inputs_.longitude;
    // A field carried from the replaced map wins over the one handed in at construction, which may
    // be older.
    wind.initialField = carry.windField ? carry.windField : inputs_.initialWindField;
    wind.initialBaseMap = inputs_.initialWindBaseMap;
    wind.refreshesData = inputs_.refreshesData;
    wind.mapSize = inputs_.mapSize;
    wind.initialZoomStep = carry.zoomStep;
    auto* windMap = new GFSWindMapView(services_, defaults_, std::move(wind), palette, inputs_.scale, mapSlot_);
    if (isJMA(forecast_)) windMap->onRadarUpdate = inputs_.onRadarUpdate;
    map_ = windMap;
  }
  mapSlot_->layout()->addWidget(map_);
}

}  // namespace Orvanta
