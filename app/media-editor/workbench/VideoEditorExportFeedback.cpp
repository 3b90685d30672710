#include "app/media-editor/workbench/VideoEditorExportFeedback.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>

#include <cmath>

#include "app/media-editor/model/VideoEditorModel.h"
#include "app/kit/text/LineLimitedText.h"
#include "app/media-editor/workbench/VideoEditorWorkbenchLayout.h"
#include "app/platform/desktop/ShowInFiles.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/text/ModuleContentStyle.h"

namespace Orvanta {

namespace {

constexpr int fullLines = 3;

QString exportedPath(const VideoEditorModel& editor) {
  const auto& url = editor.lastExportURL();
  if (!url) return {};
  return url->isLocalFile() ? url->toLocalFile() : url->toString();
}

}  // namespace

VideoEditorExportFeedback::VideoEditorExportFeedback(VideoEditorModel& editor, bool compact, QWidget* parent)
    : QWidget(parent), editor_(editor), compact_(compact) {
  setObjectName(QStringLiteral("videoEditorExportFeedback"));
  reveal = [](const QString& path) { showInFiles(path.toStdString()); };
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("videoEditorExportMessage"));
  // Messages carry file and clip names: never markup.
  message_->setTextFormat(Qt::PlainText);
  message_->setWordWrap(!compact_);
  message_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(message_, 1);
  fileName_ = new QLabel(this);
  fileName_->setObjectName(QStringLiteral("videoEditorExportFileName"));
  fileName_->setTextFormat(Qt::PlainText);
  row->addWidget(fileName_);
  row->addStretch(0);
  reveal_ = new HoverButton(tr("Show in Files"), this);
  reveal_->setObjectName(QStringLiteral("videoEditorExportShowInFiles"));
  reveal_->setLeadingSymbol(QStringLiteral("folder"));
  connect(reveal_, &QAbstractButton::clicked, this, [this] {
    const QString path = exportedPath(editor_);
    if (!path.isEmpty() && reveal) reveal(path);
  });
  row->addWidget(reveal_);
  applyFont();
  for (auto signal : {&VideoEditorModel::feedbackChanged, &VideoEditorModel::exportResultMessageChanged,
                      &VideoEditorModel::lastExportURLChanged}) {
    connect(&editor_, signal, this, &VideoEditorExportFeedback::refresh);
  }
  refresh();
}

std::optional<QString> VideoEditorExportFeedback::message(const VideoEditorModel& editor) {
  if (editor.feedback()) return editor.feedback();
  return editor.exportResultMessage();
}

void VideoEditorExportFeedback::setLightInk(bool lightInk) { reveal_->setLightInk(lightInk); }

void VideoEditorExportFeedback::setFontScale(double scale) {
  if (!std::isfinite(scale) || scale <= 0 || scale == fontScale_) return;
  fontScale_ = scale;
  applyFont();
  fitMessage();
}

void VideoEditorExportFeedback::applyFont() {
  const QFont font = fixedFont((compact_ ? 7 : 10) * fontScale_, QFont::Medium);
  setFont(font);
  reveal_->setFont(font);
  if (!compact_) message_->setMaximumHeight(fullLines * QFontMetrics(font).lineSpacing());
}

void VideoEditorExportFeedback::refresh() {
  const auto text = message(editor_);
  setVisible(text.has_value());
  fullMessage_ = text.value_or(QString());
  message_->setToolTip(fullMessage_);
  const QString path = exportedPath(editor_);
  const bool file = !path.isEmpty();
  fileName_->setVisible(file && !compact_);
  fileName_->setToolTip(path);
  reveal_->setVisible(file);
  reveal_->setToolTip(path);
  fitMessage();
}

void VideoEditorExportFeedback::fitMessage() {
  if (!compact_) {
    // Up to three lines; a longer message ends its third with an ellipsis
    // instead of being clipped mid-line.
    bool cut = false;
    const QStringList lines =
        lineLimitedText(fullMessage_, message_->font(), std::max(message_->contentsRect().width(), 1), fullLines, &cut);
    message_->setText(cut ? lines.join(QLatin1Char('\n')) : fullMessage_);
  } else {
    // One line, cut at the end.
    const QString line = QString(fullMessage_).replace(QLatin1Char('\n'), QLatin1Char(' '));
    message_->setText(message_->fontMetrics().elidedText(line, Qt::ElideRight, std::max(message_->width(), 1)));
  }
  if (fileName_->isVisibleTo(this)) {
    const QString name = QFileInfo(fileName_->toolTip()).fileName();
    fileName_->setText(fileName_->fontMetrics().elidedText(name, Qt::ElideMiddle, std::max(width() / 3, 40)));
  }
}

void VideoEditorExportFeedback::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitMessage();
}

}  // namespace Orvanta
