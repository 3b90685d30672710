/*
 * Shows a place's tide on a dashboard card: level, trend, a chart of the coming day and the next
 * events, with source and note below. While the card is shown, a fetch runs, stores its forecast
 * and sets a timer for the next one; hiding the card or changing the place stops that chain
 * through a shared stop source. Each change of state, clock or appearance goes through render,
 * which derives a fresh reading from the held forecast and rebuilds the widgets only when their
 * structure differs. A loaded state must come with a held forecast, because render reads it
 * unchecked.
 */
#include "app/info/astronomy/views/TideDashboardView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/info/astronomy/views/AstronomyViewText.h"
#include "app/info/astronomy/views/PlaceNameLabel.h"
#include "app/platform/settings/SettingsJSON.h"
#include "app/kit/windows/AppScenes.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/kit/text/ModuleTextStyle.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/model/AppModel.h"
#include "app/kit/controls/AccessibilityHidden.h"
#include "core/NumberFormat.h"

namespace Orvanta {

namespace {

double unix(KestrelwoodCore::Date date) { return KestrelwoodCore::unixSeconds(date); }

// A centripetal Catmull-Rom curve (alpha 0.5) through every point, as cubic
// Béziers; unlike a uniform one it makes no loops between close samples.
QPainterPath catmullRomPath(const std::vector<QPointF>& points) {
  // No points give an empty path, and a single point gives a start without any segment.
  QPainterPath path;
  if (points.empty()) return path;
  path.moveTo(points.front());
  // The square root of the chord, so squaring it below gives the length back. With all three
  // distances 1 the first control point becomes p1 + (p2 - p0) / 6, the uniform spline's; unequal
  // gaps shift that weight towards the nearer neighbour.
  auto distance = [](QPointF a, QPointF b) { return std::pow(std::hypot(b.x() - a.x(), b.y() - a.y()), 0.5); };
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const QPointF p0 = i == 0 ? points[0] : points[i - 1];
    const QPointF p1 = points[i];
    const QPointF p2 = points[i + 1];
    const QPointF p3 = i + 2 < points.size() ? points[i + 2] : points[i + 1];
    // Two samples at the same spot make a distance of 0, as the repeated end points do. The 1e-9
    // tests catch both cases before the divisions by d1 and d3.
    const double d1 = distance(p0, p1);
    const double d2 = distance(p1, p2);
    const double d3 = distance(p2, p3);
    // An end repeats its point: that side's tangent is the chord's.
    const QPointF c1 = d1 < 1e-9 ? p1 + (p2 - p1) / 3
                                 : (d1 * d1 * p2 - d2 * d2 * p0 + (2 * d1 * d1 + 3 * d1 * d2 + d2 * d2) * p1) /
                                       (3 * d1 * (d1 + d2));
    const QPointF c2 = d3 < 1e-9 ? p2 - (p2 - p1) / 3
                                 : (d3 * d3 * p1 - d2 * d2 * p3 + (2 * d3 * d3 + 3 * d3 * d2 + d2 * d2) * p2) /
                                       (3 * d3 * (d3 + d2));
    path.cubicTo(c1, c2, p2);
  }
  return path;
}

// Draws the reading it was last given and keeps no clock of its own, so the curve moves only when
// setReading brings a new window. The accessible description carries the values that the drawing
// shows without numbers.
class TideChart final : public QWidget {
 public:
  TideChart(QColor accent, QWidget* parent) : QWidget(parent), accent_(accent) {
    setObjectName(QStringLiteral("tideChart"));
    setFixedHeight(38);
  }

