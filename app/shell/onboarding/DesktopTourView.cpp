/*
 * Shows the desktop onboarding in two views: a panel for the setup stages, the module bars and the
 * guided tour, and a chooser list from which modules are placed left or right. The controller
 * holds the state: page buttons call it, and its signals bring the change back. DesktopTourView
 * then rebuilds its body when the page differs, or refreshes the tour card in place for a new step
 * or target. The chooser queues a refresh, syncs its rows and draws hover, arrival and entry from
 * the controller's clock. Without a compositor both views are cut to rounded shapes.
 */
#include "app/shell/onboarding/DesktopTourView.h"
#include "app/platform/text/LiteralMnemonicText.h"

#include <QEasingCurve>

#include <QVariantAnimation>

#include <QAccessible>
#include <QAccessibleWidget>

#include <QAbstractButton>
#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QLinearGradient>
#include <QMetaProperty>
#include <QScrollBar>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSpacerItem>
#include <QTimer>
#include <QToolButton>
#include <QLocale>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "app/platform/desktop/DesktopPictureSettings.h"
#include "app/kit/cards/ModuleDiscovery.h"
#include "app/kit/cards/ModuleDiscoveryViews.h"
#include "app/kit/controls/DesktopPaintedControls.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/controls/SeeThroughScrollArea.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/model/AppModel.h"
#include "app/shell/onboarding/DesktopOnboardingController.h"
#include "app/shell/onboarding/OnboardingLaunchView.h"
#include "app/shell/onboarding/OnboardingTextAccess.h"
#include "app/shell/onboarding/VoiceDesktopControls.h"
#include "app/shell/onboarding/VoiceModuleFlightsView.h"
#include "app/kit/desktop-panels/X11Atoms.h"

namespace Orvanta {

namespace {

// A setup list over the dark card: no fill of its own and the columns' thin
// bar in place of the platform's.
void showThroughWithThinBar(QScrollArea& scroll) {
  makeSeeThrough(scroll);
  QScrollBar& bar = *scroll.verticalScrollBar();
  // These numbers and the style sheet below describe one look: 6 wide, a handle at least 24 long,
  // white at alpha 64. Change them together, or the bar will differ with whichever of the two is
  // in force.
  makeThinScrollBar(bar, QColor(255, 255, 255, 64), 6, 24);
  // The card's style sheet puts the sheet style over the bar's in the
  // program: the same bar in the sheet's words.
  bar.setStyleSheet(QStringLiteral(
      "QScrollBar:vertical { width: 6px; background: transparent; margin: 0; border: none; }"
      "QScrollBar::handle:vertical { background: rgba(255, 255, 255, 64); border-radius: 3px; min-height: 24px; }"
      "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; border: none; background: none; }"
      "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
}

// A white text at `points` (the platform's text styles at their sizes:
// caption 10, callout 12, headline 13 semibold, body 13).
QLabel* label(const QString& value, double points, double opacity, QWidget* parent, bool bold = false) {
  // Plain text keeps angle brackets or an ampersand in a translated string from being read as
  // markup. Word wrap starts on, so callers that want a single line or a picture turn it off. The
  // opacity is cut to a whole alpha out of 255: 0.7 gives 178.5, so 178.
  auto* result = new QLabel(value, parent);
  result->setTextFormat(Qt::PlainText);
  result->setWordWrap(true);
  result->setFont(fixedFont(points, bold ? QFont::DemiBold : QFont::Normal));
  result->setStyleSheet(QStringLiteral("color: rgba(255,255,255,%1); background: transparent;")
                            .arg(static_cast<int>(opacity * 255)));
  return result;
}

// A page's title: the rounded design at 29 points, light, read as a heading
// (marked before it has words).
QLabel* pageTitleLabel(const QString& value, QWidget* parent) {
  // label() sets a normal or semibold font of the default design, so the light rounded one has to
  // replace it afterwards.
  auto* title = label({}, 29, 1.0, parent);
  title->setFont(fixedFont(29, QFont::Light, FontDesign::rounded));
  markAsHeading(*title);
  title->setText(value);
  return title;
}

// The prominent flag picks the look alone. Callers still call setDefault(true) on the main button,
// which makes Return press it and is also how inkBar tells the prominent button of a bar from the
// plain one.
QPushButton* button(const QString& title, bool prominent, QWidget* parent) {
  auto* result = new QPushButton(title, parent);
  result->setCursor(Qt::PointingHandCursor);
  result->setStyleSheet(prominent ? QStringLiteral("QPushButton { background: white; color: black; border-radius: 14px;"
                                                   " padding: 8px 20px; font-weight: 600; }"
                                                   "QPushButton:disabled { background: rgba(255,255,255,90); }")
                                  : QStringLiteral("QPushButton { background: rgba(255,255,255,20); color: white;"
                                                   " border-radius: 14px; padding: 8px 20px; }"
                                                   "QPushButton:disabled { color: rgba(255,255,255,90); }"));
  return result;
}

// A button in the plain hover style over the dark tour: its title rests in
// white at 0.86 and turns pure white under the pointer, with no ground.
HoverButton* plainTourButton(const QString& title, QWidget* parent) {
  auto* result = new HoverButton(title, parent);
  result->setLightInk(true);
  result->setTitleColor(QColor(Qt::white));
  result->setCursor(Qt::PointingHandCursor);
  result->setContentPadding(8, 6);
  return result;
}

// The number goes in after the translation, so a language can put it anywhere in the phrase. Three
// modules give "3 selected" when no translation is installed.
QString countText(std::size_t count) { return onboardingText("%1 selected").arg(count); }

// A white-tinted rounded card for a group of the setup's words.
QWidget* tintedCard(const QString& name, int alpha, int radius, QWidget* parent) {
  // The rule is tied to the object name, so tint and corners stay on the card and do not spread to
  // the widgets inside it. A plain QWidget paints a style sheet's background with
  // WA_StyledBackground set. The alpha counts to 255: 18 is about 7 % white.
  auto* card = new QWidget(parent);
  card->setObjectName(name);
  card->setAttribute(Qt::WA_StyledBackground);
  card->setStyleSheet(QStringLiteral("#%1 { background: rgba(255,255,255,%2); border-radius: %3px; }")
                          .arg(name)
                          .arg(alpha)
                          .arg(radius));
  return card;
}

// The tour card's symbols only decorate the words beside them: assistive
// technology passes over them.
constexpr const char* decorativeSymbolProperty = "orvantaDecorativeSymbol";

// Stands in for the label's usual accessible object: no role, no text, and a state that says
// invisible while the symbol is still drawn on the screen. The rest of the state comes from the
// base class.
class DecorativeSymbolAccessible final : public QAccessibleWidget {
 public:
  explicit DecorativeSymbolAccessible(QWidget* symbol) : QAccessibleWidget(symbol, QAccessible::NoRole) {}
  QString text(QAccessible::Text) const override { return {}; }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.invisible = true;
    return state;
  }
};

// Qt asks its installed factories for an accessible object in turn. Null for an unmarked object,
// or for one that is not a widget, passes the question on, so other widgets keep their normal
// accessibility.
QAccessibleInterface* decorativeSymbolAccessible(const QString&, QObject* object) {
  if (!object || !object->isWidgetType() || !object->property(decorativeSymbolProperty).toBool()) return nullptr;
  return new DecorativeSymbolAccessible(static_cast<QWidget*>(object));
}

// Marks one symbol as decoration. Qt keeps the accessible object it first makes for a widget, so
// the mark belongs right after the label is made, before the symbol has a picture.
void hideFromAccessibility(QLabel& symbol) {
  // The static runs its initializer once, so the factory is installed a single time however many
  // symbols are marked. The comma gives the void call a value to store.
  [[maybe_unused]] static const bool installed = (QAccessible::installFactory(decorativeSymbolAccessible), true);
  symbol.setProperty(decorativeSymbolProperty, true);
}

// The primary button's arrow, 10 points after its words: the style puts
// about 3 between an icon and the text, the picture's clear lead the rest.
constexpr int tourArrowSize = 14, tourArrowLead = 7;
// 7 + 14 = 21 points wide and 14 high. buildTour sets the same size as the button's icon size, so
// the arrow is neither scaled nor loses its lead.
const QSize tourArrowPicture(tourArrowLead + tourArrowSize, tourArrowSize);

// Draws the arrow at two pixels to a point, 42 by 28 pixels in all. The ratio is set before the
// painter opens, so the drawing below counts in points, with the first 7 left clear.
QIcon arrowAfterWords(const QColor& ink) {
  constexpr int arrow = tourArrowSize, lead = tourArrowLead, ratio = 2;
  QPixmap picture(tourArrowPicture * ratio);
  picture.setDevicePixelRatio(ratio);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  symbolIcon(QStringLiteral("arrow.right"), ink, arrow, QFont::DemiBold).paint(&painter, QRect(lead, 0, arrow, arrow));
  return QIcon(picture);
}

// A symbol as a label, named for assistive technology.
QLabel* symbolLabel(const char* name, int size, double opacity, QWidget* parent) {
  // The label lets the mouse through, so a click on the symbol reaches the button or card it lies
  // on. The picture is made for exactly `size` points, and the opacity is turned into the colour's
  // alpha.
  auto* result = new QLabel(parent);
  result->setAttribute(Qt::WA_TransparentForMouseEvents);
  result->setAlignment(Qt::AlignCenter);
  const QString symbolName = QString::fromLatin1(name);
  result->setAccessibleName(symbolName);
  result->setPixmap(symbolIcon(symbolName, QColor(255, 255, 255, static_cast<int>(opacity * 255)), size).pixmap(size, size));
  result->setStyleSheet(QStringLiteral("background: transparent;"));
  return result;
}

// A bar's prominent button wears its "restingSheet" or, while the pointer
// is over it, its "hoveredSheet" (and likewise its icon, when it has them).
class BarButtonHover final : public QObject {
 public:
  // The filter is a child of its button and goes with it. It watches one button, which is why
  // eventFilter may cast the watched object to QPushButton without a test.
  explicit BarButtonHover(QPushButton* button) : QObject(button) { button->installEventFilter(this); }
  // Reads the look from the button's properties, so a caller sets the sheets first and then calls
  // this once for the present state. A button with no icon properties, as in the bars, keeps the
  // icon it has.
  static void restyle(QPushButton& button, bool hovered) {
    button.setStyleSheet(button.property(hovered ? "hoveredSheet" : "restingSheet").toString());
    if (const QVariant icon = button.property(hovered ? "hoveredIcon" : "restingIcon"); icon.isValid()) {
      button.setIcon(icon.value<QIcon>());
    }
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const auto type = event->type();
    // Hiding counts as leaving: a button hidden under the pointer comes back in its resting look.
    if (type == QEvent::Enter || type == QEvent::Leave || type == QEvent::Hide) {
      restyle(*static_cast<QPushButton*>(watched), type == QEvent::Enter);
    }
    // The event is only observed here; the button still handles it itself.
    return false;
  }
};

// The module bars stand on the chooser's surface: their words and buttons
// take its ink, so they read in the light appearance as in the dark one.
// The prominent button is a hover button on a ground of the ink: its title
// rests in the neutral grey of the ground's own ink and turns pure under
// the pointer. Back is a plain button: no ground, the bar's words.
void inkBar(const DesktopOnboardingController& controller, QWidget& bar) {
  // Restyles a finished bar, so it runs after the bar's widgets exist and after the main button
  // has been made the default. The views call it again when the appearance changes, and it sets
  // every sheet anew from the controller's current colours.
  const bool dark = controller.usesDarkChooser();
  const QColor ink = controller.chooserForegroundColor();
  // The three arg calls fill red, green and blue and leave %4 open, so that each use below can put
  // in its own opacity.
  const QString words = QStringLiteral("rgba(%1,%2,%3,%4)").arg(ink.red()).arg(ink.green()).arg(ink.blue());
  for (auto* text : bar.findChildren<QLabel*>()) {
    // The error line keeps its orange. It is found by object name, so the name given in errorLine
    // and this one have to stay the same.
    if (text->objectName() == QStringLiteral("setupError")) continue;
    text->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(words.arg(0.85)));
  }
  const QColor surface = controller.chooserBackgroundColor();
  const auto prominent = [&](bool hovered) {
    return QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 14px;"
                          " padding: 8px 20px; font-weight: 600; }")
        .arg(words.arg(1), hoverForegroundColor(surface, true, hovered, true, !dark).name(QColor::HexArgb));
  };
  for (auto* button : bar.findChildren<QPushButton*>()) {
    // The default flag, not the text or the order, decides which button gets the filled ground.
    if (!button->isDefault()) {
      button->setStyleSheet(
          QStringLiteral("QPushButton { background: transparent; color: %1; border: none; padding: 8px 4px; }")
              .arg(words.arg(0.85)));
      continue;
    }
    // Another appearance change brings the same buttons through here again; one that already has
    // its filter gets no second one.
    if (!button->findChild<BarButtonHover*>(QString(), Qt::FindDirectChildrenOnly)) new BarButtonHover(button);
    button->setProperty("restingSheet", prominent(false));
    button->setProperty("hoveredSheet", prominent(true));
    // The new sheets are only stored until a restyle puts one on. Asking for the pointer here
    // keeps the hovered look when the colours change under a resting pointer.
    BarButtonHover::restyle(*button, button->underMouse());
  }
}

// A chosen module's line: its title, and the side it lives on at the end.
QWidget* moduleSideRow(const DesktopOnboardingController& controller, DesktopModule module, bool checked, int size,
                       QWidget* parent) {
  // Used by the backdrop page without the check mark and by the personalizing page with it. The
  // row has the layout's default margins; both callers set their own afterwards through
  // row->layout().
  auto* row = new QWidget(parent);
  auto* line = new QHBoxLayout(row);
  if (checked) {
    auto* mark = new QLabel(row);
    mark->setObjectName(QStringLiteral("moduleRowCheck"));
    // The mark is 4 points larger than the text: a 12-point row gets a 16-point check.
    const int side = size + 4;
    mark->setPixmap(symbolIcon(QStringLiteral("checkmark.circle.fill"), QColor(0, 199, 190), side)
                        .pixmap(side, side));
    line->addWidget(mark);
  }
  auto* name = label(title(module), size, 1.0, row);
  name->setWordWrap(false);
  line->addWidget(name);
  line->addStretch(1);
  line->addWidget(label(controller.sideLabel(module), size, 0.6, row));
  return row;
}

// Each tour step's symbol.
const char* tourStepSymbol(DesktopTourStep step) {
  // There is no default case, so a compiler that warns about unhandled enum values points here
  // when a step is added. The empty string after the switch answers a value outside the enum.
  switch (step) {
    case DesktopTourStep::welcome: return "moon.stars";
    case DesktopTourStep::layout: return "list.bullet";
    case DesktopTourStep::presets: return "circle.grid.3x1.fill";
    case DesktopTourStep::wallpaper: return "photo";
    case DesktopTourStep::animation: return "sparkles.rectangle.stack";
    case DesktopTourStep::expand: return "arrow.up.left.and.arrow.down.right";
    case DesktopTourStep::search: return "magnifyingglass";
    case DesktopTourStep::fullDesktop: return "rectangle.inset.filled";
    case DesktopTourStep::voice: return "mic.fill";
  }
  return "";
}

const QColor tourSymbolTint = QColor::fromRgbF(0.73f, 0.81f, 1.0f);
// The night over the screen, everywhere but the spotlit control.
const QColor tourDimming = QColor::fromRgbF(0.025f, 0.035f, 0.065f, 0.78f);
constexpr int tourCardWidth = 530;

// The hole round the spotlit control; the ring is drawn on its edge.
QRectF spotAround(const QRect& target) { return QRectF(target).adjusted(-7, -6, 7, 6); }

// The card leaves 24 free at either side up to its full width: a view 400 wide gives 352, one 1000
// wide gives 530. At 48 or less, as before the view has been laid out, it takes the full width
// instead of zero or a negative one.
int tourCardWidthFor(int viewWidth) { return viewWidth > 48 ? std::min(viewWidth - 48, tourCardWidth) : tourCardWidth; }

// Nine capsules, the current step's long and bright.
QPixmap tourDotsPicture(int current, int count, qreal ratio) {
  // One long capsule, count - 1 dots and as many gaps make the width: for nine steps 18 + 8 * 4 +
  // 8 * 6 = 98 points by 4. The width is the same whichever step is current, so the row does not
  // shift between steps.
  constexpr int spacing = 6, dot = 4, longDot = 18, height = 4;
  const int width = longDot + (count - 1) * dot + (count - 1) * spacing;
  QPixmap picture(QSize(width, height) * ratio);
  picture.setDevicePixelRatio(ratio);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  double x = 0;
  for (int index = 0; index < count; ++index) {
    const bool now = index == current;
    const double w = now ? longDot : dot;
    painter.setBrush(QColor::fromRgbF(1, 1, 1, now ? 0.9f : 0.22f));
    painter.drawRoundedRect(QRectF(x, 0, w, height), height / 2.0, height / 2.0);
    x += w + spacing;
  }
  return picture;
}

}  // namespace

