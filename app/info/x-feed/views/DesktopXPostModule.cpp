/*
 * Shows recent X posts on a desktop card and keeps them current while the card is visible. A show
 * or a changed setting enters runFeedTask(), which after a short delay either displays the model's
 * cached feed or hands the key to a refresh loop. The loop and the user's buttons both go through
 * refresh(), and apply() turns its outcome into state_, refreshError_ and the model's cache.
 * render() then rebuilds the content from those fields, so a change to them shows only after
 * render(). The small widgets at the top draw a row's parts in hover-aware inks.
 */
#include "app/info/x-feed/views/DesktopXPostModule.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/info/support/RemoteImageLoader.h"
#include "app/info/support/RemoteImageWebFetch.h"
#include "app/info/x-feed/views/XFeedViewText.h"
#include "app/kit/controls/SeeThroughScrollArea.h"
#include "app/kit/hover/ControlHover.h"
#include "app/platform/text/GraphemeText.h"
#include "app/kit/cards/ModuleDiscoveryViews.h"
#include "app/kit/text/ModuleText.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/model/AppModel.h"
#include "app/kit/controls/AccessibilityHidden.h"
#include "app/kit/controls/BusySpinner.h"
#include "app/kit/module-views/DesktopModuleTitle.h"

namespace Orvanta {

namespace {

// Counts on each enumerator's value being its length in minutes: a value of 15 gives 900 seconds.
// Manual has no period, and the empty result is what later selects the expiry path instead of
// periodic fetching.
std::optional<double> periodOf(XFeedRefreshInterval interval) {
  if (interval == XFeedRefreshInterval::manual) return std::nullopt;
  return static_cast<double>(static_cast<int>(interval)) * 60;
}

// A 26-point circle: the author's picture, or the initial on ink. A
// button: a click opens the author's profile, not the post under it; the
// initial follows the button's own hover.
class XPostAvatar final : public HoverButton {
 public:
  // A cached picture is taken at once, so rebuilding the rows does not flash the initial.
  // Otherwise the initial is drawn until load() delivers. An author without a picture address
  // keeps the initial for good.
  XPostAvatar(const XPost& post, QColor ink, double fontScale, QWidget* parent)
      : HoverButton(QString(), parent), initial_(graphemePrefix(post.authorName, 1).toUpper()), ink_(ink), fontScale_(fontScale) {
    setFixedSize(26, 26);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(post.authorName);
    if (!post.authorProfileImageURL) return;
    if (auto cached = sharedRemoteImageLoader().cachedImage(*post.authorProfileImageURL)) {
      image_ = *cached;
    } else {
      [[maybe_unused]] auto loading = load(this, *post.authorProfileImageURL, loading_.get_token());
    }
  }
  // Asks a running load to stop, since render() deletes rows freely and a picture may still be on
  // its way.
  ~XPostAvatar() override { loading_.request_stop(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(rect());
    // The clip is set before either branch draws, so the picture and the tinted ground are both
    // held to the circle.
    painter.setClipPath(circle);
    if (!image_.isNull()) {
      painter.drawImage(rect(), image_.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
      return;
    }
    painter.fillRect(rect(), withAlpha(ink_, 0.12));
    painter.setPen(
        dimmedWhenDisabled(hoverForegroundColor(withAlpha(ink_, 0.56), true, isHovered(), isEnabled(), lightInk())));
    painter.setFont(moduleTextFont(9, QFont::Bold, fontScale_));
    painter.drawText(rect(), Qt::AlignCenter, initial_);
  }

 private:
  // Static, with its arguments by value, because the avatar can be deleted while the picture
  // loads: the coroutine's frame then owns everything it reads after the wait. The guarded pointer
  // is tested before the view is touched. A failed or stopped load leaves the initial in place.
  static QCoro::Task<void> load(QPointer<XPostAvatar> view, QUrl url, std::stop_token stop) {
    auto image = co_await sharedRemoteImageLoader().image(url, stop);
    if (!view || stop.stop_requested() || !image) co_return;
    view->image_ = std::move(*image);
    view->update();
  }

  QString initial_;
  QColor ink_;
  double fontScale_;
  QImage image_;
  std::stop_source loading_;
};

// A post's text in full at the list's width: it breaks between words, and
// inside a word only where one word is wider than the line, so a long run
// never widens the list past the card.
class XPostTextLabel final : public QLabel {
 public:
  using QLabel::QLabel;
  // Makes the layout ask heightForWidth() for the real width; without it the label would be given
  // the height of its preferred width and lose lines in a narrower card.
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return layOut(width, nullptr); }
  // No minimum width, so the longest word cannot force the row wider; one line's height is the
  // least it accepts.
  QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }
  QSize sizeHint() const override {
    const int width = QLabel::sizeHint().width();
    return {width, heightForWidth(width)};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    layOut(contentsRect().width(), &painter);
  }

