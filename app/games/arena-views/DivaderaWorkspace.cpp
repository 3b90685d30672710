/*
 * Builds the game's workspace as a column (header, arena, match row, roster and key legend) and
 * keeps it in step with a DivaderaSession. The controls write to the session, and its signals lead
 * back to follow(), which sets the widgets from the session's state; following_ marks that pass so
 * that the computers' stepper does not answer it. The guides and the invitation are built anew for
 * each opening, placed in a popup by openPopup(), coloured by inkPopup() and sized by fitPopup().
 * Palette and font changes arrive in changeEvent(), and hiding the workspace stops the session.
 */
#include "app/games/arena-views/DivaderaWorkspace.h"
#include "app/kit/controls/ScrollPanelSliders.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/games/arena-engine/DivaderaMoves.h"
#include "app/games/arena-session/DivaderaSession.h"
#include "app/games/arena-views/DivaderaArenaView.h"
#include "app/games/arena-views/DivaderaPresentation.h"
#include "app/kit/controls/AccessibilityHidden.h"
#include "app/kit/controls/SeeThroughScrollArea.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/text/ModuleTextStyle.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/kit/controls/DesktopPaintedControls.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/windows/AppScenes.h"
#include "app/kit/windows/RelativeTextSize.h"

namespace Orvanta {
namespace {

using Arena::DivaderaHero;
using Arena::DivaderaMove;
using Arena::DivaderaStage;

// A text at `points` layout points whatever the text size.
QLabel* fixedText(const QString& value, double points, QFont::Weight weight, QWidget* parent, double tracking = 0,
                  FontDesign design = FontDesign::standard) {
  auto* label = new QLabel(value, parent);
  // A label guesses its format by default and would render a string that looks like markup.
  // Session and relay texts pass through here too, so they are shown literally.
  label->setTextFormat(Qt::PlainText);
  label->setFont(withTracking(fixedFont(points, weight, design), tracking));
  return label;
}

// `points` are layout points, as the kit's fonts count them, at the
// Standard text size; the window's text size scales them in place.
QLabel* text(const QString& value, double points, QFont::Weight weight, QWidget* parent, double tracking = 0,
             FontDesign design = FontDesign::standard) {
  auto* label = fixedText(value, points, weight, parent, tracking, design);
  setScaledTextSize(*label, points);
  return label;
}

// The card's padding on every side, and the check's side at the Standard
// text size (the card's body text draws it).
constexpr int cardPadding = 11;
// The gap on both sides of the words: after the avatar and before the check.
constexpr int cardSpacing = 9;
constexpr double cardCheckPoints = 16;
constexpr double avatarSymbolPoints = 23;

// Sets the ink in all colour groups of this one widget. A role set this way no longer follows the
// parent's palette, so a label coloured here has to be coloured again when the appearance changes,
// as inkPopup() does.
void colour(QWidget* widget, const QColor& ink) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, ink);
  widget->setPalette(palette);
}

// How a popup's text is inked when the popup takes its palette: the
// palette's ink (unmarked), at the secondary strength, or the accent.
enum class PopupInk { primary, secondary, accent };
constexpr const char* popupInkProperty = "divaderaPopupInk";
// A header button's symbol, drawn anew in its text colour.
constexpr const char* headerSymbolProperty = "divaderaHeaderSymbol";
// Marks the label for inkPopup(), which reads the property back, and returns it so that the call
// can wrap the label's creation. The mark alone changes no colour: it takes effect at the next
// inkPopup().
QLabel* inked(QLabel* label, PopupInk ink) {
  label->setProperty(popupInkProperty, static_cast<int>(ink));
  return label;
}

// A popup's plate: its palette's window under a faint line of its ink.
class PopupPlate final : public QFrame {
 public:
  // The popup flag makes this a window of its own even though it has a parent, and a click outside
  // closes it. The parent still owns it.
  explicit PopupPlate(QWidget* parent) : QFrame(parent, Qt::Popup) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    p.setPen(withAlpha(palette().color(QPalette::WindowText), 0.16));
    // A one-wide pen draws the right and bottom edges one pixel past the rectangle, so both are
    // pulled in to stay inside the plate.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
};


// The workspace's own texts take the ink of the view that holds it (the
// panel's in the expanded card, white on Rado Redozuz's night); the quiet
// ones take it at the secondary strength.
constexpr double secondaryInk = 150.0 / 255;

// `text` for a button, which has a `text` of its own.
constexpr QLabel* (*labelText)(const QString&, double, QFont::Weight, QWidget*, double, FontDesign) = text;

// A hero's card in the roster, a button in the plain style: avatar, name
// and blurb, a check when chosen. Tab reaches it and Space chooses; to
// assistive tools it is one button named by its texts.
class FighterCard final : public QAbstractButton {
 public:
  FighterCard(DivaderaHero hero, std::function<void()> choose, QWidget* parent) : QAbstractButton(parent), hero_(hero) {
    setObjectName(QStringLiteral("divaderaFighter_") + heroName(hero));
    // Tall enough for the avatar and the padding above and below it: 42 + 2 * 11 = 64. A wrapped
    // blurb can make the layout ask for more.
    setMinimumHeight(avatar_ + 2 * cardPadding);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(heroName(hero) + QStringLiteral(", ") + heroBlurb(hero));
    connect(this, &QAbstractButton::clicked, this, std::move(choose));
    // The words are labels so that a narrow card wraps its blurb instead of cutting it.
    words_ = new QVBoxLayout(this);
    auto* words = words_;
    // The margins must be in place before the labels are laid out, since they alone keep the words
    // clear of the avatar and the check, which are painted and unknown to the layout.
    keepRoomForCheck();
    words->setSpacing(3);
    words->addStretch(1);
    auto* name = labelText(heroName(hero).toUpper(), 13, QFont::Black, this, 1.5, FontDesign::rounded);
    name->setObjectName(QStringLiteral("divaderaFighterName"));
    words->addWidget(name);
    blurb_ = labelText(heroBlurb(hero), 10, QFont::Normal, this, 0, FontDesign::standard);
    blurb_->setObjectName(QStringLiteral("divaderaBlurb"));
    blurb_->setWordWrap(true);
    setWindowTextOpacity(*blurb_, secondaryInk);
    words->addWidget(blurb_);
    words->addStretch(1);
    for (QLabel* label : {name, blurb_}) {
      // In the workspace's ink, not the button face's text colour a label
      // inside a button would take.
      label->setForegroundRole(QPalette::WindowText);
      // A press on the words goes to the card beneath, which is the button.
      label->setAttribute(Qt::WA_TransparentForMouseEvents);
      // The card's accessible name already holds both texts, so exposing the labels as well would
      // present them twice.
      hideFromAccessibility(*label);
    }
  }
  void setSelected(bool selected) {
    // follow() calls this for all four cards on whatever session signal arrives, so an unchanged
    // choice must not cost a repaint.
    if (selected_ == selected) return;
    selected_ = selected;
    update();
  }