// The time between two rows on the personalizing page. Up to ten modules come at 180 ms each; more
// share 1800 ms, so 20 modules take 90 ms each. The check for zero or less also keeps the division
// from having a zero divisor.
int DesktopTourView::revealStepMs(int moduleCount) {
  if (moduleCount <= 0) return 180;
  return std::min(1800 / moduleCount, 180);
}

// page_ is set before rebuild, which builds whatever page_ names. The size measurement starts last
// and may finish long after; until then the about section shows its text without a number.
DesktopTourView::DesktopTourView(DesktopOnboardingController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  setAttribute(Qt::WA_TranslucentBackground);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  page_ = currentPage();
  rebuild();
  measureInstalledSize();
  const auto follow = [this] {
    // Two signals lead here and one action may send both. Comparing pages keeps a signal that
    // leaves the page as it is from throwing away the widgets and their state.
    if (currentPage() == page_) return;
    page_ = currentPage();
    rebuild();
  };
  connect(&controller_, &DesktopOnboardingController::setupStageChanged, this, follow);
  connect(&controller_, &DesktopOnboardingController::isArrangingModulesChanged, this, follow);
  connect(&controller_, &DesktopOnboardingController::stepChanged, this, [this] { showTourStep(); });
  // The target moves the spotlight, which paintEvent draws, as well as the card's hint and the
  // header's clearance, so both a refresh of the card and a repaint are needed.
  connect(&controller_, &DesktopOnboardingController::targetChanged, this, [this] {
    showTourStep();
    update();
  });
}

// A walk still under way stops at its next entry.
DesktopTourView::~DesktopTourView() { sizeMeasurement_.cancel(); }

// Arranging wins over any stage, and no stage at all means the tour. The last return is reached
// only by a stage value outside the enum.
DesktopTourView::Page DesktopTourView::currentPage() const {
  if (controller_.isArrangingModules()) return Page::arrangementBar;
  const auto stage = controller_.setupStage();
  if (!stage) return Page::tour;
  switch (*stage) {
    case DesktopSetupStage::launch: return Page::launch;
    case DesktopSetupStage::intro: return Page::intro;
    case DesktopSetupStage::voiceDesktop: return Page::voiceControls;
    case DesktopSetupStage::modules: return Page::modulesBar;
    case DesktopSetupStage::backdrop: return Page::backdrop;
    case DesktopSetupStage::personalizing: return Page::personalizing;
  }
  return Page::tour;
}

// Paints what lies behind the body's widgets: nothing for the voice controls, a rounded surface
// for the two bars, and the dimming for the other pages. On the tour page a target adds the hole,
// its ring and the callout.
void DesktopTourView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (page_ == Page::voiceControls) return;
  if (page_ == Page::modulesBar || page_ == Page::arrangementBar) {
    painter.setPen(Qt::NoPen);
    QColor surface = controller_.chooserBackgroundColor();
    surface.setAlphaF(0.9f);
    painter.setBrush(surface);
    // Without a compositor the window's own shape rounds it: the fill goes to
    // its edge, leaving no dark seam.
    const QRectF shape = controller_.composites() ? QRectF(rect()).adjusted(1, 1, -1, -1) : QRectF(rect());
    painter.drawRoundedRect(shape, 18, 18);
    return;
  }
  // The target is read on the tour page alone, so a spotlight left in the controller cuts no hole
  // in a setup page.
  const auto target = page_ == Page::tour ? controller_.target() : std::nullopt;
  if (!target) {
    painter.fillRect(rect(), tourDimming);
    return;
  }
  // The dimming with a hole over the spotlit control, a ring on its edge and
  // the hint in a callout beside it.
  const QRectF spot = spotAround(*target);
  // With the odd-even rule a point inside both shapes counts twice and stays unfilled, which makes
  // the spot a hole in the night.
  QPainterPath dim;
  dim.setFillRule(Qt::OddEvenFill);
  dim.addRect(rect());
  dim.addRoundedRect(spot, 9, 9);
  painter.fillPath(dim, tourDimming);
  painter.setPen(QPen(QColor(255, 255, 255, 217), 1));
  painter.setBrush(QColor(255, 255, 255, 20));
  painter.drawRoundedRect(spot, 9, 9);
  const QRectF area = rect();
  // A control in the upper half of the view gets its callout below it, one in the lower half above
  // it, so the callout points toward the middle where there is room.
  const bool below = spot.center().y() < area.height() / 2;
  // The callout's centre is held 155 from the sides and 80 from the top and bottom. In a view 1000
  // wide, a spot centred at 990 gives x = 845. The far limit is applied last and so wins in a view
  // less than 310 wide.
  const double x = std::min(std::max(spot.center().x(), 155.0), area.width() - 155);
  const double y = std::min(std::max(below ? target->bottom() + 1 + 48.0 : target->top() - 48.0, 80.0),
                            area.height() - 80);
  painter.setPen(QPen(QColor(255, 255, 255, 166), 1));
  const QRectF control(*target);
  // The line starts on the control's own centre, 7 beyond its edge, and ends 18 short of the
  // callout's centre. It runs at a slant when x was held back from the view's side.
  painter.drawLine(QPointF(control.center().x(), below ? control.bottom() + 7 : control.top() - 7),
                   QPointF(x, below ? y - 18 : y + 18));
  const QString hint = onboardingText(desktopTourStepTexts(controller_.step()).hint);
  QFont font = this->font();
  font.setPixelSize(12);
  font.setWeight(QFont::Medium);
  painter.setFont(font);
  const QFontMetricsF metrics(font);
  const double calloutHeight = metrics.height() + 20;
  // The callout is sized from the hint itself: 14 on either side of the words and 10 above and
  // below, with x and y as its centre. The font set above is the one measured here, so the two
  // must stay together.
  const QRectF callout(x - metrics.horizontalAdvance(hint) / 2 - 14, y - calloutHeight / 2,
                       metrics.horizontalAdvance(hint) + 28, calloutHeight);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromRgbF(0.12f, 0.12f, 0.12f));
  painter.drawRoundedRect(callout, calloutHeight / 2, calloutHeight / 2);
  painter.setPen(Qt::white);
  painter.drawText(callout, Qt::AlignCenter, hint);
}

// Makes the centred card of a page inside the body and hands back both the card and, through
// `column`, the layout for its content. The stretches on all four sides keep it in the middle.
// body_ must already have its QVBoxLayout, since the cast is not checked.
QWidget* DesktopTourView::card(QVBoxLayout*& column) {
  auto* card = new QWidget(body_);
  card->setObjectName(QStringLiteral("tourCard"));
  card->setAttribute(Qt::WA_StyledBackground);
  // Opaque sRGB 0.06/0.07/0.10 under a 1-point outline of white at 14 %.
  card->setStyleSheet(QStringLiteral("#tourCard { background: rgb(15,18,26); border-radius: 24px;"
                                     " border: 1px solid rgba(255,255,255,36); }"));
  column = new QVBoxLayout(card);
  column->setContentsMargins(28, 28, 28, 28);
  column->setSpacing(18);
  auto* center = new QHBoxLayout();
  center->addStretch(1);
  center->addWidget(card);
  center->addStretch(1);
  auto* bodyLayout = static_cast<QVBoxLayout*>(body_->layout());
  bodyLayout->addStretch(1);
  bodyLayout->addLayout(center);
  bodyLayout->addStretch(1);
  // With no compositor the window is cut to this card. The radius repeats the style sheet's 24, so
  // a change to one needs the other.
  followShape(card, 24);
  return card;
}

