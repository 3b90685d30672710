#include "app/info/weather/views/WeatherWorkspaceView.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/info/weather/WeatherSharedFetch.h"
#include "app/info/weather/views/LocalWeatherDashboardView.h"
#include "app/info/weather/views/WeatherViewText.h"
#include "app/kit/controls/SeeThroughScrollArea.h"
#include "app/kit/module-views/DesktopModuleTitle.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/kit/cards/ModulePresentationControls.h"
#include "app/model/AppModel.h"
#include "app/model/DesktopContentMetrics.h"

namespace Orvanta {

namespace {

constexpr double fullDesktopMargin = 32;

// The model values a dashboard is made from; a change makes it again, once
// for a new place whose name, coordinates and zone change together. The
// appearance and the text size restyle the dashboard that stands.
template <typename Receiver>
void rebuildOnWeatherChanges(AppModel& model, Receiver* receiver, void (Receiver::*rebuild)(),
                             LocalWeatherDashboardView* Receiver::*dashboard,
                             const DesktopDashboardPalette& (Receiver::*palette)() const) {
  auto pending = std::make_shared<bool>(false);
  const auto again = [receiver, rebuild, pending] {
    if (std::exchange(*pending, true)) return;
    QMetaObject::invokeMethod(receiver, [receiver, rebuild, pending] {
      *pending = false;
      (receiver->*rebuild)();
    }, Qt::QueuedConnection);
  };
  const auto restyle = [&model, receiver, dashboard, palette] {
    if (auto* shown = receiver->*dashboard) shown->setAppearance((receiver->*palette)(), scale(model.appFontSize()));
  };
  QObject::connect(&model, &AppModel::usesDarkDesktopAppearanceChanged, receiver, restyle);
  QObject::connect(&model, &AppModel::desktopBackdropIsDarkChanged, receiver, restyle);
  QObject::connect(&model, &AppModel::appFontSizeChanged, receiver, restyle);
  QObject::connect(&model, &AppModel::weatherLocationNameChanged, receiver, again);
  QObject::connect(&model, &AppModel::weatherLatitudeChanged, receiver, again);
  QObject::connect(&model, &AppModel::weatherLongitudeChanged, receiver, again);
  QObject::connect(&model, &AppModel::weatherTimeZoneIdentifierChanged, receiver, again);
  QObject::connect(&model, &AppModel::weatherForecastDaysChanged, receiver, again);
}

void replaceDashboard(LocalWeatherDashboardView*& shown, LocalWeatherDashboardView* next) {
  if (shown) {
    shown->hide();
    shown->deleteLater();
  }
  shown = next;
}

}  // namespace

namespace {

QString weatherPlaceKey(const AppModel& model) {
  return weatherCoordinateKey(model.weatherLatitude(), model.weatherLongitude()) + u',' +
         model.weatherTimeZoneIdentifier();
}

}  // namespace

LocalWeatherDashboardInputs weatherDashboardInputs(AppModel& model) {
  LocalWeatherDashboardInputs inputs;
  inputs.locationName = model.weatherLocationName();
  inputs.latitude = model.weatherLatitude();
  inputs.longitude = model.weatherLongitude();
  inputs.timeZoneIdentifier = model.weatherTimeZoneIdentifier();
  inputs.forecastDays = model.weatherForecastDays();
  if (model.cachedWeatherForecast) inputs.initialForecast = *model.cachedWeatherForecast;
  if (model.cachedWeatherFetchedAt) inputs.initialForecastFetchedAt = *model.cachedWeatherFetchedAt;
  const QPointer<AppModel> owner(&model);
  // A dashboard made for the previous place may still finish a fetch; the
  // caches are the current place's alone.
  const auto stillHere = [owner, place = weatherPlaceKey(model)] { return owner && weatherPlaceKey(*owner) == place; };
  inputs.onForecastUpdate = [owner, stillHere](const ServerlessWeatherForecast& forecast, const QDateTime& fetchedAt) {
    if (!stillHere()) return;
    owner->cachedWeatherForecast = std::make_shared<const ServerlessWeatherForecast>(forecast);
    owner->cachedWeatherFetchedAt = fetchedAt;
  };
  inputs.onRadarUpdate = [owner, stillHere](const JMARadarFrame& frame, const QDateTime& fetchedAt) {
    if (!stillHere()) return;
    owner->cachedRadarFrame = std::make_shared<const JMARadarFrame>(frame);
    owner->cachedRadarFetchedAt = fetchedAt;
  };
  inputs.refreshesData = true;
  inputs.locationModel = &model;
  inputs.palette = DesktopDashboardPalette::forDarkAppearance(model.usesDarkDesktopAppearance());
  inputs.scale = scale(model.appFontSize());
  return inputs;
}

DesktopWeatherModule::DesktopWeatherModule(AppModel& model, WeatherModuleServices services, QWidget* parent)
    : QWidget(parent), model_(model), services_(std::move(services)), column_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("desktopWeatherModule"));
  // Below the card's title row, as the other cards sit.
  column_->setContentsMargins(12, 28, 12, 10);
  column_->setAlignment(Qt::AlignTop);
  // The dashboard's header controls stand in the card's title row, beside
  // "WEATHER", holding the card's Rado Redozuz and expand controls.
  titleAccessory_ = new QWidget(this);
  titleAccessory_->setObjectName(QStringLiteral("weatherTitleAccessory"));
  titleAccessory_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* accessoryRow = new QHBoxLayout(titleAccessory_);
  accessoryRow->setContentsMargins(0, 0, 0, 0);
  setModuleTitleAccessory(this, titleAccessory_);
  setModuleTitleAccessoryHoldsPresentation(this);
  rebuildOnWeatherChanges(model_, this, &DesktopWeatherModule::rebuild, &DesktopWeatherModule::dashboard_,
                          &DesktopWeatherModule::palette);
  rebuild();
}

