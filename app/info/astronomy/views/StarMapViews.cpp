/*
 * Draws the sky above a place as a round chart with the zenith in the middle, and runs the side
 * panel that searches and describes it. The view and the panel never call each other: both write
 * to one StarMapState and redraw on its change signals, so a click in either shows in both. A
 * request goes in through setRequest, is loaded by a coroutine while the view is visible, and the
 * resulting snapshot is read back from the state for painting, hit tests and the result list.
 * StarChartFrame carries the mapping from chart to screen, so painting, labels and clicks agree on
 * where a star stands. A drag or pinch in progress lives in the view and reaches the state only
 * when it ends.
 */
#include "app/info/astronomy/views/StarMapViews.h"
#include "app/kit/controls/AccessibilityHidden.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QPainterPath>
#include <QProgressBar>
#include <QRadialGradient>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/info/astronomy/views/AccessibleActions.h"
#include "app/info/astronomy/views/AstronomyViewText.h"
#include "app/info/astronomy/views/OrbitalGestures.h"
#include "app/kit/controls/SeeThroughScrollArea.h"
#include "app/kit/controls/BusySpinner.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/controls/DesktopPaintedControls.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/symbols/SymbolIcons.h"

namespace Orvanta {

namespace {

QColor starColour(double colorIndex, bool dark, const QColor& ink) {
  if (!dark) return ink;
  if (colorIndex < 0.1) return QColor::fromRgbF(0.76f, 0.85f, 1.0f);
  if (colorIndex > 1.1) return QColor::fromRgbF(1.0f, 0.79f, 0.6f);
  return QColor::fromRgbF(0.97f, 0.95f, 0.88f);
}

// The zoom range of the chart; the buttons and the accessibility actions spell out the same 1 and
// 4, so a new limit has to be changed there too.
double clampedZoom(double zoom) { return std::clamp(zoom, 1.0, 4.0); }

// In chart units, where the horizon circle has radius 1. Each axis is held on its own, so the
// corner (1, 1), outside the disc, is still a permitted centre.
QPointF clampedCentre(QPointF centre) {
  return {std::clamp(centre.x(), -1.0, 1.0), std::clamp(centre.y(), -1.0, 1.0)};
}

}  // namespace

// The chart's centre lands in the middle of the canvas and one chart unit spans radius × zoom
// pixels. On a 400 × 400 canvas with radius 172, zoom 2 and centre (0.5, 0), the chart point (1,
// 0) lands at x = 200 + 344 × 0.5 = 372, y = 200.
QPointF StarChartFrame::screenPoint(QPointF chart) const {
  const double s = radius * zoom;
  return {size.width() / 2 + s * (chart.x() - centre.x()), size.height() / 2 + s * (chart.y() - centre.y())};
}

// The exact inverse of screenPoint. It divides by radius × zoom, so neither may be zero;
// starChartFrame keeps the radius at 1 or more, and the zoom is the caller's duty.
QPointF StarChartFrame::chartPoint(QPointF screen) const {
  const double s = radius * zoom;
  return {(screen.x() - size.width() / 2) / s + centre.x(), (screen.y() - size.height() / 2) / s + centre.y()};
}

// At zoom 1 the horizon takes 0.43 of the shorter side, which leaves a margin for the compass
// letters outside the rim: 172 of the 200 pixels from middle to edge on a 400-pixel canvas. The
// floor of 1 keeps an empty canvas from giving a zero scale.
StarChartFrame starChartFrame(QSizeF size, double zoom, QPointF centre) {
  return {std::max(1.0, 0.43 * std::min(size.width(), size.height())), zoom, centre, size};
}

// Finds the nearest star above the horizon, then checks the reach, so in a crowded field the
// closest star wins whatever its brightness. Between equal distances the earlier star in the
// snapshot stays.
std::optional<int> starAtPoint(const StarMapSnapshot& sky, const StarChartFrame& frame, QPointF point) {
  std::optional<int> best;
  double bestDistance = 0;
  for (const SkyStar& star : sky.stars) {
    if (star.position.altitude < 0) continue;
    const QPointF p = frame.screenPoint(star.position.point);
    const double distance = std::hypot(p.x() - point.x(), p.y() - point.y());
    if (!best || distance < bestDistance) {
      best = star.catalog.id;
      bestDistance = distance;
    }
  }
  // The reach is 12 screen pixels at any zoom, with 12 itself still a hit. An empty sky, or one
  // wholly below the horizon, ends here too.
  if (!best || bestDistance > 12) return std::nullopt;
  return best;
}

QColor starChartTint(bool darkWallpaper) {
  return darkWallpaper ? QColor::fromRgbF(0.50f, 0.76f, 0.91f) : QColor::fromRgbF(0.16f, 0.36f, 0.51f);
}

namespace {

// Stars and labels farther than this outside the view are not drawn.
QRectF visibleChartRect(const StarChartFrame& frame) {
  // The margin keeps a star just past the edge in the drawing, so its halo or ring does not pop
  // out as the chart is panned.
  return QRectF(QPointF(0, 0), frame.size).adjusted(-12, -12, 12, 12);
}

int graphemeCount(const QString& text) {
  // Counts what the reader sees as characters: a letter with a combining accent is one, where
  // QString::size() would say two. The finder returns -1 at the end, so an empty text counts 0.
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int count = 0;
  while (finder.toNextBoundary() > 0) ++count;
  return count;
}

bool overlapsAny(const std::vector<StarChartLabel>& placed, const QRectF& rect) {
  // Rectangles that only share an edge do not intersect, so labels may stand directly against each
  // other.
  return std::any_of(placed.begin(), placed.end(), [&](const StarChartLabel& label) { return label.rect.intersects(rect); });
}

}  // namespace

std::vector<StarChartLabel> placeStarChartLabels(const StarChartFrame& frame, const StarMapSnapshot& sky,
                                                 const StarMapStateControlling& state) {
  // Places labels greedily: stars first in snapshot order, then constellations, each giving way to
  // what is already placed. A selected item skips the overlap test and is placed regardless, but
  // nothing placed earlier moves aside for it. paintStarChart relies on the resulting order, star
  // labels by rising index and then the constellations.
  const QRectF visible = visibleChartRect(frame);
  std::vector<StarChartLabel> placed;
  for (std::size_t index = 0; index < sky.stars.size(); ++index) {
    const SkyStar& star = sky.stars[index];
    if (star.position.altitude < 0) continue;
    const QPointF p = frame.screenPoint(star.position.point);
    if (!visible.contains(p)) continue;
    const bool selected = state.selectedStar() == star.catalog.id;
    // The selected star is labelled even with labels off, however faint or nameless it is. Others
    // need labels on, a magnitude under 1.5 (lower is brighter) and a name in the catalogue.
    if (!selected && !(state.showsLabels() && star.catalog.magnitude < 1.5 && !star.catalog.name.isEmpty())) continue;
    const QString text = displayName(star.catalog);
    // An estimate for the overlap test only, at 6.3 pixels a character: a six-letter name claims
    // 37.8 pixels, starting 8 to the right of its star. The painter measures the real width
    // itself.
    const QRectF rect(p.x() + 8, p.y() - 7, 6.3 * graphemeCount(text), 15);
    if (!selected && overlapsAny(placed, rect)) continue;
    placed.push_back({text, rect, p, index, selected, true});
  }
  for (std::size_t index = 0; index < sky.constellations.size(); ++index) {
    const SkyConstellation& figure = sky.constellations[index];
    const bool selected = state.selectedConstellation() == figure.catalog.id;
    // As with stars, the selected figure keeps its name when labels are switched off.
    if (!state.showsLabels() && !selected) continue;
    if (figure.position.altitude < 0) continue;
    const QPointF q = frame.screenPoint(figure.position.point);
    if (!visible.contains(q)) continue;
    // A fixed box around the figure's position, whatever the length of the name; the painter again
    // measures the text for itself.
    const QRectF rect(q.x() - 45, q.y() - 7, 90, 14);
    if (!selected && overlapsAny(placed, rect)) continue;
    placed.push_back({figure.catalog.name.toUpper(), rect, q, index, selected, false});
  }
  return placed;
}

void paintStarChart(QPainter& painter, const StarChartFrame& frame, const StarMapSnapshot& sky,
                    const StarMapStateControlling& state, const QColor& ink, bool dark) {
  // Paints from back to front: disc, altitude rings, compass letters, figure lines, stars with
  // their labels, figure names, zenith dot. The save here and the restore at the end keep the
  // pens, brushes and fonts set on the way from reaching what the caller paints next.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor tint = starChartTint(dark);
  // Chart point (0, 0) is the zenith, so this is the middle of the disc, and s below is the
  // horizon's radius in pixels.
  const QPointF origin = frame.screenPoint({0, 0});
  const double s = frame.radius * frame.zoom;
  const QRectF visible = visibleChartRect(frame);
  QRadialGradient disc(origin, s);
  disc.setColorAt(0, withAlpha(tint, 0.045));
  disc.setColorAt(0.5, withAlpha(tint, 0.012));
  disc.setColorAt(1, withAlpha(tint, 0));
  painter.setPen(Qt::NoPen);
  painter.setBrush(disc);
  painter.drawEllipse(origin, s, s);
  // The gradient brush must go before the rings, or each ellipse would be filled with it again.
  painter.setBrush(Qt::NoBrush);
  for (double altitude : {0.0, 30.0, 60.0}) {
    // The stereographic projection: a ring at a given altitude has radius tan(half its distance
    // from the zenith). The horizon gives tan 45° = 1, the full radius; 30° gives tan 30° ≈ 0.58
    // and 60° gives tan 15° ≈ 0.27.
    const double r = s * std::tan((90 - altitude) / 2 * std::numbers::pi / 180);
    const double width = altitude == 0 ? 0.8 : 0.5;
    QPen pen(withAlpha(ink, altitude == 0 ? 0.22 : 0.055), width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    // Qt multiplies dash lengths by the pen width, so dividing by it yields true pixels: at width
    // 0.5 the pattern is 4 and 10, drawn as 2 on and 5 off. The horizon stays a solid line.
    if (altitude != 0) pen.setDashPattern({2 / width, 5 / width});  // in line widths
    painter.setPen(pen);
    painter.drawEllipse(origin, r, r);
  }
  QFont font = painter.font();
  font.setPixelSize(11);
  font.setWeight(QFont::Medium);
  painter.setFont(font);
  painter.setPen(withAlpha(tint, 0.8));
  // The chart is seen from below, looking up, so with north at the top east falls on the left. At
  // 1.055 the letters stand just outside the rim and move with zoom and pan.
  const struct {
    const char* letter;
    QPointF at;
  } compass[] = {{"N", {0, -1.055}}, {"E", {-1.055, 0}}, {"S", {0, 1.055}}, {"W", {1.055, 0}}};
  for (const auto& c : compass) {
    const QPointF p = frame.screenPoint(c.at);
    painter.drawText(QRectF(p.x() - 10, p.y() - 10, 20, 20), Qt::AlignCenter, QString::fromLatin1(c.letter));
  }
  for (const SkyConstellation& figure : sky.constellations) {
    const bool selected = state.selectedConstellation() == figure.catalog.id;
    // A selected figure keeps its lines when the lines are switched off, so a choice in the panel
    // can be seen on the chart.
    if (!state.showsLines() && !selected) continue;
    QPainterPath path;
    for (const auto& segment : figure.paths) {
      // front() and back() are undefined on an empty segment. The line runs straight from the
      // first point to the last, and a segment with several points in between would show none of
      // them.
      if (segment.empty()) continue;
      path.moveTo(frame.screenPoint(segment.front()));
      path.lineTo(frame.screenPoint(segment.back()));
    }
    painter.setPen(QPen(withAlpha(tint, selected ? 0.8 : 0.21), selected ? 1.15 : 0.6, Qt::SolidLine, Qt::FlatCap,
                        Qt::MiterJoin));
    painter.drawPath(path);
  }
  // All label places are settled before any star is drawn. nextLabel then walks the list in step
  // with the star loop, which works because both go through the stars in the same order and skip
  // the same ones: below the horizon or outside the visible rectangle. If one test changed alone,
  // a star label could be left waiting and hold up those behind it.
  const std::vector<StarChartLabel> labels = placeStarChartLabels(frame, sky, state);
  auto nextLabel = labels.begin();
  QFont starFont = painter.font();
  starFont.setPixelSize(10);
  starFont.setWeight(QFont::Medium);
  for (std::size_t index = 0; index < sky.stars.size(); ++index) {
    const SkyStar& star = sky.stars[index];
    if (star.position.altitude < 0) continue;
    const QPointF p = frame.screenPoint(star.position.point);
    if (!visible.contains(p)) continue;
    const double magnitude = star.catalog.magnitude;
    const QColor colour = starColour(star.catalog.colorIndex, dark, ink);
    // The diameter in pixels shrinks with rising magnitude: magnitude 0 gives 4.1, 2 gives 3.0,
    // and 6 would give 0.8 and is held at 0.9 so that faint stars stay visible.
    const double d = std::max(0.9, 4.1 - 0.55 * magnitude);
    painter.setPen(Qt::NoPen);
    // The halo goes to the same bright stars that may carry a label, and is painted first so that
    // the star's own dot lies on top.
    if (magnitude < 1.5) {
      QRadialGradient glow(p, 2.7 * d);
      glow.setColorAt(0, withAlpha(colour, 0.18));
      glow.setColorAt(1, withAlpha(colour, 0));
      painter.setBrush(glow);
      painter.drawEllipse(p, 2.7 * d, 2.7 * d);
    }
    // Opacity falls with magnitude too, between 0.95 and 0.28: magnitude 0 is cut from 1 to 0.95,
    // 6 gives 0.37, and 7 is raised from 0.265 to 0.28.
    painter.setBrush(withAlpha(colour, std::min(0.95, std::max(0.28, 1 - 0.105 * magnitude))));
    painter.drawEllipse(p, d / 2, d / 2);
    if (state.selectedStar() == star.catalog.id) {
      painter.setBrush(Qt::NoBrush);
      painter.setPen(QPen(tint, 0.8));
      painter.drawEllipse(p, 8, 8);
    }
    // A star's label goes on right after it, under the stars that follow.
    if (nextLabel != labels.end() && nextLabel->star && nextLabel->index == index) {
      // The font is set at each label because the painter's own is still that of the compass
      // letters. The text box is as wide as the measured text plus 2, so a name wider than the
      // estimated rectangle is not cut.
      painter.setFont(starFont);
      painter.setPen(withAlpha(ink, nextLabel->selected ? 0.95 : 0.6));
      const QPointF at = nextLabel->anchor;
      painter.drawText(QRectF(at.x() + 8, at.y() - 7.5, QFontMetricsF(starFont).horizontalAdvance(nextLabel->text) + 2, 15),
                       Qt::AlignLeft | Qt::AlignVCenter, nextLabel->text);
      ++nextLabel;
    }
  }
  // The star labels have been used up by now, so what remains are the constellation names. They go
  // over all the stars, centred on the figure's position.
  for (; nextLabel != labels.end(); ++nextLabel) {
    QFont figureFont = painter.font();
    figureFont.setPixelSize(nextLabel->selected ? 10 : 8);
    figureFont.setWeight(QFont::Medium);
    figureFont = withTracking(figureFont, 1.4);
    painter.setFont(figureFont);
    painter.setPen(withAlpha(tint, nextLabel->selected ? 0.9 : 0.45));
    const QPointF q = nextLabel->anchor;
    const double width = QFontMetricsF(figureFont).horizontalAdvance(nextLabel->text) + 4;
    painter.drawText(QRectF(q.x() - width / 2, q.y() - 10, width, 20), Qt::AlignCenter, nextLabel->text);
  }
  // A small dot marks the zenith, above everything else.
  painter.setPen(Qt::NoPen);
  painter.setBrush(withAlpha(ink, 0.22));
  painter.drawEllipse(origin, 1, 1);
  painter.restore();
}

// The state is held by reference and not owned; the connections and the loading coroutine use it,
// so it has to outlive the view and any load in flight.
StarMapWorkspaceView::StarMapWorkspaceView(StarMapState& state, QWidget* parent) : QWidget(parent), state_(state) {
  setObjectName(QStringLiteral("starMapWorkspace"));
  setMinimumSize(200, 200);
  // Qt sends touch events only to a widget that asks for them; event() looks for pinches among
  // them.
  setAttribute(Qt::WA_AcceptTouchEvents);
  // Before any accessible text: that may make the view's interface.
  setAccessibleActions(this, {{astronomyText("Reset View"), [this] { state_.resetView(); }},
                              {astronomyText("Zoom In"), [this] { state_.setZoom(std::min(state_.zoom() * 1.3, 4.0)); }},
                              {astronomyText("Zoom Out"), [this] { state_.setZoom(std::max(state_.zoom() / 1.3, 1.0)); }}});
  setAccessibleName(astronomyText("Star chart of the sky above the configured location"));
  setAccessibleDescription(
      astronomyText("Drag to pan. Pinch to zoom. Use the right panel to select a star or constellation."));
  unavailable_ = new QWidget(this);
  unavailable_->setObjectName(QStringLiteral("starMapUnavailable"));
  auto* placeholder = new QVBoxLayout(unavailable_);
  placeholder->setSpacing(8);
  unavailableSymbol_ = new QLabel(unavailable_);
  unavailableSymbol_->setObjectName(QStringLiteral("starMapUnavailableSymbol"));
  unavailableSymbol_->setAlignment(Qt::AlignCenter);
  auto* title = new QLabel(astronomyText("Star Map Unavailable"), unavailable_);
  title->setObjectName(QStringLiteral("starMapUnavailableTitle"));
  // The empty state's title style, a step above the body text.
  QFont titleFont = title->font();
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
  titleFont.setWeight(QFont::DemiBold);
  title->setFont(titleFont);
  unavailableMessage_ = new QLabel(unavailable_);
  unavailableMessage_->setObjectName(QStringLiteral("starMapUnavailableMessage"));
  unavailableMessage_->setTextFormat(Qt::PlainText);  // the message as it stands
  unavailableMessage_->setWordWrap(true);
  auto* retry = new QPushButton(astronomyText("Retry"), unavailable_);
  retry->setObjectName(QStringLiteral("starMapRetry"));
  connect(retry, &QPushButton::clicked, this, [this] { load(); });
  for (QLabel* label : {title, unavailableMessage_}) {
    label->setAlignment(Qt::AlignCenter);
    label->setTextFormat(Qt::PlainText);
  }
  placeholder->addWidget(unavailableSymbol_);
  placeholder->addWidget(title);
  placeholder->addWidget(unavailableMessage_);
  placeholder->addWidget(retry, 0, Qt::AlignHCenter);
  // Before the first sky: a spinner over its line.
  mapping_ = new QWidget(this);
  mapping_->setObjectName(QStringLiteral("starMapMapping"));
  auto* mappingColumn = new QVBoxLayout(mapping_);
  mappingColumn->setSpacing(8);
  mappingSpinner_ = smallBusySpinner(mapping_);
  mappingSpinner_->setObjectName(QStringLiteral("starMapMappingSpinner"));
  mappingColumn->addWidget(mappingSpinner_, 0, Qt::AlignHCenter);
  mappingLabel_ = new QLabel(astronomyText("Mapping the sky…"), mapping_);
  mappingLabel_->setObjectName(QStringLiteral("starMapMappingLabel"));
  mappingLabel_->setAlignment(Qt::AlignCenter);
  mappingColumn->addWidget(mappingLabel_);
  // Both placeholders share one centred column. At most one is visible at a time, and a hidden
  // widget takes no room, so whichever shows stands in the middle.
  auto* centring = new QVBoxLayout(this);
  centring->addStretch(1);
  centring->addWidget(unavailable_, 0, Qt::AlignHCenter);
  centring->addWidget(mapping_, 0, Qt::AlignHCenter);
  centring->addStretch(1);
  unavailable_->setMaximumWidth(360);
  for (auto signal : {&StarMapState::snapshotChanged, &StarMapState::errorMessageChanged}) {
    connect(&state_, signal, this, &StarMapWorkspaceView::showPlaceholder);
  }
  // The signals report changes only, so the first look has to be set by hand.
  showPlaceholder();
  for (auto signal : {&StarMapState::snapshotChanged, &StarMapState::errorMessageChanged,
                      &StarMapState::showsLinesChanged, &StarMapState::showsLabelsChanged,
                      &StarMapState::selectedStarChanged, &StarMapState::selectedConstellationChanged,
                      &StarMapState::zoomChanged, &StarMapState::centerChanged}) {
    // The overload without arguments must be picked by name, as QWidget::update has several. A
    // drag or a pinch under way is not in the state and sends none of these signals, which is why
    // those handlers call update themselves.
    connect(&state_, signal, this, qOverload<>(&QWidget::update));
  }
}

void StarMapWorkspaceView::setColours(QColor ink, bool dark) {
  ink_ = ink;
  dark_ = dark;
  // The placeholder's symbol is a pixmap already rendered in the old ink, so it has to be made
  // anew with the colours.
  showPlaceholder();
  update();
}

void StarMapWorkspaceView::showPlaceholder() {
  // A snapshot wins over an error message: with a sky in hand both placeholders are hidden.
  // Without one, an error shows the failure and no error shows the spinner.
  const bool shown = !state_.snapshot() && state_.errorMessage();
  mapping_->setVisible(!state_.snapshot() && !state_.errorMessage());
  setLabelColor(mappingLabel_, withAlpha(ink_, 0.5));
  unavailable_->setVisible(shown);
  // Past this line errorMessage() is known to hold a value, which the dereference below needs.
  if (!shown) return;
  unavailableSymbol_->setPixmap(symbolIcon(QStringLiteral("sparkles"), withAlpha(ink_, 0.5), 32).pixmap(32, 32));
  unavailableMessage_->setText(*state_.errorMessage());
  // Set on the container, from which the title and the message inherit it.
  QPalette colours = unavailable_->palette();
  colours.setColor(QPalette::WindowText, withAlpha(ink_, 0.8));
  unavailable_->setPalette(colours);
}

void StarMapWorkspaceView::setRequest(const StarMapRequest& request) {
  // An equal request is dropped, so a caller may pass the current one repeatedly without
  // restarting the load.
  if (request_ == request) return;
  request_ = request;
  // A hidden view just keeps the request; showEvent loads it when the view appears.
  if (isVisible()) load();
}

void StarMapWorkspaceView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Each show loads, even if the request is unchanged, because hideEvent may have stopped the
  // previous load halfway.
  load();
}

void StarMapWorkspaceView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Unseen, the view waits for no sky: a load in flight leaves no trace.
  loading_.request_stop();
}

