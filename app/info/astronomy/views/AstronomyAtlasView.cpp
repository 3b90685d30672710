/*
 * Shows an atlas page with two tabs, an orbit view and a star map, over a bottom bar that changes
 * with the tab. The state lives in the workspace and app models: controls write to them, their
 * change signals call refresh(), and refresh() writes the state back into the widgets, with the
 * signals of the timeline and the time edit blocked so that a redraw can't move the date. The
 * orbit view holds a drag, a pinch and a running reset itself and hands the workspace the outcome
 * of a drag or pinch at its end. The planet panel is built in stages, and a tick mostly changes
 * texts. Mars figures come from a separate run, whose signal renders the panel again.
 */
#include "app/info/astronomy/views/AstronomyAtlasView.h"
#include "app/kit/controls/AccessibilityHidden.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/controls/ScrollPanelSliders.h"

#include <QDateTimeEdit>
#include <QFrame>
#include <QProgressBar>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <tuple>
#include <utility>
#include <cmath>

#include "app/info/astronomy/AstronomyWorkspaceModel.h"
#include "app/info/astronomy/MarsGeometryRun.h"
#include "app/info/astronomy/views/AccessibleActions.h"
#include "app/info/astronomy/views/AstronomyMaterial.h"
#include "app/info/astronomy/views/AstronomyViewText.h"
#include "app/info/astronomy/views/PlanetRow.h"
#include "app/info/astronomy/views/StarMapViews.h"
#include "app/platform/desktop/DesktopPictureSettings.h"
#include "app/platform/settings/SettingsJSON.h"
#include "app/kit/windows/AppScenes.h"
#include "app/kit/windows/RelativeTextSize.h"
#include "app/kit/controls/AccessibleValue.h"
#include "app/kit/controls/BusySpinner.h"
#include "app/kit/controls/DesktopPaintedControls.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/kit/cards/ModulePresentationControls.h"
#include "app/model/AppModel.h"
#include "core/LunarCalculator.h"

namespace Orvanta {

namespace {

using KestrelwoodCore::SolarSystemBody;

// The cast carries just the number across, so both enums must give a body the same value.
// renderPlanetPanel() casts the other way and rests on the same rule.
SolarSystemBody coreBody(AstronomyBody body) { return static_cast<SolarSystemBody>(body); }

// The object name is what findChild() and the style sheets look a widget up by, so a renamed label
// loses its styling without any error.
QLabel* atlasLabel(QWidget* parent, const QString& name = {}) {
  auto* label = new QLabel(parent);
  // Plain text keeps characters such as "<" or "&" as they are; by default a label guesses whether
  // its text is markup.
  label->setTextFormat(Qt::PlainText);
  if (!name.isEmpty()) label->setObjectName(name);
  return label;
}

// The atlas's text colour, the ink at this opacity.
constexpr double atlasTextOpacity = 0.82;

// A text's look in the atlas, kept on the widget so that every refresh
// gives it the current text size and ink: points, weight, tracking and the
// ink's opacity (below 0: the colour it inherits).
void setAtlasLook(QWidget* widget, double points, QFont::Weight weight, double tracking = 0, double inkOpacity = -1) {
  // The four values are read by position in applyAtlasLooks(), which skips a list of another
  // length. Setting them changes nothing on screen until that function next runs over the widget's
  // parent.
  widget->setProperty("atlasLook", QVariantList{points, static_cast<int>(weight), tracking, inkOpacity});
}

// The locale's short date, its year written out, and its short time to
// the minute.
QString observingTimeFormat(const QLocale& locale) {
  QString date = locale.dateFormat(QLocale::ShortFormat);
  // The check matters because "yyyy" contains "yy" twice: without it a four-digit year would
  // become "yyyyyyyy". With it, "dd/MM/yy" becomes "dd/MM/yyyy" and "dd.MM.yyyy" stays.
  if (!date.contains(QLatin1String("yyyy"))) date.replace(QLatin1String("yy"), QLatin1String("yyyy"));
  QString time = locale.timeFormat(QLocale::ShortFormat);
  // Takes the seconds out together with the separator before them and a fraction after them:
  // "HH:mm:ss" becomes "HH:mm", and "h:mm:ss AP" becomes "h:mm AP".
  time.remove(QRegularExpression(QStringLiteral("[:.]?s+(\\.z+)?")));
  return date + QLatin1Char(' ') + time;
}

// A hairline in ink at `opacity` with 3 points above and below.
QWidget* paddedDivider(QWidget* parent, const QString& name, double opacity) {
  auto* holder = new QWidget(parent);
  holder->setObjectName(name);
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 3, 0, 3);
  auto* line = new QFrame(holder);
  line->setFixedHeight(1);
  // The line has no drawing of its own: it is the widget's filled background, so its colour is the
  // palette's Window role, which applyAtlasLooks() sets from the property below.
  line->setAutoFillBackground(true);
  line->setProperty("atlasDivider", opacity);
  column->addWidget(line);
  return holder;
}

// Visits the descendants of root at any depth, but not root itself. Fonts and palettes are
// compared before they are set, because setting them sends change events and can start a new
// layout, and refresh() comes here on every change of the date.
void applyAtlasLooks(QWidget* root, const QColor& ink, AppFontSize size) {
  for (QWidget* widget : root->findChildren<QWidget*>()) {
    const QVariant divider = widget->property("atlasDivider");
    if (divider.isValid()) {
      const QColor colour = withAlpha(ink, divider.toDouble());
      if (widget->palette().color(QPalette::Window) != colour) {
        QPalette colours = widget->palette();
        colours.setColor(QPalette::Window, colour);
        widget->setPalette(colours);
      }
      // A divider carries no text, so its look ends with the background.
      continue;
    }
    const QVariantList look = widget->property("atlasLook").toList();
    // A widget without the property gives an empty list and keeps the font and colours it has.
    if (look.size() != 4) continue;
    const QFont font = atlasTextFont(look[0].toDouble(), static_cast<QFont::Weight>(look[1].toInt()),
                                     look[2].toDouble(), size);
    if (widget->font() != font) widget->setFont(font);
    const double opacity = look[3].toDouble();
    // A negative opacity means that the font is managed here and the colour elsewhere. The
    // timelapse's "Now" button is such a case: refresh() gives it its colour through
    // setTitleColor().
    if (opacity < 0) continue;
    const QColor colour = withAlpha(ink, opacity);
    if (widget->palette().color(QPalette::WindowText) != colour) {
      QPalette colours = widget->palette();
      colours.setColor(QPalette::WindowText, colour);
      widget->setPalette(colours);
    }
  }
}

// A timelapse control: the desktop's plain hover button, its glyph or title
// resting at ink 0.64 and turning pure white or black under the pointer.
HoverButton* timelapseButton(const QString& text, const QString& symbol, const QString& name, QWidget* parent) {
  // Text or symbol may be empty, which leaves a button with the other alone. A button with just a
  // symbol has no words for assistive tools, so the constructor or refresh() gives it an
  // accessible name. The colours come from refresh().
  auto* button = new HoverButton(text, parent);
  button->setObjectName(name);
  button->setLeadingSymbol(symbol);
  button->setSymbolSize(14);
  button->setCentersContent(true);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

// A segmented picker: a track holding one painted segment per choice, the
// chosen one raised; colourSegments() gives both the desktop's scheme.
QWidget* segmentedPicker(const QString& name, const QString& accessibleName, QWidget* parent) {
  auto* picker = new QWidget(parent);
  // colourSegments() builds its style sheet selector from this name, so a picker needs one of its
  // own.
  picker->setObjectName(name);
  picker->setAccessibleName(accessibleName);
  picker->setAttribute(Qt::WA_StyledBackground);
  auto* segments = new QHBoxLayout(picker);
  segments->setContentsMargins(2, 2, 2, 2);
  segments->setSpacing(0);
  return picker;
}

// The picker must come from segmentedPicker(), as the cast below takes its layout for a
// QHBoxLayout without a check.
DesktopPaintedButton* addSegment(QWidget* picker, const QString& text, const QString& name) {
  auto* segment = new DesktopPaintedButton(picker);
  segment->setText(text);
  segment->setObjectName(name);
  segment->setCursor(Qt::PointingHandCursor);
  segment->setCheckable(true);
  // Expanding, together with the equal stretch of 1 below, shares the track's width among the
  // segments whatever the length of their texts.
  segment->setSizePolicy(QSizePolicy::Expanding, segment->sizePolicy().verticalPolicy());
  static_cast<QHBoxLayout*>(picker->layout())->addWidget(segment, 1);
  return segment;
}

void colourSegments(QWidget* picker, const QColor& ink, double textOpacity) {
  // The id selector keeps the border and background to the track, so the segments inside don't
  // each get a frame. The HexArgb form, #AARRGGBB, is what carries the opacity into the sheet.
  const QString track = QStringLiteral("QWidget#%1 { background: %2; border: 1px solid %3; border-radius: 7px; }")
                            .arg(picker->objectName(), withAlpha(ink, 0.06).name(QColor::HexArgb),
                                 withAlpha(ink, 0.14).name(QColor::HexArgb));
  // Setting a style sheet polishes the picker and its children again, so it is done just when the
  // text of the sheet has changed.
  if (picker->styleSheet() != track) picker->setStyleSheet(track);
  const PaintedBoxLook look{.text = withAlpha(ink, textOpacity),
                            .checkedBackground = withAlpha(ink, 0.18),
                            .border = QColor(),
                            .radius = 5,
                            .padding = QMargins(2, 1, 2, 1)};
  for (auto* segment : picker->findChildren<DesktopPaintedButton*>(Qt::FindDirectChildrenOnly)) segment->setLook(look);
}

// The timeline: its handle over a 2-point capsule in the ink at 0.16, in
// place of the style's groove; the capsule takes no part in the pointer.
class TimelineSlider final : public QSlider {
 public:
  explicit TimelineSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}
  void setInk(const QColor& ink) {
    if (ink_ == ink) return;
    ink_ = ink;
    update();
  }

 protected:
  // Draws the capsule first and then has the style draw the handle over it, so the handle still
  // looks and moves like the platform's own.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QStyleOptionSlider option;
    initStyleOption(&option);
    // Just the groove's left edge and width are used. The height is the capsule's own, centred in
    // the widget: in a slider 22 high it runs from 10 to 12.
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(ink_, 0.16));
    painter.drawRoundedRect(QRectF(groove.left(), height() / 2.0 - 1, groove.width(), 2), 1, 1);
    // Limits the style to the handle; with the groove left in, the style would paint its own over
    // the capsule.
    option.subControls = QStyle::SC_SliderHandle;
    style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
  }

 private:
  QColor ink_ = Qt::white;
};

}  // namespace

