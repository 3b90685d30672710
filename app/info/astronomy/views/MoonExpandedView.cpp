/*
 * Draws a scrolling page of moon data and offers its painted texts to assistive technology. One
 * routine, compose, does the layout: without a painter it only measures, with one it also draws,
 * so both passes place things alike. Model signals, painting and a reader's question after a
 * resize or font change all lead to it. Along the way it fills read_, the list of texts with their
 * places, which the accessibility classes look up by index, and it sets the canvas's minimum
 * height, which gives the surrounding scroll area its range.
 */
#include "app/info/astronomy/views/MoonExpandedView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/info/astronomy/views/AstronomyMaterial.h"
#include "app/info/astronomy/views/AstronomyViewText.h"
#include "app/info/astronomy/views/MoonDashboardView.h"
#include "app/info/astronomy/views/MoonPhaseGraphic.h"
#include "app/kit/controls/SeeThroughScrollArea.h"
#include "app/kit/windows/AppScenes.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/model/AppModel.h"
#include "core/PlanetaryMath.h"

namespace Orvanta {

namespace {

// Fixed forms, whatever the user's locale.
QString fixed(const char* format, double value) { return QString::asprintf(format, value); }

constexpr double heroMaterialOpacity = 0.52;
constexpr double moonFigureSmallestScale = 0.75;


}  // namespace

QString rightAscensionText(double hours) {
  // Rounds to whole minutes first and wraps afterwards, so a value just under 24 hours cannot read
  // "24h 00m": 23.995 hours rounds to 1440 minutes, which wraps to "00h 00m". Adding 1440 before
  // the second remainder brings negative input into range, as -0.5 hours gives 1410 minutes, "23h
  // 30m".
  long long minutes = std::llround(hours * 60);
  minutes = ((minutes % 1440) + 1440) % 1440;
  return QString::asprintf("%02lldh %02lldm", minutes / 60, minutes % 60);
}

// Illumination is a fraction and the direction comes from the phase fraction, not from the
// illumination. A waxing moon at 0.134 reads "13.4% illuminated · Waxing" with a decimal point as
// the locale writes it; whatever is not waning reads as waxing.
QString moonHeroIlluminationText(const KestrelwoodCore::LunarSnapshot& s) {
  const bool waning = KestrelwoodCore::lunarDirection(s.phaseFraction) == KestrelwoodCore::LunarDirection::waning;
  return astronomyText("%1% illuminated · %2")
      .arg(QLocale().toString(s.illumination * 100, 'f', 1), waning ? astronomyText("Waning") : astronomyText("Waxing"));
}

// A whole number in the user's digits without grouping, as "%.0f" writes it.
static QString ungroupedWhole(double value) {
  // The option is added to those the locale already has, so its other number options stay. 384400
  // comes out as "384400" and not "384,400".
  QLocale locale;
  locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
  return locale.toString(value, 'f', 0);
}

// The order here is the order in the grid and in the spoken description. Altitude, declination and
// ecliptic latitude carry an explicit plus or minus since they run both ways from zero. compose
// reserves room for exactly two rows of four.
std::vector<MoonFigure> moonWorkspaceFigures(const KestrelwoodCore::LunarSnapshot& s) {
  return {{astronomyText("LUNAR AGE"), fixed("%.2f d", s.ageDays)},
          {astronomyText("DISTANCE"), astronomyText("%1 km").arg(ungroupedWhole(s.distanceKilometers))},
          {astronomyText("ALTITUDE"), fixed("%+.2f\u00B0", s.altitudeDegrees)},
          {astronomyText("AZIMUTH"), fixed("%.2f\u00B0", s.azimuthDegrees)},
          {astronomyText("RIGHT ASCENSION"), rightAscensionText(s.rightAscensionHours)},
          {astronomyText("DECLINATION"), fixed("%+.2f\u00B0", s.declinationDegrees)},
          {astronomyText("ECLIPTIC LONG."), fixed("%.2f\u00B0", s.eclipticLongitudeDegrees)},
          {astronomyText("ECLIPTIC LAT."), fixed("%+.2f\u00B0", s.eclipticLatitudeDegrees)}};
}

// The drawn content, as tall as its sections; the view scrolls it. Each
// paint lays the sections out afresh from the current text size, top to
// bottom, and keeps what it wrote for assistive technology.
class MoonExpandedCanvas final : public QWidget {
 public:
  // A text as drawn: where it stands and what a reader hears.
  struct Read {
    // In the canvas's own coordinates; readers get it mapped to the screen.
    QRectF rect;
    QString text;
  };