// Replaces the whole body by the one page_ names. The order matters: the old body leaves the
// layout, the pointers into it are cleared, the new page is built, and sizing, entry and focus
// come last, when its widgets exist.
void DesktopTourView::rebuild() {
  if (body_) {
    // Out of the layout now, so the panel can take the strip's size at once.
    body_->hide();
    layout()->removeWidget(body_);
    // Deleted later because a rebuild often starts in the click of a button inside this very body:
    // the click changes the stage, the stage signal leads here, and the button must still exist
    // when its handler returns.
    body_->deleteLater();
  }
  // Cleared because these pointed into the old body. Other methods take null as "not on this
  // page": showTourStep tests tourTitle_, resizeEvent tests tourCard_ and fitSetupCard tests
  // setupCard_. A new member that points into the body belongs in this list.
  tourSymbol_ = tourTitle_ = tourText_ = tourHint_ = tourHintSymbol_ = tourDots_ = personalizingTitle_ = sizePill_ = nullptr;
  tourHintPill_ = nullptr;
  tourNext_ = nullptr;
  tourBack_ = tourSkip_ = nullptr;
  tourHeader_ = nullptr;
  headerClearance_ = nullptr;
  pageTitle_ = nullptr;
  tourCard_ = nullptr;
  setupCard_ = nullptr;
  // With no step shown yet, the first showTourStep on the new page starts no entry of its own on
  // top of the body's.
  shownStep_.reset();
  revealList_ = nullptr;
  revealScroll_ = nullptr;
  pendingRows_.clear();
  readyButtons_.clear();
  body_ = new QWidget(this);
  auto* bodyLayout = new QVBoxLayout(body_);
  layout()->addWidget(body_);
  QVBoxLayout* column = nullptr;
  // Lets go of the old shape before the page is built. A page that names a new shape does so while
  // it is built.
  followShape(nullptr, 0);
  switch (page_) {
    case Page::modulesBar:
    case Page::arrangementBar:
      followShape(this, 18);
      bodyLayout->setContentsMargins(16, 16, 16, 16);
      bodyLayout->setSpacing(10);
      if (page_ == Page::modulesBar) {
        buildModulesBar(bodyLayout);
      } else {
        buildArrangementBar(bodyLayout);
      }
      // Comes after the build, since inkBar works on the labels and buttons it finds in the body.
      inkBar(controller_, *body_);
      if (auto* model = controller_.model()) {
        // The body is the connection's context, so the connection ends with this page and cannot
        // pile up over rebuilds.
        connect(model, &AppModel::usesDarkDesktopAppearanceChanged, body_, [this] {
          inkBar(controller_, *body_);
          update();
        });
      }
      break;
    case Page::voiceControls: {
      bodyLayout->setContentsMargins(0, 0, 0, 0);
      auto* controls = new VoiceDesktopControls(controller_, body_);
      bodyLayout->addWidget(controls);
      followShape(controls, 18);
      break;
    }
    case Page::launch: buildLaunch(bodyLayout); break;
    case Page::intro: setupCard_ = card(column); buildIntro(column); break;
    case Page::backdrop: setupCard_ = card(column); buildBackdrop(column); break;
    case Page::personalizing: setupCard_ = card(column); buildPersonalizing(column); break;
    case Page::tour:
      tourCard_ = card(column);
      styleTourCard(column);
      buildTour(column);
      break;
  }
  // The pages only name their card; its size comes from the view, here and on each resize. On the
  // tour page and the bars setupCard_ is null and nothing happens.
  fitSetupCard();
  body_->show();
  // A new stage comes in over 0.2 s; the first page is simply there.
  if (std::exchange(built_, true)) easeIn(body_, 200, QEasingCurve::InOutQuad);
  // pageTitle_ is null on the launch page, the bars and the voice controls, which then announce no
  // focus.
  focusTitle(pageTitle_);
  update();
}

bool DesktopTourView::reducesMotion() const { return controller_.reducesMotion && controller_.reducesMotion(); }

