/*
 * Builds the pane as one column of child widgets and keeps it in step with two models. Clicks
 * write only to the editor model; the pane changes when the model's signals come back. Those
 * signals lead to one of two methods: refresh for what is enabled or shown, applyAppearance for
 * fonts and colours. Both read the current model state afresh, so neither depends on which signal
 * called it or on how often it runs.
 */
#include "app/media-editor/workbench/VideoEditorAudioWorkspace.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/media-editor/readouts/VideoEditorAudioOverviewCursor.h"
#include "app/media-editor/readouts/VideoEditorCursorWaveform.h"
#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/workbench/VideoEditorWorkbenchLayout.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/model/AppModel.h"
#include "app/kit/text/ModuleContentStyle.h"

namespace Orvanta {

namespace {

double workspaceFontScale(const AppModel& model) { return scale(model.appFontSize()); }

}  // namespace

VideoEditorAudioWorkspace::VideoEditorAudioWorkspace(AppModel& model, VideoEditorModel& editor,
                                                     std::shared_ptr<Clock> clock, QWidget* parent)
    : QWidget(parent), model_(model), editor_(editor) {
  setObjectName(QStringLiteral("videoEditorAudioWorkspace"));
  auto* column = new QVBoxLayout(this);
  // The margin of 18 is wider than the corner radius of 14 in paintEvent, so the content stays
  // clear of the rounded corners.
  column->setContentsMargins(18, 18, 18, 18);
  column->setSpacing(14);

  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(6);
  symbol_ = new QLabel(this);
  title_ = new QLabel(tr("AUDIO WORKSPACE"), this);
  title_->setObjectName(QStringLiteral("videoEditorAudioWorkspaceTitle"));
  titleRow->addWidget(symbol_);
  titleRow->addWidget(title_);
  titleRow->addStretch(1);
  addTrack_ = new HoverButton(tr("Add Audio Track"), this);
  addTrack_->setObjectName(QStringLiteral("videoEditorAddAudioTrack"));
  addTrack_->setLeadingSymbol(QStringLiteral("plus"));
  addTrack_->setAccessibleName(tr("Add Audio Track"));
  connect(addTrack_, &QAbstractButton::clicked, this, [this] { editor_.addTrack(VideoEditorMediaKind::audio); });
  titleRow->addWidget(addTrack_);
  column->addLayout(titleRow);

  // The clock is only passed through to the waveform, not kept here. The colours given now are
  // sent again by applyAppearance whenever the theme changes.
  overview_ = new VideoEditorAudioOverviewCursor(editor_, videoEditorAccent(model_), videoEditorInk(model_, 1),
                                                 std::move(clock), this);
  column->addWidget(overview_, 1);

  // Text and button share one container, so refresh shows or hides them together with a single
  // call.
  notice_ = new QWidget(this);
  notice_->setObjectName(QStringLiteral("videoEditorHiddenSoloNotice"));
  auto* noticeRow = new QHBoxLayout(notice_);
  noticeRow->setContentsMargins(0, 0, 0, 0);
  noticeRow->setSpacing(8);
  noticeText_ = new QLabel(tr("Solo is active on a hidden track."), notice_);
  noticeRow->addWidget(noticeText_);
  noticeRow->addStretch(1);
  showTrack_ = new HoverButton(tr("Show track"), notice_);
  showTrack_->setObjectName(QStringLiteral("videoEditorShowHiddenSoloTrack"));
  connect(showTrack_, &QAbstractButton::clicked, this, [this] {
    // Asked again at the click, since the tracks may have changed since the notice was shown; the
    // empty check guards front().
    const auto hidden = editor_.hiddenSoloTracks();
    if (hidden.empty()) return;
    // The id is copied out first, because leaving audio mode can set off refresh while this
    // handler is still running.
    const QUuid first = hidden.front().id;
    // Video mode shows every track; then the soloed one is selected there.
    editor_.setAudioMode(false);
    editor_.selectTrack(first);
  });
  noticeRow->addWidget(showTrack_);
  column->addWidget(notice_);

  caption_ = new QLabel(tr("Source waveform · 6-second detail at the cursor"), this);
  caption_->setObjectName(QStringLiteral("videoEditorAudioWorkspaceCaption"));
  column->addWidget(caption_);

  // All three matter to refresh: tracks give the count, clips decide whether a video track is
  // empty, and the mode decides which soloed tracks are hidden.
  connect(&editor_, &VideoEditorModel::tracksChanged, this, &VideoEditorAudioWorkspace::refresh);
  connect(&editor_, &VideoEditorModel::clipsChanged, this, &VideoEditorAudioWorkspace::refresh);
  connect(&editor_, &VideoEditorModel::isAudioModeChanged, this, &VideoEditorAudioWorkspace::refresh);
  connect(&model_, &AppModel::usesDarkDesktopAppearanceChanged, this, &VideoEditorAudioWorkspace::applyAppearance);
  connect(&model_, &AppModel::tessarineThemeColorChanged, this, &VideoEditorAudioWorkspace::applyAppearance);
  connect(&model_, &AppModel::appFontSizeChanged, this, &VideoEditorAudioWorkspace::applyAppearance);
  // These come last because they use the child pointers, which have no value until the lines above
  // have set them.
  applyAppearance();
  refresh();
}

void VideoEditorAudioWorkspace::refresh() {
  // A fifth track only replaces an empty video track without flags.
  addTrack_->setEnabled(editor_.tracks().size() < VideoEditorModel::maximumTracks ||
                        editor_.reusableVideoTrackIndex().has_value());
  notice_->setVisible(!editor_.hiddenSoloTracks().empty());
}

void VideoEditorAudioWorkspace::applyAppearance() {
  const double fontScale = workspaceFontScale(model_);
  const bool dark = model_.usesDarkDesktopAppearance();
  QFont titleFont = fixedFont(10 * fontScale, QFont::Bold);
  title_->setFont(titleFont);
  // The symbol takes the title font's line height, so the two stay matched at every text size.
  const int symbolSize = QFontMetrics(titleFont).height();
  symbol_->setPixmap(symbolIcon(QStringLiteral("waveform"), videoEditorInk(model_, 0.82), symbolSize)
                         .pixmap(symbolSize, symbolSize));
  addTrack_->setFont(font());
  addTrack_->setLightInk(dark);
  showTrack_->setLightInk(dark);
  const QFont small = fixedFont(9 * fontScale, QFont::Medium);
  noticeText_->setFont(small);
  showTrack_->setFont(small);
  caption_->setFont(small);
  // Starts from the caption's own palette so that only the text colour changes.
  QPalette quiet = caption_->palette();
  quiet.setColor(QPalette::WindowText, videoEditorInk(model_, 0.5));
  caption_->setPalette(quiet);
  overview_->setColors(videoEditorAccent(model_), videoEditorInk(model_, 1));
  overview_->setFontScale(fontScale);
  // paintEvent takes its ink from the model while painting, so a theme change needs a repaint of
  // the pane itself.
  update();
}

void VideoEditorAudioWorkspace::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(videoEditorInk(model_, 0.035));
  painter.drawRoundedRect(QRectF(rect()), 14, 14);
}

}  // namespace Orvanta
