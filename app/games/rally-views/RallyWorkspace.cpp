/*
 * Builds a race screen from stacked sections and ties it to one session. A user's action calls an
 * operation of the session; the session's `changed` signal then brings control to `refresh()`,
 * which copies the session's state into the widgets. Sliders and the spin box signal a copied
 * value as they do a user's, so `refreshing_` marks the copy and their handlers drop it. The race
 * area must be built before the controls, which connect to the canvas's environment, and
 * `refresh()` may run only when every section exists. The layers over the race have no layout:
 * `placeOverlays()` sets their geometry and stacking.
 */
#include "app/games/rally-views/RallyWorkspace.h"
#include "app/kit/controls/AccessibilityHidden.h"
#include "app/kit/controls/DesktopPaintedControls.h"
#include "app/kit/controls/ScrollPanelSliders.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "app/created-modules/programs/views/ModuleSceneEnvironment.h"
#include "app/games/rally-engine/RallyEngine.h"
#include "app/games/rally-scene/RallyArt.h"
#include "app/games/rally-session/RallySession.h"
#include "app/games/rally-views/RallyCanvas.h"
#include "app/games/rally-views/RallyGarage.h"
#include "app/games/rally-views/RallyGarageControls.h"
#include "app/games/rally-views/RallyHeadsUp.h"
#include "app/games/rally-views/RallyInviteView.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/symbols/PaletteSymbols.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/kit/windows/RelativeTextSize.h"

namespace Orvanta {

namespace {

// The shortest form drops trailing zeros and uses the locale's decimal sign: 1500 m gives "1.5" in
// English, 2000 m gives "2".
QString kilometres(double metres) { return QLocale().toString(metres / 1000, 'g', QLocale::FloatingPointShortest); }

void setButtonText(QPushButton* button, const QString& value) {
  if (button->text() != value) button->setText(value);
}

// Shared by the lobby and the settings row. The value counts steps, not metres: 1 to 20 stands for
// 500 m to 10 km. Both change handlers multiply by 500 and `refresh()` divides by 500 for both
// sliders, so another step size must be changed in all of these places.
QSlider* distanceSlider(QWidget* parent, int width) {
  auto* slider = new QSlider(Qt::Horizontal, parent);
  slider->setRange(1, 20);  // 500 m steps
  // Qt's default page step is 10, which would cross half of this range with one Page Up or one
  // click beside the knob.
  slider->setPageStep(1);
  slider->setFixedWidth(width);
  keepWheelForScrolling(slider);
  return slider;
}

// A capsule drawn behind its children.
class Capsule : public QWidget {
 public:
  Capsule(QColor fill, QWidget* parent) : QWidget(parent), fill_(fill) { setAttribute(Qt::WA_TranslucentBackground); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill_);
    // A radius of half the height turns both ends into half circles: a bar 40 high gets a radius
    // of 20, whatever its width.
    painter.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
  }

 private:
  QColor fill_;
};

// The race area's rounded border, over everything, letting clicks through.
class AreaOutline : public QWidget {
 public:
  explicit AreaOutline(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.12f), 1));
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so a 1 px line along the very edge would lose its outer half
    // to clipping. Moved in by 0.5, an area 100 wide is stroked at 0.5 and 99.5, and the whole
    // line lies inside.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
  }
};

}  // namespace