  MoonExpandedCanvas(AppModel& model, QWidget* parent);

  // The texts in reading order, laid out for the current state: a refresh
  // and each paint lay them out, a new width or font asks for it again.
  const std::vector<Read>& readTexts() {
    // The reference stays good for the list until the next compose, which clears and refills it,
    // so callers use it at once and do not keep it.
    if (stale_) compose(nullptr);
    return read_;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    compose(&painter);
  }
  // Only marks the layout as old: the next paint or reader's question does the work. The content's
  // height follows from the fonts and the presence of a horizon event, not from the width, so the
  // minimum height can wait.
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    stale_ = true;
  }
  void changeEvent(QEvent* event) override {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) stale_ = true;
  }

 private:
  // The measuring pass comes at once, so the texts and the height are current even while the
  // canvas is hidden and gets no paint; update then asks for the drawing.
  void refresh() {
    compose(nullptr);
    update();
  }
  // Lays out and, with a painter, draws; returns nothing but keeps the
  // texts and sets the canvas's height to the content's.
  void compose(QPainter* painter);

  // Must outlive the canvas, which holds only a reference.
  AppModel& model_;
  std::vector<Read> read_;
  bool stale_ = true;
};

namespace {

// Gaps, padding and the picture's side are fixed; only the text grows with the text size.
constexpr double sectionSpacing = 22;
constexpr double heroPadding = 22;
constexpr double heroGraphicSide = 118;

// A text style: points (times the text size), weight, tracking.
struct TextStyle {
  double points;
  QFont::Weight weight;
  double tracking = 0;
};

// Measures, draws and records text for one compose pass. With a null painter the drawing calls are
// skipped but the sizes and the records are the same. It appends to the canvas's list by
// reference, so it must not live longer than that list, and the order of the calls is the order a
// reader hears.
class TextDrawing {
 public:
  TextDrawing(QPainter* painter, QFont base, double scale, std::vector<MoonExpandedCanvas::Read>& read)
      : painter_(painter), base_(std::move(base)), scale_(scale), read_(read) {}