 private:
  // The height of the lines at `width`; drawn too when given a painter.
  int layOut(int width, QPainter* painter) const {
    QString shown = text();
    // QTextLayout does not break at a newline character but does at a line separator, so the
    // post's own line breaks survive only through this replacement.
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(shown, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      // At least one unit wide, since a label not yet laid out may ask with a width of zero.
      line.setLineWidth(std::max(width, 1));
      line.setPosition(QPointF(0, height));
      height += line.height();
    }
    layout.endLayout();
    if (painter) layout.draw(painter, contentsRect().topLeft());
    // Rounded up, so the last line is not shaved: three lines of 13.5 make 40.5 and ask for 41.
    // Measuring and painting share this method, which keeps the wrapping the same in both.
    return static_cast<int>(std::ceil(height));
  }
};

// The header's "X": hidden from a screen reader (the card already reads
// as "X feed").
class XMark final : public QWidget {
 public:
  XMark(QFont font, QColor ink, QWidget* parent) : QWidget(parent), ink_(ink) {
    setFont(font);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    hideNewWidgetFromAccessibility(*this);
  }
  QSize sizeHint() const override { return fontMetrics().size(Qt::TextSingleLine, QStringLiteral("X")); }
  // The size hint is measured from the font, so the layout has to be told about a new one as well
  // as the paint.
  void restyle(const QFont& font, const QColor& ink) {
    setFont(font);
    ink_ = ink;
    updateGeometry();
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(ink_);
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("X"));
  }

 private:
  QColor ink_;
};

// The author's name and "@username" as one link to the profile, each in
// its own weight and ink; the name keeps its room and the username gives
// way, cut with "…". Its inks follow the button's own hover.
class XPostAuthorButton final : public HoverButton {
 public:
  // The "@" is added only to a username that exists, so an empty one stays empty and is skipped in
  // painting, measuring and the accessible name. The body reads the members because the `name`
  // parameter has been moved from by then.
  XPostAuthorButton(QString name, QString username, QFont nameFont, QFont usernameFont, QColor nameInk,
                    QColor usernameInk, QWidget* parent)
      : HoverButton(QString(), parent),
        name_(std::move(name)),
        username_(username.isEmpty() ? QString() : u'@' + username),
        nameFont_(std::move(nameFont)),
        usernameFont_(std::move(usernameFont)),
        nameInk_(nameInk),
        usernameInk_(usernameInk) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(username_.isEmpty() ? name_ : name_ + u' ' + username_);
  }
  QColor shownNameInk() const { return ink(nameInk_); }
  QColor shownUsernameInk() const { return ink(usernameInk_); }
  QSize sizeHint() const override {
    const int height = std::max(QFontMetrics(nameFont_).height(), QFontMetrics(usernameFont_).height());
    return {xPostAuthorLineWidth(name_, username_, nameFont_, usernameFont_, spacing), height};
  }
  // Zero width lets the layout squeeze the button below its preferred size; xPostAuthorLine() then
  // fits the texts to whatever width is left.
  QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // Fitted at each paint from the current width, so a resize needs no stored state. The line
    // also says where the username starts.
    const XPostAuthorLine line = xPostAuthorLine(name_, username_, nameFont_, usernameFont_, spacing, width());
    painter.setFont(nameFont_);
    painter.setPen(ink(nameInk_));
    painter.drawText(QRect(0, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, line.name);
    if (line.username.isEmpty()) return;
    painter.setFont(usernameFont_);
    painter.setPen(ink(usernameInk_));
    painter.drawText(QRect(line.usernameLeft, 0, width() - line.usernameLeft, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     line.username);
  }

 private:
  static constexpr int spacing = 5;
  // Worked out at each call from the button's present hover, enabled and light-ink state, so the
  // base inks are never overwritten.
  QColor ink(const QColor& base) const {
    return dimmedWhenDisabled(hoverForegroundColor(base, true, isHovered(), isEnabled(), lightInk()));
  }

  QString name_;
  QString username_;
  QFont nameFont_;
  QFont usernameFont_;
  QColor nameInk_;
  QColor usernameInk_;
};

// A row that opens its post when clicked. While the pointer is over it,
// its texts turn to the hover colour, as a hover-tracking control's do.
class XPostRow final : public QWidget {
 public:
  XPostRow(std::function<void()> open, bool lightInk, QWidget* parent)
      : QWidget(parent), open_(std::move(open)), lightInk_(lightInk) {
    setCursor(Qt::PointingHandCursor);
    setToolTip(QCoreApplication::translate("Orvanta", "Open post on X"));
  }
  // A label drawn in `base`, turning with the row's hover.
  void followHover(QLabel* label, const QColor& base) {
    // The label is held by a guarded pointer and may be deleted before the row. It is painted at
    // once, so one added under a hovering pointer starts in the right colour.
    labels_.emplace_back(label, base);
    paintLabel(label, base);
  }
  bool isHovered() const { return hovered_; }