void StarMapWorkspaceView::load() {
  if (!request_) return;
  // The previous request's caller steps aside; its sky is dropped.
  loading_.request_stop();
  // A stop source that has been asked to stop stays that way, so each load needs a fresh one.
  // Reusing the old one would cancel the new load before it began.
  loading_ = std::stop_source();
  // The view may be destroyed while the load is awaited; the QPointer then turns null and the
  // update is skipped.
  QPointer<StarMapWorkspaceView> self(this);
  // Everything is passed as a parameter and nothing captured. Parameters are copied into the
  // coroutine's frame, while captures would live in this temporary lambda, which is gone at the
  // end of the statement, long before the await resumes. The task runs on although its handle is
  // dropped.
  [](QPointer<StarMapWorkspaceView> view, StarMapState* state, StarMapRequest request,
     std::stop_token stop) -> QCoro::Task<void> {
    auto loading = state->load(request, stop);
    co_await loading;
    if (view) view->update();
  }(self, &state_, *request_, loading_.get_token());
}

StarChartFrame StarMapWorkspaceView::frame() const {
  // The pinch under way is multiplied in and the product is clamped, so the picture never passes
  // the limits: a stored zoom of 2 pinched by 3 shows as 4, not 6.
  const double zoom = clampedZoom(state_.zoom() * magnification_);
  // The frame is made with an empty centre first, because its radius is needed to turn the drag
  // from pixels into chart units. At radius 172 and zoom 2, a drag of 34.4 pixels to the right
  // moves the centre by −0.1, so the sky follows the pointer.
  StarChartFrame f = starChartFrame(size(), zoom, {});
  // The live centre follows the pointer past the chart's edge; only the
  // centre stored when the drag ends is held to −1…1.
  f.centre = state_.center() - dragOffset_ / (f.radius * zoom);
  return f;
}