 protected:
  void changeEvent(QEvent* event) override {
    QAbstractButton::changeEvent(event);
    // The symbols grow and shrink with the words beside them.
    if (event->type() == QEvent::FontChange) {
      keepRoomForCheck();
      update();
    }
  }

  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(isEnabled() ? 1 : 0.5);
    const QColor tint = heroTint(hero_);
    QPainterPath shape;
    // Inset by half a pixel so that the one-wide outline falls on whole pixels instead of being
    // smeared over two.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    QColor fill = selected_ ? tint : QColor(Qt::white);
    fill.setAlphaF(selected_ ? 0.10f : 0.035f);
    p.fillPath(shape, fill);
    QColor line = selected_ ? tint : QColor(Qt::white);
    line.setAlphaF(selected_ ? 0.7f : 0.08f);
    p.setPen(QPen(line, 1));
    p.drawPath(shape);
    paintKeyboardFocusRing(p, *this, QRectF(rect()).adjusted(1, 1, -1, -1), tint, 11);
    // Centred in the card's height: in a card 80 high the disc starts at (80 - 42) / 2 = 19. The
    // left edge matches the room that keepRoomForCheck() leaves.
    const QRectF avatar(cardPadding, (height() - avatar_) / 2.0, avatar_, avatar_);
    QColor disc = tint;
    disc.setAlphaF(selected_ ? 0.20f : 0.09f);
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    p.drawEllipse(avatar);
    const int glyph = scaledSymbolSide(avatarSymbolPoints, appFontScale(*this));
    p.drawPixmap(avatar.center() - QPointF(glyph / 2.0, glyph / 2.0),
                 symbolIcon(heroSymbol(hero_), tint, glyph, QFont::DemiBold).pixmap(glyph, glyph));
    if (selected_) {
      const int check = checkSide();
      p.drawPixmap(width() - cardPadding - check, (height() - check) / 2,
                   symbolIcon(QStringLiteral("checkmark.circle.fill"), tint, check).pixmap(check, check));
    }
  }

 private:
  int checkSide() const { return scaledSymbolSide(cardCheckPoints, appFontScale(*this)); }
  // The check's room stays kept, so choosing a card never rewraps its words.
  void keepRoomForCheck() {
    // On the left 11 + 42 + 9 = 62 clears the avatar. On the right a check 16 wide needs 11 + 16 +
    // 9 = 36. paintEvent() places the avatar and the check by the same constants, so a change to
    // either has to be made in both places.
    words_->setContentsMargins(cardPadding + avatar_ + cardSpacing, cardPadding, cardPadding + checkSide() + cardSpacing,
                               cardPadding);
  }

  DivaderaHero hero_;
  QVBoxLayout* words_ = nullptr;
  // The disc's side is fixed; the symbol inside it follows the text size.
  static constexpr int avatar_ = 42;
  QLabel* blurb_ = nullptr;
  bool selected_ = false;
};

// The rows of the move guide's three tabs, in the order they are shown. A move added to one of
// these arrays gets its row without further change, as the guide walks the whole array.
constexpr DivaderaMove groundMoves[] = {DivaderaMove::neutral, DivaderaMove::side, DivaderaMove::up, DivaderaMove::down};
constexpr DivaderaMove airMoves[] = {DivaderaMove::neutralAir, DivaderaMove::forwardAir, DivaderaMove::backAir,
                                     DivaderaMove::upAir, DivaderaMove::downAir};
constexpr DivaderaMove specialMoves[] = {DivaderaMove::neutralSpecial, DivaderaMove::sideSpecial,
                                         DivaderaMove::upSpecial, DivaderaMove::downSpecial};

// Looked up as the guide's other texts are, under the workspace's own context.
QString guideText(const char* key) { return QCoreApplication::translate("Orvanta::DivaderaWorkspace", key); }