 protected:
  // Acts on release, and only inside the row, so a press can be called off by dragging away. The
  // avatar and the author button take their own clicks while enabled, which keeps a profile click
  // from opening the post too.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) open_();
  }
  void enterEvent(QEnterEvent* event) override {
    QWidget::enterEvent(event);
    setHovered(true);
  }
  void leaveEvent(QEvent* event) override {
    QWidget::leaveEvent(event);
    setHovered(false);
  }
  // A row hidden under the pointer drops its hover here, so it does not come back still lit.
  void hideEvent(QHideEvent* event) override {
    QWidget::hideEvent(event);
    setHovered(false);
  }

 private:
  // Repaints only on a real change, because enter, leave and hide can report the same state twice.
  // Each label is recoloured from its stored base, not from its current colour, so the hover tint
  // cannot build up.
  void setHovered(bool hovered) {
    if (hovered_ == hovered) return;
    hovered_ = hovered;
    for (const auto& [label, base] : labels_) {
      if (label) paintLabel(label, base);
    }
  }
  void paintLabel(QLabel* label, const QColor& base) const {
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, hoverForegroundColor(base, true, hovered_, isEnabled(), lightInk_));
    label->setPalette(colours);
  }

  std::function<void()> open_;
  bool lightInk_;
  bool hovered_ = false;
  std::vector<std::pair<QPointer<QLabel>, QColor>> labels_;
};

}  // namespace

