/*
 * Builds the column shown in place of an image: a badge, a title and a hint, and in the expanded
 * form two buttons and a note as well. The constructor makes the widgets once; after that
 * applyAppearance recolours them when the appearance or theme changes, and applySizes refits them
 * when setRoomy switches the layout. Both end up in drawBadge, because the badge depends on colour
 * and size alike. The buttons pass their clicks to the model, and their row is disabled while it
 * is busy.
 */
#include "app/imaging/image-editor/views/ImageEditorEmptyState.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/imaging/image-editor/ImageEditorModel.h"
#include "app/imaging/image-editor/views/ImageEditorViewCommon.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/controls/AccessibilityHidden.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

QLabel* emptyStateLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // Plain text keeps characters such as "<" in a translated text from being read as markup.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  return label;
}

// Starts from the widget's own font, so the family stays and just size and weight change. Leaving
// out the weight sets it to normal.
void setPixelFont(QWidget* widget, int size, QFont::Weight weight = QFont::Normal) {
  QFont font = widget->font();
  setLayoutPointSize(font, size);
  font.setWeight(weight);
  widget->setFont(font);
}

}  // namespace

ImageEditorEmptyState::ImageEditorEmptyState(AppModel& model, ImageEditorModel* editor, bool expanded, QWidget* parent)
    : QWidget(parent), model_(model), editor_(editor), expanded_(expanded) {
  setObjectName(QStringLiteral("imageEditorEmptyState"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  // This stretch and the one added last share the spare height, which keeps the content centred
  // vertically.
  column_->addStretch();
  icon_ = new QLabel(this);
  icon_->setObjectName(QStringLiteral("emptyBadge"));
  icon_->setAlignment(Qt::AlignCenter);
  // The picture beside the title that says it.
  hideFromAccessibility(*icon_);
  column_->addWidget(icon_, 0, Qt::AlignHCenter);
  title_ = emptyStateLabel(expanded ? editorText("Your next image starts here") : editorText("Drop an image here"), this);
  title_->setObjectName(QStringLiteral("emptyTitle"));
  column_->addWidget(title_);
  hint_ = emptyStateLabel(editorText("Drop an image, open a file, or paste"), this);
  column_->addWidget(hint_);
  // The compact form skips this block, so actions_, open_, paste_ and note_ must be tested for
  // null before use.
  if (expanded) {
    actions_ = new QWidget(this);
    auto* row = new QHBoxLayout(actions_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* open = new QPushButton(editorText("Open image…"), actions_);
    open->setObjectName(QStringLiteral("Open image…"));
    open_ = open;
    paste_ = new QPushButton(editorText("Paste image"), actions_);
    paste_->setObjectName(QStringLiteral("Paste image"));
    setSmallControlSize(*open);
    setSmallControlSize(*paste_);
    row->addWidget(open);
    row->addWidget(paste_);
    column_->addWidget(actions_, 0, Qt::AlignHCenter);
    connect(open, &QPushButton::clicked, this, [this] { if (editor_) editor_->openImage(); });
    connect(paste_, &QPushButton::clicked, this, [this] { if (editor_) editor_->pasteImage(); });
    if (editor_) {
      // Disabling the row disables both buttons in it. The row is also the connection's context,
      // so the connection ends with it, and the direct call below sets the state the signal hasn't
      // reported yet.
      const auto follow = [this] { actions_->setEnabled(editor_ && !editor_->busy()); };
      connect(editor_, &ImageEditorModel::busyChanged, actions_, follow);
      follow();
    }
    note_ = emptyStateLabel(editorText("Edit locally. Export when you're ready."), this);
    note_->setObjectName(QStringLiteral("emptyNote"));
    // The caption style: 10 points at the window's text size.
    setScaledTextSize(*note_, 10);
    column_->addWidget(note_);
  }
  column_->addStretch();
  connect(&model, &AppModel::usesDarkDesktopAppearanceChanged, this, &ImageEditorEmptyState::applyAppearance);
  connect(&model, &AppModel::tessarineThemeColorChanged, this, &ImageEditorEmptyState::applyAppearance);
  applyAppearance();
  applySizes();
}

void ImageEditorEmptyState::applyAppearance() {
  const QColor ink = editorPalette(model_).ink;
  setLabelColor(title_, withAlpha(ink, 0.9));
  setLabelColor(hint_, withAlpha(ink, 0.5));
  if (note_) setLabelColor(note_, withAlpha(ink, 0.4));
  if (paste_) paste_->setIcon(symbolIcon(QStringLiteral("doc.on.clipboard"), withAlpha(ink, 0.8)));
  // The tint comes before the icon, because labelInk is asked about the button as tinted and the
  // folder should match its label.
  if (open_) {
    tintProminent(open_, editorThemeColor(model_));
    open_->setIcon(symbolIcon(QStringLiteral("folder"), labelInk(*open_)));
  }
  // The badge is drawn in the theme colour.
  drawBadge();
}

void ImageEditorEmptyState::setRoomy(bool roomy) {
  // sized_ lets the first call through even if the value is unchanged; after applySizes has run,
  // repeated calls cost nothing.
  if (roomy_ == roomy && sized_) return;
  roomy_ = roomy;
  applySizes();
}

void ImageEditorEmptyState::applySizes() {
  sized_ = true;
  column_->setSpacing(roomy_ ? 14 : 7);
  drawBadge();
  setPixelFont(title_, roomy_ ? 20 : 12, QFont::DemiBold);
  setPixelFont(hint_, roomy_ ? 12 : 10);
  // This is the widget's own margin, added to its layout's zero ones. In the roomy form it puts
  // the buttons 14 + 6 = 20 below the hint.
  if (actions_) actions_->setContentsMargins(0, roomy_ ? 6 : 0, 0, 0);
  if (note_) {
    note_->setContentsMargins(0, 4, 0, 0);
    // The compact size drops the note to save height, so it shows only when the state is both
    // expanded and roomy.
    note_->setVisible(roomy_);
  }
}

void ImageEditorEmptyState::drawBadge() {
  const QColor theme = editorThemeColor(model_);
  const int side = roomy_ ? 42 : 24;
  const int padding = roomy_ ? 18 : 0;
  // Roomy gives 42 + 2 * 18 = 78 pixels a side, with the symbol centred on a tinted plate;
  // otherwise it is the bare symbol at 24.
  QPixmap badge(side + 2 * padding, side + 2 * padding);
  // A new pixmap's content is undefined, so it is cleared before anything is drawn.
  badge.fill(Qt::transparent);
  {
    // The inner scope ends the painter before the label takes the pixmap, which must not be copied
    // while it is being painted on.
    QPainter painter(&badge);
    painter.setRenderHint(QPainter::Antialiasing);
    if (roomy_) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(withAlpha(theme, 0.08));
      painter.drawRoundedRect(QRectF(badge.rect()), 20, 20);
    }
    symbolIcon(QStringLiteral("photo.badge.plus"), theme, side).paint(&painter, QRect(padding, padding, side, side));
  }
  icon_->setPixmap(badge);
}

}  // namespace Orvanta