void StarMapWorkspaceView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Null until a first sky has arrived; the legend below is painted either way.
  const StarMapSnapshot* sky = state_.snapshot();
  // Without a sky the placeholder widgets show: the mapping spinner or the failure.
  if (sky) paintStarChart(painter, frame(), *sky, state_, ink_, dark_);
  // The legend, bottom left, over every state of the chart; it is drawn,
  // so it never takes the chart's clicks.
  QFont font = painter.font();
  font.setPixelSize(10);
  font.setWeight(QFont::Medium);
  const QStringList lines{astronomyText("LOOKING UP · EAST IS LEFT"), astronomyText("Center is overhead · Rim is the horizon"),
                          astronomyText("Drag to pan · Pinch to zoom · Click a star")};
  const QFontMetricsF metrics(font);
  // The lowest line goes first. Taking off the descent puts the bottom of its letters, not the
  // baseline, 18 pixels above the edge.
  double baseline = height() - 18 - metrics.descent();
  painter.setPen(withAlpha(ink_, 0.48));
  // Runs from the last line up to the first while the baseline climbs. The index is signed, as an
  // unsigned one could never fall below 0 and end the loop.
  for (qsizetype i = lines.size() - 1; i >= 0; --i) {
    QFont lineFont = font;
    if (i == 0) lineFont = withTracking(lineFont, 1.3);
    painter.setFont(lineFont);
    painter.drawText(QPointF(18, baseline), lines[i]);
    baseline -= metrics.height() + 6;
  }
}