// Builds the fixed frame once: header, content area and footer. Only the content area's children
// are replaced later, by render(). Nothing is fetched here; loading begins with the first show
// event.
DesktopXPostModule::DesktopXPostModule(AppModel& model, std::shared_ptr<XPostClient> client, std::shared_ptr<Clock> clock,
                                       QWidget* parent)
    : QWidget(parent), model_(&model), client_(std::move(client)), clock_(std::move(clock)) {
  setObjectName(QStringLiteral("moduleView.xFeed"));
  setAccessibleName(tr("X feed"));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(12, 30, 12, 6);
  root->setSpacing(8);
  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  // Fonts and inks come from restyle(), now and at each change of the text
  // size or the appearance.
  mark_ = new XMark(QFont(), QColor(), this);
  mark_->setObjectName(QStringLiteral("xFeedMark"));
  header->addWidget(mark_);
  // In the font and ink of a module title.
  caption_ = plainTextLabel({}, QFont(), QColor(), this);
  caption_->setObjectName(QStringLiteral("xFeedCaption"));
  header->addWidget(caption_);
  // The caption stays whole; the terms give way, cut with "…".
  terms_ = elidedPlainTextLabel({}, QFont(), QColor(), this);
  terms_->setObjectName(QStringLiteral("xFeedTerms"));
  header->addWidget(terms_);
  header->addStretch(1);
  refreshButton_ = new HoverButton(QString(), this);
  refreshButton_->setObjectName(QStringLiteral("xFeedRefresh"));
  refreshButton_->setLeadingSymbol(QStringLiteral("arrow.clockwise"));
  refreshButton_->setToolTip(tr("Refresh X feed"));
  refreshButton_->setAccessibleName(tr("Refresh X feed"));
  header->addWidget(refreshButton_);
  // While a refresh runs a spinner stands in the button's place.
  refreshing_ = smallBusySpinner(this);
  refreshing_->setObjectName(QStringLiteral("xFeedRefreshing"));
  refreshing_->hide();
  header->addWidget(refreshing_);
  root->addLayout(header);
  connect(refreshButton_, &QAbstractButton::clicked, this, &DesktopXPostModule::startRefresh);

  content_ = new QWidget(this);
  contentLayout_ = new QVBoxLayout(content_);
  contentLayout_->setContentsMargins(0, 0, 0, 0);
  root->addWidget(content_, 1);
  // The footer: the warning mark and the refresh error, or the update
  // time, then the source at the trailing end.
  auto* footerRow = new QHBoxLayout;
  footerRow->setSpacing(5);
  footerIcon_ = new QLabel(this);
  footerIcon_->setObjectName(QStringLiteral("xFeedFooterIcon"));
  footerIcon_->hide();
  footerRow->addWidget(footerIcon_);
  footer_ = elidedPlainTextLabel({}, QFont(), QColor(), this);
  footer_->setObjectName(QStringLiteral("xFeedFooter"));
  footerRow->addWidget(footer_, 1);
  // Holds the source at the trailing end while the footer text stands aside.
  footerRow->addStretch(0);
  source_ = plainTextLabel(tr("Source: X"), QFont(), QColor(), this);
  source_->setObjectName(QStringLiteral("xFeedSource"));
  footerRow->addWidget(source_);
  root->addLayout(footerRow);
  // Has to come after all the labels exist, since it styles each of them, and before the first
  // render(), which builds rows from the palette_ and fontScale_ set here.
  restyle();
  connect(&model, &AppModel::appFontSizeChanged, this, [this] {
    restyle();
    render();
  });
  connect(&model, &AppModel::usesDarkDesktopAppearanceChanged, this, [this] {
    restyle();
    render();
  });

  // Redraws once a minute so that the relative times of the posts move on; the texts are computed
  // when a row is built. It runs only between show and hide.
  minuteTimer_ = new QTimer(this);
  minuteTimer_->setInterval(60'000);
  connect(minuteTimer_, &QTimer::timeout, this, &DesktopXPostModule::render);

  // Restarts only when the key really differs, so a signal that leaves the selection, the interval
  // and the token's presence as they were does not disturb a running wait. A hidden card just
  // redraws, because its next show starts the task anyway.
  const auto restartIfChanged = [this] {
    if (isVisible() && feedTaskKey() != runningTaskKey_) runFeedTask();
    render();
  };
  for (auto signal : {&AppModel::xFeedHashtagChanged, &AppModel::xFeedMentionUsernameChanged,
                      &AppModel::xFeedRefreshIntervalChanged, &AppModel::hasXAPITokenChanged}) {
    connect(&model, signal, this, restartIfChanged);
  }
  // These two change what is drawn, not what is fetched. Reordering needs a redraw because the
  // author links are enabled or disabled when their row is built.
  for (auto signal : {&AppModel::xFeedDisplayCountChanged, &AppModel::isReorderingDesktopModulesChanged}) {
    connect(&model, signal, this, &DesktopXPostModule::render);
  }
  render();
}

DesktopXPostModule::~DesktopXPostModule() = default;

// Reaches only the frame's widgets. Rows and status blocks take their fonts and inks when they are
// built, which is why the callers on a size or appearance change follow this with render().
void DesktopXPostModule::restyle() {
  if (!model_) return;
  palette_ = DesktopDashboardPalette::forDarkAppearance(model_->usesDarkDesktopAppearance());
  fontScale_ = scale(model_->appFontSize());
  static_cast<XMark*>(mark_)->restyle(moduleTextFont(11, QFont::Black, fontScale_), withAlpha(palette_.ink, 0.58));
  styledPlainTextLabel(caption_, caption_->text(), moduleTitleFont(model_->appFontSize()), moduleTitleInk(palette_));
  styledPlainTextLabel(terms_, terms_->text(), moduleTextFont(10, QFont::DemiBold, fontScale_),
                       withAlpha(palette_.ink, 0.42));
  // Its grey and hover follow the card: white on a light card would vanish.
  refreshButton_->setLightInk(palette_.isForDarkWallpaper);
  const QColor footerInk = withAlpha(palette_.ink, 0.40);
  // Rounded up to whole pixels: a scale of 1.2 gives 9.6, hence 10.
  const int iconSide = static_cast<int>(std::ceil(8 * fontScale_));
  footerIcon_->setPixmap(symbolIcon(QStringLiteral("exclamationmark.circle"), footerInk, iconSide).pixmap(iconSide, iconSide));
  for (QLabel* label : {footer_, source_}) {
    styledPlainTextLabel(label, label->text(), moduleTextFont(8, QFont::Medium, fontScale_), footerInk);
  }
}

// Without a model the selection is empty, which hasSearchTerm() then reports as nothing to search
// for.
XFeedSelection DesktopXPostModule::currentSelection() const {
  return model_ ? XFeedSelection{model_->xFeedHashtag(), model_->xFeedMentionUsername()} : XFeedSelection{};
}

bool DesktopXPostModule::hasSearchTerm() const { return !xFeedSearchTerms(currentSelection()).isEmpty(); }

// Names everything that makes a running task out of date, for example the selection's key followed
// by "|15|true". The token counts only by its presence: exchanging one for another leaves the key
// alone, and the next refresh picks up the new one because it reads the keyring each time.
QString DesktopXPostModule::feedTaskKey() const {
  if (!model_) return {};
  return xFeedSelectionKey(currentSelection()) + u'|' +
         QString::number(static_cast<int>(model_->xFeedRefreshInterval())) + u'|' +
         (model_->hasXAPIToken() ? QStringLiteral("true") : QStringLiteral("false"));
}

// Every show starts the task over, so the age of the cached feed is judged again after the card
// was away.
void DesktopXPostModule::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  runFeedTask();
  minuteTimer_->start();
}

void DesktopXPostModule::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // The key is emptied and both pending waits are dropped, so neither can hand a key to the loop
  // while the card is hidden.
  runningTaskKey_.clear();
  startTimer_.reset();
  periodTimer_.reset();
  minuteTimer_->stop();
  // The loop's own waits end; a refresh it runs finishes and is dropped.
  // One the user asked for runs outside the loop and still stores its feed.
  if (loop_) loop_->stop();
}

