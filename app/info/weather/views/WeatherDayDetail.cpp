/*
 * Turns a forecast, a date and the stored interval into the timed rows of one day, and draws them
 * in a panel with their source. weatherDayDisplayForecast picks the data, weatherDayRows filters
 * and sorts it, and WeatherDayForecastView::rebuild lays out the result. That rebuild is the one
 * path to the screen: the constructor, setHourly, setAppearance and a change of the shared
 * interval choice all end in it, and each time it reads the interval from the defaults and
 * replaces the whole body. The attribution button and the fallback notice also serve the forecast
 * panels.
 */
#include "app/info/weather/views/WeatherDayDetail.h"

#include <QButtonGroup>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

#include <algorithm>

#include "app/info/support/RemoteImageLoader.h"
#include "app/info/weather/WeatherService.h"
#include "app/info/weather/views/WeatherSettings.h"
#include "app/info/weather/views/WeatherViewText.h"
#include "app/kit/windows/AppScenes.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/controls/AccessibilityHidden.h"
#include "app/kit/controls/SeeThroughScrollArea.h"
#include "app/kit/symbols/PaletteSymbols.h"
#include "app/kit/text/ModuleContentStyle.h"

namespace Orvanta {

namespace {

// Plain text, since conditions come from forecast data: with QLabel's automatic format, a text
// that looks like markup would be drawn as rich text.
QLabel* detailLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// A row: time, symbol, condition, temperature, chance; one accessible element.
// (Qt 6.4 cannot ask for tabular figures; the desktop's sans fonts draw
// digits at one width already.)
QWidget* dayRow(const WeatherDayForecastRow& row, const QTimeZone& zone, QWidget* parent) {
  auto* widget = new QWidget(parent);
  widget->setObjectName(QStringLiteral("weatherDayRow"));
  // The row takes 28 of the 36 in rowHeight; the other 8 are the spacing of the list that rebuild
  // puts it in.
  widget->setFixedHeight(WeatherDayForecastView::rowHeight - 8);
  // Every text of the row in the captions' size.
  widget->setFont(weatherCaptionFont(widget->font()));
  auto* line = new QHBoxLayout(widget);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(10);
  const QString time = QLocale().toString(row.date.toTimeZone(zone).time(), QLocale::ShortFormat);
  auto* timeLabel = detailLabel(time, widget);
  timeLabel->setFixedWidth(62);
  auto* symbol = new QLabel(widget);
  symbol->setObjectName(QStringLiteral("weatherDayRowSymbol"));
  showTextSizedSymbol(*symbol, row.symbol, {QPalette::WindowText});
  symbol->setFixedWidth(22);
  auto* condition = detailLabel(row.condition, widget);
  auto* temperature = detailLabel(formattedTemperature(row.temperature), widget);
  auto* chance = detailLabel(weatherPrecipitationText(row.precipitation), widget);
  chance->setForegroundRole(QPalette::PlaceholderText);
  line->addWidget(timeLabel);
  line->addWidget(symbol);
  line->addWidget(condition, 1);
  line->addWidget(temperature);
  line->addWidget(chance);
  widget->setAccessibleName(QStringList{time, row.condition, temperature->text(), chance->text()}.join(u", "));
  // Its parts say nothing beyond that name.
  for (QWidget* part : {static_cast<QWidget*>(timeLabel), static_cast<QWidget*>(symbol), static_cast<QWidget*>(condition),
                        static_cast<QWidget*>(temperature), static_cast<QWidget*>(chance)})
    hideFromAccessibility(*part);
  return widget;
}

// Compares calendar dates in one zone, not elapsed time: 14:30 and 15:30 UTC on 2 May are 23:30 on
// 2 May and 0:30 on 3 May in Japan, so they are different days there.
bool sameDay(const QDateTime& a, const QDateTime& b, const QTimeZone& zone) {
  return a.toTimeZone(zone).date() == b.toTimeZone(zone).date();
}

}  // namespace

const QTimeZone& jmaForecastTimeZone() {
  static const QTimeZone zone("Asia/Tokyo");
  return zone;
}

// The first match decides, so the order of the tests is the ranking. 晴時々雨 holds both 晴 and 雨 and
// gets the rain symbol, because 雨 is tested first; 曇 matches none and falls through to the plain
// cloud.
QString jmaWeatherSymbolName(const QString& weatherText) {
  if (weatherText.contains(u'雷')) return QStringLiteral("cloud.bolt.rain.fill");
  if (weatherText.contains(u'雪')) return QStringLiteral("cloud.snow.fill");
  if (weatherText.contains(u'雨')) return QStringLiteral("cloud.rain.fill");
  if (weatherText.contains(u'晴')) return QStringLiteral("sun.max.fill");
  return QStringLiteral("cloud.fill");
}

// Callers pass the source forecast, not the displayed one. A JMA place on the hourly interval
// shows Apple Weather rows, and those must still be cut by the Japanese day that was picked.
QTimeZone weatherDayZone(const ServerlessWeatherForecast& forecast, const QTimeZone& placeZone) {
  return std::holds_alternative<JMAForecast>(forecast.forecast) ? jmaForecastTimeZone() : placeZone;
}

// The interval matters here for a JMA source alone; an Apple Weather forecast is handed back whole
// and thinned later in weatherDayRows.
std::optional<ServerlessWeatherForecast> weatherDayDisplayForecast(
    const ServerlessWeatherForecast& forecast, WeatherForecastInterval interval,
    const std::optional<AppleWeatherForecast>& hourlyForecast, bool hourlyFailed) {
  if (std::holds_alternative<JMAForecast>(forecast.forecast) && interval == WeatherForecastInterval::hourly) {
    // Data wins over the failure flag. Without data, a failure falls back to the 3-hour JMA
    // forecast, and neither of the two means the fetch is still under way, which rebuild shows as
    // a loading text.
    if (hourlyForecast) return ServerlessWeatherForecast{*hourlyForecast};
    if (hourlyFailed) return forecast;
    return std::nullopt;
  }
  return forecast;
}

// Collects candidate rows from whichever source is held, then keeps one calendar day and sorts.
// The interval thins Apple Weather periods only; JMA periods are taken at the spacing they come
// in.
std::vector<WeatherDayForecastRow> weatherDayRows(const ServerlessWeatherForecast& displayForecast,
                                                  const QDateTime& date, const QTimeZone& dayZone,
                                                  WeatherForecastInterval interval) {
  std::vector<WeatherDayForecastRow> rows;
  if (const auto* apple = std::get_if<AppleWeatherForecast>(&displayForecast.forecast)) {
    const int step = interval == WeatherForecastInterval::hourly ? 1 : 3;
    for (const auto& period : apple->hourly) {
      // Counted on the local clock: a step of 3 keeps 0, 3, 6 and so on up to 21 o'clock in
      // dayZone, and a step of 1 keeps every hour, as any hour % 1 is 0.
      if (period.date.toTimeZone(dayZone).time().hour() % step != 0) continue;
      rows.push_back({period.date, period.condition, period.symbolName, period.temperatureCelsius,
                      period.precipitationProbability});
    }
  } else {
    for (const auto& period : std::get<JMAForecast>(displayForecast.forecast).hourly) {
      rows.push_back({period.date, period.weatherText, jmaWeatherSymbolName(period.weatherText),
                      period.temperatureCelsius, period.precipitationProbability});
    }
  }
  // JMA rows are cut by Japan's day whatever dayZone was passed in.
  const QTimeZone& zone = std::holds_alternative<JMAForecast>(displayForecast.forecast) ? jmaForecastTimeZone() : dayZone;
  std::erase_if(rows, [&](const WeatherDayForecastRow& row) { return !sameDay(row.date, date, zone); });
  // Stable, so periods with the same time keep the order the forecast gave them.
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.date < b.date; });
  return rows;
}