// Fades a widget in and, with fromTop, also lets it grow from no height to its full one. With
// reduced motion it returns at once, so the target is simply there at full strength and height.
// The curve is a QEasingCurve type passed as an int.
void DesktopTourView::easeIn(QWidget* target, int ms, int curve, bool fromTop) {
  if (!target || reducesMotion()) return;
  // A newer entry takes over from one still running.
  for (auto* running : target->findChildren<QVariantAnimation*>(QStringLiteral("tourEntry"), Qt::FindDirectChildrenOnly)) {
    // Stopping early emits no finished signal, so the old run's clean-up does not happen. Its
    // effect goes when the new one is installed below, as a widget deletes its former graphics
    // effect.
    running->stop();
  }
  // The target owns the effect and may delete it before the animation ends, for instance when a
  // newer entry replaces it. The QPointer then reads as null and the handlers leave it alone.
  QPointer<QGraphicsOpacityEffect> fade = new QGraphicsOpacityEffect(target);
  fade->setOpacity(0);
  target->setGraphicsEffect(fade);
  const int fullHeight = target->sizeHint().height();
  if (fromTop) target->setMaximumHeight(0);
  auto* animation = new QVariantAnimation(target);
  animation->setObjectName(QStringLiteral("tourEntry"));
  animation->setDuration(ms);
  animation->setEasingCurve(static_cast<QEasingCurve::Type>(curve));
  animation->setStartValue(0.0);
  animation->setEndValue(1.0);
  QPointer<QWidget> shown(target);
  connect(animation, &QVariantAnimation::valueChanged, target, [fade, shown, fromTop, fullHeight](const QVariant& value) {
    const double level = value.toDouble();
    if (fade) fade->setOpacity(level);
    // Rounded up, so the row has at least one point as soon as the level is above 0. A row 41 high
    // at level 0.5 is given 21.
    if (fromTop && shown) shown->setMaximumHeight(static_cast<int>(std::ceil(fullHeight * level)));
  });
  // The effect costs every repaint: it goes once the entry is done.
  connect(animation, &QVariantAnimation::finished, target, [shown, fade, fromTop] {
    if (!shown) return;
    if (fromTop) shown->setMaximumHeight(QWIDGETSIZE_MAX);
    // Takes off the effect only if it is still this entry's own; one installed by a later entry
    // stays.
    if (fade && shown->graphicsEffect() == fade) shown->setGraphicsEffect(nullptr);
  });
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Tells assistive technology that the title has the focus, so that it reads the new page. The
// keyboard focus does not move.
void DesktopTourView::focusTitle(QLabel* title) {
  if (!title) return;
  QAccessibleEvent focus(title, QAccessible::Focus);
  QAccessible::updateAccessibility(&focus);
}

// Sets the widget whose outline the window takes and watches it for moves. A filter on the view
// itself would be pointless, because resizeEvent already updates the mask; null drops the shape,
// and the mask with it.
void DesktopTourView::followShape(QWidget* shape, double radius) {
  if (shape_ && shape_ != this) shape_->removeEventFilter(this);
  shape_ = shape;
  shapeRadius_ = radius;
  if (shape && shape != this) shape->installEventFilter(this);
  updateMask();
}

// The shape in the view's own coordinates. It is empty with a compositor or without a shape, which
// updateMask reads as no cut at all.
QRegion DesktopTourView::shownRegion() const {
  if (!shape_ || controller_.composites()) return {};
  return roundedWindowShape(QRectF(QRect(shape_->mapTo(this, QPoint(0, 0)), shape_->size())), shapeRadius_);
}

void DesktopTourView::updateMask() {
  // The panel's own window is cut, so that the desktop shows around it.
  QWidget* top = window();
  // A mask counts from the window's corner, so the region is moved by the view's place in that
  // window.
  const QRegion region = shownRegion().translated(mapTo(top, QPoint(0, 0)));
  if (region.isEmpty()) {
    top->clearMask();
  } else {
    top->setMask(region);
  }
}

bool DesktopTourView::eventFilter(QObject* watched, QEvent* event) {
  // The card reaches its final place only when the layout runs, after followShape was called, so
  // the cut has to follow its moves and sizes from then on.
  if (watched == shape_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) updateMask();
  return QWidget::eventFilter(watched, event);
}

// The header stands at the screen's top edge, where a spotlit control (the
// column's layout button) can lie: its button then moves left of the ring.
void DesktopTourView::keepHeaderClearOfSpot() {
  // Works from where the button would rest without any clearance, not from where it stands now.
  // Otherwise a button already moved aside would seem clear of the ring and jump back at the next
  // call.
  if (!headerClearance_ || !tourSkip_) return;
  int clearance = 0;
  if (const auto target = controller_.target(); target && controller_.composites()) {
    const QMargins edges = body_->layout()->contentsMargins();
    const QSize button = tourSkip_->sizeHint();
    const QRect resting(QPoint(width() - edges.right() - button.width(), edges.top()), button);
    // The painted spot with 6 more on every side, so the button keeps a little distance from the
    // ring itself.
    const QRect ring = spotAround(*target).toRect().adjusted(-6, -6, 6, 6);
    // QRect::right() is the last point inside, hence the + 1. With a view 1000 wide, margins of 36
    // and a button 100 wide, the button rests on 864 to 963; a ring starting at 937 gives 963 -
    // 937 + 1 = 27. A ring that does not meet it leaves 0.
    if (resting.intersects(ring)) clearance = std::max(0, resting.right() - ring.left() + 1);
  }
  // Called on each resize and step; an unchanged width needs no new layout.
  if (headerClearance_->sizeHint().width() == clearance) return;
  headerClearance_->changeSize(clearance, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
  // Changing a spacer's size does not tell its layout. Without this the button would stay where it
  // was until something else caused a new layout.
  tourHeader_->invalidate();
}

void DesktopTourView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  keepHeaderClearOfSpot();
  // The tour card follows the view's width, while its height comes from its words.
  if (tourCard_) tourCard_->setFixedWidth(tourCardWidthFor(width()));
  fitSetupCard();
  updateMask();
}

// The setup's card takes up to 800 by 610 points of the screen, leaving 24 at
// either side and 150 in all above and below; its pages scroll within it.
QSize DesktopTourView::setupCardSize(QSize view) {
  // A view of 1920 by 1080 gives 800 by 610, one of 700 by 600 gives 652 by 450. The lower bound
  // of 0 keeps a very small view from asking for a negative size.
  return {std::clamp(view.width() - 48, 0, 800), std::clamp(view.height() - 150, 0, 610)};
}

void DesktopTourView::fitSetupCard() {
  if (!setupCard_) return;
  QSize frame = setupCardSize(size());
  // The launch choices do not scroll: a screen too small for them gets them whole.
  if (page_ == Page::launch) frame = frame.expandedTo(setupCard_->minimumSizeHint());
  setupCard_->setFixedSize(frame);
}

// A page's own content in a vertical scroll view between its title and its
// error line, stacked `spacing` apart; the content's layout.
QVBoxLayout* DesktopTourView::scrolledPage(QVBoxLayout* column, int spacing) {
  // The title and stepper above and the error line and buttons below are added to the outer
  // column, so they stay in sight while the content scrolls. The stretch of 1 gives the scroll
  // view the height the others leave over.
  auto* scroll = new QScrollArea(column->parentWidget());
  scroll->setObjectName(QStringLiteral("setupPageScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget(scroll);
  auto* page = new QVBoxLayout(content);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(spacing);
  scroll->setWidget(content);
  showThroughWithThinBar(*scroll);
  column->addWidget(scroll, 1);
  return page;
}

void DesktopTourView::styleTourCard(QVBoxLayout* column) {
  // Runs after card(), whose sheet, margins, spacing and mask radius it replaces with the tour's
  // own. The radius of 28 is given twice, in the sheet and to followShape, and must match.
  tourCard_->setStyleSheet(QStringLiteral("#tourCard { background: rgba(15,18,26,245); border: 1px solid "
                                          "rgba(255,255,255,26); border-radius: 28px; }"));
  tourCard_->setFixedWidth(tourCardWidthFor(width()));
  column->setContentsMargins(34, 34, 34, 34);
  column->setSpacing(23);
  followShape(tourCard_, 28);
}

QWidget* DesktopTourView::stepHeader(QWidget* parent) {
  // The row of stage names with the current one bold, full white and marked as selected. A missing
  // stage counts as modules; the other comparisons are simply false without a stage.
  auto* header = new QWidget(parent);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(16);
  const auto stage = controller_.setupStage();
  const std::array<std::pair<const char*, bool>, 4> labels{
      std::pair{"Welcome", stage == DesktopSetupStage::intro},
      std::pair{"1 · Modules", !stage || stage == DesktopSetupStage::modules},
      std::pair{"2 · Backdrop", stage == DesktopSetupStage::backdrop},
      std::pair{"3 · Your desktop", stage == DesktopSetupStage::personalizing}};
  for (const auto& [name, active] : labels) {
    auto* step = label({}, 12, active ? 1.0 : 0.45, header, active);
    if (active) markAsSelected(*step);
    step->setText(onboardingText(name));
    row->addWidget(step);
  }
  row->addStretch(1);
  return header;
}

QLabel* DesktopTourView::errorLine(QWidget* parent, double points) {
  // Makes a line that follows the controller's errors for as long as it exists. With no error it
  // is hidden as well as emptied, so it takes no room in the layout.
  auto* line = label({}, points, 1.0, parent);
  line->setObjectName(QStringLiteral("setupError"));
  line->setStyleSheet(QStringLiteral("color: rgb(255,149,0); background: transparent;"));
  const auto follow = [this, line] {
    // The modules stage also says why a personalize sent it back; an
    // arrangement and the voice desktop have only the voice's errors.
    std::optional<QString> error = controller_.isStagingDesktop() ? controller_.voiceError() : controller_.setupError();
    // Looks at the setup's error only if the voice has none, so a voice error is not covered up.
    // While modules are being arranged the stage is not asked.
    if (!error && !controller_.isArrangingModules() && controller_.setupStage() == DesktopSetupStage::modules) {
      error = controller_.setupError();
    }
    line->setText(error.value_or(QString()));
    line->setVisible(error.has_value());
  };
  // Run once now, since the signals report changes only and an error may already be standing when
  // the page is built.
  follow();
  connect(&controller_, &DesktopOnboardingController::setupErrorChanged, line, follow);
  connect(&controller_, &DesktopOnboardingController::voiceErrorChanged, line, follow);
  return line;
}

// The launch view fills the setup's frame, as the pages after it do.
void DesktopTourView::buildLaunch(QVBoxLayout* column) {
  auto* launch = new OnboardingLaunchView(controller_, body_);
  // The launch view is itself the setup card, so fitSetupCard sizes it and no card() is made round
  // it. It stretches in the body's column in the same way, and its mask uses a radius of 30.
  setupCard_ = launch;
  followShape(launch, 30);
  auto* center = new QHBoxLayout();
  center->addStretch(1);
  center->addWidget(launch);
  center->addStretch(1);
  column->addStretch(1);
  column->addLayout(center);
  column->addStretch(1);
}

void DesktopTourView::buildIntro(QVBoxLayout* column) {
  auto* parent = column->parentWidget();
  auto* outer = column;
  column->setSpacing(18);
  column->addWidget(stepHeader(parent));
  pageTitle_ = pageTitleLabel(onboardingText("Small app. Big possibilities."), parent);
  column->addWidget(pageTitle_);
  // From here `column` is the scrolled content and `outer` the card. Widgets made with the card as
  // parent are moved under the content widget when its layout takes them in.
  column = scrolledPage(outer, 18);
  column->addWidget(label(onboardingText("Choose a starting desktop"), 13, 1.0, parent, true));
  column->addWidget(label(onboardingText("Start with a few useful tools. Preview the layout, then add, remove or move anything "
                               "before personalizing."),
                          12, 0.7, parent));
  struct Starter {
    StarterDesktop desktop;
    const char* symbol;
    const char* name;
    const char* description;
  };
  const std::array<Starter, 3> starters{
      Starter{StarterDesktop::everyday, "sun.max", "Everyday", "Clock, weather, calendar, tasks and notes."},
      Starter{StarterDesktop::focus, "target", "Focus", "A quiet desktop for tasks, notes and your schedule."},
      Starter{StarterDesktop::create, "paintbrush", "Create", "Image and media editing, music and recording."}};
  for (const auto& starter : starters) {
    // Symbol, name over description, then the arrow, on a card that takes
    // clicks everywhere.
    auto* choice = new QPushButton(parent);
    choice->setCursor(Qt::PointingHandCursor);
    choice->setObjectName(QStringLiteral("starter.") + QString::fromLatin1(rawValue(starter.desktop)));
    // The button has no text of its own, only labels laid over it, so without this name assistive
    // technology would have nothing to read for it.
    choice->setAccessibleName(onboardingText("Preview %1 desktop").arg(onboardingText(starter.name)));
    // Plain: the same ground under the pointer as at rest.
    choice->setStyleSheet(QStringLiteral("QPushButton { background: rgba(255,255,255,15); border: none; border-radius: 12px; }"));
    auto* line = new QHBoxLayout(choice);
    line->setContentsMargins(16, 16, 16, 16);
    line->setSpacing(14);
    auto* symbol = symbolLabel(starter.symbol, 22, 1.0, choice);
    symbol->setFixedWidth(32);
    line->addWidget(symbol, 0, Qt::AlignVCenter);
    auto* words = new QVBoxLayout();
    words->setSpacing(5);
    for (auto* text : {label(onboardingText(starter.name), 13, 1.0, choice, true),
                       label(onboardingText(starter.description), 12, 0.7, choice)}) {
      // Without this the labels would take the clicks that fall on the words, and the button
      // beneath would not get them.
      text->setAttribute(Qt::WA_TransparentForMouseEvents);
      // One line each: the card's height then follows its words exactly.
      text->setWordWrap(false);
      words->addWidget(text);
    }
    line->addLayout(words, 1);
    line->addWidget(symbolLabel("arrow.right", 14, 1.0, choice), 0, Qt::AlignVCenter);
    // A push button sizes itself from its own text and icon and takes no account of a layout put
    // inside it. The layout's height is therefore handed over by hand, or the card would squeeze
    // its two lines.
    choice->setMinimumHeight(line->sizeHint().height());
    connect(choice, &QPushButton::clicked, this, [this, desktop = starter.desktop] { controller_.chooseStarterDesktop(desktop); });
    column->addWidget(choice);
  }
  auto* empty = button(onboardingText("Start with an empty desktop"), false, parent);
  empty->setObjectName(QStringLiteral("starter.empty"));
  empty->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: white; border: none; padding: 4px 0; }"));
  // No starter at all stands for the empty desktop.
  connect(empty, &QPushButton::clicked, this, [this] { controller_.chooseStarterDesktop(std::nullopt); });
  column->addWidget(empty, 0, Qt::AlignLeft);
  column->addWidget(aboutSection(parent));
  column->addStretch(1);
  outer->addWidget(errorLine(parent, 12));
  auto* next = button(onboardingText("Choose my modules"), true, parent);
  next->setDefault(true);
  connect(next, &QPushButton::clicked, this, [this] { controller_.goToSetupStage(DesktopSetupStage::modules); });
  outer->addWidget(next, 0, Qt::AlignRight);
}

// Counts a megabyte as 1,000,000 bytes and keeps one decimal in the user's number format:
// 12,340,000 bytes read as 12.3 MB where the decimal sign is a point. Without a measurement the
// text names no size.
QString DesktopTourView::sizeText(std::optional<std::int64_t> installedBytes) {
  if (!installedBytes) return onboardingText("A lightweight native computer app");
  return onboardingText("App size on this computer: %1 MB")
      .arg(QLocale().toString(static_cast<double>(*installedBytes) / 1'000'000, 'f', 1));
}

QWidget* DesktopTourView::aboutSection(QWidget* parent) {
  // A disclosure button over rows that start hidden. The page is rebuilt each time it is shown, so
  // the section comes back closed.
  auto* section = new QWidget(parent);
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 0, 0, 0);
  auto* disclosure = new QToolButton(section);
  disclosure->setObjectName(QStringLiteral("aboutDisclosure"));
  disclosure->setText(onboardingText("About Orvanta"));
  disclosure->setCheckable(true);
  disclosure->setArrowType(Qt::RightArrow);
  disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  disclosure->setStyleSheet(QStringLiteral("QToolButton { color: white; background: transparent; border: none; }"));
  column->addWidget(disclosure);
  // The rows scroll with the page.
  auto* about = new QWidget(section);
  auto* rows = new QVBoxLayout(about);
  rows->setSpacing(12);
  auto* pill = tintedCard(QStringLiteral("sizeCapsule"), 18, 15, about);
  auto* pillLine = new QHBoxLayout(pill);
  pillLine->setContentsMargins(14, 9, 14, 9);
  pillLine->setSpacing(6);
  pillLine->addWidget(symbolLabel("leaf", 13, 1.0, pill));
  // Takes the size if it is already known, as after a rebuild. If not, measureInstalledSize
  // changes this label when it is done, which is why the label is kept as a member.
  sizePill_ = new QLabel(sizeText(installedBytes_), pill);
  sizePill_->setObjectName(QStringLiteral("sizePill"));
  sizePill_->setTextFormat(Qt::PlainText);
  QFont pillFont = sizePill_->font();
  pillFont.setPixelSize(13);
  pillFont.setWeight(QFont::DemiBold);
  sizePill_->setFont(pillFont);
  sizePill_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  pillLine->addWidget(sizePill_);
  rows->addWidget(pill, 0, Qt::AlignLeft);
  struct Feature {
    const char* title;
    const char* symbol;
    const char* text;
  };
  const std::array<Feature, 3> features{
      Feature{"Efficiency by design", "bolt",
                "Designed to use very little CPU and memory, with work that runs only when needed. Our ambition: the "
                "most efficient app ever made. Resource use depends on the modules and tasks you run."},
      Feature{"Every module, ready for your agent", "waveform",
                "Every module connects to Orvanta’s agent controls. Speak naturally to add calendar events, reminders "
                "and to-dos, edit video, make music, play the synth or control podcasts. Ask about available system "
                "information, weather, earthquakes, flights, time zones, vocabulary, Moon phases, planetary positions "
                "and tide predictions. Analyze approved files in Documents; its contents aren’t exposed to general "
                "chat."},
      Feature{"An advanced agentic harness", "brain",
                "Orvanta coordinates tools with a layered memory system: optional local structured memories, notes "
                "you explicitly ask it to remember, and automatic conversation compaction that summarizes older "
                "context. Relevant memory helps carry work forward. You can review and manage memory in Settings."}};
  for (const auto& feature : features) {
    auto* item = new QVBoxLayout();
    item->setSpacing(7);
    auto* heading = new QHBoxLayout();
    heading->setSpacing(6);
    heading->addWidget(symbolLabel(feature.symbol, 14, 1.0, about));
    heading->addWidget(label(onboardingText(feature.title), 13, 1.0, about, true), 1);
    item->addLayout(heading);
    auto* text = label(onboardingText(feature.text), 13, 0.76, about);
    item->addWidget(text);
    rows->addLayout(item);
  }
  rows->addWidget(label(onboardingText("Start in AI Chat → Voice Mode, or type a message.") + QLatin1Char(' ') +
                            onboardingText("Connected services and file access need your setup or approval."),
                        10, 0.65, about));
  about->hide();
  column->addWidget(about);
  connect(disclosure, &QToolButton::toggled, about, [disclosure, about](bool open) {
    disclosure->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    about->setVisible(open);
  });
  return section;
}

// Starts the measurement through the controller's hook and waits for it without blocking the
// interface. With no hook set, the about section keeps its text without a number. The future is
// kept as well, so the destructor can cancel it.
void DesktopTourView::measureInstalledSize() {
  if (!controller_.measureInstalledBytes) return;
  sizeMeasurement_ = controller_.measureInstalledBytes();
  // The view and the future are parameters, not captures: a coroutine keeps its parameters, but
  // captures live in the lambda, which is gone at the end of this statement while the coroutine
  // still waits.
  [](QPointer<DesktopTourView> self, QFuture<std::optional<std::int64_t>> measuring) -> QCoro::Task<void> {
    // Waits on a void copy of the future, so nothing tries to read a result before the checks
    // below have shown that there is one.
    co_await qCoro(QFuture<void>(measuring)).waitForFinished();
    // A cancelled walk holds no result and counts as none.
    if (!self || measuring.isCanceled() || measuring.resultCount() == 0) co_return;
    self->installedBytes_ = measuring.result();
    // The view can be alive with another page showing; then there is no pill and the stored number
    // serves the next intro page.
    if (self->sizePill_) self->sizePill_->setText(sizeText(self->installedBytes_));
  }(this, sizeMeasurement_);
}

void DesktopTourView::buildModulesBar(QVBoxLayout* column) {
  auto* parent = column->parentWidget();
  auto* count = label({}, 10, 0.8, parent);  // caption
  count->setObjectName(QStringLiteral("selectedCount"));
  count->setAlignment(Qt::AlignHCenter);
  // Used once now and again on each change of the selection, so the count stays right while
  // modules are picked in the chooser beside the bar.
  const auto follow = [this, count] { count->setText(countText(controller_.selectedModules().size())); };
  follow();
  connect(&controller_, &DesktopOnboardingController::selectedModulesChanged, count, follow);
  column->addWidget(count);
  auto* row = new QHBoxLayout();
  auto* back = button(onboardingText("Back"), false, parent);
  auto* next = button(onboardingText("Next · Backdrop"), true, parent);
  next->setObjectName(QStringLiteral("nextBackdrop"));
  // Also marks this button as the prominent one for inkBar, which runs when the bar is finished.
  next->setDefault(true);
  connect(back, &QPushButton::clicked, this, [this] { controller_.goToSetupStage(DesktopSetupStage::intro); });
  connect(next, &QPushButton::clicked, this, [this] { controller_.goToSetupStage(DesktopSetupStage::backdrop); });
  row->addWidget(back);
  row->addStretch(1);
  row->addWidget(next);
  column->addLayout(row);
  column->addWidget(barErrorLine(parent));
}

// The bars' stack is centred: its caption-sized error line too.
QLabel* DesktopTourView::barErrorLine(QWidget* parent) {
  auto* line = errorLine(parent, 10);
  line->setAlignment(Qt::AlignHCenter);
  return line;
}

// The same stack as the modules bar without a count: finishing is the one way on, so there is a
// single button, the default. It ends the onboarding through the controller.
void DesktopTourView::buildArrangementBar(QVBoxLayout* column) {
  auto* parent = column->parentWidget();
  auto* row = new QHBoxLayout();
  row->addWidget(label(onboardingText("Arrange modules"), 13, 1.0, parent));
  row->addStretch(1);
  auto* done = button(onboardingText("Done"), true, parent);
  done->setObjectName(QStringLiteral("arrangementDone"));
  done->setDefault(true);
  connect(done, &QPushButton::clicked, this, [this] { controller_.finish(); });
  row->addWidget(done);
  column->addLayout(row);
  column->addWidget(barErrorLine(parent));
}

void DesktopTourView::buildBackdrop(QVBoxLayout* column) {
  auto* parent = column->parentWidget();
  auto* outer = column;
  column->addWidget(stepHeader(parent));
  pageTitle_ = pageTitleLabel(onboardingText("Choose your atmosphere."), parent);
  column->addWidget(pageTitle_);
  column = scrolledPage(outer, 24);
  column->addWidget(
      label(onboardingText("Two independent choices. Your selection is applied when you personalize."), 12, 0.7, parent));
  // Builds one checkbox card bound to a pair of accessors and their signal, passed as member
  // pointers, so both choices share the code. The widgets go into the scrolled column captured
  // here.
  const auto choice = [this, parent, column](const QString& title, const QString& detail, const char* name,
                                             const bool& (DesktopOnboardingController::*get)() const,
                                             void (DesktopOnboardingController::*set)(bool),
                                             void (DesktopOnboardingController::*changed)()) {
    // The checkbox and its text on a card of their own.
    auto* card = tintedCard(QStringLiteral("choiceCard"), 15, 12, parent);
    auto* stack = new QVBoxLayout(card);
    stack->setContentsMargins(18, 18, 18, 18);
    stack->setSpacing(8);
    auto* box = new QCheckBox(literalMnemonicText(title), card);
    box->setObjectName(QString::fromLatin1(name));
    // White words by the palette, not a style sheet's colour: that colour
    // would also draw the tick, white on the box's white ground.
    QFont font = box->font();
    font.setWeight(QFont::DemiBold);
    box->setFont(font);
    QPalette ink = box->palette();
    ink.setColor(QPalette::WindowText, Qt::white);
    box->setPalette(ink);
    box->setChecked((controller_.*get)());
    connect(box, &QCheckBox::toggled, &controller_, set);
    // The binding runs both ways. It does not loop, because a checkbox emits toggled only when its
    // state really changes: the echo of its own click finds the state already set.
    connect(&controller_, changed, box, [this, box, get] { box->setChecked((controller_.*get)()); });
    stack->addWidget(box);
    stack->addWidget(label(detail, 12, 0.7, card));
    column->addWidget(card);
  };
  choice(onboardingText("AUTO wallpaper"),
         onboardingText("Replace your desktop wallpaper with Orvanta’s solid gray, following your computer’s Light and Dark "
              "appearance."),
         "autoWallpaper", &DesktopOnboardingController::usesAutoWallpaper,
         &DesktopOnboardingController::setUsesAutoWallpaper, &DesktopOnboardingController::usesAutoWallpaperChanged);
  choice(onboardingText("Animated background"),
         onboardingText("Add a gently moving scene behind your modules, including over your own wallpaper. Motion pauses when "
              "hidden or Reduce Motion is on."),
         "animatedBackground", &DesktopOnboardingController::usesAnimation,
         &DesktopOnboardingController::setUsesAnimation, &DesktopOnboardingController::usesAnimationChanged);
  // Each choice's line beside its symbol, then the count of chosen modules.
  const auto symbolLine = [parent, column](const char* symbol, const char* name) {
    auto* line = new QHBoxLayout();
    line->setSpacing(6);
    line->addWidget(symbolLabel(symbol, 13, 0.8, parent));
    auto* text = label({}, 13, 0.8, parent);
    text->setObjectName(QString::fromLatin1(name));
    line->addWidget(text, 1);
    column->addLayout(line);
    return text;
  };
  auto* wallpaperLine = symbolLine("photo", "wallpaperSummary");
  auto* animationLine = symbolLine("sparkles", "animationSummary");
  // One handler sets both lines, so either signal may call it. It reads the controller rather than
  // the checkboxes, and so shows what personalizing will apply.
  const auto follow = [this, wallpaperLine, animationLine] {
    wallpaperLine->setText(controller_.usesAutoWallpaper() ? onboardingText("AUTO · Orvanta manages your wallpaper")
                                                           : onboardingText("Your current wallpaper stays in place"));
    animationLine->setText(controller_.usesAnimation() ? onboardingText("Animation on") : onboardingText("Animation off"));
  };
  follow();
  connect(&controller_, &DesktopOnboardingController::usesAutoWallpaperChanged, wallpaperLine, follow);
  connect(&controller_, &DesktopOnboardingController::usesAnimationChanged, animationLine, follow);
  // The count over the chosen modules, 8 apart.
  auto* chosenList = new QVBoxLayout();
  chosenList->setSpacing(8);
  column->addLayout(chosenList);
  auto* count = label(countText(controller_.selectedModules().size()), 13, 1.0, parent, true);
  count->setObjectName(QStringLiteral("backdropCount"));
  chosenList->addWidget(count);
  // The chosen modules in desktop order, each with its side; the stage
  // changes nothing of them, so the list is made once.
  const auto chosen = controller_.selectedModulesInDesktopOrder();
  // Rows of the page itself, which scrolls as a whole.
  if (!chosen.isEmpty()) {
    auto* list = new QWidget(parent);
    list->setObjectName(QStringLiteral("backdropModules"));
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // No check mark here, and the rows stand close, 2 above and below. The 12 at the right keeps
    // the side names clear of the scroll bar.
    for (const auto module : chosen) {
      auto* row = moduleSideRow(controller_, module, false, 12, list);
      row->layout()->setContentsMargins(0, 2, 12, 2);
      rows->addWidget(row);
    }
    chosenList->addWidget(list);
  }
  column->addWidget(label(onboardingText("Change these anytime in Settings → General → Layout."), 10, 0.6, parent));
  column->addStretch(1);
  outer->addWidget(errorLine(parent, 12));
  auto* row = new QHBoxLayout();
  auto* back = button(onboardingText("Back"), false, parent);
  auto* personalize = button(onboardingText("Personalize Orvanta"), true, parent);
  personalize->setObjectName(QStringLiteral("personalize"));
  personalize->setDefault(true);
  connect(back, &QPushButton::clicked, this, [this] { controller_.goToSetupStage(DesktopSetupStage::modules); });
  // Two calls follow one another on purpose: the orientation status is pushed after personalizing
  // and so reflects its outcome.
  connect(personalize, &QPushButton::clicked, this, [this] {
    // Personalising rebuilds this page; the controller outlives it.
    QPointer<DesktopOnboardingController> controller(&controller_);
    controller->personalize();
    if (controller) controller->pushOrientationStatus();
  });
  row->addWidget(back);
  row->addStretch(1);
  row->addWidget(personalize);
  outer->addLayout(row);
}

// Builds the list with its rows hidden and the two buttons disabled, then lets revealNext bring
// the rows in one at a time and enable the buttons at the end.
void DesktopTourView::buildPersonalizing(QVBoxLayout* column) {
  auto* parent = column->parentWidget();
  column->addWidget(stepHeader(parent));
  personalizingTitle_ = pageTitleLabel(onboardingText("Personalizing Orvanta…"), parent);
  pageTitle_ = personalizingTitle_;
  column->addWidget(personalizingTitle_);
  column->addWidget(label(onboardingText("Your selected modules, in desktop order. Left and Right show where each one lives."),
                          12, 0.7, parent));
  column->addWidget(label((controller_.usesAutoWallpaper() ? onboardingText("AUTO wallpaper") : onboardingText("Your wallpaper")) +
                              QStringLiteral(" · ") +
                              (controller_.usesAnimation() ? onboardingText("Animation on") : onboardingText("Animation off")),
                          10, 1.0, parent));
  auto* scroll = new QScrollArea(parent);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setMaximumHeight(320);
  auto* list = new QWidget(scroll);
  revealScroll_ = scroll;
  revealList_ = new QVBoxLayout(list);
  revealList_->setSpacing(8);
  scroll->setWidget(list);
  showThroughWithThinBar(*scroll);
  column->addWidget(scroll);
  const auto modules = controller_.selectedModulesInDesktopOrder();
  // Room for the rows as they come in, up to the list's height.
  scroll->setMinimumHeight(std::min(320, 56 * std::max(1, static_cast<int>(modules.size()))));
  // With no modules one sentence takes the place of the rows, nothing is pending, and revealNext
  // goes straight to the ready state.
  if (modules.isEmpty()) {
    revealList_->addWidget(
        label(onboardingText("A clean desktop. Use + to add your first module whenever you’re ready."), 12, 0.8, list));
  }
  for (const auto module : modules) {
    auto* row = moduleSideRow(controller_, module, true, 12, list);
    row->layout()->setContentsMargins(12, 12, 12, 12);
    row->setObjectName(QStringLiteral("moduleRow"));
    row->setAttribute(Qt::WA_StyledBackground);
    row->setStyleSheet(QStringLiteral("#moduleRow { background: rgba(255,255,255,18); border-radius: 10px; }"));
    // Hidden before it joins the layout, so it takes no room until its turn. pendingRows_ holds
    // the rows in desktop order, and revealNext takes them from the front.
    row->hide();
    revealList_->addWidget(row);
    pendingRows_.append(row);
  }
  revealList_->addStretch(1);
  column->addStretch(1);
  auto* row = new QHBoxLayout();
  auto* controls = button(onboardingText("Show me the controls"), false, parent);
  auto* done = button(onboardingText("Go to my desktop"), true, parent);
  done->setObjectName(QStringLiteral("goToDesktop"));
  done->setDefault(true);
  connect(controls, &QPushButton::clicked, this, [this] {
    // Clearing the stage first turns the page into the tour; only then is a step shown. The tour
    // starts at the layout step here and passes over the welcome, since the setup has just greeted
    // the user.
    controller_.setSetupStage(std::nullopt);
    controller_.show(DesktopTourStep::layout);
  });
  connect(done, &QPushButton::clicked, this, [this] { controller_.finish(); });
  row->addWidget(controls);
  row->addStretch(1);
  row->addWidget(done);
  column->addLayout(row);
  readyButtons_ = {controls, done};
  // Disabled before revealNext, which may enable them at once when no row is waiting.
  for (auto* ready : readyButtons_) ready->setEnabled(false);
  revealNext();
}

// Shows one row, waits, and calls itself for the next until none is left; then the title changes
// and the buttons open. Reduced motion is asked anew at each turn, so switching it on midway shows
// the rest at once.
void DesktopTourView::revealNext() {
  if (controller_.reducesMotion && controller_.reducesMotion()) {
    // The exchange empties the list while its rows are shown, so the code falls through to the
    // ready state below instead of starting a timer.
    for (auto* row : std::exchange(pendingRows_, {})) row->show();
  }
  if (pendingRows_.isEmpty()) {
    if (personalizingTitle_) personalizingTitle_->setText(onboardingText("Your Orvanta is ready."));
    for (auto* ready : readyButtons_) ready->setEnabled(true);
    return;
  }
  // The pace comes from the number of all selected modules, not of the rows left, so it stays
  // even. Five modules appear over 5 * 180 = 900 ms, twenty over 20 * 90 = 1800 ms.
  const int total = static_cast<int>(controller_.selectedModules().size());
  QPointer<QWidget> row = pendingRows_.takeFirst();
  // The row is the timer's context: if the page goes while the timer runs, the row goes with it
  // and the chain ends there.
  QTimer::singleShot(revealStepMs(total), row, [this, row] {
    if (!row) return;
    row->show();
    easeIn(row, 220, QEasingCurve::OutQuad, true);
    // Scrolls along with the list, so the newest row is in view when there are more than fit.
    if (revealScroll_) revealScroll_->ensureWidgetVisible(row, 0, 0);
    revealNext();
  });
}

void DesktopTourView::buildTour(QVBoxLayout* column) {
  // Creates the tour's widgets without their step's words or pictures; showTourStep at the end
  // fills them in, and does so again for each later step. The same widgets thus serve the whole
  // tour.
  auto* parent = column->parentWidget();
  // The header and the footer stand at the screen's edges, the card between
  // them; without a compositor the panel is cut to the card, which holds them.
  const bool atEdges = controller_.composites();
  auto* edges = atEdges ? static_cast<QVBoxLayout*>(body_->layout()) : column;
  QWidget* edgeParent = atEdges ? body_ : parent;
  if (atEdges) edges->setContentsMargins(36, 36, 36, 36);
  auto* header = new QHBoxLayout();
  auto* word = label(onboardingText("ORVANTA"), 11, 1.0, edgeParent);
  word->setFont(withTracking(fixedFont(11, QFont::Medium), 3));
  word->setWordWrap(false);
  header->addWidget(word);
  header->addStretch(1);
  tourSkip_ = plainTourButton({}, edgeParent);
  tourSkip_->setObjectName(QStringLiteral("tourSkip"));
  connect(tourSkip_, &QAbstractButton::clicked, this, [this] { controller_.finish(); });
  header->addWidget(tourSkip_);
  // Stands empty after the skip button, at the right end of the header. keepHeaderClearOfSpot
  // widens it to push the button to the left.
  headerClearance_ = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
  header->addItem(headerClearance_);
  tourHeader_ = header;
  // Inserted at the front because card() has already put its stretches and the card into the
  // body's layout. The footer line further down is simply added, and so ends up last.
  edges->insertLayout(0, header);
  tourSymbol_ = label({}, 30, 1.0, parent);
  // A wrapping label gives a picture no height.
  tourSymbol_->setWordWrap(false);
  tourSymbol_->setObjectName(QStringLiteral("tourSymbol"));
  tourSymbol_->setAlignment(Qt::AlignHCenter);
  hideFromAccessibility(*tourSymbol_);
  tourSymbol_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(tourSymbolTint.name()));
  column->addWidget(tourSymbol_);
  tourTitle_ = label({}, 32, 1.0, parent);
  tourTitle_->setObjectName(QStringLiteral("tourTitle"));
  tourTitle_->setFont(fixedFont(32, QFont::Light, FontDesign::rounded));
  tourTitle_->setAlignment(Qt::AlignHCenter);
  markAsHeading(*tourTitle_);
  pageTitle_ = tourTitle_;
  tourText_ = label({}, 15, 0.76, parent);
  tourText_->setObjectName(QStringLiteral("tourText"));
  tourText_->setFont(fixedFont(15, QFont::Normal));
  tourText_->setAlignment(Qt::AlignHCenter);
  // Rich text only for the 5 points between its lines.
  tourText_->setTextFormat(Qt::RichText);
  auto* words = new QVBoxLayout();
  words->setSpacing(14);
  words->addWidget(tourTitle_);
  words->addWidget(tourText_);
  column->addLayout(words);
  // The hint with the step's symbol before it, on its own rounded ground.
  tourHintPill_ = tintedCard(QStringLiteral("tourHintPill"), 20, 12, parent);
  auto* hintLine = new QHBoxLayout(tourHintPill_);
  hintLine->setContentsMargins(16, 12, 16, 12);
  hintLine->setSpacing(6);
  tourHintSymbol_ = new QLabel(tourHintPill_);
  tourHintSymbol_->setObjectName(QStringLiteral("tourHintSymbol"));
  tourHintSymbol_->setStyleSheet(QStringLiteral("background: transparent;"));
  hideFromAccessibility(*tourHintSymbol_);
  hintLine->addWidget(tourHintSymbol_);
  tourHint_ = label({}, 12, 1.0, tourHintPill_);
  tourHint_->setObjectName(QStringLiteral("tourHint"));
  tourHint_->setWordWrap(false);
  tourHint_->setFont(fixedFont(12, QFont::Medium));
  hintLine->addWidget(tourHint_);
  column->addWidget(tourHintPill_, 0, Qt::AlignHCenter);
  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(18);
  buttons->addStretch(1);
  tourBack_ = plainTourButton(onboardingText("Back"), parent);
  tourBack_->setObjectName(QStringLiteral("tourBack"));
  tourNext_ = new QPushButton(parent);
  tourNext_->setCursor(Qt::PointingHandCursor);
  tourNext_->setFont(fixedFont(13, QFont::DemiBold));
  // The arrow after the words.
  tourNext_->setLayoutDirection(Qt::RightToLeft);
  const QIcon restingArrow = arrowAfterWords(QColor(0, 0, 0, 217));
  tourNext_->setIcon(restingArrow);
  tourNext_->setProperty("restingIcon", restingArrow);
  tourNext_->setProperty("hoveredIcon", arrowAfterWords(QColor(Qt::black)));
  tourNext_->setIconSize(tourArrowPicture);
  // The filter finds no sheets yet: they are set by shapeTourNext, which showTourStep calls before
  // this method returns.
  new BarButtonHover(tourNext_);
  tourNext_->setObjectName(QStringLiteral("tourNext"));
  tourNext_->setDefault(true);
  buttons->addWidget(tourBack_);
  buttons->addWidget(tourNext_);
  buttons->addStretch(1);
  column->addLayout(buttons);
  tourDots_ = label({}, 10, 0.8, parent);
  tourDots_->setObjectName(QStringLiteral("tourDots"));
  tourDots_->setWordWrap(false);
  tourDots_->setAlignment(Qt::AlignHCenter);
  column->addWidget(tourDots_);
  edges->addWidget(label(onboardingText("Replay anytime in Settings → General"), 11, 0.5, edgeParent));
  // The left-arrow key is Back, as Return is the primary button.
  auto* backKey = new QShortcut(QKeySequence(Qt::Key_Left), tourBack_, nullptr, nullptr, Qt::WindowShortcut);
  connect(backKey, &QShortcut::activated, tourBack_, [this] {
    // Reaches the button from anywhere in the window. Back is hidden on the welcome step, and the
    // key then does nothing, as there is no step before it.
    if (tourBack_->isVisible()) tourBack_->click();
  });
  connect(tourBack_, &QAbstractButton::clicked, this, [this] {
    const int at = static_cast<int>(controller_.step());
    // Step 0 asks for -1, which desktopTourStep answers with none, so nothing is shown.
    if (const auto previous = desktopTourStep(at - 1)) controller_.show(*previous);
  });
  connect(tourNext_, &QPushButton::clicked, this, [this] {
    const int at = static_cast<int>(controller_.step());
    // On the last step, 8 + 1 = 9 is outside the range and gives none, and the button ends the
    // tour instead. This is why its text changes on the voice step.
    if (const auto next = desktopTourStep(at + 1)) {
      controller_.show(*next);
    } else {
      controller_.finish();
    }
  });
  // The skip button's words depend on whether the desktop has been personalized. With the button
  // as context, the connection ends with this page.
  connect(&controller_, &DesktopOnboardingController::didPersonalizeChanged, tourSkip_, [this] { showTourStep(); });
  showTourStep();
}