// Starts loading over for the present settings. The waits and the loop of the previous run are
// ended first, so that they cannot act for the old key, and the old refresh error goes with them.
// state_ is cleared only when there is nothing to fetch with; otherwise a loaded feed stays on
// screen meanwhile.
void DesktopXPostModule::runFeedTask() {
  if (!model_) return;
  runningTaskKey_ = feedTaskKey();
  startTimer_.reset();
  periodTimer_.reset();
  refreshError_.reset();
  if (loop_) loop_->stop();
  if (!model_->hasXAPIToken() || !hasSearchTerm() || !client_) {
    setState({});
    render();
    return;
  }
  const auto interval = periodOf(model_->xFeedRefreshInterval());
  // The loop receives its interval when it is built, so a new interval needs a new loop. With the
  // same interval the stopped one is used again under the next key.
  if (!loop_ || loopInterval_ != interval) {
    loopInterval_ = interval;
    loop_ = std::make_unique<KeyedRefreshLoop<Outcome>>(
        clock_, KeyedRefreshTiming{startDelaySeconds, interval},
        [this](QString, std::stop_token stop) { return refresh(stop); },
        [this](const QString&, Outcome outcome) { apply(std::move(outcome)); });
  }
  // Each call drops the wait of the one before, so settings changed in quick succession lead to a
  // single look at the cache, one delay after the last change.
  startTimer_ = clock_->startTimer(startDelaySeconds, [this] { afterStartDelay(); });
  render();
}

// Chooses between cache and network. A missing feed, or one for another selection, goes to the
// loop. One at or past the age limit is fetched again in periodic mode, but in manual mode is
// discarded and shown as expired. A younger one is displayed without a request.
void DesktopXPostModule::afterStartDelay() {
  startTimer_.reset();
  if (!model_ || !loop_) return;
  // A reference into the model's own slot, so it must not be read once discardCache() has run. The
  // loaded state below takes a copy for the same reason.
  const auto& cached = model_->cachedXPostFeed;
  const bool matches = cached && xFeedSelectionKey(cached->selection) == xFeedSelectionKey(currentSelection());
  if (!matches) {
    loop_->setKey(runningTaskKey_);
    return;
  }
  const double age = (clock_->wallNow() - cached->fetchedAt).count();
  if (age >= cacheAgeLimitSeconds) {
    // With the 24-hour limit, a feed 25 hours old is replaced at once under a 15-minute interval,
    // while manual mode waits for the user to ask.
    if (loopInterval_) {
      loop_->setKey(runningTaskKey_);
    } else {
      discardCache();
      setState({Phase::expired, std::nullopt, {}});
      render();
    }
    return;
  }
  setState({Phase::loaded, *cached, {}});
  render();
  followPeriod();
}

// After a feed is shown without a fetch: the first periodic fetch one
// period later, or in manual mode the expiry at 24 hours.
void DesktopXPostModule::followPeriod() {
  // The period counts from now, not from the fetch: a feed 10 minutes old under a 15-minute
  // interval is about 25 minutes old when the loop takes over.
  if (loopInterval_) {
    periodTimer_ = clock_->startTimer(*loopInterval_, [this] {
      periodTimer_.reset();
      if (loop_) loop_->setKey(runningTaskKey_);
    });
    return;
  }
  if (state_.phase != Phase::loaded || !state_.feed) return;
  // Here the wait does count from the fetch: a feed 2 hours old has 22 hours left. The lower bound
  // of zero turns a limit passed in the meantime into an expiry without further wait.
  const double age = (clock_->wallNow() - state_.feed->fetchedAt).count();
  periodTimer_ = clock_->startTimer(std::max(0.0, cacheAgeLimitSeconds - age), [this] {
    periodTimer_.reset();
    discardCache();
    setState({Phase::expired, std::nullopt, {}});
    render();
  });
}

// Not tied to the loading task: neither a restart nor the card's going
// cancels it, and its feed is stored whatever the task does meanwhile.
void DesktopXPostModule::startRefresh() {
  // The header's button and "Try Again" both come here. The task's handle is let go, as the
  // coroutine runs on by itself.
  if (!model_ || !client_ || isRefreshing_) return;
  [[maybe_unused]] auto task = refreshForUser(QPointer<DesktopXPostModule>(this));
}

// Static, holding the card by a guarded pointer, since the card may be deleted before the reply
// arrives. The empty stop token can never be stopped, which is what frees this refresh from the
// loop.
QCoro::Task<void> DesktopXPostModule::refreshForUser(QPointer<DesktopXPostModule> view) {
  auto refreshing = view->refresh({});
  Outcome outcome = co_await std::move(refreshing);
  if (view) view->apply(std::move(outcome));
}