// The popup holding `content` (its scroll area's widget) as tall as the
// content at its fixed width, up to its screen's height; beyond that the
// content scrolls, as a larger text size can make the help.
void fitPopup(QWidget& content) {
  // A scroll area's widget is a child of its viewport, and the viewport a child of the area, hence
  // the two steps up. While a guide is still being built its parent is the workspace: no scroll
  // area is found and the function returns. So the guides may call it at any time, and openPopup()
  // calls it once the content is in place.
  QWidget* viewport = content.parentWidget();
  auto* scroll = qobject_cast<QScrollArea*>(viewport ? viewport->parentWidget() : nullptr);
  QWidget* popup = content.window();
  if (!scroll || popup == &content) return;
  // Lets the style settle the popup before its frame margins are read.
  popup->ensurePolished();
  const QMargins frame = popup->contentsMargins();
  // Wrapped labels make the height depend on the width, so the height is asked for at the width
  // the content has. Each guide fixes its width when it is created, which makes this answer valid
  // before the popup is shown.
  const int whole = (content.hasHeightForWidth() ? content.heightForWidth(content.width()) : content.sizeHint().height()) +
                    frame.top() + frame.bottom();
  const QScreen* screen = popup->screen();
  // Without a known screen the room equals the content, so nothing scrolls.
  const int room = screen ? screen->availableGeometry().height() : whole;
  // The bar is forced on or off rather than left to appear as needed, because the popup's width
  // must include it exactly. Content 900 high on a screen with 800 free gets a popup 800 high and
  // wider by the bar; content 500 high gets 500 and no bar. The wrapped text therefore keeps its
  // width in both cases.
  scroll->setVerticalScrollBarPolicy(whole > room ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  const int bar = whole > room ? scroll->verticalScrollBar()->sizeHint().width() : 0;
  popup->resize(content.width() + bar + frame.left() + frame.right(), std::min(whole, room));
}

QString fighterCaption(DivaderaHero hero) {
  switch (hero) {
    case DivaderaHero::fox:
      return guideText("Mirror flame counters one close hit; it also absorbs a projectile. Ember rush carries you forward.");
    case DivaderaHero::moth:
      return guideText("Seeking moon tracks a rival. Prism step blinks forward. Gravity bloom pulls rivals toward its center.");
    case DivaderaHero::robot:
      return guideText("Returning fist can strike on its outward path. Magnet mine arms after a short delay and explodes near rivals.");
    case DivaderaHero::golem:
      return guideText("Boulders follow an arc. Root lance travels along platforms. Meteor shell reduces damage; in the air it slams down and releases a shockwave on landing.");
  }
  return {};
}

}  // namespace