  // A style's size at the text size, in layout points (one to a pixel).
  double size(const TextStyle& style) const { return style.points * scale_; }
  // The text size is applied here: 11 points at a scale of 1.5 become 16.5. The function below
  // takes a size with the scale already in it, which lets drawFitted step down from the full size.
  QFont font(const TextStyle& style) const { return sized(style, size(style)); }
  QFont sized(const TextStyle& style, double points) const {
    QFont font = base_;
    setLayoutPointSize(font, points);
    font.setWeight(style.weight);
    return withTracking(font, style.tracking);
  }
  double height(const TextStyle& style) const { return QFontMetricsF(font(style)).height(); }
  double width(const TextStyle& style, const QString& text) const {
    return QFontMetricsF(font(style)).horizontalAdvance(text);
  }
  // One line with its top-left at `at`, cut with "…" past `room`; returns
  // the width drawn. `spoken` empty: the text is read as shown.
  double draw(QPointF at, const QString& text, const TextStyle& style, const QColor& colour, double room = 1e6,
              bool spoken = true) {
    const QFont f = font(style);
    const QFontMetricsF metrics(f);
    const QString shown = metrics.horizontalAdvance(text) > room ? metrics.elidedText(text, Qt::ElideRight, room) : text;
    // The box is capped at the room, as even the cut text may be wider than a very small room.
    const QRectF box(at, QSizeF(std::min(room, metrics.horizontalAdvance(shown)), metrics.height()));
    if (painter_) {
      painter_->setFont(f);
      painter_->setPen(colour);
      // drawText with a point places the baseline, so the ascent is added to turn the top edge
      // into one.
      painter_->drawText(QPointF(at.x(), at.y() + metrics.ascent()), shown);
    }
    // The record keeps the uncut text, so a reader hears the words that "…" hides on screen. With
    // `spoken` false the text is drawn but not recorded, for marks that say nothing alone or are
    // read as part of another text.
    if (spoken) read_.push_back({box, text});
    return box.width();
  }
  // Right-aligned at `right`.
  void drawTrailing(double right, double top, const QString& text, const TextStyle& style, const QColor& colour) {
    // Passes no room, so a long text grows to the left uncut; the caller has to leave space for
    // it.
    draw({right - width(style, text), top}, text, style, colour);
  }
  // One line in `room`: the size shrinks to no less than 0.75 of itself,
  // and what still does not fit is cut with "…".
  void drawFitted(QPointF at, double room, const QString& text, const TextStyle& style, const QColor& colour,
                  const QString& spoken) {
    const double full = size(style);
    // The size falls in half-point steps and stops before passing this limit. For 11 points at
    // scale 1 the limit is 8.25, so the steps end at 8.5, since 8 would be below it.
    const double smallest = full * moonFigureSmallestScale;
    double points = full;
    QFont f = font(style);
    while (points - 0.5 >= smallest && QFontMetricsF(f).horizontalAdvance(text) > room) f = sized(style, points -= 0.5);
    const QFontMetricsF metrics(f);
    // Shrunk text sits on the baseline the full size would have.
    const double baseline = at.y() + QFontMetricsF(font(style)).ascent();
    if (painter_) {
      painter_->setFont(f);
      painter_->setPen(colour);
      painter_->drawText(QPointF(at.x(), baseline), metrics.elidedText(text, Qt::ElideRight, room));
    }
    // Records the whole room at the full-size height, however far the text shrank, and the
    // caller's wording in place of the drawn text.
    read_.push_back({QRectF(at, QSizeF(room, height(style))), spoken});
  }
  // A label: the symbol as tall as the text, then the text.
  void drawSymbolLabel(QPointF at, const QString& symbol, const QString& text, const TextStyle& style,
                       const QColor& colour, double room = 1e6) {
    // At 9 points and scale 1 the symbol is 9 wide and the gap is 3, so the text starts 12 to the
    // right and has 12 less room. Only the text is recorded; the symbol is not read.
    const double side = std::round(size(style));
    const double gap = std::round(side * 0.35);
    const double line = height(style);
    if (painter_) {
      drawSymbol(*painter_, symbol, QRectF(at.x(), at.y() + (line - side) / 2, side, side), colour, style.weight);
    }
    draw({at.x() + side + gap, at.y()}, text, style, colour, room - side - gap);
  }

 private:
  QPainter* painter_;
  QFont base_;
  double scale_;
  std::vector<MoonExpandedCanvas::Read>& read_;
};

// A reader walks the painted texts one by one, in the order they are drawn.
class MoonCanvasTextAccessible final : public QAccessibleInterface {
 public:
  // Stands for a position in the canvas's list, not for a certain text, so it follows whatever
  // compose puts there. The canvas pointer turns null when the canvas is destroyed, which is why
  // the methods test it first.
  MoonCanvasTextAccessible(MoonExpandedCanvas* canvas, int index) : canvas_(canvas), index_(index) {}

  bool isValid() const override { return canvas_ != nullptr; }
  // A painted text has no QObject behind it, so this interface is known to Qt only through the
  // registration in MoonCanvasAccessible::child.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return canvas_ ? canvas_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(canvas_.data()); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text kind) const override {
    if (kind != QAccessible::Name || !canvas_) return {};
    const auto& read = canvas_->readTexts();
    // The list can get shorter while a reader still holds this interface, so the index is checked
    // each time and a position past the end reads as empty.
    return index_ < static_cast<int>(read.size()) ? read[static_cast<std::size_t>(index_)].text : QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!canvas_) return {};
    const auto& read = canvas_->readTexts();
    if (index_ >= static_cast<int>(read.size())) return {};
    const QRect box = read[static_cast<std::size_t>(index_)].rect.toAlignedRect();
    return QRect(canvas_->mapToGlobal(box.topLeft()), box.size());
  }
  QAccessible::Role role() const override { return QAccessible::StaticText; }
  QAccessible::State state() const override {
    QAccessible::State state;
    state.invisible = !canvas_ || !canvas_->isVisible();
    state.readOnly = true;
    return state;
  }

 private:
  QPointer<MoonExpandedCanvas> canvas_;
  int index_;
};

