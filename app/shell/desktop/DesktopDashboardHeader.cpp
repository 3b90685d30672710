// The column header of DesktopDashboardView: the arrangement button, the
// brand mark, the title with the click-to-rename preset name, the preset
// dots and, in the left column, the module search field.
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include "app/kit/symbols/BrandSymbol.h"
#include "app/kit/controls/AccessibilityHidden.h"
#include "app/kit/controls/TourAnchor.h"
#include "app/model/AppModel.h"
#include "app/platform/text/LiteralMnemonicText.h"
#include "app/model/DesktopContentMetrics.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/shell/desktop/DesktopDashboardView.h"
#include "app/shell/desktop/DesktopModuleSearchField.h"
#include "app/kit/controls/DesktopPaintedControls.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/text/ModuleText.h"
#include "app/kit/symbols/SymbolIcons.h"

namespace Orvanta {

namespace {

constexpr int presetCount = 3;
constexpr int arrangeButtonSize = 18;
constexpr int dotSize = 7;

// Escape on the name editor cancels instead of reaching the panel.
class PresetNameEscape : public QObject {
 public:
  PresetNameEscape(std::function<void()> cancel, QObject* parent) : QObject(parent), cancel_(std::move(cancel)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      cancel_();
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> cancel_;
};

// The name field opens at its full width where the row has room, so that a
// long name shows whole instead of scrolling in a field sized for a few
// letters; a short row still narrows it.
class PresetNameField : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
  QSize sizeHint() const override { return {presetNameFieldWidth, QLineEdit::sizeHint().height()}; }

  static constexpr int presetNameFieldWidth = 170;
};

}  // namespace

// A preset dot in the plain hover style: a circle in its fill, which, drawn
// in the ink, takes the ink's hover colour under the pointer; the accent
// keeps its colour.
class PresetDotButton : public HoverButton {
 public:
  explicit PresetDotButton(QWidget* parent) : HoverButton(QString(), parent) {}

  void setFill(QColor fill, QColor ring) {
    if (fill == fill_ && ring == ring_) return;
    fill_ = std::move(fill);
    ring_ = std::move(ring);
    update();
  }
  QSize sizeHint() const override { return {dotSize, dotSize}; }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(drawnColor(fill_, fill_));
    painter.drawEllipse(QRectF(rect()));
    paintKeyboardFocusRing(painter, *this, QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), ring_, dotSize / 2.0);
  }

 private:
  QColor fill_;
  QColor ring_;
};

void DesktopDashboardView::buildHeader() {
  auto* row = new QHBoxLayout(header_);
  row->setContentsMargins(4, 0, 4, 0);
  row->setSpacing(7);
  const bool dark = model_.desktopChromeIsOnDark();
  const auto makeArrangeButton = [&](const QString& name) {
    auto* button = new DesktopIconButton(QStringLiteral("list.bullet"), QString(), QColor(), dark,
                                         [this] { toggleArrangement(); }, header_);
    button->setObjectName(name);
    button->setFixedSize(arrangeButtonSize, arrangeButtonSize);
    button->setIconSize(QSize(12, 12));
    button->setAccessibleDescription(
        tr("Drag modules to reorder or move them between sides. Use each module\u2019s close button to remove it."));
    new TourAnchor(DesktopTourStep::layout, *button);
    return button;
  };
  if (side_ == DesktopSide::left) {
    leadingArrangeButton_ = makeArrangeButton(QStringLiteral("arrangeButton"));
    row->addWidget(leadingArrangeButton_);
  }

  brandIcon_ = new QLabel(header_);
  brandIcon_->setObjectName(QStringLiteral("brandIcon"));
  brandIcon_->setFixedSize(12, 12);
  brandIcon_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Decoration beside the title or the preset's name, which speak for it.
  hideFromAccessibility(*brandIcon_);
  row->addWidget(brandIcon_);

  if (side_ == DesktopSide::left) {
    // One line, cut at its end where the row is short.
    headerTitle_ = new ElidedLineLabel(tr("ORVANTA"), header_);
    headerTitle_->setObjectName(QStringLiteral("headerTitle"));
    headerTitle_->setTextFormat(Qt::PlainText);
    headerTitle_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(headerTitle_);
  } else {
    presetNameButton_ = new HoverButton(QString(), header_);
    presetNameButton_->setObjectName(QStringLiteral("presetNameButton"));
    presetNameButton_->setToolTip(tr("Rename this preset"));
    presetNameButton_->setAccessibleName(tr("Rename this preset"));
    connect(presetNameButton_, &QAbstractButton::clicked, this, [this] { beginPresetRename(); });
    row->addWidget(presetNameButton_);
    // Its editor is made at the first rename.
  }
  row->addStretch(1);

  presetDots_ = new QWidget(header_);
  presetDots_->setObjectName(QStringLiteral("presetDots"));
  auto* dots = new QHBoxLayout(presetDots_);
  dots->setContentsMargins(2, 0, 2, 0);
  dots->setSpacing(5);
  for (int index = 0; index < presetCount; ++index) {
    auto* dot = new PresetDotButton(presetDots_);
    dot->setObjectName(QStringLiteral("presetDot%1").arg(index));
    dot->setFixedSize(dotSize, dotSize);
    connect(dot, &QAbstractButton::clicked, this, [this, index] { selectPreset(index); });
    dots->addWidget(dot);
    presetDotButtons_.append(dot);
  }
  row->addWidget(presetDots_);
  new TourAnchor(DesktopTourStep::presets, *presetDots_);

  if (side_ == DesktopSide::right) {
    trailingArrangeButton_ = makeArrangeButton(QStringLiteral("arrangeButton"));
    row->addWidget(trailingArrangeButton_);
  } else {
    // The module search field; Ctrl+K puts the keyboard in it.
    auto* search = new DesktopModuleSearchField(model_, displayContext_, header_);
    new TourAnchor(DesktopTourStep::search, *search);
    row->addWidget(search);
  }
}

