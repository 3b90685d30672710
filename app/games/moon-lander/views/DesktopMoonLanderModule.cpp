#include "app/games/moon-lander/views/DesktopMoonLanderModule.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <numbers>
#include <utility>
#include <vector>

#include "app/created-modules/programs/views/ModuleSceneKeys.h"
#include "app/games/moon-lander/flight/LanderFlight.h"
#include "app/games/moon-lander/session/LanderGameSession.h"
#include "app/games/moon-lander/views/LanderSceneView.h"
#include "app/games/moon-lander/views/MoonLanderViews.h"
#include "app/kit/controls/AccessibleValue.h"
#include "app/kit/controls/HandPlacedWidget.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/module-views/DesktopModuleTitle.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

constexpr double fullTank = 45;

void setWindowTextColour(QWidget& widget, const QColor& colour) {
  QPalette colours = widget.palette();
  colours.setColor(QPalette::WindowText, colour);
  widget.setPalette(colours);
}

QString text(std::string_view view) { return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size())); }

QString environmentName(LanderEnvironment environment) {
  QString name = text(rawValue(environment));
  name[0] = name[0].toUpper();
  return name;
}

QString environmentSymbol(LanderEnvironment environment) {
  switch (environment) {
    case LanderEnvironment::moon: return QStringLiteral("moon");
    case LanderEnvironment::earth: return QStringLiteral("globe.americas");
    case LanderEnvironment::mars: return QStringLiteral("circle.dotted");
  }
  return QStringLiteral("moon");
}

// Above the vehicle's position, metres: where the altitude is measured from.
double referenceHeight(LanderVehicle vehicle) {
  switch (vehicle) {
    case LanderVehicle::lunar: return 3;
    case LanderVehicle::starship: return 37;
    case LanderVehicle::ship: return 26;
  }
  return 3;
}

QString instructionText(LanderVehicle vehicle, LanderEnvironment environment) {
  switch (vehicle) {
    case LanderVehicle::lunar: return QStringLiteral("Guide the lunar module onto the terrain.");
    case LanderVehicle::starship: return QStringLiteral("Guide the booster into the catch arms.");
    case LanderVehicle::ship:
      return environment == LanderEnvironment::earth
                 ? QStringLiteral("Belly-flop, tilt upright, then brake for touchdown.")
                 : QStringLiteral("Guide the upright ship to a powered surface landing.");
  }
  return {};
}

// A capsule filled to the tank's fraction.
class FuelGauge : public QWidget {
 public:
  explicit FuelGauge(QWidget* parent) : QWidget(parent) {
    setFixedHeight(3);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setObjectName(QStringLiteral("landerFuelGauge"));
    setAccessibleName(QStringLiteral("Fuel"));
    markGivesAccessibleValue(*this);
  }
  void setFuel(double fuel) {
    const double fraction = std::clamp(fuel / fullTank, 0.0, 1.0);
    // The whole percent, past 100 for a tank fuller than the lander's own.
    setAccessibleValue(*this, QCoreApplication::translate("FuelGauge", "%1 percent")
                                  .arg(static_cast<int>(fuel * 100 / fullTank)));
    if (fraction == fraction_) return;
    fraction_ = fraction;
    update();
  }
  void setInk(QColor ink) { ink_ = ink; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor track = ink_;
    track.setAlphaF(0.12f);
    painter.setBrush(track);
    painter.drawRoundedRect(rect(), 1.5, 1.5);
    QColor fill = ink_;
    fill.setAlphaF(0.65f);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(0, 0, width() * fraction_, height()), 1.5, 1.5);
  }

 private:
  double fraction_ = -1;
  QColor ink_ = Qt::white;
};

// A press-and-hold control: the press and every move while held (also off
// the button) report true, the release false. It never takes the keys.
class HoldButton : public QWidget {
 public:
  // `label` is the text shown, in the panel's `font`, 7 above and below it.
  HoldButton(const QString& label, const QString& help, QColor ink, std::function<void(bool)> action,
             const QFont& font, QWidget* parent)
      : QWidget(parent), label_(label), ink_(ink), action_(std::move(action)) {
    setObjectName(QStringLiteral("landerHold"));
    setProperty("label", label_);
    setToolTip(help);
    setAccessibleName(help);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(font);
    setFixedHeight(fontMetrics().height() + 14);
  }
  QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(label_) + 12, fontMetrics().height() + 14}; }
  void setInk(const QColor& ink) {
    if (ink_ == ink) return;
    ink_ = ink;
    update();
  }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor fill = ink_;
    fill.setAlphaF(held_ ? 0.2f : 0.08f);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 5, 5);
    QColor text = ink_;
    if (!isEnabled()) text.setAlphaF(0.35f);
    painter.setPen(text);
    painter.drawText(rect(), Qt::AlignCenter, label_);
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    setHeld(true);
  }
  void mouseMoveEvent(QMouseEvent*) override {
    if (held_) action_(true);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && held_) setHeld(false);
  }
  // Disabled or hidden while held (a crash, a pause): the release still comes.
  void changeEvent(QEvent* event) override {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && !isEnabled() && held_) setHeld(false);
    if (event->type() == QEvent::FontChange) setFixedHeight(fontMetrics().height() + 14);
  }
  void hideEvent(QHideEvent* event) override {
    QWidget::hideEvent(event);
    if (held_) setHeld(false);
  }

 private:
  void setHeld(bool held) {
    held_ = held;
    update();
    action_(held);
  }

  QString label_;
  QColor ink_;
  std::function<void(bool)> action_;
  bool held_ = false;
};

