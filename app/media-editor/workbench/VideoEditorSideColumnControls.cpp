// The inspector's values as text and the title colour's swatch.
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/workbench/VideoEditorSideColumn.h"
#include "app/platform/settings/RawValueEnum.h"

namespace Orvanta {

namespace {

// Whole percent toward zero, kept within what an int holds.
int wholePercentOf(double fraction) {
  // Cuts rather than rounds, so 0.999 gives 99 and 1.259 gives 125.
  const double percent = std::trunc(fraction * 100);
  // NaN and the infinities must leave here: clamping passes NaN through, and casting it to int is
  // undefined. Huge finite values go on to the clamp instead.
  if (!std::isfinite(percent)) return 0;
  return static_cast<int>(std::clamp(percent, double(std::numeric_limits<int>::min()),
                                     double(std::numeric_limits<int>::max())));
}

QString signedPercent(double fraction) {
  // Rounds half away from zero: 0.125 becomes 12.5, then 13. -0.004 becomes a negative zero, which
  // the next step turns into a plain 0.
  const double percent = std::round(fraction * 100);
  // A negative zero reads as +0.
  const double shown = percent == 0 || !std::isfinite(percent) ? 0 : percent;
  // The sign is written by hand and the number passed as a magnitude, so the locale adds no second
  // minus and positive offsets get a plus.
  return (shown < 0 ? QStringLiteral("-") : QStringLiteral("+")) + QLocale().toString(std::abs(shown), 'f', 0) +
         QStringLiteral("%");
}

class ColorWellAccessible : public QAccessibleWidget {
 public:
  explicit ColorWellAccessible(VideoEditorColorWell* well) : QAccessibleWidget(well, QAccessible::Button), well_(well) {
    addControllingSignal(QStringLiteral("clicked()"));
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return textColorHex(well_->color());
    return QAccessibleWidget::text(t);
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    // Goes through the same signal as the mouse and the keys, so listeners need only one
    // connection.
    if (name == pressAction()) well_->click();
  }

 private:
  VideoEditorColorWell* well_;
};

QAccessibleInterface* inspectorAccessible(const QString& className, QObject* object) {
  // Qt passes the meta-object's class name, namespace included. The match is what makes the cast
  // below valid.
  if (className == QLatin1String("Orvanta::VideoEditorColorWell")) {
    return new ColorWellAccessible(static_cast<VideoEditorColorWell*>(object));
  }
  // Null tells Qt to keep looking, so other widgets keep their usual accessible interfaces.
  return nullptr;
}

void installInspectorAccessibility() {
  // The static's initializer runs once per process, however many swatches are built.
  static const bool installed = [] {
    QAccessible::installFactory(inspectorAccessible);
    return true;
  }();
  (void)installed;
}

}  // namespace

QString inspectorCropText(double previewScale) {
  return QStringLiteral("%1%").arg(QLocale().toString(wholePercentOf(previewScale)));
}

QString inspectorLevelText(double volume) {
  return QObject::tr("LEVEL %1%").arg(QLocale().toString(wholePercentOf(volume)));
}

QString inspectorPositionText(VideoEditorPoint offset) {
  return QObject::tr("POSITION  X %1  ·  Y %2").arg(signedPercent(offset.x), signedPercent(offset.y));
}

QString inspectorSliderValueText(double value) {
  // asprintf ignores the locale, so the decimal sign is a point everywhere, unlike the other texts
  // here. A non-finite value shows as 0.00.
  return QString::asprintf("%.2f", std::isfinite(value) ? value : 0.0);
}

QString frameRateTitle(VideoEditorFrameRate rate) {
  return QObject::tr("%1 fps").arg(rawValueString(rate));
}

QString fadeDurationTitle(double seconds) { return QObject::tr("%1 s").arg(QLocale().toString(seconds)); }

QString textColorHex(const QColor& color) {
  const QString white = QStringLiteral("#FFFFFF");
  if (!color.isValid()) return white;
  float red = 0, green = 0, blue = 0;
  if (color.spec() == QColor::ExtendedRgb) {
    // Wide-gamut values outside 0...1 have no sRGB form.
    red = color.redF(), green = color.greenF(), blue = color.blueF();
    // One channel out of range rejects the whole colour; clamping it would report a different
    // colour.
    for (float channel : {red, green, blue}) {
      if (!std::isfinite(channel) || channel < 0 || channel > 1) return white;
    }
  } else {
    const QColor rgb = color.toRgb();
    red = rgb.redF(), green = rgb.greenF(), blue = rgb.blueF();
  }
  // A channel of 0.5 gives 127.5, which rounds to 128, or 80 in hex.
  auto byte = [](float channel) { return static_cast<int>(std::round(double(channel) * 255)); };
  return QString::asprintf("#%02X%02X%02X", byte(red), byte(green), byte(blue));
}

VideoEditorInspectorSelection inspectorSelection(bool audioMode, VideoEditorSelectionKind kind, bool hasSelectedText,
                                                 const std::optional<VideoEditorClip>& clip) {
  // Tested before the clip, so a selected title wins even when a clip is passed too. Audio mode
  // skips titles.
  if (!audioMode && kind == VideoEditorSelectionKind::text && hasSelectedText) {
    return VideoEditorInspectorSelection::textStyling;
  }
  // Audio mode shows only clips with sound; a silent one falls through to the prompt.
  if (clip && (!audioMode || clip->hasAudio)) return VideoEditorInspectorSelection::mediaClip;
  return VideoEditorInspectorSelection::prompt;
}

VideoEditorColorWell::VideoEditorColorWell(QWidget* parent) : QWidget(parent) {
  installInspectorAccessibility();
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setFixedSize(38, 22);
}

void VideoEditorColorWell::setColor(const QColor& color) {
  // No signal is emitted on a change, so setting the colour from code can't be mistaken for a
  // click.
  if (color == color_) return;
  color_ = color;
  setAccessibleDescription(textColorHex(color_));
  update();
}

void VideoEditorColorWell::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor edge = palette().color(QPalette::WindowText);
  edge.setAlphaF(hasFocus() ? 0.9F : 0.3F);
  painter.setPen(QPen(edge, 1));
  painter.setBrush(color_);
  // The inset keeps the one-pixel outline inside the widget: 38 by 22 leaves a 35 by 19 rectangle.
  painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 5, 5);
}

void VideoEditorColorWell::mouseReleaseEvent(QMouseEvent* event) {
  // Acts on release, so dragging off the swatch before letting go cancels the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

void VideoEditorColorWell::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    emit clicked();
    return;
  }
  // The base class ignores other keys, which lets them travel on to the parent widget.
  QWidget::keyPressEvent(event);
}

}  // namespace Orvanta
