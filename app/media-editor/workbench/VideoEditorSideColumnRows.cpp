// The column's styled labels and slider rows, which its sections share.
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/media-editor/workbench/VideoEditorSideColumn.h"

namespace Orvanta {

// Records the look in styled_ and sets nothing on the widget, so a new label keeps its inherited
// font until something reads that list.
void VideoEditorInspectorColumn::styled(QWidget* widget, double points, QFont::Weight weight, double opacity,
                                        double tracking) {
  styled_.push_back({widget, points, weight, opacity, tracking});
}

QLabel* VideoEditorInspectorColumn::label(const QString& text, double points, QFont::Weight weight, double opacity,
                                          QWidget* parent) {
  auto* label = new QLabel(parent);
  // Without this QLabel guesses the format, and a text holding tags would be drawn as rich text.
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  styled(label, points, weight, opacity);
  return label;
}

QWidget* VideoEditorInspectorColumn::sliderBlock(const QString& title, VideoEditorInspectorSlider* slider,
                                                 QLabel** value) {
  // The parent is textSection_, so buildTextSection has to create that widget before the first
  // call.
  auto* block = new QWidget(textSection_);
  block->setObjectName(QStringLiteral("inspectorSlider:") + title);
  auto* stack = new QVBoxLayout(block);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(4);
  auto* line = new QHBoxLayout;
  line->addWidget(label(title, 7.5, QFont::Bold, 0.46, block));
  line->addStretch(1);
  *value = label(QString(), 7.5, QFont::Bold, 0.46, block);
  // Empty until refreshText writes the number through the pointer handed back here.
  line->addWidget(*value);
  stack->addLayout(line);
  slider->setParent(block);
  // The visible title is a separate label, so the slider carries the name itself.
  slider->setAccessibleName(title);
  slider->setAttribute(Qt::WA_MacMiniSize);
  slider->setFixedHeight(16);
  stack->addWidget(slider);
  return block;
}

}  // namespace Orvanta