// Brings the card in line with the controller's step, target and personalized state. It may be
// called at any time and for any of them; on a page without a tour card it returns at once.
void DesktopTourView::showTourStep() {
  if (!tourTitle_) return;
  const auto step = controller_.step();
  const auto words = desktopTourStepTexts(step);
  const QString symbolName = QString::fromLatin1(tourStepSymbol(step));
  tourSymbol_->setPixmap(symbolIcon(symbolName, tourSymbolTint, 30, QFont::ExtraLight).pixmap(30, 30));
  tourTitle_->setText(onboardingText(words.title));
  const QString body = onboardingText(words.body);
  // The sheet wants the whole height of a line in pixels, so the 5 extra points are added to the
  // font's own: a spacing of 18 becomes 23.
  const int lineHeight = QFontMetrics(tourText_->font()).lineSpacing() + 5;
  tourText_->setText(QStringLiteral("<div align=\"center\" style=\"line-height: %1px\">%2</div>")
                         .arg(lineHeight)
                         .arg(body.toHtmlEscaped()));
  // The label's text is markup, so assistive technology gets the plain words instead. The words
  // are escaped above for the same reason: a less-than sign in a translation must not open a tag.
  tourText_->setAccessibleName(body);
  // With a spotlight the hint stands in its callout; without a compositor
  // the panel is cut to the card and the callout is not seen.
  const bool calloutShows = controller_.target() && controller_.composites();
  tourHint_->setText(step == DesktopTourStep::welcome || calloutShows ? QString() : onboardingText(words.hint));
  // An empty hint would leave a small tinted box behind, so the whole ground is hidden with it.
  tourHintPill_->setVisible(!tourHint_->text().isEmpty());
  tourHintSymbol_->setPixmap(symbolIcon(symbolName, Qt::white, 12, QFont::Medium).pixmap(12, 12));
  tourBack_->setVisible(step != DesktopTourStep::welcome);
  tourNext_->setText((step == DesktopTourStep::welcome ? onboardingText("Show me around")
                      : step == DesktopTourStep::voice ? onboardingText("Go to my desktop")
                                                       : onboardingText("Next")));
  // Called after the text is set, because the capsule is shaped from the button's size with its
  // words.
  shapeTourNext();
  tourSkip_->setText(literalMnemonicText(controller_.didPersonalize() ? onboardingText("Go to my desktop")
                                                                      : onboardingText("Skip tour")));
  const int number = static_cast<int>(step) + 1;
  // The picture counts steps from 0, the accessible name from 1: the layout step is drawn as 1 and
  // read as step 2 of 9.
  tourDots_->setPixmap(tourDotsPicture(number - 1, static_cast<int>(desktopTourSteps.size()), devicePixelRatioF()));
  const QLocale locale;
  tourDots_->setAccessibleName(onboardingText("Step %1 of %2")
                                   .arg(locale.toString(number), locale.toString(qsizetype(desktopTourSteps.size()))));
  keepHeaderClearOfSpot();
  // A new step eases in over 0.18 s and its title takes the accessibility focus.
  if (const auto previous = std::exchange(shownStep_, step); previous && *previous != step) {
    easeIn(tourCard_, 180, QEasingCurve::InOutQuad);
    focusTitle(tourTitle_);
  }
}