void StarMapWorkspaceView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // A set pressAt_ means that a left press is being followed; moves and releases without it are
  // ignored.
  pressAt_ = event->position();
  dragged_ = false;
}

void StarMapWorkspaceView::mouseMoveEvent(QMouseEvent* event) {
  if (!pressAt_) return;
  const QPointF moved = event->position() - *pressAt_;
  // Under 3 pixels a move still counts as a click, so an unsteady hand can pick a star. Once past
  // that, dragged_ stays true, and coming back to the start does not make it a click again.
  if (!dragged_ && std::hypot(moved.x(), moved.y()) < 3) return;
  dragged_ = true;
  // The whole way from the press, not the step since the last move, so it replaces the old offset
  // instead of adding to it.
  dragOffset_ = moved;
  update();
}

void StarMapWorkspaceView::mouseReleaseEvent(QMouseEvent* event) {
  if (!pressAt_) return;
  if (dragged_) {
    // The frame must be read before the offset is cleared, since frame() works the offset into the
    // centre that is stored below. A centre dragged to 1.3 is stored as 1.0, and the chart settles
    // back to its edge.
    const StarChartFrame f = frame();
    dragOffset_ = {};
    // A drag that ends where it began changes no centre and sends no notice.
    update();
    state_.setCenter(clampedCentre(f.centre));
  } else if (const StarMapSnapshot* sky = state_.snapshot()) {
    // A click that hits no star leaves the selection as it was.
    if (auto id = starAtPoint(*sky, frame(), event->position())) {
      state_.setSelectedStar(id);
      // Star and constellation are alternatives; the other one is cleared so that just one item is
      // marked on the chart.
      state_.setSelectedConstellation(std::nullopt);
    }
  }
  pressAt_.reset();
}

