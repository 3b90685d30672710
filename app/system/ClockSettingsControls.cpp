/*
 * Builds the clock settings form from the model's current values and sends each user change
 * straight back to the model. The model's change signals then schedule a rebuild, which discards
 * all rows and creates them anew, so the rows follow the model and not the other way round. The
 * rebuild waits for the event loop because the change may come from a control that the rebuild
 * deletes. Controls are filled before their signals are connected, or use signals that only a user
 * action emits, so that building the form does not write to the model.
 */
#include "app/system/ClockSettingsControls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeZone>
#include <QTimer>

#include "app/model/AppModel.h"
#include "app/kit/windows/RelativeTextSize.h"
#include "app/kit/controls/DesktopPaintedControls.h"
#include "app/kit/symbols/PaletteSymbols.h"
#include "app/system/ClockTexts.h"
#include "app/system/DesktopClockTimeZoneCatalog.h"
#include "app/kit/controls/ScrollPanelSliders.h"

namespace Orvanta {

namespace {

// Two or more exclusive buttons side by side, like a segmented control.
template <typename Value>
QWidget* segmented(QWidget* parent, const QString& name, const std::vector<std::pair<QString, Value>>& options,
                   Value current, std::function<void(Value)> choose) {
  // The box owns the buttons, the layout and the group, so removing the form row that holds it
  // frees them together.
  auto* box = new QWidget(parent);
  box->setObjectName(name);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // A button group is exclusive by default: checking one button unchecks the others, and a click
  // on the checked one leaves it checked.
  auto* group = new QButtonGroup(box);
  for (const auto& [title, value] : options) {
    auto* button = new QPushButton(title, box);
    button->setCheckable(true);
    button->setChecked(value == current);
    group->addButton(button);
    row->addWidget(button);
    // Uses clicked and not toggled, so a choice is reported once, by the button pressed, and not
    // also by the one that loses its check. Both captures are copies because the option list is
    // gone by the time the user clicks.
    QObject::connect(button, &QPushButton::clicked, box, [choose, value = value] { choose(value); });
  }
  row->addStretch();
  return box;
}

QLabel* secondaryLabel(const QString& text, QWidget* parent, bool caption) {
  auto* label = new QLabel(text, parent);
  // Plain text keeps Qt from guessing at rich text, so characters such as "<" show as written.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(caption);
  // The secondary colour, in either appearance.
  label->setForegroundRole(QPalette::PlaceholderText);
  // The caption style of the settings window's body text.
  if (caption) setRelativeTextSize(*label, 0.85);
  return label;
}

}  // namespace

// The model is kept by reference and must outlive this widget. The connections name this widget as
// receiver, so Qt drops them when it is destroyed.
ClockSettingsControls::ClockSettingsControls(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setObjectName(QStringLiteral("clockSettingsControls"));
  form_ = new QFormLayout(this);
  form_->setContentsMargins(0, 0, 0, 0);
  form_->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  // The signals can share one loop only because their member pointers have the same type; a signal
  // with other parameters needs a connect call of its own. A setting shown in the form but absent
  // from this list would not refresh its row when changed elsewhere.
  for (auto signal : {&AppModel::clockStyleChanged, &AppModel::analogClockFaceChanged,
                      &AppModel::clockFontDesignChanged, &AppModel::clockFontWeightChanged,
                      &AppModel::clockFormatChanged, &AppModel::clockTimeZoneIdentifiersChanged,
                      &AppModel::showsTimeZoneConverterChanged, &AppModel::appFontSizeChanged}) {
    connect(&model, signal, this, &ClockSettingsControls::scheduleRebuild);
  }
  rebuild();
}

void ClockSettingsControls::scheduleRebuild() {
  // A control's own signal started this change: rebuild once it has returned.
  if (rebuildPending_) return;
  // Further signals before the timer fires find the flag set, so a burst of changes costs one
  // rebuild.
  rebuildPending_ = true;
  // With this widget as the timer's context, the call is dropped if the widget is destroyed first.
  QTimer::singleShot(0, this, [this] {
    // Cleared before the rebuild, so that a change signalled during it can schedule another one.
    rebuildPending_ = false;
    rebuild();
  });
}

// Reads the labels back from the live form. Rows with a label column give that label's text; rows
// that span both columns count only if they hold a button or check box, so the two help texts at
// the end are left out.
QStringList ClockSettingsControls::rowLabels() const {
  QStringList labels;
  for (int row = 0; row < form_->rowCount(); ++row) {
    if (auto* item = form_->itemAt(row, QFormLayout::LabelRole)) {
      if (auto* label = qobject_cast<QLabel*>(item->widget())) labels.append(label->text());
      continue;
    }
    if (auto* item = form_->itemAt(row, QFormLayout::SpanningRole)) {
      if (auto* button = qobject_cast<QAbstractButton*>(item->widget())) labels.append(button->text());
    }
  }
  return labels;
}

// Starts by removing every row, and removeRow also deletes the row's widgets. It must therefore
// not run inside a signal of one of those controls; later changes go through scheduleRebuild for
// that reason. Pointers to controls taken before a rebuild are invalid after it.
void ClockSettingsControls::rebuild() {
  while (form_->rowCount() > 0) form_->removeRow(0);
  // The lambdas below capture this reference by reference. They end up referring to the AppModel
  // itself, not to a local, and so stay usable after this method returns.
  AppModel& model = model_;
  const bool analog = model.clockStyle() == DesktopClockStyle::analog;
  const QStringList zones = model.clockTimeZoneIdentifiers();
  const auto count = static_cast<int>(zones.size());

  form_->addRow(tr("Style"),
                segmented<DesktopClockStyle>(this, QStringLiteral("clockStyle"),
                                             {{tr("Digital"), DesktopClockStyle::digital},
                                              {tr("Analog"), DesktopClockStyle::analog}},
                                             model.clockStyle(), [&model](DesktopClockStyle style) {
                                               model.setClockStyle(style);
                                             }));

  if (analog) {
    auto* faces = new QComboBox(this);
    keepWheelForScrolling(faces);
    faces->setObjectName(QStringLiteral("analogClockFace"));
    // The item's position doubles as the enum value, here and in the font and weight lists: it is
    // cast to an index to select and back to a case on a choice. This holds only while
    // declaredCases yields the cases in the order of their values, counting from 0 without gaps.
    for (auto face : declaredCases<DesktopAnalogClockFace>()) faces->addItem(title(face));
    faces->setCurrentIndex(static_cast<int>(model.analogClockFace()));
    // The activated signal comes from a user's choice and not from setCurrentIndex, so selecting
    // the stored value does not write it back.
    connect(faces, &QComboBox::activated, this,
            [&model](int index) { model.setAnalogClockFace(static_cast<DesktopAnalogClockFace>(index)); });
    form_->addRow(tr("Clock face"), faces);
  }

  auto* fonts = new QComboBox(this);
  keepWheelForScrolling(fonts);
  fonts->setObjectName(QStringLiteral("clockFontDesign"));
  // A base size of 13 times the app's text scale; at a scale of 1.5 the options are drawn at 19.5,
  // which clockFont rounds to whole pixels.
  const double optionSize = 13 * scale(model.appFontSize());
  for (auto design : declaredCases<DesktopClockFontDesign>()) {
    fonts->addItem(title(design));
    // Each option in its own typeface, growing with the text size.
    fonts->setItemData(fonts->count() - 1, clockFont(design, optionSize, DesktopClockFontWeight::regular),
                       Qt::FontRole);
  }
  fonts->setCurrentIndex(static_cast<int>(model.clockFontDesign()));
  connect(fonts, &QComboBox::activated, this,
          [&model](int index) { model.setClockFontDesign(static_cast<DesktopClockFontDesign>(index)); });
  form_->addRow(tr("Font"), fonts);

  auto* weights = new QComboBox(this);
  keepWheelForScrolling(weights);
  weights->setObjectName(QStringLiteral("clockFontWeight"));
  for (auto weight : declaredCases<DesktopClockFontWeight>()) weights->addItem(title(weight));
  weights->setCurrentIndex(static_cast<int>(model.clockFontWeight()));
  connect(weights, &QComboBox::activated, this,
          [&model](int index) { model.setClockFontWeight(static_cast<DesktopClockFontWeight>(index)); });
  form_->addRow(tr("Font weight"), weights);

  auto* format = segmented<DesktopClockFormat>(this, QStringLiteral("clockFormat"),
                                               {{tr("12-hour"), DesktopClockFormat::twelveHour},
                                                {tr("24-hour"), DesktopClockFormat::twentyFourHour}},
                                               model.clockFormat(),
                                               [&model](DesktopClockFormat value) { model.setClockFormat(value); });
  // The analog style keeps this row visible but disabled, unlike the face row, which exists only
  // for analog clocks.
  format->setEnabled(!analog);
  form_->addRow(tr("Time format"), format);

  auto* countLabel = secondaryLabel(tr("%1 of 4").arg(QLocale().toString(count)), this, false);
  countLabel->setObjectName(QStringLiteral("clockZoneCount"));
  form_->addRow(tr("Time zones"), countLabel);

  const QString current = QString::fromUtf8(QTimeZone::systemTimeZoneId());
  const QStringList& catalogue = DesktopClockTimeZones::sortedIdentifiers();
  for (int index = 0; index < count; ++index) {
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("clockZoneRow.%1").arg(index));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* picker = new QComboBox(row);
    keepWheelForScrolling(picker);
    picker->setObjectName(QStringLiteral("clockZone"));
    const QString selected = index < zones.size() ? zones[index] : current;
    // A stored zone the catalogue does not list still shows as chosen.
    if (!catalogue.contains(selected)) picker->addItem(DesktopClockTimeZones::displayName(selected), selected);
    for (const auto& identifier : catalogue) picker->addItem(DesktopClockTimeZones::displayName(identifier), identifier);
    // Looks the zone up by its identifier, stored as item data, and not by its display name. The
    // unlisted zone, if there is one, was added above, so the search finds an entry in either
    // case.
    picker->setCurrentIndex(picker->findData(selected));
    // The identifier is read from the item and not from the catalogue by position: an unlisted
    // zone at the top moves each catalogue entry down by one, so item 1 would be catalogue entry
    // 0. The captured index is the clock's position in the model's list when the row was built.
    connect(picker, &QComboBox::activated, this, [&model, picker, index](int chosen) {
      model.setClockTimeZone(picker->itemData(chosen).toString(), index);
    });
    layout->addWidget(picker, 1);
    // A single remaining clock gets no remove button, so this form cannot empty the list.
    if (count >= 2) {
      // Borderless: the symbol alone, with no panel under the pointer.
      auto* remove = new DesktopPaintedButton(row);
      remove->setObjectName(QStringLiteral("removeClockZone"));
      showTextSizedSymbol(*remove, QStringLiteral("minus.circle"));
      remove->setToolTip(tr("Remove time zone"));
      remove->setAccessibleName(tr("Remove time zone"));
      connect(remove, &QToolButton::clicked, this, [&model, index] { model.removeClockTimeZone(index); });
      layout->addWidget(remove);
    }
    // Labels count from 1 while the model's index counts from 0: index 0 is shown as clock 1.
    form_->addRow(tr("Clock %1").arg(QLocale().toString(index + 1)), row);
  }

