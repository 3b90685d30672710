/*
 * Builds the temperature history window and keeps it in step with the model. The constructor lays
 * out the pickers, reading cards, chart stack and export button, then connects the model's signals
 * to refresh(). Picker clicks reach refresh() through setRange() and setSensor(), so each change
 * of input goes through that one method, which recomputes the time window, the cutoff line, the
 * card texts and the visible page together. Export runs beside this as a coroutine: it asks for a
 * file, encodes the samples on the main thread and writes them on a pool thread, and a failure
 * ends in one alert.
 */
#include "app/system/thermal/TemperatureHistoryView.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/platform/threads/ThreadPoolWork.h"
#include "app/kit/controls/RoundedGround.h"
#include "app/kit/windows/AppScenes.h"
#include "app/kit/dialogs/AlertTexts.h"
#include "app/kit/dialogs/FileDialogs.h"
#include "app/kit/dialogs/SheetOpening.h"
#include "app/kit/windows/RelativeTextSize.h"
#include "app/kit/symbols/PaletteSymbols.h"
#include "app/model/AppModel.h"
#include "app/system/DesktopThermalPressureRow.h"
#include "app/kit/symbols/TextSizedSymbol.h"
#include "core/AtomicFile.h"
#include "core/TemperatureCSV.h"

namespace Orvanta {

// The English text is both the label and the translation key that segmentedPicker() looks up, so
// rewording one here also changes the key its translations must use. A value outside the enum
// gives an empty string.
QString rawValue(TemperatureHistoryRange range) {
  switch (range) {
    case TemperatureHistoryRange::hour: return QStringLiteral("1 Hour");
    case TemperatureHistoryRange::sixHours: return QStringLiteral("6 Hours");
    case TemperatureHistoryRange::day: return QStringLiteral("24 Hours");
    case TemperatureHistoryRange::week: return QStringLiteral("7 Days");
    case TemperatureHistoryRange::month: return QStringLiteral("30 Days");
  }
  return {};
}

// Fixed spans, not calendar ones: a week is 7 × 86400 = 604800 s and a month is 30 × 86400 =
// 2592000 s. A value outside the enum falls back to one day.
double lengthSeconds(TemperatureHistoryRange range) {
  switch (range) {
    case TemperatureHistoryRange::hour: return 3600;
    case TemperatureHistoryRange::sixHours: return 21600;
    case TemperatureHistoryRange::day: return 86400;
    case TemperatureHistoryRange::week: return 604800;
    case TemperatureHistoryRange::month: return 2592000;
  }
  return 86400;
}

QString readingCardText(std::optional<double> celsius) {
  // NaN and infinities count as no reading, so a card shows the dash for them rather than "nan" or
  // "inf".
  if (!celsius || !std::isfinite(*celsius)) return QStringLiteral("—");
  // QString::number ignores the locale, unlike QLocale, which keeps the decimal point; 41.26
  // becomes "41.3 °C".
  return QString::number(*celsius, 'f', 1) + QStringLiteral(" °C");
}

namespace {

constexpr float secondaryOpacity = 0.6F;

// Makes a dimmed label. A scale of exactly 1.0 leaves the inherited font untouched; other values
// size it relative to the body text.
QLabel* secondaryLabel(const QString& text, QWidget* parent, double scale = 0.85, bool wraps = true) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(wraps);
  // Text styles by their factor of the window's body text.
  if (scale != 1.0) setRelativeTextSize(*label, scale);
  // The secondary ink of the window's text, taken again when the appearance
  // changes (an ink set once would keep the other appearance's colour).
  followPalette(*label, [label] {
    // The ink is read from the parent because the label's own WindowText is overridden below: read
    // from the label, it would return the previously set colour instead of the new appearance's.
    const QWidget* above = label->parentWidget();
    QColor ink = (above ? above->palette() : QApplication::palette()).color(QPalette::WindowText);
    ink.setAlphaF(secondaryOpacity);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, ink);
    label->setPalette(colours);
  });
  return label;
}

