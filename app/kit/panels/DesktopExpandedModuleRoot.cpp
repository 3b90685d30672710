#include "app/kit/windows/LeavingEscape.h"
#include "app/kit/controls/AccessibilityHidden.h"
#include "app/kit/panels/DesktopExpandedModuleRoot.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

#include "app/model/AppModel.h"
#include "app/kit/windows/AppScenes.h"
#include "app/kit/controls/ContentShadow.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/controls/SeeThroughScrollArea.h"
#include "app/kit/panels/DesktopExpandedModuleHeight.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/kit/panels/ExpandedModulePanel.h"
#include "app/kit/cards/ModulePresentationControls.h"
#include "app/kit/text/ModuleText.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/common/usage/UsageAnalytics.h"
#include "app/kit/desktop-panels/X11Atoms.h"

namespace Orvanta {

namespace {

constexpr int rootPadding = 26;
constexpr int rootSpacing = 18;
constexpr double backdropCornerRadius = 18;

std::map<DesktopModule, ExpandedModuleViewMaker>& expandedViews() {
  static std::map<DesktopModule, ExpandedModuleViewMaker> makers;
  return makers;
}

bool hasOwnExpandedView(DesktopModule module) {
  switch (module) {
    case DesktopModule::moonLander:
    case DesktopModule::divaderaArena:
    case DesktopModule::radaRozev:
    case DesktopModule::weather:
    case DesktopModule::modelViewer:
    case DesktopModule::imageEditor:
    case DesktopModule::moon:
    case DesktopModule::audioRecorder:
    case DesktopModule::documents: return true;
    default: return false;
  }
}

// Whether the module's own expanded view follows an appearance or
// text-size switch itself. The others are made anew: the games' workspaces
// draw their titles and keys in the look they were made in, the image
// editor's and the model viewer's measure their canvas for it, the
// documents' title row takes its size from it, and the module views in the
// scroll area are sized for it.
bool followsLookInPlace(DesktopModule module) {
  switch (module) {
    case DesktopModule::audioRecorder:
    case DesktopModule::moon:
    case DesktopModule::moonLander:
    case DesktopModule::weather: return true;
    default: return false;
  }
}

}  // namespace

double expandedPresentationWidth(double availableWidth) {
  return std::max(availableWidth - 2 * rootPadding, 358.0);
}

void registerExpandedModuleView(DesktopModule module, ExpandedModuleViewMaker maker) {
  expandedViews()[module] = std::move(maker);
}

bool escapeCancelsEditIn(AppModel& model, std::optional<DesktopModule> shown) {
  auto* image = model.imageEditor();
  return shown == DesktopModule::imageEditor && image && image->cancelsCanvasEdit();
}

void leaveExpandedModule(AppModel& model) {
  const auto shown = model.expandedDesktopModule();
  if (escapeCancelsEditIn(model, shown)) return;
  // Leaving the expanded window leaves every expansion, a detached chat's too.
  model.collapseModule(std::nullopt);
}

DesktopExpandedModuleRoot::DesktopExpandedModuleRoot(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), layout_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("expandedModuleRoot"));
  setAttribute(Qt::WA_TranslucentBackground);
  layout_->setContentsMargins(0, 0, 0, 0);
  installLeavingEscape(*this, [this] { leaveExpandedModule(model_); });
  connect(&model, &AppModel::expandedDesktopModuleChanged, this, &DesktopExpandedModuleRoot::rebuild);
  connect(&model, &AppModel::fullDesktopModuleChanged, this, &DesktopExpandedModuleRoot::rebuild);
  connect(&model, &AppModel::usesDarkDesktopAppearanceChanged, this, &DesktopExpandedModuleRoot::followLook);
  // The panel's content reads the text size as the desktop columns' does.
  applyingAppFontSize(*this, model.appFontSize());
  connect(&model, &AppModel::appFontSizeChanged, this, [this] {
    applyingAppFontSize(*this, model_.appFontSize());
    followLook();
  });
  rebuild();
}

bool DesktopExpandedModuleRoot::hasBackdrop() const {
  return shown_ && (*shown_ == DesktopModule::documents || *shown_ == DesktopModule::imageEditor);
}

