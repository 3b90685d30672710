/*
 * Turns the update controller's state into a caption and a bar that fills from the bottom. Its
 * signals all lead to refresh(), which either starts the animation or sets barFraction_ at once;
 * the animation writes the same field on each step and asks for a repaint. paintEvent() combines
 * that fraction with the controller's live state, while shownInstalling_ and shownPercentage_ keep
 * what the last refresh saw, so that the next one can tell a percentage step from a change of
 * state.
 */
#include "app/shell/desktop/DesktopUpdateButton.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/platform/desktop/DesktopPictureSettings.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/shell/updates/AppUpdateController.h"
#include "app/kit/symbols/SymbolIcons.h"

namespace Orvanta {

namespace {

constexpr int buttonHeight = 32;
constexpr int horizontalPadding = 12;
constexpr int itemSpacing = 8;
constexpr double badgeCornerRadius = 8;
constexpr int barAnimationMs = 250;

// Undoes the sRGB transfer curve, which is a straight line near black and a power curve above it;
// a component of 0.5 becomes about 0.214.
double linear(double component) {
  return component <= 0.04045 ? component / 12.92 : std::pow((component + 0.055) / 1.055, 2.4);
}

// The caption style, semibold.
constexpr double captionSize = 10;

}  // namespace

double updateButtonLuminance(const TessarineThemeColor& color) {
  return 0.2126 * linear(color.red) + 0.7152 * linear(color.green) + 0.0722 * linear(color.blue);
}

QColor updateButtonTextColor(const TessarineThemeColor& color) {
  return updateButtonLuminance(color) > 0.179 ? QColor(Qt::black) : QColor(Qt::white);
}

// The first answer is kept, so a desktop setting changed later does not reach this button; a value
// given to setReduceMotion() beforehand means the desktop is not asked at all.
bool DesktopUpdateButton::reduceMotion() const {
  if (!reduceMotion_) reduceMotion_ = desktopInterfaceDisablesAnimations();
  return *reduceMotion_;
}

DesktopUpdateButton::DesktopUpdateButton(AppUpdateController& updates, TessarineThemeColor themeColor, QString title,
                                         QWidget* parent)
    : QAbstractButton(parent),
      updates_(&updates),
      themeColor_(themeColor),
      title_(std::move(title)) {
  setObjectName(QStringLiteral("desktopUpdateButton"));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
  setFixedHeight(buttonHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFont(scaledFont(captionSize, fontSize_, QFont::DemiBold));
  animation_.setDuration(barAnimationMs);
  animation_.setEasingCurve(QEasingCurve::OutCubic);
  connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    barFraction_ = value.toDouble();
    update();
  });
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (updates_) updates_->installUpdate();
  });
  for (auto signal : {&AppUpdateController::isInstallingChanged, &AppUpdateController::downloadPercentageChanged,
                      &AppUpdateController::statusTextChanged}) {
    connect(&updates, signal, this, &DesktopUpdateButton::refresh);
  }
  // A button made during a download starts at its fraction, 0.42 at 42 percent, instead of growing
  // to it. The refresh below does not animate either, because shownInstalling_ is still false.
  barFraction_ = targetFraction();
  refresh();
}

void DesktopUpdateButton::setThemeColor(const TessarineThemeColor& color) {
  if (themeColor_ == color) return;
  themeColor_ = color;
  update();
}

void DesktopUpdateButton::setAppFontSize(AppFontSize size) {
  if (fontSize_ == size) return;
  fontSize_ = size;
  setFont(scaledFont(captionSize, fontSize_, QFont::DemiBold));
  // The caption's width changes with the font, so the layout has to ask for sizeHint() again.
  updateGeometry();
  update();
}

// Idle counts as a full bar, which leaves the whole button in the theme colour. While installing,
// 42 gives 0.42, and values outside 0 to 100 are held at the ends.
double DesktopUpdateButton::targetFraction() const {
  if (!updates_ || !updates_->isInstalling()) return 1.0;
  return std::clamp(updates_->downloadPercentage(), 0, 100) / 100.0;
}

QString DesktopUpdateButton::labelText() const {
  if (updates_ && updates_->isInstalling()) return QStringLiteral("%1%").arg(updates_->downloadPercentage());
  return title_;
}

