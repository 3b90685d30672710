/*
 * Shows one tracked flight in a dashboard card and refreshes it while the card is on screen.
 * Showing the widget, or a change of its settings, leads to trackFlight, which gives a refresh
 * loop the current task identity as its key; the loop runs load and hands the outcome to apply.
 * These steps record what happened in state_, flight_, failure_, refreshError_ and isRefreshing_,
 * and render makes the widgets match those fields and the model. Hiding the widget destroys the
 * loop, so tracking begins again with the next show.
 */
#include "app/info/flights/views/DesktopFlightTrackerModule.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>

#include "app/info/flights/FlightRefreshInterval.h"
#include "app/info/flights/views/FlightCard.h"
#include "app/kit/windows/AppScenes.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/cards/ModuleDiscoveryViews.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/text/ModuleTextStyle.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/model/AppModel.h"
#include "app/kit/controls/BusySpinner.h"

namespace Orvanta {

namespace {

// Plain text is set because QLabel otherwise guesses the format and would draw a message holding
// tags as markup. Error messages and status words end up in these labels.
QLabel* flightLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

QColor themeColour(const AppModel& model) { return tintColor(model.tessarineThemeColor()); }

}  // namespace

// Builds the lasting widgets once and leaves their changing texts, colours and visibility to
// render. No lookup starts here: tracking waits for the first showEvent. The model is held by
// reference and must outlive the widget.
DesktopFlightTrackerModule::DesktopFlightTrackerModule(AppModel& model,
                                                       std::shared_ptr<AviationstackFlightTracker> tracker,
                                                       QWidget* parent)
    : QWidget(parent), model_(model), tracker_(std::move(tracker)) {
  setObjectName(QStringLiteral("flightTrackerModule"));
  setAccessibleName(flightText("Flight tracker"));
  auto* layout = new QVBoxLayout(this);
  // The card draws its title row over the top.
  layout->setContentsMargins(12, 28, 12, 10);
  layout->setSpacing(9);

  // The header stands in the card's title row after "FLIGHT TRACKER": the
  // flight's number, then at the end its status, untrack and refresh.
  auto* titleAccessory = titleAccessory_ = new QWidget(this);
  titleAccessory->setObjectName(QStringLiteral("flightTitleAccessory"));
  titleAccessory->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Adding a widget to this layout reparents it to titleAccessory, although each is created with
  // the module as its parent. The header therefore moves as one piece when a card takes
  // titleAccessory into its title row.
  auto* header = new QHBoxLayout(titleAccessory);
  header->setContentsMargins(0, 0, 0, 0);
  header->setSpacing(7);
  identifier_ = flightLabel(this);
  identifier_->setObjectName(QStringLiteral("flightIdentifier"));
  badge_ = flightLabel(this);
  badge_->setObjectName(QStringLiteral("statusBadge"));
  // The cross turns red under the pointer, as the desktop's close marks do.
  untrackButton_ = new DesktopIconButton(QStringLiteral("xmark"), flightText("Untrack flight"), Qt::white,
                                         model_.usesDarkDesktopAppearance(), [this] { untrack(); }, this);
  untrackButton_->setObjectName(QStringLiteral("untrackFlight"));
  untrackButton_->setFixedSize(16, 16);
  // A plain hover button, as the X feed's refresh is.
  refreshButton_ = new HoverButton(QString(), this);
  refreshButton_->setObjectName(QStringLiteral("refreshFlight"));
  refreshButton_->setLeadingSymbol(QStringLiteral("arrow.clockwise"));
  refreshButton_->setFixedSize(16, 16);
  refreshButton_->setCentersContent(true);
  refreshButton_->setToolTip(flightText("Refresh flight"));
  refreshButton_->setAccessibleName(flightText("Refresh flight"));
  connect(refreshButton_, &QAbstractButton::clicked, this, &DesktopFlightTrackerModule::refresh);
  // Shares its place with the refresh button: render shows one or the other, depending on
  // isRefreshing_.
  spinner_ = smallBusySpinner(this);
  header->addWidget(identifier_);
  header->addSpacing(4);
  header->addStretch(1);
  // Centred on the row, not stretched to it.
  header->addWidget(badge_, 0, Qt::AlignVCenter);
  header->addWidget(untrackButton_);
  header->addWidget(refreshButton_);
  header->addWidget(spinner_);
  setModuleTitleAccessory(this, titleAccessory);
  // The name reads whole; where the row cannot hold both, the header
  // takes the line below.
  setModuleTitleWholeBeforeAccessory(this);

  // This holder stays while render deletes and rebuilds the views inside it.
  content_ = new QWidget(this);
  contentLayout_ = new QVBoxLayout(content_);
  contentLayout_->setContentsMargins(0, 0, 0, 0);
  contentLayout_->setSpacing(8);
  layout->addWidget(content_, 1);

  auto* footer = new QHBoxLayout;
  footer->setSpacing(5);
  footerIcon_ = flightLabel(this);
  footerText_ = flightLabel(this);
  footerText_->setObjectName(QStringLiteral("flightFooter"));
  source_ = flightLabel(this);
  source_->setText(flightText("Source: aviationstack"));
  footer->addWidget(footerIcon_);
  footer->addWidget(footerText_);
  footer->addStretch(1);
  footer->addWidget(source_);
  layout->addLayout(footer);

  // These three settings make up taskIdentity, so a change may call for a new request. Looping
  // over the member pointers works because the signals have one type; a signal with other
  // parameters would need its own connect.
  for (auto signal : {&AppModel::flightTrackerIdentifierChanged, &AppModel::flightTrackerRefreshIntervalChanged,
                      &AppModel::hasAviationstackAPIKeyChanged}) {
    connect(&model_, signal, this, &DesktopFlightTrackerModule::settingsChanged);
  }
  // These affect only the look, so they redraw without touching the refresh loop.
  for (auto signal : {&AppModel::usesDarkDesktopAppearanceChanged, &AppModel::tessarineThemeColorChanged,
                      &AppModel::appFontSizeChanged}) {
    connect(&model_, signal, this, &DesktopFlightTrackerModule::render);
  }
  // Comes last because render uses the widgets made above.
  render();
}

DesktopFlightTrackerModule::~DesktopFlightTrackerModule() = default;

// Serves as the loop's key and as the test for a change that matters. The number is normalised
// first, so two spellings that normalise alike give one identity. Only the presence of an API key
// counts, not its text: replacing a saved key with another leaves the identity as it is, and load
// reads the key afresh for its next request.
QString DesktopFlightTrackerModule::taskIdentity() const {
  return FlightTrackerClient::normalizedIdentifier(model_.flightTrackerIdentifier()) + u'|' +
         QString::number(minutes(model_.flightTrackerRefreshInterval())) + u'|' +
         (model_.hasAviationstackAPIKey() ? QStringLiteral("true") : QStringLiteral("false"));
}

void DesktopFlightTrackerModule::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  trackFlight();
}