// Qt sends this in place of the second press, so pressAt_ stays empty and the release that follows
// does nothing. The first click of the pair has already acted and may have selected a star.
void StarMapWorkspaceView::mouseDoubleClickEvent(QMouseEvent*) { state_.resetView(); }

void StarMapWorkspaceView::wheelEvent(QWheelEvent* event) {
  // The wheel zooms only with Ctrl held.
  if (!(event->modifiers() & Qt::ControlModifier)) return;
  // Clamped before it is stored, so turning on at the limit builds up no excess that would have to
  // be turned back.
  state_.setZoom(clampedZoom(state_.zoom() * wheelZoomFactor(event->angleDelta().y())));
}

bool StarMapWorkspaceView::event(QEvent* event) {
  std::optional<double> ended;
  // What is not part of a pinch goes to QWidget, which hands it on to the mouse, wheel, show and
  // paint handlers above.
  if (!followPinch(event, magnification_, ended)) return QWidget::event(event);
  // While the fingers move, only magnification_ changes and frame() shows it. The zoom is stored
  // once, when the pinch reports its final factor.
  if (ended) state_.setZoom(clampedZoom(state_.zoom() * *ended));
  update();
  return true;
}

QString starMapSkyCondition(double sunAltitude) {
  // A Sun at exactly 0° already counts as twilight, and at exactly −18°, the end of astronomical
  // twilight, as night.
  if (sunAltitude > 0) return astronomyText("Daylight · stars shown for reference");
  if (sunAltitude > -18) return astronomyText("Twilight · faint stars may be hidden");
  return astronomyText("Night sky · clear-horizon chart");
}

QString starMapSkySymbol(double sunAltitude) {
  // The symbol turns at −6°, the end of civil twilight, and so before the text does: at −10° the
  // moon stands beside the twilight line.
  return sunAltitude > -6 ? QStringLiteral("sun.max") : QStringLiteral("moon.stars");
}

QString starMapCoordinatesText(double latitude, double longitude) {
  // The sign becomes a letter: −33.87 and 151.21 read "33.87° S · 151.21° E". Zero counts as north
  // and east.
  return QString::asprintf("%.2f\u00B0 %s \u00B7 %.2f\u00B0 %s", std::abs(latitude), latitude < 0 ? "S" : "N",
                           std::abs(longitude), longitude < 0 ? "W" : "E");
}

namespace {

// System-font texts at the inspector's fixed sizes (not the app's scale).
QFont inspectorFont(double size, QFont::Weight weight = QFont::Normal, bool monospaced = false) {
  QFont font = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
  // Qt takes whole pixels here, so a fractional size is rounded to the nearest, not cut off.
  font.setPixelSize(static_cast<int>(std::lround(size)));
  font.setWeight(weight);
  return font;
}

}  // namespace

void setAtlasFieldColours(QWidget& field, const QColor& ink) {
  // The ink tells which desktop the field stands on: light ink means a dark one, so the field gets
  // a dark ground, and dark ink a white one.
  const bool lightInk = ink.lightnessF() > 0.5;
  QPalette colours = field.palette();
  const QColor ground = lightInk ? QColor::fromRgbF(0.16, 0.16, 0.16) : QColor(Qt::white);
  colours.setColor(QPalette::Base, ground);
  // A date field's steppers stand on the same ground.
  colours.setColor(QPalette::Button, ground);
  colours.setColor(QPalette::Text, withAlpha(ink, 0.9));
  colours.setColor(QPalette::ButtonText, withAlpha(ink, 0.9));
  colours.setColor(QPalette::PlaceholderText, withAlpha(ink, 0.45));
  // Setting a palette sends change events and repaints, and render comes through here at each
  // keystroke of the search, so an equal palette is left alone.
  if (colours != field.palette()) field.setPalette(colours);
}