// A button of the card's rows: its symbol is as tall as its font's capitals
// and small letters allow (the text size changes it in place); one without a
// title is as wide as its symbol and padding.
class RowButton final : public HoverButton {
 public:
  using HoverButton::HoverButton;

  void fitSymbol() {
    const QFontMetrics metrics(font());
    setSymbolSize(std::max(8, qRound(metrics.ascent() * 0.95)));
    if (text().isEmpty()) setFixedWidth(sizeHint().width());
  }

 protected:
  void changeEvent(QEvent* event) override {
    HoverButton::changeEvent(event);
    if (event->type() == QEvent::FontChange) fitSymbol();
  }
};

// A wrapped line that remembers its heights for the widths asked: each
// readout's change lays the card out again, which asks at a few widths,
// and a wrapped label would shape its unchanged text anew every frame.
class WrappedLine : public QLabel {
 public:
  explicit WrappedLine(QWidget* parent) : QLabel(parent) {
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
  }

  int heightForWidth(int width) const override {
    if (text() != measuredText_ || font() != measuredFont_) {
      heights_.clear();
      measuredText_ = text();
      measuredFont_ = font();
    }
    for (const auto& [measured, height] : heights_)
      if (measured == width) return height;
    // A card resized by hand asks at ever new widths: keep the last few.
    if (heights_.size() == 8) heights_.erase(heights_.begin());
    return heights_.emplace_back(width, QLabel::heightForWidth(width)).second;
  }

 private:
  mutable std::vector<std::pair<int, int>> heights_;
  mutable QString measuredText_;
  mutable QFont measuredFont_;
};

// A wrapped caption that asks for the lines it needs at its width: a stack
// sizes the card by its size hint, which asks no height for a width. Its
// hints say so rather than a minimum height: a label measures no lower
// than its minimum, so one set at a passing narrow width would stay.
class WrappedCaption : public WrappedLine {
 public:
  explicit WrappedCaption(QWidget* parent) : WrappedLine(parent) {}

  QSize sizeHint() const override { return atItsWidth(WrappedLine::sizeHint()); }
  QSize minimumSizeHint() const override { return atItsWidth(WrappedLine::minimumSizeHint()); }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    WrappedLine::resizeEvent(event);
    if (event->size().width() != event->oldSize().width()) updateGeometry();
  }

 private:
  QSize atItsWidth(QSize hint) const {
    if (const int needed = width() > 0 ? heightForWidth(width()) : 0; needed > 0) hint.setHeight(needed);
    return hint;
  }
};

// A caption that gives the card the keys when clicked.
class KeyHint : public WrappedCaption {
 public:
  KeyHint(QWidget* card, QWidget* parent) : WrappedCaption(parent), card_(card) {}

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) card_->setFocus(Qt::MouseFocusReason);
  }

 private:
  QWidget* card_;
};

// The camera row: its caption, then its buttons, on one line while the
// buttons fit whole beside the caption's longest word (the caption folds
// first). Where they do not, at a large text size in a narrow card, the
// caption takes a line of its own and the buttons the lines below it, in
// order, each at its own size, so none is cut while the card has room.
class CameraRow : public HandPlacedWidget {
 public:
  CameraRow(QLabel* caption, std::vector<QWidget*> buttons, int spacing, QWidget* parent)
      : HandPlacedWidget(parent), caption_(caption), buttons_(std::move(buttons)), spacing_(spacing) {
    caption_->setParent(this);
    for (QWidget* button : buttons_) button->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }

  // The stack sizes the card by its size hint: the height is that of the
  // lines at the row's current width.
  QSize sizeHint() const override { return {wholeLine(), atWidth(laidOutWidth())}; }
  QSize minimumSizeHint() const override {
    int widest = caption_->minimumSizeHint().width();
    for (const QWidget* button : buttons_) widest = std::max(widest, button->sizeHint().width());
    return {widest, atWidth(laidOutWidth())};
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return atWidth(width); }


 private:
  int buttonsWidth() const {
    int total = 0;
    for (const QWidget* button : buttons_) total += button->sizeHint().width();
    return total + spacing_ * std::max(0, int(buttons_.size()) - 1);
  }
  // The least width of one line (the caption folded to its longest word),
  // and the width with the caption unfolded.
  int oneLine() const { return caption_->minimumSizeHint().width() + spacing_ + buttonsWidth(); }
  int wholeLine() const { return caption_->sizeHint().width() + spacing_ + buttonsWidth(); }
  // A widget's first width is a default, not the card's: until the card
  // lays the row out, the row stands on one line.
  int laidOutWidth() const { return testAttribute(Qt::WA_Resized) ? width() : wholeLine(); }
  bool folds(int width) const { return width < oneLine(); }