// The sections are added from top to bottom. Only the race area has a stretch factor, so it takes
// the spare height while the other rows keep to what they need.
RallyWorkspace::RallyWorkspace(RallySession& session, QString title, std::shared_ptr<Clock> clock,
                               std::shared_ptr<ModuleSceneEnvironment> environment, QWidget* parent)
    : QWidget(parent), session_(&session) {
  setObjectName(QStringLiteral("rallyWorkspace"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  column->addWidget(makeHeader(title));
  column->addWidget(makeRaceArea(std::move(clock), std::move(environment)), 1);
  column->addWidget(makeLobby());
  column->addWidget(makeStageRow());
  column->addWidget(makeSettingsRow());
  column->addWidget(makeControls());
  help_ = rallyCaption(this);
  help_->setObjectName(QStringLiteral("rallyKeyHelp"));
  help_->setWordWrap(true);
  column->addWidget(help_);
  connect(&session, &RallySession::changed, this, &RallyWorkspace::refresh);
  inkControls();
  refresh();
}

// Works from the text's lightness, since light text implies a dark ground: white gives 1.0 and
// passes true, black gives 0.0 and passes false. It runs at construction and again from
// `changeEvent()` when the palette changes.
void RallyWorkspace::inkControls() {
  // The default buttons, pickers and steppers of the appearance the host's
  // ink says the workspace stands in; a tinted face keeps its own.
  takeDesktopControlsLookInside(*this, palette().color(QPalette::WindowText).lightnessF() > 0.5);
}

// A workspace that is its own window hides while it goes, which moves the
// key window: nothing of the environment reaches it then.
RallyWorkspace::~RallyWorkspace() {
  // The child widgets go in `~QWidget`, after this body, so the canvas and its environment can
  // still be reached here. Left connected, a key window change during that later stage would call
  // `startWhenKeyWindow()` on an object whose own part is already destroyed.
  if (canvas_) disconnect(&canvas_->environment(), nullptr, this, nullptr);
}

QWidget* RallyWorkspace::makeHeader(const QString& title) {
  auto* header = new QWidget(this);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(3);
  auto* line = new QHBoxLayout;
  line->setSpacing(10);
  auto* flag = new RallySymbol(QStringLiteral("flag.checkered"), 22, header, QFont::DemiBold);
  flag->setObjectName(QStringLiteral("rallyFlag"));
  flag->setTint(Rally::RallyArt::paintColors()[0]);
  line->addWidget(flag, 0, Qt::AlignVCenter);
  title_ = new QLabel(title, header);
  title_->setObjectName(QStringLiteral("rallyTitle"));
  title_->setFont(withTracking(fixedFont(22, QFont::Black, FontDesign::rounded), 3));
  setScaledTextSize(*title_, 22);
  // A created race's name may be long: it wraps, and a word wider than the
  // room gives way, so the workspace stays within its window.
  title_->setWordWrap(true);
  // Ignored takes the label's size hint out of the width calculation, so the text can't push the
  // window wider. The minimum from `keepTitleWidth()` is then the only floor.
  title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  keepTitleWidth();
  // `eventFilter()` watches for a new font here and measures that floor again.
  title_->installEventFilter(this);
  line->addWidget(title_, 1);
  titles->addLayout(line);
  raceType_ = rallyCaption(header);
  raceType_->setObjectName(QStringLiteral("rallyRaceType"));
  titles->addWidget(raceType_);
  row->addLayout(titles);
  row->addStretch(1);
  garageButton_ = new QPushButton(QStringLiteral("Garage"), header);
  garageButton_->setObjectName(QStringLiteral("rallyGarageButton"));
  // In a dialog a push button is auto-default and would take Return when focused; that key is left
  // to the Race button, which is made the default.
  garageButton_->setAutoDefault(false);
  row->addWidget(garageButton_, 0, Qt::AlignTop);
  connect(garageButton_, &QPushButton::clicked, this, &RallyWorkspace::openGarage);
  friendsButton_ = new QPushButton(QStringLiteral("Race with friends"), header);
  friendsButton_->setObjectName(QStringLiteral("rallyFriendsButton"));
  friendsButton_->setAutoDefault(false);
  // Decided once, at construction: `refresh()` doesn't touch this button, so it won't follow a
  // later change of the answer.
  friendsButton_->setVisible(session_->allowsNetworking());
  row->addWidget(friendsButton_, 0, Qt::AlignTop);
  connect(friendsButton_, &QPushButton::clicked, this, &RallyWorkspace::openInvitations);
  header_ = header;
  return header;
}

// The module's own name on one line at the title's current size.
void RallyWorkspace::keepTitleWidth() {
  // Measured from a fixed text, not from the title shown, so a long title wraps instead of raising
  // the least width of the window.
  title_->setMinimumWidth(title_->fontMetrics().horizontalAdvance(QStringLiteral("RADA ROZEV")) + 30);
}

// The header takes ownership of the button. The cast relies on `makeHeader()` giving the header a
// `QHBoxLayout`; another layout type there must be changed here too.
void RallyWorkspace::addHeaderButton(QWidget* button) {
  button->setParent(header_);
  static_cast<QHBoxLayout*>(header_->layout())->addWidget(button, 0, Qt::AlignTop);
}

// The canvas, the heads-up display, the two capsules and the outline are children of one plain
// widget without a layout. The event filter set on that widget calls `placeOverlays()` at each
// resize, which is what gives them their places.
QWidget* RallyWorkspace::makeRaceArea(std::shared_ptr<Clock> clock, std::shared_ptr<ModuleSceneEnvironment> environment) {
  raceArea_ = new QWidget(this);
  raceArea_->setObjectName(QStringLiteral("rallyRaceArea"));
  raceArea_->setMinimumHeight(260);
  raceArea_->installEventFilter(this);
  canvas_ = new RallyCanvas(*session_, std::move(clock), std::move(environment), raceArea_);
  canvas_->setRaceEnabled(true);
  canvas_->setCornerRadius(16);
  headsUp_ = new RallyHeadsUpOverlay(raceArea_);
  // Keeps the canvas told which parts the cards cover when the cards move by themselves;
  // `placeOverlays()` does the same after a resize. The canvas is the context object, so the
  // connection ends with it.
  connect(headsUp_, &RallyHeadsUpOverlay::cardAreasChanged, canvas_,
          [this] { canvas_->setCoveredAreas(headsUp_->cardAreas()); });

  spectating_ = new Capsule(QColor::fromRgbF(0.06f, 0.12f, 0.15f, 0.9f), raceArea_);
  spectating_->setObjectName(QStringLiteral("rallySpectating"));
  auto* bar = new QHBoxLayout(spectating_);
  bar->setContentsMargins(10, 10, 10, 10);
  const auto arrow = [this](const QString& symbol, const QString& help, int step) {
    auto* button = new QToolButton(spectating_);
    // As large as the capsule's text, at every text size.
    showTextSizedSymbol(*button, symbol, SymbolInk{QPalette::WindowText, Qt::white});
    button->setToolTip(help);
    button->setAccessibleName(help);
    button->setAutoRaise(true);
    // A click on an arrow must not take the keyboard focus that `startRace()` gave to the canvas.
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QToolButton::clicked, this, [this, step] {
      // `session_` is a `QPointer`, so it turns null if the session is destroyed first. The
      // handlers here test it for that reason.
      if (session_) session_->cycleSpectator(step);
    });
    return button;
  };
  bar->addWidget(arrow(QStringLiteral("chevron.left"), QStringLiteral("Previous vehicle"), -1));
  // The bold caption, white on the capsules over the race.
  const auto boldCaption = [](const QString& text, QWidget* parent) {
    auto* label = rallyCaption(parent, text, false);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    setInkColour(*label, Qt::white);
    return label;
  };
  spectatingLabel_ = boldCaption({}, spectating_);
  bar->addWidget(spectatingLabel_);
  bar->addWidget(arrow(QStringLiteral("chevron.right"), QStringLiteral("Next vehicle"), 1));
  pausedSign_ = new Capsule(QColor::fromRgbF(0.06f, 0.12f, 0.15f, 0.9f), raceArea_);
  pausedSign_->setObjectName(QStringLiteral("rallyPausedSign"));
  // The sign lies over the middle of the canvas; without this it would swallow clicks and drags
  // meant for the course.
  pausedSign_->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* sign = new QHBoxLayout(pausedSign_);
  sign->setContentsMargins(16, 10, 18, 10);
  sign->setSpacing(8);
  auto* pauseGlyph = new QLabel(pausedSign_);
  pauseGlyph->setPixmap(symbolIcon(QStringLiteral("pause.circle"), Qt::white, 36).pixmap(22, 22));
  sign->addWidget(pauseGlyph);
  sign->addWidget(boldCaption(QStringLiteral("Paused"), pausedSign_));
  // Hidden outright from the start, so that the first `refresh()` finds it not shown and changes
  // it only for a race that stands paused.
  pausedSign_->hide();
  outline_ = new AreaOutline(raceArea_);
  return raceArea_;
}

QWidget* RallyWorkspace::makeLobby() {
  lobby_ = new RallyGround(10, this);
  lobby_->setObjectName(QStringLiteral("rallyLobby"));
  auto* row = new QHBoxLayout(lobby_);
  row->setContentsMargins(12, 12, 12, 12);
  row->setSpacing(14);
  auto* grid = new QVBoxLayout;
  grid->setSpacing(6);
  gridHeading_ = rallyCaption(lobby_, {}, false);
  QFont bold = gridHeading_->font();
  bold.setBold(true);
  gridHeading_->setFont(bold);
  grid->addWidget(gridHeading_);
  gridRows_ = new QWidget(lobby_);
  gridRows_->setObjectName(QStringLiteral("rallyStartingGrid"));
  auto* rowStack = new QVBoxLayout(gridRows_);
  rowStack->setContentsMargins(0, 0, 0, 0);
  rowStack->setSpacing(6);
  // All the rows are made once and kept. `refresh()` fills and shows as many as there are members
  // and hides the rest, so no widget is created or deleted while the lobby changes.
  for (auto& view : gridRowViews_) {
    view.row = new QWidget(gridRows_);
    auto* line = new QHBoxLayout(view.row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    view.icon = new RallySymbol(QStringLiteral("circle"), rallyCaptionPoints, view.row);
    view.name = rallyCaption(view.row, {}, false);
    view.status = rallyCaption(view.row, {}, true);
    line->addWidget(view.icon, 0, Qt::AlignVCenter);
    line->addWidget(view.name, 0, Qt::AlignVCenter);
    line->addWidget(view.status, 0, Qt::AlignVCenter);
    line->addStretch(1);
    view.row->hide();
    rowStack->addWidget(view.row);
  }
  grid->addWidget(gridRows_);
  row->addLayout(grid, 0);
  row->addStretch(1);
  lobbyDistance_ = new QWidget(lobby_);
  auto* distance = new QVBoxLayout(lobbyDistance_);
  distance->setContentsMargins(0, 0, 0, 0);
  distance->setSpacing(6);
  lobbyDistanceLabel_ = rallyCaption(lobbyDistance_, {}, false);
  lobbyDistanceLabel_->setAlignment(Qt::AlignRight);
  distance->addWidget(lobbyDistanceLabel_);
  lobbySlider_ = distanceSlider(lobbyDistance_, 200);
  distance->addWidget(lobbySlider_);
  row->addWidget(lobbyDistance_, 0, Qt::AlignTop);
  auto* instruction = rallyCaption(lobby_);
  instruction->setWordWrap(true);
  instruction->setMaximumWidth(230);
  instruction->setText(QStringLiteral("Tune in the garage, then ready up. Drag the course to orbit; scroll to zoom. "
                                      "Everyone must be ready before the host starts."));
  row->addWidget(instruction, 0, Qt::AlignTop);
  // A drag passes through many values. Each one goes to `setDistance()`, but `refreshLobby()`
  // waits for the release, so the lobby isn't refreshed at every step on the way.
  connect(lobbySlider_, &QSlider::valueChanged, this, [this](int steps) {
    // `refresh()` moves this slider too. Without the flag its rounded position would be written
    // back as a user's choice: a distance of 1250 m is shown as step 3 and would return as 1500 m.
    if (!session_ || refreshing_) return;
    session_->setDistance(steps * 500.0);
    // A key or a click beside the knob moves it with no release to wait for.
    if (!lobbySlider_->isSliderDown()) session_->refreshLobby();
  });
  // Ends the drag: the last value has already been set by the handler above, so only the held-back
  // lobby refresh remains.
  connect(lobbySlider_, &QSlider::sliderReleased, this, [this] {
    if (session_) session_->refreshLobby();
  });
  return lobby_;
}

QWidget* RallyWorkspace::makeStageRow() {
  auto* box = new QWidget(this);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  auto* label = new QLabel(QStringLiteral("Stage"), box);
  row->addWidget(label);
  stage_ = new QComboBox(box);
  keepWheelForScrolling(stage_);
  stage_->setObjectName(QStringLiteral("rallyStage"));
  stage_->setAccessibleName(QStringLiteral("Stage"));
  stage_->setMaximumWidth(250 - 50);
  // The entries stand in the order of `allRallyStages`, so an index in the picker is also an index
  // in that array. The handler below and `refresh()` both depend on this.
  for (const auto stage : Rally::allRallyStages) stage_->addItem(rallyText(Rally::title(stage)));
  label->setBuddy(stage_);
  row->addWidget(stage_);
  stageDescription_ = rallyCaption(box);
  row->addWidget(stageDescription_, 1);
  // `activated` comes only from a user's choice, not from `setCurrentIndex()`, so the copy in
  // `refresh()` can't come back through here and no `refreshing_` test is needed. The other
  // pickers of this screen work the same way.
  connect(stage_, &QComboBox::activated, this, [this](int index) {
    if (session_ && index >= 0 && index < int(Rally::allRallyStages.size()))
      session_->setLandscape(Rally::allRallyStages[std::size_t(index)]);
    // Called directly, so that the picker shows the session's stage again even if the choice
    // changed nothing there and no signal came.
    refresh();
  });
  return box;
}

QWidget* RallyWorkspace::makeSettingsRow() {
  settings_ = new QWidget(this);
  auto* row = new QHBoxLayout(settings_);
  row->setContentsMargins(0, 0, 0, 0);
  computers_ = new QSpinBox(settings_);
  keepWheelForScrolling(computers_);
  computers_->setObjectName(QStringLiteral("rallyComputerRacers"));
  computers_->setPrefix(QStringLiteral("Computer racers: "));
  computers_->setAccessibleName(QStringLiteral("Computer racers"));
  computers_->setMaximumWidth(240);
  row->addWidget(computers_);
  summary_ = rallyCaption(settings_);
  row->addWidget(summary_);
  distanceBox_ = new QWidget(settings_);
  auto* distance = new QHBoxLayout(distanceBox_);
  distance->setContentsMargins(0, 0, 0, 0);
  distance->addStretch(1);
  distanceLabel_ = rallyCaption(distanceBox_, {}, false);
  distance->addWidget(distanceLabel_);
  distance_ = distanceSlider(distanceBox_, 160);
  distance_->setAccessibleName(QStringLiteral("Race distance"));
  distance->addWidget(distance_);
  row->addWidget(distanceBox_, 1);
  row->addStretch(0);
  // No range is set here; `refresh()` sets it from the mode and the number of human racers. Both a
  // new range and a new value can emit this signal, hence the flag.
  connect(computers_, &QSpinBox::valueChanged, this, [this](int count) {
    if (session_ && !refreshing_) session_->setNPCCount(count);
  });
  // Same scheme as the lobby's slider: step 7 sets 3500 m at once, and the lobby is refreshed only
  // when the knob isn't being dragged.
  connect(distance_, &QSlider::valueChanged, this, [this](int steps) {
    if (!session_ || refreshing_) return;
    session_->setDistance(steps * 500.0);
    if (!distance_->isSliderDown()) session_->refreshLobby();
  });
  connect(distance_, &QSlider::sliderReleased, this, [this] {
    if (session_) session_->refreshLobby();
  });
  return settings_;
}

QWidget* RallyWorkspace::makeControls() {
  auto* box = new QWidget(this);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  const auto button = [box, row](const char* name) {
    auto* b = new QPushButton(box);
    b->setObjectName(QString::fromLatin1(name));
    // The buttons can be reached with Tab, but a click leaves the focus where it was, so the race
    // keeps its keys.
    b->setFocusPolicy(Qt::TabFocus);
    row->addWidget(b);
    return b;
  };
  ready_ = button("rallyReady");
  // One button for both directions. Its caption comes from `refresh()`, which reads the same
  // `isLocalRacerReady()`, so caption and action agree.
  connect(ready_, &QPushButton::clicked, this, [this] {
    if (!session_) return;
    if (session_->isLocalRacerReady()) session_->withdrawReady();
    else session_->markReady();
  });
  // A guest in a friend race doesn't see the Race button, which also serves as Pause for the
  // others, so this one gives the guest a way to stop.
  guestPause_ = button("rallyGuestPause");
  guestPause_->setText(QStringLiteral("Pause"));
  connect(guestPause_, &QPushButton::clicked, this, [this] {
    if (session_) session_->stop();
  });
  race_ = button("rallyRace");
  // The paint tint marks the enabled button only: a disabled one keeps the
  // style's disabled look.
  tintProminent(race_, Rally::RallyArt::paintColors()[0]);
  race_->setDefault(true);
  connect(race_, &QPushButton::clicked, this, [this] {
    if (!session_) return;
    // Each click decides anew: a start still waiting from an earlier click is dropped before the
    // cases below are looked at.
    startsWhenKeyWindow_ = false;
    if (session_->running()) {
      session_->stop();
    } else if (!canvas_->environment().isKeyWindow(*window())) {
      // A click into an inactive window acts on what it hits: the window
      // comes forward, and the race, which runs only there, starts then.
      startsWhenKeyWindow_ = true;
      window()->activateWindow();
    } else {
      startRace();
    }
  });
  // The second half of a click in an inactive window: this signal tells when the window has come
  // forward. The destructor cuts the connection.
  connect(&canvas_->environment(), &ModuleSceneEnvironment::keyWindowChanged, this,
          &RallyWorkspace::startWhenKeyWindow);
  newRace_ = button("rallyNewRace");
  newRace_->setText(QStringLiteral("New race"));
  connect(newRace_, &QPushButton::clicked, this, [this] {
    if (session_) session_->refreshLobby();
  });
  leave_ = button("rallyLeave");
  leave_->setText(QStringLiteral("Leave race"));
  connect(leave_, &QPushButton::clicked, this, [this] {
    if (session_) session_->leaveFriendRace();
  });
  opponent_ = new QComboBox(box);
  keepWheelForScrolling(opponent_);
  opponent_->setObjectName(QStringLiteral("rallyOpponent"));
  opponent_->setAccessibleName(QStringLiteral("Opponent"));
  opponent_->addItems({QStringLiteral("Computer"), QStringLiteral("Two players")});
  opponent_->setMaximumWidth(240);
  row->addWidget(opponent_);
  connect(opponent_, &QComboBox::activated, this, [this](int index) {
    if (!session_) return;
    const RallyMode mode = index == 1 ? RallyMode::local : RallyMode::computer;
    // Choosing the entry already in force must not set the mode again. The picker is hidden in a
    // friend race, so only the two modes named here are chosen from it.
    if (mode != session_->mode()) session_->setMode(mode);
  });
  row->addStretch(1);
  camera_ = new QComboBox(box);
  keepWheelForScrolling(camera_);
  camera_->setObjectName(QStringLiteral("rallyCamera"));
  camera_->setAccessibleName(QStringLiteral("Camera"));
  camera_->addItems({QStringLiteral("Chase view"), QStringLiteral("Hood view")});
  camera_->setMaximumWidth(190);
  row->addWidget(camera_);
  connect(camera_, &QComboBox::activated, this, [this](int index) {
    if (session_) session_->setHoodView(index == 1);
  });
  sound_ = button("rallySound");
  sound_->setToolTip(QStringLiteral("Toggle race sounds"));
  sound_->setAccessibleName(QStringLiteral("Toggle race sounds"));
  // Only the session's value is flipped; the button's icon follows in `refresh()`.
  connect(sound_, &QAbstractButton::clicked, this, [this] {
    if (session_) session_->setMuted(!session_->muted());
  });
  notice_ = rallyCaption(box, {}, false);
  notice_->setObjectName(QStringLiteral("rallyNotice"));
  notice_->setWordWrap(true);
  notice_->setMaximumWidth(260);
  // Two lines at most; a longer notice ends in an ellipsis.
  notice_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Must come after the maximum width is set, because both the height limit and the fitted text
  // are worked out from it.
  keepNoticeLines();
  notice_->installEventFilter(this);
  row->addWidget(notice_);
  return box;
}

// Two lines of the notice's font at most.
void RallyWorkspace::keepNoticeLines() {
  // The height is measured from a sample with one line break, in the label's present font.
  // `eventFilter()` calls this again when that font changes, since the old limit would then cut a
  // line or leave a gap.
  const QFontMetrics metrics(notice_->font());
  const QMargins margins = notice_->contentsMargins();
  const int twoLines = metrics.boundingRect(QRect(0, 0, notice_->maximumWidth(), 1000), Qt::TextWordWrap,
                                            QStringLiteral("X\nX"))
                           .height();
  // The contents margins and the label's own margin lie outside the text, so they are added at the
  // top and at the bottom.
  notice_->setMaximumHeight(twoLines + margins.top() + margins.bottom() + 2 * notice_->margin());
  // A label that never held a text keeps the size of its first font.
  if (notice_->text().isEmpty()) notice_->clear();
  // A new font also changes how much of the notice fits, so the text is shortened afresh from the
  // session's full notice, not from the one on display.
  showNotice();
}

// The notice on one line where its row has room for it, wrapped only past
// its greatest width.
void RallyWorkspace::showNotice() {
  if (!session_) return;
  // Shortened here to what two lines at the greatest width can hold, because a label would simply
  // clip the rest.
  const QString shown = rallyTextWithinLines(notice_->font(), session_->notice(), notice_->maximumWidth(), 2);
  const QMargins margins = notice_->contentsMargins();
  const int oneLine = QFontMetrics(notice_->font()).horizontalAdvance(shown) + margins.left() + margins.right() +
                      2 * notice_->margin() + 1;
  // A word-wrapping label may be given less width than its text needs on one line. This minimum
  // prevents that: a notice needing 120 px gets at least 120, one needing 400 stops at the maximum
  // of 260 and wraps.
  notice_->setMinimumWidth(std::min(oneLine, notice_->maximumWidth()));
  setRallyText(notice_, shown);
}

// Runs at construction, at each `changed` signal and after a stage is picked. It reads everything
// from the session and keeps no copy, so it can be called at any time once the widgets exist; most
// writes are skipped when the widget already agrees.
void RallyWorkspace::refresh() {
  if (!session_) return;
  const RallySession& s = *session_;
  const auto& engine = s.engine();
  // Set before the first widget is written and cleared after the last. An early return added in
  // between would leave it set, and the sliders and the spin box would then ignore the user.
  refreshing_ = true;
  setRallyText(raceType_, rallyRaceTypeText(s));
  headsUp_->setState(rallyHeadsUp(s));
  const bool spectating = s.isSpectating();
  if (spectating) setRallyText(spectatingLabel_, rallySpectatingText(s));
  // Asks whether the bar is shown within its parent, not on the screen. `isVisible()` would be
  // false while the whole workspace is hidden, and the comparison would then see a change at every
  // call.
  if (spectating != spectating_->isVisibleTo(raceArea_)) {
    spectating_->setVisible(spectating);
    placeOverlays();
  }

  const bool friendRace = s.mode() == RallyMode::friendRace;
  // A fresh race has elapsed 0 and countdown 3. Any progress in the countdown already counts as
  // begun: elapsed 0 with countdown 2.4 is begun, and it shows the paused sign if it isn't
  // running.
  const bool begun = engine.elapsed != 0 || engine.countdown != 3;
  const bool standsPaused = begun && !s.running() && !engine.finished;
  if (standsPaused != pausedSign_->isVisibleTo(raceArea_)) {
    pausedSign_->setVisible(standsPaused);
    placeOverlays();
  }
  // In a friend race the garage closes as soon as the race has begun, even while it is paused. In
  // the other modes it stays open to the player, and `openGarage()` stops the race first.
  const bool garageEnabled = !(friendRace && (begun || s.running()));
  if (garageButton_->isEnabled() != garageEnabled) garageButton_->setEnabled(garageEnabled);
  setRallyShown(lobby_, friendRace && !s.running() && !engine.finished);
  // The lobby's contents are brought up to date only while it is shown; it is filled in the same
  // call that shows it.
  if (lobby_->isVisibleTo(this)) {
    setRallyText(gridHeading_, QStringLiteral("STARTING GRID · %1 / 6").arg(s.members().size()));
    QStringList rows;
    // Goes over the fixed rows, not the members. With four members, rows 0 to 3 are filled and
    // rows 4 and 5 are hidden.
    for (std::size_t i = 0; i < gridRowViews_.size(); ++i) {
      GridRow& view = gridRowViews_[i];
      const bool present = i < s.members().size();
      if (view.row->isVisibleTo(gridRows_) != present) view.row->setVisible(present);
      if (!present) continue;
      const auto& id = s.members()[i];
      // A computer racer is known by its id's prefix and counts as ready without being listed
      // among the ready players.
      const bool computer = id.starts_with("npc:");
      const bool ready = computer || s.readyPlayers().contains(id);
      // The names come from a second list matched by position. If it is shorter than the members,
      // the row keeps an empty name instead of reading past its end.
      const QString name = i < s.profiles().size() ? s.profiles()[i].name : QString();
      const QString status = computer ? tr("Computer") : ready ? tr("Ready") : tr("In garage");
      view.icon->setSymbol(ready ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"));
      if (ready) view.icon->setTint(systemGreen());
      else view.icon->setInkOpacity(0.6);
      setRallyText(view.name, name);
      setRallyText(view.status, status);
      rows << name + QStringLiteral("  ") + status;
    }
    // Read out whole, one racer a line.
    const QString description = rows.join(QLatin1Char('\n'));
    if (gridRows_->accessibleDescription() != description) gridRows_->setAccessibleDescription(description);
    const bool hostEdits = s.isHost() && !begun && !s.running();
    setRallyShown(lobbyDistance_, hostEdits);
    setRallyText(lobbyDistanceLabel_, QStringLiteral("Distance for 3–6 racers: %1 km").arg(kilometres(s.distance())));
    // While the user holds the knob it belongs to the user; setting it here would pull it away in
    // the middle of a drag. Otherwise the distance goes to the nearest step: 2600 m is 5.2 and
    // shows step 5.
    if (!lobbySlider_->isSliderDown()) lobbySlider_->setValue(int(std::lround(s.distance() / 500)));
  }

  const int stageIndex = int(std::ranges::find(Rally::allRallyStages, s.stage()) - Rally::allRallyStages.begin());
  if (stage_->currentIndex() != stageIndex) stage_->setCurrentIndex(stageIndex);
  stage_->setEnabled(s.canEditLobby());
  setRallyText(stageDescription_, rallyText(Rally::description(s.stage())));

  setRallyShown(settings_, s.canEditLobby());
  // Against the computer at least one computer racer is needed, and humans and computers together
  // fill at most six places. One human against the computer gives 1 to 5; two local players give 0
  // to 4. Taking the greater of the two limits keeps the range from turning upside down.
  const int lower = s.mode() == RallyMode::computer ? 1 : 0;
  const int upper = std::max(6 - s.humanRacerCount(), 0);
  if (computers_->minimum() != lower || computers_->maximum() != std::max(upper, lower))
    computers_->setRange(lower, std::max(upper, lower));
  if (computers_->value() != s.npcCount()) computers_->setValue(s.npcCount());
  setRallyText(summary_, QStringLiteral("%1 human + %2 computer · 6 vehicles maximum").arg(s.humanRacerCount()).arg(s.npcCount()));
  // A friend race has its own distance slider in the lobby; the other modes show this one only
  // from three vehicles on.
  setRallyShown(distanceBox_, !friendRace && engine.bodies.size() >= 3);
  setRallyText(distanceLabel_, QStringLiteral("Race distance: %1 km").arg(kilometres(s.distance())));
  if (!distance_->isSliderDown()) distance_->setValue(int(std::lround(s.distance() / 500)));

  const bool guest = friendRace && !s.isHost();
  setRallyShown(ready_, friendRace && !s.running() && !engine.finished);
  setButtonText(ready_, s.isLocalRacerReady() ? QStringLiteral("Not ready") : QStringLiteral("Ready"));
  // The host can press Ready at any time; a guest only once `peerReady()` holds.
  ready_->setEnabled(!(!s.isHost() && !s.peerReady()));
  setRallyShown(guestPause_, guest && s.running());
  setRallyShown(race_, !guest);
  setRallyShown(newRace_, !guest);
  setButtonText(race_, s.running() ? QStringLiteral("Pause") : QStringLiteral("Race"));
  // A running race must keep the button enabled, whatever `canStart()` says, because it is then
  // the Pause button.
  race_->setEnabled(s.running() || s.canStart());
  setRallyShown(leave_, friendRace);
  setRallyShown(opponent_, !friendRace);
  const int opponentIndex = s.mode() == RallyMode::local ? 1 : 0;
  if (opponent_->currentIndex() != opponentIndex) opponent_->setCurrentIndex(opponentIndex);
  const int cameraIndex = s.hoodView() ? 1 : 0;
  if (camera_->currentIndex() != cameraIndex) camera_->setCurrentIndex(cameraIndex);
  camera_->setEnabled(s.hasSingleDriver() && !spectating);
  const QString cameraHelp = s.hasSingleDriver() ? QStringLiteral("C switches chase and hood views")
                                                 : QStringLiteral("Two local drivers share the chase camera");
  if (camera_->toolTip() != cameraHelp) camera_->setToolTip(cameraHelp);
  const QString soundSymbol = s.muted() ? QStringLiteral("speaker.slash") : QStringLiteral("speaker.wave.2");
  // The last symbol is remembered in a dynamic property of the button, so the icon is drawn again
  // only when the sound is switched. Before the first call the property is empty, which forces the
  // first icon.
  if (sound_->property("symbol").toString() != soundSymbol) {
    sound_->setProperty("symbol", soundSymbol);
    showTextSizedSymbol(*sound_, soundSymbol, SymbolInk{QPalette::ButtonText});
  }
  showNotice();
  setRallyText(help_, rallyKeyHelp(s));
  refreshing_ = false;
}

void RallyWorkspace::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    // A new text size: the pickers and steppers measured anew.
    remeasurePickersAndSteppers(*this);
    // The popup is a window, and a window doesn't take over its parent's font and palette by
    // default, so an open one is given the new look by hand.
    if (invites_) takeRallyHostLook(*invites_, *this);
    return;
  }
  if (event->type() != QEvent::PaletteChange) return;
  // A new ink from the host, in place: the texts that hold their own
  // opacity of it take it again, the invitation's over its own ground.
  reinkRallyTexts(*this, palette().color(QPalette::WindowText));
  inkControls();
  if (invites_) takeRallyHostLook(*invites_, *this);
}

void RallyWorkspace::startRace() {
  // The session must exist here; both callers test it before they call.
  session_->startCountdown();
  // The keys go to the race.
  canvas_->setFocus(Qt::OtherFocusReason);
}

// Answers each key window change, but acts only after a Race click in an inactive window. That
// click set the flag and asked for activation; once this window is key, the flag is cleared and
// the countdown starts.
void RallyWorkspace::startWhenKeyWindow(QWidget* changed) {
  if (!startsWhenKeyWindow_) return;
  const auto& environment = canvas_->environment();
  if (!environment.isKeyWindow(*window())) {
    // Another window taking the keys instead ends the wait.
    if (changed && changed != window() && environment.isKeyWindow(*changed)) startsWhenKeyWindow_ = false;
    return;
  }
  startsWhenKeyWindow_ = false;
  // The race may have been started in some other way during the wait; starting the countdown again
  // would disturb it.
  if (session_ && !session_->running()) startRace();
}

void RallyWorkspace::openGarage() {
  // The sheet deletes itself when closed, which sets the `QPointer` back to null. A non-null
  // pointer therefore means a sheet still exists, and no second one is made.
  if (!session_ || garage_) return;
  // A friend race withdraws this side's Ready: its setup may change.
  if (session_->mode() == RallyMode::friendRace) session_->withdrawReady();
  session_->stop();
  garage_ = new RallyGarage(*session_, this);
  garage_->setAttribute(Qt::WA_DeleteOnClose);
  garage_->open();
}

void RallyWorkspace::openInvitations() {
  if (!session_) return;
  session_->stop();
  // Closing deletes the popup and empties the pointer, so the next opening makes a new one; a
  // popup that still exists is used again.
  if (!invites_) {
    invites_ = new RallyInviteView(*session_, this);
    invites_->setWindowFlag(Qt::Popup);
    invites_->setAttribute(Qt::WA_DeleteOnClose);
  }
  takeRallyHostLook(*invites_, *this);
  // Must come before the position is worked out, which uses the popup's final width.
  invites_->adjustSize();
  // Lines up the right edges just below the button: for a button 120 wide and a popup 300 wide,
  // the popup starts 180 to the left of the button.
  const QPoint below = friendsButton_->mapToGlobal(QPoint(friendsButton_->width() - invites_->width(), friendsButton_->height()));
  invites_->move(below);
  invites_->show();
}

// Called when the race area is resized and when a capsule appears or goes. The capsules take their
// size from their contents, the other layers fill the whole area.
void RallyWorkspace::placeOverlays() {
  const QRect area = raceArea_->rect();
  canvas_->setGeometry(area);
  headsUp_->setGeometry(area);
  canvas_->setCoveredAreas(headsUp_->cardAreas());
  outline_->setGeometry(area);
  const QSize bar = spectating_->sizeHint();
  // Centred, 14 px above the lower edge: in an area of 800 by 400, a bar of 200 by 40 lands at x
  // 300, y 346.
  spectating_->setGeometry((area.width() - bar.width()) / 2, area.height() - 14 - bar.height(), bar.width(), bar.height());
  spectating_->raise();
  const QSize sign = pausedSign_->sizeHint();
  pausedSign_->setGeometry((area.width() - sign.width()) / 2, (area.height() - sign.height()) / 2, sign.width(),
                           sign.height());
  pausedSign_->raise();
  // Raised last, so the border stays above both capsules, which have just been raised themselves.
  outline_->raise();
}

QSize RallyWorkspace::minimumSizeHint() const {
  QSize least = QWidget::minimumSizeHint();
  // The plain hint doesn't know the present width. Where wrapped lines need 560 px of height at
  // that width and the hint says 500, the answer is 560. Before there is a width, the hint stands
  // alone.
  if (layout() && layout()->hasHeightForWidth() && width() > 0) {
    least.setHeight(std::max(least.height(), layout()->minimumHeightForWidth(width())));
  }
  return least;
}

void RallyWorkspace::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // `minimumSizeHint()` depends on the width, so the parent layout must ask again when it changes.
  // A change of height alone doesn't alter the answer and is left out.
  if (event->size().width() != event->oldSize().width()) updateGeometry();
}

// Only reacts and then hands the event to the base class, so the watched widgets still receive it.
bool RallyWorkspace::eventFilter(QObject* watched, QEvent* event) {
  if (watched == raceArea_ && event->type() == QEvent::Resize) placeOverlays();
  if (watched == title_ && event->type() == QEvent::FontChange) keepTitleWidth();
  if (watched == notice_ && event->type() == QEvent::FontChange) keepNoticeLines();
  return QWidget::eventFilter(watched, event);
}

void RallyWorkspace::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // A start still waiting must go as well, or the race could begin unseen when the window next
  // becomes key.
  startsWhenKeyWindow_ = false;
  if (session_) session_->stop();
}

}  // namespace Orvanta
