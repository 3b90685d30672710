/*
 * Builds the sound drawer's controls, which show values of the sound design and pass a user's
 * changes on. A move travels from the Qt control to a write callback or the designer; the value
 * row and the toggle then read the design again, so a refused change springs back on screen. In
 * the other direction, a refresh blocks the control's signals, so that showing a value is not
 * taken for an edit. The value row and the toggle hold the designer by reference, so it must
 * outlive them.
 */
#include "app/synth/instrument-editor/SynthDrawerRows.h"
#include "app/platform/text/LiteralMnemonicText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/kit/windows/RelativeTextSize.h"
#include "app/kit/controls/AccessibleValue.h"
#include "app/kit/controls/ScrollPanelSliders.h"
#include "app/kit/symbols/PaletteSymbols.h"
#include "app/synth/sound-design/SynthInstrumentDesigner.h"
#include "app/kit/text/ModuleContentStyle.h"

namespace Orvanta {

void setSynthCaptionSize(QWidget& widget) { setRelativeTextSize(widget, 0.85); }

QWidget* segmentedPicker(QWidget* parent, const QString& name, const QString& accessibleName) {
  auto* picker = new QWidget(parent);
  picker->setObjectName(name);
  picker->setAccessibleName(accessibleName);
  auto* row = new QHBoxLayout(picker);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // Not kept in a variable: the picker owns the group as a child, and segment() finds it there. A
  // button group is exclusive by default, which makes the segments so.
  new QButtonGroup(picker);
  return picker;
}

// `picker` must come from segmentedPicker(): both the group and the layout are used without a null
// check.
QPushButton* segment(QWidget& picker, const QString& title) {
  auto* button = new QPushButton(title, &picker);
  button->setCheckable(true);
  picker.findChild<QButtonGroup*>(QString(), Qt::FindDirectChildrenOnly)->addButton(button);
  picker.layout()->addWidget(button);
  return button;
}

QFont synthWeightOnly(QFont::Weight weight) {
  QFont font;
  font.setWeight(weight);
  return font;
}

QFont synthMonospacedOnly() {
  QFont font;
  // Only the families are copied. Taking the whole system font would also fix its size and stop
  // the text from following its surroundings.
  font.setFamilies(QFontDatabase::systemFont(QFontDatabase::FixedFont).families());
  return font;
}

SynthValueSlider::SynthValueSlider(std::function<QString(int)> valueText, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), valueText_(std::move(valueText)) {
  // The base constructor cannot reach the override below, so the first text is set here.
  setAccessibleValue(*this, valueText_(value()));
}

void SynthValueSlider::sliderChange(SliderChange change) {
  QSlider::sliderChange(change);
  // A new range can move the position, so the text is written again for that too.
  if (change == SliderValueChange || change == SliderRangeChange) setAccessibleValue(*this, valueText_(value()));
}

void followSecondaryText(QLabel& label) {
  followPalette(label, [&label] {
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    label.setPalette(palette);
  });
}

QString synthShareText(double share) {
  // Halves round away from zero: 0.125 reads 13% and -0.125 reads -13%.
  return QStringLiteral("%1%").arg(QLocale().toString(static_cast<int>(std::lround(share * 100))));
}

SynthDesignValueRow::SynthDesignValueRow(SynthInstrumentDesigner& designer, const QString& title, double low,
                                         double high, SynthDesignReader read, std::function<void(double)> write,
                                         Field field, QWidget* parent)
    : QWidget(parent), designer_(designer), low_(low), high_(high), read_(std::move(read)), write_(std::move(write)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  label_ = plainLabel(this, title);
  label_->setFixedWidth(105);
  row->addWidget(label_);
  // The slider's constructor already calls this function, so low_ and high_ must be set by then,
  // as the initializer list does. It reads them at each call and so follows setRange(). With
  // bounds -12 and 12, step 7500 reads 6.000.
  slider_ = new SynthValueSlider(
      [this](int step) { return QLocale().toString(low_ + (high_ - low_) * double(step) / sliderSteps, 'f', 3); },
      this);
  keepWheelForScrolling(slider_);
  slider_->setRange(0, sliderSteps);
  slider_->setAccessibleName(title);
  // `this->` is needed: plain `write` names the constructor's parameter, which has been moved
  // from.
  connect(slider_, &QSlider::valueChanged, this,
          [this](int step) { this->write(low_ + (high_ - low_) * double(step) / sliderSteps); });
  row->addWidget(slider_, 1);
  if (field == Field::numberField) {
    field_ = new QLineEdit(this);
    field_->setFixedWidth(62);
    field_->setAccessibleName(title);
    connect(field_, &QLineEdit::editingFinished, this, [this] {
      // Focus leaving an untouched field (or a closing window) writes nothing.
      if (!field_->isModified()) return;
      bool ok = false;
      // The text is read in the user's locale, the same one refresh() writes it in.
      const double typed = QLocale().toDouble(field_->text().trimmed(), &ok);
      if (ok) {
        this->write(typed);
      } else {
        refresh(designer_.currentDesign());
      }
    });
    row->addWidget(field_);
  }
}

// The title is also the key findTitled() looks a row up by, so a renamed row is found only under
// its new title.
void SynthDesignValueRow::setTitle(const QString& title) {
  label_->setText(title);
  slider_->setAccessibleName(title);
  if (field_) field_->setAccessibleName(title);
}

QString SynthDesignValueRow::title() const { return label_->text(); }

void SynthDesignValueRow::write(double value) {
  const auto current = read_(designer_.currentDesign());
  // Without its container (a design without a source) a move changes nothing.
  if (current) write_(value);
  // Must come before the refresh, which leaves a focused field alone while it is marked as
  // modified.
  if (field_) field_->setModified(false);
  // A refused value leaves the design as it was: show that, even when the
  // message line already says so.
  refresh(designer_.currentDesign());
}

void SynthDesignValueRow::refresh(const SynthSoundDesign& design) {
  // The number field shows this value as it is, while the slider stops at its bounds: 3 in a range
  // of 0 to 1 reads 3.000 with the slider at its end.
  const double value = read_(design).value_or(low_);
  {
    // Without the blocker, showing a value would write it back rounded to a slider step: in a
    // range of 0 to 1, 0.12344 gives step 1234 and would come back as 0.1234.
    const QSignalBlocker blocker(slider_);
    // Equal bounds would divide by zero, so the slider then rests at its start.
    const double share = high_ > low_ ? (std::clamp(value, low_, high_) - low_) / (high_ - low_) : 0;
    slider_->setValue(static_cast<int>(std::lround(share * sliderSteps)));
  }
  // Typing in progress is not overwritten by another row's change.
  if (field_ && !(field_->hasFocus() && field_->isModified())) field_->setText(QLocale().toString(value, 'f', 3));
}

SynthDesignToggle::SynthDesignToggle(SynthInstrumentDesigner& designer, const QString& title,
                                     bool& (*field)(SynthSoundDesign&), QWidget* parent)
    : QWidget(parent), field_(field) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  box_ = new QCheckBox(literalMnemonicText(title), this);
  row->addWidget(box_);
  connect(box_, &QCheckBox::toggled, this, [this, &designer](bool on) {
    designer.editDesignFlag(field_, on);
    // Puts the box back if the designer did not take the change.
    refresh(designer.currentDesign());
  });
}