void DesktopExpandedModuleRoot::rebuild() {
  std::optional<DesktopModule> module = model_.expandedDesktopModule();
  if (model_.fullDesktopModule()) module.reset();
  if (body_) {
    // May run from a handler inside the old content.
    body_->hide();
    body_->deleteLater();
  }
  body_ = nullptr;
  titleBar_ = nullptr;
  titleLabel_ = nullptr;
  titleSymbol_ = nullptr;
  ownContent_ = nullptr;
  scroll_ = nullptr;
  moduleContent_ = nullptr;
  shown_ = module;
  expandedVocabularyHeight_.reset();
  // Without a compositor the window takes the rounded shape drawn here.
  if (auto* panel = qobject_cast<ExpandedModulePanel*>(window())) {
    panel->setCardCornerRadius(!module         ? std::nullopt
                               : hasBackdrop() ? std::optional(backdropCornerRadius)
                                               : std::optional(desktopCardCornerRadius));
  }
  update();
  if (!module) return;

  const auto& palette = DesktopDashboardPalette::forDarkAppearance(model_.usesDarkDesktopAppearance());
  body_ = new QWidget(this);
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(rootPadding, rootPadding, rootPadding, rootPadding);
  column->setSpacing(rootSpacing);
  // The strip along the top edge drags the window, under the title bar.
  auto* strip = new WindowDragArea(body_);
  strip->setObjectName(QStringLiteral("windowDragStrip"));
  hideFromAccessibility(*strip);
  strip->setGeometry(0, 0, width(), rootPadding);
  strip->lower();

  bool barHasAccessory = false;
  const auto own = expandedViews().find(*module);
  const bool ownView = hasOwnExpandedView(*module) && own != expandedViews().end() && own->second;
  // The lander's own view carries its controls; until it is installed the
  // lander's card shows here and needs the bar to be closed.
  if (*module != DesktopModule::moonLander || !ownView) {
    auto* bar = new WindowDragArea(body_);
    bar->setObjectName(QStringLiteral("expandedTitleBar"));
    bar->setMinimumHeight(28);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new ModulePresentationControls(model_, *module, false, bar));
    auto* label = new QLabel(bar);
    label->setObjectName(QStringLiteral("expandedTitle"));
    label->setTextFormat(Qt::PlainText);
    label->setText(title(*module).toUpper());
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* glyph = new QLabel(bar);
    glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    glyph->setObjectName(QStringLiteral("expandedTitleSymbol"));
    hideFromAccessibility(*glyph);
    titleLabel_ = label;
    titleSymbol_ = glyph;
    styleTitle();
    // The symbol leads the title, as a label with a symbol shows it.
    row->addWidget(glyph);
    row->addWidget(label);
    column->addWidget(bar);
    titleBar_ = bar;
  }

  QWidget* ownContent = nullptr;
  if (ownView) {
    QWidget* view = own->second(model_, body_);
    ownContent = view;
    ownContent_ = view;
    if (QWidget* accessory = titleBar_ ? expandedTitleAccessory(view) : nullptr) {
      // The view's own header row takes the rest of the bar and spaces it.
      accessory->setParent(titleBar_);
      static_cast<QBoxLayout*>(titleBar_->layout())->addWidget(accessory, 1);
      accessory->show();
      barHasAccessory = true;
    }
    column->addWidget(view, 1);
  } else {
    scroll_ = new QScrollArea(body_);
    scroll_->setObjectName(QStringLiteral("expandedContentScroll"));
    // Tab goes through the module's controls; the frame itself shows nothing focused.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The recorder keeps its indicators; the rest scroll without.
    scroll_->setVerticalScrollBarPolicy(*module == DesktopModule::audioRecorder ? Qt::ScrollBarAsNeeded
                                                                               : Qt::ScrollBarAlwaysOff);
    // A view that reports its height tells this panel, not its column.
    keepExpandedContentHeights(*body_, [this](double height) {
      expandedVocabularyHeight_ = height;
      fitContent();
    });
    // Made inside the panel, so that it knows where it is from the start.
    moduleContent_ = moduleView(*module, model_, scroll_);
    scroll_->setWidget(moduleContent_);
    // A view that sets its column height on a change of its content (the
    // todo list's rows) is held at the panel's height again.
    moduleContent_->installEventFilter(this);
    // No style sheet: one would hold the content's fonts at the text size
    // they were polished with.
    makeSeeThrough(*scroll_);
    column->addWidget(scroll_, 1);
  }
  // Without a header row of the view's, the title keeps to the leading edge.
  if (titleBar_ && !barHasAccessory) static_cast<QBoxLayout*>(titleBar_->layout())->addStretch(1);
  attachUsageProbe(model_.usageRecorder(), *module, body_);
  // The palette's shadow under the texts and controls of the title bar and
  // of the module's content (a moving canvas draws its own). The lander's
  // own view casts it as a whole, in one paint pass: an effect on each of its
  // wrapped lines made it taller than the panel.
  if (*module == DesktopModule::moonLander && ownContent) {
    setContentShadow(*ownContent, palette.shadow);
  } else {
    shadeStillContent(*body_, palette.shadow);
  }
  layout_->addWidget(body_);
  fitContent();
  body_->show();
}

