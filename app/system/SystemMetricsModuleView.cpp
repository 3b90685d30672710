/*
 * Builds the module as one column of metric tiles, a thermal row, usage rows and the keep-awake
 * section, and keeps it in step with the AppModel. The constructor creates every widget once and
 * connects the model's change signals to a single refresh. That refresh reads the model anew,
 * passes content and colours down, and shows or hides rows instead of creating or deleting them.
 * Each tile remembers what it was last given, so a refresh that changes nothing for it costs
 * little.
 */
#include "app/system/SystemMetricsModuleView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/kit/controls/AccessibilityHidden.h"
#include "app/kit/controls/AccessibleValue.h"
#include "app/kit/controls/DesktopPaintedControls.h"
#include "app/model/AppModel.h"
#include "app/system/DesktopThermalPressureRow.h"
#include "app/system/KeepAwakeSessionSection.h"
#include "app/kit/text/ModuleContentStyle.h"

namespace Orvanta {

using Metric = DesktopSystemMetricsLayout::Metric;

namespace {
// An alert replaces the ink with orange at a fixed opacity; the opacity passed in then has no
// effect.
QColor metricAccent(const QColor& ink, double opacity, bool isAlert) {
  return isAlert ? withOpacity(systemOrange(), 0.92) : withOpacity(ink, opacity);
}

// A one-line title that keeps its whole font and is drawn down to
// `smallest` of it to fit its width, past that cut with an ellipsis.
class ShrinkingTitle final : public QLabel {
 public:
  ShrinkingTitle(double smallest, QWidget* parent) : QLabel(parent), smallest_(smallest) {
    setTextFormat(Qt::PlainText);
  }
  // The label's own minimum would be as wide as its text and would keep the layout from narrowing
  // the tile. Only the height is kept.
  QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
  // The font and text drawn at the current width.
  std::pair<QFont, QString> shown() const {
    QFont font = this->font();
    const int room = contentsRect().width();
    // Before the first layout there may be no width; shrinking for it would end in the smallest
    // font and a cut text.
    if (room <= 0) return {font, text()};
    const double least = font.pointSizeF() * smallest_;
    // Shrinks in steps of 5 percent, so 10 points go to 9.5, then about 9.03, and so on. The
    // std::max makes the last step land on the lower limit, which ends the loop even when the text
    // still does not fit.
    while (font.pointSizeF() > least && QFontMetricsF(font).horizontalAdvance(text()) > room) {
      font.setPointSizeF(std::max(least, font.pointSizeF() * 0.95));
    }
    return {font, QFontMetrics(font).elidedText(text(), Qt::ElideRight, room)};
  }

 protected:
  // Paints in place of QLabel so that the reduced font exists only while drawing. The widget's own
  // font keeps its full size, and a wider tile gets the larger title back.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const auto [font, text] = shown();
    painter.setFont(font);
    painter.drawText(contentsRect(), static_cast<int>(alignment()) | Qt::TextSingleLine, text);
  }

 private:
  double smallest_;
};
}  // namespace

SystemMetricTile::SystemMetricTile(Metric metric, QWidget* parent) : QWidget(parent), metric_(metric) {
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(4);
  // The long title may shrink to 0.7 of its size to stay on one line.
  title_ = metric == Metric::memoryPressure ? new ShrinkingTitle(0.7, this) : plainLabel(this);
  value_ = plainLabel(this);
  bar_ = new DesktopMeterBar(this);
  // A thousand steps let the bar move by tenths of a percent, finer than the whole percentage in
  // the text.
  bar_->setRange(0, 1000);
  bar_->setFixedHeight(4);
  caption_ = plainLabel(this);
  for (QWidget* part : std::initializer_list<QWidget*>{title_, value_, bar_, caption_}) stack->addWidget(part);
  // The bar shows the percentage beside it again.
  hideFromAccessibility(*bar_);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Equal shares whatever the texts' widths.
  title_->setMinimumWidth(1);
  // A minimum of 1 takes the place of the label's size hint in the layout; 0 would count as not
  // set.
  caption_->setMinimumWidth(1);
  if (metric == Metric::memoryPressure) {
    // One element: its value reads the percentage and the level.
    setAccessibleName(tr("Memory pressure"));
    // The tile itself carries the name and the value, so the labels would otherwise be read out a
    // second time.
    for (QWidget* part : std::initializer_list<QWidget*>{title_, value_, caption_}) hideFromAccessibility(*part);
    title_->setObjectName(QStringLiteral("memoryPressureTitle"));
  }
}

