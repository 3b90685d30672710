/*
 * Draws the card of recent earthquakes and decides when its data is fetched. Construction builds
 * the fixed frame and a keyed refresh loop; fetching starts once the card is shown or refresh
 * gives the loop a key. A fetch runs through load, which drives the busy flag, and its outcome
 * through apply, which settles state_ and feed_; render rebuilds the content from these two. The
 * flags buttonAsked_, runningForButton_ and stopsAfterRefresh_ carry a button's request past the
 * hiding of the card, so showEvent, hideEvent, refresh, load and apply depend on each other.
 */
#include "app/common/usage/AccessibilityHidden.h"
#include "app/info/tides-quakes/views/DesktopEarthquakeModule.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QProgressBar>

#include <utility>

#include "app/info/tides-quakes/views/EarthquakeViewText.h"
#include "app/kit/windows/AppScenes.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/text/ModuleTextStyle.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/model/AppModel.h"
#include "app/platform/text/LocalDateText.h"
#include "app/kit/controls/BusySpinner.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "core/NumberFormat.h"

namespace Orvanta {

namespace {

// The platform's caption size.
constexpr double captionPoints = 10;

// One opener for all cards of the process, created at the first call. It is empty until
// installMapOpener fills it, so a row tests it before calling.
std::function<void()>& mapOpener() {
  static std::function<void()> open;
  return open;
}

// The failed state's retry: the plain button's look, its text wrapping
// under the symbol's line instead of being cut, so the whole sentence
// shows in a narrow column at a large text size.
class WrappingRetryButton final : public HoverButton {
 public:
  WrappingRetryButton(const QString& text, int symbolSize, QWidget* parent) : HoverButton(text, parent), symbol_(symbolSize) {
    setSymbolSize(symbolSize);
    setSpacing(spacing);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Tells the layout to ask heightForWidth, so a narrower column gives the button more lines
    // instead of a cut sentence.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  bool hasHeightForWidth() const override { return true; }
  // The symbol sets the least height, for a text shorter than the symbol.
  int heightForWidth(int width) const override { return std::max(symbol_, textRect(width).height()); }
  // Room for the symbol and about eight characters: the column may shrink far below the length of
  // the sentence, which then wraps.
  QSize minimumSizeHint() const override { return {symbol_ + spacing + QFontMetrics(font()).averageCharWidth() * 8, symbol_}; }

 protected:
  // Replaces the base class's drawing whole, so the ink is asked from titleColor and nothing but
  // symbol and text is painted.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = titleColor();
    const int line = QFontMetrics(font()).height();
    // Centres the symbol on the first text line, not on the whole block: with a 16-high line and a
    // 12-high symbol it starts at 2. A symbol taller than the line starts at 0.
    symbolIcon(leadingSymbol(), ink, symbol_).paint(&painter, QRect(0, std::max(0, (line - symbol_) / 2), symbol_, symbol_));
    painter.setPen(ink);
    painter.setFont(font());
    // The text's left edge, width and wrap flags must match textRect, or the height promised to
    // the layout would not fit what is drawn.
    painter.drawText(QRect(symbol_ + spacing, 0, width() - symbol_ - spacing, height()), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                     text());
  }

