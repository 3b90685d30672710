/*
 * Builds the garage's pickers, sliders, symbols and labels, and gives a separate window its host's
 * look. setCurrent and setFineValue signal nothing, so a caller can refresh the controls from the
 * setup without the refresh coming back as an edit. Secondary labels carry their opacity as a
 * property, which lets reinkRallyTexts recolour them later by searching a widget tree.
 * takeRallyHostLook applies the text size first, then the palette, then the secondary texts.
 */
#include "app/games/rally-views/RallyGarageControls.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/text/ModuleTextStyle.h"
#include "app/kit/controls/ScrollPanelSliders.h"

#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/windows/AppScenes.h"
#include "app/kit/windows/RelativeTextSize.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QLabel>
#include <QPushButton>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace Orvanta {

namespace {
// The steps of a fine slider from end to end: a range of 2 to 5.5 moves by 0.00035 a step.
constexpr int fineSteps = 10000;
}

RallySegments::RallySegments(const QString& title, const QStringList& labels, QWidget* parent) : QWidget(parent) {
  setAccessibleName(title);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  for (int i = 0; i < labels.size(); ++i) {
    auto* button = new QPushButton(labels[i], this);
    button->setCheckable(true);
    button->setChecked(i == 0);
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::TabFocus);
    row->addWidget(button);
    buttons_.push_back(button);
    // Clicking a checkable button toggles it, so a second click on the chosen segment would switch
    // it off; setCurrent puts it back on. It runs before the signal, so a listener already reads
    // the new index from current().
    connect(button, &QPushButton::clicked, this, [this, i] {
      setCurrent(i);
      Q_EMIT picked(i);
    });
  }
  row->addStretch(1);
  markCurrent();
}

void RallySegments::setCurrent(int index) {
  // An index outside the row is kept and leaves all the buttons unchecked.
  current_ = index;
  for (std::size_t i = 0; i < buttons_.size(); ++i)
    if (buttons_[i]->isChecked() != (int(i) == index)) buttons_[i]->setChecked(int(i) == index);
  markCurrent();
}

void RallySegments::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) markCurrent();
}

// The style darkens a pressed face, which a dark face hides: the chosen
// segment's face is moved a quarter of the way to its label's ink, so that
// it stands out in either appearance.
void RallySegments::markCurrent() {
  // Starts from the picker's own palette, not the button's, so repeated calls never tint a face
  // twice.
  const QPalette base = palette();
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    QPalette colours = base;
    if (int(i) == current_) {
      for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        colours.setColor(group, QPalette::Button,
                         inkOver(base.color(group, QPalette::Button), base.color(group, QPalette::ButtonText), 0.25));
    }
    if (buttons_[i]->palette() != colours) buttons_[i]->setPalette(colours);
  }
}

void RallySegments::setLabel(int index, const QString& label) {
  // Precondition: `index` lies within the row.
  auto* button = buttons_[std::size_t(index)];
  if (button->text() != label) button->setText(label);
}

RallyFineSlider::RallyFineSlider(double minimum, double maximum, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), minimum_(minimum), maximum_(maximum) {
  setRange(0, fineSteps);
  setSingleStep(fineSteps / 100);
  setPageStep(fineSteps / 10);
  keepWheelForScrolling(this);
  // Turns steps back into the caller's units: 2500 on a range of 2 to 5.5 gives 2.875. setting_ is
  // on while setFineValue moves the handle, which keeps that move from being reported as the
  // user's.
  connect(this, &QSlider::valueChanged, this, [this](int steps) {
    if (!setting_) Q_EMIT moved(minimum_ + (maximum_ - minimum_) * steps / fineSteps);
  });
}

double RallyFineSlider::fineValue() const { return minimum_ + (maximum_ - minimum_) * value() / fineSteps; }

void RallyFineSlider::setFineValue(double value) {
  // While the user holds the handle, its position wins over a refresh.
  if (isSliderDown()) return;
  const double span = maximum_ - minimum_;
  // Values beyond the range land on its ends, and an empty range gives step 0 instead of dividing
  // by zero. On 2 to 5.5, 2.875 is a quarter of the span, so step 2500.
  const int steps = span > 0 ? int(std::lround(std::clamp((value - minimum_) / span, 0.0, 1.0) * fineSteps)) : 0;
  if (steps == this->value()) return;
  setting_ = true;
  setValue(steps);
  setting_ = false;
}