void SystemMetricTile::apply(const MetricTileContent& content, const QColor& ink, AppFontSize fontSize) {
  const Applied next{content, ink, fontSize};
  // The view refreshes every tile on any of its signals, so most calls may bring nothing new and
  // end here.
  if (applied_ == next) return;
  // Both flags compare with the previous state and must be worked out before applied_ is
  // overwritten below.
  const bool restyles = !applied_ || applied_->ink != ink || applied_->content.isAlert != content.isAlert;
  const bool refonts = !applied_ || applied_->fontSize != fontSize;
  applied_ = next;
  if (refonts) {
    titleFont_ = withTracking(scaledFont(9, fontSize, QFont::DemiBold), 0.7);
    // The headline text style, which follows the text size.
    value_->setFont(scaledFont(13, fontSize, QFont::DemiBold, FontDesign::standard, metric_ != Metric::memoryPressure));
    caption_->setFont(scaledFont(8, fontSize, QFont::Normal));
  }
  titleText_ = content.title;
  // Needs the new font and the new text to be stored already.
  fitTitle();
  value_->setText(percentText(content.fraction));
  caption_->setText(content.caption);
  // An absent fraction empties the bar, and one above 1 fills it, although the text beside it may
  // read "120%".
  bar_->setValue(static_cast<int>(std::lround(std::clamp(content.fraction.value_or(0), 0.0, 1.0) * 1000)));
  if (restyles) {
    setLabelColor(title_, withOpacity(ink, 0.5));
    setLabelColor(value_, metricAccent(ink, 0.84, content.isAlert));
    setLabelColor(caption_, withOpacity(ink, 0.48));
    bar_->setColours(withOpacity(ink, 0.12), metricAccent(ink, 0.68, content.isAlert), 2);
  }
}

// Sets only what differs, which spares the label needless layout work. The shrinking to the width
// happens later, when the title is painted.
void SystemMetricTile::fitTitle() {
  if (title_->font() != titleFont_) title_->setFont(titleFont_);
  if (title_->text() != titleText_) title_->setText(titleText_);
}

std::pair<QFont, QString> SystemMetricTile::shownTitle() const {
  // The cast holds because the constructor creates a ShrinkingTitle for exactly this metric; both
  // conditions must change together.
  if (metric_ == Metric::memoryPressure) return static_cast<const ShrinkingTitle*>(title_)->shown();
  return {title_->font(), title_->text()};
}

QString SystemMetricTile::valueText() const { return value_->text(); }
QString SystemMetricTile::captionText() const { return caption_->text(); }
QColor SystemMetricTile::valueColor() const { return value_->palette().color(QPalette::WindowText); }
int SystemMetricTile::barValue() const { return bar_->value(); }