// Segments side by side; exactly one is checked.
template <typename Value, std::size_t N>
QWidget* segmentedPicker(const Value (&values)[N], Value chosen, QWidget* parent, const char* name,
                         const QString& label, std::function<void(Value)> choose) {
  // The values are offered in array order and the callback gets the value, not an index, so
  // reordering the array moves segments without changing what they choose.
  auto* picker = new QWidget(parent);
  picker->setObjectName(QString::fromLatin1(name));
  // The picker's label, which its segments do not show.
  picker->setAccessibleName(label);
  auto* row = new QHBoxLayout(picker);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // A QButtonGroup is exclusive by default, which is what unchecks the old segment when another is
  // clicked. It belongs to the picker and goes with it.
  auto* group = new QButtonGroup(picker);
  for (const Value value : values) {
    auto* segment = new QToolButton(picker);
    // The key is known only at run time and is looked up in the QObject translation context, not
    // in that of the view.
    segment->setText(QObject::tr(qPrintable(rawValue(value))));
    segment->setCheckable(true);
    segment->setChecked(value == chosen);
    segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    group->addButton(segment);
    // clicked, unlike toggled, does not fire for setChecked(), so building the picker makes no
    // call to choose. It does fire when the checked segment is clicked again; setRange() and
    // setSensor() return early on an unchanged value.
    QObject::connect(segment, &QToolButton::clicked, picker, [choose, value] { choose(value); });
    row->addWidget(segment);
  }
  return picker;
}

// The header's row stands on its title's first baseline: the picker moves
// down until its segments' text stands on the title's, again at each change
// of either font (the text size).
class FirstBaselineFollower final : public QObject {
 public:
  // Owned by the picker, so it lives as long as the segments it watches. The filters go on the
  // segments that exist now; the picker must therefore be filled before the follower is made.
  FirstBaselineFollower(QLabel& title, QWidget& picker) : QObject(&picker), title_(title), picker_(picker) {
    title.installEventFilter(this);
    for (auto* segment : picker.findChildren<QToolButton*>()) segment->installEventFilter(this);
    align();
  }
  bool eventFilter(QObject*, QEvent* event) override {
    // After the widget has taken its new font: its size hint is stale until then.
    if ((event->type() == QEvent::FontChange || event->type() == QEvent::Polish) && !pending_) {
      // One font change can send events to the title and to several segments; the flag folds them
      // into a single queued align().
      pending_ = true;
      QMetaObject::invokeMethod(
          this,
          [this] {
            pending_ = false;
            align();
          },
          Qt::QueuedConnection);
    }
    // False lets the event go on to its widget; the follower watches and consumes nothing.
    return false;
  }

 private:
  // Distance from the widget's top to its text baseline. With a size hint 40 high, a font height
  // of 30 and an ascent of 24, it is (40 - 30) / 2 + 24 = 29.
  static int baseline(const QWidget& widget) {
    // Text centred in the widget's height, as a label and a tool button draw it.
    const QFontMetrics metrics = widget.fontMetrics();
    return (widget.sizeHint().height() - metrics.height()) / 2 + metrics.ascent();
  }
  // The drop comes from size hints, not positions, so a margin already applied does not feed into
  // the next result. With baselines of 29 for the title and 18 for the segment the top margin
  // becomes 11. A segment baseline lower than the title's gives 0, as the picker is moved down but
  // not up. An unchanged margin is not set again, which spares a new layout pass.
  void align() {
    const auto* segment = picker_.findChild<QToolButton*>();
    if (!segment) return;
    const int drop = std::max(0, baseline(title_) - baseline(*segment));
    if (picker_.contentsMargins().top() != drop) picker_.setContentsMargins(0, drop, 0, 0);
  }

  QLabel& title_;
  QWidget& picker_;
  bool pending_ = false;
};