// Reads the token, fetches, and reports an Outcome, leaving the feed and the failure text for
// apply() to store. The card may be gone after either wait, so `self` is tested before any member
// is touched. An outcome marked cancelled tells apply() to change nothing.
QCoro::Task<DesktopXPostModule::Outcome> DesktopXPostModule::refresh(std::stop_token stop) {
  // One refresh at a time: the other finds the flag and changes nothing.
  if (isRefreshing_) co_return Outcome{std::nullopt, std::nullopt, false, true};
  QPointer<DesktopXPostModule> self(this);
  // A share of its own keeps the client alive through both waits, even if the card and its client_
  // go.
  const std::shared_ptr<XPostClient> client = client_;
  auto reading = client->loadBearerToken();
  const std::optional<QString> token = co_await std::move(reading);
  if (!self || stop.stop_requested()) co_return Outcome{std::nullopt, std::nullopt, false, true};
  // A blank token counts as none. This returns before the flag is raised, so a missing token never
  // shows the spinner.
  if (!token || token->trimmed().isEmpty()) co_return Outcome{std::nullopt, std::nullopt, true, false};
  setRefreshing(true);
  refreshError_.reset();
  // A loaded feed stays readable while its replacement is fetched; the other phases give way to
  // the loading view.
  if (state_.phase != Phase::loaded) setState({Phase::loading, std::nullopt, {}});
  render();
  // Both are taken after the token read, so the request follows the selection as it stands now.
  // The time is that of the request, not of the reply, and the feed's age is later counted from
  // it.
  const XFeedSelection selection = currentSelection();
  const KestrelwoodCore::Date fetchedAt = clock_->wallNow();
  auto fetching = client->fetch(selection, *token, fetchedAt, stop);
  XPostFetchResult result = co_await std::move(fetching);
  if (!self) co_return Outcome{std::nullopt, std::nullopt, false, true};
  // Lowered before the result is examined, so success, failure and cancellation all give the
  // refresh button back.
  setRefreshing(false);
  render();
  if (!result) {
    // A stop asked for during the fetch counts as a cancellation even when the transport reported
    // some other failure, so no error appears for a task that was replaced.
    const bool cancelled = result.error().cancelled || stop.stop_requested();
    co_return Outcome{std::nullopt, result.error().text, false, cancelled};
  }
  co_return Outcome{std::move(*result), std::nullopt, false, stop.stop_requested()};
}

// Takes the outcomes of the loop and of the user's refresh alike. A cancelled one leaves state and
// cache alone. The guard runs last on every way out, so a wait armed by followPeriod() for a
// hidden card is dropped again.
void DesktopXPostModule::apply(Outcome outcome) {
  // A user's refresh that ends after the card went: stored, then nothing more.
  const auto stopIfHidden = qScopeGuard([this] {
    if (isVisible()) return;
    periodTimer_.reset();
    if (loop_) loop_->stop();
  });
  if (!model_ || outcome.cancelled) return;
  // The model may report a token that the keyring then does not yield. This replaces even a loaded
  // feed.
  if (outcome.noToken) {
    setState({Phase::failed, std::nullopt, message(XPostServiceError::of(XPostServiceError::Kind::missingToken))});
  } else if (outcome.feed) {
    setState({Phase::loaded, outcome.feed, {}});
    model_->saveCachedXPostFeed(*outcome.feed);
    // In manual mode the new feed needs its own expiry, and arming it replaces the wait of the old
    // one. In periodic mode no wait is armed here.
    if (!loopInterval_) followPeriod();
  } else if (outcome.failure) {
    // A failed refresh does not take away posts already shown: its text goes to the footer. With
    // no feed on screen the text fills the card instead, with "Try Again" beneath it.
    if (state_.phase == Phase::loaded) {
      refreshError_ = *outcome.failure;
    } else {
      setState({Phase::failed, std::nullopt, *outcome.failure});
    }
  }
  render();
}

void DesktopXPostModule::discardCache() {
  if (model_) model_->clearCachedXPostFeed();
}

// Only stores the value; callers render afterwards, which lets several fields change before one
// redraw.
void DesktopXPostModule::setState(LoadState state) { state_ = std::move(state); }

void DesktopXPostModule::setRefreshing(bool refreshing) { isRefreshing_ = refreshing; }

// Built under content_ and deleted by the next render(). Fonts use scale 1 and the height is
// unscaled, so a status keeps its size at every text size, unlike the list and the loading view.
// The settings button is always offered, the retry only where another fetch may help.
QWidget* DesktopXPostModule::statusBlock(const QString& title, const QString& message, bool showsRetry) {
  auto* block = new QWidget(content_);
  block->setObjectName(QStringLiteral("xFeedStatus"));
  block->setMinimumHeight(static_cast<int>(contentHeight));
  auto* column = new QVBoxLayout(block);
  column->setSpacing(6);
  column->addStretch(1);
  auto* titleLabel = plainTextLabel(title, moduleTextFont(10, QFont::DemiBold, 1), withAlpha(palette_.ink, 0.65), block);
  titleLabel->setObjectName(QStringLiteral("xFeedStatusTitle"));
  titleLabel->setAlignment(Qt::AlignCenter);
  column->addWidget(titleLabel);
  auto* messageLabel = plainTextLabel(message, moduleTextFont(9, QFont::Normal, 1), withAlpha(palette_.ink, 0.48), block);
  messageLabel->setObjectName(QStringLiteral("xFeedStatusMessage"));
  messageLabel->setAlignment(Qt::AlignCenter);
  messageLabel->setWordWrap(true);
  column->addWidget(messageLabel);
  // The two buttons one under the other, in the block's ink.
  const QFont buttonFont = moduleTextFont(10, QFont::DemiBold, 1);
  const QColor blockInk = withAlpha(palette_.ink, 0.65);
  if (model_) {
    // The gear and the title rest in the block's ink, the base of the hover colour.
    auto* setUp = ModuleSettingsButton::withHoverTitle(*model_, DesktopModule::xFeed, QStringLiteral("Set up X feed"),
                                                       blockInk, palette_.isForDarkWallpaper, block);
    setUp->setObjectName(QStringLiteral("xFeedSetUp"));
    setUp->button()->setFont(buttonFont);
    column->addWidget(setUp, 0, Qt::AlignHCenter);
  }
  if (showsRetry) {
    auto* retry = new HoverButton(tr("Try Again"), block);
    retry->setObjectName(QStringLiteral("xFeedTryAgain"));
    retry->setLightInk(palette_.isForDarkWallpaper);
    retry->setTitleColor(blockInk);
    retry->setFont(buttonFont);
    connect(retry, &QAbstractButton::clicked, this, &DesktopXPostModule::startRefresh);
    column->addWidget(retry, 0, Qt::AlignHCenter);
  }
  column->addStretch(1);
  return block;
}