QString SynthDesignToggle::title() const { return box_->text(); }

void SynthDesignToggle::refresh(const SynthSoundDesign& design) {
  // The accessor wants a design it may change, so it gets a copy even for reading.
  SynthSoundDesign copy = design;
  const QSignalBlocker blocker(box_);
  box_->setChecked(field_(copy));
}

SynthTitledStepper::SynthTitledStepper(const QString& format, int low, int high, std::function<void(int)> write,
                                       QWidget* parent)
    : QWidget(parent), format_(format) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  label_ = plainLabel(this);
  stepper_ = new QSpinBox(this);
  keepWheelForScrolling(stepper_);
  // Set before the signal is connected: a lower bound above 0 moves the spin box's value, which
  // would otherwise count as an edit during construction.
  stepper_->setRange(low, high);
  stepper_->setSingleStep(1);
  // An empty argument leaves the bare title: "Inversion %1" gives "Inversion".
  stepper_->setAccessibleName(format_.arg(QString()).trimmed());
  // Only reports the number. The label keeps its old text until setValue() is called.
  connect(stepper_, &QSpinBox::valueChanged, this, [write = std::move(write)](int value) { write(value); });
  row->addWidget(label_);
  row->addWidget(stepper_);
  row->addStretch(1);
}

void SynthTitledStepper::setValue(int value) {
  label_->setText(format_.arg(QLocale().toString(value)));
  const QSignalBlocker blocker(stepper_);
  stepper_->setValue(value);
}

SynthCollapsibleGroup::SynthCollapsibleGroup(const QString& title, QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  header_ = new QToolButton(this);
  header_->setText(title);
  header_->setAccessibleName(title);
  header_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  header_->setAutoRaise(true);
  header_->setCheckable(true);
  column->addWidget(header_);
  body_ = new QWidget(this);
  content_ = new QVBoxLayout(body_);
  content_->setContentsMargins(12, 0, 0, 0);
  content_->setSpacing(8);
  column->addWidget(body_);
  connect(header_, &QToolButton::toggled, this, &SynthCollapsibleGroup::setOpen);
  // The header starts unchecked, so no toggled signal would set the arrow or hide the body.
  setOpen(false);
}

bool SynthCollapsibleGroup::isOpen() const { return header_->isChecked(); }

void SynthCollapsibleGroup::setOpen(bool open) {
  {
    // setOpen() also runs from the toggled signal; without the blocker, a call from code would
    // enter it a second time.
    const QSignalBlocker blocker(header_);
    header_->setChecked(open);
  }
  header_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
  body_->setVisible(open);
}

void SynthCollapsibleGroup::present(bool shown) {
  if (!shown && isOpen()) setOpen(false);
  setVisible(shown);
}

}  // namespace Orvanta