void DesktopExpandedModuleRoot::styleTitle() {
  if (!titleLabel_ || !titleSymbol_) return;
  QColor ink = DesktopDashboardPalette::forDarkAppearance(model_.usesDarkDesktopAppearance()).ink;
  ink.setAlphaF(0.58);
  titleLabel_->setFont(moduleTextFont(10, QFont::Bold, scale(model_.appFontSize()), 1.2));
  QPalette colours = titleLabel_->palette();
  colours.setColor(QPalette::WindowText, ink);
  titleLabel_->setPalette(colours);
  // The symbol at the title's font, so that it follows the text size with it.
  const int side = scaledSymbolSide(10, scale(model_.appFontSize()));
  titleSymbol_->setPixmap(
      symbolIcon(QStringLiteral("rectangle.expand.vertical"), ink, side, QFont::Bold).pixmap(side, side));
}

void DesktopExpandedModuleRoot::followLook() {
  // A view that follows the switch itself stays, with the sheets and
  // confirmations it has open; the rest are made anew in the new look.
  if (!body_ || !shown_ || !ownContent_ || !followsLookInPlace(*shown_)) {
    rebuild();
    return;
  }
  styleTitle();
  const auto& palette = DesktopDashboardPalette::forDarkAppearance(model_.usesDarkDesktopAppearance());
  if (*shown_ == DesktopModule::moonLander && ownContent_) {
    setContentShadow(*ownContent_, palette.shadow);
  } else {
    shadeStillContent(*body_, palette.shadow);
  }
  fitContent();
  update();
}

void DesktopExpandedModuleRoot::fitContent() {
  if (body_) {
    if (auto* strip = body_->findChild<QWidget*>(QStringLiteral("windowDragStrip"))) {
      strip->setGeometry(0, 0, width(), rootPadding);
    }
  }
  if (!moduleContent_ || !shown_) return;
  const int contentWidth = static_cast<int>(expandedPresentationWidth(width()));
  int contentHeight = static_cast<int>(std::ceil(
      *shown_ == DesktopModule::vocabularyStudy && expandedVocabularyHeight_
          ? desktopLayoutScale(model_.appFontSize()) * *expandedVocabularyHeight_ + expandedContentMargin
          : desktopExpandedModuleEstimatedHeight(model_, *shown_)));
  // Never below what the content needs at its width: an estimate that falls
  // short (a larger text size, a wider tile row) must not squeeze its texts.
  if (const QLayout* content = moduleContent_->layout()) {
    contentHeight = std::max(contentHeight, content->hasHeightForWidth()
                                                ? content->totalMinimumHeightForWidth(contentWidth)
                                                : content->totalMinimumSize().height());
  }
  moduleContent_->setFixedSize(contentWidth, contentHeight);
}

void DesktopExpandedModuleRoot::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitContent();
}

bool DesktopExpandedModuleRoot::eventFilter(QObject* watched, QEvent* event) {
  if (watched == moduleContent_ && event->type() == QEvent::Resize) fitContent();
  return QWidget::eventFilter(watched, event);
}

void DesktopExpandedModuleRoot::paintEvent(QPaintEvent*) {
  if (!hasBackdrop()) {
    paintCardFill();
    return;
  }
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath backdrop;
  backdrop.addRoundedRect(QRectF(rect()), backdropCornerRadius, backdropCornerRadius);
  QColor fill = model_.usesDarkDesktopAppearance() ? QColor(Qt::black) : QColor(Qt::white);
  fill.setAlphaF(0.8);
  painter.fillPath(backdrop, fill);
}

void paintDesktopCardFill(QWidget& widget, bool darkAppearance) {
  if (const auto* panel = qobject_cast<const ExpandedModulePanel*>(widget.window()); panel && panel->sheetColor()) {
    return;
  }
  const auto& palette = DesktopDashboardPalette::forDarkAppearance(darkAppearance);
  QPainter painter(&widget);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(widget.rect()).adjusted(0.5, 0.5, -0.5, -0.5), desktopCardCornerRadius,
                       desktopCardCornerRadius);
  QColor surface = palette.surface;
  surface.setAlphaF(desktopIsComposited() ? 0.28 : 1.0);
  painter.fillPath(shape, surface);
  QColor outline = palette.ink;
  outline.setAlphaF(0.14);
  painter.setPen(QPen(outline, 1));
  painter.drawPath(shape);
}

void DesktopExpandedModuleRoot::paintCardFill() {
  if (shown_) paintDesktopCardFill(*this, model_.usesDarkDesktopAppearance());
}

}  // namespace Orvanta