QString weatherPrecipitationText(std::optional<int> percent) {
  // No value and zero are different answers: a missing chance gives the dash, 0 gives 0%.
  if (!percent) return QStringLiteral("—");
  return weatherText("%1%").arg(*percent);
}

// Copies the link and the ink, so the forecast and the palette need not outlive the button. A
// cached mark is set before the constructor returns. Otherwise the name is painted until the image
// arrives, and it stays if there is no loader, no valid address or no image.
AppleWeatherAttributionView::AppleWeatherAttributionView(const AppleWeatherForecast& forecast,
                                                         const DesktopDashboardPalette& palette,
                                                         RemoteImageLoader* loader, QWidget* parent)
    : QToolButton(parent), link_(forecast.attributionURL), ink_(palette.ink) {
  setObjectName(QStringLiteral("appleWeatherAttribution"));
  setToolTip(weatherText("Apple Weather attribution"));
  setAccessibleName(weatherText("Apple Weather attribution"));
  setCursor(Qt::PointingHandCursor);
  // Repainted as the pointer comes and goes, for the hover colour.
  setAttribute(Qt::WA_Hover);
  connect(this, &QToolButton::clicked, this, [this] {
    // The page comes from the forecast's answer: only https leaves here.
    if (link_.isValid() && link_.scheme() == u"https") QDesktopServices::openUrl(link_);
  });
  if (!loader || !forecast.attributionMarkURL.isValid()) return;
  if (auto cached = loader->cachedImage(forecast.attributionMarkURL)) {
    setMark(*cached);
    return;
  }
  // The lambda must capture nothing: its coroutine can outlive the lambda object, so what it needs
  // after the wait is passed as parameters, which live in the coroutine's own frame.
  [](QPointer<AppleWeatherAttributionView> view, RemoteImageLoader* loader, QUrl url) -> QCoro::Task<> {
    auto loading = loader->image(url);
    const auto image = co_await loading;
    // A rebuild may have deleted the view while the image loaded; the QPointer is null then and
    // the result is dropped.
    if (view && image) view->setMark(*image);
  }(this, loader, forecast.attributionMarkURL);
}