// The primary button: 22 by 12 points around its words on a white capsule,
// whose radius follows the button's height; its label rests in black at
// 0.85 and turns pure black under the pointer.
void DesktopTourView::shapeTourNext() {
  // Builds the sheet for a given radius and ink. The padding is the same in the three uses, so the
  // height measured with the first holds for the other two.
  const auto sheet = [](int radius, const char* ink) {
    return QStringLiteral("QPushButton { background: white; color: %2; border: none; border-radius: %1px;"
                          " padding: 12px 22px; }")
        .arg(radius)
        .arg(QLatin1StringView(ink));
  };
  // A first sheet with no radius is put on just to measure: the radius should be half the height,
  // and the height depends on the padding this sheet brings. A height of 41 gives a radius of 20.
  tourNext_->setStyleSheet(sheet(0, "black"));
  const int height = tourNext_->sizeHint().height();
  tourNext_->setFixedHeight(height);
  tourNext_->setProperty("restingSheet", sheet(height / 2, "rgba(0,0,0,217)"));
  tourNext_->setProperty("hoveredSheet", sheet(height / 2, "black"));
  // The sheets are only stored above. This replaces the measuring sheet by the right one for where
  // the pointer is now.
  BarButtonHover::restyle(*tourNext_, tourNext_->underMouse());
}