// Moments of one UTC day after 1970 share a key: 129600 seconds divided by 86400 is 1.5, which is
// cut to day 1. Body and playing state are part of the key, so a change of either gives a new one.
QString marsGeometryKey(AstronomyBody body, KestrelwoodCore::Date displayed, bool playing) {
  const auto day = static_cast<long long>(std::trunc(KestrelwoodCore::unixSeconds(displayed) / 86400));
  return rawValueString(body) + u'-' + QString::number(day) + u'-' +
         (playing ? QStringLiteral("true") : QStringLiteral("false"));
}

// Keeps a reference to the workspace, which must outlive the view. Zoom, yaw, tilt and the
// selected body are read from it at each paint and not copied here.
OrbitView::OrbitView(AstronomyWorkspaceModel& workspace, QWidget* parent) : QWidget(parent), workspace_(workspace) {
  setObjectName(QStringLiteral("orbitView"));
  setMinimumSize(320, 260);
  // Has touches delivered as touch events, which event() passes on to followPinch().
  setAttribute(Qt::WA_AcceptTouchEvents);
  // Hover moves tell whether the pointer is over "Reset View".
  setAttribute(Qt::WA_Hover);
  const QString hint = astronomyText(
      "Drag around the Sun to rotate, or toward and away from it to tilt. Pinch to zoom. Double-click to reset.");
  // Used by the two accessible zoom actions. The limits 0.55 and 3.0 hold after the step: from
  // 2.8, zooming in gives 3.36 and is held at 3.0. Between the limits, the factor 1 / 1.2 takes
  // back one step of 1.2.
  const auto zoomBy = [this](double factor) {
    workspace_.setOrbitalZoom(std::clamp(workspace_.orbitalZoom() * factor, 0.55, 3.0));
  };
  // Before any accessible text: that may make the view's interface.
  setAccessibleActions(this, {{astronomyText("Zoom In"), [zoomBy] { zoomBy(1.2); }},
                              {astronomyText("Zoom Out"), [zoomBy] { zoomBy(1 / 1.2); }},
                              {astronomyText("Reset View"), [this] { animatedReset(); }}});
  setAccessibleDescription(hint);
  // A change to the pose or the selection, wherever it comes from, only schedules a repaint. The
  // overload without arguments is picked because QWidget has several update() methods.
  for (auto signal : {&AstronomyWorkspaceModel::orbitalZoomChanged, &AstronomyWorkspaceModel::orbitalYawDegreesChanged,
                      &AstronomyWorkspaceModel::orbitalTiltDegreesChanged,
                      &AstronomyWorkspaceModel::selectedBodyChanged}) {
    connect(&workspace_, signal, this, qOverload<>(&QWidget::update));
  }
}

// Takes what depends on the date and the desktop's colours. The pose isn't part of it, so a new
// date in the middle of a drag leaves the drag as it is.
void OrbitView::setScene(std::vector<KestrelwoodCore::PlanetaryPosition> positions, double lunarPhaseFraction,
                         QColor ink, QColor material) {
  positions_ = std::move(positions);
  lunarPhaseFraction_ = lunarPhaseFraction;
  ink_ = ink;
  material_ = material;
  update();
}

// Puts together the pose to draw at this moment. The workspace's values are the base, a pinch
// scales the zoom, a drag replaces yaw and tilt, and without a drag a running reset blends from
// its saved pose to the result. paintEvent() and animatedReset() both use it, so a reset starts
// from what is on screen.
PlanetaryOrbitScene OrbitView::liveScene() const {
  PlanetaryOrbitScene scene;
  scene.positions = positions_;
  scene.lunarPhaseFraction = lunarPhaseFraction_;
  scene.selectedBody = coreBody(workspace_.selectedBody());
  scene.ink = ink_;
  scene.zoomScale = orbitalLiveZoom(workspace_.orbitalZoom(), pinchMagnification_);
  // While a drag runs, the workspace still holds the yaw and tilt from before it;
  // mouseReleaseEvent() writes the new ones.
  scene.yawDegrees = drag_ ? drag_->yaw : workspace_.orbitalYawDegrees();
  scene.tiltDegrees = drag_ ? drag_->tilt : workspace_.orbitalTiltDegrees();
  // A drag takes the view over from a running reset: the blend is then left out whole, for the
  // zoom too.
  if (resetFrom_ && !drag_) {
    // At 0 the saved pose is drawn and at 1 the workspace's. Halfway from zoom 2 to 1 the zoom is
    // 1.5. For the yaw, going from 170 to -18 is a difference of -188, which std::remainder turns
    // into +172, so the view turns 172 degrees forward and ends at 342, the same direction as -18.
    const double p = resetProgress_;
    scene.zoomScale = resetFrom_->zoom + (scene.zoomScale - resetFrom_->zoom) * p;
    // The yaw turns the short way round.
    scene.yawDegrees = resetFrom_->yaw + std::remainder(scene.yawDegrees - resetFrom_->yaw, 360.0) * p;
    scene.tiltDegrees = resetFrom_->tilt + (scene.tiltDegrees - resetFrom_->tilt) * p;
  }
  return scene;
}