// Expects a model, which render() has checked. The click handlers hold the post by value, because
// state_ may receive another feed while the row still exists. The row's handler also asks about
// reordering at the moment of the click and does nothing when the post yields no address.
QWidget* DesktopXPostModule::postRow(const XPost& post, QWidget* parent) {
  QPointer<AppModel> model = model_;
  auto* row = new XPostRow(
      [model, post] {
        if (!model || model->isReorderingDesktopModules()) return;
        if (const auto url = xPostWebURL(post)) QDesktopServices::openUrl(*url);
      },
      palette_.isForDarkWallpaper, parent);
  row->setObjectName(QStringLiteral("xPostRow"));
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(8);
  // Decided once per row: without a profile address, or while modules are being rearranged, the
  // avatar and the author are disabled, which also dims them and stops their hover.
  const bool linksAuthor = xPostAuthorURL(post) && !model_->isReorderingDesktopModules();
  const auto openAuthor = [post] {
    if (const auto url = xPostAuthorURL(post)) QDesktopServices::openUrl(*url);
  };
  auto* avatar = new XPostAvatar(post, palette_.ink, fontScale_, row);
  avatar->setObjectName(QStringLiteral("xPostAvatar"));
  avatar->setEnabled(linksAuthor);
  avatar->setLightInk(palette_.isForDarkWallpaper);
  connect(avatar, &QAbstractButton::clicked, row, openAuthor);
  line->addWidget(avatar, 0, Qt::AlignTop);
  auto* column = new QVBoxLayout;
  column->setSpacing(3);
  const QColor rowInk = withAlpha(palette_.ink, 0.78);
  // The name and the username are one link: a click on either opens the profile.
  auto* author = new XPostAuthorButton(post.authorName, post.authorUsername,
                                       moduleTextFont(10, QFont::DemiBold, fontScale_),
                                       moduleTextFont(10, QFont::Normal, fontScale_), rowInk,
                                       withAlpha(palette_.ink, 0.46), row);
  author->setObjectName(QStringLiteral("xPostAuthor"));
  author->setLightInk(palette_.isForDarkWallpaper);
  author->setEnabled(linksAuthor);
  connect(author, &QAbstractButton::clicked, row, openAuthor);
  auto* authorLine = new QHBoxLayout;
  authorLine->setSpacing(0);
  authorLine->addWidget(author);
  authorLine->addStretch(1);
  column->addLayout(authorLine);
  auto* text = styledPlainTextLabel(new XPostTextLabel(row), post.text, moduleTextFont(10.5, QFont::Normal, fontScale_),
                                    rowInk);
  text->setObjectName(QStringLiteral("xPostText"));
  row->followHover(text, rowInk);
  column->addWidget(text);
  // The age is fixed when the row is built, which the minute timer makes up for by rebuilding.
  const QString meta = xPostRelativeTime(post.createdAt, clock_->wallNow()) + QStringLiteral(" \u00B7 ") + tr("View on X");
  const QColor metaInk = withAlpha(palette_.ink, 0.42);
  auto* metaLabel = plainTextLabel(meta, moduleTextFont(8.5, QFont::Medium, fontScale_), metaInk, row);
  metaLabel->setObjectName(QStringLiteral("xPostMeta"));
  row->followHover(metaLabel, metaInk);
  column->addWidget(metaLabel);
  line->addLayout(column, 1);
  return row;
}