namespace {

// Replaces the colour's alpha, it does not multiply it. Callers that want to keep an alpha already
// in the colour, as for the row's name, multiply it in themselves.
QColor chooserAlpha(QColor color, double alpha) {
  color.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
  return color;
}

// A chooser row's text, light and centred, over a soft shadow of the
// chooser's surface colour that keeps it legible on the moving terrain.
void paintChooserText(QWidget& widget, const QString& text, int pixelSize, const QColor& color, const QColor& shadow) {
  QPainter painter(&widget);
  painter.setRenderHint(QPainter::TextAntialiasing);
  QFont light = widget.font();
  light.setPixelSize(pixelSize);
  light.setWeight(QFont::Light);
  painter.setFont(light);
  QColor under = shadow;
  // The shadow is the same text drawn four times at small offsets, each with a share of the
  // shadow's own alpha, before the real text goes on top. As the alpha fades in with the row, the
  // shadow fades with it.
  for (const auto& [offset, share] : {std::pair{QPoint(0, 1), 1.0}, std::pair{QPoint(0, 2), 0.45},
                                      std::pair{QPoint(-1, 1), 0.3}, std::pair{QPoint(1, 1), 0.3}}) {
    under.setAlphaF(static_cast<float>(shadow.alphaF() * share));
    painter.setPen(under);
    painter.drawText(widget.rect().translated(offset), Qt::AlignCenter, text);
  }
  painter.setPen(color);
  painter.drawText(widget.rect(), Qt::AlignCenter, text);
}

// The colours of a row's text, changed in place.
struct ChooserInk {
  QColor color;
  QColor shadow;
  friend bool operator==(const ChooserInk&, const ChooserInk&) = default;
};

// One arrow of a chooser row, drawn in the colour it is given: no style
// sheet, since the colour follows every hover, side change and entry frame.
class ChooserArrow final : public QAbstractButton {
 public:
  // The 32 by 32 button is larger than the 16-point symbol drawn in its middle, which leaves a
  // margin for clicks. It takes no keyboard focus.
  ChooserArrow(const QString& symbol, QWidget* parent) : QAbstractButton(parent), symbol_(symbol) {
    setFixedSize(32, 32);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
  }
  void setInk(const ChooserInk& ink) {
    // refreshRow hands over an ink at every frame and every hover, so an unchanged one must not
    // cause a repaint.
    if (ink == ink_) return;
    ink_ = ink;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(8, 8, 16, 16);
    QColor under = ink_.shadow;
    for (const auto& [offset, share] : {std::pair{QPointF(0, 1), 1.0}, std::pair{QPointF(0, 2), 0.45}}) {
      under.setAlphaF(static_cast<float>(ink_.shadow.alphaF() * share));
      drawSymbol(painter, symbol_, box.translated(offset), under, QFont::Light);
    }
    drawSymbol(painter, symbol_, box, ink_.color, QFont::Light);
  }

 private:
  QString symbol_;
  ChooserInk ink_;
};

// The module's name; where it is goes to the controller, for the flights.
class ChooserName final : public QWidget {
 public:
  // Lets the mouse through to the row. The title is taken once here, so the name does not follow a
  // later change of language.
  ChooserName(DesktopOnboardingController& controller, DesktopModule module, QWidget* parent)
      : QWidget(parent), controller_(controller), module_(module), text_(title(module)) {
    setMinimumHeight(32);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void setInk(const ChooserInk& ink) {
    if (ink == ink_) return;
    ink_ = ink;
    update();
  }
  // Tells the controller where the name stands on the screen. A hidden name has no useful place
  // and reports none.
  void report() {
    if (isVisible()) controller_.reportNameFrame(module_, QRectF(QRect(mapToGlobal(QPoint(0, 0)), size())));
  }

 protected:
  void paintEvent(QPaintEvent*) override { paintChooserText(*this, text_, 15, ink_.color, ink_.shadow); }
  // Covers moves within the row alone. Scrolling the list or moving the chooser leaves the name
  // where it is in its row, so reportNames sees to those.
  void moveEvent(QMoveEvent* event) override {
    QWidget::moveEvent(event);
    report();
  }
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    report();
  }

 private:
  DesktopOnboardingController& controller_;
  DesktopModule module_;
  QString text_;
  ChooserInk ink_;
};

// In seconds: each row starts 0.045 after the one above it and takes 0.55 to enter.
constexpr double chooserRowStagger = 0.045;
constexpr double chooserRowEntry = 0.55;
constexpr int chooserRowSlide = 8;
constexpr double chooserHoverSeconds = 0.22;
constexpr double chooserArrivalSeconds = 0.3;

// A level of 0 or 1 a row moves to over a while, from where it stood.
struct ChooserLevel {
  double from = 0;
  double to = 0;
  // So far back that a fresh level counts as long settled at 0. A new row therefore does not ask
  // for frames until its hover or arrival changes.
  double since = -1e9;
};

}  // namespace

struct VoiceModuleChooserView::Row {
  // One listed module. The view owns these structs and deletes them, while the widgets they point
  // to belong to the list widget. The module is the key by which syncRows matches rows to the
  // wanted list.
  DesktopModule module;
  QWidget* widget = nullptr;
  QHBoxLayout* line = nullptr;
  ChooserName* name = nullptr;
  ChooserArrow* left = nullptr;
  ChooserArrow* right = nullptr;
  // No real slide is negative, so the first refresh always sets the margins.
  int slide = -1;
  ChooserLevel hover;
  ChooserLevel arrival;
};

// Hovering a row lights both its arrows.
class ChooserRowHover final : public QObject {
 public:
  // A child of the row it watches, so it ends with it. WA_Hover is needed for the widget to get
  // hover events at all.
  ChooserRowHover(QWidget* row, std::function<void()> changed) : QObject(row), changed_(std::move(changed)) {
    row->setAttribute(Qt::WA_Hover);
    row->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // Only says that something changed; refreshRow then asks the widget itself whether the pointer
    // is over it.
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) changed_();
    return false;
  }

 private:
  std::function<void()> changed_;
};

// How far a row has entered, 0 to 1, from the time since the chooser was shown. The row at index 2
// starts at 0.09 s; at 0.365 s it has t = 0.275 / 0.55 = 0.5 and stands at 1 - 0.25 = 0.75.
// Reduced motion answers 1 from the start.
double VoiceModuleChooserView::rowEntryProgress(int index, double elapsed, bool reducesMotion) {
  if (reducesMotion) return 1;
  const double t = std::clamp((elapsed - index * chooserRowStagger) / chooserRowEntry, 0.0, 1.0);
  // Ease-out.
  return 1 - (1 - t) * (1 - t);
}

// The level at a moment on the way between two levels. From 0 to 1 in 0.22 s, after 0.055 s t is
// 0.25 and the level 2 * 0.0625 = 0.125. Past the duration it stays at `to`; a duration of 0 goes
// there at once.
double VoiceModuleChooserView::transitionLevel(double from, double to, double elapsed, double duration,
                                               bool reducesMotion) {
  if (reducesMotion || duration <= 0) return to;
  const double t = std::clamp(elapsed / duration, 0.0, 1.0);
  // Ease-in-out.
  const double eased = t < 0.5 ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
  return from + (to - from) * eased;
}

VoiceModuleChooserView::VoiceModuleChooserView(DesktopOnboardingController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  setAttribute(Qt::WA_TranslucentBackground);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setStyleSheet(QStringLiteral("background: transparent;"));
  auto* list = new QWidget(scroll_);
  rows_ = new QVBoxLayout(list);
  rows_->setSpacing(12);
  // Chosen once, when the chooser is made, from the controller's state at that time.
  const char* hint = controller.isArrangingModules()
                         ? "Add modules with the left or right arrow. Drag desktop modules to rearrange them."
                     : controller.setupStage() == DesktopSetupStage::modules
                         ? "Choose a stack for each module. Click the same arrow again to remove it."
                         : "Choose a stack, or just tell your guide.";
  caption_ = label(onboardingText(hint), 10, 0.7, list);
  QFont captionFont = caption_->font();
  captionFont.setPixelSize(12);
  captionFont.setWeight(QFont::Light);
  caption_->setFont(captionFont);
  styleCaption();
  caption_->setAlignment(Qt::AlignHCenter);
  rows_->addWidget(caption_);
  rows_->addStretch(1);
  scroll_->setWidget(list);
  // Rows fade in under the top edge and out over the lower part.
  auto* fade = new QGraphicsOpacityEffect(scroll_->viewport());
  // In object mode the stops are shares of the viewport's own height. In a viewport 1000 high,
  // rows are clear at the top, full from 100 to 620 and gone at the bottom. The mask lies on the
  // viewport, so the rows scroll beneath it.
  QLinearGradient mask(0, 0, 0, 1);
  mask.setCoordinateMode(QGradient::ObjectMode);
  mask.setColorAt(0, Qt::transparent);
  mask.setColorAt(0.1, Qt::black);
  mask.setColorAt(0.62, Qt::black);
  mask.setColorAt(1, Qt::transparent);
  fade->setOpacityMask(mask);
  scroll_->viewport()->setGraphicsEffect(fade);
  outer->addWidget(scroll_);

  // Taken before the rows are made and drawn, since their entry is counted from this moment.
  shownAt_ = controller_.clock()->uptime();
  syncRows();
  refresh();
  // Starts the entry's frames. It refreshes first, so even with reduced motion the rows get their
  // final look.
  tickEntry();
  // Scrolling moves the names on the screen without any move event reaching them.
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { reportNames(); });
  for (auto changed : {&DesktopOnboardingController::selectedModulesChanged,
                       &DesktopOnboardingController::voiceArrivingModulesChanged,
                       &DesktopOnboardingController::setupStageChanged}) {
    connect(&controller_, changed, this, &VoiceModuleChooserView::scheduleRefresh);
  }
  if (auto* model = controller_.model()) {
    // A side change alone (a move, an arrow of the other side) leaves the
    // selection as it was: every side of the model is followed.
    const QMetaObject* meta = model->metaObject();
    // Looked up by its name as text, so scheduleRefresh has to stay a slot without parameters
    // under this name. After a rename this would still compile, but the side changes would no
    // longer be followed.
    const int refreshSlot = metaObject()->indexOfSlot("scheduleRefresh()");
    for (int index = meta->propertyOffset(); index < meta->propertyCount(); ++index) {
      const QMetaProperty property = meta->property(index);
      // Picks the properties by their type, so a side added to the model later is followed without
      // a change here. It needs a notify signal and the DesktopSide type.
      if (property.hasNotifySignal() && property.metaType() == QMetaType::fromType<DesktopSide>()) {
        QMetaObject::connect(model, property.notifySignalIndex(), this, refreshSlot);
      }
    }
    observeDesktopLayout(*model, this, [this] { scheduleRefresh(); });
    // The desktop's shade, read or set, gives the chooser its colours.
    for (auto shade : {&AppModel::desktopBackdropIsDarkChanged, &AppModel::usesDarkDesktopAppearanceChanged}) {
      connect(model, shade, this, [this] {
        styleCaption();
        update();
        scheduleRefresh();
      });
    }
    // A new appearance tints a custom picture behind the chooser the other way.
    connect(model, &AppModel::usesDarkDesktopAppearanceChanged, this, [this] { controller_.updateChooserBackdrop(); });
  }
}

