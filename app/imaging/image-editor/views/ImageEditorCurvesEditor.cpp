/*
 * Shows one colour curve of the model's recipe as a graph and edits it through five sliders. A
 * slider change goes through pointChanged into a copy of the recipe, which is handed back to the
 * model; on recipeChanged the graph repaints and follow sets the sliders from the recipe. The
 * levels live in the recipe alone, while the editor and its graph each hold a channel number that
 * setCurveChannel keeps equal. following_ marks the write-back, so that it isn't taken for an
 * edit. An edit opens with beginGesture and ends with commitGesture, on release of the knob or at
 * once if none is held.
 */
#include "app/imaging/image-editor/views/ImageEditorCurvesEditor.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

#include "app/imaging/image-editor/ImageEditorModel.h"
#include "app/imaging/image-editor/views/ImageEditorViewCommon.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/controls/ScrollPanelSliders.h"
#include "app/kit/controls/HandPlacedWidget.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

// The position is the channel number: it indexes the recipe's curves and serves as the button's
// id, so the order must match the recipe's.
constexpr const char* curveChannelNames[] = {"Master", "Red", "Green", "Blue"};
// A level from 0 to 1 becomes a whole slider step, so 0.25 is step 250 and the finest change is
// 0.001.
constexpr int curveSliderSteps = 1000;

// The result points into the model's recipe, so use it before the recipe is replaced and don't
// store it. It is null without a model or for a channel that has no curve, which callers treat as
// no points.
const std::vector<double>* curveOf(const ImageEditorModel* editor, int channel) {
  if (!editor) return nullptr;
  const auto& curves = editor->recipe().color.curves;
  if (channel < 0 || std::size_t(channel) >= curves.size()) return nullptr;
  return &curves[std::size_t(channel)];
}

// The channel picker's segments, each as wide as its whole name: on one
// line where the column holds the four, each widened by an equal share of
// the room left; two by two where it does not, so that no name loses
// letters at a large text size in the narrow inspector.
class ChannelSegments final : public HandPlacedWidget {
 public:
  using HandPlacedWidget::HandPlacedWidget;

  bool hasHeightForWidth() const override { return true; }
  // Depends on the same rows() as place(), so the height asked for fits the arrangement that will
  // be made at that width.
  int heightForWidth(int width) const override { return rows(width) * rowHeight(); }
  QSize sizeHint() const override {
    int width = 0;
    for (const QWidget* segment : segments()) width += segment->sizeHint().width();
    return {width, rowHeight()};
  }
  // Two by two, the widest name sets the column's least width.
  QSize minimumSizeHint() const override {
    int widest = 0;
    for (const QWidget* segment : segments()) widest = std::max(widest, segment->sizeHint().width());
    return {2 * widest, rowHeight()};
  }


 private:
  // Direct children only, so a widget inside a segment isn't laid out as one. Their order is the
  // order the buttons were created in.
  QList<QWidget*> segments() const { return findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly); }
  int rowHeight() const {
    int height = 0;
    for (const QWidget* segment : segments()) height = std::max(height, segment->sizeHint().height());
    return height;
  }
  // With name widths of 60, 40, 50 and 50 the sum is 200: a width of 200 gives one row, 199 gives
  // two.
  int rows(int width) const { return width >= sizeHint().width() ? 1 : 2; }
  void place() override {
    const auto all = segments();
    if (all.isEmpty()) return;
    const int line = rowHeight();
    if (rows(width()) == 1) {
      // For those widths in 210 pixels, extra is 10 and each share of it 10 / 4 = 2. The first
      // three take 62, 42 and 52, ending at 156, and the last gets the remaining 54.
      const int extra = width() - sizeHint().width();
      int x = 0;
      for (int index = 0; index < all.size(); ++index) {
        // The last takes what the even shares leave, so the row ends flush.
        const int share = index + 1 == all.size() ? width() - x : all[index]->sizeHint().width() + extra / int(all.size());
        all[index]->setGeometry(x, 0, share, line);
        x += share;
      }
    } else {
      // An odd width leaves its spare pixel to the right column: 101 splits into 50 and 51.
      const int half = width() / 2;
      for (int index = 0; index < all.size(); ++index) {
        const int column = index % 2;
        all[index]->setGeometry(column * half, (index / 2) * line, column ? width() - half : half, line);
      }
    }
    // A new width can change the number of rows while the height is still the old one; this asks
    // the layout to measure again. Nothing is asked once the height fits, so the request doesn't
    // repeat itself.
    if (height() != heightForWidth(width())) updateGeometry();
  }
};

}  // namespace