// Draws the whole card from the model's settings, state_, refreshError_ and isRefreshing_, and
// changes none of them, so it can be called at any time and any number of times.
void DesktopXPostModule::render() {
  if (!model_) return;
  const XFeedSelection selection = currentSelection();
  caption_->setText(xFeedModeCaption(selection.hashtag, selection.mentionUsername));
  terms_->setText(xFeedSearchTermsTitle(selection));
  terms_->setVisible(!terms_->text().isEmpty());
  refreshButton_->setEnabled(!isRefreshing_ && model_->hasXAPIToken());
  refreshButton_->setVisible(!isRefreshing_);
  refreshing_->setVisible(isRefreshing_);
  // takeAt() hands over the layout item but not its widget, which still belongs to content_, so
  // both are deleted. It returns null once the layout is empty.
  while (QLayoutItem* item = contentLayout_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const auto status = [this](const char* title, const QString& message, bool retry) {
    contentLayout_->addWidget(statusBlock(tr(title), message, retry));
  };
  // The order matters: a missing token or search term outranks whatever phase was left in state_,
  // so the card names the setting to fix rather than showing old posts or an old failure.
  if (!model_->hasXAPIToken()) {
    status("X API token required", tr("Add your bearer token in Settings → Modules → X feed."), false);
  } else if (!hasSearchTerm()) {
    status("Choose what to follow", tr("Enter a hashtag or username in Settings → Modules → X feed."), false);
  } else if (state_.phase == Phase::failed) {
    status("Could not load the X feed", state_.failure, true);
  } else if (state_.phase == Phase::loaded && state_.feed && state_.feed->posts.empty()) {
    status("No recent posts found", tr("X recent search covers the previous seven days."), false);
  } else if (state_.phase == Phase::loaded && state_.feed) {
    auto* scroll = new QScrollArea(content_);
    scroll->setObjectName(QStringLiteral("xFeedPosts"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Down only: the rows wrap to the card's width.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(static_cast<int>(std::ceil(contentHeight * fontScale_)));
    // At the content's width from the start: the list laid out at a new
    // area's default width would wrap tall enough to show a scroll bar that
    // the area, widened after, keeps.
    scroll->resize(content_->width(), scroll->height());
    scroll->viewport()->setAutoFillBackground(false);
    auto* list = new QWidget(scroll);
    list->setAutoFillBackground(false);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(9);
    const auto& posts = state_.feed->posts;
    // The setting is held to 2 through 6 and then to the posts at hand: a setting of 10 shows 6 of
    // 8 posts, a setting of 1 shows 2 of 5, and a setting of 6 shows all 3 of 3.
    const std::size_t shown = std::min<std::size_t>(static_cast<std::size_t>(std::clamp(model_->xFeedDisplayCount(), 2, 6)), posts.size());
    for (std::size_t index = 0; index < shown; ++index) {
      rows->addWidget(postRow(posts[index], list));
      // Dividers stand between rows only, so three rows get two.
      if (index + 1 < shown) {
        auto* divider = new QFrame(list);
        divider->setFrameShape(QFrame::HLine);
        // The two factors make an opacity of 0.105. The name has to carry the alpha, as the plain
        // form would draw the line solid.
        divider->setStyleSheet(QStringLiteral("color: %1;").arg(withAlpha(palette_.ink, 0.35 * 0.3).name(QColor::HexArgb)));
        rows->addWidget(divider);
      }
    }
    // Takes up the spare height, so a few short posts sit together at the top.
    rows->addStretch(1);
    scroll->setWidget(list);
    // After setWidget, which turns the list's ground on: the rows' ink
    // stands on the card's own surface.
    makeSeeThrough(*scroll);
    contentLayout_->addWidget(scroll);
  } else if (state_.phase == Phase::expired) {
    status("Cached posts expired", tr("Refresh to retrieve the current versions from X."), true);
  } else {
    // A small spinner over its line, centred in the list's height.
    auto* placeholder = new QWidget(content_);
    placeholder->setObjectName(QStringLiteral("xFeedLoadingView"));
    placeholder->setMinimumHeight(static_cast<int>(std::ceil(contentHeight * fontScale_)));
    auto* stack = new QVBoxLayout(placeholder);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    stack->addStretch(1);
    auto* spinner = smallBusySpinner(placeholder);
    spinner->setObjectName(QStringLiteral("xFeedLoadingSpinner"));
    stack->addWidget(spinner, 0, Qt::AlignHCenter);
    auto* loading = plainTextLabel(tr("Loading posts from X…"), moduleTextFont(9, QFont::Normal, fontScale_),
                                   withAlpha(palette_.ink, 0.55), placeholder);
    loading->setObjectName(QStringLiteral("xFeedLoading"));
    loading->setAlignment(Qt::AlignCenter);
    stack->addWidget(loading);
    stack->addStretch(1);
    contentLayout_->addWidget(placeholder);
  }
  QString footer;
  // The error outranks the update time even though the older posts are still listed. It stays
  // until a restart of the task or a refresh that has read its token clears it.
  if (refreshError_) {
    footer = *refreshError_;
  } else if (state_.phase == Phase::loaded && state_.feed) {
    footer = tr("Updated %1").arg(xFeedShortTime(state_.feed->fetchedAt));
  }
  footerIcon_->setVisible(refreshError_.has_value());
  footer_->setText(footer);
  // A label that never held a text keeps the size it had at its first
  // font: an empty one stands aside.
  footer_->setVisible(!footer.isEmpty());
}

}  // namespace Orvanta