// Presents the canvas as a group with one child for each recorded text. Children are made when
// first asked for and kept for reuse, so the kept ones can outnumber the texts: without a horizon
// event the list has 28 entries instead of 29, and the last child then lies out of range until the
// event returns.
class MoonCanvasAccessible final : public QAccessibleWidget {
 public:
  explicit MoonCanvasAccessible(MoonExpandedCanvas* canvas) : QAccessibleWidget(canvas, QAccessible::Grouping) {}
  ~MoonCanvasAccessible() override {
    // The registered children belong to Qt's accessibility cache, so they are removed through it
    // by id and not with delete.
    for (QAccessibleInterface* made : texts_) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
  }

  int childCount() const override { return static_cast<int>(canvas()->readTexts().size()); }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    // Fills all places up to the index, so a child's position in texts_ equals the index it was
    // made with. Asking for child 5 first makes children 0 to 5.
    while (static_cast<int>(texts_.size()) <= index) {
      texts_.push_back(new MoonCanvasTextAccessible(canvas(), static_cast<int>(texts_.size())));
      QAccessible::registerAccessibleInterface(texts_.back());
    }
    return texts_[static_cast<std::size_t>(index)];
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const auto found = std::find(texts_.begin(), texts_.end(), child);
    const int index = found == texts_.end() ? -1 : static_cast<int>(found - texts_.begin());
    // A child kept from a longer list is reported as not found, in step with childCount; an
    // unknown child is -1 already and passes through.
    return index < childCount() ? index : -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const auto& read = canvas()->readTexts();
    // Readers ask in screen coordinates, while the recorded boxes are in the canvas's own.
    const QPoint at = canvas()->mapFromGlobal(QPoint(x, y));
    for (std::size_t i = 0; i < read.size(); ++i) {
      if (read[i].rect.contains(at)) return child(static_cast<int>(i));
    }
    return nullptr;
  }

 private:
  // The cast holds because moonCanvasAccessible creates this class only for a MoonExpandedCanvas.
  MoonExpandedCanvas* canvas() const { return static_cast<MoonExpandedCanvas*>(widget()); }

  // Texts are kept by place: each reads the text drawn there now.
  mutable std::vector<QAccessibleInterface*> texts_;
};

// Qt offers each object to the factory under its class names. The canvas declares no Q_OBJECT, so
// its meta-object name is "QWidget", the same as a plain widget's; the dynamic cast tells it
// apart. Returning null leaves other objects to Qt's remaining factories.
QAccessibleInterface* moonCanvasAccessible(const QString& className, QObject* object) {
  auto* canvas = dynamic_cast<MoonExpandedCanvas*>(object);
  if (!canvas || className != QLatin1String("QWidget")) return nullptr;
  return new MoonCanvasAccessible(canvas);
}

}  // namespace

MoonExpandedCanvas::MoonExpandedCanvas(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  // A function-local static, so the factory is installed once, with the first canvas, however many
  // are made.
  [[maybe_unused]] static const bool installed = (QAccessible::installFactory(moonCanvasAccessible), true);
  setObjectName(QStringLiteral("moonExpandedCanvas"));
  setMinimumWidth(520);
  // These cover the model values compose reads. A further value used there needs its change signal
  // here, or the page and the spoken texts stay old until something else triggers a layout.
  for (auto signal : {&AppModel::nowChanged, &AppModel::weatherLatitudeChanged, &AppModel::weatherLongitudeChanged,
                      &AppModel::weatherTimeZoneIdentifierChanged, &AppModel::weatherLocationNameChanged,
                      &AppModel::usesDarkDesktopAppearanceChanged, &AppModel::appFontSizeChanged}) {
    connect(&model_, signal, this, &MoonExpandedCanvas::refresh);
  }
  // Sets the minimum height and the texts before the first paint, so the scroll area has a content
  // height to start from.
  compose(nullptr);
}

MoonExpandedView::MoonExpandedView(AppModel& model, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("moonExpanded"));
  // The width equals the canvas's minimum, so nothing is cut off at the side, where no scroll bar
  // would show it.
  setMinimumSize(520, 420);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  // The canvas takes the viewport's width but never less than its own minimum height; what exceeds
  // the viewport is what scrolls.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  scroll->setWidget(new MoonExpandedCanvas(model, scroll));
  // After setWidget, which turns the content's fill on: the panel shows through.
  makeSeeThrough(*scroll);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(scroll);
}