// The workspace takes the reset pose at once, and the animation is only a matter of drawing. The
// shown pose must therefore be read before resetView(), or there would be nothing left to blend
// from.
void OrbitView::animatedReset() {
  const PlanetaryOrbitScene before = liveScene();
  workspace_.resetView();
  // With animations turned off, no pose is saved and the workspace's change signals repaint the
  // view in its new pose.
  if (desktopInterfaceDisablesAnimations()) return;
  resetFrom_ = Pose{before.zoomScale, before.yawDegrees, before.tiltDegrees};
  // Set before the animation starts, so that a paint before its first value still shows the old
  // pose and doesn't jump to the end.
  resetProgress_ = 0;
  auto* animation = new QVariantAnimation(this);
  animation->setDuration(240);
  animation->setEasingCurve(QEasingCurve::OutCubic);
  animation->setStartValue(0.0);
  animation->setEndValue(1.0);
  connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    resetProgress_ = value.toDouble();
    update();
  });
  // Dropping the saved pose makes liveScene() read the workspace alone again.
  connect(animation, &QVariantAnimation::finished, this, [this] {
    resetFrom_.reset();
    resetProgress_ = 1;
    update();
  });
  // The animation deletes itself when it stops; as a child of the view it also goes with the view
  // if that is destroyed first.
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Paints the orbits and then the hint over them. It also records where "Reset View" was drawn, and
// the press and hover handlers test against that rectangle, so they go by the last paint.
void OrbitView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const PlanetaryOrbitScene scene = liveScene();
  paintPlanetaryOrbit(painter, size(), scene);
  // The hint capsule in the bottom-left corner: the hand symbol, the hint
  // (tracked 0.65) and, away from the reset pose, "·" and "Reset View",
  // spaced 9 and padded 10 at the sides.
  QFont font = painter.font();
  // Qt rejects a pixel size of 0 or less, hence the lower bound of 1. At a text scale of 1.25 the
  // size is 7.5, rounded to 8.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(6 * appFontScale(*this)))));  // follows the text size
  font.setBold(true);
  font = withTracking(font, 0);
  QFont hintFont = font;
  hintFont = withTracking(hintFont, 0.65);
  const QString hint = astronomyText("CIRCLE TO ROTATE · DRAG RADIALLY TO TILT · PINCH TO ZOOM");
  // The reset pose is zoom 1, yaw -18 and tilt 42, compared with a small tolerance because the
  // values are computed. It must agree with the pose that resetView() sets; otherwise the button
  // would still be offered after a reset.
  const bool atReset = std::abs(scene.zoomScale - 1) < 0.001 && std::abs(scene.yawDegrees + 18) < 0.001 &&
                       std::abs(scene.tiltDegrees - 42) < 0.001;
  const QString separator = QStringLiteral("·");
  const QString reset = astronomyText("Reset View");
  constexpr double spacing = 9, padding = 10, height = 25;
  const QFontMetricsF metrics(font);
  const double symbolSide = std::ceil(QFontMetricsF(font).height());
  // Measured with the tracked font it is drawn in. The plain font would give too small a width,
  // and the words would run into what follows.
  const double hintWidth = QFontMetricsF(hintFont).horizontalAdvance(hint);
  const double separatorWidth = metrics.horizontalAdvance(separator);
  const double resetWidth = metrics.horizontalAdvance(reset);
  // Nothing is reserved for the separator and button at the reset pose. With a separator 2 wide
  // and a button 40 wide the tail is 9 + 2 + 9 + 40 = 60.
  const double tail = atReset ? 0 : spacing + separatorWidth + spacing + resetWidth;
  // The local constant height hides the method of that name, so the view's own height is asked for
  // through this. In a view 600 high the capsule's top is at 600 - 18 - 25 = 557.
  const QRectF capsule(18, this->height() - 18 - height, padding + symbolSide + spacing + hintWidth + tail + padding,
                       height);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(material_);
  painter.drawRoundedRect(capsule, height / 2, height / 2);
  double x = capsule.left() + padding;
  drawSymbol(painter, QStringLiteral("hand.draw"),
             QRectF(x, capsule.center().y() - symbolSide / 2, symbolSide, symbolSide), withAlpha(ink_, 0.32), QFont::Bold);
  x += symbolSide + spacing;
  painter.setPen(withAlpha(ink_, 0.32));
  painter.setFont(hintFont);
  // The rectangle is one wider than the measured text, so that rounding in the measure doesn't
  // clip the last letter. The position moves on by the measured width alone.
  painter.drawText(QRectF(x, capsule.top(), hintWidth + 1, height), Qt::AlignLeft | Qt::AlignVCenter, hint);
  x += hintWidth;
  if (atReset) {
    // An empty rectangle contains no point, so with the button gone a press in that corner starts
    // a drag like anywhere else.
    resetButton_ = QRectF();
    return;
  }
  painter.setFont(font);
  x += spacing;
  painter.drawText(QRectF(x, capsule.top(), separatorWidth + 1, height), Qt::AlignLeft | Qt::AlignVCenter, separator);
  x += separatorWidth + spacing;
  // The target takes the capsule's full height, 25, and not just the height of the letters, which
  // makes it easier to hit.
  resetButton_ = QRectF(x, capsule.top(), resetWidth, height);
  painter.setPen(resetColor());
  painter.drawText(resetButton_.adjusted(0, 0, 1, 0), Qt::AlignLeft | Qt::AlignVCenter, reset);
}

// A press on the button resets at once and leaves pressAt_ empty, so moves that follow it don't
// drag. A press elsewhere just remembers the place; the drag begins in mouseMoveEvent().
void OrbitView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (resetButton_.contains(event->position())) {
    animatedReset();
    return;
  }
  pressAt_ = event->position();
}

void OrbitView::mouseMoveEvent(QMouseEvent* event) {
  if (!pressAt_) return;
  const QPointF p = event->position();
  if (!drag_) {
    // Movement of less than 2 counts as a click and turns nothing: an offset of (1, 1) is about
    // 1.41 and is ignored, while (2, 0) starts the drag.
    if (std::hypot(p.x() - pressAt_->x(), p.y() - pressAt_->y()) < 2) return;
    // Starts from the place of the press and not from the pointer's present place, so the movement
    // that passed the threshold isn't lost.
    drag_ = OrbitalDragState{*pressAt_, workspace_.orbitalYawDegrees(), workspace_.orbitalTiltDegrees()};
  }
  // A step goes from the drag's last state to the new point, around the Sun's centre for the
  // view's present size. The result stays in the view, and the workspace isn't told until the
  // release.
  drag_ = orbitalDragStep(*drag_, p, orbitSunCentre(size()));
  update();
}

void OrbitView::mouseReleaseEvent(QMouseEvent* event) {
  if (!pressAt_) return;
  if (drag_) {
    // Takes one more step to the place of the release, which may differ from that of the last
    // move.
    const OrbitalDragState end = orbitalDragStep(*drag_, event->position(), orbitSunCentre(size()));
    drag_.reset();
    // A drag has no zoom to give, so that argument is left empty. Yaw and tilt go over in one
    // call, and as repaints are scheduled and not immediate, the old pose isn't drawn in between.
    workspace_.setView(std::nullopt, end.yaw, end.tilt);
  }
  pressAt_.reset();
  update();
}

// Replaces Qt's default, which hands a double-click to mousePressEvent(). Holding the button down
// after a double-click therefore starts no drag.
void OrbitView::mouseDoubleClickEvent(QMouseEvent*) { animatedReset(); }

void OrbitView::wheelEvent(QWheelEvent* event) {
  if (!(event->modifiers() & Qt::ControlModifier)) return;
  // A wheel step is complete in itself, so it goes straight to the workspace, through the same
  // zoom function that a pinch uses.
  workspace_.setOrbitalZoom(orbitalLiveZoom(workspace_.orbitalZoom(), wheelZoomFactor(event->angleDelta().y())));
}

QColor OrbitView::resetColor() const {
  // The ink's own lightness tells a light ink from a dark one: white has 1 and black 0, and the
  // two are parted at 0.5.
  return hoverForegroundColor(withAlpha(ink_, 0.32), true, resetHovered_, isEnabled(), ink_.lightnessF() > 0.5);
}

// Hover events are only looked at and then go on like the others. Each event is offered to
// followPinch(), and what it doesn't take goes to QWidget, which hands out the paint, mouse and
// wheel events to the handlers above.
bool OrbitView::event(QEvent* event) {
  const auto type = event->type();
  if (type == QEvent::HoverEnter || type == QEvent::HoverMove || type == QEvent::HoverLeave) {
    // Leaving the view counts as not being over the button, whatever position the event carries.
    const bool over = type != QEvent::HoverLeave &&
                      resetButton_.contains(static_cast<QHoverEvent*>(event)->position());
    // Repaints when the pointer crosses the button's edge, and not on every move inside or outside
    // it.
    if (over != resetHovered_) {
      resetHovered_ = over;
      update();
    }
  }
  std::optional<double> ended;
  if (!followPinch(event, pinchMagnification_, ended)) return QWidget::event(event);
  // During the pinch its magnification stays in the view, where liveScene() applies it. At the end
  // the final factor is applied to the workspace's zoom once, so the zoom is kept.
  if (ended) workspace_.setOrbitalZoom(orbitalLiveZoom(workspace_.orbitalZoom(), *ended));
  update();
  return true;
}

