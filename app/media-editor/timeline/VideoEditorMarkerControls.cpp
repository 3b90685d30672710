#include "app/media-editor/timeline/VideoEditorMarkerControls.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/timeline/VideoEditorRangeControls.h"
#include "app/kit/text/ModuleContentStyle.h"

namespace Orvanta {

bool markerEditIsValid(const QString& name, double time, double duration) {
  return !name.trimmed().isEmpty() && std::isfinite(time) && time >= 0 && time <= duration;
}

VideoEditorMarkerControls::VideoEditorMarkerControls(VideoEditorModel& editor, VideoEditorMarker marker,
                                                     QWidget* parent)
    : QDialog(parent), editor_(&editor), marker_(std::move(marker)) {
  setObjectName(QStringLiteral("videoEditorMarkerControls"));
  setWindowTitle(tr("Edit Marker"));
  setFixedWidth(300);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(12);
  auto* title = new QLabel(tr("Edit Marker"), this);
  // The platform's headline style: 13 points, semibold.
  title->setFont(fixedFont(13, QFont::DemiBold));
  column->addWidget(title, 0, Qt::AlignHCenter);
  auto* form = new QFormLayout;
  name_ = new QLineEdit(marker_.name, this);
  name_->setAccessibleName(tr("Name"));
  form->addRow(tr("Name"), name_);
  // Up to three decimals, in the user's own number format, as the range form writes them.
  time_ = new QLineEdit(rangeSecondsText(marker_.time), this);
  time_->setAccessibleName(tr("Time (seconds)"));
  form->addRow(tr("Time (seconds)"), time_);
  column->addLayout(form);
  auto* buttons = new QHBoxLayout;
  auto* cancel = new QPushButton(tr("Cancel"), this);
  save_ = new QPushButton(tr("Save"), this);
  save_->setDefault(true);
  buttons->addWidget(cancel);
  buttons->addWidget(save_);
  column->addLayout(buttons);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(save_, &QPushButton::clicked, this, &VideoEditorMarkerControls::saveEdit);
  connect(name_, &QLineEdit::textChanged, this, &VideoEditorMarkerControls::refresh);
  connect(time_, &QLineEdit::textChanged, this, &VideoEditorMarkerControls::refresh);
  // The extent changes before the rebuild gives the new duration.
  connect(&editor, &VideoEditorModel::timelineExtentChanged, this, &VideoEditorMarkerControls::refresh);
  connect(&editor, &VideoEditorModel::durationChanged, this, &VideoEditorMarkerControls::refresh);
  refresh();
}

double VideoEditorMarkerControls::time() const {
  bool ok = false;
  const double value = QLocale().toDouble(time_->text().trimmed(), &ok);
  return ok ? value : std::numeric_limits<double>::quiet_NaN();
}

void VideoEditorMarkerControls::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // The number as last read, written again in the new locale's format; text that
  // read as no number stays as typed.
  if (event->type() == QEvent::LocaleChange && std::isfinite(shownTime_)) {
    time_->setText(rangeSecondsText(shownTime_));
  }
}

void VideoEditorMarkerControls::refresh() {
  shownTime_ = time();
  // The model's own bound: the extent, which holds before the first build.
  save_->setEnabled(editor_ && markerEditIsValid(name_->text(), time(), editor_->duration()));
}

void VideoEditorMarkerControls::saveEdit() {
  // Return reaches the default button even while it is disabled.
  refresh();
  if (!save_->isEnabled()) return;
  if (editor_) editor_->updateMarker(marker_.id, name_->text(), time());
  accept();
}

}  // namespace Orvanta