// The order matters. The row builders create the widgets that inkControls() and follow() then
// touch without a null check, so both run after the last row. The session is held by reference and
// must outlive the workspace.
DivaderaWorkspace::DivaderaWorkspace(DivaderaSession& session, std::shared_ptr<Clock> clock,
                                     std::shared_ptr<ModuleSceneEnvironment> environment, QWidget* parent)
    : QWidget(parent), session_(session) {
  setObjectName(QStringLiteral("divaderaWorkspace"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(header());
  arena_ = new DivaderaArenaView(session, std::move(clock), std::move(environment), this);
  // The arena alone has a stretch, so it takes the height that the other rows leave.
  column->addWidget(arena_, 1);
  column->addWidget(matchRow());
  column->addWidget(rosterRow());
  legend_ = text({}, 10, QFont::Normal, this);
  legend_->setObjectName(QStringLiteral("divaderaLegend"));
  setWindowTextOpacity(*legend_, secondaryInk);
  legend_->setWordWrap(true);
  column->addWidget(legend_);
  // One slot serves all these signals. follow() reads the whole state instead of the part that
  // changed, so neither the order nor the number of signals matters, and a new property needs just
  // its signal here and its line there.
  for (auto signal : {&DivaderaSession::modeChanged, &DivaderaSession::stageChanged, &DivaderaSession::heroChanged,
                      &DivaderaSession::secondHeroChanged, &DivaderaSession::computersChanged,
                      &DivaderaSession::runningChanged, &DivaderaSession::mutedChanged, &DivaderaSession::readyChanged,
                      &DivaderaSession::peerReadyChanged, &DivaderaSession::revisionChanged,
                      &DivaderaSession::teamChanged})
    connect(&session, signal, this, &DivaderaWorkspace::follow);
  // Before follow(), which draws the sound icon in the button's text colour and so needs that
  // colour settled.
  inkControls();
  follow();
}

QWidget* DivaderaWorkspace::header() {
  auto* row = new QWidget(this);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  // The title art keeps its fixed sizes whatever the text size.
  auto* block = new QWidget(row);
  block->setObjectName(QStringLiteral("divaderaTitleBlock"));
  auto* title = new QVBoxLayout(block);
  title->setContentsMargins(0, 0, 0, 0);
  title->setSpacing(3);
  auto* art = new QHBoxLayout;
  art->setSpacing(8);
  auto* star = new QLabel(block);
  star->setObjectName(QStringLiteral("divaderaTitleStar"));
  hideFromAccessibility(*star);
  star->setPixmap(symbolIcon(QStringLiteral("sparkle"), divaderaAccent(), 24, QFont::Light).pixmap(24, 24));
  art->addWidget(star);
  auto* name = fixedText(QStringLiteral("DIVADERA"), 30, QFont::Black, block, 4, FontDesign::rounded);
  name->setObjectName(QStringLiteral("divaderaTitle"));
  art->addWidget(name);
  auto* arenaWord = fixedText(QStringLiteral("ARENA"), 11, QFont::ExtraBold, block, 3, FontDesign::rounded);
  arenaWord->setObjectName(QStringLiteral("divaderaArenaWord"));
  colour(arenaWord, divaderaAccent());
  // Pushes the small word down a little beside the much larger title.
  arenaWord->setContentsMargins(0, 5, 0, 0);
  art->addWidget(arenaWord);
  art->addStretch(1);
  title->addLayout(art);
  auto* tagline = fixedText(QStringLiteral("Small heroes. Sky-high battles."), 11, QFont::Medium, block, 0.6);
  setWindowTextOpacity(*tagline, secondaryInk);
  title->addWidget(tagline);
  layout->addWidget(block);
  layout->addStretch(1);
  const auto button = [&](const QString& label, const QString& symbol) {
    auto* b = new QPushButton(label, row);
    // No icon is set here: the symbol's name is kept as a property, and inkControls() draws the
    // icon from it now and after each palette change.
    b->setProperty(headerSymbolProperty, symbol);
    // The label without its spaces completes the object name, so "How to play" becomes
    // "divaderaHowtoplay". Rewording a label therefore renames its button for whatever looks it up
    // or styles it by name.
    b->setObjectName(QStringLiteral("divadera") + QString(label).remove(QLatin1Char(' ')));
    b->setToolTip(label);
    b->setAccessibleName(label);
    layout->addWidget(b, 0, Qt::AlignVCenter);
    return b;
  };
  auto* moves = button(QStringLiteral("Moves"), QStringLiteral("bolt.shield"));
  // The guide is created on the click and handed over at once; openPopup() takes charge of it, and
  // closing the popup deletes it.
  connect(moves, &QPushButton::clicked, this, [this, moves] { openPopup(moveGuide(), moves); });
  auto* help = button(QStringLiteral("How to play"), QStringLiteral("questionmark.circle"));
  connect(help, &QPushButton::clicked, this, [this, help] { openPopup(howToPlay(), help); });
  auto* invite = button(QStringLiteral("Invite a friend"), QStringLiteral("person.2"));
  connect(invite, &QPushButton::clicked, this, [this, invite] {
    session_.stop();
    openPopup(inviteView(), invite);
  });
  sound_ = new QToolButton(row);
  sound_->setObjectName(QStringLiteral("divaderaSound"));
  sound_->setToolTip(QStringLiteral("Toggle game sound"));
  sound_->setAccessibleName(sound_->toolTip());
  // Changes the session and leaves the icon alone: mutedChanged leads to follow(), which draws the
  // new one.
  connect(sound_, &QToolButton::clicked, this, [this] { session_.setMuted(!session_.muted()); });
  layout->addWidget(sound_);
  return row;
}

// Holds two sets of controls in one row: the status and Leave for an online duel, and Play, the
// mode and the computers otherwise. follow() shows one set and hides the other; the stage picker
// belongs to both.
QWidget* DivaderaWorkspace::matchRow() {
  auto* row = new QWidget(this);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  auto* stageLabel = text(QStringLiteral("Stage"), 10, QFont::Normal, row);
  layout->addWidget(stageLabel);
  stage_ = new QComboBox(row);
  stage_->setAccessibleName(stageLabel->text());
  stageLabel->setBuddy(stage_);
  keepWheelForScrolling(stage_);
  stage_->setObjectName(QStringLiteral("divaderaStage"));
  stage_->setMaximumWidth(245);
  // Items are added in the order of allDivaderaStages, since the handler below uses the item's
  // index to look up the stage in that array.
  for (DivaderaStage stage : Arena::allDivaderaStages) stage_->addItem(stageTitle(stage));
  // activated comes from the user's choice and not from setCurrentIndex(). That lets follow() set
  // the index without starting a match. With currentIndexChanged each such update would come back
  // as a choice. The mode and second hero pickers rely on the same difference.
  connect(stage_, &QComboBox::activated, this, [this](int index) {
    session_.setStage(Arena::allDivaderaStages[std::size_t(index)]);
    // The stage is set first so that the new match begins on it.
    session_.newMatch();
  });
  layout->addWidget(stage_);
  status_ = text({}, 10, QFont::Normal, row);
  status_->setObjectName(QStringLiteral("divaderaOnlineStatus"));
  colour(status_, divaderaAccent());
  // A relay's long line wraps inside the row rather than widening it, and
  // with it the whole arena, past its window.
  status_->setWordWrap(true);
  // The text's own width is ignored, so the label takes what its stretch gives it and wraps within
  // that.
  status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  layout->addWidget(status_, 1);
  leave_ = new QPushButton(QStringLiteral("Leave"), row);
  connect(leave_, &QPushButton::clicked, this, [this] { session_.leaveOnline(); });
  layout->addWidget(leave_);
  playLabel_ = text(QStringLiteral("Play"), 10, QFont::Normal, row);
  layout->addWidget(playLabel_);
  mode_ = new QComboBox(row);
  keepWheelForScrolling(mode_);
  mode_->setObjectName(QStringLiteral("divaderaMode"));
  mode_->setAccessibleName(playLabel_->text());
  playLabel_->setBuddy(mode_);
  mode_->setMaximumWidth(210);
  mode_->addItem(QStringLiteral("Solo"));
  mode_->addItem(QStringLiteral("Local versus"));
  connect(mode_, &QComboBox::activated, this, [this](int index) {
    // Item 0 is Solo and item 1 Local versus. Online play has no item here: it is entered through
    // the invitation popup, and this picker is hidden meanwhile.
    session_.choose(index == 0 ? DivaderaMode::computer : DivaderaMode::local);
  });
  layout->addWidget(mode_);
  computers_ = new QSpinBox(row);
  keepWheelForScrolling(computers_);
  computers_->setObjectName(QStringLiteral("divaderaComputers"));
  computers_->setPrefix(QStringLiteral("CPU: "));
  computers_->setAccessibleName(QStringLiteral("Computer fighters"));
  computers_->setFixedWidth(100);
  inkStepperArrows();
  connect(computers_, &QSpinBox::valueChanged, this, [this](int value) {
    // Unlike the pickers' activated, valueChanged also fires when code changes the number.
    // follow() does so through setRange() and setValue(), and without this check a mere refresh
    // would write back to the session and start a new match.
    if (following_) return;
    session_.setComputers(value);
    session_.newMatch();
  });
  layout->addWidget(computers_);
  layout->addStretch(1);
  // Has no text yet; follow() names it "Pause" or "New match" and decides whether it shows.
  end_ = new QPushButton(row);
  end_->setObjectName(QStringLiteral("divaderaEndButton"));
  connect(end_, &QPushButton::clicked, this, [this] {
    // Asks the session rather than the button's text, so the action fits the state at the moment
    // of the click.
    if (session_.running()) {
      session_.stop();
    } else {
      session_.newMatch();
    }
  });
  layout->addWidget(end_);
  for (QWidget* control : std::initializer_list<QWidget*>{stage_, leave_, mode_, computers_, end_})
    setSmallControlSize(*control);
  return row;
}

QWidget* DivaderaWorkspace::rosterRow() {
  auto* row = new QWidget(this);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  for (int i = 0; i < 4; ++i) {
    // The index is captured by value, as the loop's variable is gone when the card is clicked. It
    // picks the hero here, in chooseFighter() and in follow(), so the three stay in step through
    // allDivaderaHeroes.
    fighters_[i] = new FighterCard(Arena::allDivaderaHeroes[std::size_t(i)], [this, i] { chooseFighter(i); }, row);
    layout->addWidget(fighters_[i], 1);
  }
  layout->addLayout(secondPicker(row));
  return row;
}

QLayout* DivaderaWorkspace::secondPicker(QWidget* parent) {
  auto* picker = new QHBoxLayout;
  picker->setSpacing(8);
  secondLabel_ = text(QStringLiteral("Rival"), 10, QFont::Normal, parent);
  secondLabel_->setObjectName(QStringLiteral("divaderaSecondLabel"));
  picker->addWidget(secondLabel_);
  second_ = new QComboBox(parent);
  keepWheelForScrolling(second_);
  second_->setObjectName(QStringLiteral("divaderaSecond"));
  second_->setFixedWidth(140);
  // The same order as allDivaderaHeroes, because the handler below turns the index back into a
  // hero through that array.
  for (DivaderaHero hero : Arena::allDivaderaHeroes) second_->addItem(heroName(hero));
  connect(second_, &QComboBox::activated, this, [this](int index) {
    session_.setSecondHero(Arena::allDivaderaHeroes[std::size_t(index)]);
    session_.newMatch();
  });
  picker->addWidget(second_);
  return picker;
}

// For a host or an offline player the choice starts a new match at once. A guest does not start
// one: if the guest had already said ready, that is toggled, so readiness given with the former
// fighter does not carry over to the new one. A guest who was not ready just changes hero.
void DivaderaWorkspace::chooseFighter(int index) {
  session_.setHero(Arena::allDivaderaHeroes[std::size_t(index)]);
  if (!session_.isGuest()) {
    session_.newMatch();
  } else if (session_.ready()) {
    session_.toggleReady();
  }
}

void DivaderaWorkspace::follow() {
  // Set for the whole pass and cleared on the last line. An early return added in between would
  // leave it set, and the computers' stepper would then ignore the user.
  following_ = true;
  const bool online = session_.mode() == DivaderaMode::online;
  const bool running = session_.running();
  const bool editable = session_.canStart();
  // Uses the enum's value as the item's index, which is right as long as the enum and
  // allDivaderaStages have the same order. The second hero's picker below depends on the same
  // match.
  stage_->setCurrentIndex(static_cast<int>(session_.stage()));
  stage_->setEnabled(editable);
  status_->setVisible(online);
  leave_->setVisible(online);
  if (online) {
    // The cases are tried in order: without a room the relay's text is shown, a host reads about
    // the friend's readiness, and a guest about their own.
    const auto& team = session_.team();
    // Without a room connection there is no friend to wait for: the relay's
    // own line says how the session stands or why it ended.
    status_->setText(!team.hasRoom()   ? QString::fromStdString(team.statusText())
                     : team.isHost()   ? (session_.peerReady() ? tr("Friend ready") : tr("Waiting for friend to ready"))
                     : session_.ready() ? tr("Ready")
                                        : tr("Online duel"));
  }
  playLabel_->setVisible(!online);
  mode_->setVisible(!online);
  computers_->setVisible(!online);
  if (!online) {
    mode_->setCurrentIndex(session_.mode() == DivaderaMode::local ? 1 : 0);
    mode_->setEnabled(!running);
    const bool local = session_.mode() == DivaderaMode::local;
    // The limits keep two to four fighters in a match: one player with 1 to 3 computers, or two
    // players with 0 to 2. The range must come before the value, because setValue() cuts to the
    // range in force: going from local to solo with 3 computers, the old upper limit would give 2.
    computers_->setRange(local ? 0 : 1, local ? 2 : 3);
    computers_->setValue(session_.computers());
    computers_->setEnabled(!running);
  }
  // A new match is offered once some of a match has been played and the session may start one.
  // Before the first match the elapsed time is 0 and the button stays hidden.
  const bool replay = !running && session_.engine().elapsed > 0 && editable;
  end_->setVisible(running || replay);
  end_->setText(running ? QStringLiteral("Pause") : QStringLiteral("New match"));
  for (int i = 0; i < 4; ++i) {
    // The cast holds because rosterRow() fills all four places with FighterCard objects; another
    // kind of widget there would make it undefined.
    auto* card = static_cast<FighterCard*>(fighters_[i]);
    card->setSelected(session_.hero() == Arena::allDivaderaHeroes[std::size_t(i)]);
    card->setEnabled(!running);
  }
  secondLabel_->setVisible(!online);
  secondLabel_->setText(session_.mode() == DivaderaMode::local ? QStringLiteral("P2") : QStringLiteral("Rival"));
  second_->setVisible(!online);
  second_->setCurrentIndex(static_cast<int>(session_.secondHero()));
  second_->setEnabled(!running);
  // The picker serves as "P2" or "Rival" depending on the mode, so its spoken name is taken from
  // the label again after the label has changed.
  second_->setAccessibleName(secondLabel_->text());
  legend_->setText(session_.mode() == DivaderaMode::local
                       ? QStringLiteral("P1 WASD aim · Space jump · J strike · K special   |   P2 arrows aim · / jump · N "
                                        "strike · M special · , shield · . roll")
                       : QStringLiteral("WASD move / aim · Space jump · J strike · K special · L shield · R roll · P pause"));
  sound_->setIcon(symbolIcon(session_.muted() ? QStringLiteral("speaker.slash.fill") : QStringLiteral("speaker.wave.2.fill"),
                             sound_->palette().color(QPalette::ButtonText), 16));
  following_ = false;
}

// Puts `content` in a scrolling popup under `anchor`, its right edge in line with the anchor's.
// The steps depend on each other: popup_ is set first because inkPopup() works on it, the content
// goes in before inking because its labels are found as children, and the size is settled before
// the position, which is computed from it.
void DivaderaWorkspace::openPopup(QWidget* content, QWidget* anchor) {
  auto* popup = new PopupPlate(this);
  // Closing deletes the popup and the content inside it. The guides connect to the session with
  // their own box as context, so those connections end at the same moment and no signal reaches a
  // deleted label.
  popup->setAttribute(Qt::WA_DeleteOnClose);
  popup->setObjectName(QStringLiteral("divaderaPopup"));
  popup_ = popup;
  // A window of its own: its controls take the workspace's text size here.
  popup->setFont(font());
  auto* layout = new QVBoxLayout(popup);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(popup);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidgetResizable(true);
  // Hands the content to the scroll area, which becomes its owner in place of the workspace. From
  // here on fitPopup() can find the popup from the content.
  scroll->setWidget(content);
  makeSeeThrough(*scroll);
  layout->addWidget(scroll);
  inkPopup();
  fitPopup(*content);
  // Kept inside the screen that shows the anchor.
  QPoint at = anchor->mapToGlobal(QPoint(anchor->width() - popup->width(), anchor->height() + 4));
  if (const QScreen* screen = anchor->screen()) {
    const QRect area = screen->availableGeometry();
    // The inner maximum keeps the upper bound from falling below the lower one, which std::clamp
    // does not allow. On a screen from 0 to 299 a popup 370 wide would give an upper bound of -71;
    // it becomes 0, and the popup starts at the left edge.
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - popup->width())));
    at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - popup->height())));
  }
  popup->move(at);
  popup->show();
}

