/*
 * Draws a four-position dial and turns drags, arrow keys, double clicks and assistive actions into
 * one enum value. Drags, keys and assistive actions give a wanted detent index to select(), which
 * clamps it, drops a non-change, stores the value and emits; the double click stores and emits by
 * itself. A drag needs a press on the dial first, as the press stores the point and the detent
 * that later moves are measured from. Painting, label and steps share one index into the detent
 * table.
 */
#include "app/kit/controls/AccessibleValue.h"
#include "app/media-editor/adjust/VideoEditorCompressionKnob.h"
#include "app/kit/text/ModuleContentStyle.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>

namespace Orvanta {

namespace {

// Position here is the index that picks the label, the pointer angle and the neighbouring step, so
// the order must match detentLabels. select() clamps to 3, the last entry.
constexpr std::array<VideoEditorCompression, 4> detents{VideoEditorCompression::off, VideoEditorCompression::gentle,
                                                       VideoEditorCompression::balanced, VideoEditorCompression::strong};
const char* const detentLabels[] = {QT_TR_NOOP("Off"), QT_TR_NOOP("Gentle"), QT_TR_NOOP("Balanced"),
                                    QT_TR_NOOP("Strong")};
constexpr int labelWidth = 48;
constexpr int spacing = 8;

// The value must be in the table: otherwise find() returns the end and the result is 4, one beyond
// the last label.
int detentIndex(VideoEditorCompression value) {
  return static_cast<int>(std::find(detents.begin(), detents.end(), value) - detents.begin());
}

class CompressionKnobAccessible : public QAccessibleWidget {
 public:
  explicit CompressionKnobAccessible(VideoEditorCompressionKnob* knob) : QAccessibleWidget(knob, QAccessible::Dial) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return QObject::tr("Compression");
    if (t == QAccessible::Value) return knob()->label();
    return QAccessibleWidget::text(t);
  }
  // These two replace the base class's own actions, such as setting focus.
  QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
  void doAction(const QString& name) override {
    // Read once, before any step. At Strong an increase asks for 4, which select() clamps back to
    // 3, so nothing is emitted.
    const int index = detentIndex(knob()->value());
    if (name == increaseAction()) knob()->select(index + 1);
    if (name == decreaseAction()) knob()->select(index - 1);
  }

 private:
  VideoEditorCompressionKnob* knob() const { return static_cast<VideoEditorCompressionKnob*>(widget()); }
};

// Qt offers each installed factory the class name with its namespace; a null answer lets it try
// elsewhere, so other widgets keep their own interfaces.
QAccessibleInterface* compressionKnobAccessible(const QString& className, QObject* object) {
  if (className == QLatin1String("Orvanta::VideoEditorCompressionKnob")) {
    return new CompressionKnobAccessible(static_cast<VideoEditorCompressionKnob*>(object));
  }
  return nullptr;
}

}  // namespace