ImageEditorCurveGraph::ImageEditorCurveGraph(AppModel& model, ImageEditorModel* editor, QWidget* parent)
    : QWidget(parent), model_(model), editor_(editor) {
  setObjectName(QStringLiteral("curveGraph"));
  setAccessibleName(editorText("RGB curves"));
  // 120 for the plot and 6 above and below it. drawnPoints and paintEvent use the same numbers, so
  // change them together.
  setFixedHeight(120 + 12);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  if (editor_) connect(editor_, &ImageEditorModel::recipeChanged, this, [this] {
    describe();
    update();
  });
  // update has several overloads; qOverload<>() picks the one without arguments, which the signal
  // can call.
  connect(&model_, &AppModel::tessarineThemeColorChanged, this, qOverload<>(&QWidget::update));
  describe();
}

void ImageEditorCurveGraph::setChannel(int channel) {
  if (channel_ == channel) return;
  channel_ = channel;
  describe();
  update();
}

void ImageEditorCurveGraph::describe() {
  QStringList levels;
  if (const auto* curve = curveOf(editor_, channel_))
    for (const double level : *curve) levels << QLocale().toString(level, 'f', 2);
  // The spoken form of the graph, such as "Red: 0.00, 0.25, 0.50" with the locale's decimal sign.
  // setChannel stores its number unchecked, so the clamp keeps the name lookup inside the four
  // names.
  setAccessibleDescription(editorText(curveChannelNames[std::clamp(channel_, 0, 3)]) + QStringLiteral(": ") +
                           levels.join(QStringLiteral(", ")));
}

std::vector<QPointF> ImageEditorCurveGraph::drawnPoints() const {
  std::vector<QPointF> points;
  const auto* curve = curveOf(editor_, channel_);
  if (!curve) return points;
  // Coordinates are those of the plot, before paintEvent shifts it by 6. In a widget 212 wide, w
  // is 200, and point 1 at level 0.25 lands at (50, 90), since y grows downwards.
  const double w = width() - 12, h = 120;
  // Points past the fifth would fall beyond the right edge, as k / 4 reaches 1 at the fifth. A
  // shorter curve gives fewer points.
  const std::size_t count = std::min<std::size_t>(curve->size(), ImageEditorCurvesEditor::pointCount);
  for (std::size_t k = 0; k < count; ++k) points.emplace_back(w * double(k) / 4, h * (1 - (*curve)[k]));
  return points;
}

void ImageEditorCurveGraph::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor ink = editorPalette(model_).ink;
  painter.setPen(Qt::NoPen);
  painter.setBrush(withAlpha(ink, 0.03));
  painter.drawRoundedRect(QRectF(rect()), 6, 6);
  // The background fills the whole widget; the plot starts 6 further in, so the dots of radius 3
  // at levels 0 and 1 aren't cut off.
  painter.translate(6, 6);
  const double w = width() - 12, h = 120;
  QPainterPath grid;
  // Five lines each way mark the quarters; the upright ones stand where the five points have their
  // x.
  for (int i = 0; i <= 4; ++i) {
    grid.moveTo(w * i / 4, 0);
    grid.lineTo(w * i / 4, h);
    grid.moveTo(0, h * i / 4);
    grid.lineTo(w, h * i / 4);
  }
  painter.strokePath(grid, QPen(withAlpha(ink, 0.1), 1));
  const QColor theme = editorThemeColor(model_);
  QPainterPath line;
  const auto points = drawnPoints();
  for (std::size_t k = 0; k < points.size(); ++k) {
    k == 0 ? line.moveTo(points[k]) : line.lineTo(points[k]);
    painter.setBrush(theme);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(points[k] - QPointF(3, 3), QSizeF(6, 6)));
  }
  // Stroked after the loop, so the line lies over the dots. With one point or none there is no
  // segment to draw.
  painter.strokePath(line, QPen(theme, 2));
}