// Runs when a popup opens, when the workspace's palette changes and whenever the move guide
// rebuilds its rows, as new labels arrive without their ink. It starts from the marks and the
// palette of the moment, so repeating it is harmless.
void DivaderaWorkspace::inkPopup() {
  if (!popup_) return;
  // The desktop's palette in the appearance the workspace's own ink shows:
  // light ink on the dark appearance (and on Rado Redozuz's night), dark on
  // the light one.
  const bool dark = palette().color(QPalette::WindowText).lightnessF() > 0.5;
  const auto& desktop = DesktopDashboardPalette::forDarkAppearance(dark);
  const QColor ink = desktop.ink;
  QPalette colours = popup_->palette();
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    colours.setColor(role, ink);
    // Must follow the line above, which writes the colour into all groups, Disabled included. In
    // the other order the fainter ink would be overwritten.
    colours.setColor(QPalette::Disabled, role, inkOver(desktop.surface, ink, 0.4));
  }
  colours.setColor(QPalette::Window, desktop.surface);
  colours.setColor(QPalette::Base, inkOver(desktop.surface, ink, 0.04));
  colours.setColor(QPalette::Button, inkOver(desktop.surface, ink, 0.1));
  colours.setColor(QPalette::PlaceholderText, withAlpha(ink, 0.45));
  popup_->setPalette(colours);
  for (auto* label : popup_->findChildren<QLabel*>()) {
    const QVariant marked = label->property(popupInkProperty);
    // A label without a mark has no such property and counts as primary, so plain body text needs
    // no call to inked().
    const auto kind = marked.isValid() ? static_cast<PopupInk>(marked.toInt()) : PopupInk::primary;
    colour(label, kind == PopupInk::accent      ? divaderaAccent()
                  : kind == PopupInk::secondary ? withAlpha(ink, secondaryInk)
                                                : ink);
  }
  // The move rows on the quaternary fill: the ink, faint.
  for (auto* row : popup_->findChildren<QFrame*>(QStringLiteral("divaderaMoveRow")))
    paintRoundedBackground(*row, withAlpha(ink, 0.07), 8);
}