VideoEditorCompressionKnob::VideoEditorCompressionKnob(QWidget* parent) : QWidget(parent) {
  // A static local runs this once per process, when the first knob is built.
  static const bool installed = [] {
    QAccessible::installFactory(compressionKnobAccessible);
    return true;
  }();
  (void)installed;
  setFocusPolicy(Qt::StrongFocus);
  setToolTip(tr("Drag to adjust compression · Double-click to reset"));
  markGivesAccessibleValue(*this);
  setFontScale(1);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void VideoEditorCompressionKnob::setFontScale(double scale) {
  // A NaN, infinite, zero or negative scale keeps the font already set.
  if (!std::isfinite(scale) || scale <= 0) return;
  const QFont small = fixedFont(8 * scale, QFont::DemiBold);
  if (small == font()) return;
  setFont(small);
  // The label's width is part of sizeHint(), and the fixed size policy makes a layout follow that
  // hint.
  updateGeometry();
}

// A drag under way keeps its start detent, so a value shown meanwhile doesn't shift what the next
// move selects.
void VideoEditorCompressionKnob::showValue(VideoEditorCompression value) {
  if (value == value_) return;
  value_ = value;
  update();
}

void VideoEditorCompressionKnob::setColors(const QColor& ink, const QColor& accent) {
  if (ink == ink_ && accent == accent_) return;
  ink_ = ink;
  accent_ = accent;
  update();
}

void VideoEditorCompressionKnob::select(int index) {
  const VideoEditorCompression value = detents[std::size_t(std::clamp(index, 0, 3))];
  if (value == value_) return;
  // Stored before the signal, so a slot that reads value() sees the new detent, and one that calls
  // showValue() with it returns at once.
  value_ = value;
  update();
  emit selected(value);
}

QString VideoEditorCompressionKnob::label() const { return tr(detentLabels[detentIndex(value_)]); }

// dy is subtracted because y grows downwards. A drag of (30, -10) gives 40 / 20 = 2 detents; (-10,
// 0) gives -0.5, rounded to -1.
int VideoEditorCompressionKnob::dragSteps(double dx, double dy) {
  return static_cast<int>(std::round((dx - dy) / 20));
}

QSize VideoEditorCompressionKnob::sizeHint() const {
  // 48 points, or the longest label where a translation or font needs more.
  int width = labelWidth;
  for (const char* text : detentLabels) width = std::max(width, fontMetrics().horizontalAdvance(tr(text)) + 1);
  return {dialSize + spacing + width, dialSize};
}

// The dial sits at the left edge, centred vertically, so presses on the label fall outside its
// radius of 18.
bool VideoEditorCompressionKnob::onDial(const QPointF& at) const {
  const QPointF fromCentre = at - QPointF(dialSize / 2.0, height() / 2.0);
  return std::hypot(fromCentre.x(), fromCentre.y()) <= dialSize / 2.0;
}

void VideoEditorCompressionKnob::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const int index = detentIndex(value_);
  const QPointF centre(dialSize / 2.0, height() / 2.0);
  // Radius 16.5 plus half the 3-point pen is 18, so the ring just fits within dialSize.
  const QRectF circle(centre.x() - 16.5, centre.y() - 16.5, 33, 33);
  const auto tinted = [](QColor colour, double opacity) {
    colour.setAlphaF(static_cast<float>(opacity));
    return colour;
  };
  painter.setPen(QPen(tinted(ink_, 0.16), 3, Qt::SolidLine, Qt::FlatCap));
  painter.drawEllipse(circle);
  if (index > 0) {
    // From the lower left (-135°, clockwise from straight up) to the pointer.
    painter.setPen(QPen(accent_, 3, Qt::SolidLine, Qt::RoundCap));
    // drawArc() counts sixteenths of a degree, anticlockwise from three o'clock; the negative span
    // turns clockwise. Strong sweeps 270°, from the lower left to the lower right.
    painter.drawArc(circle, 225 * 16, -index * 90 * 16);
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(tinted(ink_, 0.08));
  painter.drawEllipse(QRectF(centre.x() - 13, centre.y() - 13, 26, 26));
  painter.save();
  painter.translate(centre);
  // The bar is drawn pointing up and then turned: -135°, -45°, 45° and 135° for indices 0 to 3,
  // which meets the end of the arc.
  painter.rotate(index * 90 - 135);
  painter.setBrush(index > 0 ? accent_ : tinted(ink_, 0.6));
  painter.drawRoundedRect(QRectF(-1, -9 - 4.5, 2, 9), 1, 1);
  painter.restore();
  painter.setPen(tinted(ink_, 0.75));
  painter.drawText(QRectF(dialSize + spacing, 0, width() - dialSize - spacing, height()), Qt::AlignLeft | Qt::AlignVCenter, label());
}

void VideoEditorCompressionKnob::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !onDial(event->position())) return;
  setFocus(Qt::MouseFocusReason);
  pressedAt_ = event->position();
  dragStart_ = detentIndex(value_);
}

void VideoEditorCompressionKnob::mouseMoveEvent(QMouseEvent* event) {
  if (!pressedAt_ || !dragStart_) return;
  const QPointF moved = event->position() - *pressedAt_;
  // Counted from the start of the drag, so the clamp at an end moves no origin.
  select(*dragStart_ + dragSteps(moved.x(), moved.y()));
}

void VideoEditorCompressionKnob::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // The release point counts as a last move, so this must come before the drag's start is cleared.
  if (pressedAt_) mouseMoveEvent(event);
  pressedAt_.reset();
  dragStart_.reset();
}

// Overriding this without calling the press handler starts no drag, so moving with the button
// still held after a double click leaves the knob at Off.
void VideoEditorCompressionKnob::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !onDial(event->position())) return;
  value_ = VideoEditorCompression::off;
  update();
  emit selected(value_);
}

void VideoEditorCompressionKnob::keyPressEvent(QKeyEvent* event) {
  const int index = detentIndex(value_);
  switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Right: select(index + 1); break;
    case Qt::Key_Down:
    case Qt::Key_Left: select(index - 1); break;
    // The base class ignores other keys so that a parent can take them; returning here skips the
    // accept below.
    default: QWidget::keyPressEvent(event); return;
  }
  // Handled at either end too.
  event->accept();
}

}  // namespace Orvanta