RallySymbol::RallySymbol(const QString& name, double points, QWidget* parent, QFont::Weight weight)
    : TextSizedSymbol(name, QPalette::WindowText, points, parent) {
  setBox(Box::square);
  setWeight(weight);
  // Its own body text, so that it follows the window's text size whatever
  // its parent's font.
  setRelativeTextSize(*this, 1);
}

void RallyGround::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Light ink means a dark appearance. It is read at each paint, so a palette change needs only a
  // repaint.
  const bool dark = palette().color(QPalette::WindowText).lightnessF() > 0.5;
  painter.setPen(Qt::NoPen);
  painter.setBrush(quaternaryFill(dark));
  painter.drawRoundedRect(QRectF(rect()), radius_, radius_);
}

void RallyGround::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) update();
}

// A view need not end in a null character, so its length is passed along.
QString rallyText(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// At `points` layout points, following the window's text size in place.
QLabel* rallyTextLabel(QWidget* parent, const QString& text, double points, bool secondary) {
  auto* label = new QLabel(text, parent);
  setScaledTextSize(*label, points);
  // Keeps markup characters in a text visible as typed.
  label->setTextFormat(Qt::PlainText);
  if (secondary) {
    setWindowTextOpacity(*label, 0.6);
    // Its own ink: the workspace gives it the new one at a new appearance.
    label->setProperty(rallyInkOpacityProperty, 0.6);
  }
  return label;
}

QLabel* rallyCaption(QWidget* parent, const QString& text, bool secondary) {
  return rallyTextLabel(parent, text, rallyCaptionPoints, secondary);
}

void reinkRallyTexts(QWidget& root, const QColor& ink) {
  for (QLabel* label : root.findChildren<QLabel*>()) {
    const QVariant opacity = label->property(rallyInkOpacityProperty);
    // Labels without the property are not secondary and keep their palette.
    if (!opacity.isValid()) continue;
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, withAlpha(ink, opacity.toDouble()));
    label->setPalette(colours);
  }
}

QLabel* rallyHeadline(QWidget* parent, const QString& text) {
  auto* label = rallyTextLabel(parent, text, rallyHeadlinePoints, false);
  // Copied after the size is set, so that only the weight changes.
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  return label;
}

QLabel* rallyCallout(QWidget* parent, const QString& text) {
  auto* label = rallyTextLabel(parent, text, rallyCalloutPoints, true);
  label->setWordWrap(true);
  return label;
}

void setRallyText(QLabel* label, const QString& text) {
  if (label->text() != text) label->setText(text);
}

QString rallyTextWithinLines(const QFont& font, const QString& text, qreal width, int lines) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  int count = 0, lastStart = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    if (++count == lines) lastStart = line.textStart();
  }
  layout.endLayout();
  if (count <= lines) return text;
  return text.left(lastStart) + QFontMetrics(font).elidedText(text.mid(lastStart), Qt::ElideRight, int(width));
}

void setRallyShown(QWidget* widget, bool shown) {
  // Asking relative to the parent gives the widget's own state even while the window is hidden,
  // when isVisible would be false.
  if (widget->isVisibleTo(widget->parentWidget()) != shown) widget->setVisible(shown);
}

void takeRallyHostLook(QWidget& window, const QWidget& host) {
  const double factor = appFontScale(host);
  // Finds the named size whose scale is nearest the host's; a tie keeps the earlier pick, starting
  // from standard.
  AppFontSize size = AppFontSize::standard;
  for (const auto candidate : {AppFontSize::small, AppFontSize::standard, AppFontSize::large, AppFontSize::extraLarge})
    if (std::abs(scale(candidate) - factor) < std::abs(scale(size) - factor)) size = candidate;
  applyingAppFontSize(window, size);
  remeasurePickersAndSteppers(window);
  // The host's ink says which appearance it stands in; the window's ground
  // is that appearance's surface, its controls (enabled or not, made now or
  // later) that appearance's, its secondary texts that ink at their opacity.
  const QColor ink = host.palette().color(QPalette::WindowText);
  const auto& look = DesktopDashboardPalette::forDarkAppearance(ink.lightnessF() > 0.5);
  QPalette colours = desktopControlsPalette(look, window.palette().color(QPalette::Highlight), window.palette());
  colours.setColor(QPalette::WindowText, ink);
  window.setPalette(colours);
  // Secondary labels hold a text colour of their own, which the window's palette does not replace.
  reinkRallyTexts(window, ink);
}

}  // namespace Orvanta