void VoiceModuleChooserView::styleCaption() {
  // Runs again when the desktop's shade changes, because the colour is written into the sheet as
  // text. The padding below the words separates them from the first row.
  caption_->setStyleSheet(QStringLiteral("color: %1; background: transparent; padding-bottom: 14px;")
                              .arg(chooserAlpha(controller_.chooserForegroundColor(), 0.7).name(QColor::HexArgb)));
}

// Frees the Row structs only; their widgets are children of the list and go with it.
VoiceModuleChooserView::~VoiceModuleChooserView() { qDeleteAll(rowWidgets_); }

DesktopModuleOrder VoiceModuleChooserView::listedModules() const {
  DesktopModuleOrder modules;
  for (const auto* row : rowWidgets_) modules.append(row->module);
  return modules;
}

// Gathers any number of changes in one turn of the event loop into one refresh. A click that
// changes both the selection and a side thus syncs the rows once. If the view is gone by then, the
// queued call is dropped.
void VoiceModuleChooserView::scheduleRefresh() {
  if (refreshQueued_) return;
  refreshQueued_ = true;
  // After the click that caused it has returned: a row may go.
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before the work, so a change that the work itself causes can queue another
        // refresh.
        refreshQueued_ = false;
        syncRows();
        refresh();
      },
      Qt::QueuedConnection);
}

// Changes the list into the wanted one in two passes: rows no longer wanted go first, then missing
// ones are put in at their index. Kept rows stay as they are, with their hover and entry. It
// relies on the kept modules standing in the same order in both lists.
void VoiceModuleChooserView::syncRows() {
  const auto wanted = controller_.voiceChooserModules();
  // Runs from the end, so removing a row does not shift the indexes still to be visited.
  for (qsizetype index = rowWidgets_.size() - 1; index >= 0; --index) {
    Row* row = rowWidgets_[index];
    if (wanted.contains(row->module)) continue;
    // Out of the list before it is hidden, so a refresh that the hiding may set off does not touch
    // a row on its way out.
    rowWidgets_.removeAt(index);
    row->widget->hide();
    rows_->removeWidget(row->widget);
    row->widget->deleteLater();
    delete row;
  }
  for (qsizetype index = 0; index < wanted.size(); ++index) {
    // From [A, C] to [A, B, C]: A matches, B is inserted before C, and C then matches at index 2.
    if (index < rowWidgets_.size() && rowWidgets_[index]->module == wanted[index]) continue;
    insertRow(wanted[index], static_cast<int>(index));
  }
}

// Builds the arrows and the name of one row and wires them. The handlers capture the module and
// not the Row, so a click still being handled does not depend on a struct that syncRows may have
// deleted.
void VoiceModuleChooserView::insertRow(DesktopModule module, int index) {
  auto* row = new Row{module};
  auto* list = rows_->parentWidget();
  row->widget = new QWidget(list);
  row->line = new QHBoxLayout(row->widget);
  row->line->setSpacing(16);
  row->left = new ChooserArrow(QStringLiteral("arrow.left"), row->widget);
  row->right = new ChooserArrow(QStringLiteral("arrow.right"), row->widget);
  row->left->setObjectName(QStringLiteral("chooser.left.") + QString::fromLatin1(rawValue(module)));
  row->right->setObjectName(QStringLiteral("chooser.right.") + QString::fromLatin1(rawValue(module)));
  row->name = new ChooserName(controller_, module, row->widget);
  row->name->setObjectName(QStringLiteral("chooser.name.") + QString::fromLatin1(rawValue(module)));
  connect(row->left, &QAbstractButton::clicked, this, [this, module] { controller_.chooseVoiceModule(module, DesktopSide::left); });
  connect(row->right, &QAbstractButton::clicked, this, [this, module] { controller_.chooseVoiceModule(module, DesktopSide::right); });
  new ChooserRowHover(row->widget, [this] { refresh(); });
  row->line->addWidget(row->left);
  row->line->addWidget(row->name, 1);
  row->line->addWidget(row->right);
  rowWidgets_.insert(index, row);
  // After the caption.
  rows_->insertWidget(index + 1, row->widget);
}

// Draws the rows for this moment. State is read from the controller each time and only the levels
// are kept, so it may be called as often as wanted, from hovers, timers or queued changes.
void VoiceModuleChooserView::refresh() {
  const double now = controller_.clock()->uptime();
  const double elapsed = now - shownAt_;
  const bool still = controller_.reducesMotion && controller_.reducesMotion();
  bool moving = false;
  for (int index = 0; index < rowWidgets_.size(); ++index) {
    // The call stands before the `||` on purpose: the other way round, the first moving row would
    // make the operator skip the rows after it.
    moving = refreshRow(*rowWidgets_[index], rowEntryProgress(index, elapsed, still), now, still) || moving;
  }
  // A hover or an arrival still on its way: the next frame draws it on.
  if (moving && !motionTimer_) {
    QPointer<VoiceModuleChooserView> self(this);
    motionTimer_ = controller_.clock()->startTimer(1.0 / 60, [self] {
      if (!self) return;
      // The handle is dropped before the refresh, because refresh starts a new timer only when
      // there is none. Without this the motion would stop after one frame.
      self->motionTimer_.reset();
      self->refresh();
    });
  }
}

// Sets one row's labels, inks and margins and reports whether its hover or arrival still moves.
// The entry is not part of that answer: tickEntry keeps its own frames.
bool VoiceModuleChooserView::refreshRow(Row& row, double entry, double now, bool still) {
  auto* model = controller_.model();
  // Clicking the same arrow again takes a module off only in the modules stage, and the arrow's
  // spoken name says so only there.
  const bool removes = !controller_.isArrangingModules() && controller_.setupStage() == DesktopSetupStage::modules;
  const bool selected = controller_.selectedModules().contains(row.module);
  const bool arriving = controller_.voiceArrivingModules().contains(row.module);
  const bool hovered = row.widget->underMouse();
  const auto side = model ? model->side(row.module) : DesktopSide::right;
  const QString moduleTitle = title(row.module);
  const QColor accent = controller_.chooserAccentColor();
  const QColor shadow = chooserAlpha(controller_.chooserBackgroundColor(), 0.55 * entry);
  bool moving = false;
  const auto follow = [&](ChooserLevel& level, bool on, double duration) {
    const double target = on ? 1 : 0;
    // On a change of direction the move starts from the level reached so far, so it does not jump.
    // A pointer that leaves 0.11 s into the 0.22 s hover starts back from 0.5.
    if (target != level.to) {
      level.from = transitionLevel(level.from, level.to, now - level.since, duration, still);
      level.to = target;
      level.since = now;
    }
    if (!still && now - level.since < duration) moving = true;
    return transitionLevel(level.from, level.to, now - level.since, duration, still);
  };
  const double hover = follow(row.hover, hovered, chooserHoverSeconds);
  const double arrival = follow(row.arrival, arriving, chooserArrivalSeconds);
  for (auto [arrow, arrowSide] : {std::pair{row.left, DesktopSide::left}, std::pair{row.right, DesktopSide::right}}) {
    // The click on a selected module's own side takes it off again.
    const QString label = removes && selected && side == arrowSide ? onboardingText("Hide %1 from desktop")
                          : arrowSide == DesktopSide::left         ? onboardingText("Place %1 in the left stack")
                                                                   : onboardingText("Place %1 in the right stack");
    // Set only when it differs, since this runs at every frame and each new name is an event for
    // assistive technology.
    if (const QString named = label.arg(moduleTitle); arrow->accessibleName() != named) arrow->setAccessibleName(named);
    // The arrow of the module's present side is fully lit; the other follows the hover. At rest an
    // arrow has 0.5 of the accent and under the pointer 1, both times the entry: at 0.75 a resting
    // arrow stands at 0.375.
    const double lit = selected && side == arrowSide ? 1.0 : hover;
    arrow->setInk({chooserAlpha(accent, (0.5 + 0.5 * lit) * entry), shadow});
  }
  const QColor name = selected ? accent : chooserAlpha(controller_.chooserForegroundColor(), 0.9);
  // The name pales while its module is on its way, down to 0.3 of its strength: 0.9 becomes 0.27
  // for one not selected. The accent's own alpha is kept by multiplying it in.
  row.name->setInk({chooserAlpha(name, name.alphaF() * (1 - 0.7 * arrival) * entry), shadow});
  // The row slides down into its place as it enters.
  const int slide = static_cast<int>(std::lround(chooserRowSlide * entry));
  if (slide != row.slide) {
    row.slide = slide;
    // Top and bottom add up to 8 at any time, so the row keeps its height while its content slides
    // and the rows below do not move. Halfway in, both are 4.
    row.line->setContentsMargins(0, slide, 0, chooserRowSlide - slide);
  }
  return moving;
}

// Runs the entry frame by frame until the last row is in, then lets the timer go. Hovers and
// arrivals after that are driven by refresh and its own timer.
void VoiceModuleChooserView::tickEntry() {
  refresh();
  const bool still = controller_.reducesMotion && controller_.reducesMotion();
  // The moment the last row has entered: 11 rows need 10 * 0.045 + 0.55 = 1.0 s. With no rows the
  // index is held at 0, so the entry ends after 0.55 s.
  const double last = std::max<qsizetype>(0, rowWidgets_.size() - 1) * chooserRowStagger + chooserRowEntry;
  if (still || controller_.clock()->uptime() - shownAt_ >= last) {
    entryTimer_.reset();
    return;
  }
  QPointer<VoiceModuleChooserView> self(this);
  entryTimer_ = controller_.clock()->startTimer(1.0 / 60, [self] {
    if (self) self->tickEntry();
  });
}

// Called when the list scrolls or the chooser moves, so the controller has the names' screen
// places for the flights.
void VoiceModuleChooserView::reportNames() {
  for (auto* row : rowWidgets_) row->name->report();
}

void VoiceModuleChooserView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (controller_.composites()) {
    // Nearly clear, so that the whole panel takes clicks: the chooser's tint
    // over the desktop and the rows' shadows keep the names legible.
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.01f));
    return;
  }
  // A panel that cannot be see-through stands on the background colour,
  // cut to its rounded shape.
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(controller_.chooserBackgroundColor());
  painter.drawRoundedRect(QRectF(rect()), 18, 18);
}

void VoiceModuleChooserView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The last rows can scroll up into the clear middle of the panel.
  rows_->setContentsMargins(24, 65, 24, std::max(static_cast<int>(0.42 * height()), 120));
  if (controller_.composites()) return;
  // Set again at each size, with the same radius of 18 that paintEvent fills. With a compositor
  // the method has already returned and the window stays uncut.
  setMask(roundedWindowShape(QRectF(rect()), 18));
}

void VoiceModuleChooserView::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  reportNames();
}

// Connects the controller to these views. The controller calls the hooks when it needs content, so
// it can work without naming the view classes.
void installDesktopOnboardingViews(DesktopOnboardingController& controller) {
  // The tour view becomes a child of its panel. The chooser and the flights below are made without
  // a parent, so whoever calls those hooks has to take them over.
  controller.makePanelContent = [](DesktopOnboardingController& owner, TourPanel& panel) -> QWidget* {
    return new DesktopTourView(owner, &panel);
  };
  controller.makeChooserContent = [](DesktopOnboardingController& owner) -> QWidget* {
    return new VoiceModuleChooserView(owner);
  };
  controller.makeFlightContent = [](DesktopOnboardingController& owner) -> QWidget* {
    return new VoiceModuleFlightsView(owner);
  };
  controller.isComposited = desktopIsComposited;
  // The views test this hook before calling it and take an empty one as motion allowed.
  controller.reducesMotion = desktopInterfaceDisablesAnimations;
  controller.watchReducesMotion = watchDesktopInterfaceAnimations;
}

}  // namespace Orvanta
