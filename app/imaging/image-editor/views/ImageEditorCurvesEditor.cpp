#include "app/imaging/image-editor/views/ImageEditorCurvesEditor.h"

#include <QButtonGroup>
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
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

constexpr const char* curveChannelNames[] = {"Master", "Red", "Green", "Blue"};
constexpr int curveSliderSteps = 1000;

const std::vector<double>* curveOf(const ImageEditorModel* editor, int channel) {
  if (!editor) return nullptr;
  const auto& curves = editor->recipe().color.curves;
  if (channel < 0 || std::size_t(channel) >= curves.size()) return nullptr;
  return &curves[std::size_t(channel)];
}

}  // namespace

ImageEditorCurveGraph::ImageEditorCurveGraph(AppModel& model, ImageEditorModel* editor, QWidget* parent)
    : QWidget(parent), model_(model), editor_(editor) {
  setObjectName(QStringLiteral("curveGraph"));
  setAccessibleName(editorText("RGB curves"));
  setFixedHeight(120 + 12);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  if (editor_) connect(editor_, &ImageEditorModel::recipeChanged, this, [this] {
    describe();
    update();
  });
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
  setAccessibleDescription(editorText(curveChannelNames[std::clamp(channel_, 0, 3)]) + QStringLiteral(": ") +
                           levels.join(QStringLiteral(", ")));
}

std::vector<QPointF> ImageEditorCurveGraph::drawnPoints() const {
  std::vector<QPointF> points;
  const auto* curve = curveOf(editor_, channel_);
  if (!curve) return points;
  const double w = width() - 12, h = 120;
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
  painter.translate(6, 6);
  const double w = width() - 12, h = 120;
  QPainterPath grid;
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
  painter.strokePath(line, QPen(theme, 2));
}

ImageEditorCurvesEditor::ImageEditorCurvesEditor(AppModel& model, ImageEditorModel* editor, QWidget* parent)
    : QWidget(parent), editor_(editor) {
  setObjectName(QStringLiteral("curvesEditor"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 12, 0, 0);
  column->setSpacing(12);
  auto* picker = new QWidget(this);
  picker->setObjectName(QStringLiteral("curveChannel"));
  picker->setAccessibleName(editorText("Channel"));
  auto* segments = new QHBoxLayout(picker);
  segments->setContentsMargins(0, 0, 0, 0);
  segments->setSpacing(0);
  channels_ = new QButtonGroup(this);
  for (int index = 0; index < 4; ++index) {
    auto* segment = new QPushButton(editorText(curveChannelNames[index]), picker);
    segment->setObjectName(QStringLiteral("channel.") + QString::fromLatin1(curveChannelNames[index]));
    segment->setCheckable(true);
    segment->setChecked(index == 0);
    // The four share the column's width: their text's width must not make
    // the page wider than the narrow inspector and cut every row's end.
    segment->setMinimumWidth(0);
    segment->setSizePolicy(QSizePolicy::Ignored, segment->sizePolicy().verticalPolicy());
    channels_->addButton(segment, index);
    segments->addWidget(segment);
  }
  styleSegments(picker, editorThemeColor(model));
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
    connect(slider, &QSlider::valueChanged, this,
            [this, point](int step) { pointChanged(point, double(step) / curveSliderSteps); });
    connect(slider, &QSlider::sliderReleased, this, [this] { if (editor_) editor_->commitGesture(); });
  }
  if (editor_) connect(editor_, &ImageEditorModel::recipeChanged, this, &ImageEditorCurvesEditor::follow);
  follow();
}

void ImageEditorCurvesEditor::setCurveChannel(int channel) {
  channel = std::clamp(channel, 0, 3);
  if (auto* segment = channels_->button(channel)) segment->setChecked(true);
  if (channel_ == channel) return;
  channel_ = channel;
  graph_->setChannel(channel);
  follow();
  emit curveChannelChanged(channel);
}

void ImageEditorCurvesEditor::follow() {
  following_ = true;
  const auto* curve = curveOf(editor_, channel_);
  for (int point = 0; point < pointCount; ++point) {
    QSlider* slider = sliders_[std::size_t(point)];
    const bool present = curve && std::size_t(point) < curve->size();
    slider->setEnabled(present);
    slider->setAccessibleName(QCoreApplication::translate("ImageEditor", "%1 curve point %2")
                                  .arg(editorText(curveChannelNames[channel_]))
                                  .arg(QLocale().toString(point + 1)));
    if (present && !slider->isSliderDown())
      slider->setValue(int(std::lround(std::clamp((*curve)[std::size_t(point)], 0.0, 1.0) * curveSliderSteps)));
  }
  following_ = false;
}

void ImageEditorCurvesEditor::pointChanged(int point, double value) {
  if (following_ || !editor_) return;
  const auto* curve = curveOf(editor_, channel_);
  if (!curve || std::size_t(point) >= curve->size()) return;
  editor_->beginGesture();
  ImageEditRecipe next = editor_->recipe();
  next.color.curves[std::size_t(channel_)][std::size_t(point)] = value;
  editor_->setRecipe(std::move(next));
  editor_->scheduleRender();
  // A click on the track or a key moves the knob without a drag: one step.
  if (!sliders_[std::size_t(point)]->isSliderDown()) editor_->commitGesture();
}

}  // namespace Orvanta