  void setReading(TideReading reading, const QString& timeZone) {
    reading_ = std::move(reading);
    // The plotted values, named as a reader announces them.
    QStringList values;
    for (const TideSample& sample : reading_.chart) {
      values.append(astronomyText("Time") + QStringLiteral(" ") +
                    placeDateText(sample.date, timeZone, QStringLiteral("EEEjm")) + QStringLiteral(", ") +
                    astronomyText("Sea level") + QStringLiteral(" ") + tideLevelText(sample.levelMeters));
    }
    setAccessibleName(astronomyText("Sea level"));
    setAccessibleDescription(values.join(QStringLiteral("; ")));
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // An empty chart has no front or back sample to take times from, and tideReading sets no level
    // bounds for it.
    if (reading_.chart.size() < 1) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double first = unix(reading_.chart.front().date);
    // At least one second, so a lone sample lands at x = 0 instead of dividing zero by zero.
    const double span = std::max(unix(reading_.chart.back().date) - first, 1.0);
    std::vector<QPointF> points;
    for (const TideSample& sample : reading_.chart) {
      const double x = (unix(sample.date) - first) / span * width();
      // The highest levels come out at the top, as y grows downwards. For samples from 0.2 to 1.2
      // m the padded bounds are 0.08 and 1.32, so 1.2 m lies at 0.12 / 1.24 × 38, about 3.7 points
      // below the top edge. The padding keeps the divisor above zero even for a flat sea.
      const double y = (reading_.upper - sample.levelMeters) / (reading_.upper - reading_.lower) * height();
      points.emplace_back(x, y);
    }
    QPainterPath area;
    // The area starts and ends on the bottom edge so that closing it runs along the base, not
    // across the curve.
    area.moveTo(points.front().x(), height());
    for (QPointF p : points) area.lineTo(p);
    area.lineTo(points.back().x(), height());
    area.closeSubpath();
    QLinearGradient fill(0, 0, 0, height());
    fill.setColorAt(0, withAlpha(accent_, 0.18));
    fill.setColorAt(1, withAlpha(accent_, 0));
    painter.fillPath(area, fill);
    painter.setPen(QPen(withAlpha(accent_, 0.72), 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(catmullRomPath(points));
  }

 private:
  TideReading reading_;
  QColor accent_;
};

QString trendTitle(TideTrend trend) {
  switch (trend) {
    case TideTrend::rising: return astronomyText("Rising");
    case TideTrend::falling: return astronomyText("Falling");
    case TideTrend::steady: return astronomyText("Steady");
  }
  return {};
}

QString trendSymbol(TideTrend trend) {
  switch (trend) {
    case TideTrend::rising: return QStringLiteral("arrow.up.right");
    case TideTrend::falling: return QStringLiteral("arrow.down.right");
    case TideTrend::steady: return QStringLiteral("arrow.right");
  }
  return {};
}

// A title's symbol, as tall as the title's line, in its colour.
void showTitleSymbol(QLabel& symbol, const QLabel& title, const QString& name) {
  const int side = title.fontMetrics().height();
  // A new clock tick leaves an unchanged symbol as it is.
  if (symbol.property("symbolName").toString() == name && symbol.width() == side) return;
  symbol.setFixedSize(side, side);
  symbol.setPixmap(symbolIcon(name, title.palette().color(QPalette::WindowText), side).pixmap(side, side));
  symbol.setProperty("symbolName", name);
}

// A title led by its symbol, the two as one label.
QHBoxLayout* titledSymbolRow(QLabel*& symbol, QLabel* title, QWidget* parent) {
  // The symbol comes back through the reference, and the row has no parent until the caller adds
  // it to a layout. The title needs its object name beforehand, because the symbol's name is
  // derived from it.
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(3);
  symbol = new QLabel(parent);
  symbol->setObjectName(title->objectName() + QStringLiteral("Symbol"));
  symbol->setAccessibleName(QString());
  row->addWidget(symbol, 0, Qt::AlignVCenter);
  row->addWidget(title, 0, Qt::AlignVCenter);
  return row;
}

bool isUnavailable(const OfficialDataFailure& failure) {
  // A failure holding another kind of error gives a null pointer here and counts as temporary, so
  // fetchOnce retries it.
  const auto* tide = std::get_if<TideServiceError>(&failure);
  return tide && *tide == TideServiceError::unavailableForLocation;
}

// A text's width on one line, as the label would take it.
int singleLineWidth(const QLabel& label) {
  const QMargins margins = label.contentsMargins();
  // Measured from the text rather than taken from the size hint, which changes once the label
  // wraps; refit needs the unwrapped width to tell when one line fits again. The extra point is
  // slack for rounding.
  return label.fontMetrics().boundingRect(QRect(0, 0, 4000, 4000), Qt::TextSingleLine, label.text()).width() +
         margins.left() + margins.right() + 2 * label.margin() + 1;
}

}  // namespace

// The source and the note on one line at their natural widths while the row
// has room for both; only a row too narrow wraps them.
class TideFooter final : public QWidget {
 public:
  explicit TideFooter(QWidget* parent) : QWidget(parent), row_(new QHBoxLayout(this)) {
    row_->setContentsMargins(0, 0, 0, 0);
    source = new QLabel(this);
    source->setObjectName(QStringLiteral("tideSource"));
    note = new QLabel(this);
    note->setObjectName(QStringLiteral("tideNote"));
    for (QLabel* label : {source, note}) {
      label->setTextFormat(Qt::PlainText);
      // Never wider than the card lets the row be.
      label->setMinimumWidth(1);
    }
    note->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row_->addWidget(source);
    row_->addStretch(1);
    row_->addWidget(note);
  }