SystemMetricsModuleView::SystemMetricsModuleView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setObjectName(QStringLiteral("moduleView.systemMetrics"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, moduleCardTitleRowHeight, 12, 10);
  layout->setSpacing(8);

  auto* tileRow = new QHBoxLayout;
  tileRow->setSpacing(DesktopSystemMetricsLayout::spacing);
  for (std::size_t i = 0; i < DesktopSystemMetricsLayout::allCases.size(); ++i) {
    tiles_[i] = new SystemMetricTile(DesktopSystemMetricsLayout::allCases[i], this);
    // The first entry of allCases is the memory tile, and refresh() also sets the accessible value
    // on index 0. A new order there needs both places changed.
    if (i == 0) markGivesAccessibleValue(*tiles_[0]);
    tileRow->addWidget(tiles_[i], 1);
  }
  layout->addLayout(tileRow);

  thermalRow_ = new DesktopThermalPressureRow(modulePalette(model).ink, model.appFontSize(), this);
  layout->addWidget(thermalRow_);

  const std::array<std::pair<ResourceUsageKind, QString>, 3> rows{{
      {ResourceUsageKind::cpu, tr("Orvanta CPU")},
      {ResourceUsageKind::memory, tr("Orvanta memory")},
      {ResourceUsageKind::storage, tr("Orvanta storage")},
  }};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    auto* row = new QWidget(this);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* title = plainLabel(row, rows[i].second);
    auto* text = plainLabel(row);
    line->addWidget(title);
    line->addStretch(1);
    line->addWidget(text);
    layout->addWidget(row);
    // The kind is stored with the widgets so that refresh() can pick the matching switch and byte
    // count for each row.
    usageRows_[i] = {rows[i].first, row, title, text};
  }

  session_ = new KeepAwakeSessionSection(model, this);
  layout->addWidget(session_);

  // The loop works because these signals share one member-pointer type; a signal with other
  // parameters needs its own connect.
  for (auto signal : {&AppModel::systemMetricsChanged, &AppModel::tessarineResourceUsageChanged,
                      &AppModel::showsTessarineCPUChanged, &AppModel::showsTessarineMemoryChanged,
                      &AppModel::showsTessarineStorageChanged, &AppModel::usesDarkDesktopAppearanceChanged,
                      &AppModel::sessionChanged, &AppModel::appFontSizeChanged}) {
    connect(&model, signal, this, &SystemMetricsModuleView::refresh);
  }
  // The signals report changes only, so the first state has to be fetched here.
  refresh();
}

void SystemMetricsModuleView::refresh() {
  const QColor ink = modulePalette(model_).ink;
  const AppFontSize size = model_.appFontSize();
  const auto& metrics = model_.systemMetrics();
  for (auto* tile : tiles_) tile->apply(metricTileContent(tile->metric(), metrics), ink, size);
  setAccessibleValue(*tiles_[0], memoryPressureAccessibilityValue(metrics));
  // Passes on colour and text size only; the thermal reading is not supplied from here.
  thermalRow_->setAppearance(ink, size);

  const auto& usage = model_.tessarineResourceUsage();
  for (const auto& row : usageRows_) {
    bool shown = false;
    // Stays empty for the processor row, whose text is then the percentage alone.
    std::optional<std::int64_t> bytes;
    switch (row.kind) {
      case ResourceUsageKind::cpu: shown = model_.showsTessarineCPU(); break;
      case ResourceUsageKind::memory:
        shown = model_.showsTessarineMemory();
        bytes = usage.memoryBytes;
        break;
      case ResourceUsageKind::storage:
        shown = model_.showsTessarineStorage();
        bytes = usage.storageBytes;
        break;
    }
    // A hidden row gives up its place in the layout, so the rows below move up.
    row.row->setVisible(shown);
    // The text size setting is not passed here, so these rows stay at 11 whatever the user
    // chooses.
    const QFont font = fixedFont(11, QFont::Medium, FontDesign::monospaced);
    row.title->setFont(font);
    row.text->setFont(font);
    setLabelColor(row.title, withOpacity(ink, 0.78));
    setLabelColor(row.text, withOpacity(ink, 0.78));
    row.text->setText(resourceUsageText(bytes, resourceUsageShare(row.kind, usage, metrics)));
  }
  // Only the visibility is decided here; the section was given the model to read for itself.
  session_->setVisible(model_.hasActiveSession());
}

QList<QPair<QString, QString>> SystemMetricsModuleView::shownUsageRows() const {
  QList<QPair<QString, QString>> shown;
  for (const auto& row : usageRows_) {
    // isHidden() reflects the row's own switch, whereas isVisible() would be false for every row
    // while the window is not on screen.
    if (!row.row->isHidden()) shown.append({row.title->text(), row.text->text()});
  }
  return shown;
}

bool SystemMetricsModuleView::showsSessionSection() const { return !session_->isHidden(); }

}  // namespace Orvanta