namespace {

// Covers the roles that labels, buttons and fields draw their text with. Child widgets inherit the
// colour unless they have been given one of their own.
void setTextInk(QWidget* widget, const QColor& colour) {
  QPalette colours = widget->palette();
  colours.setColor(QPalette::WindowText, colour);
  colours.setColor(QPalette::ButtonText, colour);
  colours.setColor(QPalette::Text, colour);
  widget->setPalette(colours);
}

QLabel* inspectorLabel(const QString& text, const QFont& font, const QString& name, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // Plain text, so that a name containing markup characters shows as written.
  label->setTextFormat(Qt::PlainText);
  label->setFont(font);
  if (!name.isEmpty()) label->setObjectName(name);
  return label;
}

}  // namespace

StarMapInspector::StarMapInspector(StarMapState& state, QWidget* parent) : QWidget(parent), state_(state) {
  setObjectName(QStringLiteral("starMapInspector"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(18, 18, 18, 18);
  layout->setSpacing(14);
  heading_ = inspectorLabel(astronomyText("YOUR SKY"), inspectorFont(10, QFont::Bold), QString(), this);
  QFont headingFont = heading_->font();
  headingFont = withTracking(headingFont, 1.8);
  heading_->setFont(headingFont);

  auto* placeBlock = new QVBoxLayout;
  placeBlock->setSpacing(5);
  place_ = inspectorLabel(QString(), inspectorFont(15, QFont::Light), QStringLiteral("starMapPlace"), this);
  place_->setWordWrap(true);
  // At most two lines.
  place_->setMaximumHeight(2 * QFontMetrics(place_->font()).lineSpacing());
  coordinates_ = inspectorLabel(QString(), inspectorFont(10, QFont::Normal, true), QStringLiteral("starMapCoordinates"), this);
  source_ = inspectorLabel(astronomyText("Uses your Weather location"), inspectorFont(10), QString(), this);
  placeBlock->addWidget(place_);
  placeBlock->addWidget(coordinates_);
  placeBlock->addWidget(source_);

  // A widget and not a bare layout, so that render can hide symbol and text together through
  // sky_'s parent.
  auto* skyRow = new QWidget(this);
  auto* skyLine = new QHBoxLayout(skyRow);
  skyLine->setContentsMargins(0, 0, 0, 0);
  skyLine->setSpacing(5);
  skySymbol_ = new QLabel(skyRow);
  skySymbol_->setObjectName(QStringLiteral("starMapSkySymbol"));
  // The condition reads as its text; the symbol only shows it.
  hideNewWidgetFromAccessibility(*skySymbol_);
  sky_ = inspectorLabel(QString(), inspectorFont(10), QStringLiteral("starMapSkyCondition"), skyRow);
  sky_->setWordWrap(true);
  skyLine->addWidget(skySymbol_, 0, Qt::AlignTop);
  skyLine->addWidget(sky_, 1);

  auto* switches = new QHBoxLayout;
  auto* lines = lines_ = new QCheckBox(astronomyText("Lines"), this);
  auto* names = labels_ = new QCheckBox(astronomyText("Labels"), this);
  for (QCheckBox* box : {lines, names}) box->setFont(inspectorFont(11));
  // Set before the signals are connected, so filling in the first values writes nothing back to
  // the state.
  lines->setChecked(state_.showsLines());
  names->setChecked(state_.showsLabels());
  connect(lines, &QCheckBox::toggled, this, [this](bool on) { state_.setShowsLines(on); });
  connect(names, &QCheckBox::toggled, this, [this](bool on) { state_.setShowsLabels(on); });
  // The box and the state follow each other without a loop, because setChecked with the value a
  // box already has emits no toggled.
  connect(&state_, &StarMapState::showsLinesChanged, lines, [this, lines] { lines->setChecked(state_.showsLines()); });
  connect(&state_, &StarMapState::showsLabelsChanged, names, [this, names] { names->setChecked(state_.showsLabels()); });
  switches->addWidget(lines);
  switches->addWidget(names);
  switches->addStretch(1);

  auto* zoomRow = new QHBoxLayout;
  // Plain hover buttons: title and symbol take the hover colour under the
  // pointer, as the result rows do.
  zoomOut_ = new HoverButton(QString(), this);
  zoomOut_->setObjectName(QStringLiteral("starMapZoomOut"));
  zoomOut_->setAccessibleName(astronomyText("Zoom Out"));
  zoomOut_->setLeadingSymbol(QStringLiteral("minus.magnifyingglass"));
  zoomIn_ = new HoverButton(QString(), this);
  zoomIn_->setObjectName(QStringLiteral("starMapZoomIn"));
  zoomIn_->setAccessibleName(astronomyText("Zoom In"));
  zoomIn_->setLeadingSymbol(QStringLiteral("plus.magnifyingglass"));
  reset_ = new HoverButton(astronomyText("Reset View"), this);
  reset_->setObjectName(QStringLiteral("starMapResetView"));
  for (HoverButton* button : {zoomOut_, zoomIn_, reset_}) {
    button->setFont(inspectorFont(11));
    button->setSymbolSize(14);
    button->setContentPadding(4, 3);
    button->setCursor(Qt::PointingHandCursor);
  }
  // The chart's accessibility actions use the same steps.
  connect(zoomOut_, &QAbstractButton::clicked, this, [this] { state_.setZoom(std::max(1.0, state_.zoom() / 1.3)); });
  // Steps multiply by 1.3 and stop at the limit: 1, 1.3, 1.69, 2.2, 2.86, 3.71, 4. Going out from
  // 4 gives 3.08, so the way back does not meet the same values.
  connect(zoomIn_, &QAbstractButton::clicked, this, [this] { state_.setZoom(std::min(4.0, state_.zoom() * 1.3)); });
  connect(reset_, &QAbstractButton::clicked, this, [this] { state_.resetView(); });
  zoomRow->addWidget(zoomOut_);
  zoomRow->addWidget(zoomIn_);
  zoomRow->addStretch(1);
  zoomRow->addWidget(reset_);

  // A one-pixel rule; its colour comes from the style sheet that render sets.
  divider_ = new QWidget(this);
  divider_->setFixedHeight(1);
  divider_->setAttribute(Qt::WA_StyledBackground);

  // The detail block: a star's name, position and brightness, a
  // constellation's name and visibility, or the prompt.
  auto* detail = new QVBoxLayout;
  detail->setSpacing(6);
  selectionTitle_ = inspectorLabel(QString(), inspectorFont(18, QFont::Light), QStringLiteral("starMapSelectionTitle"), this);
  selectionTitle_->setWordWrap(true);
  selectionPosition_ =
      inspectorLabel(QString(), inspectorFont(10, QFont::Normal, true), QStringLiteral("starMapSelectionPosition"), this);
  selection_ = inspectorLabel(QString(), inspectorFont(10), QStringLiteral("starMapSelection"), this);
  selection_->setWordWrap(true);
  detail->addWidget(selectionTitle_);
  detail->addWidget(selectionPosition_);
  detail->addWidget(selection_);

  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("starMapSearch"));
  search_->setFont(inspectorFont(11));
  search_->setPlaceholderText(astronomyText("Find a star or constellation"));
  search_->setAccessibleName(astronomyText("Find a star or constellation"));
  // Filled before textChanged is connected, so a query left from earlier is not sent back to the
  // state.
  search_->setText(state_.query());
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { state_.setQuery(text); });
  // A query set elsewhere (the assistant's search) shows in the field,
  // without the field's own change echoing it back.
  connect(&state_, &StarMapState::queryChanged, search_, [this] {
    // When the change came from typing here, the texts are already equal. Setting the text again
    // would throw the cursor to the end in the middle of a word.
    if (search_->text() == state_.query()) return;
    const QSignalBlocker quiet(search_);
    search_->setText(state_.query());
  });
  list_ = new QScrollArea(this);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setWidgetResizable(true);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* resultsBox = new QWidget(list_);
  results_ = new QVBoxLayout(resultsBox);
  results_->setContentsMargins(0, 0, 0, 0);
  results_->setSpacing(3);
  list_->setWidget(resultsBox);
  // After setWidget, which turns the content's fill on: the panel shows through.
  makeSeeThrough(*list_);
  footnote_ = inspectorLabel(astronomyText("Geometric sky · clear horizon") + u'\n' +
                                 astronomyText("Star brightness is relative. Weather, daylight and light pollution "
                                               "affect visibility."),
                             inspectorFont(9), QStringLiteral("starMapFootnote"), this);
  footnote_->setWordWrap(true);

  layout->addWidget(heading_);
  layout->addLayout(placeBlock);
  layout->addWidget(skyRow);
  layout->addLayout(switches);
  layout->addLayout(zoomRow);
  layout->addWidget(divider_);
  layout->addLayout(detail);
  layout->addWidget(search_);
  layout->addWidget(list_, 1);
  layout->addWidget(footnote_);
  // Zoom, centre and the two switches are left out on purpose of cost: render rebuilds the whole
  // result list, and it shows none of them.
  for (auto signal : {&StarMapState::snapshotChanged, &StarMapState::selectedStarChanged,
                      &StarMapState::selectedConstellationChanged, &StarMapState::queryChanged}) {
    connect(&state_, signal, this, &StarMapInspector::render);
  }
  render();
}