// The 24 is the layout's left and right margin of 12 each, and 28 is its top margin: a module 300
// wide gives a header of 276. The max keeps the width from going negative in a very narrow widget.
void DesktopFlightTrackerModule::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Where no card takes the header into its title row (the expanded
  // panel, whose bar holds the title), it spans the row above the content.
  if (titleAccessory_->parentWidget() == this) titleAccessory_->setGeometry(12, 0, std::max(0, width() - 24), 28);
}

void DesktopFlightTrackerModule::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Off screen nothing is asked, and a lookup under way is dropped.
  settle_.reset();
  loop_.reset();
  // Without an identity, settingsChanged only redraws, so edits made while hidden start no
  // request. The next show reads the settings anew.
  trackedIdentity_.reset();
  // Cleared here because a dropped load does not get to its own reset. Left set, it would keep the
  // spinner on and make refresh return early.
  isRefreshing_ = false;
}

// Compares identities because a signal may bring no change that matters to the lookup. It redraws
// either way, since the message and the refresh button depend on these settings even when nothing
// is being tracked.
void DesktopFlightTrackerModule::settingsChanged() {
  if (trackedIdentity_ && *trackedIdentity_ != taskIdentity()) trackFlight();
  render();
}

// Points the loop at the current settings, or stops it when they cannot be looked up. The identity
// is stored first, because the settle timer and refresh both take the loop's key from it.
void DesktopFlightTrackerModule::trackFlight() {
  trackedIdentity_ = taskIdentity();
  refreshError_.reset();
  const QString number = FlightTrackerClient::normalizedIdentifier(model_.flightTrackerIdentifier());
  if (!model_.hasAviationstackAPIKey() || !FlightTrackerClient::isValidIdentifier(number)) {
    // The pending start must go too, or its timer would still give the loop a key after the settle
    // time.
    settle_.reset();
    if (loop_) loop_->stop();
    state_ = LoadState::idle;
    render();
    return;
  }
  // An empty period means no timed refresh.
  const std::optional<double> period = duration(model_.flightTrackerRefreshInterval());
  // The loop gets its timing when it is made, so going from 15 to 30 minutes needs a new loop.
  if (!loop_ || loopInterval_ != period) {
    KeyedRefreshTiming timing;
    timing.debounceSeconds = settleSeconds;
    timing.intervalSeconds = period;
    // The loop calls back only while it, and so this card, exists.
    loop_ = std::make_unique<KeyedRefreshLoop<Result>>(
        model_.clock(), timing, [this](QString key, std::stop_token stop) { return load(std::move(key), stop); },
        [this](const QString&, Result result) { apply(std::move(result)); });
    loopInterval_ = period;
    // Forgotten along with the old loop, so the new loop's first load may use the cached record.
    // Hiding the card and showing it again while that record is current therefore costs no
    // request.
    lastLoadedKey_.reset();
  }
  // There are two ways to wait. A loop that has a key applies its own debounce to the next one. A
  // loop without a key, or one whose first key is still held back, waits on the timer below;
  // assigning a new timer drops the old one, so edits at 0, 0.3 and 0.5 s set a single key at 1.1
  // s.
  if (loop_->key() && !settle_) {
    loop_->setKey(*trackedIdentity_);  // waits out the settle time itself
  } else {
    // A fresh loop would ask at once: hold its first key back.
    settle_ = model_.clock()->startTimer(settleSeconds, [this] {
      settle_.reset();
      // Takes the identity as it stands when the timer fires, not as it was when the wait began.
      if (loop_ && trackedIdentity_) loop_->setKey(*trackedIdentity_);
    });
  }
  render();
}