void DivaderaWorkspace::inkControls() {
  // The default buttons, pickers and steppers of the scheme the
  // workspace's own ink shows: dark faces under light ink, light ones under
  // dark ink; the header's symbols take their text colour.
  takeDesktopControlsLookInside(*this, palette().color(QPalette::WindowText).lightnessF() > 0.5);
  for (auto* button : findChildren<QPushButton*>()) {
    // Buttons without the property give an empty string and are passed over. That covers Leave and
    // the match button, and also the buttons of an open popup, which the search finds because the
    // popup is a child of the workspace.
    const QString symbol = button->property(headerSymbolProperty).toString();
    if (symbol.isEmpty()) continue;
    button->setIcon(symbolIcon(symbol, button->palette().color(QPalette::ButtonText), 16));
  }
}

void DivaderaWorkspace::inkStepperArrows() {
  // The style draws a stepper's arrows in the window text, which here is
  // the panel's ink (white in the dark appearance) over the button face:
  // they take the face's own text colour instead, as the pickers' arrows do.
  QPalette colours = computers_->palette();
  // Group by group, since the palette can hold a different button text for each. Copying one
  // colour to all would make the arrows of a disabled stepper look enabled.
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    colours.setColor(group, QPalette::WindowText, palette().color(group, QPalette::ButtonText));
  computers_->setPalette(colours);
}

void DivaderaWorkspace::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // An open popup takes the workspace's new appearance, the stepper's arrows too.
  if (event->type() == QEvent::PaletteChange) {
    inkPopup();
    inkStepperArrows();
    inkControls();
  }
  // A combo box forgets its least size only when its style changes, not its
  // font: told so, it measures itself anew at the new text size.
  if (event->type() == QEvent::FontChange) {
    // These four take their width or height from the font, and follow() does not size them, so
    // nothing else in this file would correct them.
    for (QWidget* box : std::initializer_list<QWidget*>{stage_, mode_, second_, computers_}) remeasureAtNewFont(*box);
  }
}