  // The buttons' lines at `width`: the index of each line's first button.
  std::vector<std::size_t> buttonLines(int width) const {
    std::vector<std::size_t> starts;
    int used = 0;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
      const int wide = buttons_[i]->sizeHint().width();
      if (starts.empty() || used + spacing_ + wide > width) {
        starts.push_back(i);
        used = wide;
      } else {
        used += spacing_ + wide;
      }
    }
    return starts;
  }

  int lineHeight(std::size_t from, std::size_t to) const {
    int height = 0;
    for (std::size_t i = from; i < to; ++i) height = std::max(height, buttons_[i]->sizeHint().height());
    return height;
  }

  int atWidth(int width) const {
    if (!folds(width)) {
      return std::max(lineHeight(0, buttons_.size()), caption_->heightForWidth(width - spacing_ - buttonsWidth()));
    }
    int height = caption_->heightForWidth(width);
    const auto starts = buttonLines(width);
    for (std::size_t line = 0; line < starts.size(); ++line)
      height += spacing_ + lineHeight(starts[line], line + 1 < starts.size() ? starts[line + 1] : buttons_.size());
    return height;
  }

  // Places the buttons of [from, to) from `x` on a line `height` high at `y`.
  void placeButtons(std::size_t from, std::size_t to, int x, int y, int height) {
    for (std::size_t i = from; i < to; ++i) {
      const QSize size = buttons_[i]->sizeHint();
      buttons_[i]->setGeometry(x, y + (height - size.height()) / 2, size.width(), size.height());
      x += size.width() + spacing_;
    }
  }

  void place() override {
    const int width = this->width();
    if (!folds(width)) {
      const int captionWidth = width - spacing_ - buttonsWidth();
      const int line = atWidth(width);
      caption_->setGeometry(0, 0, captionWidth, line);
      placeButtons(0, buttons_.size(), captionWidth + spacing_, 0, line);
      return;
    }
    int y = caption_->heightForWidth(width);
    caption_->setGeometry(0, 0, width, y);
    const auto starts = buttonLines(width);
    for (std::size_t line = 0; line < starts.size(); ++line) {
      const std::size_t end = line + 1 < starts.size() ? starts[line + 1] : buttons_.size();
      const int height = lineHeight(starts[line], end);
      placeButtons(starts[line], end, 0, y + spacing_, height);
      y += spacing_ + height;
    }
  }

  QLabel* caption_;
  std::vector<QWidget*> buttons_;
  int spacing_;
};

}  // namespace

QPainterPath landerVehicleIconPath(LanderVehicle vehicle, QSizeF size) {
  using Outline = std::initializer_list<QPointF>;
  const auto outlines = [&](std::initializer_list<Outline> lines) {
    QPainterPath path;
    for (const Outline& line : lines) {
      bool first = true;
      for (const QPointF& at : line) {
        const QPointF point(at.x() * size.width(), at.y() * size.height());
        if (first) path.moveTo(point);
        else path.lineTo(point);
        first = false;
      }
    }
    return path;
  };
  switch (vehicle) {
    case LanderVehicle::lunar: return {};
    case LanderVehicle::starship:
      return outlines({{{0.38, 0.08}, {0.62, 0.08}, {0.62, 0.86}, {0.38, 0.86}, {0.38, 0.08}},
                       {{0.15, 0.22}, {0.85, 0.22}},
                       {{0.44, 0.86}, {0.40, 0.98}},
                       {{0.56, 0.86}, {0.60, 0.98}}});
    case LanderVehicle::ship:
      return outlines({{{0.5, 0}, {0.64, 0.2}, {0.64, 0.94}, {0.36, 0.94}, {0.36, 0.2}, {0.5, 0}},
                       {{0.36, 0.22}, {0.2, 0.34}, {0.2, 0.45}, {0.36, 0.40}},
                       {{0.36, 0.66}, {0.1, 0.85}, {0.1, 0.97}, {0.36, 0.92}},
                       {{0.64, 0.22}, {0.8, 0.34}, {0.8, 0.45}, {0.64, 0.40}},
                       {{0.64, 0.66}, {0.9, 0.85}, {0.9, 0.97}, {0.64, 0.92}}});
  }
  return {};
}

QString landerVehicleSymbol(LanderVehicle vehicle) {
  switch (vehicle) {
    case LanderVehicle::lunar: return QStringLiteral("lander");
    case LanderVehicle::starship: return QStringLiteral("lander.starship");
    case LanderVehicle::ship: return QStringLiteral("lander.ship");
  }
  return QStringLiteral("lander");
}

