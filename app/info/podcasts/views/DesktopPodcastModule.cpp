#include "app/info/podcasts/views/DesktopPodcastModule.h"
#include "app/platform/text/LiteralMnemonicText.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

#include "app/info/podcasts/PodcastCatcherModel.h"
#include "app/info/podcasts/views/PodcastArtworkThumbnail.h"
#include "app/info/podcasts/views/PodcastSearchPanel.h"
#include "app/info/podcasts/views/PodcastViewStyle.h"
#include "app/info/podcasts/views/PodcastViewText.h"
#include "app/platform/text/GraphemeText.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/text/LineLimitedText.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/text/ModuleText.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/kit/controls/AccessibleValue.h"
#include "app/kit/controls/DesktopPaintedControls.h"
#include "app/kit/controls/ScrollPanelSliders.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

// The card's own title row lies over the top of the view.
constexpr int podcastTitleInset = 28;
// Slider steps per second.
constexpr int positionStepsPerSecond = 10;

QLabel* symbolLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

// A pull-down whose whole label is its own: the text and a chevron, no
// style arrow; the children let the pointer through to the button.
QToolButton* pullDownButton(const QString& name, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setPopupMode(QToolButton::InstantPopup);
  button->setAutoRaise(true);
  button->setMenu(new QMenu(button));
  hideMenuArrow(*button);
  return button;
}

HoverButton* transportButton(const QString& symbol, const QString& help, QWidget* parent) {
  auto* button = new HoverButton(QString(), parent);
  button->setLeadingSymbol(symbol);
  button->setToolTip(help);
  button->setAccessibleName(help);
  return button;
}

}  // namespace

DesktopPodcastModule::DesktopPodcastModule(AppModel& model, PodcastCatcherModel& catcher, QWidget* parent)
    : QWidget(parent), model_(&model), catcher_(&catcher) {
  setObjectName(QStringLiteral("moduleView.podcasts"));
  setAccessibleName(tr("Podcast Catcher"));
  palette_ = DesktopDashboardPalette::forDarkAppearance(model.usesDarkDesktopAppearance());
  fontScale_ = scale(model.appFontSize());
  searchDebounce_ = new QTimer(this);
  searchDebounce_->setSingleShot(true);
  searchDebounce_->setInterval(searchDebounceMs);
  connect(searchDebounce_, &QTimer::timeout, this, &DesktopPodcastModule::runSearch);
  build();
  for (auto signal : {&PodcastCatcherModel::subscriptionsChanged, &PodcastCatcherModel::selectedSubscriptionIDChanged}) {
    connect(&catcher, signal, this, [this] {
      refreshVariant();
      refreshChooser();
      refreshPlayer();
    });
  }
  for (auto signal : {&PodcastCatcherModel::episodesChanged, &PodcastCatcherModel::currentEpisodeChanged,
                      &PodcastCatcherModel::isLoadingFeedChanged}) {
    connect(&catcher, signal, this, [this] {
      refreshPicker();
      refreshPlayer();
    });
  }
  for (auto signal : {&PodcastCatcherModel::currentTimeChanged, &PodcastCatcherModel::durationChanged,
                      &PodcastCatcherModel::isPlayingChanged, &PodcastCatcherModel::loadedFeedArtworkURLChanged}) {
    connect(&catcher, signal, this, &DesktopPodcastModule::refreshPlayer);
  }
  for (auto signal : {&AppModel::usesDarkDesktopAppearanceChanged, &AppModel::appFontSizeChanged}) {
    connect(&model, signal, this, &DesktopPodcastModule::applyAppearance);
  }
  refreshVariant();
  refreshChooser();
  refreshPicker();
  refreshPlayer();
}

DesktopPodcastModule::~DesktopPodcastModule() {
  searchTask_.request_stop();
  firstLoad_.request_stop();
  delete popover_;
}

QSize DesktopPodcastModule::sizeHint() const {
  return {QWidget::sizeHint().width(), static_cast<int>(std::ceil(moduleHeight * fontScale_))};
}