 private:
  static constexpr int spacing = 4;
  QRect textRect(int width) const {
    // The width left beside the symbol, at least 1 so that a very narrow button still gives a
    // valid rectangle: 120 wide with a 12-wide symbol leaves 104. The great height only keeps the
    // measuring from being bounded.
    return QFontMetrics(font()).boundingRect(QRect(0, 0, std::max(1, width - symbol_ - spacing), 100'000),
                                             Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text());
  }
  int symbol_;
};

// Rows' labels only draw; the row under them takes the click.
QLabel* inkLabel(const QString& text, const QColor& colour, double size, QFont::Weight weight, double scale,
                 QWidget* parent) {
  auto* label = moduleTextLabel(text, colour, size, weight, scale, parent);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

}  // namespace

// The widgets of the frame are made once; later renders change their look and replace the content.
// The loop has to exist before the place signals are connected, since placeChanged dereferences
// it, and the closing render needs all the widgets made above it.
DesktopEarthquakeModule::DesktopEarthquakeModule(AppModel& model, std::shared_ptr<RegionalEarthquakeClient> client,
                                                 QWidget* parent)
    : QWidget(parent), model_(model), client_(std::move(client)) {
  setObjectName(QStringLiteral("earthquakeModule"));
  setAccessibleName(earthquakeText("Recent earthquakes"));
  auto* layout = new QVBoxLayout(this);
  // The card draws its title row over the top.
  layout->setContentsMargins(12, 28, 12, 10);
  layout->setSpacing(8);

  // The refresh control stands in the card's title row, after the title
  // and a spacer, in a 16-point frame.
  auto* accessory = new QWidget(this);
  accessory->setObjectName(QStringLiteral("earthquakeRefreshControl"));
  accessory->setFixedSize(16, 16);
  auto* header = new QHBoxLayout(accessory);
  header->setContentsMargins(0, 0, 0, 0);
  header->setSpacing(0);
  // Spinner and button share the one 16-point frame; renderHeader shows one of them at a time.
  spinner_ = smallBusySpinner(accessory);
  spinner_->hide();
  // A plain hover button: its symbol rests in the control grey and turns
  // pure white or black under the pointer.
  refreshButton_ = new HoverButton(QString(), accessory);
  refreshButton_->setObjectName(QStringLiteral("refreshEarthquakes"));
  refreshButton_->setLeadingSymbol(QStringLiteral("arrow.clockwise"));
  refreshButton_->setSymbolSize(14);
  refreshButton_->setCentersContent(true);
  refreshButton_->setCursor(Qt::PointingHandCursor);
  refreshButton_->setFixedSize(16, 16);
  refreshButton_->setToolTip(earthquakeText("Refresh earthquake data"));
  refreshButton_->setAccessibleName(earthquakeText("Refresh earthquake data"));
  connect(refreshButton_, &QAbstractButton::clicked, this, &DesktopEarthquakeModule::refresh);
  header->addWidget(spinner_);
  header->addWidget(refreshButton_);
  setModuleTitleAccessory(this, accessory);
  // The name reads whole; where the row cannot hold both, the refresh
  // control takes the line below.
  setModuleTitleWholeBeforeAccessory(this);

  content_ = new QWidget(this);
  contentLayout_ = new QVBoxLayout(content_);
  contentLayout_->setContentsMargins(0, 0, 0, 0);
  contentLayout_->setSpacing(5);
  layout->addWidget(content_);

  footer_ = new QWidget(this);
  auto* footerRow = new QHBoxLayout(footer_);
  footerRow->setContentsMargins(0, 0, 0, 0);
  // Each on one line, ending in "…" only where the row cannot hold both.
  region_ = elidedModuleTextLabel(QString(), QColor(), 8, QFont::Medium, 1, footer_);
  region_->setObjectName(QStringLiteral("earthquakeRegion"));
  source_ = elidedModuleTextLabel(QString(), QColor(), 8, QFont::Medium, 1, footer_);
  source_->setObjectName(QStringLiteral("earthquakeSource"));
  footerRow->addWidget(region_);
  footerRow->addStretch(1);
  footerRow->addWidget(source_);
  layout->addWidget(footer_);
  layout->addStretch(1);

  KeyedRefreshTiming timing;
  timing.intervalSeconds = 300;
  // The two halves of a refresh: load fetches and keeps the busy flag, apply takes over the
  // outcome.
  loop_ = std::make_unique<KeyedRefreshLoop<Result>>(
      model_.clock(), timing,
      // The loop calls it only while it, and so this card, exists.
      [this](QString key, std::stop_token stop) { return load(std::move(key), std::move(stop)); },
      [this](const QString&, Result result) { apply(std::move(result)); });

  // One signal for each part of locationKey. A part added to the key needs its signal here too, or
  // its change would go unnoticed while the card is shown.
  for (auto signal : {&AppModel::weatherLocationNameChanged, &AppModel::weatherCountryCodeChanged,
                      &AppModel::weatherLatitudeChanged, &AppModel::weatherLongitudeChanged}) {
    connect(&model_, signal, this, &DesktopEarthquakeModule::placeChanged);
  }
  // These change only how the held feed is drawn, so they render without fetching.
  for (auto signal : {&AppModel::earthquakeDisplayCountChanged, &AppModel::isReorderingDesktopModulesChanged,
                      &AppModel::usesDarkDesktopAppearanceChanged, &AppModel::appFontSizeChanged}) {
    connect(&model_, signal, this, &DesktopEarthquakeModule::render);
  }
  // The rows' relative times move on by the minute.
  relativeTimes_.setInterval(60'000);
  connect(&relativeTimes_, &QTimer::timeout, this, [this] {
    // The messages and the retry button carry no time, so they need no rebuilding by the minute.
    if (state_ == LoadState::loaded) render();
  });
  render();
}

DesktopEarthquakeModule::~DesktopEarthquakeModule() = default;

void DesktopEarthquakeModule::installMapOpener(std::function<void()> open) { mapOpener() = std::move(open); }

// The coordinates keep apart places that share name and code: "Springfield|US|39.8|-89.6" and
// "Springfield|US|37.2|-93.3" are different keys.
QString DesktopEarthquakeModule::locationKey() const {
  return model_.weatherLocationName() + u'|' + model_.weatherCountryCode() + u'|' +
         QString::fromStdString(KestrelwoodCore::doubleDescription(model_.weatherLatitude())) + u'|' +
         QString::fromStdString(KestrelwoodCore::doubleDescription(model_.weatherLongitude()));
}

QString DesktopEarthquakeModule::displayIntensity(const QString& intensity) {
  // Decided by the application's default locale; in other languages the feed's own notation is
  // shown unchanged.
  if (QLocale().language() != QLocale::Japanese) return intensity;
  QString shown = intensity;
  shown.replace(u'-', QStringLiteral("弱"));
  shown.replace(u'+', QStringLiteral("強"));
  return shown;
}

// The limits are inclusive and met by the unrounded value: 6.0 is orange, 5.96 still yellow. The
// detail window has a scale of its own, where orange begins at 5.0.
QColor DesktopEarthquakeModule::magnitudeColor(double magnitude, const QColor& ink) {
  if (magnitude >= 6.0) return QColor(255, 149, 0);
  if (magnitude >= 5.0) return QColor(255, 204, 0);
  return withAlpha(ink, 0.72);
}

void DesktopEarthquakeModule::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Shown again before a button's refresh has ended, the card wants its loop back, so apply must
  // no longer stop it.
  stopsAfterRefresh_ = false;
  // Read anew at each showing, because the place may have changed while the loop had no key and
  // placeChanged passed nothing on.
  loop_->setKey(locationKey());
  relativeTimes_.start();
}

void DesktopEarthquakeModule::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Only the periodic refresh goes with the card: one a button asked for
  // runs to its end and its result still lands.
  if (isRefreshing_ && runningForButton_) {
    // Puts the stop off until apply has taken the result. Press refresh and hide the card: the
    // fetch ends, the list is stored, then the loop stops.
    stopsAfterRefresh_ = true;
  } else {
    loop_->stop();
  }
  relativeTimes_.stop();
}

// While the loop has no key the change is dropped here; showEvent and refresh read the current
// place themselves.
void DesktopEarthquakeModule::placeChanged() {
  // A refresh still running for the old place is stopped; the old list
  // stays until the new place's arrives.
  if (loop_->key()) loop_->setKey(locationKey());
}

void DesktopEarthquakeModule::refresh() {
  if (isRefreshing_) return;
  // Set before the loop is told to run, because load takes and clears it at its start. Set
  // afterwards, the run would count as periodic and be stopped when the card hides.
  buttonAsked_ = true;
  // Without a key the loop is not running; giving it one starts it, which brings the first load
  // with it.
  if (!loop_->key()) {
    loop_->setKey(locationKey());
    return;
  }
  loop_->refreshNow();
}

QCoro::Task<DesktopEarthquakeModule::Result> DesktopEarthquakeModule::load(QString, std::stop_token stop) {
  // The card may be destroyed during the wait below. After it, members may be reached only through
  // this pointer.
  QPointer<DesktopEarthquakeModule> self(this);
  isRefreshing_ = true;
  // Moves the request from "next run" to "this run", so that a later periodic run does not pass
  // for a button's.
  runningForButton_ = std::exchange(buttonAsked_, false);
  // A list already loaded keeps its state, and so stays on screen while the new one is fetched.
  if (state_ != LoadState::loaded) state_ = LoadState::loading;
  render();
  // The coroutine's own share keeps the client alive through the wait, even when the card and its
  // client_ are gone.
  std::shared_ptr<RegionalEarthquakeClient> client = client_;
  auto fetching = client->recentEarthquakes(model_.weatherLatitude(), model_.weatherLongitude(),
                                            model_.weatherLocationName(), model_.weatherCountryCode(),
                                            model_.clock()->wallNow(), stop);
  Result result = co_await fetching;
  if (self) {
    // Ends the busy look only. The outcome is not yet stored, so a first load still shows its
    // loading message until apply has run.
    self->isRefreshing_ = false;
    self->render();
  }
  co_return result;
}

void DesktopEarthquakeModule::apply(Result result) {
  if (result) {
    // state_ becomes loaded nowhere but here, together with feed_; render relies on this when it
    // reads feed_ in that state without a test.
    state_ = LoadState::loaded;
    // Copied first, because the next line moves the result into the model's shared cache and
    // leaves nothing dependable to copy.
    feed_ = *result;
    model_.cachedEarthquakeFeed = std::make_shared<const EarthquakeFeed>(std::move(*result));
  } else if (!isCancellation(result.error()) && state_ != LoadState::loaded) {
    // Reached only while there is no list to keep. A cancelled fetch is no failure: it leaves the
    // state as it was and offers no retry.
    state_ = LoadState::failed;
  }
  // Carries out the stop that hideEvent put off, and clears the flag so that it acts once.
  if (std::exchange(stopsAfterRefresh_, false)) loop_->stop();
  render();
}

QLabel* DesktopEarthquakeModule::message(const QString& text) {
  const auto& palette = DesktopDashboardPalette::forDarkAppearance(model_.usesDarkDesktopAppearance());
  // The caption font, as the retry's, follows the text size; the frame's
  // height does not.
  auto* label = inkLabel(text, withAlpha(palette.ink, 0.5), captionPoints, QFont::Normal, appFontScale(*this), content_);
  label->setObjectName(QStringLiteral("earthquakeMessage"));
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  // Holds about the room the rows would take, so the card changes little in height when they
  // arrive: for three rows 3 * 32 - 10 = 86, against 91 for three rows of 27 with gaps of 5.
  label->setMinimumHeight(model_.earthquakeDisplayCount() * 32 - 10);
  return label;
}

QWidget* DesktopEarthquakeModule::row(const EarthquakeEvent& event) {
  const auto& palette = DesktopDashboardPalette::forDarkAppearance(model_.usesDarkDesktopAppearance());
  const double scale = appFontScale(*this);
  // A row's whole area is the button, drawing no ground of its own: under
  // the pointer only its labels' neutral inks take the hover colour.
  auto* button = new HoverLabelsButton(QString(), content_);
  button->setLightInk(palette.isForDarkWallpaper);
  button->setObjectName(QStringLiteral("earthquakeRow"));
  button->setProperty("eventID", event.id);
  button->setToolTip(earthquakeText("Show earthquake on map"));
  button->setAccessibleName(event.place);
  // While the cards are being rearranged, a click on a row must not open the map.
  button->setEnabled(!model_.isReorderingDesktopModules());
  // Rounded to the nearest whole: at scale 1.25, 33.75 becomes 34.
  button->setFixedHeight(static_cast<int>(27 * scale + 0.5));
  QPalette colours = button->palette();
  colours.setColor(QPalette::WindowText, palette.ink);
  button->setPalette(colours);
  auto* line = new QHBoxLayout(button);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(9);
  // The orange and yellow magnitudes keep their colour under the pointer.
  const QColor magnitudeInk = magnitudeColor(event.magnitude, palette.ink);
  auto* magnitude = inkLabel(magnitudeText(event.magnitude), magnitudeInk, 11, QFont::Bold, scale, button);
  magnitude->setObjectName(QStringLiteral("magnitude"));
  // The same width in each row, so the places line up under one another whatever the magnitude.
  magnitude->setFixedWidth(static_cast<int>(36 * scale));
  button->addText(magnitude, magnitudeInk);
  line->addWidget(magnitude);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(1);
  // One line, ending in "…" where the row is too narrow.
  const QColor placeInk = withAlpha(palette.ink, 0.78);
  auto* place = elidedModuleTextLabel(event.place, placeInk, 11, QFont::DemiBold, scale, button);
  place->setObjectName(QStringLiteral("earthquakePlace"));
  place->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The layout ignores the text's own width, so a long place is shortened instead of widening the
  // card.
  place->setSizePolicy(QSizePolicy::Ignored, place->sizePolicy().verticalPolicy());
  button->addText(place, placeInk);
  texts->addWidget(place);
  // The time is there for each event; depth and intensity are added only where the event has them,
  // so the line holds one to three parts.
  QStringList details{relativeDateText(event.occurredAt, model_.clock()->wallNow())};
  if (event.depthKilometers) details << depthText(*event.depthKilometers);
  if (event.maximumIntensity) details << intensityText(displayIntensity(*event.maximumIntensity));
  const QColor detailInk = withAlpha(palette.ink, 0.48);
  auto* detail = inkLabel(details.join(QStringLiteral("   ")), detailInk, 9, QFont::Medium, scale, button);
  detail->setObjectName(QStringLiteral("detail"));
  button->addText(detail, detailInk);
  texts->addWidget(detail);
  line->addLayout(texts, 1);
  auto* map = new QLabel(button);
  map->setObjectName(QStringLiteral("earthquakeMapSymbol"));
  // The row says it: "Show earthquake on map" is its help.
  hideFromAccessibility(*map);
  // Scaled 9: the icon set's glyphs fill about 0.7 of their square.
  const int mapSide = std::max(1, static_cast<int>(std::lround(9 * 1.4 * scale)));
  map->setAttribute(Qt::WA_TransparentForMouseEvents);
  button->addSymbol(map, QStringLiteral("map"), withAlpha(palette.ink, 0.35), mapSide, QFont::DemiBold);
  line->addWidget(map);
  // The event is captured by value: the feed it came from may be replaced while the row is still
  // there.
  connect(button, &QAbstractButton::clicked, this, [this, event] {
    // Selected before the window opens, so that the window finds its quake in the model.
    model_.setSelectedEarthquakeEvent(event);
    if (mapOpener()) mapOpener()();
  });
  return button;
}

// Runs at the head of each render, which is how load's changes of the busy flag reach the button
// and the spinner.
void DesktopEarthquakeModule::renderHeader() {
  const auto& palette = DesktopDashboardPalette::forDarkAppearance(model_.usesDarkDesktopAppearance());
  refreshButton_->setLightInk(palette.isForDarkWallpaper);
  refreshButton_->setVisible(!isRefreshing_);
  refreshButton_->setEnabled(!isRefreshing_);
  spinner_->setVisible(isRefreshing_);
}

void DesktopEarthquakeModule::render() {
  renderHeader();
  // Taking an item out of the layout deletes neither it nor its widget, so both are deleted here.
  // The loop ends when takeAt returns null.
  while (QLayoutItem* item = contentLayout_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const auto& palette = DesktopDashboardPalette::forDarkAppearance(model_.usesDarkDesktopAppearance());
  switch (state_) {
    case LoadState::idle:
    case LoadState::loading: contentLayout_->addWidget(message(earthquakeText("Loading recent earthquakes…"))); break;
    case LoadState::failed: {
      // Text and symbol in the caption font and ink at 62 %, hovered as
      // the desktop's plain buttons are.
      const double scale = appFontScale(*this);
      // The symbol follows the text size: 10 * 1.2 = 12 at scale 1, and 15 at scale 1.25.
      auto* retry = new WrappingRetryButton(earthquakeText("Could not load earthquake data. Try again."),
                                            std::max(1, static_cast<int>(std::lround(captionPoints * 1.2 * scale))),
                                            content_);
      retry->setObjectName(QStringLiteral("retryEarthquakes"));
      retry->setLightInk(palette.isForDarkWallpaper);
      retry->setLeadingSymbol(QStringLiteral("arrow.clockwise"));
      retry->setTitleColor(withAlpha(palette.ink, 0.62));
      retry->setFont(fixedFont(captionPoints * scale, QFont::Normal));
      // The same path as the header's button, so a retry also runs to its end when the card hides.
      connect(retry, &QAbstractButton::clicked, this, &DesktopEarthquakeModule::refresh);
      contentLayout_->addWidget(retry, 0, Qt::AlignCenter);
      break;
    }
    case LoadState::loaded: {
      // Raised to 0 before the cast, since a negative count would turn into a huge unsigned
      // number.
      const auto count = static_cast<std::size_t>(std::max(0, model_.earthquakeDisplayCount()));
      // An empty feed is a success with nothing to list: it gets a message, not the retry button.
      if (feed_->events.empty()) {
        contentLayout_->addWidget(message(earthquakeText("No recent earthquakes found for this region.")));
      }
      // Bounded by both numbers: a count of 5 with 3 events gives 3 rows.
      for (std::size_t index = 0; index < std::min(count, feed_->events.size()); ++index) {
        contentLayout_->addWidget(row(feed_->events[index]));
      }
      break;
    }
  }
  footer_->setVisible(state_ == LoadState::loaded);
  if (feed_) {
    const double scale = appFontScale(*this);
    // The footer labels were made without a colour and at scale 1; their real look is set here,
    // and again after a change of appearance or text size.
    for (QLabel* label : {region_, source_}) setModuleTextStyle(label, withAlpha(palette.ink, 0.42), 8, QFont::Medium, scale);
    region_->setText(feed_->regionName.toUpper());
    source_->setText(sourceText(feed_->provider));
  }
}

}  // namespace Orvanta