DesktopMoonLanderModule::DesktopMoonLanderModule(AppModel& model, LanderGameSession& game, bool ownHeader,
                                                 QWidget* parent)
    : QWidget(parent), model_(model), game_(&game), ownHeader_(ownHeader) {
  setObjectName(QStringLiteral("desktopMoonLanderModule"));
  setFocusPolicy(Qt::StrongFocus);
  const auto& palette = DesktopDashboardPalette::forDarkAppearance(model.usesDarkDesktopAppearance());
  ink_ = palette.ink;
  // The panel's 11-point font, for the texts without a size of their own;
  // the card itself keeps the column's font, which its controls show.
  const QFont font = fixedFont(11, QFont::Normal);

  auto* column = new QVBoxLayout(this);
  // Below the card's title row, inside its sides.
  if (ownHeader) {
    column->setContentsMargins(0, 0, 0, 0);
  } else {
    column->setContentsMargins(14, 28, 14, 12);
  }
  column->setSpacing(7);

  auto* headerRow = new QWidget(this);
  headerRow_ = headerRow;
  headerRow->setObjectName(QStringLiteral("landerHeader"));
  auto* header = new QHBoxLayout(headerRow);
  header->setContentsMargins(0, 0, 0, 0);
  header->setSpacing(7);
  followInk([headerRow](const QColor& ink) {
    QPalette headerColours = headerRow->palette();
    headerColours.setColor(QPalette::ButtonText, ink);
    headerRow->setPalette(headerColours);
  });
  // The module's title row, with the flown vehicle's glyph; it takes no
  // clicks, and keeps its own ink and font, which follow in place.
  title_ = new DesktopModuleTitle(text(title(game.vehicle())), landerVehicleSymbol(game.vehicle()),
                                  DesktopModule::moonLander, headerRow);
  title_->setObjectName(QStringLiteral("landerTitle"));
  const auto dressTitle = [this] {
    title_->setAppearance(DesktopDashboardPalette::forDarkAppearance(model_.usesDarkDesktopAppearance()),
                          model_.appFontSize());
  };
  dressTitle();
  followInk([dressTitle](const QColor&) { dressTitle(); });
  connect(&model, &AppModel::appFontSizeChanged, title_, dressTitle);
  header->addWidget(title_);
  // The vehicle switch and the terrain menu in the plain hover style: the
  // symbol in the header's ink, turning to the hover colour, no frame.
  const auto headerButton = [headerRow] {
    auto* button = new HoverButton(QString(), headerRow);
    button->setSymbolSize(18);
    button->setCentersContent(true);
    return button;
  };
  for (auto*& button : switches_) {
    button = headerButton();
    // The glyph's 18 points with 5 around it, all of it taking clicks.
    button->setFixedSize(28, 28);
    connect(button, &QAbstractButton::clicked, this, [this, button] {
      if (game_) game_->setVehicle(static_cast<LanderVehicle>(button->property("landerVehicle").toInt()));
    });
    header->addWidget(button);
  }
  environmentMenu_ = headerButton();
  environmentMenu_->setObjectName(QStringLiteral("landerEnvironmentMenu"));
  environmentMenu_->setFixedSize(24, 23);
  environments_ = new QMenu(environmentMenu_);
  environments_->setObjectName(QStringLiteral("landerEnvironments"));
  connect(environmentMenu_, &QAbstractButton::clicked, this, [this] {
    environments_->popup(environmentMenu_->mapToGlobal(QPoint(0, environmentMenu_->height())));
  });
  header->addWidget(environmentMenu_);
  if (ownHeader) header->addStretch(1);
  QColor tint = palette.ink;
  tint.setAlphaF(0.56f);
  expand_ = new DesktopIconButton(QStringLiteral("arrow.up.left.and.arrow.down.right"), QStringLiteral("Expand Lunar Lander"),
                                  tint, model.usesDarkDesktopAppearance(), [this] {
                                    if (model_.expandedDesktopModule() == DesktopModule::moonLander) {
                                      model_.collapseModule(DesktopModule::moonLander);
                                    } else {
                                      model_.expandModule(DesktopModule::moonLander, false);
                                    }
                                  }, headerRow);
  fullDesktop_ = new DesktopIconButton(QStringLiteral("rectangle.inset.filled"),
                                       QStringLiteral("Open Lunar Lander in Rado Redozuz"), tint,
                                       model.usesDarkDesktopAppearance(),
                                       [this] { model_.showFullDesktop(DesktopModule::moonLander); }, headerRow);
  header->addWidget(expand_);
  header->addWidget(fullDesktop_);
  if (ownHeader) {
    column->addWidget(headerRow);
  } else {
    // The card's title row names the module and has its own expand controls.
    for (QWidget* hidden : {static_cast<QWidget*>(title_), static_cast<QWidget*>(expand_),
                            static_cast<QWidget*>(fullDesktop_)}) {
      hidden->setVisible(false);
    }
    setModuleTitleAccessory(this, headerRow);
    // The vehicle's name reads whole: where the switch and the terrain menu
    // leave it too little room, they take the line below.
    setModuleTitleWholeBeforeAccessory(this);
  }

  scene_ = new LanderSceneView(game, this);
  // It takes what the card's rows leave: at its least as in a stack's short
  // card, and more in a panel with room for the whole fall. Held taller, it
  // lay under the heads-up's first line in a small panel.
  scene_->setMinimumHeight(130);
  scene_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // A click on the scene gives the card the keys.
  scene_->setFocusProxy(this);
  column->addWidget(scene_, 1);

  const auto label = [this](const char* name) { return makeLabel(name, this); };

  // The heads-up or the instruction block, one shown at a time: the card is
  // as tall as the shown one needs, and a hidden one takes no room.
  auto* blocks = new QWidget(this);
  auto* blocksLayout = new QVBoxLayout(blocks);
  blocksLayout->setContentsMargins(0, 0, 0, 0);
  blocksLayout->setSpacing(0);
  headsUp_ = new QWidget(blocks);
  auto* hud = new QVBoxLayout(headsUp_);
  hud->setContentsMargins(0, 0, 0, 0);
  hud->setSpacing(7);
  status_ = label("landerStatus");
  status_->setFont(font);
  motion_ = label("landerMotion");
  altitude_ = label("landerAltitude");
  engines_ = label("landerEngines");
  fins_ = label("landerFins");
  // The panel's font with digits of one width.
  const QFont digits = fixedFont(11, QFont::Normal, FontDesign::standard, true);
  for (auto* line : {motion_, altitude_, engines_, fins_}) line->setFont(digits);
  for (auto* line : {status_, motion_, altitude_, engines_, fins_}) hud->addWidget(line);
  auto* fuelRow = new QHBoxLayout;
  fuelRow->setSpacing(8);
  auto* fuelLabel = makeLabel("landerFuelLabel", headsUp_);
  fuelLabel->setText(QStringLiteral("FUEL"));
  const QFont small = withTracking(fixedFont(9, QFont::Medium), 1);
  fuelLabel->setFont(small);
  fuelRow->addWidget(fuelLabel);
  auto* gauge = new FuelGauge(headsUp_);
  followPrimary([gauge](const QColor& ink) {
    gauge->setInk(ink);
    gauge->update();
  });
  gauge_ = gauge;
  fuelRow->addWidget(gauge_, 1);
  // The plain hover style: no frame, the symbol turning to the hover colour.
  sound_ = new HoverButton(QString(), headsUp_);
  sound_->setObjectName(QStringLiteral("landerSound"));
  sound_->setCentersContent(true);
  sound_->setSymbolSize(14);
  sound_->setFixedSize(22, 22);
  sound_->setLightInk(model.usesDarkDesktopAppearance());
  connect(sound_, &QAbstractButton::clicked, this, [this] {
    if (game_) game_->setSoundEnabled(!game_->soundEnabled());
  });
  fuelRow->addWidget(sound_);
  hud->addLayout(fuelRow);
  auto* padRow = new QWidget(headsUp_);
  padRow->setObjectName(QStringLiteral("landerControlPad"));
  auto* pad = new QHBoxLayout(padRow);
  pad->setContentsMargins(0, 0, 0, 0);
  using Axis = LanderGameSession::TiltAxis;
  const auto tilt = [this](Axis axis, double value) {
    return [this, axis, value](bool held) {
      if (game_) game_->setControlInput(axis, held ? value : 0);
    };
  };
  struct Hold {
    const char* label;
    const char* help;
    std::function<void(bool)> action;
  };
  // Each label a text in the panel's font, the arrows as the engine's word.
  const Hold holds[] = {
      {"←", "Tilt left", tilt(Axis::roll, 1)},
      {"↑", "Pitch away (up arrow or W)", tilt(Axis::pitch, -1)},
      {"THRUST", "Main engine", [this](bool held) {
         if (game_) game_->setThrottle(held);
       }},
      {"↓", "Pitch toward you (down arrow or S)", tilt(Axis::pitch, 1)},
      {"→", "Tilt right", tilt(Axis::roll, -1)},
  };
  for (const auto& hold : holds) {
    auto* button =
        new HoldButton(QString::fromUtf8(hold.label), QString::fromUtf8(hold.help), ink_, hold.action, font, padRow);
    followPrimary([button](const QColor& ink) { button->setInk(ink); });
    pad->addWidget(button);
  }
  pad_ = padRow;
  hud->addWidget(padRow);

  const auto terrainButton = [this](QWidget* parent) {
    auto* button = makeRowButton(QStringLiteral("Terrain"), parent);
    button->setLeadingSymbol(QStringLiteral("arrow.clockwise"));
    button->setToolTip(QStringLiteral("Generate new terrain"));
    button->setObjectName(QStringLiteral("landerTerrain"));
    connect(button, &QAbstractButton::clicked, this, [this] { model_.rollLanderTerrain(); });
    return button;
  };
  auto* attemptRow = new QHBoxLayout;
  pause_ = makeRowButton(QStringLiteral("Pause"), headsUp_);
  pause_->setObjectName(QStringLiteral("landerPause"));
  connect(pause_, &QAbstractButton::clicked, this, [this] {
    if (game_) game_->togglePause();
  });
  auto* retry = makeRowButton(QStringLiteral("Retry"), headsUp_);
  connect(retry, &QAbstractButton::clicked, this, [this] { model_.startLanderFlightOverWallpaper(); });
  auto* clear = makeRowButton(QStringLiteral("Clear"), headsUp_);
  clear->setToolTip(QStringLiteral("Clear the lander from the desktop"));
  connect(clear, &QAbstractButton::clicked, this, [this] {
    if (game_) game_->dismiss();
  });
  for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{pause_, retry, terrainButton(headsUp_), clear})
    attemptRow->addWidget(button);
  attemptRow->addStretch(1);
  hud->addLayout(attemptRow);

  auto* orbit = new WrappedCaption(headsUp_);
  orbit->setObjectName(QStringLiteral("landerOrbitHint"));
  followPrimary([orbit](const QColor& ink) { setWindowTextColour(*orbit, ink); });
  orbit->setText(QStringLiteral("Drag terrain to orbit"));
  // The caption font: the camera hint, the key hint and the rule line. A
  // text style, it follows the text size in place.
  const auto caption = [this] { return scaledFont(10, model_.appFontSize(), QFont::Normal); };
  orbit->setFont(caption());
  const auto zoomButton = [this](const char* symbol, const char* tip, double factor) {
    auto* button = makeRowButton(QString(), headsUp_);
    button->setLeadingSymbol(QString::fromLatin1(symbol));
    button->setContentPadding(5, 3);
    static_cast<RowButton*>(button)->fitSymbol();
    button->setToolTip(QString::fromLatin1(tip));
    button->setAccessibleName(QString::fromLatin1(tip));
    connect(button, &QAbstractButton::clicked, this, [this, factor] {
      if (game_) game_->setZoom(game_->currentCamera().zoom * factor);
    });
    return button;
  };
  auto* zoomOut = zoomButton("minus.magnifyingglass", "Zoom out", 1 / 1.25);
  auto* zoomIn = zoomButton("plus.magnifyingglass", "Zoom in", 1.25);
  auto* resetView = makeRowButton(QStringLiteral("Reset view"), headsUp_);
  connect(resetView, &QAbstractButton::clicked, this, [this] {
    if (game_) game_->resetView();
  });
  calibrate_ = makeRowButton(QStringLiteral("Calibrate"), headsUp_);
  calibrate_->setToolTip(QStringLiteral("Align tilt controls with the current view"));
  connect(calibrate_, &QAbstractButton::clicked, this, [this] {
    if (game_) game_->calibrateControls();
  });
  // A narrow card folds the caption first, then the row.
  hud->addWidget(new CameraRow(orbit, {zoomOut, zoomIn, resetView, calibrate_}, hud->spacing(), headsUp_));

  auto* hint = new KeyHint(this, headsUp_);
  hint->setObjectName(QStringLiteral("landerKeyHint"));
  followPrimary([hint](const QColor& ink) { setWindowTextColour(*hint, ink); });
  hint->setText(QStringLiteral("Click for keys: Space thrust · arrows tilt · P pause"));
  hint->setFont(caption());
  hud->addWidget(hint);
  blocksLayout->addWidget(headsUp_);

  instructions_ = new QWidget(blocks);
  auto* intro = new QVBoxLayout(instructions_);
  intro->setContentsMargins(0, 0, 0, 0);
  intro->setSpacing(7);
  instruction_ = makeLabel("landerInstruction", this, true);
  instruction_->setFont(font);
  intro->addWidget(instruction_);
  auto* startRow = new QHBoxLayout;
  auto* start = makeRowButton(QStringLiteral("Start landing"), instructions_);
  start->setObjectName(QStringLiteral("landerStart"));
  connect(start, &QAbstractButton::clicked, this, [this] { model_.startLanderFlightOverWallpaper(); });
  for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{start, terrainButton(instructions_)})
    startRow->addWidget(button);
  startRow->addStretch(1);
  intro->addLayout(startRow);
  intro->addStretch(1);
  blocksLayout->addWidget(instructions_);
  column->addWidget(blocks);

  rule_ = makeLabel("landerRule", this, true);
  rule_->setFont(caption());
  connect(&model, &AppModel::appFontSizeChanged, this, [this, caption, orbit, hint] {
    for (QWidget* text : std::initializer_list<QWidget*>{orbit, hint, rule_}) text->setFont(caption());
  });
  // The rule line at its secondary opacity.
  followInk([this](const QColor& ink) { setWindowTextColour(*rule_, withAlpha(ink, 0.6)); });
  column->addWidget(rule_);

  connect(&game, &LanderGameSession::vehicleChanged, this, &DesktopMoonLanderModule::refreshHeader);
  connect(&game, &LanderGameSession::environmentChanged, this, &DesktopMoonLanderModule::refreshHeader);
  connect(&model, &AppModel::expandedDesktopModuleChanged, this, &DesktopMoonLanderModule::refreshHeader);
  connect(&model, &AppModel::fullDesktopModuleChanged, this, &DesktopMoonLanderModule::refreshHeader);
  for (const auto signal : {&LanderGameSession::flightChanged, &LanderGameSession::presentedChanged,
                            &LanderGameSession::pausedChanged, &LanderGameSession::phaseChanged,
                            &LanderGameSession::soundEnabledChanged, &LanderGameSession::vehicleChanged,
                            &LanderGameSession::environmentChanged}) {
    connect(&game, signal, this, &DesktopMoonLanderModule::refreshReadouts);
  }
  // Leaving the application pauses a running attempt; coming back does nothing.
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive && game_) game_->pause();
  });
  // A new attempt takes the keys.
  connect(&game, &LanderGameSession::presentedChanged, this, [this] {
    if (game_ && game_->isPresented() && isVisible()) setFocus(Qt::OtherFocusReason);
  });
  connect(&model, &AppModel::usesDarkDesktopAppearanceChanged, this, &DesktopMoonLanderModule::applyAppearance);
  refreshHeader();
  refreshReadouts();
}