void DesktopPodcastModule::build() {
  setFixedHeight(static_cast<int>(std::ceil(moduleHeight * fontScale_)));
  auto* root = new QVBoxLayout(this);
  root->setSpacing(7);
  const QColor headerInk = withAlpha(palette_.ink, 0.58);

  root->setContentsMargins(12, podcastTitleInset, 12, 0);
  // The card draws the title row; the search and remove buttons stand in
  // it after the title.
  auto* header = new QWidget(this);
  header->setObjectName(QStringLiteral("podcastHeaderButtons"));
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(0, 0, 0, 0);
  headerRow->setSpacing(7);
  searchButton_ = transportButton(QStringLiteral("magnifyingglass"), tr("Search podcasts"), header);
  searchButton_->setObjectName(QStringLiteral("podcastSearchButton"));
  removeButton_ = transportButton(QStringLiteral("trash"), tr("Remove podcast"), header);
  removeButton_->setObjectName(QStringLiteral("podcastRemoveButton"));
  for (auto* button : {searchButton_, removeButton_}) {
    button->setTitleColor(headerInk);
    headerRow->addWidget(button);
  }
  setModuleTitleAccessory(this, header);
  // The name reads whole: where the buttons would cut it, they take the line below.
  setModuleTitleWholeBeforeAccessory(this);
  connect(searchButton_, &QAbstractButton::clicked, this, [this] { setShowingPodcastSearch(!showingSearch_); });
  connect(removeButton_, &QAbstractButton::clicked, this, [this] {
    if (catcher_) catcher_->removeSelectedSubscription();
  });

  emptyState_ = new QWidget(this);
  emptyState_->setObjectName(QStringLiteral("podcastEmptyState"));
  auto* empty = new QVBoxLayout(emptyState_);
  empty->setContentsMargins(0, 0, 0, 0);
  empty->setSpacing(7);
  // The platform's caption, which the text size leaves.
  emptyHint_ = plainTextLabel(tr("Find a show to start listening."), fixedFont(10, QFont::Normal),
                              withAlpha(palette_.ink, 0.5), emptyState_);
  empty->addWidget(emptyHint_);
  addPodcast_ = new QPushButton(tr("Add a podcast"), emptyState_);
  addPodcast_->setObjectName(QStringLiteral("podcastAddPodcast"));
  styleAddPodcast();
  empty->addWidget(addPodcast_, 0, Qt::AlignLeft);
  empty->addStretch(1);
  root->addWidget(emptyState_, 1);
  connect(addPodcast_, &QPushButton::clicked, this, [this] { setShowingPodcastSearch(true); });

  chooserRow_ = new QWidget(this);
  auto* chooser = new QHBoxLayout(chooserRow_);
  chooser->setContentsMargins(0, 0, 0, 0);
  chooser->setSpacing(7);
  // The show chooser: its title, then a chevron, 3 apart.
  showChooser_ = pullDownButton(QStringLiteral("podcastShowChooser"), chooserRow_);
  showChooser_->setFixedWidth(124);
  // Borderless: its label alone, no panel under the pointer.
  showChooser_->setStyleSheet(QStringLiteral("#podcastShowChooser { background: transparent; border: none; }"
                                             " QToolButton::menu-indicator { image: none; width: 0; }"));
  auto* showLabel = new QHBoxLayout(showChooser_);
  showLabel->setContentsMargins(0, 0, 0, 0);
  showLabel->setSpacing(3);
  chooserTitle_ = new ElidedLineLabel(showChooser_);
  chooserTitle_->setObjectName(QStringLiteral("podcastShowTitle"));
  chooserTitle_->setAttribute(Qt::WA_TransparentForMouseEvents);
  chooserTitle_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  showLabel->addWidget(chooserTitle_, 1);
  chooserChevron_ = symbolLabel(showChooser_);
  showLabel->addWidget(chooserChevron_);
  showChooser_->installEventFilter(this);
  chooser->addWidget(showChooser_);
  chooser->addStretch(0);
  // The episode picker: list mark, title, then the spinner while the feed
  // loads or else the chevron, on its own rounded ground.
  episodePicker_ = pullDownButton(QStringLiteral("podcastEpisodePicker"), chooserRow_);
  episodePicker_->setAccessibleName(tr("Select podcast episode"));
  episodePicker_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  episodePicker_->installEventFilter(this);
  auto* pickerLabel = new QHBoxLayout(episodePicker_);
  pickerLabel->setContentsMargins(8, 0, 8, 0);
  pickerLabel->setSpacing(7);
  pickerIcon_ = symbolLabel(episodePicker_);
  pickerLabel->addWidget(pickerIcon_);
  pickerTitle_ = new ElidedLineLabel(episodePicker_);
  pickerTitle_->setObjectName(QStringLiteral("podcastEpisodeTitle"));
  pickerTitle_->setAttribute(Qt::WA_TransparentForMouseEvents);
  pickerTitle_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  pickerLabel->addWidget(pickerTitle_, 1);
  pickerLabel->addSpacing(4);
  pickerSpinner_ = podcastSpinner(episodePicker_);
  pickerSpinner_->setObjectName(QStringLiteral("podcastEpisodeSpinner"));
  pickerSpinner_->setAttribute(Qt::WA_TransparentForMouseEvents);
  pickerLabel->addWidget(pickerSpinner_);
  pickerChevron_ = symbolLabel(episodePicker_);
  pickerChevron_->setObjectName(QStringLiteral("podcastEpisodeChevron"));
  pickerLabel->addWidget(pickerChevron_);
  chooser->addWidget(episodePicker_, 1);
  root->addWidget(chooserRow_);

  playerCard_ = new QFrame(this);
  playerCard_->setObjectName(QStringLiteral("podcastPlayerCard"));
  auto* card = new QVBoxLayout(playerCard_);
  card->setContentsMargins(8, 8, 8, 8);
  card->setSpacing(5);
  auto* top = new QHBoxLayout;
  top->setSpacing(8);
  artwork_ = new PodcastArtworkThumbnail(52, palette_, playerCard_);
  artwork_->setObjectName(QStringLiteral("podcastArtwork"));
  top->addWidget(artwork_, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  // Their fonts and inks follow in applyAppearance.
  // Each shows its first lines from the top, the last ending in "…".
  title_ = new FirstLinesLabel(playerCard_);
  styledPlainTextLabel(title_, {}, font(), palette_.ink);
  title_->setObjectName(QStringLiteral("podcastPlayerTitle"));
  description_ = new FirstLinesLabel(playerCard_);
  styledPlainTextLabel(description_, {}, font(), palette_.ink);
  description_->setObjectName(QStringLiteral("podcastPlayerDescription"));
  description_->setLineLimit(2);
  texts->addWidget(title_);
  texts->addWidget(description_);
  texts->addStretch(1);
  top->addLayout(texts, 1);
  card->addLayout(top);
  position_ = new QSlider(Qt::Horizontal, playerCard_);
  position_->setObjectName(QStringLiteral("podcastPosition"));
  position_->setAccessibleName(tr("Episode position"));
  // The card sits in a scrolling column: a scroll past it must not seek.
  keepWheelForScrolling(position_);
  card->addWidget(position_);
  elapsed_ = plainTextLabel({}, font(), palette_.ink, playerCard_);
  elapsed_->setObjectName(QStringLiteral("podcastElapsed"));
  total_ = plainTextLabel({}, font(), palette_.ink, playerCard_);
  total_->setObjectName(QStringLiteral("podcastTotal"));
  auto* transport = new QHBoxLayout;
  transport->setSpacing(18);
  back_ = transportButton(QStringLiteral("gobackward.5"), tr("Back 5 seconds"), playerCard_);
  back_->setObjectName(QStringLiteral("podcastBack"));
  playPause_ = transportButton(QStringLiteral("play.fill"), tr("Play"), playerCard_);
  playPause_->setObjectName(QStringLiteral("podcastPlayPause"));
  forward_ = transportButton(QStringLiteral("goforward.5"), tr("Forward 5 seconds"), playerCard_);
  forward_->setObjectName(QStringLiteral("podcastForward"));
  transport->addStretch(1);
  transport->addWidget(back_);
  transport->addWidget(playPause_);
  transport->addWidget(forward_);
  transport->addStretch(1);
  // The times sit at the two ends under the slider and the round buttons
  // between them, in one band: two rows would not fit the card's height.
  auto* times = new QGridLayout;
  times->setContentsMargins(0, 0, 0, 0);
  times->addLayout(transport, 0, 0);
  times->addWidget(elapsed_, 0, 0, Qt::AlignLeft | Qt::AlignTop);
  times->addWidget(total_, 0, 0, Qt::AlignRight | Qt::AlignTop);
  card->addLayout(times);
  root->addWidget(playerCard_, 1);
  // 5 under the player where the height leaves them; at the small size the
  // player needs them.
  root->addSpacerItem(new QSpacerItem(0, 5, QSizePolicy::Minimum, QSizePolicy::Preferred));

  connect(position_, &QSlider::valueChanged, this, [this](int value) {
    if (!catcher_ || position_->property("refreshing").toBool()) return;
    catcher_->seek(static_cast<double>(value) / positionStepsPerSecond);
  });
  connect(back_, &QAbstractButton::clicked, this, [this] {
    if (catcher_) catcher_->seek(catcher_->currentTime() - 5);
  });
  connect(forward_, &QAbstractButton::clicked, this, [this] {
    if (catcher_) catcher_->seek(catcher_->currentTime() + 5);
  });
  connect(playPause_, &QAbstractButton::clicked, this, [this] {
    if (catcher_) catcher_->togglePlayback();
  });
  applyAppearance();
}

// The bordered button in the desktop's scheme: in the dark one a face of
// the surface lit by the ink, so that its light text and plus stand out.
void DesktopPodcastModule::styleAddPodcast() {
  const QColor text = withAlpha(palette_.ink, 0.85);
  QPalette colours = QApplication::palette(addPodcast_);
  if (palette_.isForDarkWallpaper) colours.setColor(QPalette::Button, inkOver(palette_.surface, palette_.ink, 0.2));
  colours.setColor(QPalette::ButtonText, text);
  if (colours != addPodcast_->palette()) addPodcast_->setPalette(colours);
  addPodcast_->setIcon(symbolIcon(QStringLiteral("plus"), text, 12));
}

void DesktopPodcastModule::applyAppearance() {
  if (!model_) return;
  palette_ = DesktopDashboardPalette::forDarkAppearance(model_->usesDarkDesktopAppearance());
  fontScale_ = scale(model_->appFontSize());
  setFixedHeight(static_cast<int>(std::ceil(moduleHeight * fontScale_)));
  // The card's height is 186 points at the text size, under the card frame's
  // title row: its own heights and gaps follow the text size alike, or at
  // the smaller sizes the player runs over its artwork.
  const auto points = [this](double value) { return static_cast<int>(std::lround(value * fontScale_)); };
  layout()->setSpacing(points(7));
  episodePicker_->setFixedHeight(points(25));
  playerCard_->layout()->setContentsMargins(8, points(8), 8, points(8));
  playerCard_->layout()->setSpacing(points(5));
  artwork_->setFixedSize(points(52), points(52));
  playerCard_->setStyleSheet(QStringLiteral("#podcastPlayerCard { background: %1; border-radius: 9px; }")
                                 .arg(withAlpha(palette_.ink, 0.045).name(QColor::HexArgb)));
  artwork_->setPalette(palette_);
  artwork_->setFontScale(fontScale_);
  // The picker's rounded ground, without the style's menu arrow; set before
  // the ink, which a new style sheet would reset.
  episodePicker_->setStyleSheet(
      QStringLiteral("#podcastEpisodePicker { background: %1; border: none; border-radius: 7px; }"
                     " QToolButton::menu-indicator { image: none; width: 0; }")
          .arg(withAlpha(palette_.ink, 0.055).name(QColor::HexArgb)));
  // The choosers are Qt's buttons: unset, they write in the light theme's ink.
  setInkColour(*showChooser_, withAlpha(palette_.ink, 0.82));
  setInkColour(*episodePicker_, withAlpha(palette_.ink, 0.82));
  chooserTitle_->setFont(moduleTextFont(10, QFont::Normal, fontScale_));
  inkChooserLabel();
  // The caption keeps its font; only its ink follows the appearance.
  setInkColour(*emptyHint_, withAlpha(palette_.ink, 0.5));
  styleAddPodcast();
  pickerTitle_->setFont(moduleTextFont(10, QFont::DemiBold, fontScale_));
  inkPickerLabel();
  title_->setFont(moduleTextFont(11, QFont::DemiBold, fontScale_));
  setInkColour(*title_, withAlpha(palette_.ink, 0.82));
  description_->setFont(moduleTextFont(8, QFont::Normal, fontScale_));
  setInkColour(*description_, withAlpha(palette_.ink, 0.5));
  fitPlayerTitle();
  QFont timeFont = moduleTextFont(7, QFont::Medium, fontScale_);
  timeFont.setStyleHint(QFont::Monospace);
  for (QLabel* time : {elapsed_, total_}) {
    time->setFont(timeFont);
    setInkColour(*time, withAlpha(palette_.ink, 0.42));
  }

  // The desktop buttons rest in a grey of their own ink, white unless told.
  for (auto* button : findChildren<HoverButton*>()) button->setLightInk(palette_.isForDarkWallpaper);
  // The header's buttons stand in the card's title row, outside this view.
  // Their symbols are the header's font, 10 semibold at the text size.
  const int headerSymbol = moduleTextFont(10, QFont::DemiBold, fontScale_).pixelSize();
  for (auto* button : {searchButton_, removeButton_}) {
    button->setLightInk(palette_.isForDarkWallpaper);
    button->setTitleColor(withAlpha(palette_.ink, 0.58));
    button->setSymbolSize(headerSymbol);
    button->setSymbolWeight(QFont::DemiBold);
  }
  // The transport buttons are round, play and pause the larger and stronger.
  for (auto [button, primary] : {std::pair{back_, false}, std::pair{playPause_, true}, std::pair{forward_, false}}) {
    const int frame = points(primary ? 28 : 22);
    button->setFixedSize(frame, frame);
    button->setSymbolSize(moduleTextFont(primary ? 12 : 10, QFont::DemiBold, fontScale_).pixelSize());
    button->setCentersContent(true);
    button->setGround(withAlpha(palette_.ink, primary ? 0.12 : 0.055));
  }
  // The popover is made in the palette of its time: a hidden one is made
  // anew when next opened, a shown one has its panel made anew in place.
  if (popover_ && !popover_->isVisible()) {
    delete popover_;
    searchPanel_ = nullptr;
  } else if (popover_ && catcher_) {
    const bool focused = searchPanel_ && searchPanel_->field()->hasFocus();
    delete searchPanel_;
    fillSearchPopover();
    searchPanel_->setQuery(searchQuery_);
    // Shown now, not when the shown popover's layout gets to it, so that
    // the popover is measured with it.
    searchPanel_->show();
    popover_->adjustSize();
    if (focused) searchPanel_->field()->setFocus();
  }
  // The menus' marks are drawn for the menus' colours of the time.
  refreshChooser();
  refreshPicker();
  updateGeometry();
}

// A pull-down's title and chevron at `opacity` of the ink, turning to the
// hover colour while the pointer is over it, as a hover-tracking control's
// label does; the ink they are drawn in.
QColor DesktopPodcastModule::inkPullDownLabel(const QWidget& pullDown, bool hovered, double opacity, QLabel& title,
                                              QLabel& chevron) const {
  const QColor ink = hoverForegroundColor(withAlpha(palette_.ink, opacity), true, hovered, pullDown.isEnabled(),
                                          palette_.isForDarkWallpaper);
  setInkColour(title, ink);
  const int side = moduleTextFont(8, QFont::Bold, fontScale_).pixelSize();
  chevron.setPixmap(symbolIcon(QStringLiteral("chevron.down"), ink, side).pixmap(side, side));
  return ink;
}

void DesktopPodcastModule::inkPickerLabel() {
  const QColor ink = inkPullDownLabel(*episodePicker_, pickerHovered_, 0.66, *pickerTitle_, *pickerChevron_);
  const int icon = moduleTextFont(9, QFont::DemiBold, fontScale_).pixelSize();
  pickerIcon_->setPixmap(symbolIcon(QStringLiteral("list.bullet"), ink, icon).pixmap(icon, icon));
}

void DesktopPodcastModule::inkChooserLabel() {
  inkPullDownLabel(*showChooser_, chooserHovered_, 0.82, *chooserTitle_, *chooserChevron_);
}

// In the menu's own text colour: the menu is the platform's, not the card's.
QIcon DesktopPodcastModule::checkmarkIcon(const QMenu& menu) const {
  return symbolIcon(QStringLiteral("checkmark"), menu.palette().color(menu.foregroundRole()), 12);
}

void DesktopPodcastModule::refreshVariant() {
  if (!catcher_) return;
  const bool empty = catcher_->subscriptions().empty();
  emptyState_->setVisible(empty);
  chooserRow_->setVisible(!empty);
  playerCard_->setVisible(!empty);
  searchButton_->setVisible(!empty);
  removeButton_->setVisible(!empty);
}

void DesktopPodcastModule::refreshChooser() {
  if (!catcher_) return;
  const auto* selected = catcher_->selectedSubscription();
  chooserTitle_->setText(selected ? selected->title : tr("Podcasts"));
  // A menu is named by its label.
  showChooser_->setAccessibleName(chooserTitle_->text());
  QMenu* menu = showChooser_->menu();
  menu->clear();
  for (const PodcastSubscription& subscription : catcher_->subscriptions()) {
    QAction* action = menu->addAction(literalMnemonicText(subscription.title));
    // The chosen one is marked; the others are their titles alone.
    if (catcher_->selectedSubscriptionID() == subscription.id) action->setIcon(checkmarkIcon(*menu));
    connect(action, &QAction::triggered, this, [catcher = catcher_, id = subscription.id] {
      if (catcher) [[maybe_unused]] auto selecting = catcher->selectSubscription(id);
    });
  }
}

void DesktopPodcastModule::refreshPicker() {
  if (!catcher_) return;
  const auto current = catcher_->currentEpisode();
  pickerTitle_->setText(current ? current->title : tr("Select an episode"));
  episodePicker_->setEnabled(!catcher_->episodes().empty());
  pickerSpinner_->setVisible(catcher_->isLoadingFeed());
  pickerChevron_->setVisible(!catcher_->isLoadingFeed());
  QMenu* menu = episodePicker_->menu();
  menu->clear();
  for (const PodcastEpisode& episode : catcher_->episodes()) {
    QAction* action = menu->addAction(literalMnemonicText(episode.title));
    if (current && current->id == episode.id) action->setIcon(checkmarkIcon(*menu));
    connect(action, &QAction::triggered, this, [catcher = catcher_, episode] {
      if (catcher) catcher->play(episode);
    });
  }
}

// Three lines of the title, two beside a description.
void DesktopPodcastModule::fitPlayerTitle() {
  title_->setLineLimit(description_->isHidden() ? 3 : 2);
}

void DesktopPodcastModule::refreshPlayer() {
  if (!catcher_) return;
  const auto current = catcher_->currentEpisode();
  title_->setText(current ? current->title
                          : nowPlayingTitle(catcher_->isLoadingFeed(), catcher_->selectedSubscription() != nullptr));
  const bool describes = current && current->descriptionText;
  description_->setVisible(describes);
  description_->setText(describes ? *current->descriptionText : QString());
  fitPlayerTitle();
  artwork_->setURL(catcher_->displayArtworkURL());
  const double duration = catcher_->duration();
  position_->setProperty("refreshing", true);
  position_->setRange(0, static_cast<int>(std::ceil(std::max(duration, 1.0) * positionStepsPerSecond)));
  position_->setValue(static_cast<int>(std::lround(catcher_->currentTime() * positionStepsPerSecond)));
  position_->setProperty("refreshing", false);
  position_->setEnabled(current.has_value());
  // Read out as the time under it, not in the slider's tenths of a second.
  setAccessibleValue(*position_, formattedPlaybackTime(catcher_->currentTime()));
  elapsed_->setText(formattedPlaybackTime(catcher_->currentTime()));
  total_->setText(duration > 0 ? formattedPlaybackTime(duration) : QStringLiteral("--:--"));
  back_->setEnabled(current.has_value());
  forward_->setEnabled(current.has_value());
  const bool playing = catcher_->isPlaying();
  playPause_->setLeadingSymbol(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
  playPause_->setToolTip(playing ? tr("Pause") : tr("Play"));
  playPause_->setAccessibleName(playing ? tr("Pause") : tr("Play"));
}

void DesktopPodcastModule::setSearchQuery(const QString& query) {
  if (query == searchQuery_) return;
  searchQuery_ = query;
  if (searchPanel_) searchPanel_->setQuery(query);
  restartSearchTask();
}

void DesktopPodcastModule::setShowingPodcastSearch(bool showing) {
  showingSearch_ = showing;
  if (!showing) {
    if (popover_) popover_->hide();
    return;
  }
  if (!popover_ && catcher_) {
    popover_ = new QFrame(nullptr, Qt::Popup);
    popover_->setObjectName(QStringLiteral("podcastSearchPopover"));
    popover_->setFixedWidth(300);
    popover_->setMinimumHeight(145);
    auto* layout = new QVBoxLayout(popover_);
    layout->setContentsMargins(12, 12, 12, 12);
    fillSearchPopover();
    popover_->installEventFilter(this);
    connect(popover_, &QObject::destroyed, this, [this] { searchPanel_ = nullptr; });
  }
  if (!popover_) return;
  searchPanel_->setQuery(searchQuery_);
  QWidget* anchor = catcher_ && catcher_->subscriptions().empty() ? static_cast<QWidget*>(addPodcast_) : searchButton_;
  popover_->adjustSize();
  // Below the anchor, centred on it, kept on the anchor's screen.
  QPoint at = anchor->mapToGlobal(QPoint(anchor->width() / 2 - popover_->width() / 2, anchor->height()));
  if (const QScreen* screen = anchor->screen()) {
    const QRect area = screen->availableGeometry();
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - popover_->width())));
    at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - popover_->height())));
  }
  popover_->move(at);
  popover_->show();
  searchPanel_->field()->setFocus();
}