  void refit() {
    // With texts of 120 and 150 points and a spacing of 6, a row of 280 keeps one line and a row
    // of 270 wraps. The answer does not depend on the current wrapping, so the two states can't
    // flip back and forth at one width.
    const bool wraps = singleLineWidth(*source) + row_->spacing() + singleLineWidth(*note) > width();
    // Wrapped, the two share the row rather than stand at their narrowest.
    row_->setStretch(0, wraps ? 1 : 0);
    row_->setStretch(1, wraps ? 0 : 1);
    row_->setStretch(2, wraps ? 1 : 0);
    for (QLabel* label : {source, note}) {
      // Only a real change is passed on, since this also runs inside the resize event and setting
      // the wrap makes the label lay itself out again.
      if (label->wordWrap() != wraps) label->setWordWrap(wraps);
    }
  }

  QLabel* source;
  QLabel* note;

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    refit();
  }

 private:
  QHBoxLayout* row_;
};

// Computed anew on each render, so the chart slides forward between fetches without any network
// call.
TideReading tideReading(const TideForecast& forecast, KestrelwoodCore::Date now) {
  // The level, trend and events are the forecast's own; only the chart's
  // window moves with the clock.
  TideReading reading;
  reading.levelMeters = forecast.currentLevelMeters;
  reading.trend = forecast.trend;
  for (const TideSample& sample : forecast.samples) {
    // Both ends count: a sample exactly at now or exactly 24 hours later is kept. A forecast that
    // has run out leaves the chart empty.
    if (sample.date >= now && unix(sample.date) <= unix(now) + 86400) reading.chart.push_back(sample);
  }
  if (!reading.chart.empty()) {
    const auto [low, high] = std::minmax_element(reading.chart.begin(), reading.chart.end(),
                                                 [](const auto& a, const auto& b) { return a.levelMeters < b.levelMeters; });
    // A tenth or so of the range on each side, but never under 0.05 m: a range of 2 m is padded by
    // 0.24, while a flat sea still gets a band 0.1 m high, which the chart divides by.
    const double pad = std::max(0.12 * (high->levelMeters - low->levelMeters), 0.05);
    reading.lower = low->levelMeters - pad;
    reading.upper = high->levelMeters + pad;
  }
  const std::size_t shown = std::min<std::size_t>(forecast.events.size(), 3);
  reading.nextEvents.assign(forecast.events.begin(), forecast.events.begin() + static_cast<std::ptrdiff_t>(shown));
  return reading;
}

TideDashboardView::TideDashboardView(AppModel& model, TideFetch fetch, std::shared_ptr<Clock> clock,
                                     bool beginsRefreshing, QWidget* parent)
    : QWidget(parent),
      model_(model),
      fetch_(std::move(fetch)),
      clock_(std::move(clock)),
      beginsRefreshing_(beginsRefreshing) {
  setObjectName(QStringLiteral("tideModule"));
  // A forecast cached in the model lets a new card open with content; the fetch that starts on
  // showing then replaces it.
  if (model_.cachedTideForecast) {
    forecast_ = *model_.cachedTideForecast;
    state_ = LoadState::loaded;
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 28, 12, 10);
  layout->setSpacing(7);
  // The place stands in the card's title row, after the title and a spacer.
  auto* header = new QWidget(this);
  header->setObjectName(QStringLiteral("tideHeader"));
  header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(0, 0, 0, 0);
  place_ = new PlaceNameLabel(header);
  place_->setObjectName(QStringLiteral("tidePlace"));
  place_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Whatever width the title leaves, never more.
  place_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  headerRow->addWidget(place_, 1);
  setModuleTitleAccessory(this, header);
  auto* body = new QWidget(this);
  body_ = new QVBoxLayout(body);
  body_->setContentsMargins(0, 0, 0, 0);
  body_->setSpacing(6);
  layout->addWidget(body);
  footer_ = new TideFooter(this);
  source_ = footer_->source;
  note_ = footer_->note;
  layout->addWidget(footer_);
  layout->addStretch(1);

  // Latitude and longitude are announced separately, so a move may restart twice; the second
  // restart stops the first fetch. While the card is hidden there is no key and the change is
  // passed over, as showEvent fetches with the coordinates of that moment.
  for (auto signal : {&AppModel::weatherLatitudeChanged, &AppModel::weatherLongitudeChanged}) {
    connect(&model_, signal, this, [this] {
      if (!key_ || *key_ == placeKey()) return;
      // The old place's forecast is not this place's.
      forecast_.reset();
      state_ = LoadState::loading;
      restart();
    });
  }
  for (auto signal : {&AppModel::nowChanged, &AppModel::weatherLocationNameChanged,
                      &AppModel::weatherTimeZoneIdentifierChanged, &AppModel::usesDarkDesktopAppearanceChanged,
                      &AppModel::appFontSizeChanged}) {
    connect(&model_, signal, this, &TideDashboardView::render);
  }
  render();
}

TideDashboardView::~TideDashboardView() { running_.request_stop(); }

void TideDashboardView::chooseSourceAgain() {
  // A loaded card already has its refresh timer. This matters most after an unavailable answer,
  // which schedules no retry: only this, a new place or showing the card again asks once more.
  if (!isVisible() || !beginsRefreshing_ || state_ == LoadState::loaded) return;
  restart();
}

QString TideDashboardView::placeKey() const {
  return QString::fromStdString(KestrelwoodCore::doubleDescription(model_.weatherLatitude())) + u',' +
         QString::fromStdString(KestrelwoodCore::doubleDescription(model_.weatherLongitude()));
}

void TideDashboardView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The key doubles as the sign that refreshing is under way: restart sets it and stop clears it,
  // so a repeated show event does not start a second fetch.
  if (!key_) restart();
}