void DesktopMoonLanderModule::followInk(std::function<void(const QColor& ink)> apply) {
  apply(ink_);
  inkFollowers_.push_back(std::move(apply));
}

void DesktopMoonLanderModule::applyAppearance() {
  const QColor ink = DesktopDashboardPalette::forDarkAppearance(model_.usesDarkDesktopAppearance()).ink;
  if (ink == ink_) return;
  ink_ = ink;
  for (const auto& apply : inkFollowers_) apply(ink_);
  sound_->setLightInk(model_.usesDarkDesktopAppearance());
  refreshHeader();
  refreshReadouts();
}

void DesktopMoonLanderModule::refreshHeader() {
  if (!game_) return;
  const LanderVehicle current = game_->vehicle();
  title_->setTitle(text(title(current)), landerVehicleSymbol(current));
  // In a card the title row is the card's: it names the vehicle flown, with its glyph.
  setModuleViewHeading(this, {text(title(current)), landerVehicleSymbol(current)});
  const bool lightInk = model_.usesDarkDesktopAppearance();
  for (HoverButton* button : {switches_[0], switches_[1], environmentMenu_}) {
    button->setLightInk(lightInk);
    button->setTitleColor(headerInk());
  }
  int slot = 0;
  for (const LanderVehicle vehicle : allLanderVehicles) {
    if (vehicle == current) continue;
    HoverButton* button = switches_[slot++];
    button->setLeadingSymbol(landerVehicleSymbol(vehicle));
    button->setProperty("landerVehicle", static_cast<int>(vehicle));
    const QString tip = QStringLiteral("Switch to %1").arg(text(title(vehicle)));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
  }
  const LanderEnvironment environment = game_->environment();
  const QColor ink = DesktopDashboardPalette::forDarkAppearance(model_.usesDarkDesktopAppearance()).ink;
  environmentMenu_->setLeadingSymbol(environmentSymbol(environment));
  const QString tip = QStringLiteral("Terrain environment: %1").arg(environmentName(environment));
  environmentMenu_->setToolTip(tip);
  environmentMenu_->setAccessibleName(tip);
  QMenu* menu = environments_;
  menu->clear();
  for (const LanderEnvironment offered : supportedEnvironments(current)) {
    const QString symbol = offered == environment ? QStringLiteral("checkmark") : environmentSymbol(offered);
    menu->addAction(symbolIcon(symbol, menu->palette().color(QPalette::WindowText), 16), environmentName(offered),
                    this, [this, offered] {
                      if (game_) game_->setEnvironment(offered);
                    });
  }
  const bool expanded = model_.expandedDesktopModule() == DesktopModule::moonLander;
  const bool inFullDesktop = model_.fullDesktopModule() == DesktopModule::moonLander;
  QColor tint = ink;
  tint.setAlphaF(0.56f);
  expand_->update(expanded ? QStringLiteral("arrow.down.right.and.arrow.up.left")
                           : QStringLiteral("arrow.up.left.and.arrow.down.right"),
                  expanded ? QStringLiteral("Close expanded Lunar Lander") : QStringLiteral("Expand Lunar Lander"), tint,
                  model_.usesDarkDesktopAppearance());
  fullDesktop_->update(QStringLiteral("rectangle.inset.filled"), QStringLiteral("Open Lunar Lander in Rado Redozuz"), tint,
                       model_.usesDarkDesktopAppearance());
  expand_->setVisible(ownHeader_ && !inFullDesktop);
  fullDesktop_->setVisible(ownHeader_ && !inFullDesktop);
}

