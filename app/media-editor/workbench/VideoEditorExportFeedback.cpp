#include "app/media-editor/workbench/VideoEditorExportFeedback.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>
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
  // The message, then the name, each as wide as fitMessage gives it; the
  // space after them takes what they leave.
  message_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(message_, 1);
  fileName_ = new QLabel(this);
  fileName_->setObjectName(QStringLiteral("videoEditorExportFileName"));
  fileName_->setTextFormat(Qt::PlainText);
  fileName_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(fileName_, 1);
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
  const QString line = compact_ ? QString(fullMessage_).replace(QLatin1Char('\n'), QLatin1Char(' ')) : fullMessage_;
  const bool named = fileName_->isVisibleTo(this);
  const QString name = named ? QFileInfo(fileName_->toolTip()).fileName() : QString();
  const int spacing = layout()->spacing();
  const int room = std::max(1, contentsRect().width() - (reveal_->isVisibleTo(this) ? reveal_->sizeHint().width() + spacing : 0) -
                                   (named ? spacing : 0));
  // Measured as the label lays its text out: a line's float advance, rounded
  // up, can fall a pixel short of that, and the line would wrap.
  const auto wide = [](const QFontMetrics& metrics, const QString& text) {
    int widest = 0;
    for (const QString& part : text.split(QLatin1Char('\n'))) widest = std::max(widest, metrics.size(0, part).width());
    return widest;
  };
  // Both whole where the row holds them; else each keeps up to half the
  // room and gives the other what it leaves of it, so the name is cut only
  // where there is no room for it.
  const int messageWide = wide(message_->fontMetrics(), line);
  const int nameWide = named ? wide(fileName_->fontMetrics(), name) : 0;
  const int messageShare = std::min(messageWide, room / 2);
  const int nameWidth = std::min(nameWide, std::max(room - messageShare, 0));
  const int messageWidth = std::max(1, std::min(messageWide, room - nameWidth));
  message_->setMaximumWidth(messageWidth);
  if (!compact_) {
    // Up to three lines; a longer message ends its third with an ellipsis
    // instead of being clipped mid-line.
    bool cut = false;
    const QStringList lines = lineLimitedText(fullMessage_, message_->font(), messageWidth, fullLines, &cut);
    message_->setText(cut ? lines.join(QLatin1Char('\n')) : fullMessage_);
  } else {
    // One line, cut at the end.
    message_->setText(message_->fontMetrics().elidedText(line, Qt::ElideRight, messageWidth));
  }
  if (named) {
    fileName_->setMaximumWidth(std::max(nameWidth, 1));
    fileName_->setText(nameWidth >= nameWide ? name : fileName_->fontMetrics().elidedText(name, Qt::ElideMiddle, nameWidth));
  }
}

void VideoEditorExportFeedback::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitMessage();
}

}  // namespace Orvanta
