/*
 * Draws a still map with its overlays and supplies the small parts that go around it: legend
 * swatches, the header row and its badge. The canvas paints the tint, the pictures and the outline
 * itself, while attribution, zoom control and added layers are child widgets that placeChildren()
 * positions without a layout. Both ways of setting a picture end in showPicture(), which owns the
 * one running fade; paintEvent() reads that animation's value as the new picture's opacity. Zoom
 * clicks only call the owner's callbacks, and the owner answers through setZoom() and a new
 * picture.
 */
#include "app/info/weather/views/WeatherMapCanvas.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <utility>

#include "app/info/weather/views/WeatherLayerButtons.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/text/ModuleTextStyle.h"
#include "app/kit/symbols/SymbolIcons.h"

namespace Orvanta {

namespace {

// Stays the same at every module scale; paintEvent() uses 0 instead for square corners.
constexpr double mapCornerRadius = 9;

// The symbol at text size 7: the icon set's glyphs fill about 0.7 of
// their square, so the square is 1.4 times the text size.
int zoomSymbolSide(double scale) { return std::max(1, static_cast<int>(std::lround(7 * 1.4 * scale))); }

// Both buttons get the same fixed size, 21 by 18 at scale 1, so the control keeps its width
// whichever of them is dimmed.
HoverButton* zoomButton(const QString& symbol, const QString& help, double scale, QWidget* parent) {
  auto* button = new HoverButton(QString(), parent);
  button->setLeadingSymbol(symbol);
  button->setSymbolWeight(QFont::Bold);
  button->setSymbolSize(zoomSymbolSide(scale));
  button->setCentersContent(true);
  // White on the black capsule in either appearance: it turns pure white
  // under the pointer.
  button->setLightInk(true);
  button->setToolTip(help);
  button->setAccessibleName(help);
  button->setCursor(Qt::PointingHandCursor);
  button->setFixedSize(static_cast<int>(std::lround(21 * scale)), static_cast<int>(std::lround(18 * scale)));
  return button;
}

// White at 0.9, at a zoom limit 0.3: the disabled button's own dimming is
// part of that 0.3.
void setButtonInk(HoverButton* button, bool atLimit) {
  // Opacities multiply, so the ink is divided by the button's own dimming: if that were 0.5, ink
  // at 0.6 would show as 0.3. The enabled state is read here, so it has to be set before this
  // call.
  const double opacity = atLimit ? 0.3 / (button->isEnabled() ? 1 : HoverButton::disabledOpacity) : 0.9;
  button->setLeadingSymbolColor(withAlpha(Qt::white, opacity));
}

// A capsule of `colour` filling `widget`.
void paintCapsule(QWidget& widget, const QColor& colour) {
  QPainter painter(&widget);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  // Half the shorter side gives fully round ends: an 18 by 3 swatch gets a radius of 1.5.
  const double radius = std::min(widget.width(), widget.height()) / 2.0;
  painter.drawRoundedRect(QRectF(widget.rect()), radius, radius);
}

// The attribution's text, padded 3 by 1, on a capsule of black at 0.38.
class AttributionCapsule final : public QLabel {
 public:
  explicit AttributionCapsule(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setContentsMargins(3, 1, 3, 1);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    // The capsule goes first, so that the label's text is painted over it.
    paintCapsule(*this, withAlpha(Qt::black, 0.38));
    QLabel::paintEvent(event);
  }
};

}  // namespace

WeatherCapsule::WeatherCapsule(QColor colour, QWidget* parent) : QWidget(parent), colour_(colour) {}

void WeatherCapsule::paintEvent(QPaintEvent*) { paintCapsule(*this, colour_); }

WeatherCapsule* weatherLegendSwatch(QColor colour, double scale, QWidget* parent) {
  auto* swatch = new WeatherCapsule(colour, parent);
  // At least 2 high, so a small scale cannot thin it away: at 0.4 the height would round to 1.
  swatch->setFixedSize(static_cast<int>(std::lround(18 * scale)), std::max(2, static_cast<int>(std::lround(3 * scale))));
  return swatch;
}

QWidget* weatherMapHeader(UserDefaults& defaults, const QString& precipitationTitle,
                          const DesktopDashboardPalette& palette, double scale, QWidget* trailing, QWidget* parent) {
  auto* header = new QWidget(parent);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(new WeatherLayerButtons(defaults, precipitationTitle, palette, scale, header));
  // The stretch takes the spare width and pushes `trailing` to the far edge; without a `trailing`
  // the buttons simply stay at the start.
  row->addStretch();
  if (trailing) {
    trailing->setParent(header);
    row->addWidget(trailing);
  }
  return header;
}

void setWeatherBadgeText(QLabel& badge, const QString& text) {
  // The text replaces any symbol; a pixmap set after it would clear it.
  badge.setText(text);
  // Clears the name an offline symbol may have left, so the badge is named by its text again.
  badge.setAccessibleName(QString());
}

void setWeatherBadgeOffline(QLabel& badge, const QColor& ink, double scale, const QString& meaning) {
  // At the badge's 9-point text size.
  const int side = scaledSymbolSide(9, scale);
  // Setting a pixmap drops the label's text, which is why the meaning is given as the accessible
  // name.
  badge.setPixmap(symbolIcon(QStringLiteral("wifi.slash"), withAlpha(ink, 0.52), side).pixmap(side, side));
  badge.setAccessibleName(meaning);
}

WeatherMapCanvas::WeatherMapCanvas(const DesktopDashboardPalette& palette, double scale, QString zoomOutHelp,
                                   QString zoomInHelp, bool showsZoom, bool squareCorners, QWidget* parent)
    : QWidget(parent), palette_(palette), scale_(scale), squareCorners_(squareCorners) {
  setObjectName(QStringLiteral("weatherMapCanvas"));
  attribution_ = new AttributionCapsule(this);
  setModuleTextStyle(attribution_, withAlpha(Qt::white, 0.82), 5, QFont::Medium, scale);
  attribution_->setObjectName(QStringLiteral("weatherMapAttribution"));
  attribution_->hide();
  // Without the control, zoom_ and both button pointers stay null; the code that uses them later
  // checks zoom_ first.
  if (showsZoom) {
    zoom_ = new QWidget(this);
    zoom_->setObjectName(QStringLiteral("weatherMapZoom"));
    zoom_->setAttribute(Qt::WA_StyledBackground);
    // The border is kept (clear) so that the outline of a running render
    // changes no size.
    zoom_->setStyleSheet(QStringLiteral("#weatherMapZoom { background: %1; border-radius: %2px; "
                                        "border: 1px solid transparent; }")
                             .arg(withAlpha(Qt::black, 0.42).name(QColor::HexArgb))
                             .arg(static_cast<int>(9 * scale)));
    auto* row = new QHBoxLayout(zoom_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    zoomOut_ = zoomButton(QStringLiteral("minus"), zoomOutHelp, scale, zoom_);
    zoomIn_ = zoomButton(QStringLiteral("plus"), zoomInHelp, scale, zoom_);
    auto* separator = new QWidget(zoom_);
    separator->setFixedSize(1, static_cast<int>(std::lround(11 * scale)));
    separator->setAttribute(Qt::WA_StyledBackground);
    separator->setStyleSheet(QStringLiteral("background: %1;").arg(withAlpha(Qt::white, 0.24).name(QColor::HexArgb)));
    row->addWidget(zoomOut_);
    row->addWidget(separator);
    row->addWidget(zoomIn_);
    // No layout manages zoom_ within the canvas, so it is given its size here; placeChildren()
    // needs it to find the corner.
    zoom_->adjustSize();
    connect(zoomOut_, &QAbstractButton::clicked, this, [this] {
      // The callback is looked up at the click, so the owner may set or replace it after
      // construction.
      if (onZoomOut) onZoomOut();
    });
    connect(zoomIn_, &QAbstractButton::clicked, this, [this] {
      if (onZoomIn) onZoomIn();
    });
    setZoom(2, true);
  }
}

void WeatherMapCanvas::setPalette(const DesktopDashboardPalette& palette) {
  palette_ = palette;
  update();
}

void WeatherMapCanvas::setPicture(const QImage& picture, bool fades) {
  // With no picture on show there is nothing to fade from, and the new one appears at once.
  // fadeInPicture() is the way to fade in over the bare tint.
  showPicture(picture, fades && !picture_.isNull());
}

void WeatherMapCanvas::fadeInPicture(const QImage& picture) { showPicture(picture, !picture.isNull()); }

void WeatherMapCanvas::showPicture(const QImage& picture, bool fades) {
  if (fade_) {
    // Disconnected before it is deleted, so neither handler can act for a fade that is being
    // replaced. If the new picture fades too, the interrupted one becomes its backdrop at full
    // opacity.
    fade_->disconnect(this);
    delete std::exchange(fade_, nullptr);
  }
  previous_ = fades ? picture_ : QImage();
  picture_ = picture;
  if (fades) {
    fade_ = new QVariantAnimation(this);
    fade_->setStartValue(0.0);
    fade_->setEndValue(1.0);
    fade_->setDuration(240);
    fade_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(fade_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(fade_, &QVariantAnimation::finished, this, [this] {
      // Deleted later because this runs inside the animation's own signal. Clearing fade_ makes
      // isFading() false and lets paintEvent() draw the picture at full opacity.
      fade_->deleteLater();
      fade_ = nullptr;
      previous_ = QImage();
      update();
    });
    fade_->start();
  }
  update();
}

void WeatherMapCanvas::setAttribution(const QString& text) {
  attribution_->setText(text);
  attribution_->setVisible(!text.isEmpty());
  // The label has to take its new size before it is placed, since its position is reckoned up from
  // the bottom edge by its height.
  attribution_->adjustSize();
  placeChildren();
}

void WeatherMapCanvas::setZoom(int zoomStep, bool enabled) {
  if (!zoom_) return;
  zoom_->setStyleSheet(QStringLiteral("#weatherMapZoom { background: %1; border-radius: %2px; border: %3; }")
                           .arg(withAlpha(Qt::black, 0.42).name(QColor::HexArgb))
                           .arg(static_cast<int>(9 * scale_))
                           .arg(QStringLiteral("1px solid %1")
                                    .arg(enabled ? QStringLiteral("transparent")
                                                 : withAlpha(Qt::white, 0.3).name(QColor::HexArgb))));
  // At step -2 only zooming in is left, at 2 only zooming out, and at 0 both work. These calls
  // come before setButtonInk(), which reads the enabled state.
  zoomOut_->setEnabled(enabled && zoomStep != -2);
  zoomIn_->setEnabled(enabled && zoomStep != 2);
  setButtonInk(zoomOut_, zoomStep == -2);
  setButtonInk(zoomIn_, zoomStep == 2);
}

void WeatherMapCanvas::addLayer(QWidget* layer) {
  // The canvas becomes the layer's parent. layers_ keeps a plain pointer that is used at each
  // resize, so a layer must stay alive as long as the canvas does.
  layer->setParent(this);
  layers_.push_back(layer);
  layer->setGeometry(rect());
  // Changing the parent hides a widget, so it has to be shown again. Raising the attribution and
  // the zoom control afterwards keeps them above the new layer.
  layer->show();
  attribution_->raise();
  if (zoom_) zoom_->raise();
}

void WeatherMapCanvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // Inset by half the 0.5 outline, so the whole stroke falls inside the widget instead of losing
  // its outer half at the edge.
  const QRectF bounds = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
  const double radius = squareCorners_ ? 0 : mapCornerRadius;
  QPainterPath shape;
  shape.addRoundedRect(bounds, radius, radius);
  painter.setClipPath(shape);
  painter.fillRect(rect(), withAlpha(palette_.ink, 0.055));
  // Scaled to fill: the overflow is clipped by the map's shape.
  const auto drawFilled = [&](const QImage& image, double opacity) {
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return;
    // The larger ratio covers both sides. A 400 by 200 picture on a 300 by 300 map gives 0.75 and
    // 1.5, is drawn 600 by 300 and starts at x = -150, losing 150 at either side.
    const double fill = std::max(width() / double(image.width()), height() / double(image.height()));
    const QSizeF drawn(image.width() * fill, image.height() * fill);
    painter.setOpacity(opacity);
    painter.drawImage(QRectF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2, drawn.width(), drawn.height()),
                      image);
    painter.setOpacity(1);
  };
  // The old picture stays opaque below while the new one gains opacity, so the tint does not shine
  // through halfway.
  drawFilled(previous_, 1);
  drawFilled(picture_, fade_ ? fade_->currentValue().toDouble() : 1.0);
  // The clip runs along the middle of the outline and would cut off its outer half.
  painter.setClipping(false);
  painter.setPen(QPen(withAlpha(palette_.ink, 0.13), 0.5));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(shape);
}

void WeatherMapCanvas::resizeEvent(QResizeEvent*) { placeChildren(); }

void WeatherMapCanvas::placeChildren() {
  const int inset = 3;
  // Layers are not in a layout either and follow the map's size only through this line.
  for (auto* layer : layers_) layer->setGeometry(rect());
  attribution_->move(inset, height() - inset - attribution_->height());
  if (zoom_) zoom_->move(width() - inset - zoom_->width(), height() - inset - zoom_->height());
}

}  // namespace Orvanta