// The popover's ground and its panel in the palette and text size of now.
void DesktopPodcastModule::fillSearchPopover() {
  popover_->setStyleSheet(QStringLiteral("#podcastSearchPopover { background: %1; }")
                              .arg(withAlpha(palette_.surface, 0.98).name(QColor::HexArgb)));
  searchPanel_ = new PodcastSearchPanel(*catcher_, palette_, fontScale_, popover_);
  popover_->layout()->addWidget(searchPanel_);
  connect(searchPanel_, &PodcastSearchPanel::queryEdited, this, &DesktopPodcastModule::setSearchQuery);
  connect(searchPanel_, &PodcastSearchPanel::added, this, [this] {
    setSearchQuery(QString());
    setShowingPodcastSearch(false);
  });
}

// A click outside closes the popover; the flag follows.
bool DesktopPodcastModule::eventFilter(QObject* watched, QEvent* event) {
  if (watched == popover_ && event->type() == QEvent::Hide) showingSearch_ = false;
  if (watched == episodePicker_ || watched == showChooser_) {
    const bool picker = watched == episodePicker_;
    bool& hovered = picker ? pickerHovered_ : chooserHovered_;
    switch (event->type()) {
      case QEvent::Enter:
      case QEvent::Leave:
      case QEvent::Hide:
        hovered = event->type() == QEvent::Enter;
        [[fallthrough]];
      case QEvent::EnabledChange:
        if (picker) {
          inkPickerLabel();
        } else {
          inkChooserLabel();
        }
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void DesktopPodcastModule::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  firstLoad_.request_stop();
  firstLoad_ = std::stop_source();
  if (catcher_) [[maybe_unused]] auto loading = catcher_->loadSelectedFeedIfNeeded(firstLoad_.get_token());
  restartSearchTask();
}

void DesktopPodcastModule::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  firstLoad_.request_stop();
  searchTask_.request_stop();
  searchDebounce_->stop();
}

void DesktopPodcastModule::restartSearchTask() {
  searchTask_.request_stop();
  searchTask_ = std::stop_source();
  if (isVisible()) searchDebounce_->start();
}

void DesktopPodcastModule::runSearch() {
  if (!catcher_ || searchTask_.stop_requested()) return;
  if (graphemeCount(searchQuery_.trimmed()) >= 2) {
    [[maybe_unused]] auto searching = catcher_->search(searchQuery_, searchTask_.get_token());
  } else {
    catcher_->clearSearch();
  }
}

}  // namespace Orvanta