// The new object is not leaked: its constructor makes the picker its parent.
void alignOnFirstBaseline(QLabel& title, QWidget& picker) { new FirstBaselineFollower(title, picker); }

}  // namespace

// The model is held by reference and must outlive the view. The pickers start from the defaults of
// range_ and sensor_, so those members decide which segments are checked first.
TemperatureHistoryView::TemperatureHistoryView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setObjectName(QStringLiteral("temperatureHistoryView"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  // The content grows with the window, but not below its minimum width of 680; in a narrower
  // window the area scrolls sideways instead of squeezing the cards.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  outer->addWidget(scroll);
  auto* content = new QWidget(scroll);
  content->setMinimumWidth(680);
  scroll->setWidget(content);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(18);

  auto* header = new QHBoxLayout;
  auto* titles = new QVBoxLayout;
  titles->setSpacing(4);
  auto* title = new QLabel(tr("Temperature History"), content);
  QFont large = title->font();
  large.setBold(true);
  title->setFont(large);
  // The large-title style of the body text.
  setRelativeTextSize(*title, 2.1);
  titles->addWidget(title);
  // The subtitle wraps in the room the range picker leaves.
  titles->addWidget(secondaryLabel(tr("Battery and supported CPU/GPU sensors · sampled every minute"), content, 1.0));
  header->addLayout(titles, 1);
  auto* ranges =
      segmentedPicker<TemperatureHistoryRange>(allTemperatureHistoryRanges, range_, content, "rangePicker", tr("Range"),
                                               [this](TemperatureHistoryRange chosen) { setRange(chosen); });
  ranges->setFixedWidth(400);
  header->addWidget(ranges, 0, Qt::AlignTop);
  alignOnFirstBaseline(*title, *ranges);
  column->addLayout(header);

  auto* firstRow = new QHBoxLayout;
  firstRow->setSpacing(12);
  // These English titles are also the keys of cards_, which refresh() looks up literally and
  // dereferences without a null check. Renaming or removing a card means changing refresh() as
  // well.
  firstRow->addWidget(readingCard(QStringLiteral("battery.100percent"), QStringLiteral("Battery"), content));
  firstRow->addWidget(readingCard(QStringLiteral("cpu"), QStringLiteral("CPU"), content));
  firstRow->addWidget(readingCard(QStringLiteral("square.3.layers.3d"), QStringLiteral("GPU"), content));
  column->addLayout(firstRow);
  auto* secondRow = new QHBoxLayout;
  secondRow->setSpacing(12);
  secondRow->addWidget(readingCard(QStringLiteral("thermometer.medium"), QStringLiteral("Current"), content));
  secondRow->addWidget(readingCard(QStringLiteral("arrow.down"), QStringLiteral("Low"), content));
  secondRow->addWidget(readingCard(QStringLiteral("arrow.up"), QStringLiteral("High"), content));
  secondRow->addWidget(
      readingCard(QStringLiteral("gauge.with.dots.needle.33percent"), QStringLiteral("Thermal State"), content));
  column->addLayout(secondRow);

  auto* sensors = segmentedPicker<TemperatureHistorySensor>(
      allTemperatureHistorySensors, sensor_, content, "sensorPicker", tr("Sensor"),
      [this](TemperatureHistorySensor chosen) { setSensor(chosen); });
  sensors->setMaximumWidth(300);
  column->addWidget(sensors);
  column->addWidget(secondaryLabel(tr("CPU/GPU readings show the hottest available mapped sensor. Linux reports no "
                                      "system thermal pressure, so judge heat by these temperatures; exact safe chip "
                                      "limits are not published by the chip makers."),
                                   content));

  auto* box = new QFrame(content);
  box->setFrameShape(QFrame::StyledPanel);
  auto* boxLayout = new QVBoxLayout(box);
  boxLayout->setContentsMargins(8, 8, 8, 8);
  body_ = new QStackedWidget(box);
  auto* empty = new QWidget(body_);
  empty->setObjectName(QStringLiteral("noTemperatureData"));
  empty->setMinimumHeight(260);
  auto* emptyColumn = new QVBoxLayout(empty);
  emptyColumn->addStretch(1);
  auto* emptyIcon = new TextSizedSymbol(QStringLiteral("thermometer.medium"), QPalette::WindowText, 40, empty, 0, {},
                                       secondaryOpacity);
  emptyIcon->setObjectName(QStringLiteral("noTemperatureDataSymbol"));
  emptyColumn->addWidget(emptyIcon, 0, Qt::AlignHCenter);
  auto* emptyTitle = new QLabel(tr("No Temperature Data"), empty);
  QFont emptyFont = emptyTitle->font();
  emptyFont.setBold(true);
  emptyTitle->setFont(emptyFont);
  // The title style of the body text.
  setRelativeTextSize(*emptyTitle, 1.4);
  emptyTitle->setAlignment(Qt::AlignHCenter);
  emptyColumn->addWidget(emptyTitle);
  auto* emptyText = secondaryLabel(tr("Leave Orvanta running to build a local history."), empty, 1.0);
  emptyText->setAlignment(Qt::AlignHCenter);
  emptyColumn->addWidget(emptyText);
  emptyColumn->addStretch(1);
  // The order of the two addWidget calls matters: the empty state is page 0 and the chart page 1,
  // the indices that refresh() sets and showsChart() tests.
  body_->addWidget(empty);
  chart_ = new TemperatureHistoryChart(body_);
  body_->addWidget(chart_);
  boxLayout->addWidget(body_);
  column->addWidget(box, 1);

  auto* footer = new QHBoxLayout;
  // The caption's symbol, at the caption's size.
  auto* lock = new TextSizedSymbol(QStringLiteral("lock.shield"), QPalette::WindowText, 14, content, 0, {},
                                   secondaryOpacity);
  lock->setObjectName(QStringLiteral("historyStaysLocalSymbol"));
  setRelativeTextSize(*lock, 0.85);
  auto* privacy = new QHBoxLayout;
  privacy->setSpacing(6);
  privacy->addWidget(lock);
  privacy->addWidget(secondaryLabel(tr("All history stays on this computer."), content, 0.85, false));
  footer->addLayout(privacy);
  footer->addStretch(1);
  export_ = new QPushButton(tr("Export CSV…"), content);
  export_->setObjectName(QStringLiteral("exportCSV"));
  // The returned task is dropped on purpose of the call's form: a QCoro task starts at once and
  // runs to its end without its handle.
  connect(export_, &QPushButton::clicked, this, [this] { exportCSV(); });
  footer->addWidget(export_);
  column->addLayout(footer);

  // The lambda captures nothing; captures would live in the closure, not in the coroutine's frame,
  // and could be gone after the await. A cancelled dialog yields no files, which becomes the empty
  // string that exportCSV() takes as a cancel.
  chooseExportFile = [](QWidget* owner) -> QCoro::Task<QString> {
    auto choosing = openFileDialog(owner, {.acceptMode = QFileDialog::AcceptSave,
                                        .fileMode = QFileDialog::AnyFile,
                                        .directory = QStringLiteral("tessarine-temperature-history.csv"),
                                        .nameFilter = tr("Comma-separated text (*.csv)")});
    const QStringList chosen = co_await choosing;
    co_return chosen.isEmpty() ? QString() : chosen.front();
  };
  // The two high-temperature signals are here because they change the cutoff line in the chart,
  // not a reading. With the view as context, the connections end when it is destroyed.
  for (const auto changed : {&AppModel::samplesChanged, &AppModel::latestSampleChanged,
                             &AppModel::latestChipTemperaturesChanged, &AppModel::stopAtHighTemperatureChanged,
                             &AppModel::highTemperatureThresholdChanged}) {
    connect(&model_, changed, this, [this] { refresh(); });
  }
  // Must come last: it uses the cards, export_, chart_ and body_ made above, and gives the cards
  // their first text.
  refresh();
}

// Builds one card and records its value label in cards_ under the untranslated title. The value
// stays blank until refresh() fills it. Titles must be unique, since a second card of the same
// title would replace the first in the map and leave that one without updates.
QWidget* TemperatureHistoryView::readingCard(const QString& symbol, const QString& title, QWidget* parent) {
  auto* card = new RoundedGround(10, [](const QWidget&) { return QColor(128, 128, 128, 40); }, parent);
  card->setObjectName(QStringLiteral("card.") + title);
  card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(12, 12, 12, 12);
  row->setSpacing(10);
  // In the window's accent, which follows the theme colour and the
  // appearance, and sized with the text beside it.
  auto* icon = new TextSizedSymbol(symbol, QPalette::Highlight, 18, card, 22);
  icon->setObjectName(QStringLiteral("cardSymbol"));
  row->addWidget(icon);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(1);
  // Only the shown caption is translated; the object name and the map key keep the English title,
  // so lookups work in any language.
  texts->addWidget(secondaryLabel(tr(qPrintable(title)), card));
  auto* value = new QLabel(card);
  QFont headline = value->font();
  headline.setBold(true);
  value->setFont(headline);
  // The headline style of the body text.
  setRelativeTextSize(*value, 1.1);
  texts->addWidget(value);
  row->addLayout(texts);
  row->addStretch(1);
  cards_.insert(title, value);
  return card;
}

void TemperatureHistoryView::setRange(TemperatureHistoryRange range) {
  // Clicking the segment already checked ends here, without rebuilding the chart's content.
  if (range_ == range) return;
  range_ = range;
  refresh();
}

void TemperatureHistoryView::setSensor(TemperatureHistorySensor sensor) {
  if (sensor_ == sensor) return;
  sensor_ = sensor;
  refresh();
}

// Recomputes all that the window shows from the model and the two picks. The Battery, CPU, GPU,
// Current and Thermal State cards hold live values whatever the range, while Low and High come
// from the plot and so cover just the shown range and sensor.
void TemperatureHistoryView::refresh() {
  const KestrelwoodCore::Date now = model_.clock()->wallNow();
  // The window is measured back from the time of this call, so its start moves forward on a
  // refresh and not in between. The range goes through a double duration and is cast to the
  // clock's own unit.
  const auto since = now - std::chrono::duration_cast<KestrelwoodCore::Date::duration>(
                               std::chrono::duration<double>(lengthSeconds(range_)));
  // The battery's line follows the user's threshold and appears only while stopping at high
  // temperature is on; the CPU and GPU share a fixed line at 100. With the battery shown and the
  // setting off, the rule stays empty.
  std::optional<TemperatureHistoryRule> rule;
  if (sensor_ == TemperatureHistorySensor::battery && model_.stopAtHighTemperature()) {
    rule = TemperatureHistoryRule{model_.highTemperatureThreshold(), tr("Safety cutoff"), true};
  } else if (sensor_ != TemperatureHistorySensor::battery) {
    rule = TemperatureHistoryRule{100, tr("CPU/GPU cutoff"), false};
  }
  auto content = std::make_shared<const TemperatureHistoryContent>(model_.samples(), since, sensor_, rule);
  const auto& latest = model_.latestSample();
  const std::optional<double> battery = latest ? latest->batteryCelsius : std::nullopt;
  const auto cpu = model_.currentCPUCelsius();
  const auto gpu = model_.currentGPUCelsius();
  cards_.value(QStringLiteral("Battery"))->setText(readingCardText(battery));
  cards_.value(QStringLiteral("CPU"))->setText(readingCardText(cpu));
  cards_.value(QStringLiteral("GPU"))->setText(readingCardText(gpu));
  const std::optional<double> current = sensor_ == TemperatureHistorySensor::battery ? battery
                                        : sensor_ == TemperatureHistorySensor::cpu   ? cpu
                                                                                     : gpu;
  cards_.value(QStringLiteral("Current"))->setText(readingCardText(current));
  cards_.value(QStringLiteral("Low"))->setText(readingCardText(content->plot.low()));
  cards_.value(QStringLiteral("High"))->setText(readingCardText(content->plot.high()));
  cards_.value(QStringLiteral("Thermal State"))
      ->setText(latest ? thermalStateDisplayName(latest->thermalState) : QStringLiteral("—"));
  // Read before content is moved into the chart, after which the pointer is null. The one flag
  // drives both the button and the page, so the two cannot disagree.
  const bool plotted = !content->plot.points().empty();
  export_->setEnabled(plotted);
  chart_->setContent(std::move(content));
  body_->setCurrentIndex(plotted ? 1 : 0);
}

// QMap::value gives a null pointer for an unknown title, so such a title yields an empty string
// and adds no entry to the map.
QString TemperatureHistoryView::cardText(const QString& title) const {
  const QLabel* label = cards_.value(title);
  return label ? label->text() : QString();
}

bool TemperatureHistoryView::showsChart() const { return body_->currentIndex() == 1; }

bool TemperatureHistoryView::canExport() const { return export_->isEnabled(); }

QMessageBox* TemperatureHistoryView::exportAlert() const { return alert_; }

// Runs on the main thread except for the write itself. An empty function or a cancelled dialog
// ends it quietly, with no error set.
QCoro::Task<> TemperatureHistoryView::exportCSV() {
  if (!chooseExportFile) co_return;
  // The window can be closed while the dialog is open or the file is being written. After each
  // await the guard is tested before any member is touched.
  const QPointer<TemperatureHistoryView> self(this);
  auto choosing = chooseExportFile(this);
  const QString chosen = co_await choosing;
  if (!self || chosen.isEmpty()) co_return;
  // Every recorded sample, whatever the range and sensor shown.
  std::string text = KestrelwoodCore::TemperatureCSV::encode(model_.samples());
  // The atomic write syncs the file: off the GUI thread.
  ThreadPoolWork<QString> writing{[path = std::filesystem::path(chosen.toStdString()), text = std::move(text)] {
    const auto written = KestrelwoodCore::writeFileAtomically(path, text, 0644);
    return written ? QString() : QString::fromLocal8Bit(written.error().message().c_str());
  }};
  const QString error = co_await writing;
  // If the view has gone by now, the write has still run but its error is not shown.
  if (self && !error.isEmpty()) setExportError(error);
}

// Stores the error and shows it. An empty optional just clears the stored one, while an empty
// string still counts as an error and reads "Unknown error".
void TemperatureHistoryView::setExportError(std::optional<QString> error) {
  exportError_ = std::move(error);
  if (!exportError_) return;
  const QString message = exportError_->isEmpty() ? tr("Unknown error") : *exportError_;
  // A second failure while the alert is up replaces its text, so alerts do not pile up.
  if (alert_ && alert_->isVisible()) {
    alert_->setInformativeText(message);
    return;
  }
  // The view is the parent, so the box cannot outlive it; alert_ is a QPointer and turns null once
  // the box is deleted.
  alert_ = new QMessageBox(QMessageBox::Warning, {}, {}, QMessageBox::Ok, this);
  alert_->setObjectName(QStringLiteral("exportFailedAlert"));
  setAlertTexts(*alert_, tr("Export Failed"), message);
  // OK, Escape or a close: every dismissal clears the error.
  openSheet(alert_, this, [this](int) { exportError_.reset(); });
}

// Registers a factory, so no view is built here. It ignores the module argument and returns a view
// without a parent, which its caller has to place.
void installTemperatureHistoryWindow(AppScenes& scenes) {
  scenes.installContent(AppScene::temperatureHistory, [](AppModel& model, std::optional<DesktopModule>) -> QWidget* {
    return new TemperatureHistoryView(model);
  });
}

}  // namespace Orvanta