// Builds the guide once and lets the local `show` refill it. `show` runs for the first filling, on
// a click on a tab and when the session's hero changes. The chosen tab lives in moveTab_, a member
// of the workspace, so the guide opens again on the tab last seen.
QWidget* DivaderaWorkspace::moveGuide() {
  auto* box = new QWidget(this);
  box->setFixedWidth(370);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(12);
  auto* title = text({}, divaderaTitle2Points, QFont::Bold, box);
  title->setObjectName(QStringLiteral("divaderaMovesTitle"));
  column->addWidget(title);
  auto* intro = inked(text(tr("Hold a direction, then press the attack button. Space jumps. Up + special recovers; "
                              "down + strike spikes while airborne."),
                           divaderaCaptionPoints, QFont::Normal, box),
                      PopupInk::secondary);
  intro->setWordWrap(true);
  column->addWidget(intro);
  // The segmented picker: one widget, so assistive tools name its choice.
  auto* picker = new QWidget(box);
  picker->setObjectName(QStringLiteral("divaderaMoveType"));
  picker->setAccessibleName(tr("Move type"));
  auto* tabs = new QHBoxLayout(picker);
  tabs->setContentsMargins(0, 0, 0, 0);
  // A button group is exclusive by default, so checking one tab releases the other. The ids given
  // below are the tab numbers that `show` receives.
  auto* group = new QButtonGroup(box);
  auto* rows = new QVBoxLayout;
  rows->setSpacing(6);
  auto* caption = inked(text({}, divaderaCaptionPoints, QFont::Normal, box), PopupInk::secondary);
  caption->setWordWrap(true);
  auto* fighter = inked(text({}, divaderaCaptionPoints, QFont::Normal, box), PopupInk::secondary);
  fighter->setObjectName(QStringLiteral("divaderaFighterCaption"));
  fighter->setWordWrap(true);
  // The session's hero now: a choice in the roster while the guide is open changes it.
  const auto show = [this, rows, caption, title, fighter, box](int tab) {
    const DivaderaHero hero = session_.hero();
    title->setText(tr("%1 · Moves").arg(heroName(hero)));
    fighter->setText(fighterCaption(hero));
    moveTab_ = tab;
    // takeAt() removes the item from the layout but deletes neither it nor its widget, which still
    // belongs to the box. Without both deletes the old rows would stay visible beneath the new
    // ones. Deleting at once is possible because `show` is called from the tabs or the session and
    // not from a row.
    while (auto* item = rows->takeAt(0)) {
      delete item->widget();
      delete item;
    }
    // Spans give the three arrays one type despite their lengths of 4, 5 and 4.
    const std::span<const DivaderaMove> moves = tab == 0 ? std::span<const DivaderaMove>(groundMoves)
                                                : tab == 1 ? std::span<const DivaderaMove>(airMoves)
                                                           : std::span<const DivaderaMove>(specialMoves);
    for (DivaderaMove move : moves) {
      auto* row = new QFrame(box);
      row->setObjectName(QStringLiteral("divaderaMoveRow"));
      auto* line = new QHBoxLayout(row);
      line->setContentsMargins(8, 8, 8, 8);
      // translate() needs a terminated C string, which the temporary std::string provides; it
      // lives until the end of the full expression, long enough for the call.
      auto* label = text(QCoreApplication::translate("DivaderaMoves", std::string(Arena::label(move)).c_str()),
                         divaderaCaptionPoints, QFont::Bold, row);
      label->setFixedWidth(85);
      // A larger text size wraps a long label inside its 85 points.
      label->setWordWrap(true);
      line->addWidget(label);
      // The lookup takes the hero, so the same move can carry a different name for each fighter,
      // while the label on the left depends on the move alone.
      const auto& spec = Arena::DivaderaMoveSpec::lookup(move, false, hero);
      // Decides both the key shown and the ink: specials read "K · " and are marked for the
      // accent, other moves read "J · " in the plain ink.
      const bool special = Arena::isSpecial(move);
      auto* name = text((special ? QStringLiteral("K · ") : QStringLiteral("J · ")) +
                            QCoreApplication::translate("DivaderaMoves", std::string(spec.name).c_str()),
                        divaderaCalloutPoints, QFont::Normal, row);
      name->setWordWrap(true);
      if (special) inked(name, PopupInk::accent);
      line->addWidget(name, 1);
      rows->addWidget(row);
      // Shown now, not after the popup has measured itself without it.
      row->show();
    }
    caption->setText(tab == 1 ? tr("Aim toward your facing for forward air, or behind you for back air. Drifting "
                                   "does not turn you around in the air. Neutral air hits on both sides; up air "
                                   "juggles and down air spikes. Landing ends the attack with a brief recovery.")
                              : tr("Hold S to crouch; S + J attacks low. W + J attacks overhead. Down + Space drops "
                                   "through raised platforms. Specials work on the ground and in the air."));
    // The new labels need their ink, then the box its new height, then the popup a new size from
    // the box. During the first filling the box is not in a popup yet, so fitPopup() returns, and
    // openPopup() does this work afterwards.
    inkPopup();
    box->adjustSize();
    fitPopup(*box);
  };
  const QString names[] = {tr("Ground"), tr("Air"), tr("Specials")};
  for (int i = 0; i < 3; ++i) {
    auto* b = new QPushButton(names[i], picker);
    b->setCheckable(true);
    // Done before the group is connected. idClicked answers clicks alone in either case, so
    // restoring the last tab fills nothing, and `show` is called explicitly below.
    b->setChecked(i == moveTab_);
    group->addButton(b, i);
    tabs->addWidget(b);
  }
  connect(group, &QButtonGroup::idClicked, box, show);
  column->addWidget(picker);
  column->addLayout(rows);
  column->addWidget(caption);
  column->addWidget(fighter);
  // Called after the rows' layout has joined the column, so that the first rows count in the box's
  // height.
  show(moveTab_);
  // The box is the context, so this ends when the popup closes. moveTab_ is read when the signal
  // comes, which keeps the tab the user is on.
  connect(&session_, &DivaderaSession::heroChanged, box, [this, show] { show(moveTab_); });
  return box;
}