void DesktopWeatherModule::rebuild() {
  auto inputs = weatherDashboardInputs(model_);
  inputs.showsDetails = false;
  inputs.mapSize = LocalWeatherDashboardView::cardMapSize;
  inputs.showsTitle = false;
  inputs.titleRow = titleAccessory_;
  const QPointer<AppModel> owner(&model_);
  inputs.onExpand = [owner] {
    if (owner) owner->expandModule(DesktopModule::weather, false);
  };
  inputs.onFullDesktop = [owner] {
    if (owner) owner->showFullDesktop(DesktopModule::weather);
  };
  auto* next = new LocalWeatherDashboardView(services_, model_.defaults(), std::move(inputs), this);
  column_->addWidget(next);
  if (dashboard_ && dashboard_->header()) dashboard_->header()->hide();
  replaceDashboard(dashboard_, next);
}

WeatherWorkspaceView::WeatherWorkspaceView(AppModel& model, WeatherModuleServices services, bool isFullDesktop,
                                           QWidget* parent)
    : QWidget(parent), model_(model), services_(std::move(services)), isFullDesktop_(isFullDesktop) {
  setObjectName(QStringLiteral("weatherWorkspace"));
  auto* column = new QVBoxLayout(this);
  const int margin = isFullDesktop ? static_cast<int>(fullDesktopMargin) : 0;
  column->setContentsMargins(margin, margin, margin, margin);
  column->setSpacing(16);
  if (isFullDesktop) {
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    auto* controls = new ModulePresentationControls(model, DesktopModule::weather, false, bar);
    controls->setScheme(ControlScheme::desktopChrome);
    row->addWidget(controls);
    auto* title = new DesktopModuleTitle(weatherText("Weather"), QStringLiteral("cloud.sun"), std::nullopt, bar);
    title->setObjectName(QStringLiteral("weatherWorkspaceTitle"));
    const auto restyle = [this, title, &model] { title->setAppearance(palette(), model.appFontSize()); };
    restyle();
    // The bar stays; only the dashboard below is made again.
    connect(&model, &AppModel::usesDarkDesktopAppearanceChanged, title, restyle);
    connect(&model, &AppModel::desktopBackdropIsDarkChanged, title, restyle);
    connect(&model, &AppModel::appFontSizeChanged, title, restyle);
    row->addWidget(title);
    row->addStretch();
    column->addWidget(bar);
  }
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  column->addWidget(scroll_, 1);
  // A burst of resizes (a window drag) makes the dashboard once.
  resize_.setSingleShot(true);
  resize_.setInterval(200);
  connect(&resize_, &QTimer::timeout, this, [this] {
    if (mapSize(QSizeF(size()), isFullDesktop_) != builtMapSize_) rebuild();
  });
  rebuildOnWeatherChanges(model_, this, &WeatherWorkspaceView::rebuild, &WeatherWorkspaceView::dashboard_,
                          &WeatherWorkspaceView::palette);
  rebuild();
}

const DesktopDashboardPalette& DesktopWeatherModule::palette() const {
  return DesktopDashboardPalette::forDarkAppearance(model_.usesDarkDesktopAppearance());
}

const DesktopDashboardPalette& WeatherWorkspaceView::palette() const {
  // In Rado Redozuz the dashboard stands straight on the desktop, whose
  // shade may not be the appearance's where nothing composites it.
  return DesktopDashboardPalette::forDarkAppearance(isFullDesktop_ ? model_.desktopChromeIsOnDark()
                                                                   : model_.usesDarkDesktopAppearance());
}

QSizeF WeatherWorkspaceView::mapSize(QSizeF space, bool isFullDesktop) {
  if (isFullDesktop) return {std::max(space.width() - 64, 1.0), std::max(space.height() - 360, 280.0)};
  return {std::max(space.width(), 1.0), std::max(space.height() - 300, 280.0)};
}

void WeatherWorkspaceView::resizeEvent(QResizeEvent*) {
  // Before it shows (the first layout) nothing has fetched yet: the
  // dashboard is made for the real size at once, so that its first wind box
  // is the one on screen.
  if (!isVisible()) {
    if (mapSize(QSizeF(size()), isFullDesktop_) != builtMapSize_) rebuild();
    return;
  }
  resize_.start();
}

void WeatherWorkspaceView::rebuild() {
  auto inputs = weatherDashboardInputs(model_);
  inputs.palette = palette();
  inputs.showsDetails = true;
  inputs.defaultInkOpacity = 0.82;
  builtMapSize_ = mapSize(QSizeF(size()), isFullDesktop_);
  inputs.mapSize = builtMapSize_;
  if (!isFullDesktop_) {
    const QPointer<AppModel> owner(&model_);
    inputs.onFullDesktop = [owner] {
      if (owner) owner->showFullDesktop(DesktopModule::weather);
    };
  }
  // At its own height from the top: a shorter dashboard is not spread over
  // the space, a taller one scrolls.
  auto* holder = new QWidget;
  auto* holding = new QVBoxLayout(holder);
  holding->setContentsMargins(0, 0, 0, 0);
  auto* next = new LocalWeatherDashboardView(services_, model_.defaults(), std::move(inputs), holder);
  holding->addWidget(next);
  holding->addStretch(1);
  if (dashboard_) dashboard_->setParent(nullptr);
  delete scroll_->takeWidget();
  scroll_->setWidget(holder);
  // The desktop shows through the dashboard as through the column.
  makeSeeThrough(*scroll_);
  replaceDashboard(dashboard_, next);
}

}  // namespace Orvanta