// Does nothing while a lookup runs or when there is no loop, as when the card is hidden. During
// the first settle wait the loop has no key to refresh, so a click ends the wait and sets the key
// at once.
void DesktopFlightTrackerModule::refresh() {
  if (isRefreshing_ || !loop_) return;
  if (!loop_->key()) {
    settle_.reset();
    if (trackedIdentity_) loop_->setKey(*trackedIdentity_);
    return;
  }
  loop_->refreshNow();
}

// The cached record goes along with the number, or tracking the same flight again could bring it
// back. flight_ is reset here because trackFlight, on meeting an unusable number, sets the state
// to idle but leaves the flight in place.
void DesktopFlightTrackerModule::untrack() {
  model_.setFlightTrackerIdentifier(QString());
  model_.clearCachedTrackedFlight();
  state_ = LoadState::idle;
  flight_.reset();
  refreshError_.reset();
  render();
}

// Runs as a coroutine for the loop and returns its outcome; storing a flight or a failure is left
// to apply. The widget can be destroyed during an await, so self is checked after each one before
// a member is touched. The number is read once at the start, so one load asks for one flight
// throughout.
QCoro::Task<DesktopFlightTrackerModule::Result> DesktopFlightTrackerModule::load(QString key, std::stop_token stop) {
  QPointer<DesktopFlightTrackerModule> self(this);
  const QString requested = FlightTrackerClient::normalizedIdentifier(model_.flightTrackerIdentifier());
  // A key's first load shows a current cached record instead of asking.
  if (lastLoadedKey_ != key) {
    // Later loads of this key, by interval or by hand, find it already stored here and go on to
    // ask the service.
    lastLoadedKey_ = key;
    const auto& cached = model_.cachedTrackedFlight;
    // The saved record may belong to a flight tracked earlier, so its number has to match as well
    // as its age.
    if (cached && cached->requestedIdentifier == requested && cached->isCurrent(model_.clock()->wallNow())) {
      co_return Refreshed{*cached, true};
    }
  }
  // This copy keeps the tracker and its client alive until the coroutine ends, even if the widget
  // holding the other reference goes first.
  std::shared_ptr<AviationstackFlightTracker> tracker = tracker_;
  auto reading = tracker->keys().apiKey();
  const auto apiKey = co_await reading;
  if (!self) co_return std::unexpected(RefreshFailure{{}, true});
  // There are two layers to check: the read itself can fail, and a read that worked can hold no
  // key. Both end as a missing key.
  if (!apiKey || !*apiKey) {
    co_return std::unexpected(RefreshFailure{
        localizedDescription(FlightTrackerServiceError::of(FlightTrackerServiceError::Kind::missingAPIKey)), false,
        true});
  }
  // Set only from here on, so an answer from the cache or a missing key does not bring up the
  // spinner.
  isRefreshing_ = true;
  refreshError_.reset();
  // A flight already on show stays in view during a refresh; the loading view is for when there is
  // none.
  if (state_ != LoadState::loaded) state_ = LoadState::loading;
  render();
  auto looking = tracker->client().lookUpCurrentFlight(requested, **apiKey, model_.clock()->wallNow(), stop);
  auto found = co_await looking;
  if (!self) co_return std::unexpected(RefreshFailure{{}, true});
  // Redrawn here and not left to apply, which returns without drawing after a cancelled lookup.
  // The refresh button would otherwise stay hidden behind the spinner.
  isRefreshing_ = false;
  render();
  if (!found) {
    // The error is a variant, and only an HTTP exchange error with the value cancelled counts as a
    // cancellation. Any other error carries its text on to be shown.
    const auto* exchange = std::get_if<HTTPExchangeError>(&found.error());
    const bool cancelled = exchange && *exchange == HTTPExchangeError::cancelled;
    co_return std::unexpected(RefreshFailure{localizedDescription(found.error()), cancelled});
  }
  co_return Refreshed{std::move(*found), false};
}