void TideDashboardView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  stop();
}

void TideDashboardView::stop() {
  running_.request_stop();
  // A stop source can't be rearmed. Without a new one, the next fetch would receive a token that
  // is already stopped and its result would be thrown away.
  running_ = std::stop_source();
  timer_.reset();
  key_.reset();
}

void TideDashboardView::restart() {
  // Comes first because stop clears the key set below, and because the old fetch and timer must
  // end before a new chain begins.
  stop();
  if (!beginsRefreshing_) return;
  key_ = placeKey();
  // A forecast already held (the model's cache) stays on screen meanwhile.
  if (state_ != LoadState::loaded) state_ = LoadState::loading;
  render();
  inFlight_ = fetchOnce(running_.get_token());
}

void TideDashboardView::schedule(double seconds) {
  // The token is taken when the timer fires. The spent timer is released before the fetch, since a
  // fetch that finishes at once sets a new timer, which a later reset would drop.
  timer_ = clock_->startTimer(seconds, [this] {
    timer_.reset();
    inFlight_ = fetchOnce(running_.get_token());
  });
}

QCoro::Task<void> TideDashboardView::fetchOnce(std::stop_token stop) {
  // The view may be destroyed during the wait, so the guard is tested before any member is touched
  // again. The coordinates are read before it, and the token is held by value in the coroutine.
  QPointer<TideDashboardView> self(this);
  const double latitude = model_.weatherLatitude();
  const double longitude = model_.weatherLongitude();
  const KestrelwoodCore::Date now = clock_->wallNow();
  auto fetching = fetch_(latitude, longitude, now, stop);
  OfficialDataResult<TideForecast> result = co_await fetching;
  // A stopped fetch may still deliver a result; dropping it keeps a former place's tide from
  // overwriting the current one.
  if (!self || stop.stop_requested()) co_return;
  if (result) {
    state_ = LoadState::loaded;
    forecast_ = *result;
    model_.cachedTideForecast = std::make_shared<const TideForecast>(*result);
    // Reads the clock again, so the stored time is when the forecast arrived, not when it was
    // asked for.
    model_.cachedTideFetchedAt = qtDateTime(clock_->wallNow());
    schedule(refreshSeconds);
  } else if (isCancellation(result.error())) {
    // Neither draws nor schedules.
    co_return;
  } else if (isUnavailable(result.error())) {
    state_ = LoadState::unavailable;
    // Even a forecast on screen gives way to the message here, unlike after a temporary failure.
    forecast_.reset();
  } else {
    // A forecast on screen stays; the next try comes soon, not in six hours.
    if (state_ != LoadState::loaded) state_ = LoadState::failed;
    schedule(retrySeconds);
  }
  render();
}