void DesktopMoonLanderModule::refreshReadouts() {
  if (!game_) return;
  const LanderGameSession& game = *game_;
  const LanderVehicle vehicle = game.vehicle();
  // A rover on the lander's terrain is the crawler's controls' to show.
  const bool showsHeadsUp = game.isPresented() && !game.isPresentingCrawler();
  instructions_->setVisible(!showsHeadsUp);
  headsUp_->setVisible(showsHeadsUp);
  instruction_->setText(instructionText(vehicle, game.environment()));
  rule_->setText(vehicle == LanderVehicle::starship
                     ? QStringLiteral("Catch: descent ≤ 2 m/s · drift ≤ 1 m/s · tilt ≤ 4°. Fins must meet both arms.")
                     : QStringLiteral("Touchdown: descent ≤ 3.25 m/s · drift ≤ 1.95 m/s · tilt ≤ 12°. Counter-tilt to stop spin."));
  sound_->setLeadingSymbol(game.soundEnabled() ? QStringLiteral("speaker.wave.2") : QStringLiteral("speaker.slash"));
  const QString soundTip = game.soundEnabled() ? QStringLiteral("Mute lander sounds") : QStringLiteral("Enable lander sounds");
  sound_->setToolTip(soundTip);
  sound_->setAccessibleName(soundTip);
  if (!showsHeadsUp) return;
  const MoonLanderPhysics& flight = game.flight();
  status_->setText(game.statusText());
  const double tiltDegrees = tilt(flight) * 180 / std::numbers::pi;
  motion_->setText(QString::asprintf("↓ %.1f m/s   ↔ %.1f m/s   tilt %.0f°", -flight.vy,
                                     std::hypot(flight.vx, flight.vz), tiltDegrees));
  const double ground = game.terrainHeight(flight.x, flight.z).value_or(0);
  const double altitude = std::max(0.0, flight.y - referenceHeight(vehicle) - ground);
  altitude_->setText(vehicle == LanderVehicle::lunar
                         ? QString::asprintf("Altitude %.1f m · Fuel %.0f s", altitude, flight.fuel)
                         : QString::asprintf("Altitude %.1f m · Fuel %.0f%%", altitude, flight.fuel / fullTank * 100));
  const auto& tower = game.catchTower();
  engines_->setVisible(tower.has_value());
  fins_->setVisible(tower.has_value());
  if (tower) {
    const double gimbal = std::hypot(tower->propulsion.gimbalX, tower->propulsion.gimbalZ) * 180 / std::numbers::pi;
    engines_->setText(QString::asprintf("%d engines · Gimbal %.1f°", tower->propulsion.engineCount, gimbal));
    fins_->setText(QString::asprintf("Fins to arms %.1f m · Offset %.1f m", (flight.y + 28) - (tower->ground + 90),
                                     std::hypot(flight.x - tower->x, flight.z - tower->z)));
  }
  static_cast<FuelGauge*>(gauge_)->setFuel(flight.fuel);
  pause_->setText(game.isPaused() ? QStringLiteral("Resume") : QStringLiteral("Pause"));
  pause_->setEnabled(game.phase() != MoonLanderPhase::finished);
  pad_->setEnabled(game.isFlying());
  calibrate_->setEnabled(game.phase() == MoonLanderPhase::flight);
}