// Builds the widgets and their connections; the colours, most fonts and the state that changes
// come from refresh(), called at the end. Both models are held by reference and must outlive the
// view.
AstronomyAtlasView::AstronomyAtlasView(AppModel& model, AstronomyWorkspaceModel& workspace, QWidget* parent,
                                       AnimationsWatching watchAnimations)
    : QWidget(parent),
      model_(model),
      workspace_(workspace),
      mars_(new MarsGeometryRun({}, this)),
      watchAnimations_(std::move(watchAnimations)) {
  setObjectName(QStringLiteral("astronomyAtlas"));
  // Three rows, each with its own padding.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* header = new QHBoxLayout;
  header->setContentsMargins(34, 24, 34, 0);
  header->setSpacing(14);
  header->addWidget(new ModulePresentationControls(model_, DesktopModule::moon, false, this));
  auto* dot = new QWidget(this);
  dot->setObjectName(QStringLiteral("atlasThemeDot"));
  dot->setFixedSize(7, 7);
  header->addWidget(dot);
  title_ = atlasLabel(this, QStringLiteral("atlasTitle"));
  subtitle_ = atlasLabel(this, QStringLiteral("atlasSubtitle"));
  date_ = atlasLabel(this, QStringLiteral("atlasDate"));
  header->addWidget(title_);
  header->addWidget(subtitle_);
  header->addStretch(1);
  header->addWidget(date_);
  layout->addLayout(header);

  auto* main = new QHBoxLayout;
  main->setContentsMargins(32, 12, 32, 0);
  main->setSpacing(22);
  charts_ = new QStackedWidget(this);
  orbit_ = new OrbitView(workspace_, charts_);
  starMap_ = new StarMapWorkspaceView(workspace_.starMap(), charts_);
  // The order of the pages counts: refresh() picks the orbit view as page 0 and the star map as
  // page 1.
  charts_->addWidget(orbit_);
  charts_->addWidget(starMap_);
  main->addWidget(charts_, 1);

  // The side column, 280 wide: the picker, then the planet card (its own
  // height, the two centred together) or the inspector (the column's rest).
  auto* side = new QWidget(this);
  side->setFixedWidth(280);
  auto* sideLayout = sideColumn_ = new QVBoxLayout(side);
  sideLayout->setContentsMargins(0, 0, 0, 0);
  sideLayout->setSpacing(0);
  // The two tabs as one picker, named for assistive technology.
  auto* picker = tabPicker_ = segmentedPicker(QStringLiteral("astronomyViewPicker"), astronomyText("Astronomy view"), side);
  solarTab_ = addSegment(picker, astronomyText("Solar System"), QStringLiteral("solarSystemTab"));
  starTab_ = addSegment(picker, astronomyText("Star Map"), QStringLiteral("starMapTab"));
  // The body text at every text size: under the picker's style sheet the
  // tabs would keep the font they were first polished with.
  for (QWidget* tab : {static_cast<QWidget*>(solarTab_), static_cast<QWidget*>(starTab_)}) setRelativeTextSize(*tab, 1);
  // The tab click writes to the workspace alone. The pages change when its signal reaches
  // tabChanged(), so a tab change made elsewhere takes the same path.
  connect(solarTab_, &QAbstractButton::clicked, this, [this] { workspace_.setShowsStarMap(false); });
  connect(starTab_, &QAbstractButton::clicked, this, [this] { workspace_.setShowsStarMap(true); });
  // Wraps a widget in a holder that adds space above and below. Hiding the holder takes the space
  // away too, which hiding the content alone would not do.
  const auto padded = [side](QWidget* content, int top, int bottom) {
    auto* holder = new QWidget(side);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, top, 0, bottom);
    column->addWidget(content);
    return holder;
  };
  // This stretch must stay the column's first item and the closing one its last, because refresh()
  // finds them by position to change their weights.
  sideLayout->addStretch(1);
  sideLayout->addWidget(padded(picker, 16, 12));
  auto* planetPanel = new QWidget(side);
  planetPanel->setObjectName(QStringLiteral("planetCard"));
  planetPanel->setAttribute(Qt::WA_StyledBackground);
  planets_ = new QVBoxLayout(planetPanel);
  planets_->setContentsMargins(18, 18, 18, 18);
  planets_->setSpacing(14);
  planetPage_ = padded(planetPanel, 16, 16);
  sideLayout->addWidget(planetPage_);
  inspector_ = new StarMapInspector(workspace_.starMap(), side);
  auto* inspectorPage = padded(inspector_, 0, 16);
  inspectorPage->setObjectName(QStringLiteral("inspectorPage"));
  sideLayout->addWidget(inspectorPage, 1);
  sideLayout->addStretch(1);
  main->addWidget(side);
  layout->addLayout(main, 1);

  // As with the charts, the pages are picked by number: the timelapse is 0 and the observing bar
  // is 1.
  bottoms_ = new QStackedWidget(this);
  auto* timelapse = new QWidget(bottoms_);
  timelapse->setObjectName(QStringLiteral("timelapseCard"));
  timelapse->setAttribute(Qt::WA_StyledBackground);
  auto* timelapseColumn = new QVBoxLayout(timelapse);
  timelapseColumn->setContentsMargins(16, 16, 16, 16);
  timelapseColumn->setSpacing(8);
  auto* controls = new QHBoxLayout;
  controls->setSpacing(10);
  timelapseColumn->addLayout(controls);
  auto* back = timelapseButton({}, QStringLiteral("backward.end.fill"), QStringLiteral("stepBack"), timelapse);
  back->setAccessibleName(astronomyText("Step back"));
  play_ = timelapseButton({}, QStringLiteral("play.fill"), QStringLiteral("playPause"), timelapse);
  auto* forward = timelapseButton({}, QStringLiteral("forward.end.fill"), QStringLiteral("stepForward"), timelapse);
  forward->setAccessibleName(astronomyText("Step forward"));
  stepBack_ = back;
  stepForward_ = forward;
  // A step is as long as the chosen speed says, so the same button moves by another span once the
  // speed is changed.
  connect(back, &QPushButton::clicked, this, [this] {
    workspace_.setOffsetDays(workspace_.offsetDays() - stepDays(workspace_.speed()));
  });
  connect(forward, &QPushButton::clicked, this, [this] {
    workspace_.setOffsetDays(workspace_.offsetDays() + stepDays(workspace_.speed()));
  });
  // Asks the workspace at the time of the click, since playback can also be stopped from
  // elsewhere, such as by a tab change.
  connect(play_, &QPushButton::clicked, this, [this] {
    if (workspace_.isPlaying()) {
      workspace_.pause();
    } else {
      workspace_.play();
    }
  });
  controls->addWidget(back);
  controls->addWidget(play_);
  controls->addWidget(forward);
  // The speed: one segmented picker, 150 points wide, after "Now".
  auto* speedPicker = speedPicker_ = segmentedPicker(QStringLiteral("timelapseSpeed"), astronomyText("Speed"), timelapse);
  speedPicker->setFixedWidth(150);
  for (AstronomySpeed speed : {AstronomySpeed::day, AstronomySpeed::month, AstronomySpeed::year}) {
    auto* button = addSegment(speedPicker, speedLabel(speed), QStringLiteral("speed-") + rawValueString(speed));
    // The control's own small text whatever the text size, so that "MONTH"
    // fits its third of the width.
    button->setFont(fixedFont(10, QFont::Medium));
    connect(button, &QAbstractButton::clicked, this, [this, speed] { workspace_.setSpeed(speed); });
    // Stored by the enum's number, which must lie within the array. refresh() uses each entry
    // without a check and compares its index with the current speed, so a new speed has to be
    // added to the loop above as well.
    speeds_[static_cast<std::size_t>(speed)] = button;
  }
  // The timeline over the offsets the supported dates allow, in hundredths
  // of a day; refresh() sets it quietly, only the user's moves reach the model.
  timeline_ = new TimelineSlider(timelapse);
  keepWheelForScrolling(timeline_);
  timeline_->setObjectName(QStringLiteral("timelapseTimeline"));
  markGivesAccessibleValue(*timeline_);
  timeline_->setAccessibleName(astronomyText("Solar system date"));
  // The slider holds whole numbers, so one step is a hundredth of a day, or 14.4 minutes; the
  // value 1250 stands for 12.5 days.
  connect(timeline_, &QSlider::valueChanged, this, [this](int hundredths) {
    workspace_.setOffsetDays(hundredths / 100.0);
  });
  controls->addWidget(timeline_, 1);
  auto* captions = new QHBoxLayout;
  auto* earliest = atlasLabel(timelapse, QStringLiteral("timelapseEarliest"));
  earliest->setText(astronomyText("\u221210 YEARS"));
  offset_ = atlasLabel(timelapse, QStringLiteral("timelapseOffset"));
  auto* latest = atlasLabel(timelapse, QStringLiteral("timelapseLatest"));
  latest->setText(astronomyText("+10 YEARS"));
  for (QLabel* caption : {earliest, offset_, latest}) setAtlasLook(caption, 6, QFont::Bold, 0.65, 0.28);
  captions->addWidget(earliest);
  captions->addStretch(1);
  captions->addWidget(offset_);
  captions->addStretch(1);
  captions->addWidget(latest);
  timelapseColumn->addLayout(captions);
  auto* now = timelapseNow_ = timelapseButton(astronomyText("Now"), {}, QStringLiteral("timelapseNow"), timelapse);
  setAtlasLook(now, 8, QFont::Bold);
  connect(now, &QPushButton::clicked, this, [this] { workspace_.followCurrentDate(model_.now()); });
  controls->addWidget(now);
  controls->addWidget(speedPicker);
  bottoms_->addWidget(timelapse);

  auto* observing = new QWidget(bottoms_);
  observing->setObjectName(QStringLiteral("observingBar"));
  // The system's 11-point text for everything in the bar, whatever the
  // text size.
  observing->setFont(fixedFont(11, QFont::Normal));
  auto* bar = new QHBoxLayout(observing);
  bar->setSpacing(16);
  bar->setContentsMargins(0, 14, 0, 0);
  observingSymbol_ = new QLabel(observing);
  observingSymbol_->setObjectName(QStringLiteral("observingSymbol"));
  // The title beside it names the bar; the clock only shows it.
  hideNewWidgetFromAccessibility(*observingSymbol_);
  bar->addWidget(observingSymbol_);
  auto* observingTitle = atlasLabel(observing, QStringLiteral("observingTitle"));
  observingTitle->setText(astronomyText("Observing time"));
  bar->addWidget(observingTitle);
  observingTime_ = new QDateTimeEdit(observing);
  observingTime_->setObjectName(QStringLiteral("observingTime"));
  observingTime_->setAccessibleName(astronomyText("Observing time"));
  observingTitle->setBuddy(observingTime_);
  observingTime_->setDisplayFormat(observingTimeFormat(QLocale()));
  // The edit shows the place's wall clock as plain fields (its zone is UTC
  // only to keep them from the computer's own zone).
  observingTime_->setTimeSpec(Qt::UTC);
  // The limits are given as UTC fields like the edit's own contents.
  observingTime_->setDateTimeRange(qtDateTime(KestrelwoodCore::dateFromUnixSeconds(astronomySupportedFirstSeconds)),
                                   qtDateTime(KestrelwoodCore::dateFromUnixSeconds(astronomySupportedLastSeconds)));
  // Only what the user sets moves the workspace; refresh() writes it quietly.
  connect(observingTime_, &QDateTimeEdit::dateTimeChanged, this,
          [this](const QDateTime& chosen) {
            // Just the date and time fields are taken from the edit and then read in the place's
            // zone. For a place at UTC+2, a chosen 21:00 becomes 19:00 UTC. refresh() does the
            // opposite when it fills the edit.
            const QTimeZone zone = placeTimeZone(model_.weatherTimeZoneIdentifier());
            workspace_.showDate(coreDate(QDateTime(chosen.date(), chosen.time(), zone)));
          });
  bar->addWidget(observingTime_);
  zoneAbbreviation_ = atlasLabel(observing, QStringLiteral("observingZone"));
  bar->addWidget(zoneAbbreviation_);
  bar->addStretch(1);
  auto* earlier = observingButtons_[0] = timelapseButton(astronomyText("−1 hour"), {}, QStringLiteral("hourBack"), observing);
  auto* nowStars = observingButtons_[1] = timelapseButton(astronomyText("Now"), {}, QStringLiteral("observingNow"), observing);
  auto* later = observingButtons_[2] = timelapseButton(astronomyText("+1 hour"), {}, QStringLiteral("hourForward"), observing);
  // Offsets are counted in days, so an hour is 1 / 24.
  connect(earlier, &QAbstractButton::clicked, this, [this] { workspace_.setOffsetDays(workspace_.offsetDays() - 1.0 / 24); });
  connect(later, &QAbstractButton::clicked, this, [this] { workspace_.setOffsetDays(workspace_.offsetDays() + 1.0 / 24); });
  connect(nowStars, &QAbstractButton::clicked, this, [this] { workspace_.followCurrentDate(model_.now()); });
  bar->addWidget(earlier);
  bar->addWidget(nowStars);
  bar->addWidget(later);
  bottoms_->addWidget(observing);
  auto* bottom = new QVBoxLayout;
  bottom->setContentsMargins(34, 0, 34, 24);
  bottom->addWidget(bottoms_);
  layout->addLayout(bottom);

  for (auto signal : {&AstronomyWorkspaceModel::displayDateChanged, &AstronomyWorkspaceModel::isPlayingChanged,
                      &AstronomyWorkspaceModel::speedChanged, &AstronomyWorkspaceModel::selectedBodyChanged}) {
    // One slot serves all four signals, as refresh() reads the whole state again and doesn't need
    // to know what changed.
    connect(&workspace_, signal, this, &AstronomyAtlasView::refresh);
  }
  connect(&workspace_, &AstronomyWorkspaceModel::showsStarMapChanged, this, &AstronomyAtlasView::tabChanged);
  // Finished Mars figures need the planet panel alone, not a full refresh. The overload without
  // arguments works out the positions itself.
  connect(mars_, &MarsGeometryRun::geometryChanged, this, qOverload<>(&AstronomyAtlasView::renderPlanetPanel));
  for (auto signal : {&AppModel::usesDarkDesktopAppearanceChanged, &AppModel::weatherLatitudeChanged,
                      &AppModel::weatherLongitudeChanged, &AppModel::weatherLocationNameChanged,
                      &AppModel::weatherTimeZoneIdentifierChanged, &AppModel::tessarineThemeColorChanged,
                      &AppModel::appFontSizeChanged}) {
    connect(&model_, signal, this, &AstronomyAtlasView::refresh);
  }
  // Must stay last: refresh() uses the widgets and layouts made above without checking that they
  // exist.
  refresh();
}