// Pointers into the widgets under content_, owned by Qt and valid until the next buildBody. Only
// the message is set while nothing is loaded, and only the others once a forecast is, so render
// must pick them by state.
struct TideDashboardView::Shown {
  QLabel* message = nullptr;
  QLabel* level = nullptr;
  QLabel* datum = nullptr;
  QLabel* trend = nullptr;
  QLabel* trendSymbol = nullptr;
  TideChart* chart = nullptr;
  struct Event {
    QLabel* kindSymbol;
    QLabel* kind;
    QLabel* time;
    QLabel* level;
  };
  std::vector<Event> events;
};

void TideDashboardView::buildBody(const QString& structure, std::size_t eventCount) {
  structure_ = structure;
  shown_ = std::make_unique<Shown>();
  const auto& palette = DesktopDashboardPalette::forDarkAppearance(model_.usesDarkDesktopAppearance());
  const QColor ink = palette.ink;
  const double scale = appFontScale(*this);
  // Deleting the old content takes its labels, chart and layouts with it and removes it from the
  // body's layout.
  delete content_;
  content_ = new QWidget(body_->parentWidget());
  body_->addWidget(content_);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  QWidget* parent = content_;
  auto label = [&](double alpha, double size, QFont::Weight weight, const QString& name = {}) {
    QLabel* l = moduleTextLabel(QString(), withAlpha(ink, alpha), size, weight, scale, parent);
    if (!name.isEmpty()) l->setObjectName(name);
    return l;
  };
  if (state_ != LoadState::loaded) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* symbol = new QLabel(parent);
    symbol->setObjectName(QStringLiteral("tideMessageSymbol"));
    hideFromAccessibility(*symbol);
    const int symbolSize = static_cast<int>(std::lround(12 * scale));
    symbol->setPixmap(symbolIcon(state_ == LoadState::failed ? QStringLiteral("wifi.slash") : QStringLiteral("water.waves"),
                                 withAlpha(ink, 0.5), symbolSize)
                          .pixmap(symbolSize, symbolSize));
    shown_->message = label(0.5, 10, QFont::Normal, QStringLiteral("tideMessage"));
    shown_->message->setWordWrap(true);
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    row->addWidget(shown_->message, 1, Qt::AlignVCenter);
    auto* box = new QWidget(parent);
    box->setMinimumHeight(98);
    box->setLayout(row);
    row->setContentsMargins(0, 0, 0, 0);
    column->addWidget(box);
    return;
  }
  auto* levelRow = new QHBoxLayout;
  // The level is the system's title 3, the same at every text size, in the
  // card's own ink.
  shown_->level = moduleTextLabel(QString(), ink, 15, QFont::Light, 1, parent);
  shown_->level->setObjectName(QStringLiteral("tideLevel"));
  shown_->datum = label(0.4, 8, QFont::Normal, QStringLiteral("tideDatum"));
  shown_->trend = label(0.62, 10, QFont::Medium, QStringLiteral("tideTrend"));
  // The row stands on the texts' baselines: a smaller text is lifted by
  // what its descent falls short of the level's.
  const int levelDescent = shown_->level->fontMetrics().descent();
  shown_->level->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
  for (QLabel* text : {shown_->datum, shown_->trend}) {
    text->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    // With descents of 4 for the level and 2 for the smaller text, a bottom margin of 2 brings the
    // baselines together. A deeper descent than the level's gives no margin, as a negative one
    // would cut into the text.
    text->setContentsMargins(0, 0, 0, std::max(0, levelDescent - text->fontMetrics().descent()));
  }
  levelRow->addWidget(shown_->level, 0, Qt::AlignBottom);
  levelRow->addWidget(shown_->datum, 0, Qt::AlignBottom);
  levelRow->addStretch(1);
  QHBoxLayout* trendRow = titledSymbolRow(shown_->trendSymbol, shown_->trend, parent);
  // Replaces the centring that titledSymbolRow gave the title, which would undo the shared
  // baseline.
  trendRow->setAlignment(shown_->trend, Qt::AlignBottom);
  levelRow->addLayout(trendRow, 0);
  column->addLayout(levelRow);
  shown_->chart = new TideChart(palette.precipitationAccent, parent);
  column->addWidget(shown_->chart);
  auto* events = new QHBoxLayout;
  events->setSpacing(8);
  for (std::size_t i = 0; i < eventCount; ++i) {
    auto* entry = new QVBoxLayout;
    entry->setSpacing(1);
    Shown::Event shownEvent{nullptr, label(0.62, 8, QFont::DemiBold, QStringLiteral("tideEventKind")),
                            label(0.62, 9, QFont::Normal, QStringLiteral("tideEventTime")), label(0.4, 7, QFont::Normal)};
    // Fills in the symbol's pointer by reference, so it has to run before the entry is copied into
    // the list.
    auto* kindRow = titledSymbolRow(shownEvent.kindSymbol, shownEvent.kind, parent);
    kindRow->addStretch(1);
    entry->addLayout(kindRow);
    for (QLabel* l : {shownEvent.time, shownEvent.level}) entry->addWidget(l);
    events->addLayout(entry, 1);
    shown_->events.push_back(shownEvent);
  }
  column->addLayout(events);
}