void DesktopDashboardView::refreshControlSide() {
  // The badge follows the column-wide controls.
  refreshUpdateBadge();
  const bool here = controlSide() == side_;
  for (auto* button : {leadingArrangeButton_, trailingArrangeButton_}) {
    if (button) button->setVisible(here);
  }
  presetDots_->setVisible(here);
}

void DesktopDashboardView::refreshHeader() {
  refreshControlSide();
  const bool dark = model_.desktopChromeIsOnDark();
  const auto& palette = DesktopDashboardPalette::forDarkAppearance(dark);
  const bool arranging = model_.isReorderingDesktopModules();

  const QString arrangeSymbol = arranging ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("list.bullet");
  const QString arrangeHelp = arranging ? tr("Finish arranging desktop modules") : tr("Arrange desktop modules");
  const QColor arrangeTint = withAlpha(palette.ink, arranging ? 0.9 : 0.58);
  for (auto* button : {leadingArrangeButton_, trailingArrangeButton_}) {
    if (button) button->update(arrangeSymbol, arrangeHelp, arrangeTint, dark);
  }

  // The brand image of the menu header's tile, in the header's ink.
  brandIcon_->setPixmap(brandSymbolPixmap(12, withAlpha(palette.ink, 0.62), brandIcon_->devicePixelRatioF()));

  // Caption 2, semibold, tracked 1.1: the system's caption, the same at
  // every text size.
  const QFont font = withTracking(fixedFont(10, QFont::DemiBold), 1.1);
  const QColor ink = withAlpha(palette.ink, 0.62);
  const auto applyInk = [&](QWidget* widget) {
    widget->setFont(font);
    QPalette colours = widget->palette();
    colours.setColor(QPalette::WindowText, ink);
    colours.setColor(QPalette::ButtonText, ink);
    colours.setColor(QPalette::Text, ink);
    colours.setColor(QPalette::Base, Qt::transparent);
    widget->setPalette(colours);
  };
  if (headerTitle_) applyInk(headerTitle_);
  if (presetNameButton_) {
    applyInk(presetNameButton_);
    // The plain button's hover look: the header's ink, full under the pointer.
    presetNameButton_->setLightInk(dark);
    presetNameButton_->setTitleColor(ink);
    // A space's room each side, as a tool button leaves: the name field's
    // text then opens a little left of the title's.
    presetNameButton_->setContentPadding(QFontMetrics(font).horizontalAdvance(QLatin1Char(' ')) + 2, 1);
    presetNameButton_->setText(literalMnemonicText(model_.desktopPresetTitle(displayContext_)));
    presetNameButton_->setVisible(!isEditingPresetName_);
  }
  if (presetNameEditor_) {
    applyInk(presetNameEditor_);
    presetNameEditor_->setPlaceholderText(model_.desktopPresetTitle(displayContext_));
    presetNameEditor_->setVisible(isEditingPresetName_);
  }

  const auto& theme = model_.tessarineThemeColor();
  const QColor accent = QColor::fromRgbF(float(theme.red), float(theme.green), float(theme.blue));
  const int active = model_.desktopPresetIndex(displayContext_);
  for (int index = 0; index < presetDotButtons_.size(); ++index) {
    auto* dot = presetDotButtons_[index];
    const QColor fill = index == active ? accent : withAlpha(palette.ink, 0.25);
    dot->setLightInk(dark);
    dot->setFill(fill, palette.ink);
    QString help = tr("Select %1").arg(model_.desktopPresetName(index));
    dot->setToolTip(help);
    dot->setAccessibleName(help);
  }
}