void DesktopUpdateButton::refresh() {
  if (!updates_) return;
  const bool installing = updates_->isInstalling();
  // A second press cannot start a second installation.
  setEnabled(!installing);
  setToolTip(updates_->statusText());
  setAccessibleName(installing ? tr("Downloading update: %1 percent").arg(updates_->downloadPercentage())
                               : tr("Update Orvanta"));
  const int percentage = updates_->downloadPercentage();
  const double target = targetFraction();
  // Only a change of the percentage during an installation animates; a
  // change of state jumps.
  const bool percentageStep = installing && shownInstalling_ && percentage != shownPercentage_;
  // Stored only after the comparison above, which needs the values of the previous refresh.
  shownInstalling_ = installing;
  shownPercentage_ = percentage;
  if (percentageStep && !reduceMotion()) {
    animation_.stop();
    // Starts from the height drawn now, not from the previous target: a step to 45 percent that
    // arrives while the bar stands at 0.37 runs from 0.37 to 0.45 without a jump.
    animation_.setStartValue(barFraction_);
    animation_.setEndValue(target);
    animation_.start();
  } else if (target != barFraction_ || barIsAnimating()) {
    // Stopped first, since a running animation would overwrite the fraction on its next step.
    animation_.stop();
    barFraction_ = target;
  }
  updateGeometry();
  update();
}

QFont DesktopUpdateButton::percentageFont() const {
  // Of one width, so the row keeps still while the percentage counts up.
  return scaledFont(captionSize, fontSize_, QFont::DemiBold, FontDesign::standard, true);
}

// Measured in the font that belongs to the current state. A label 50 pixels wide gives 50 + 24 +
// 16 + 8 = 98.
QSize DesktopUpdateButton::sizeHint() const {
  const QFontMetrics metrics(updates_ && updates_->isInstalling() ? percentageFont() : font());
  return {metrics.horizontalAdvance(labelText()) + 2 * horizontalPadding + 16 + itemSpacing, buttonHeight};
}

// Leaves the label out, so a long title cannot force its column wider.
QSize DesktopUpdateButton::minimumSizeHint() const { return {2 * horizontalPadding, buttonHeight}; }

void DesktopUpdateButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bounds = rect();
  QPainterPath shape;
  shape.addRoundedRect(bounds, badgeCornerRadius, badgeCornerRadius);
  // The fills below are plain rectangles; this clip gives them their rounded corners.
  painter.setClipPath(shape);

  const QColor theme = QColor::fromRgbF(float(std::clamp(themeColor_.red, 0.0, 1.0)),
                                        float(std::clamp(themeColor_.green, 0.0, 1.0)),
                                        float(std::clamp(themeColor_.blue, 0.0, 1.0)));
  const QColor ink = updateButtonTextColor(themeColor_);
  const bool installing = updates_ && updates_->isInstalling();
  painter.fillRect(bounds, theme);
  if (installing) {
    // The veil goes away from the ink, white under black text and black under white, so the text
    // stays readable both on the veil and on the bar.
    QColor opposite = ink == QColor(Qt::black) ? QColor(Qt::white) : QColor(Qt::black);
    opposite.setAlphaF(0.75f);
    painter.fillRect(bounds, opposite);
  }
  // At a fraction of 0.25 the 32-point button gets a bar 8 high, from 24 down to 32. The bounds
  // are a QRectF, whose bottom is the true lower edge and not one less as with QRect.
  const double barHeight = bounds.height() * barFraction_;
  painter.fillRect(QRectF(bounds.left(), bounds.bottom() - barHeight, bounds.width(), barHeight), theme);

  // Content: one centred row.
  painter.setClipping(false);
  painter.setPen(ink);
  if (!installing) {
    painter.setFont(withTracking(font(), 1.2));
    painter.drawText(bounds.adjusted(horizontalPadding, 0, -horizontalPadding, 0), Qt::AlignCenter, title_);
    return;
  }
  const QFont digits = percentageFont();
  painter.setFont(digits);
  const QString percentage = labelText();
  // The symbol grows with the text beside it.
  const int iconSize = scaledSymbolSide(14, scale(fontSize_));
  const int textWidth = QFontMetrics(digits).horizontalAdvance(percentage);
  const double rowWidth = iconSize + itemSpacing + textWidth;
  // Icon, gap and text are centred as one block: 14 + 8 + 30 makes 52, so the row starts 26 left
  // of the centre.
  const double left = bounds.center().x() - rowWidth / 2;
  const QRectF iconRect(left, bounds.center().y() - iconSize / 2.0, iconSize, iconSize);
  symbolIcon(QStringLiteral("arrow.down.circle"), ink, iconSize).paint(&painter, iconRect.toRect());
  // The text is left-aligned, so the 2 extra points give it room without moving it.
  painter.drawText(QRectF(left + iconSize + itemSpacing, bounds.top(), textWidth + 2, bounds.height()),
                   Qt::AlignVCenter | Qt::AlignLeft, percentage);
}

}  // namespace Orvanta
