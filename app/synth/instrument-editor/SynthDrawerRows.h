#pragma once
// The rows every page of the sound drawer is built from: a titled slider
// with a three-decimal number field, the same without the field for the
// procedural source's values, a toggle on a flag of the design, a titled
// stepper and a collapsible group. A row reads the design it is given and
// writes each change through the one designer operation its page hands
// it; it clamps nothing beyond its slider's range, and a typed number goes
// on unchanged for the designer's validation to decide.
//
// Owner: the page that holds them. Thread: main thread.
#include <QComboBox>
#include <QFont>
#include <QCoreApplication>
#include <QSignalBlocker>
#include <QSlider>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "app/interfaces/synth/SynthesizerStatus.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QLineEdit;
class QSpinBox;
class QToolButton;
class QVBoxLayout;

namespace Orvanta {

// The synthesizer's caption size (0.85 of the window's body text, kept at
// that factor through a text-size change), for the drawer and the studio,
// whose texts inherit it.
void setSynthCaptionSize(QWidget& widget);

// A segmented picker: exclusive checkable segments side by side, joined
// with no space between, added one by one with segment().
QWidget* segmentedPicker(QWidget* parent, const QString& name, const QString& accessibleName);
QPushButton* segment(QWidget& picker, const QString& title);
// Fonts that set only a weight, or only the monospaced family: the size
// still comes from around them and follows the text size.
QFont synthWeightOnly(QFont::Weight weight);
QFont synthMonospacedOnly();

// A slider that reads out its value as `valueText` writes it for a position
// (a readout's text, a percentage), never its raw step: also after a
// position set with its signals blocked.
class SynthValueSlider : public QSlider {
 public:
  SynthValueSlider(std::function<QString(int position)> valueText, QWidget* parent);

 protected:
  void sliderChange(SliderChange change) override;

 private:
  std::function<QString(int)> valueText_;
};
// A share of 0..1 (or -1..1) as a whole percentage: "50%", "-25%".
QString synthShareText(double share);
// `label` in the secondary text colour (the placeholder's) of the palette it
// has, now and whenever the appearance gives it another.
void followSecondaryText(QLabel& label);

class SynthInstrumentDesigner;

// Reads a value from the design; none when its container is absent.
using SynthDesignReader = std::function<std::optional<double>(const SynthSoundDesign&)>;

class SynthDesignValueRow : public QWidget {
  Q_OBJECT
 public:
  static constexpr int sliderSteps = 10000;
  enum class Field { numberField, sliderOnly };

  SynthDesignValueRow(SynthInstrumentDesigner& designer, const QString& title, double low, double high,
                      SynthDesignReader read, std::function<void(double)> write, Field field,
                      QWidget* parent = nullptr);

  // Shows the design's value in place (the lower bound while it has none).
  void refresh(const SynthSoundDesign& design);
  void setTitle(const QString& title);
  QString title() const;
  // For ranges that follow other values; the next refresh shows it.
  void setRange(double low, double high) {
    low_ = low;
    high_ = high;
  }
  double low() const { return low_; }
  double high() const { return high_; }

  QLabel* label() const { return label_; }
  QSlider* slider() const { return slider_; }
  QLineEdit* numberField() const { return field_; }

 private:
  void write(double value);

  SynthInstrumentDesigner& designer_;
  double low_;
  double high_;
  SynthDesignReader read_;
  std::function<void(double)> write_;
  QLabel* label_;
  QSlider* slider_;
  QLineEdit* field_ = nullptr;
};

// A toggle on a flag of the design, written with editDesignFlag.
class SynthDesignToggle : public QWidget {
  Q_OBJECT
 public:
  SynthDesignToggle(SynthInstrumentDesigner& designer, const QString& title, bool& (*field)(SynthSoundDesign&),
                    QWidget* parent = nullptr);
  void refresh(const SynthSoundDesign& design);
  QString title() const;
  QCheckBox* box() const { return box_; }

 private:
  bool& (*field_)(SynthSoundDesign&);
  QCheckBox* box_;
};

// A stepper whose label is a format filled with its value ("Inversion %1").
class SynthTitledStepper : public QWidget {
  Q_OBJECT
 public:
  SynthTitledStepper(const QString& format, int low, int high, std::function<void(int)> write,
                     QWidget* parent = nullptr);
  void setValue(int value);
  QLabel* label() const { return label_; }
  QSpinBox* stepper() const { return stepper_; }

 private:
  QString format_;
  QLabel* label_;
  QSpinBox* stepper_;
};

// A titled group that starts collapsed each time it comes into view.
class SynthCollapsibleGroup : public QWidget {
  Q_OBJECT
 public:
  SynthCollapsibleGroup(const QString& title, QWidget* parent = nullptr);
  QVBoxLayout* content() const { return content_; }
  QToolButton* header() const { return header_; }
  bool isOpen() const;
  void setOpen(bool open);
  // Hidden, it forgets being open.
  void present(bool shown);

 private:
  QToolButton* header_;
  QWidget* body_;
  QVBoxLayout* content_;
};

// The first `count` cases of a stored enum, each shown by its raw value
// (the display name) and tagged with its index.
template <typename Enum>
void fillRawValuePicker(QComboBox* picker, std::size_t count = RawValues<Enum>::values.size()) {
  for (std::size_t index = 0; index < count; ++index) {
    const auto raw = RawValues<Enum>::values[index];
    picker->addItem(QCoreApplication::translate("SynthSoundDrawer",
                                                QByteArray(raw.data(), qsizetype(raw.size())).constData()),
                    int(index));
  }
}

// Selects the item tagged `value` without reporting a choice; none matches: no item.
inline void selectPickerData(QComboBox* picker, const QVariant& value) {
  const QSignalBlocker blocker(picker);
  picker->setCurrentIndex(picker->findData(value));
}

// The row or toggle whose title is `title`, for the pages' lookups.
template <typename Row>
Row* findTitled(const std::vector<Row*>& rows, const QString& title) {
  const auto found = std::ranges::find_if(rows, [&](Row* row) { return row->title() == title; });
  return found == rows.end() ? nullptr : *found;
}

}  // namespace Orvanta