  auto* add = new QPushButton(tr("Add Time Zone"), this);
  add->setObjectName(QStringLiteral("addClockZone"));
  showTextSizedSymbol(*add, QStringLiteral("plus.circle"), SymbolInk{.role = QPalette::ButtonText, .fixed = {}});
  // Matches the limit of four in the count label: with three zones one more can be added, with
  // four the button is disabled.
  add->setEnabled(count <= 3);
  connect(add, &QPushButton::clicked, this, [&model] { model.addClockTimeZone(); });
  // A widget added without a label spans both columns, which is where rowLabels looks for button
  // texts.
  form_->addRow(add);

  auto* converter = new QCheckBox(tr("Show time zone converter"), this);
  converter->setObjectName(QStringLiteral("showsTimeZoneConverter"));
  converter->setChecked(model.showsTimeZoneConverter());
  // Below two zones the box is disabled but still shows the stored setting, which is left
  // unchanged.
  converter->setEnabled(count >= 2);
  // Connected after setChecked, since toggled also fires for changes made in code and would write
  // the value back to the model.
  connect(converter, &QCheckBox::toggled, this, [&model](bool on) { model.setShowsTimeZoneConverter(on); });
  form_->addRow(converter);

  form_->addRow(secondaryLabel(tr("Display one large clock or up to four compact world clocks. Each clock uses the "
                                  "same style, font, weight, and time format."),
                               this, true));
  form_->addRow(secondaryLabel(tr("With two or more clocks, the converter shifts every clock and date together. Each "
                                  "named time zone applies its own daylight-saving rules for the selected instant."),
                               this, true));
}

}  // namespace Orvanta