AstronomyAtlasView::~AstronomyAtlasView() = default;

// Runs each time the view appears. It brings the workspace in line with the current date, reads
// the Reduce Motion setting afresh, as it may have changed while the view was hidden, and starts
// watching it.
void AstronomyAtlasView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  workspace_.syncWithCurrentDate(model_.now());
  // Appearing with Reduce Motion already on changes nothing.
  reducesMotion_ = desktopInterfaceDisablesAnimations();
  showReduceMotion();
  // The watching function may be empty; the setting is then read just when the view appears.
  if (watchAnimations_) {
    animationsWatch_ = watchAnimations_([this](bool reduces) {
      // Compares with the earlier setting before it is overwritten, so playback is paused when
      // Reduce Motion goes from off to on and not when the same setting is reported again.
      if (reduces && !reducesMotion_) workspace_.pause();
      reducesMotion_ = reduces;
      showReduceMotion();
    });
  }
}

void AstronomyAtlasView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // The watch is held just while the view is shown; showEvent() sets up a new one.
  animationsWatch_.reset();
}

void AstronomyAtlasView::paintEvent(QPaintEvent*) {
  const auto& palette = DesktopDashboardPalette::forDarkAppearance(model_.usesDarkDesktopAppearance());
  QPainter painter(this);
  painter.fillRect(rect(), withAlpha(palette.surface, 0.9));
  // The stops are fractions of the radius 760. The glow is even out to 60 from the centre, falls
  // to 0.06 at 380 and is gone at 760.
  QRadialGradient glow(rect().center(), 760, rect().center());
  glow.setColorAt(60.0 / 760, withAlpha(palette.surface, 0.18));
  glow.setColorAt(0.5, withAlpha(palette.surface, 0.06));
  glow.setColorAt(1, withAlpha(palette.surface, 0));
  painter.fillRect(rect(), glow);
}

void AstronomyAtlasView::tabChanged() {
  // Switching tabs always stops a running timelapse.
  workspace_.pause();
  // Called here in any case, because pausing may bring no signal when nothing was playing, and the
  // pages still have to change.
  refresh();
}