DesktopSide DesktopDashboardView::controlSide() const {
  if (model_.isReorderingDesktopModules() && model_.desktopReorderingControlSide()) {
    return *model_.desktopReorderingControlSide();
  }
  return desktopColumnHasBuiltInModules(model_, DesktopSide::right, displayContext_) ? DesktopSide::right
                                                                                      : DesktopSide::left;
}

void DesktopDashboardView::toggleArrangement() {
  if (!model_.isReorderingDesktopModules()) {
    // Fixed while arranging, so the controls stay where they were even when
    // the drops empty the right stack.
    model_.setDesktopReorderingControlSide(
        desktopColumnHasBuiltInModules(model_, DesktopSide::right, displayContext_) ? DesktopSide::right
                                                                                    : DesktopSide::left);
    model_.setIsReorderingDesktopModules(true);
    return;
  }
  model_.setIsReorderingDesktopModules(false);
  if (model_.desktopReorderingControlSide()) model_.setDesktopReorderingControlSide(std::nullopt);
}

void DesktopDashboardView::makePresetNameEditor() {
  if (presetNameEditor_ || !presetNameButton_) return;
  auto* row = static_cast<QHBoxLayout*>(header_->layout());
  presetNameEditor_ = new PresetNameField(header_);
  presetNameEditor_->setObjectName(QStringLiteral("presetNameEditor"));
  presetNameEditor_->setAccessibleName(tr("Preset name"));
  presetNameEditor_->setFrame(false);
  presetNameEditor_->setMaximumWidth(PresetNameField::presetNameFieldWidth);
  presetNameEditor_->setFixedHeight(18);
  presetNameEditor_->hide();
  presetNameEditor_->installEventFilter(new PresetNameEscape([this] { cancelPresetRename(); }, presetNameEditor_));
  connect(presetNameEditor_, &QLineEdit::textEdited, this, [this](const QString& text) { presetNameDraft_ = text; });
  // Return and losing the focus both end here.
  connect(presetNameEditor_, &QLineEdit::editingFinished, this, [this] { commitPresetRename(); });
  row->insertWidget(row->indexOf(presetNameButton_) + 1, presetNameEditor_);
}

void DesktopDashboardView::beginPresetRename() {
  const int index = model_.desktopPresetIndex(displayContext_);
  editingPresetIndex_ = index;
  presetNameDraft_ = model_.storedDesktopPresetName(index);
  isEditingPresetName_ = true;
  makePresetNameEditor();
  if (presetNameEditor_) presetNameEditor_->setText(presetNameDraft_);
  refreshHeader();
  // Focus once the editor is shown.
  QTimer::singleShot(0, this, [this] {
    if (!isEditingPresetName_ || !presetNameEditor_) return;
    window()->activateWindow();
    presetNameEditor_->setFocus(Qt::OtherFocusReason);
    presetNameEditor_->selectAll();
  });
}

void DesktopDashboardView::commitPresetRename() {
  if (!isEditingPresetName_) return;
  const auto index = std::exchange(editingPresetIndex_, std::nullopt);
  const QString draft = presetNameDraft_;
  // Ended before the rename, so that its signals see the plain title again.
  isEditingPresetName_ = false;
  if (index) model_.renameDesktopPreset(*index, draft);
  if (presetNameEditor_) presetNameEditor_->clearFocus();
  refreshHeader();
}

void DesktopDashboardView::cancelPresetRename() {
  if (!isEditingPresetName_) return;
  isEditingPresetName_ = false;
  editingPresetIndex_.reset();
  if (presetNameEditor_) presetNameEditor_->clearFocus();
  refreshHeader();
}

void DesktopDashboardView::selectPreset(int index) {
  commitPresetRename();
  model_.selectDesktopPreset(index, displayContext_);
}

void DesktopDashboardView::setPresetNameDraft(const QString& draft) {
  presetNameDraft_ = draft;
  if (presetNameEditor_ && presetNameEditor_->text() != draft) presetNameEditor_->setText(draft);
}

}  // namespace Orvanta