// The header row's ink: the palette's at 0.58.
QColor DesktopMoonLanderModule::headerInk() const { return withAlpha(ink_, 0.58); }

QLabel* DesktopMoonLanderModule::makeLabel(const char* name, QWidget* parent, bool wraps) {
  QLabel* line = wraps ? new WrappedLine(parent) : new QLabel(parent);
  line->setObjectName(QString::fromLatin1(name));
  line->setTextFormat(Qt::PlainText);
  followPrimary([line](const QColor& ink) { setWindowTextColour(*line, ink); });
  return line;
}

void DesktopMoonLanderModule::followPrimary(std::function<void(const QColor& primary)> apply) {
  followInk([this, apply = std::move(apply)](const QColor& ink) { apply(withAlpha(ink, primaryOpacity_)); });
}

void DesktopMoonLanderModule::setPrimaryOpacity(double opacity) {
  if (opacity == primaryOpacity_) return;
  primaryOpacity_ = opacity;
  for (const auto& apply : inkFollowers_) apply(ink_);
}

HoverButton* DesktopMoonLanderModule::makeRowButton(const QString& title, QWidget* parent) {
  auto* button = new RowButton(title, parent);
  button->fitSymbol();
  button->setFocusPolicy(Qt::NoFocus);
  button->setContentPadding(8, 3);
  button->setSpacing(4);
  button->setCentersContent(true);
  // As wide as its content: the rows' captions take what is left.
  button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  followPrimary([this, button](const QColor& primary) {
    button->setLightInk(model_.usesDarkDesktopAppearance());
    button->setTitleColor(primary);
    button->setGround(withAlpha(ink_, 0.1), 5);
  });
  return button;
}