QString timelapseOffsetDescription(double offsetDays) {
  const double days = std::abs(offsetDays);
  if (days < 0.5) return astronomyText("NOW");
  constexpr double daysPerYear = 365.2425;
  constexpr double daysPerMonth = daysPerYear / 12;
  struct Unit {
    long long count;
    const char* name;
  };
  std::vector<Unit> units;
  if (days > 730) {
    long long years = static_cast<long long>(days / daysPerYear);
    long long months = std::llround((days - static_cast<double>(years) * daysPerYear) / daysPerMonth);
    // Rounding the months can reach a full year, which is carried over so that "12 mo" isn't
    // shown. For 1090 days there are 2 whole years and 359.5 days, or 11.8 months, rounded to 12:
    // the text is "+3 y".
    if (months == 12) {
      ++years;
      months = 0;
    }
    units = {{years, "y"}, {months, "mo"}};
  } else {
    long long months = static_cast<long long>(days / daysPerMonth);
    long long rest = std::llround(days - static_cast<double>(months) * daysPerMonth);
    if (static_cast<double>(rest) >= daysPerMonth) {
      ++months;
      rest = 0;
    }
    units = {{months, "mo"}, {rest, "d"}};
  }
  QStringList parts;
  for (const auto& [count, name] : units) {
    // A unit of zero is left out: 61 days are 2 months and a rest that rounds to 0, shown as "+2
    // mo".
    if (count > 0) parts << QString::number(count) + u' ' + QLatin1String(name);
  }
  const QString text = parts.isEmpty() ? QString::asprintf("%.0f d", days) : parts.join(u' ');
  return (offsetDays < 0 ? QStringLiteral("\u2212") : QStringLiteral("+")) + text;
}

// Puts reducesMotion_ on the play button and stops nothing itself; the pause comes from the watch
// in showEvent().
void AstronomyAtlasView::showReduceMotion() {
  // Stepping, the timeline and the speeds stay; only playback waits.
  play_->setEnabled(!reducesMotion_);
  play_->setToolTip(reducesMotion_ ? astronomyText("Timelapse is paused while Reduce Motion is enabled")
                                   : astronomyText("Play planetary timelapse"));
}