void AppleWeatherAttributionView::setMark(const QImage& mark) {
  // This format has the alpha channel that the tint in paintEvent works on. A null image stays
  // null, so the name goes on being drawn.
  mark_ = mark.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  update();
}

QColor AppleWeatherAttributionView::labelColor() const {
  return hoverForegroundColor(withAlpha(ink_, 0.6), true, underMouse(), isEnabled(), ink_.lightnessF() > 0.5);
}

QSize AppleWeatherAttributionView::sizeHint() const { return {44 + 12, 9 + 6}; }

void AppleWeatherAttributionView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(Qt::NoPen);
  painter.setBrush(withAlpha(ink_, 0.1));
  painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
  const QRectF frame(QPointF((width() - 44) / 2.0, (height() - 9) / 2.0), QSizeF(44, 9));
  if (!mark_.isNull()) {
    // Drawn as a template: its shape in the label's colour.
    QImage tinted = mark_;
    QPainter tinting(&tinted);
    // SourceIn keeps the mark's alpha and takes the fill's colour, so its transparent parts stay
    // clear.
    tinting.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tinting.fillRect(tinted.rect(), labelColor());
    tinting.end();
    // Fits the mark into the frame with its proportions kept: one of 200 × 50 becomes 36 × 9,
    // limited by the height.
    const QSizeF fitted = QSizeF(tinted.size()).scaled(frame.size(), Qt::KeepAspectRatio);
    const QRectF target(frame.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, tinted);
    return;
  }
  painter.setFont(fixedFont(7 * appFontScale(*this), QFont::DemiBold));
  painter.setPen(labelColor());
  // A font wider than the frame ends the name in an ellipsis, not cut at both edges.
  const QString name = painter.fontMetrics().elidedText(weatherText("Apple Weather"), Qt::ElideRight,
                                                        static_cast<int>(frame.width()));
  painter.drawText(frame, Qt::AlignCenter, name);
}

HourlyForecastFallbackNotice::HourlyForecastFallbackNotice(std::function<void()> onRetry, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("hourlyForecastFallbackNotice"));
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(6);
  auto* text = new QLabel(weatherText("Hourly forecast unavailable · showing JMA 3-hour forecast"), this);
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  text->setForegroundRole(QPalette::PlaceholderText);
  auto* retry = new HoverButton(weatherText("Retry"), this);
  retry->setObjectName(QStringLiteral("hourlyForecastRetry"));
  // Both at 8 points of the window's text size, following its changes.
  for (QWidget* part : {static_cast<QWidget*>(text), static_cast<QWidget*>(retry)}) {
    QFont font = part->font();
    font.setWeight(QFont::Normal);
    part->setFont(font);
    setScaledTextSize(*part, 8);
  }
  retry->setContentPadding(0, 0);
  followPalette(*retry, [retry] { retry->setTitleColor(retry->palette().color(QPalette::Highlight)); });
  connect(retry, &QAbstractButton::clicked, this, [onRetry = std::move(onRetry)] {
    if (onRetry) onRetry();
  });
  // Both in one font from the top: Retry sits on the message's first line.
  line->addWidget(text, 1, Qt::AlignTop);
  line->addWidget(retry, 0, Qt::AlignTop);
}

// The defaults are kept by reference and the loader by pointer, so both must outlive the view. An
// invalid place zone is replaced by the system's, which gives the later conversions a usable one.
// The first rebuild runs in here, before the owner can set onContentChange, so that one is not
// reported.
WeatherDayForecastView::WeatherDayForecastView(UserDefaults& defaults, ServerlessWeatherForecast forecast,
                                               QDateTime date, QTimeZone placeZone,
                                               const DesktopDashboardPalette& palette,
                                               RemoteImageLoader* attributionLoader, QWidget* parent)
    : QWidget(parent),
      defaults_(defaults),
      forecast_(std::move(forecast)),
      date_(std::move(date)),
      placeZone_(placeZone.isValid() ? placeZone : QTimeZone::systemTimeZone()),
      palette_(palette),
      attributionLoader_(attributionLoader),
      content_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("weatherDayForecast"));
  setFixedWidth(panelWidth);
  content_->setContentsMargins(16, 16, 16, 16);
  content_->setSpacing(10);
  // Chosen in its own picker or another; after the click has returned, as
  // the rebuild replaces the picker.
  connect(&WeatherForecastIntervalChoice::shared(), &WeatherForecastIntervalChoice::chosen, this, [this] { rebuild(); },
          Qt::QueuedConnection);
  rebuild();
}