void MoonExpandedCanvas::compose(QPainter* painter) {
  // The list is emptied and marked current before the layout starts, so a call to readTexts during
  // it returns the list so far and does not start a second layout.
  read_.clear();
  stale_ = false;
  const auto& palette = DesktopDashboardPalette::forDarkAppearance(model_.usesDarkDesktopAppearance());
  const QColor ink = palette.ink;
  const double latitude = model_.weatherLatitude();
  const double longitude = model_.weatherLongitude();
  const QString zone = model_.weatherTimeZoneIdentifier();
  const auto now = model_.now();
  // The hero and the eight figures share this one snapshot, so they agree with each other. The
  // chart and the phase row work out their own values for later times from the same `now`.
  const auto snapshot = KestrelwoodCore::LunarCalculator::snapshot(now, latitude, longitude);
  const MoonCardTexts texts = moonCardTexts(snapshot, zone);
  const double left = 12, right = width() - 12.0;
  TextDrawing drawing(painter, font(), appFontScale(*this), read_);
  // A section title, and the small texts of the section headers.
  const TextStyle sectionTitle{8, QFont::Bold, 0.9};
  const TextStyle smallBold{7, QFont::Bold};

  // Hero: the picture, the phase's texts, and the next new and full moon at
  // the trailing edge, centred on one another, padded 22 on its card.
  const TextStyle phaseStyle{18, QFont::Light, 1.5};
  const TextStyle illuminationStyle{10, QFont::DemiBold};
  const TextStyle placeStyle{8, QFont::Bold, 0.9};
  const TextStyle horizonStyle{9, QFont::Medium};
  const TextStyle eventTitle{7, QFont::Bold, 0.6};
  const TextStyle eventDate{10, QFont::Medium};
  const bool hasHorizon = !texts.horizonEvent.isEmpty();
  // These sums must match the steps of `y` where the texts are drawn below, including the extra 3
  // above the horizon line, or the block is no longer centred.
  double textsHeight = drawing.height(phaseStyle) + 7 + drawing.height(illuminationStyle) + 7 +
                       drawing.height(placeStyle);
  if (hasHorizon) textsHeight += 7 + 3 + drawing.height(horizonStyle);
  const double eventHeight = drawing.height(eventTitle) + 2 + drawing.height(eventDate);
  const double eventsHeight = 2 * eventHeight + 9;
  // The tallest of the three blocks sets the card's height and each block is centred within it.
  const double contentHeight = std::max({heroGraphicSide, textsHeight, eventsHeight});
  const QRectF card(left, 12, right - left, contentHeight + 2 * heroPadding);
  const double contentTop = card.top() + heroPadding;
  const double contentRight = card.right() - heroPadding;
  const QStringList eventTitles{astronomyText("NEXT NEW"), astronomyText("NEXT FULL")};
  const QStringList eventDates{texts.nextNewMoon, texts.nextFullMoon};
  double eventsWidth = 0;
  for (int i = 0; i < 2; ++i) {
    eventsWidth = std::max({eventsWidth, drawing.width(eventTitle, eventTitles[i]), drawing.width(eventDate, eventDates[i])});
  }
  const double textsLeft = card.left() + heroPadding + heroGraphicSide + 24;
  // The phase's texts get what the picture and the events leave. At a width of 520 they start at
  // 176 and the content ends at 486, so an events column 100 wide leaves 198. The lower bound of 0
  // stops a wide column from making the room negative.
  const double textsRoom = std::max(0.0, contentRight - eventsWidth - 12 - textsLeft);
  if (painter) {
    // Behind the hero, nearest first: the translucent material over the
    // faint surface; over them an ink outline.
    painter->setPen(Qt::NoPen);
    painter->setBrush(withAlpha(palette.surface, 0.08));
    painter->drawRoundedRect(card, 22, 22);
    painter->setBrush(thinMaterialColour(palette, heroMaterialOpacity));
    painter->drawRoundedRect(card, 22, 22);
    painter->setPen(QPen(withAlpha(ink, 0.08), 1));
    painter->setBrush(Qt::NoBrush);
    // Inset by half the pen's width, so the one-pixel outline falls inside the card's edge.
    painter->drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 22, 22);
    paintMoonPhase(*painter, QRectF(card.left() + heroPadding, contentTop + (contentHeight - heroGraphicSide) / 2,
                                    heroGraphicSide, heroGraphicSide),
                   snapshot.illumination, KestrelwoodCore::lunarDirection(snapshot.phaseFraction), ink);
  }
  {
    double y = contentTop + (contentHeight - textsHeight) / 2;
    drawing.draw({textsLeft, y}, texts.phase.toUpper(), phaseStyle, ink, textsRoom);
    y += drawing.height(phaseStyle) + 7;
    drawing.draw({textsLeft, y}, moonHeroIlluminationText(snapshot), illuminationStyle, withAlpha(ink, 0.52), textsRoom);
    y += drawing.height(illuminationStyle) + 7;
    drawing.draw({textsLeft, y}, model_.weatherLocationName().toUpper(), placeStyle, withAlpha(ink, 0.36), textsRoom);
    y += drawing.height(placeStyle) + 7 + 3;
    if (hasHorizon) {
      // Reading the event relies on moonCardTexts leaving horizonEvent empty whenever the snapshot
      // has no event, since hasHorizon is taken from that text.
      const bool rises = snapshot.nextHorizonEvent->kind == KestrelwoodCore::LunarHorizonEventKind::rise;
      drawing.drawSymbolLabel({textsLeft, y}, rises ? QStringLiteral("arrow.up.right") : QStringLiteral("arrow.down.right"),
                        astronomyText("%1 %2").arg(texts.horizonEvent, texts.horizonTime), horizonStyle, ink, textsRoom);
    }
  }
  {
    double y = contentTop + (contentHeight - eventsHeight) / 2;
    for (int i = 0; i < 2; ++i) {
      drawing.drawTrailing(contentRight, y, eventTitles[i], eventTitle, withAlpha(ink, 0.34));
      drawing.drawTrailing(contentRight, y + drawing.height(eventTitle) + 2, eventDates[i], eventDate, ink);
      y += eventHeight + 9;
    }
  }

  // The eight figures, four to a row, each padded 12 on its cell.
  const TextStyle figureTitle{7, QFont::Bold, 0.7};
  const TextStyle figureValue{11, QFont::Medium};
  const auto figures = moonWorkspaceFigures(snapshot);
  {
    // The whole grid in one reading too, as the assistant's tools quote it.
    QStringList all;
    for (const auto& figure : figures) all.append(figure.title + QStringLiteral(": ") + figure.value);
    const QString description = all.join(QStringLiteral("; "));
    // Set only when it differs, because compose runs on every paint and setting it notifies
    // assistive technology.
    if (accessibleDescription() != description) setAccessibleDescription(description);
  }
  const double gridTop = card.bottom() + sectionSpacing;
  // Three gaps of 10 separate four cells: at a width of 520 the row is 496 wide and each cell
  // 116.5, which leaves 92.5 for text after the padding.
  const double cellWidth = (right - left - 30) / 4;
  const double cellHeight = 12 + drawing.height(figureTitle) + 5 + drawing.height(figureValue) + 12;
  for (std::size_t i = 0; i < figures.size(); ++i) {
    // The row relies on integer division before the cast: figure 5 lands in column 1 of row 1,
    // counted from 0.
    const QRectF cell(left + static_cast<double>(i % 4) * (cellWidth + 10),
                      gridTop + static_cast<double>(i / 4) * (cellHeight + 10), cellWidth, cellHeight);
    if (painter) {
      painter->setPen(Qt::NoPen);
      painter->setBrush(withAlpha(palette.surface, 0.14));
      painter->drawRoundedRect(cell, 11, 11);
    }
    const QPointF at(cell.left() + 12, cell.top() + 12);
    // Not recorded on its own, as the value's record below already starts with the title.
    drawing.draw(at, figures[i].title, figureTitle, withAlpha(ink, 0.36), cell.width() - 24, false);
    drawing.drawFitted({at.x(), at.y() + drawing.height(figureTitle) + 5}, cell.width() - 24, figures[i].value,
                       figureValue, ink, figures[i].title + QStringLiteral(": ") + figures[i].value);
  }
  // Fixed at two rows with one gap. A ninth figure would start a third row and run into the
  // altitude section unless this grows too.
  const double gridBottom = gridTop + 2 * cellHeight + 10;

  // The altitude over the next 24 hours, one point an hour, −90° to 90°;
  // the chart's 142 points hold its axis labels.
  const double altitudeTop = gridBottom + sectionSpacing;
  const double headerHeight = std::max(drawing.height(sectionTitle), drawing.height(smallBold));
  drawing.draw({left, altitudeTop + (headerHeight - drawing.height(sectionTitle)) / 2},
               astronomyText("ALTITUDE · NEXT 24 HOURS"), sectionTitle, withAlpha(ink, 0.48));
  drawing.drawTrailing(right, altitudeTop + (headerHeight - drawing.height(smallBold)) / 2, astronomyText("HORIZON 0°"),
                       TextStyle{7, QFont::Bold, 0.6}, withAlpha(ink, 0.32));
  const TextStyle axisStyle{7, QFont::Normal};
  const double axisHeight = drawing.height(axisStyle);
  const double chartTop = altitudeTop + headerHeight + 10;
  // "-90" serves as the widest label; 4 of the extra 6 separate the labels from the chart.
  const double axisWidth = drawing.width(axisStyle, QLocale().toString(-90)) + 6;
  // The 142 is split into half a label above, so the 90° label fits at the top line, then the
  // chart, a gap of 4 and the hour labels. With labels 10 high the chart is 123 high.
  const QRectF chart(left, chartTop + axisHeight / 2, right - left - axisWidth, 142 - axisHeight * 1.5 - 4);
  // Screen y grows downwards, so altitude is subtracted from the middle line, which is the
  // horizon. In a chart 123 high, 45° lies 30.75 above it.
  const auto yFor = [&](double altitude) { return chart.center().y() - altitude / 90 * chart.height() / 2; };
  if (painter) {
    // Zero is missing here because the horizon gets its own dashed line further down.
    for (double altitude : {-90.0, -45.0, 45.0, 90.0}) {
      painter->setPen(QPen(withAlpha(ink, 0.055), 0.5));
      painter->drawLine(QPointF(chart.left(), yFor(altitude)), QPointF(chart.right(), yFor(altitude)));
    }
  }
  for (int altitude : {-90, -45, 0, 45, 90}) {
    drawing.draw({chart.right() + 4, yFor(altitude) - axisHeight / 2}, QLocale().toString(altitude), axisStyle,
                 withAlpha(ink, 0.42), 1e6, false);
  }
  // The hours along the bottom, every six, each with its grid line, in the
  // system's own zone as the clock on the wall reads.
  for (int hour = 0; hour <= 24; hour += 6) {
    const double x = chart.left() + chart.width() * hour / 24;
    if (painter) {
      painter->setPen(QPen(withAlpha(ink, 0.055), 0.5));
      painter->drawLine(QPointF(x, chart.top()), QPointF(x, chart.bottom()));
    }
    const QString label = placeDateText(KestrelwoodCore::addingSeconds(now, hour * 3600.0), QString(), QStringLiteral("j"));
    const double labelWidth = drawing.width(axisStyle, label);
    // Centred on the grid line but held inside the chart, so the first and last labels do not
    // stick out at the ends. The clamp needs a chart at least as wide as a label.
    drawing.draw({std::clamp(x - labelWidth / 2, chart.left(), chart.right() - labelWidth), chart.bottom() + 4}, label,
                 axisStyle, withAlpha(ink, 0.42), 1e6, false);
  }
  // The altitudes are calculated only when drawing; nothing in the layout depends on them, so a
  // measuring pass skips the 25 calculations.
  if (painter) {
    QPen dashed(withAlpha(ink, 0.2), 1);
    dashed.setDashPattern({3, 3});
    painter->setPen(dashed);
    painter->drawLine(QPointF(chart.left(), yFor(0)), QPointF(chart.right(), yFor(0)));
    QPainterPath curve;
    for (int hour = 0; hour <= 24; ++hour) {
      const auto at = KestrelwoodCore::addingSeconds(now, hour * 3600.0);
      const QPointF p(chart.left() + chart.width() * hour / 24,
                      yFor(KestrelwoodCore::LunarCalculator::altitudeDegrees(at, latitude, longitude)));
      if (hour == 0) {
        curve.moveTo(p);
      } else {
        curve.lineTo(p);
      }
    }
    // The area between the curve and the horizon, fading downwards.
    QPainterPath area = curve;
    // Runs from the last point to the horizon, back along it to the left edge and up to the first
    // point. Where the moon is below the horizon, the area lies between the horizon and the curve
    // beneath it.
    area.lineTo(chart.right(), yFor(0));
    area.lineTo(chart.left(), yFor(0));
    area.closeSubpath();
    // Spans the whole chart, not the curve's own height, so a given altitude has the same shade at
    // all hours.
    QLinearGradient fade(chart.topLeft(), chart.bottomLeft());
    fade.setColorAt(0, withAlpha(ink, 0.13));
    fade.setColorAt(1, withAlpha(ink, 0.005));
    painter->setPen(Qt::NoPen);
    painter->setBrush(fade);
    painter->drawPath(area);
    painter->setPen(QPen(withAlpha(ink, 0.7), 1.4, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(curve);
  }

  // The phases of the next 24 days, every fourth day.
  const double progressionTop = chartTop + 142 + sectionSpacing;
  drawing.draw({left, progressionTop + (headerHeight - drawing.height(sectionTitle)) / 2},
               astronomyText("PHASE PROGRESSION"), sectionTitle, withAlpha(ink, 0.48));
  {
    const QColor headerInk = withAlpha(ink, 0.38);
    const double top = progressionTop + (headerHeight - drawing.height(smallBold)) / 2;
    const QString full = astronomyText("FULL %1").arg(texts.nextFullMoon);
    const QString dot = QStringLiteral("·");
    const QString newMoon = astronomyText("NEW %1").arg(texts.nextNewMoon);
    // Half the text size, rounded: 7 points at scale 1 give 4. The positions are worked out from
    // right to left, but the drawing goes left to right so a reader hears the new moon before the
    // full moon.
    const double gap = std::round(drawing.size(smallBold) * 0.5);
    // From the trailing edge: the full moon, the dot, the new moon.
    const double fullX = right - drawing.width(smallBold, full);
    const double dotX = fullX - gap - drawing.width(smallBold, dot);
    const double newX = dotX - gap - drawing.width(smallBold, newMoon);
    drawing.draw({newX, top}, newMoon, smallBold, headerInk);
    drawing.draw({dotX, top}, dot, smallBold, headerInk, 1e6, false);
    drawing.draw({fullX, top}, full, smallBold, headerInk);
  }
  const TextStyle sampleStyle{7, QFont::Medium};
  const double rowTop = progressionTop + headerHeight + 12;
  // Seven equal cells for days 0, 4, 8 and so on to 24, each with its picture and label centred.
  const double cell = (right - left) / 7.0;
  for (int i = 0; i < 7; ++i) {
    const int days = i * 4;
    const auto phase = KestrelwoodCore::LunarCalculator::phaseState(KestrelwoodCore::addingSeconds(now, days * 86400.0));
    const QRectF frame(left + i * cell + (cell - 34) / 2, rowTop, 34, 34);
    if (painter) paintMoonPhase(*painter, frame, phase.illumination, phase.direction(), ink);
    const QString label = days == 0 ? astronomyText("NOW") : astronomyText("+%1D").arg(days);
    const double labelWidth = drawing.width(sampleStyle, label);
    // The label's width is capped at the cell, so one that is too wide starts at the cell's left
    // edge and is cut there and does not spill into its neighbour.
    drawing.draw({left + i * cell + (cell - std::min(labelWidth, cell)) / 2, frame.bottom() + 7}, label, sampleStyle,
                 withAlpha(ink, 0.42), cell);
  }

  const double captionTop = rowTop + 34 + 7 + drawing.height(sampleStyle) + sectionSpacing;
  const TextStyle captionStyle{7, QFont::Medium};
  drawing.drawSymbolLabel({left, captionTop}, QStringLiteral("scope"),
                    astronomyText("Calculated locally · no network · planning accuracy, not for navigation"),
                    captionStyle, withAlpha(ink, 0.32), right - left);
  // Rounded up so the last fraction of a pixel is not cut off; the 8 is the margin at the bottom.
  const int contentHeightNow = static_cast<int>(std::ceil(captionTop + drawing.height(captionStyle) + 8));
  // This also runs during a paint, and a new minimum makes the scroll area resize the canvas,
  // which marks the layout old again. It settles because the height does not depend on the
  // canvas's size: the next pass finds the same value and leaves it alone.
  if (minimumHeight() != contentHeightNow) setMinimumHeight(contentHeightNow);
}

}  // namespace Orvanta