// Writes the models' whole state into the widgets and can be called at any time and in any number.
// It runs on every change of the displayed date, so during a timelapse it runs at each tick. The
// order of some steps counts: card style sheets before the looks of the texts, and the Mars
// request before the planet panel.
void AstronomyAtlasView::refresh() {
  const auto& dashboard = DesktopDashboardPalette::forDarkAppearance(model_.usesDarkDesktopAppearance());
  const QColor ink = dashboard.ink;
  const auto theme = model_.tessarineThemeColor();
  const QColor tint = QColor::fromRgbF(static_cast<float>(theme.red), static_cast<float>(theme.green),
                                       static_cast<float>(theme.blue));
  // Set on the view itself, so that children without a palette colour of their own inherit it.
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, withAlpha(ink, atlasTextOpacity));
  colours.setColor(QPalette::ButtonText, withAlpha(ink, atlasTextOpacity));
  colours.setColor(QPalette::Text, withAlpha(ink, atlasTextOpacity));
  setPalette(colours);

  const bool stars = workspace_.showsStarMap();
  const KestrelwoodCore::Date shown = workspace_.displayDate();
  // The header: the theme's dot, the title, the quieter subtitle and the date.
  if (auto* dot = findChild<QWidget*>(QStringLiteral("atlasThemeDot"))) {
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(tint.name(QColor::HexRgb)));
  }
  const AppFontSize textSize = model_.appFontSize();
  title_->setFont(atlasTextFont(9, QFont::Bold, 1.6, textSize));
  subtitle_->setFont(atlasTextFont(7, QFont::Bold, 1.0, textSize));
  date_->setFont(atlasTextFont(9, QFont::Medium, 0, textSize));
  // The planet and timelapse cards: the thin material over a faint surface,
  // with an ink border. Before the texts' looks: a new style sheet polishes
  // the texts inside again, which would put back the colours they had.
  const QColor cardGround = composedColour(thinMaterialColour(dashboard, 0.48), withAlpha(dashboard.surface, 0.1));
  for (const auto& [name, radius, border] :
       {std::tuple{"planetCard", 20, 0.075}, std::tuple{"timelapseCard", 18, 0.065}}) {
    if (auto* card = findChild<QWidget*>(QLatin1String(name))) {
      card->setStyleSheet(QStringLiteral("QWidget#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
                              .arg(QLatin1String(name), cardGround.name(QColor::HexArgb),
                                   withAlpha(ink, border).name(QColor::HexArgb), QString::number(radius)));
    }
  }
  // Covers the bottom bar alone. The planet panel's texts are handled in renderPlanetPanel(), and
  // the header's labels get their fonts and colours directly.
  applyAtlasLooks(bottoms_, ink, textSize);
  for (const auto& [label, alpha] : {std::pair{subtitle_, 0.34}, std::pair{date_, 0.55}}) {
    QPalette shade = label->palette();
    shade.setColor(QPalette::WindowText, withAlpha(ink, alpha));
    label->setPalette(shade);
  }
  title_->setText(astronomyText(stars ? "MOON · STAR ATLAS" : "MOON · ORBITAL ATLAS"));
  subtitle_->setText(astronomyText(stars ? "THE SKY ABOVE YOU" : "J2000 HELIOCENTRIC · 3D"));
  date_->setText(placeDateText(shown, model_.weatherTimeZoneIdentifier(), QStringLiteral("yyyyMMMMdHHmm")).toUpper());
  solarTab_->setChecked(!stars);
  starTab_->setChecked(stars);
  charts_->setCurrentIndex(stars ? 1 : 0);
  planetPage_->setVisible(!stars);
  // The parent is the holder with the inspector's padding, so the padding is hidden along with it.
  inspector_->parentWidget()->setVisible(stars);
  // The planet card keeps its own height, centred with the picker; the
  // inspector takes the column's height.
  sideColumn_->setStretch(0, stars ? 0 : 1);
  // With a weight of 1 on both outer stretches the picker and the card sit in the middle, as the
  // hidden inspector page takes no room. With 0 on both, the inspector page's own stretch of 1 is
  // the one left and takes the free height.
  sideColumn_->setStretch(sideColumn_->count() - 1, stars ? 0 : 1);
  bottoms_->setCurrentIndex(stars ? 1 : 0);
  // The bottom row is the shown page's height: a hidden page's measure
  // would hold the row to the tallest page, and keep the fonts it was first
  // measured with, as a hidden page's layouts are told of no change.
  for (int page = 0; page < bottoms_->count(); ++page) {
    bottoms_->widget(page)->setSizePolicy(QSizePolicy::Preferred, page == bottoms_->currentIndex()
                                                                      ? QSizePolicy::Preferred
                                                                      : QSizePolicy::Ignored);
  }
  const double phase = KestrelwoodCore::LunarCalculator::phaseFraction(shown);
  if (stars) {
    starMap_->setColours(ink, dashboard.isForDarkWallpaper);
    starMap_->setRequest({shown, model_.weatherLatitude(), model_.weatherLongitude()});
    inspector_->setPlace(model_.weatherLocationName(), model_.weatherLatitude(), model_.weatherLongitude());
    inspector_->setInk(ink);
    const QTimeZone zone = placeTimeZone(model_.weatherTimeZoneIdentifier());
    // Without the block, filling the edit would send dateTimeChanged and come back through
    // showDate() as if the user had chosen the time.
    const QSignalBlocker quiet(observingTime_);
    const QDateTime wall = qtDateTime(shown).toTimeZone(zone);
    // Puts the place's wall clock into the edit as UTC fields: 19:00 UTC for a place at UTC+2 is
    // shown as 21:00.
    observingTime_->setDateTime(QDateTime(wall.date(), wall.time(), Qt::UTC));
    // Only a zone the place names has an abbreviation to show.
    const QTimeZone named(model_.weatherTimeZoneIdentifier().toUtf8());
    // The abbreviation is asked for at the shown date, so it follows summer time there and not
    // today's.
    zoneAbbreviation_->setText(named.isValid() ? named.abbreviation(qtDateTime(shown)) : QString());
  }
  const int clockSide = scaledSymbolSide(11, 1);
  observingSymbol_->setPixmap(symbolIcon(QStringLiteral("clock"), withAlpha(ink, 0.45), clockSide).pixmap(clockSide, clockSide));
  setAtlasFieldColours(*observingTime_, ink);
  {
    QPalette zoneColours = zoneAbbreviation_->palette();
    zoneColours.setColor(QPalette::WindowText, withAlpha(ink, 0.4));
    zoneAbbreviation_->setPalette(zoneColours);
  }
  for (HoverButton* control : observingButtons_) {
    control->setLightInk(dashboard.isForDarkWallpaper);
    control->setTitleColor(withAlpha(ink, atlasTextOpacity));
  }
  // The cast holds because the constructor makes the timeline a TimelineSlider; the member has the
  // plainer type.
  static_cast<TimelineSlider*>(timeline_)->setInk(ink);
  const QColor controlInk = withAlpha(ink, 0.64);
  for (HoverButton* control : {stepBack_, play_, stepForward_, timelapseNow_}) {
    control->setLightInk(dashboard.isForDarkWallpaper);
    control->setTitleColor(controlInk);
  }
  play_->setLeadingSymbol(workspace_.isPlaying() ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
  play_->setAccessibleName(workspace_.isPlaying() ? astronomyText("Pause") : astronomyText("Play"));
  for (QWidget* picker : {tabPicker_, speedPicker_}) colourSegments(picker, ink, atlasTextOpacity);
  // Sets the checked state of every speed segment from the workspace, so a click's own toggle
  // isn't what decides it.
  for (std::size_t i = 0; i < speeds_.size(); ++i) speeds_[i]->setChecked(static_cast<std::size_t>(workspace_.speed()) == i);
  offset_->setText(timelapseOffsetDescription(workspace_.offsetDays()));
  {
    const OffsetDaysRange range = workspace_.offsetDaysRange();
    // Blocks both calls below: a new range can move the value by itself, and the value is rounded.
    // An offset of 12.3456 days becomes 1235 here, and without the block the workspace would get
    // 12.35 back.
    const QSignalBlocker quiet(timeline_);
    // Rounds inward, so that neither end of the slider goes past the allowed range: -3650.127 days
    // gives -365012, and 3650.128 gives 365012.
    timeline_->setRange(static_cast<int>(std::ceil(range.lower * 100)), static_cast<int>(std::floor(range.upper * 100)));
    timeline_->setValue(static_cast<int>(std::lround(workspace_.offsetDays() * 100)));
    setAccessibleValue(*timeline_,
                       placeDateText(shown, model_.weatherTimeZoneIdentifier(), QStringLiteral("yyyyMMMMdHHmm")));
  }
  // Before the planet panel is rendered, because the panel reads the run's figures and shows the
  // spinner when there are none.
  refreshMars();
  if (!stars) {
    // Once per tick: the orbit and the panel share the positions.
    const auto all = KestrelwoodCore::PlanetaryEphemeris::positions(shown);
    orbit_->setScene({all.begin(), all.end()}, phase, ink, thinMaterialColour(dashboard, 0.42));
    orbit_->setAccessibleName(astronomyText("Top-down solar system positions for %1")
                                  .arg(placeDateText(shown, model_.weatherTimeZoneIdentifier(),
                                                     QStringLiteral("yyyyMMMMdHHmm"))));
    renderPlanetPanel({all.begin(), all.end()});
  }
}

// The figures are wanted while Mars is selected and nothing is playing. Playback moves the date at
// each tick, so the run is cleared then and asked again once it stops. The key given with the
// request changes by the day, so moving the time within one UTC day repeats the same key.
void AstronomyAtlasView::refreshMars() {
  const bool playing = workspace_.isPlaying();
  if (workspace_.selectedBody() == AstronomyBody::mars && !playing) {
    mars_->request(marsGeometryKey(workspace_.selectedBody(), workspace_.displayDate(), playing),
                   workspace_.displayDate());
  } else {
    mars_->clear();
  }
}

void AstronomyAtlasView::renderPlanetPanel() {
  // The panel is hidden while the star map is shown, and refresh() renders it when the orbit tab
  // comes back.
  if (workspace_.showsStarMap()) return;
  const auto all = KestrelwoodCore::PlanetaryEphemeris::positions(workspace_.displayDate());
  renderPlanetPanel({all.begin(), all.end()});
}

namespace {

// Fixed forms, whatever the user's locale: a point, no grouping.
QString fixedNumber(const char* format, double value) { return QString::asprintf(format, value); }

// One label-and-value row of the details block; the value is set each tick.
QLabel* addDetailRow(QGridLayout* grid, const QString& label, QWidget* parent) {
  // The row count is one past the last row in use, so each call adds its row below the ones
  // already there, whatever they hold.
  const int row = grid->rowCount();
  auto* name = atlasLabel(parent, QStringLiteral("detailRowLabel"));
  name->setText(label);
  setAtlasLook(name, 7, QFont::Bold, 0, 0.36);
  auto* value = atlasLabel(parent, QStringLiteral("detailRowValue"));
  value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // The panel's own text colour: under the card's style sheet a label
  // would not inherit it.
  setAtlasLook(value, 7, QFont::Bold, 0, atlasTextOpacity);
  grid->addWidget(name, row, 0);
  grid->addWidget(value, row, 1);
  return value;
}

}  // namespace

// Works in three steps: the list of planets is built when the number of positions changes, the
// details block when the selected body changes, and texts, fonts and colours are set in each pass.
// Keeping the widgets from tick to tick avoids building them anew during a timelapse.
void AstronomyAtlasView::renderPlanetPanel(const std::vector<KestrelwoodCore::PlanetaryPosition>& all) {
  const KestrelwoodCore::Date shown = workspace_.displayDate();
  QWidget* panel = planets_->parentWidget();
  // On the first pass there are no rows yet, so this also does the first build. Rows and positions
  // are paired by index further down, so the positions must come in the same order in each call.
  if (planetRows_.size() != all.size()) {
    while (QLayoutItem* item = planets_->takeAt(0)) {
      delete item->widget();
      delete item;
    }
    planetRows_.clear();
    planetDetails_ = nullptr;
    detailsBody_.reset();
    auto* heading = atlasLabel(panel, QStringLiteral("planetHeading"));
    heading->setText(astronomyText("PLANET POSITIONS"));
    planets_->addWidget(heading);
    auto* list = new QVBoxLayout;
    list->setSpacing(4);
    for (const auto& p : all) {
      const auto body = static_cast<AstronomyBody>(p.body);
      auto* row = new PlanetRow(planetColor(p.body), panel);
      row->setObjectName(QStringLiteral("planet-") + rawValueString(body));
      // The body is captured by value, as the loop's own variables are gone by the time of a
      // click.
      connect(row, &QPushButton::clicked, this, [this, body] { workspace_.selectBody(body); });
      list->addWidget(row);
      planetRows_.push_back(row);
    }
    planets_->addLayout(list);
    auto* divider = new QFrame(panel);
    divider->setObjectName(QStringLiteral("planetDivider"));
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    planets_->addWidget(divider);
    // A layout of its own keeps the place between the divider and the footnote, so a details block
    // that is built later lands there and not at the panel's end.
    planetDetailsSlot_ = new QVBoxLayout;
    planetDetailsSlot_->setContentsMargins(0, 0, 0, 0);
    planets_->addLayout(planetDetailsSlot_);
    auto* note = atlasLabel(panel, QStringLiteral("planetFootnote"));
    note->setWordWrap(true);
    setAtlasLook(note, 6, QFont::Bold, 0.55, 0.27);
    note->setText(astronomyText(
        "POSITIONS USE APPROXIMATE JPL MEAN ORBITAL ELEMENTS · PLANET SIZES AND ORBIT SPACING ARE NOT TO SCALE"));
    planets_->addWidget(note);
    planets_->addStretch(1);
  }
  const QColor ink = DesktopDashboardPalette::forDarkAppearance(model_.usesDarkDesktopAppearance()).ink;
  if (auto* heading = panel->findChild<QLabel*>(QStringLiteral("planetHeading"))) {
    // The heading and the divider carry no stored look, so applyAtlasLooks() passes them by and
    // they are set here by hand.
    heading->setFont(planetHeadingFont(model_.appFontSize()));
    QPalette colours = heading->palette();
    colours.setColor(QPalette::WindowText, withAlpha(ink, 0.44));
    heading->setPalette(colours);
  }
  applyAtlasLooks(panel, ink, model_.appFontSize());
  if (auto* divider = panel->findChild<QFrame*>(QStringLiteral("planetDivider"))) {
    QPalette colours = divider->palette();
    colours.setColor(QPalette::Window, withAlpha(ink, 0.08));
    divider->setPalette(colours);
  }
  for (std::size_t i = 0; i < all.size(); ++i) {
    const auto body = static_cast<AstronomyBody>(all[i].body);
    // The list holds the rows under a more general type; the cast holds because only PlanetRow
    // objects are put in above. The longitude is padded to a fixed width, so the figures line up:
    // 7.3 is shown as 007.3 and 123.46 as 123.5.
    static_cast<PlanetRow*>(planetRows_[i])
        ->present(astronomyText(rawValueString(body).toUtf8().constData()),
               fixedNumber("%05.1f\u00B0", all[i].eclipticLongitudeDegrees), body == workspace_.selectedBody(), ink,
               model_.appFontSize());
  }

  const auto selected = std::find_if(all.begin(), all.end(), [&](const auto& p) {
    return static_cast<AstronomyBody>(p.body) == workspace_.selectedBody();
  });
  // With no position for the selected body there is nothing to describe, so the block goes. The
  // pointers to its labels are set anew by the rebuild below before they are read again.
  if (selected == all.end()) {
    delete planetDetails_;
    planetDetails_ = nullptr;
    detailsBody_.reset();
    return;
  }
  const AstronomyBody body = workspace_.selectedBody();
  // The block's rows follow the planet; a tick changes only their values.
  if (!planetDetails_ || detailsBody_ != body) {
    delete planetDetails_;
    detailsBody_ = body;
    planetDetails_ = new QWidget(panel);
    planetDetails_->setObjectName(QStringLiteral("planetDetails"));
    auto* grid = new QGridLayout(planetDetails_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(8);
    auto* title = atlasLabel(planetDetails_, QStringLiteral("planetDetailsTitle"));
    title->setText(astronomyText(rawValueString(body).toUtf8().constData()).toUpper());
    setAtlasLook(title, 12, QFont::Light, 1.2, atlasTextOpacity);
    grid->addWidget(title, 0, 0, 1, 2);
    detailValues_.clear();
    // The values are filled in by index below, so the order of these labels must match: 0 to 3
    // here, and 4 to 6 for the rows that Earth adds.
    for (const char* label : {"SUN DISTANCE", "ECLIPTIC LONGITUDE", "ECLIPTIC HEIGHT", "LIGHT TIME FROM SUN"}) {
      detailValues_.push_back(addDetailRow(grid, QString::fromLatin1(label), planetDetails_));
    }
    // Null here means that the block isn't about Mars, and the end of this method goes by that.
    marsDetails_ = nullptr;
    marsProgress_ = nullptr;
    marsValues_.clear();
    if (body == AstronomyBody::earth) {
      grid->addWidget(paddedDivider(planetDetails_, QStringLiteral("moonDivider"), 0.08), grid->rowCount(), 0, 1, 2);
      auto* moon = atlasLabel(planetDetails_, QStringLiteral("moonHeading"));
      moon->setText(astronomyText("MOON"));
      setAtlasLook(moon, 8, QFont::Bold, 0.9, 0.42);
      grid->addWidget(moon, grid->rowCount(), 0, 1, 2);
      for (const char* label : {"ILLUMINATION", "CYCLE", "LUNAR AGE"}) {
        detailValues_.push_back(addDetailRow(grid, QString::fromLatin1(label), planetDetails_));
      }
    } else if (body == AstronomyBody::mars) {
      grid->addWidget(paddedDivider(planetDetails_, QStringLiteral("marsDivider"), 0.08), grid->rowCount(), 0, 1, 2);
      auto* heading = atlasLabel(planetDetails_, QStringLiteral("marsHeading"));
      heading->setText(astronomyText("MARS MISSION GEOMETRY"));
      setAtlasLook(heading, 8, QFont::Bold, 0.9, 0.42);
      grid->addWidget(heading, grid->rowCount(), 0, 1, 2);
      marsDetails_ = atlasLabel(planetDetails_, QStringLiteral("marsDetails"));
      marsDetails_->setWordWrap(true);
      marsDetails_->setText(astronomyText("PAUSE TO CALCULATE WINDOWS"));
      setAtlasLook(marsDetails_, 7, QFont::Bold, 0, 0.32);
      grid->addWidget(marsDetails_, grid->rowCount(), 0, 1, 2);
      marsProgress_ = smallBusySpinner(planetDetails_, withAlpha(ink, 0.4));
      marsProgress_->setObjectName(QStringLiteral("marsProgress"));
      grid->addWidget(marsProgress_, grid->rowCount(), 0, 1, 2, Qt::AlignLeft);
      // The six figures and the caveat, shown while figures are held.
      auto* figures = new QWidget(planetDetails_);
      auto* figureGrid = new QGridLayout(figures);
      figureGrid->setContentsMargins(0, 0, 0, 0);
      marsValues_.clear();
      // The order must match the list of values at the end of this method, which are paired with
      // these rows by index.
      for (const char* label : {"CLOSEST TO EARTH", "DISTANCE", "HOHMANN FLIGHT", "EARTH \u2192 MARS", "EST. ARRIVAL",
                                "MARS \u2192 EARTH"}) {
        // One reads these as UTF-8 because two labels hold an arrow; the labels of the other rows
        // are plain ASCII, for which Latin-1 is enough.
        marsValues_.push_back(addDetailRow(figureGrid, QString::fromUtf8(label), figures));
      }
      auto* caveat = atlasLabel(figures, QStringLiteral("marsCaveat"));
      caveat->setWordWrap(true);
      setAtlasLook(caveat, 6, QFont::Bold, 0.45, 0.25);
      caveat->setText(astronomyText("IDEALIZED COPLANAR TWO-BODY ESTIMATES · NOT MISSION PLANNING"));
      figureGrid->addWidget(caveat, figureGrid->rowCount(), 0, 1, 2);
      grid->addWidget(figures, grid->rowCount(), 0, 1, 2);
    }
    planetDetailsSlot_->addWidget(planetDetails_);
    // The pass over the panel above ran before this block existed, so its labels would otherwise
    // keep the default look until the next render.
    applyAtlasLooks(planetDetails_, ink, model_.appFontSize());
  }
  const double distance = selected->position.distanceAU();
  detailValues_[0]->setText(fixedNumber("%.4f AU", distance));
  detailValues_[1]->setText(fixedNumber("%.3f\u00B0", selected->eclipticLongitudeDegrees));
  // The plus in the format shows the sign in both directions, such as +0.0123 AU for a planet
  // north of the ecliptic.
  detailValues_[2]->setText(fixedNumber("%+.4f AU", selected->position.z));
  // Light takes about 8.3167 minutes for one astronomical unit: at 1.524 AU the result is 12.7
  // min.
  detailValues_[3]->setText(fixedNumber("%.1f min", distance * 8.3167));
  if (body == AstronomyBody::earth) {
    const auto moon = KestrelwoodCore::LunarCalculator::phaseState(shown);
    detailValues_[4]->setText(fixedNumber("%.1f%%", moon.illumination * 100));
    // The phase runs from new moon at 0 through full at 0.5, so the lower half is the waxing one.
    detailValues_[5]->setText(astronomyText(moon.phaseFraction < 0.5 ? "Waxing" : "Waning").toUpper());
    // The age is the phase's share of the mean lunar month of 29.530588853 days; a phase of 0.25
    // gives 7.38 days.
    detailValues_[6]->setText(fixedNumber("%.2f days", moon.phaseFraction * 29.530588853));
  }
  if (marsDetails_) {
    // The older day's figures stay until the new ones arrive.
    const auto& g = mars_->geometry();
    const bool playing = workspace_.isPlaying();
    // One of three things is shown: the text about pausing during playback, the spinner when
    // playback is stopped and no figures are held, or the figures when they are.
    marsDetails_->setVisible(playing);
    marsProgress_->setVisible(!playing && !g);
    const QString zone = model_.weatherTimeZoneIdentifier();
    const auto day = [&](KestrelwoodCore::Date date) { return placeDateText(date, zone, QStringLiteral("yyyyMMMd")); };
    // An empty list stands for having nothing to show; a full one has a value for each label made
    // above, in the same order.
    const QStringList values =
        g && !playing ? QStringList{day(g->closestApproach.date),
                                    fixedNumber("%.1f million km", g->closestApproach.distanceKilometers / 1e6),
                                    fixedNumber("%.0f days", g->idealTransferDurationDays),
                                    day(g->nextEarthToMarsWindow.departureDate), day(g->nextEarthToMarsWindow.arrivalDate),
                                    day(g->nextMarsToEarthWindow.departureDate)}
                      : QStringList();
    for (std::size_t i = 0; i < marsValues_.size(); ++i) {
      marsValues_[i]->setText(values.isEmpty() ? QString() : values[static_cast<qsizetype>(i)]);
      // The parent is the one widget that holds all the figures and the caveat, so each turn sets
      // the same visibility and they appear and go together.
      marsValues_[i]->parentWidget()->setVisible(!values.isEmpty());
    }
  }
}

}  // namespace Orvanta