void TideDashboardView::render() {
  const bool dark = model_.usesDarkDesktopAppearance();
  const QColor ink = DesktopDashboardPalette::forDarkAppearance(dark).ink;
  const double scale = appFontScale(*this);
  setAccessibleName(astronomyText("Tide forecast for %1").arg(model_.weatherLocationName()));
  place_->setText(model_.weatherLocationName().toUpper());
  std::optional<TideReading> reading;
  if (state_ == LoadState::loaded) reading = tideReading(*forecast_, clock_->wallNow());
  const std::size_t eventCount = reading ? reading->nextEvents.size() : 0;
  // Everything that decides which widgets exist or how they are styled: three events in dark
  // appearance at scale 1 end in ":3:d:1". A clock tick leaves it the same and only texts change.
  // The event count belongs here because the loop below indexes the built labels by it.
  const QString structure = QString::number(static_cast<int>(state_)) + u':' + QString::number(eventCount) + u':' +
                            (dark ? u'd' : u'l') + u':' + QString::number(scale);
  if (structure != structure_ || !shown_) {
    // The place, source and note live outside the rebuilt content, so they are restyled here for
    // the new appearance or scale.
    setModuleTextStyle(place_, withAlpha(ink, 0.48), 8, QFont::Medium, scale);
    for (QLabel* l : {source_, note_}) setModuleTextStyle(l, withAlpha(ink, 0.36), 7, QFont::Medium, scale);
    buildBody(structure, eventCount);
  }
  switch (state_) {
    case LoadState::loading: shown_->message->setText(astronomyText("Loading tide model…")); break;
    case LoadState::failed: shown_->message->setText(astronomyText("Official tide data unavailable · retrying")); break;
    case LoadState::unavailable:
      shown_->message->setText(astronomyText("No free official tide data is available near this location."));
      break;
    case LoadState::loaded: {
      shown_->level->setText(tideLevelText(reading->levelMeters));
      shown_->datum->setText(astronomyText(forecast_->datumDescription.toUtf8().constData()));
      shown_->trend->setText(trendTitle(reading->trend));
      showTitleSymbol(*shown_->trendSymbol, *shown_->trend, trendSymbol(reading->trend));
      for (std::size_t i = 0; i < eventCount; ++i) {
        const TideEvent& event = reading->nextEvents[i];
        const bool high = event.kind == TideEventKind::high;
        shown_->events[i].kind->setText(astronomyText(high ? "High tide" : "Low tide"));
        showTitleSymbol(*shown_->events[i].kindSymbol, *shown_->events[i].kind,
                        high ? QStringLiteral("arrow.up.to.line") : QStringLiteral("arrow.down.to.line"));
        shown_->events[i].time->setText(
            placeDateText(event.date, model_.weatherTimeZoneIdentifier(), QStringLiteral("EEEjm")));
        shown_->events[i].level->setText(tideLevelText(event.levelMeters));
      }
      // Last, because the reading is moved away and the loop above still refers to its events.
      shown_->chart->setReading(std::move(*reading), model_.weatherTimeZoneIdentifier());
      break;
    }
  }
  source_->setText(state_ == LoadState::loaded ? forecast_->providerName + QStringLiteral(" · ") + forecast_->stationName
                                               : astronomyText("Official regional source"));
  note_->setText(astronomyText("Astronomical prediction · Not for navigation"));
  // The texts may have changed width without any resize, so the wrapping is decided again.
  footer_->refit();
}

}  // namespace Orvanta