void WeatherDayForecastView::setHourly(std::optional<AppleWeatherForecast> hourlyForecast, bool hourlyFailed) {
  hourlyForecast_ = std::move(hourlyForecast);
  hourlyFailed_ = hourlyFailed;
  rebuild();
}

// The attribution button copies its ink when it is built, so a new palette reaches it only through
// a new body.
void WeatherDayForecastView::setAppearance(const DesktopDashboardPalette& palette) {
  palette_ = palette;
  rebuild();
}

void WeatherDayForecastView::rebuild() {
  // Rebuilt after the picker's click has returned, never inside it. The old
  // body leaves the layout at once, so the size is the new body's alone.
  if (body_) {
    body_->hide();
    content_->removeWidget(body_);
    // Deletion waits for the event loop: a click on Retry may lead the owner to call setHourly,
    // and so this method, while the button's own signal is still running.
    body_->deleteLater();
  }
  body_ = new QWidget(this);
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  content_->addWidget(body_);

  const WeatherForecastInterval interval = storedWeatherForecastInterval(defaults_);
  const QTimeZone dayZone = weatherDayZone(forecast_, placeZone_);
  auto* headline = detailLabel(QLocale().toString(date_.toTimeZone(dayZone).date(), QLocale::LongFormat), body_);
  headline->setObjectName(QStringLiteral("weatherDayHeadline"));
  QFont headlineFont = headline->font();
  headlineFont.setBold(true);
  headline->setFont(headlineFont);
  column->addWidget(headline);

  auto* picker = weatherForecastIntervalPicker(defaults_, body_);
  column->addWidget(picker);

  const auto display = weatherDayDisplayForecast(forecast_, interval, hourlyForecast_, hourlyFailed_);
  const bool jmaSource = std::holds_alternative<JMAForecast>(forecast_.forecast);
  if (display) {
    if (const auto* apple = std::get_if<AppleWeatherForecast>(&display->forecast)) {
      auto* caption = new QHBoxLayout;
      caption->addWidget(weatherCaption(interval == WeatherForecastInterval::hourly
                                            ? weatherText("Hourly forecast · Apple Weather")
                                            : weatherText("3-hour forecast · Apple Weather"),
                                        body_),
                         1);
      caption->addWidget(new AppleWeatherAttributionView(*apple, palette_, attributionLoader_, body_));
      column->addLayout(caption);
    } else {
      column->addWidget(weatherCaption(weatherText("3-hour forecast · JMA"), body_));
    }
  }
  // The case in which weatherDayDisplayForecast falls back to JMA, given that the owner sets
  // either data or the failure and not both.
  if (jmaSource && interval == WeatherForecastInterval::hourly && hourlyFailed_) {
    // Goes through the member at the time of the click, so a handler set after the constructor's
    // first rebuild is still found.
    column->addWidget(new HourlyForecastFallbackNotice([this] { if (onRetry) onRetry(); }, body_));
  }

  // Loading and an empty day both leave no rows, so the branches below ask for the display first
  // to tell them apart.
  rows_ = display ? weatherDayRows(*display, date_, dayZone, interval) : std::vector<WeatherDayForecastRow>{};
  if (!display) {
    column->addWidget(weatherSecondaryText(weatherText("Loading hourly forecast…"), body_));
  } else if (rows_.empty()) {
    column->addWidget(weatherSecondaryText(weatherText("Detailed forecast is not available for this date yet."), body_));
  } else {
    auto* scroll = new QScrollArea(body_);
    scroll->setObjectName(QStringLiteral("weatherDayRows"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* list = new QWidget(scroll);
    auto* listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(8);
    for (const auto& row : rows_) listColumn->addWidget(dayRow(row, dayZone, list));
    scroll->setWidget(list);
    makeSeeThrough(*scroll);
    // Grows with the rows up to 360, which is 10 rows of 36; a day of 24 hourly rows would need
    // 864 and scrolls instead.
    scroll->setFixedHeight(std::min(rowHeight * static_cast<int>(rows_.size()), maximumListHeight));
    column->addWidget(scroll);
  }
  // Shown now, not once the event loop shows a child added to a shown view:
  // the popover takes the size of the body it holds.
  body_->show();
  // Comes last, when the body is complete and visible, so that the owner can measure it.
  if (onContentChange) onContentChange();
}

}  // namespace Orvanta