// A missing key is the exception to keeping a loaded flight in view: it turns even a loaded card
// to failed. Any other failure on a loaded card leaves state_ alone and sets only refreshError_.
void DesktopFlightTrackerModule::apply(Result result) {
  if (result) {
    state_ = LoadState::loaded;
    flight_ = result->flight;
    // A record that came from the cache is not written back to it.
    if (!result->fromCache) model_.saveCachedTrackedFlight(result->flight);
  } else if (result.error().cancelled) {
    return;
  } else if (result.error().missingKey || state_ != LoadState::loaded) {
    state_ = LoadState::failed;
    failure_ = result.error().message;
  } else {
    refreshError_ = result.error().message;
  }
  render();
}

// The box already belongs to content_; render puts it in the layout and deletes it on its next
// run, so no pointer to it may be kept. The stretches at both ends centre the block vertically.
QWidget* DesktopFlightTrackerModule::statusMessage(const QString& title, const QString& detail, bool showsRetry) {
  const QColor ink = DesktopDashboardPalette::forDarkAppearance(model_.usesDarkDesktopAppearance()).ink;
  const double scale = Orvanta::scale(model_.appFontSize());
  auto* box = new QWidget(content_);
  box->setObjectName(QStringLiteral("flightMessage"));
  box->setMinimumHeight(static_cast<int>(96 * scale));
  auto* column = new QVBoxLayout(box);
  column->setSpacing(6);
  column->addStretch(1);
  auto* heading = flightLabel(box);
  heading->setObjectName(QStringLiteral("flightMessageTitle"));
  heading->setText(title);
  setModuleTextStyle(heading, withAlpha(ink, 0.65), 10, QFont::DemiBold, scale);
  column->addWidget(heading, 0, Qt::AlignHCenter);
  auto* text = flightLabel(box);
  text->setObjectName(QStringLiteral("flightMessageDetail"));
  text->setText(detail);
  text->setWordWrap(true);
  text->setAlignment(Qt::AlignCenter);
  setModuleTextStyle(text, withAlpha(ink, 0.48), 9, QFont::Normal, scale);
  column->addWidget(text);
  // One column, top to bottom: both buttons rest in the block's ink and
  // turn to the hover colour under the pointer.
  const QColor buttonInk = withAlpha(ink, 0.65);
  const bool lightInk = model_.usesDarkDesktopAppearance();
  auto* settings = ModuleSettingsButton::withHoverTitle(model_, DesktopModule::flightTracker,
                                                        QStringLiteral("Set up flight tracking"), buttonInk, lightInk, box);
  settings->setObjectName(QStringLiteral("flightSettings"));
  setModuleTextStyle(settings->button(), buttonInk, 10, QFont::DemiBold, scale);
  column->addWidget(settings, 0, Qt::AlignHCenter);
  if (showsRetry) {
    auto* retry = new HoverButton(flightText("Try Again"), box);
    retry->setObjectName(QStringLiteral("retryFlight"));
    retry->setLightInk(lightInk);
    retry->setTitleColor(buttonInk);
    setModuleTextStyle(retry, buttonInk, 10, QFont::DemiBold, scale);
    connect(retry, &QAbstractButton::clicked, this, &DesktopFlightTrackerModule::refresh);
    column->addWidget(retry, 0, Qt::AlignHCenter);
  }
  column->addStretch(1);
  return box;
}