std::optional<std::string_view> landerKeyName(const QKeyEvent& event) {
  // The letters are the characters the keys type, whatever the layout puts
  // where; space and the arrows stay keys by position.
  static constexpr std::string_view letters[] = {"w", "a", "s", "d", "p", "e", "r"};
  const QString typed = event.text().toLower();
  if (typed.size() == 1) {
    for (const std::string_view letter : letters)
      if (typed.at(0) == QLatin1Char(letter.front())) return letter;
  }
  static constexpr std::string_view positional[] = {"space", "left", "right", "up", "down"};
  const auto name = moduleSceneKeyName(event);
  if (name && std::ranges::find(positional, *name) != std::end(positional)) return name;
  return std::nullopt;
}

bool DesktopMoonLanderModule::handleKeyEvent(QKeyEvent* event, bool isDown) {
  if (!game_) return false;
  const auto name = landerKeyName(*event);
  if (event->isAutoRepeat()) return game_->isPresented() && name;
  return name && game_->handleKey(*name, isDown);
}

void DesktopMoonLanderModule::keyPressEvent(QKeyEvent* event) {
  if (!handleKeyEvent(event, true)) QWidget::keyPressEvent(event);
}

void DesktopMoonLanderModule::keyReleaseEvent(QKeyEvent* event) {
  if (!handleKeyEvent(event, false)) QWidget::keyReleaseEvent(event);
}

void DesktopMoonLanderModule::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  if (game_) game_->releaseControls();
}

void DesktopMoonLanderModule::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (game_) game_->pause();
}

}  // namespace Orvanta
