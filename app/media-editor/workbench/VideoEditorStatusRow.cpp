/*
 * Shows the editor's media, build, preparation and save state in one row and offers the matching
 * action beside each. The constructor creates all the controls once; refresh then reads the whole
 * state from the model and shows or hides them, whichever signal called it. Button clicks go
 * straight to the model, and the row changes when the model's signals come back. The row keeps no
 * copy of the state, so running refresh again does no harm.
 */
#include "app/media-editor/workbench/VideoEditorStatusRow.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/media-editor/model/VideoEditorModel.h"
#include "app/platform/text/LiteralMnemonicText.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/text/ModuleText.h"

namespace Orvanta {

VideoEditorStatusRow::VideoEditorStatusRow(VideoEditorModel& editor, QWidget* parent)
    : QWidget(parent), editor_(editor) {
  setObjectName(QStringLiteral("videoEditorStatusRow"));
  fitTextSize(AppFontSize::standard);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);

  missing_ = new QToolButton(this);
  missing_->setObjectName(QStringLiteral("videoEditorLocateMissingMedia"));
  missing_->setText(tr("Locate Missing Media"));
  missing_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  missing_->setIconSize(QSize(12, 12));
  missing_->setAccessibleName(tr("Locate Missing Media"));
  missing_->setAutoRaise(true);
  missing_->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(missing_);
  connect(menu, &QMenu::aboutToShow, this, [this, menu] {
    // The list is built anew at each opening, so it matches the clips that are offline at that
    // moment; clear also deletes the actions left from the last opening.
    menu->clear();
    for (const auto& clip : editor_.clips()) {
      if (!clip.isOffline) continue;
      // Qt reads "&" in an action's text as a shortcut mark, so the title goes through
      // literalMnemonicText first.
      auto* item = menu->addAction(literalMnemonicText(clip.title));
      // The id is copied because the clip reference belongs to the loop, while the click comes
      // later.
      connect(item, &QAction::triggered, this, [this, id = clip.id] {
        [[maybe_unused]] auto locating = editor_.locateMissingMedia(id);
      });
    }
  });
  missing_->setMenu(menu);
  row->addWidget(missing_);

  retryTimeline_ = new QPushButton(tr("Retry Timeline"), this);
  connect(retryTimeline_, &QPushButton::clicked, this, [this] { editor_.retryTimelineRebuild(); });
  row->addWidget(retryTimeline_);

  // One line, cut with "…" only where the row has no room; its help text
  // reads in full.
  status_ = new ElidedLineLabel(this);
  status_->setTextFormat(Qt::PlainText);
  status_->setObjectName(QStringLiteral("videoEditorPreparationStatus"));
  row->addWidget(status_);

  progress_ = new QProgressBar(this);
  progress_->setRange(0, 1000);
  progress_->setTextVisible(false);
  progress_->setFixedWidth(60);
  progress_->setAccessibleName(tr("Preparing media"));
  row->addWidget(progress_);

  cancel_ = new QPushButton(tr("Cancel"), this);
  connect(cancel_, &QPushButton::clicked, this, [this] { editor_.cancelMediaPreparation(); });
  row->addWidget(cancel_);

  row->addStretch(1);

  saveStatus_ = new QLabel(this);
  saveStatus_->setTextFormat(Qt::PlainText);
  saveStatus_->setObjectName(QStringLiteral("videoEditorSaveStatus"));
  row->addWidget(saveStatus_);
  retrySave_ = new QPushButton(tr("Retry Save"), this);
  connect(retrySave_, &QPushButton::clicked, this, [this] { editor_.retryProjectSave(); });
  row->addWidget(retrySave_);
  openBackup_ = new QPushButton(tr("Open Backup"), this);
  openBackup_->setObjectName(QStringLiteral("videoEditorOpenBackup"));
  connect(openBackup_, &QPushButton::clicked, this, [this] { [[maybe_unused]] auto opening = editor_.openBackup(); });
  row->addWidget(openBackup_);

  // The list compiles because these signals share one signature. rebuildFailed, saveFailed and
  // canOpenBackup have no signal of their own here, so a change in them shows once one of these
  // seven is sent.
  for (auto signal : {&VideoEditorModel::clipsChanged, &VideoEditorModel::isRebuildingChanged,
                      &VideoEditorModel::isImportingChanged, &VideoEditorModel::preparationStatusChanged,
                      &VideoEditorModel::preparationProgressChanged, &VideoEditorModel::saveStatusChanged,
                      &VideoEditorModel::feedbackChanged}) {
    connect(&editor_, signal, this, &VideoEditorStatusRow::refresh);
  }
  // Shows the starting state; it has to come after the last control is created, as refresh touches
  // them all.
  refresh();
}

void VideoEditorStatusRow::refresh() {
  bool offline = false;
  for (const auto& clip : editor_.clips()) offline = offline || clip.isOffline;
  missing_->setVisible(offline);
  if (offline) drawMissingSymbol();
  retryTimeline_->setVisible(editor_.rebuildFailed());
  const auto& status = editor_.preparationStatus();
  status_->setVisible(status.has_value());
  // An absent status writes an empty text and tooltip, so no old message stays behind in the
  // hidden label.
  status_->setText(status.value_or(QString()));
  status_->setToolTip(status.value_or(QString()));
  const auto& progress = editor_.preparationProgress();
  progress_->setVisible(progress.has_value());
  // The bar runs from 0 to 1000, so 0.42 becomes 420. Without the clamp a fraction such as 1.2
  // would give 1200, which QProgressBar ignores as out of range, leaving the old value; clamped it
  // gives 1000.
  if (progress) progress_->setValue(static_cast<int>(std::clamp(*progress, 0.0, 1.0) * 1000));
  // Cancel follows the work itself and not the status text, so it shows even when there is no
  // message.
  cancel_->setVisible(editor_.isImporting() || editor_.isRebuilding());
  const auto& saved = editor_.saveStatus();
  saveStatus_->setVisible(saved.has_value());
  saveStatus_->setText(saved.value_or(QString()));
  // The button follows the save's outcome, never the words shown.
  retrySave_->setVisible(saved.has_value() && editor_.saveFailed());
  openBackup_->setVisible(editor_.canOpenBackup());
}

// Set on the row alone; children without a font of their own inherit it.
void VideoEditorStatusRow::fitTextSize(AppFontSize size) { setFont(scaledFont(10, size, QFont::Normal)); }

void VideoEditorStatusRow::takeControlsLook(bool darkAppearance, const QColor& accent) {
  // These are the row's QPushButtons; the missing-media tool button is not among them and gets its
  // icon colour from drawMissingSymbol.
  for (QPushButton* button : {retryTimeline_, cancel_, retrySave_, openBackup_}) {
    button->setPalette(
        desktopControlsPalette(DesktopDashboardPalette::forDarkAppearance(darkAppearance), accent, button->palette()));
  }
}

// The icon is painted in a fixed colour taken at this moment, so a later palette change does not
// reach it by itself.
void VideoEditorStatusRow::drawMissingSymbol() {
  missing_->setIcon(
      symbolIcon(QStringLiteral("exclamationmark.triangle"), palette().color(QPalette::ButtonText), 12));
}

void VideoEditorStatusRow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The triangle is drawn in the title's ink: a new appearance redraws it
  // (read from the row, which has its palette before the button does).
  if (event->type() == QEvent::PaletteChange && missing_ && missing_->isVisibleTo(this)) drawMissingSymbol();
}

}  // namespace Orvanta