// Updates the header and footer widgets in place, but throws the content away and builds it again
// on each call.
void DesktopFlightTrackerModule::render() {
  const QColor ink = DesktopDashboardPalette::forDarkAppearance(model_.usesDarkDesktopAppearance()).ink;
  // The model's: on a text-size switch this may run before the window
  // around it has taken the new size.
  const double scale = Orvanta::scale(model_.appFontSize());
  // The scaled 160 is for content and footer; 28 and 10 are the layout's top and bottom margins,
  // which do not scale. That gives 198 at scale 1 and 238 at 1.25.
  setFixedHeight(static_cast<int>(160 * scale) + 28 + 10);
  const QString number = FlightTrackerClient::normalizedIdentifier(model_.flightTrackerIdentifier());
  const bool valid = FlightTrackerClient::isValidIdentifier(number);

  identifier_->setText(number);
  identifier_->setVisible(!number.isEmpty());
  setModuleTextStyle(identifier_, withAlpha(ink, 0.42), 10, QFont::DemiBold, scale);
  // Both tests are needed, as flight_ can still hold a flight while state_ is idle.
  const bool loaded = state_ == LoadState::loaded && flight_;
  badge_->setVisible(loaded);
  if (loaded) {
    const QColor colour = statusColor(flight_->status, ink, themeColour(model_));
    badge_->setText(statusLabel(flight_->status).toUpper());
    setModuleTextStyle(badge_, colour, 7.5, QFont::Bold, scale);
    // The text style is set anew on each render, so the letter spacing must follow it, and the
    // height below is measured after both.
    badge_->setFont(withTracking(badge_->font(), 0.45));
    // A capsule: its text's height padded 2 above and below, rounded by
    // half that at any text size.
    const int height = QFontMetrics(badge_->font()).height() + 4;
    badge_->setFixedHeight(height);
    // A font height of 11 gives a badge 15 high with a radius of 7.
    const int radius = height / 2;
    // QString::arg fills the lowest-numbered marker first, not the leftmost, so the colour parts
    // go to %1 to %3 and the radius, given last, to %4. The 26 is an alpha out of 255, about a
    // tenth.
    badge_->setStyleSheet(QStringLiteral("QLabel { padding: 2px 6px; border-radius: %4px; background: rgba(%1,%2,%3,26); }")
                              .arg(colour.red())
                              .arg(colour.green())
                              .arg(colour.blue())
                              .arg(radius));
  }
  untrackButton_->setEnabled(!number.isEmpty());
  untrackButton_->update(QStringLiteral("xmark"), flightText("Untrack flight"), withAlpha(ink, 0.58),
                         model_.usesDarkDesktopAppearance());
  refreshButton_->setLightInk(model_.usesDarkDesktopAppearance());
  refreshButton_->setTitleColor(withAlpha(ink, 0.58));
  refreshButton_->setVisible(!isRefreshing_);
  refreshButton_->setEnabled(!isRefreshing_ && model_.hasAviationstackAPIKey() && valid);
  spinner_->setVisible(isRefreshing_);

  // takeAt gives up the layout item but does not delete its widget, so both are deleted here.
  // Otherwise each render would add another view beneath the last.
  while (QLayoutItem* item = contentLayout_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  // The order decides which message wins: a missing key, then an empty number, then an invalid
  // one. Only when all three are in order does state_ choose the view.
  if (!model_.hasAviationstackAPIKey()) {
    contentLayout_->addWidget(statusMessage(flightText("Flight API key required"),
                                            flightText("Add an aviationstack key in Settings → Modules → Flight tracker."),
                                            false));
  } else if (number.isEmpty()) {
    contentLayout_->addWidget(statusMessage(flightText("Choose a flight"),
                                            flightText("Enter an IATA flight number in Settings → Modules → Flight tracker."),
                                            false));
  } else if (!valid) {
    contentLayout_->addWidget(statusMessage(flightText("Check the flight number"),
                                            flightText("Use an IATA flight number such as NH105."), false));
  } else if (state_ == LoadState::idle || state_ == LoadState::loading) {
    // A spinner over its label, centred in the content.
    auto* box = new QWidget(content_);
    box->setObjectName(QStringLiteral("flightLoadingIndicator"));
    box->setMinimumHeight(static_cast<int>(96 * scale));
    box->setAccessibleName(flightText("Loading flight status…"));
    auto* column = new QVBoxLayout(box);
    column->setSpacing(6);
    column->addStretch(1);
    column->addWidget(smallBusySpinner(box), 0, Qt::AlignHCenter);
    auto* loading = flightLabel(box);
    loading->setObjectName(QStringLiteral("flightLoading"));
    loading->setText(flightText("Loading flight status…"));
    loading->setAlignment(Qt::AlignCenter);
    setModuleTextStyle(loading, withAlpha(ink, 0.55), 10, QFont::Normal, scale);
    column->addWidget(loading);
    column->addStretch(1);
    contentLayout_->addWidget(box);
  } else if (loaded) {
    // The card gets its own copy of the flight, so a new result reaches the screen through a new
    // card.
    contentLayout_->addWidget(new FlightCardView(model_, *flight_, content_));
  } else {
    // Reached after a failure, with the text that apply stored. Only this message offers a retry;
    // the ones above need a change in the settings first.
    contentLayout_->addWidget(statusMessage(flightText("Could not load the flight"), failure_, true));
  }

  // Without a loaded flight the footer's left side stays empty unless there is a refresh error to
  // show.
  const QString left = footerLeftText(loaded ? flight_ : std::nullopt, refreshError_);
  footerIcon_->setVisible(refreshError_.has_value());
  // At the footer's 8-point text size.
  const int footerSymbol = scaledSymbolSide(8, scale);
  footerIcon_->setPixmap(symbolIcon(QStringLiteral("exclamationmark.circle"), withAlpha(ink, 0.4), footerSymbol)
                             .pixmap(footerSymbol, footerSymbol));
  footerText_->setText(left);
  // A label that never held a text keeps the size it had at its first font:
  // an empty one stands aside, and the row takes the source's height.
  footerText_->setVisible(!left.isEmpty());
  for (QLabel* label : {footerText_, source_}) setModuleTextStyle(label, withAlpha(ink, 0.4), 8, QFont::Medium, scale);
}

}  // namespace Orvanta