// Fixed text that follows no signal. At a width of 390 with margins of 22 the paragraphs wrap at
// 346; a larger text size therefore adds height, and fitPopup() lets the popup scroll once the
// screen is full.
QWidget* DivaderaWorkspace::howToPlay() {
  auto* box = new QWidget(this);
  box->setFixedWidth(390);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(22, 22, 22, 22);
  column->setSpacing(12);
  column->addWidget(text(tr("A little courage. A little air control."), divaderaHeadlinePoints, QFont::Bold, box));
  const QString paragraphs[] = {
      tr("Damage makes you fly farther. Everyone starts with three stocks. Crossing the glowing side "
         "boundaries or falling into the abyss costs a stock. The last fighter wins; at three minutes, stocks "
         "then lowest damage decide."),
      tr("Space jumps; tap again for a double jump. Release Space early for a short hop. A brief jump buffer "
         "and edge grace help timed inputs; tap down while descending to fast fall. WASD aims your attacks: "
         "neutral, side, up or down. W + K is your rising recovery, available once per airtime. Hold S to "
         "crouch; S + Space drops through upper platforms."),
      tr("J has separate ground and aerial attacks. S + J is a crouching low strike; W + J is an upward "
         "strike. In the air, J becomes neutral, forward, back, up or down air. Down air spikes. K performs "
         "directional specials. Open Moves to see your fighter\u2019s complete moveset. Hold L to shield, or "
         "R to roll. Shields can break."),
      tr("Walk over items: gold stars give one projectile, violet crystals give one heavy hammer swing, and "
         "pink crystals heal 30%. Use J for held items."),
      tr("Local player two: arrows move and aim, slash jumps, N strikes, M uses specials, comma shields and "
         "period rolls. Online guests use the player-one controls."),
  };
  for (const QString& paragraph : paragraphs) {
    auto* label = text(paragraph, divaderaCalloutPoints, QFont::Normal, box);
    label->setWordWrap(true);
    column->addWidget(label);
  }
  return box;
}

// Creates the controls for all stages of an invitation at once, and the local `follow` shows those
// that fit the relay's state. The buttons call the session and change no widget themselves; what
// comes of the call shows when teamChanged or modeChanged arrives.
QWidget* DivaderaWorkspace::inviteView() {
  auto* box = new QWidget(this);
  box->setObjectName(QStringLiteral("divaderaInvite"));
  box->setFixedWidth(340);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(22, 22, 22, 22);
  column->setSpacing(12);
  column->addWidget(text(tr("A duel across the sky"), divaderaHeadlinePoints, QFont::Bold, box));
  auto* about = inked(text(tr("Private two-player matches use Orvanta\u2019s existing game relay. Only fighter choices, "
                              "controls and match state are shared. Both players need this Divadera Arena build. "
                              "Invitations expire after two hours."),
                           divaderaCaptionPoints, QFont::Normal, box),
                      PopupInk::secondary);
  about->setWordWrap(true);
  column->addWidget(about);
  auto* status = text({}, divaderaCaptionPoints, QFont::Normal, box);
  status->setObjectName(QStringLiteral("divaderaInviteStatus"));
  status->setWordWrap(true);
  column->addWidget(status);
  auto* create = new QPushButton(tr("Create invitation"), box);
  auto* field = new QLineEdit(box);
  field->setPlaceholderText(tr("Paste a Divadera Arena invitation"));
  auto* join = new QPushButton(tr("Join duel"), box);
  auto* copy = new QPushButton(tr("Copy invitation"), box);
  auto* guidance = text(tr("Send the link privately. Your friend chooses a fighter and clicks Ready; you click "
                           "Start battle."),
                        divaderaCaptionPoints, QFont::Normal, box);
  guidance->setWordWrap(true);
  auto* leave = new QPushButton(tr("Leave room"), box);
  for (QWidget* w : std::initializer_list<QWidget*>{create, field, join, copy, guidance, leave}) column->addWidget(w);
  connect(create, &QPushButton::clicked, box, [this] { session_.host(); });
  connect(join, &QPushButton::clicked, box, [this, field] { session_.join(field->text()); });
  connect(copy, &QPushButton::clicked, box, [this] {
    // The link is optional and is asked for at the click. If it has gone by then, the clipboard
    // keeps what it held.
    if (auto link = session_.team().invitationLink())
      QGuiApplication::clipboard()->setText(QString::fromStdString(*link), QClipboard::Clipboard);
  });
  connect(leave, &QPushButton::clicked, box, [this] { session_.leaveOnline(); });
  // Separate from the member function of the same name, which it hides in this scope: that one
  // refreshes the workspace, this one the popup. Both listen to teamChanged.
  const auto follow = [this, status, create, field, join, copy, guidance, leave, box] {
    const auto& team = session_.team();
    status->setText(QString::fromStdString(team.statusText()));
    // The relay's room connection decides: none, one with the host's link,
    // or one without (a guest, or a host the relay has not let in yet).
    const bool room = team.hasRoom();
    const bool hosting = room && team.invitationLink().has_value();
    // Three outcomes. Without a room there are Create, the field and Join; a host with a link sees
    // Copy, the guidance and Leave; in a room without a link Leave alone remains.
    create->setVisible(!room);
    field->setVisible(!room);
    join->setVisible(!room);
    // Depends on the field's text as well as the relay, which is why textChanged is connected to
    // this function too.
    join->setEnabled(!field->text().isEmpty() && !team.isBusy());
    copy->setVisible(hosting);
    guidance->setVisible(hosting);
    leave->setVisible(room);
    // Hidden widgets give up their place in the column, so the height changes with the state. The
    // box must shrink or grow before the popup is fitted around it.
    box->adjustSize();
    fitPopup(*box);
  };
  connect(field, &QLineEdit::textChanged, box, follow);
  connect(&session_, &DivaderaSession::teamChanged, box, follow);
  connect(&session_, &DivaderaSession::modeChanged, box, follow);
  // Settles what is visible before openPopup() measures the box; otherwise the popup would open
  // with room for all the controls.
  follow();
  return box;
}

void DivaderaWorkspace::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Stopping comes with being hidden, whichever way the workspace leaves the screen, so whoever
  // hides it need not stop the match first.
  session_.stop();
}

}  // namespace Orvanta