ImageEditorCurvesEditor::ImageEditorCurvesEditor(AppModel& model, ImageEditorModel* editor, QWidget* parent)
    : QWidget(parent), editor_(editor) {
  setObjectName(QStringLiteral("curvesEditor"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 12, 0, 0);
  column->setSpacing(12);
  auto* picker = new ChannelSegments(this);
  picker->setObjectName(QStringLiteral("curveChannel"));
  picker->setAccessibleName(editorText("Channel"));
  QSizePolicy pickerPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  pickerPolicy.setHeightForWidth(true);
  picker->setSizePolicy(pickerPolicy);
  channels_ = new QButtonGroup(this);
  for (int index = 0; index < 4; ++index) {
    auto* segment = new QPushButton(editorText(curveChannelNames[index]), picker);
    segment->setObjectName(QStringLiteral("channel.") + QString::fromLatin1(curveChannelNames[index]));
    segment->setCheckable(true);
    segment->setChecked(index == 0);
    channels_->addButton(segment, index);
  }
  // Close to their names: the four keep one line in the narrow column
  // wherever their names fit side by side.
  styleSegments(picker, editorThemeColor(model), 3);
  // idClicked comes from a user's click and not from setChecked, so setCurveChannel can check a
  // button without being called again.
  connect(channels_, &QButtonGroup::idClicked, this, &ImageEditorCurvesEditor::setCurveChannel);
  column->addWidget(picker);
  graph_ = new ImageEditorCurveGraph(model, editor, this);
  column->addWidget(graph_);
  for (int point = 0; point < pointCount; ++point) {
    auto* row = new QHBoxLayout;
    auto* level = new QLabel(QStringLiteral("%1%").arg(point * 25), this);
    QFont small = level->font();
    setLayoutPointSize(small, 10);
    small.setStyleHint(QFont::Monospace);
    level->setFont(small);
    level->setFixedWidth(30);
    row->addWidget(level);
    auto* slider = new QSlider(Qt::Horizontal, this);
    keepWheelForScrolling(slider);
    slider->setObjectName(QStringLiteral("curvePoint.%1").arg(point + 1));
    slider->setRange(0, curveSliderSteps);
    slider->setPageStep(curveSliderSteps / 20);
    row->addWidget(slider, 1);
    column->addLayout(row);
    sliders_[std::size_t(point)] = slider;
    // valueChanged also fires for the setValue calls in follow; pointChanged turns those away.
    connect(slider, &QSlider::valueChanged, this,
            [this, point](int step) { pointChanged(point, double(step) / curveSliderSteps); });
    connect(slider, &QSlider::sliderReleased, this, [this] { if (editor_) editor_->commitGesture(); });
  }
  if (editor_) connect(editor_, &ImageEditorModel::recipeChanged, this, &ImageEditorCurvesEditor::follow);
  // The connection reports later changes only, so the sliders take their first levels here.
  follow();
}

void ImageEditorCurvesEditor::setCurveChannel(int channel) {
  channel = std::clamp(channel, 0, 3);
  // Checked before the early return, so the picker shows the right segment even if the channel is
  // unchanged.
  if (auto* segment = channels_->button(channel)) segment->setChecked(true);
  if (channel_ == channel) return;
  channel_ = channel;
  graph_->setChannel(channel);
  follow();
  // Sent last, when the graph and sliders already show the new channel.
  emit curveChannelChanged(channel);
}

void ImageEditorCurvesEditor::follow() {
  // setValue calls pointChanged before it returns. Without the flag, a recipe level of 0.3337
  // would come back rounded to 0.334 and open an edit nobody made.
  following_ = true;
  const auto* curve = curveOf(editor_, channel_);
  for (int point = 0; point < pointCount; ++point) {
    QSlider* slider = sliders_[std::size_t(point)];
    // A slider without a point in the curve is disabled and keeps its position.
    const bool present = curve && std::size_t(point) < curve->size();
    slider->setEnabled(present);
    slider->setAccessibleName(QCoreApplication::translate("ImageEditor", "%1 curve point %2")
                                  .arg(editorText(curveChannelNames[channel_]))
                                  .arg(QLocale().toString(point + 1)));
    // A knob being dragged is left alone, so the write-back can't pull it from under the pointer.
    if (present && !slider->isSliderDown())
      slider->setValue(int(std::lround(std::clamp((*curve)[std::size_t(point)], 0.0, 1.0) * curveSliderSteps)));
  }
  following_ = false;
}

void ImageEditorCurvesEditor::pointChanged(int point, double value) {
  if (following_ || !editor_) return;
  const auto* curve = curveOf(editor_, channel_);
  if (!curve || std::size_t(point) >= curve->size()) return;
  // Opened before the recipe changes, so the change falls inside the edit. Each step of a drag
  // passes here again; the commit waits for the release.
  editor_->beginGesture();
  ImageEditRecipe next = editor_->recipe();
  next.color.curves[std::size_t(channel_)][std::size_t(point)] = value;
  editor_->setRecipe(std::move(next));
  editor_->scheduleRender();
  // A click on the track or a key moves the knob without a drag: one step.
  if (!sliders_[std::size_t(point)]->isSliderDown()) editor_->commitGesture();
}

}  // namespace Orvanta