void StarMapInspector::setPlace(const QString& name, double latitude, double longitude) {
  // Changes just the words in the panel; the chart's own sky follows from the request given to the
  // view.
  placeName_ = name;
  latitude_ = latitude;
  longitude_ = longitude;
  render();
}

void StarMapInspector::setInk(QColor ink) {
  ink_ = ink;
  render();
}

void StarMapInspector::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(withAlpha(ink_, 0.08), 0.7));
  painter.setBrush(withAlpha(ink_, 0.025));
  // The inset is half the 0.7 pen, so the whole width of the border falls inside the widget and is
  // not clipped.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.35, 0.35, -0.35, -0.35), 18, 18);
}

// Brings the whole panel in line with the ink, the place and the state: colours first, then place
// and sky, the selected item, and last the result rows. It keeps nothing from its previous run, so
// any change may simply call it.
void StarMapInspector::render() {
  setTextInk(this, withAlpha(ink_, 0.85));
  for (QLabel* label : {coordinates_, source_}) setTextInk(label, withAlpha(ink_, 0.45));
  setTextInk(sky_, withAlpha(ink_, 0.65));
  setTextInk(footnote_, withAlpha(ink_, 0.4));
  // The switches' boxes in the standard look of the desktop they stand on.
  for (QCheckBox* box : {lines_, labels_}) takeDesktopControlsLook(*box, ink_.lightnessF() > 0.5);
  // HexArgb keeps the alpha in the colour's name; the default format drops it and the faint rule
  // would come out solid.
  divider_->setStyleSheet(QStringLiteral("background: %1;").arg(withAlpha(ink_, 0.08).name(QColor::HexArgb)));
  for (HoverButton* button : {zoomOut_, zoomIn_, reset_}) {
    button->setLightInk(ink_.lightnessF() > 0.5);
    button->setTitleColor(withAlpha(ink_, 0.85));
  }
  // The panel's text colour is the ink; the field keeps a ground it reads on.
  setAtlasFieldColours(*search_, ink_);
  // The list's bar in the ink of the panel, as the desktop's other lists have theirs.
  makeThinScrollBar(*list_->verticalScrollBar(), withAlpha(ink_, 0.25), 6, 24);
  place_->setText(placeName_);
  coordinates_->setText(starMapCoordinatesText(latitude_, longitude_));
  const StarMapSnapshot* sky = state_.snapshot();
  // Hides the whole row, symbol included, while there is no sky to describe.
  sky_->parentWidget()->setVisible(sky != nullptr);
  if (sky) {
    sky_->setText(starMapSkyCondition(sky->sunAltitude));
    const QString symbol = starMapSkySymbol(sky->sunAltitude);
    skySymbol_->setPixmap(symbolIcon(symbol, withAlpha(ink_, 0.65), 12).pixmap(12, 12));
  }
  // Exactly 0° counts as above, in line with the chart, which leaves out only altitudes below 0.
  const auto horizon = [](double altitude) {
    return altitude < 0 ? astronomyText("Below horizon") : astronomyText("Above horizon");
  };
  // An empty title or position hides its label, so no gap is left in the block; the line beneath
  // is always shown.
  const auto showDetail = [this](const QString& title, const QString& position, const QString& line, double size) {
    selectionTitle_->setText(title);
    selectionTitle_->setVisible(!title.isEmpty());
    selectionPosition_->setText(position);
    selectionPosition_->setVisible(!position.isEmpty());
    selection_->setText(line);
    selection_->setFont(inspectorFont(size));
    setTextInk(selection_, withAlpha(ink_, 0.5));
  };
  // These point into the snapshot and are used only within this call. A selected item that the sky
  // does not contain leaves them null and falls through to the prompt.
  const SkyStar* star = nullptr;
  const SkyConstellation* figure = nullptr;
  if (sky && state_.selectedStar()) {
    const auto found = std::find_if(sky->stars.begin(), sky->stars.end(),
                                    [&](const SkyStar& s) { return s.catalog.id == *state_.selectedStar(); });
    if (found != sky->stars.end()) star = &*found;
  }
  // A star takes precedence; the constellation is looked up only when no star was found.
  if (!star && sky && state_.selectedConstellation()) {
    const auto found = std::find_if(sky->constellations.begin(), sky->constellations.end(), [&](const auto& c) {
      return c.catalog.id == *state_.selectedConstellation();
    });
    if (found != sky->constellations.end()) figure = &*found;
  }
  if (star) {
    // The altitude always carries its sign and the azimuth is padded to three digits before the
    // point: 45.3 and 7.5 read "ALT +45.3°   AZ 007.5°", so the figures hold their width.
    showDetail(displayName(star->catalog),
               QString::asprintf("ALT %+.1f\u00B0   AZ %05.1f\u00B0", star->position.altitude, star->position.azimuth),
               QString::asprintf("Magnitude %.2f \u00B7 ", star->catalog.magnitude) + horizon(star->position.altitude),
               10);
  } else if (figure) {
    // A figure without paths has no line to draw, and the panel words that as being below the
    // horizon.
    showDetail(figure->catalog.name, QString(),
               figure->paths.empty() ? astronomyText("Below the horizon. Try another observing time.")
                                     : astronomyText("Visible lines are highlighted on the chart."),
               10);
  } else {
    showDetail(QString(), QString(), astronomyText("Choose a constellation or click a star to explore."), 11);
  }

  // The list is made again only when the sky, the selection or the query
  // changes; a row's own click is one such change, so the old rows leave
  // the list at once and are deleted after the click has returned.
  while (QLayoutItem* item = results_->takeAt(0)) {
    // The stretch at the end of the list is an item without a widget. takeAt hands over the item
    // itself, so it is deleted here, apart from the row.
    if (QWidget* row = item->widget()) {
      row->hide();
      row->setParent(nullptr);
      row->deleteLater();
    }
    delete item;
  }
  if (!sky) return;
  // The query as typed: it is not trimmed.
  const QString query = state_.query();
  // The subtitle is not drawn in the row: it serves as tooltip, as part of the accessible name,
  // and decides how bright the dot is.
  const auto addRow = [&](const QString& title, const QString& subtitle, bool selected, std::function<void()> choose) {
    // A hover button: its title rests at ink 0.85 and turns to the full ink
    // under the pointer.
    auto* row = new HoverButton(title, results_->parentWidget());
    row->setObjectName(QStringLiteral("starMapResult"));
    row->setCheckable(true);
    row->setChecked(selected);
    row->setToolTip(subtitle);
    row->setAccessibleName(title + QStringLiteral(", ") + subtitle);
    row->setFont(inspectorFont(11, selected ? QFont::DemiBold : QFont::Normal));
    row->setContentPadding(9, 8);
    row->setLightInk(ink_.lightnessF() > 0.5);
    row->setTitleColor(withAlpha(ink_, 0.85));
    if (selected) row->setGround(withAlpha(ink_, 0.08), 7);
    // Title, space, and the dot at the trailing edge.
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(9, 0, 9, 0);
    line->addStretch(1);
    // The dot: bright for what stands above the horizon.
    auto* dot = new QWidget(row);
    dot->setFixedSize(4, 4);
    dot->setAttribute(Qt::WA_StyledBackground);
    // Without this the dot would catch the pointer, and a click on it would miss the row.
    dot->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The brightness hangs on the wording: the subtitle is compared with the same translated text
    // that the callers pass, so both have to change together.
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;")
                           .arg(withAlpha(ink_, subtitle == astronomyText("Above horizon") ? 0.55 : 0.15)
                                    .name(QColor::HexArgb)));
    line->addWidget(dot, 0, Qt::AlignVCenter);
    connect(row, &QAbstractButton::clicked, this, std::move(choose));
    results_->addWidget(row);
  };
  int rows = 0;
  for (const SkyConstellation& figure : sky->constellations) {
    // With no query the list holds the figures that have lines to show; a typed one searches them
    // all, including those below the horizon.
    const bool listed = query.isEmpty() ? !figure.paths.empty() : figure.catalog.name.contains(query, Qt::CaseInsensitive);
    if (!listed) continue;
    // Copied, because the click comes long after this pass, when the snapshot may have been
    // replaced.
    const QString id = figure.catalog.id;
    addRow(figure.catalog.name, figure.paths.empty() ? astronomyText("Below horizon") : astronomyText("Above horizon"),
           state_.selectedConstellation() == id, [this, id] {
             state_.setSelectedConstellation(id);
             // The star has to go, since a selected star takes precedence in the detail block and
             // would hide the constellation just chosen.
             state_.setSelectedStar(std::nullopt);
             state_.resetView();
           });
    ++rows;
  }
  // Stars are listed only for a typed query.
  if (!query.isEmpty()) {
    int stars = 0;
    for (const SkyStar& star : sky->stars) {
      // At most 30 stars, the first matches in snapshot order; constellations are not limited. The
      // test comes before the name is compared, so a full list ends the search at once.
      if (stars == 30) break;
      if (!displayName(star.catalog).contains(query, Qt::CaseInsensitive)) continue;
      // The click handler keeps a copy of the whole star, not a reference into a snapshot that may
      // be gone by then.
      const SkyStar chosen = star;
      addRow(displayName(star.catalog), horizon(star.position.altitude), state_.selectedStar() == star.catalog.id,
             [this, chosen] { state_.select(chosen); });
      ++stars;
    }
    rows += stars;
    // Reached only with a query, so an empty list without one stays blank and does not claim that
    // a search failed.
    if (rows == 0) {
      auto* none = inspectorLabel(astronomyText("No matching stars or constellations"), inspectorFont(11),
                                  QStringLiteral("starMapNoMatch"), results_->parentWidget());
      setTextInk(none, withAlpha(ink_, 0.5));
      none->setContentsMargins(0, 12, 0, 12);
      results_->addWidget(none);
    }
  }
  // Takes up the spare height, so that a few rows stay at the top instead of spreading over the
  // list.
  results_->addStretch(1);
}

}  // namespace Orvanta
