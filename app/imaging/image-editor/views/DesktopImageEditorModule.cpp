/*
 * Builds the image editor's widget in one of two forms, chosen once at construction: a compact
 * card, or a workspace with bars, tools, canvas and inspector. User actions go either to the
 * canvas, which holds the tool, the selection and unfinished drawing, or to the editor model,
 * which holds the recipe; refresh() then brings controls back in line with the model. The style
 * for marks is kept here, sent to the canvas by pushMarkStyle() and filled from a selected mark by
 * syncMarkupControls(). Typing and width changes open a gesture on the model that a later call
 * must commit, at the latest when the view hides or goes. A workspace replaced by its host leaves
 * its screen state in ImageEditorViewSession, where the next one's constructor picks it up.
 */
#include "app/imaging/image-editor/views/DesktopImageEditorModule.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "app/imaging/image-editor/ImageEditorModel.h"
#include "app/imaging/image-editor/views/ImageEditorCanvas.h"
#include "app/imaging/image-editor/views/ImageEditorExportSheet.h"
#include "app/imaging/image-editor/views/ImageEditorCurvesEditor.h"
#include "app/imaging/image-editor/views/ImageEditorSideColumn.h"
#include "app/imaging/image-editor/views/ImageEditorViewSession.h"
#include "app/imaging/image-editor/views/ImageEditorWorkspaceBars.h"
#include "app/kit/controls/DesktopPaintedControls.h"
#include "app/platform/text/GraphemeText.h"
#include "app/kit/controls/SeeThroughScrollArea.h"
#include "app/kit/dialogs/AlertTexts.h"
#include "app/kit/dialogs/SheetOpening.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/model/AppModel.h"
#include "app/kit/module-views/ModuleViewFactory.h"

namespace Orvanta {

namespace {

// Counted in graphemes, so an emoji made of several code points uses up one of the 500 and is not
// cut in half.
constexpr qsizetype maximumMarkTextLength = 500;

// A translucent fill of the ink over the panel behind.
void fillWithInk(QWidget* widget, const QColor& ink, double opacity) {
  // Qt leaves a plain child widget's background unpainted by default, so without this the Window
  // colour set below would not show.
  widget->setAutoFillBackground(true);
  QPalette colours = widget->palette();
  colours.setColor(QPalette::Window, withAlpha(ink, opacity));
  widget->setPalette(colours);
}

// Marks store their colour as red, green and blue fractions, so a colour in another form, such as
// HSV, is converted first. An invalid one becomes 255, 59, 48, about 1.0, 0.23 and 0.19 as
// fractions.
QColor deviceRGB(const QColor& colour) {
  const QColor rgb = colour.toRgb();
  return rgb.isValid() ? rgb : QColor(255, 59, 48);
}

}  // namespace

// `editor` may be null: the controls are still built, and the handlers test for it.
// `inExpandedPanel_` is settled here once and does not follow later changes of the full desktop;
// hideEvent() relies on it to tell whether a replacement view may follow.
DesktopImageEditorModule::DesktopImageEditorModule(AppModel& model, ImageEditorModel* editor, bool expanded,
                                                   QWidget* parent)
    : QWidget(parent),
      model_(model),
      editor_(editor),
      expanded_(expanded),
      inExpandedPanel_(expanded && model.fullDesktopModule() != DesktopModule::imageEditor) {
  setObjectName(QStringLiteral("imageEditorModule"));
  setAccessibleName(editorText("Image Editor"));
  setAcceptDrops(true);
  // The form has to exist before the connections below, whose slots reach for its widgets.
  expanded ? makeWorkspace() : makeCard();
  if (!editor_) {
    refresh();
    return;
  }
  connect(editor_, &ImageEditorModel::errorChanged, this, &DesktopImageEditorModule::showErrorIfAny);
  // One slot serves all three signals because refresh() reads the model's state afresh and needs
  // no arguments.
  for (auto signal : {&ImageEditorModel::originalChanged, &ImageEditorModel::busyChanged,
                      &ImageEditorModel::sourceSizeChanged})
    connect(editor_, signal, this, &DesktopImageEditorModule::refresh);
  connect(editor_, &ImageEditorModel::exportRequestChanged, this, [this] {
    // A card and an expanded view can listen to the same model, so the card stays silent while the
    // editor is open elsewhere; otherwise one request would open two sheets.
    const bool shownElsewhere = model_.expandedDesktopModule() == DesktopModule::imageEditor ||
                                model_.fullDesktopModule() == DesktopModule::imageEditor;
    if (expanded_ || !shownElsewhere) presentExport();
  });
  if (expanded_) {
    connect(editor_, &ImageEditorModel::cancelCanvasRequestChanged, this, &DesktopImageEditorModule::cancelCanvasEdit);
    // While the text field has focus the recipe changes through the typing itself, and filling the
    // controls from the mark would disturb the field in use.
    connect(editor_, &ImageEditorModel::recipeChanged, this, [this] {
      if (!textFocused_) syncMarkupControls();
    });
    // A different image starts on the adjust page, since crop and markup pages belong to a tool
    // chosen for the previous one.
    connect(editor_, &ImageEditorModel::originalChanged, this, [this] {
      if (panel_ != ImageEditorInspector::adjust) {
        panel_ = ImageEditorInspector::adjust;
        emit panelChanged();
      }
    });
    // The state is taken before `inExpandedPanel_` is tested, so a full-desktop view takes it as
    // well but does not apply it.
    if (auto state = ImageEditorViewSession::of(*editor_).take(); state && inExpandedPanel_) restoreViewState(*state);
  }
  refresh();
}

DesktopImageEditorModule::~DesktopImageEditorModule() {
  // After a handover another view may already be editing through the same model, so this one must
  // not commit its gesture or clear its active flag. hideEvent() has already done both for this
  // view.
  if (expanded_ && editor_ && !handedOver_) {
    editor_->commitGesture();
    editor_->setHasActiveCanvasEdit(false);
  }
}

// Lays out the actions row, a fixed-height canvas and the size line, then sets up colours and text
// sizes. Each `apply…` lambda is both connected to its signal and run once by hand, since a signal
// reports only later changes.
void DesktopImageEditorModule::makeCard() {
  auto* column = new QVBoxLayout(this);
  // The card's title row, with its expand and Rado Redozuz buttons, lies over the top.
  column->setContentsMargins(4, cardTitleInset, 4, 4);
  column->setSpacing(8);
  // The card's own way into the workspace, beside its title.
  const bool dark = model_.usesDarkDesktopAppearance();
  auto* expand = new ImageEditorBarButton(QStringLiteral("arrow.up.left.and.arrow.down.right"),
                                          editorText("Expand Image Editor"), dark, this);
  expand->setObjectName(QStringLiteral("imageEditorExpandButton"));
  expand->setShowsText(false);
  setModuleTitleAccessory(this, expand);
  // At a large text size the name stays whole and the button takes the line below.
  setModuleTitleWholeBeforeAccessory(this);
  connect(expand, &QAbstractButton::clicked, this, &DesktopImageEditorModule::expandEditor);
  cardActions_ = new QWidget(this);
  auto* actions = new QHBoxLayout(cardActions_);
  actions->setContentsMargins(0, 0, 0, 0);
  actions->setSpacing(8);
  auto* open = new QPushButton(editorText("Open…"), cardActions_);
  open->setObjectName(QStringLiteral("Open…"));
  auto* paste = new QPushButton(editorText("Paste"), cardActions_);
  paste->setObjectName(QStringLiteral("Paste"));
  actions->addWidget(open);
  actions->addWidget(paste);
  // The row in the small control size.
  for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{open, paste}) setSmallControlSize(*button);
  actions->addStretch(1);
  auto* progress = new QProgressBar(cardActions_);
  // Equal ends make Qt draw a busy indicator without a percentage. It stays hidden until refresh()
  // finds the model busy.
  progress->setRange(0, 0);
  progress->setTextVisible(false);
  progress->setFixedSize(40, 8);
  progress->hide();
  cardProgress_ = progress;
  actions->addWidget(progress);
  auto* menu = new ImageEditorBarButton(QStringLiteral("ellipsis.circle"), editorText("Image actions"), dark,
                                        cardActions_);
  menu->setObjectName(QStringLiteral("Image actions"));
  menu->setShowsText(false);
  menu->setPopupMenu(makeImageActionsMenu(menu));
  setSmallControlSize(*menu);
  actions->addWidget(menu);
  column->addWidget(cardActions_);
  canvas_ = new ImageEditorCanvas(model_, editor_, false, this);
  canvas_->setFixedHeight(135);
  // A tap on the card's canvas opens the workspace, so the pointer marks it as clickable.
  canvas_->setCursor(Qt::PointingHandCursor);
  column->addWidget(canvas_);
  sizeLine_ = new QWidget(this);
  auto* sizeRow = new QHBoxLayout(sizeLine_);
  sizeRow->setContentsMargins(0, 0, 0, 0);
  sizeText_ = new QLabel(sizeLine_);
  sizeText_->setObjectName(QStringLiteral("cardSize"));
  // A label that never held a text keeps the height of its first font; the
  // line's kept room follows the text size only with one.
  sizeText_->setText(QStringLiteral(" "));
  sizeRow->addWidget(sizeText_);
  sizeRow->addStretch(1);
  // The plain style in the theme colour.
  auto* edit = new HoverButton(editorText("Edit image"), sizeLine_);
  edit->setObjectName(QStringLiteral("Edit image"));
  edit_ = edit;
  connect(&model_, &AppModel::tessarineThemeColorChanged, this, &DesktopImageEditorModule::applyCardThemeColor);
  applyCardThemeColor();
  sizeRow->addWidget(edit);
  // The card keeps its height when an image comes or goes.
  QSizePolicy keep = sizeLine_->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  sizeLine_->setSizePolicy(keep);
  column->addWidget(sizeLine_);
  column->addStretch(1);
  // The model is tested at the click, because a card built without one still shows this button.
  connect(open, &QPushButton::clicked, this, [this] { if (editor_) editor_->openImage(); });
  connect(paste, &QPushButton::clicked, this, [this] { if (editor_) editor_->pasteImage(); });
  connect(edit, &QAbstractButton::clicked, this, &DesktopImageEditorModule::expandEditor);
  connect(canvas_, &ImageEditorCanvas::tapped, this, &DesktopImageEditorModule::expandEditor);
  // The open and paste buttons are the host card's bordered buttons, whose
  // faces follow its appearance; their symbols follow their text colour and
  // grow with it.
  const auto applyActionButtons = [this, open, paste] {
    // The palette is set first because the symbols' colour is read back from it on the next line.
    cardActions_->setPalette(editorWidgetPalette(model_, cardActions_->palette()));
    const QColor buttonText = cardActions_->palette().color(QPalette::ButtonText);
    const int side = scaledSymbolSide(16, scale(model_.appFontSize()));
    open->setIcon(symbolIcon(QStringLiteral("folder"), buttonText, side));
    paste->setIcon(symbolIcon(QStringLiteral("doc.on.clipboard"), buttonText, side));
    // A button fits its icon to the style's default size unless told otherwise, which would undo
    // the side worked out from the text size.
    for (QPushButton* button : {open, paste}) button->setIconSize(QSize(side, side));
  };
  // The card stays while the appearance changes; its inks follow.
  const auto applyAppearance = [this, expand, menu, edit, applyActionButtons] {
    const QColor ink = editorPalette(model_).ink;
    // The list needs one element type, hence the casts of the two bar buttons to the base they
    // share with `edit`.
    for (HoverButton* button : {static_cast<HoverButton*>(expand), static_cast<HoverButton*>(menu), edit})
      button->setLightInk(model_.usesDarkDesktopAppearance());
    setInkColour(*sizeText_, withAlpha(ink, 0.6));
    applyActionButtons();
  };
  connect(&model_, &AppModel::usesDarkDesktopAppearanceChanged, this, applyAppearance);
  connect(&model_, &AppModel::tessarineThemeColorChanged, this, applyActionButtons);
  applyAppearance();
  const auto applyTextSize = [this, expand, menu, applyActionButtons] {
    const AppFontSize size = model_.appFontSize();
    expand->followTextSize(size);
    menu->followTextSize(size);
    // The symbols in the open and paste buttons are drawn for one side length, so a new text size
    // needs them made again.
    applyActionButtons();
  };
  connect(&model_, &AppModel::appFontSizeChanged, this, applyTextSize);
  applyTextSize();
}

void DesktopImageEditorModule::applyCardThemeColor() {
  // The plain style in the theme colour.
  edit_->setTitleColor(editorThemeColor(model_));
}

// Makes the canvas once and connects it here, apart from the chrome, which can be rebuilt around
// it. The connections run between objects that outlive a rebuild, and the lambdas read members
// such as `toolStrip_` when called, so they reach the new bars.
void DesktopImageEditorModule::makeWorkspace() {
  canvas_ = new ImageEditorCanvas(model_, editor_, true, this);
  makeWorkspaceChrome();
  connect(canvas_, &ImageEditorCanvas::localEditChanged, this,
          [this](bool active) { if (editor_) editor_->setHasActiveCanvasEdit(active); });
  connect(canvas_, &ImageEditorCanvas::selectionChanged, this, &DesktopImageEditorModule::syncMarkupControls);
  connect(canvas_, &ImageEditorCanvas::toolRequested, this, &DesktopImageEditorModule::selectTool);
  connect(canvas_, &ImageEditorCanvas::exportRequested, this, &DesktopImageEditorModule::presentExport);
  connect(canvas_, &ImageEditorCanvas::toolChanged, this, [this] {
    toolStrip_->refresh();
    toolRail_->refresh();
    footer_->refresh();
    emit markupControlsChanged();
  });
  connect(canvas_, &ImageEditorCanvas::beforeChanged, this, [this] {
    toolbar_->refresh();
    refresh();
  });
  connect(this, &DesktopImageEditorModule::inspectorVisibleChanged, this, &DesktopImageEditorModule::relayout);
  // Where no host makes the workspace anew at a new appearance (Rado
  // Redozuz), it looks as one made in it.
  connect(&model_, &AppModel::usesDarkDesktopAppearanceChanged, this, &DesktopImageEditorModule::remakeWorkspaceChrome);
  // No host makes it anew for the theme colour: the tints, accents and
  // segments of its bars and inspector take it so.
  connect(&model_, &AppModel::tessarineThemeColorChanged, this, &DesktopImageEditorModule::remakeWorkspaceChrome);
}

// Builds everything around the canvas. `canvas_` must exist already and the module must have no
// layout, because Qt will not install a second one on a widget.
void DesktopImageEditorModule::makeWorkspaceChrome() {
  const QColor ink = editorPalette(model_).ink;
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  workspace_ = new QWidget(this);
  workspace_->setObjectName(QStringLiteral("imageEditorWorkspace"));
  workspace_->setPalette(editorWidgetPalette(model_, workspace_->palette()));
  outer->addWidget(workspace_);
  auto* column = new QVBoxLayout(workspace_);
  // The one-pixel margin keeps the children off the outline that paintEvent() draws along this
  // widget's edge.
  column->setContentsMargins(1, 1, 1, 1);
  column->setSpacing(0);
  toolbar_ = new ImageEditorToolbar(*this, workspace_);
  toolbar_->setFixedHeight(50);
  column->addWidget(toolbar_);
  auto* rule = new QWidget(workspace_);
  rule->setFixedHeight(1);
  fillWithInk(rule, ink, 0.08);
  column->addWidget(rule);
  // The strip and the rail offer the tools in two directions; relayout() shows at most one of
  // them, by the height there is.
  toolStrip_ = new ImageEditorTools(*this, Qt::Horizontal, workspace_);
  fillWithInk(toolStrip_, ink, 0.025);
  column->addWidget(toolStrip_);
  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  auto* railScroll = new QScrollArea(workspace_);
  railScroll->setFrameShape(QFrame::NoFrame);
  railScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  railScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  railScroll->setFixedWidth(52);
  railScroll->setWidgetResizable(true);
  toolRail_ = new ImageEditorTools(*this, Qt::Vertical, railScroll);
  railScroll->setWidget(toolRail_);
  makeSeeThrough(*railScroll);
  fillWithInk(railScroll->viewport(), ink, 0.025);
  railBox_ = railScroll;
  row->addWidget(railBox_);
  canvasBox_ = new QWidget(workspace_);
  auto* box = new QVBoxLayout(canvasBox_);
  // Adding the canvas to this layout also makes it a child of `canvasBox_`, so it would be deleted
  // with the workspace unless taken out first.
  box->addWidget(canvas_);
  // The stretch gives the canvas all the width that the rail and the inspector leave.
  row->addWidget(canvasBox_, 1);
  inspector_ = new ImageEditorInspectorColumn(*this, workspace_);
  fillWithInk(inspector_, ink, 0.025);
  row->addWidget(inspector_);
  column->addLayout(row, 1);
  footer_ = new ImageEditorFooter(*this, workspace_);
  footer_->setFixedHeight(34);
  fillWithInk(footer_, ink, 0.025);
  column->addWidget(footer_);
  // Made here and not with the other canvas connections because it ends when the footer is
  // deleted; each new footer needs its own.
  connect(canvas_, &ImageEditorCanvas::zoomChanged, footer_, &ImageEditorFooter::refresh);
}

// Replaces the bars and the inspector so that they take the current colours, while the canvas
// object stays and with it whatever it holds. Focus and the open state of the curves are carried
// across by hand.
void DesktopImageEditorModule::remakeWorkspaceChrome() {
  // A view already replaced by its host goes as it is.
  if (handedOver_) return;
  // The canvas leaves the old chrome before it goes.
  const bool focused = canvas_->hasFocus();
  // Read before the deletion below, since the inspector goes with the workspace.
  const bool curvesOpen = inspector_->curvesOpen();
  canvas_->setParent(this);
  // Deleting the layout frees the module for the new one but leaves its widgets alive, so the
  // workspace is deleted separately.
  delete layout();
  delete workspace_;
  makeWorkspaceChrome();
  inspector_->setCurvesOpen(curvesOpen);
  // Made after the module was shown, it is shown by hand.
  workspace_->show();
  if (focused) canvas_->setFocus();
  // Laid out at once: the bars and columns take their forms from its width.
  layout()->activate();
  refresh();
  // Without a model to refresh from, the new chrome still takes its forms.
  relayout();
  toolbar_->refresh();
  emit markupControlsChanged();
  update();
}

// A false result proves that `editor_` is set and has an image, and callers use the model without
// a further test on the strength of it. It does not prove that `canvas_` is set.
bool DesktopImageEditorModule::editingLocked() const {
  return !editor_ || !editor_->hasImage() || editor_->busy() || (canvas_ && canvas_->before());
}

// Fits the workspace to its size. At 840 by 360 with an image and the inspector open, the height
// below 380 shows the strip and hides the rail, and the width below 900 gives an inspector of 218.
// The canvas box gets 840 - 2 - 218 = 620, and its margins of 10 leave the canvas 600.
void DesktopImageEditorModule::relayout() {
  if (!workspace_) return;
  const int w = workspace_->width(), h = workspace_->height();
  const bool loaded = editor_ && editor_->hasImage();
  toolbar_->setWidthClass(w < 760, w < 600);
  footer_->setCompact(w < 760);
  toolStrip_->setVisible(loaded && h < 380);
  railBox_->setVisible(loaded && h >= 380);
  inspector_->setVisible(loaded && inspectorVisible_);
  inspector_->setFixedWidth(w < 900 ? 218 : 252);
  const int margin = loaded ? 10 : 12;
  canvasBox_->layout()->setContentsMargins(margin, margin, margin, margin);
}

// Safe to call in either form and at any time after construction: each part is touched only if its
// container was built. Nothing here changes the model.
void DesktopImageEditorModule::refresh() {
  if (!editor_) {
    // No model, no image: the card keeps the size line's room empty.
    if (sizeLine_) sizeLine_->setVisible(false);
    return;
  }
  const bool loaded = editor_->hasImage();
  if (cardActions_) {
    // Disabling the row while the model is busy blocks open, paste and the actions menu together.
    cardActions_->setEnabled(!editor_->busy());
    cardProgress_->setVisible(editor_->busy());
    sizeLine_->setVisible(loaded);
    sizeText_->setText(QStringLiteral("%1 × %2").arg(editor_->sourceWidth()).arg(editor_->sourceHeight()));
  }
  if (workspace_) {
    // The lock also covers the display of the unedited picture, so the inspector goes grey while
    // that is held, not only during work.
    const bool locked = editingLocked();
    toolStrip_->refresh();
    toolRail_->refresh();
    inspector_->setEnabled(!locked);
    footer_->refresh();
    relayout();
  }
}

void DesktopImageEditorModule::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

void DesktopImageEditorModule::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  // The card has no workspace and leaves its background to its host.
  if (!workspace_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const DesktopDashboardPalette& palette = editorPalette(model_);
  // A one-pixel pen is centred on its path, so the inset of half a pixel puts the line on whole
  // pixels inside the widget: a width of 800 gives edges at 0.5 and 799.5.
  const QRectF frame = QRectF(workspace_->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath rounded;
  rounded.addRoundedRect(frame, 12, 12);
  painter.fillPath(rounded, withAlpha(palette.surface, 0.94));
  painter.setPen(QPen(withAlpha(palette.ink, 0.1), 1));
  painter.drawPath(rounded);
}

// Also brings the inspector to the tool's page and opens it if it was closed: crop has its own
// page, other tools share markup, and view leaves page and inspector as they are.
void DesktopImageEditorModule::selectTool(ImageEditorTool tool) {
  if (!canvas_) return;
  canvas_->setTool(tool);
  if (tool != ImageEditorTool::view) {
    const auto page = tool == ImageEditorTool::crop ? ImageEditorInspector::crop : ImageEditorInspector::markup;
    // Worked out before either field is altered. A closed inspector counts as a change even when
    // the page stays the same.
    const bool changed = panel_ != page || !inspectorVisible_;
    panel_ = page;
    if (!inspectorVisible_) {
      inspectorVisible_ = true;
      emit inspectorVisibleChanged();
    }
    if (changed) emit panelChanged();
  }
  if (toolStrip_) {
    toolStrip_->refresh();
    toolRail_->refresh();
    footer_->refresh();
  }
}

// Goes from page to tool, the reverse of selectTool(). Markup keeps a drawing tool already in use;
// only view and crop give way to select.
void DesktopImageEditorModule::selectPanel(ImageEditorInspector page) {
  switch (page) {
    case ImageEditorInspector::adjust: selectTool(ImageEditorTool::view); break;
    case ImageEditorInspector::crop: selectTool(ImageEditorTool::crop); break;
    case ImageEditorInspector::markup:
      if (canvas_ && (canvas_->tool() == ImageEditorTool::view || canvas_->tool() == ImageEditorTool::crop))
        selectTool(ImageEditorTool::select);
      break;
  }
  // Needed for adjust, because selectTool() leaves the page alone for the view tool. For the other
  // pages it may have sent the signal already, so listeners must bear a repeat.
  panel_ = page;
  emit panelChanged();
}

void DesktopImageEditorModule::toggleInspector() {
  inspectorVisible_ = !inspectorVisible_;
  emit inspectorVisibleChanged();
}

void DesktopImageEditorModule::setBefore(bool before) {
  if (canvas_) canvas_->setBefore(before);
}

void DesktopImageEditorModule::cancelCanvasEdit() {
  if (canvas_) canvas_->cancelEdit();
}

// The canvas drops its unfinished edit first, so that no draft made on the old recipe is left over
// the reset one.
void DesktopImageEditorModule::resetAllEdits() {
  if (editingLocked()) return;
  cancelCanvasEdit();
  editor_->resetAll();
}

// Needs only an image, whereas a reset is also refused while the model is busy or the unedited
// picture is shown.
void DesktopImageEditorModule::clearImage() {
  if (editor_ && editor_->hasImage()) editor_->clearEditor();
}

// Leaves the full desktop first if it shows the editor, so that the editor is not asked to stand
// in two places.
void DesktopImageEditorModule::expandEditor() {
  if (model_.fullDesktopModule() == DesktopModule::imageEditor) model_.exitFullDesktop();
  model_.expandModule(DesktopModule::imageEditor, false);
}

// The menu does not follow the model while closed; its items are enabled or disabled each time it
// is about to open.
QMenu* DesktopImageEditorModule::makeImageActionsMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setObjectName(QStringLiteral("imageActionsMenu"));
  auto* exportItem = menu->addAction(editorText("Export…"), this, &DesktopImageEditorModule::presentExport);
  auto* shortcuts = menu->addMenu(editorText("Canvas shortcuts"));
  std::vector<QAction*> toolItems;
  for (const auto tool : allImageEditorTools)
    toolItems.push_back(shortcuts->addAction(toolHelpText(tool), this, [this, tool] {
      // Tested again at the choice, because the model can become busy after the menu has opened.
      if (!editingLocked()) selectTool(tool);
    }));
  shortcuts->addSeparator();
  shortcuts->addAction(editorText("Return: Apply crop · Esc: Cancel · Delete: Remove annotation"))->setEnabled(false);
  auto* reset = menu->addAction(editorText("Reset all edits"), this, &DesktopImageEditorModule::resetAllEdits);
  menu->addSeparator();
  auto* clear = menu->addAction(editorText("Clear Image"), this, &DesktopImageEditorModule::clearImage);
  // The lambda keeps its own copy of `toolItems`, since the local vector ends with this method.
  // The actions belong to the menus and last as long as they do.
  connect(menu, &QMenu::aboutToShow, this, [this, exportItem, toolItems, reset, clear] {
    const bool loaded = editor_ && editor_->hasImage();
    exportItem->setEnabled(loaded);
    for (auto* item : toolItems) item->setEnabled(!editingLocked());
    reset->setEnabled(!editingLocked());
    clear->setEnabled(loaded);
  });
  return menu;
}

// The canvas keeps a style of its own, so whatever alters one of these four fields must call this
// afterwards.
void DesktopImageEditorModule::pushMarkStyle() {
  if (canvas_) canvas_->setMarkStyle(text_, ink_, lineWidth_, fontName_);
}

// Decides whether the width control speaks of text or of lines: the text tool counts even with
// nothing selected, and so does a selected text mark under another tool.
bool DesktopImageEditorModule::textContext() const {
  if (!canvas_) return false;
  const auto mark = canvas_->selectedMarkup();
  return canvas_->tool() == ImageEditorTool::text || (mark && mark->kind == markText);
}

// `lineWidth_` is a fraction of the crop's width, and text is seven times as large as a line. With
// a crop 2000 wide and 0.004, a line gives 8 and text 56; with 500 and 0.001, the results 0.5 and
// 3.5 are raised to 1 and 10. Without a model the width is 0 and the minimum is returned.
double DesktopImageEditorModule::sizeInPixels() const {
  const double width = editor_ ? editor_->recipe()
                                     .geometry(double(editor_->sourceWidth()), double(editor_->sourceHeight()))
                                     .crop.width()
                               : 0;
  const bool text = textContext();
  const double value = text ? width * lineWidth_ * 7 : width * lineWidth_;
  const double minimum = text ? 10 : 1;
  // NaN is tested by itself because std::max would return it: every comparison with NaN is false,
  // and then the first argument wins.
  return std::isnan(value) ? minimum : std::max(value, minimum);
}

// The shortened text is stored and sent to the canvas before the selected mark is touched, so both
// take the same string. The closing signal lets the field take up the shortened text.
void DesktopImageEditorModule::setMarkText(QString text) {
  if (graphemeCount(text) > maximumMarkTextLength) text = graphemePrefix(text, maximumMarkTextLength);
  text_ = std::move(text);
  pushMarkStyle();
  applyTextToSelectedMark();
  emit markupControlsChanged();
}

void DesktopImageEditorModule::applyTextToSelectedMark() {
  if (editingLocked() || !canvas_) return;
  auto mark = canvas_->selectedMarkup();
  // The comparison keeps an unchanged text from opening a gesture with nothing in it.
  if (!mark || mark->kind != markText || mark->text == text_) return;
  mark->text = text_;
  // The gesture is left open here, so it can take in further typing. submitMarkText(), the loss of
  // focus, an export or hiding the view commits it.
  editor_->beginGesture();
  ImageEditRecipe next = editor_->recipe();
  // `mark` is a changed copy, so it has to be written back by index. A value from selectedMarkup()
  // is relied on to mean that selectedMark() holds a valid index.
  next.marks[*canvas_->selectedMark()] = *mark;
  editor_->setRecipe(std::move(next));
  editor_->scheduleRender();
}

void DesktopImageEditorModule::submitMarkText() {
  if (editor_) editor_->commitGesture();
  // The focus returns to the canvas so that its keys, such as Delete and Esc, work again after
  // typing.
  if (canvas_) canvas_->setFocus();
}

void DesktopImageEditorModule::setMarkTextFocused(bool focused) {
  // A repeated report of the same state is ignored, so a second loss of focus does not commit
  // again.
  if (textFocused_ == focused) return;
  textFocused_ = focused;
  if (!focused && editor_) editor_->commitGesture();
}

// `ink_` keeps the colour as it was picked, while the mark receives the converted fractions. The
// colour is kept for later marks even if editing is locked or nothing is selected.
void DesktopImageEditorModule::setInk(QColor ink) {
  ink_ = ink;
  pushMarkStyle();
  const QColor device = deviceRGB(ink);
  if (!editingLocked() && canvas_) {
    if (auto mark = canvas_->selectedMarkup()) {
      ImageMarkup changed = *mark;
      changed.red = device.redF(), changed.green = device.greenF(), changed.blue = device.blueF();
      // Picking the colour the mark already has leaves the recipe untouched. Unlike text and
      // width, a colour is passed on as a finished change without opening a gesture here.
      if (!(changed == *mark)) editor_->updateMark(*canvas_->selectedMark(), changed);
    }
  }
  emit markupControlsChanged();
}

void DesktopImageEditorModule::setLineWidth(double width) {
  lineWidth_ = width;
  pushMarkStyle();
  applyWidthToSelectedMark();
  emit markupControlsChanged();
}

void DesktopImageEditorModule::applyWidthToSelectedMark() {
  if (editingLocked() || !canvas_) return;
  auto mark = canvas_->selectedMarkup();
  if (!mark || mark->width == lineWidth_) return;
  mark->width = lineWidth_;
  // Left open during the width change; endLineWidthEditing() commits it.
  editor_->beginGesture();
  ImageEditRecipe next = editor_->recipe();
  next.marks[*canvas_->selectedMark()] = *mark;
  editor_->setRecipe(std::move(next));
  editor_->scheduleRender();
}

void DesktopImageEditorModule::endLineWidthEditing() {
  if (editor_) editor_->commitGesture();
}

void DesktopImageEditorModule::setFontName(QString name) {
  // Stored before the mark is updated: if the update leads back to syncMarkupControls(), it finds
  // the same font there and does not call this method again.
  fontName_ = std::move(name);
  pushMarkStyle();
  if (!editingLocked() && canvas_) {
    if (auto mark = canvas_->selectedMarkup()) {
      ImageMarkup changed = *mark;
      changed.fontName = fontName_;
      if (!(changed == *mark)) editor_->updateMark(*canvas_->selectedMark(), changed);
    }
  }
  emit markupControlsChanged();
}

void DesktopImageEditorModule::addText() {
  if (canvas_) canvas_->addText();
}

void DesktopImageEditorModule::deleteSelectedMark() {
  if (canvas_) canvas_->deleteSelectedMark();
}

void DesktopImageEditorModule::finishMarkEditing() {
  if (canvas_) canvas_->finishMarkEditing();
}

void DesktopImageEditorModule::selectMark(std::size_t index) {
  // The index comes from a list that may be older than the recipe, so one past the end is ignored.
  if (!editor_ || !canvas_ || index >= editor_->recipe().marks.size()) return;
  selectTool(ImageEditorTool::select);
  canvas_->selectMark(index);
}

void DesktopImageEditorModule::clearMarkup() {
  if (!editor_ || !canvas_) return;
  // Editing is closed before the marks go, so that the canvas does not hold on to one that no
  // longer exists.
  canvas_->finishMarkEditing();
  editor_->clearMarks();
}

// Fills the controls from the selected mark. With none selected they keep their last values, which
// then serve for the next mark.
void DesktopImageEditorModule::syncMarkupControls() {
  const auto mark = canvas_ ? canvas_->selectedMarkup() : std::nullopt;
  if (mark) {
    // The text, width and colour fill the controls from the mark, so they
    // write nothing back into it.
    text_ = mark->text;
    lineWidth_ = mark->width;
    const QColor device = deviceRGB(ink_);
    const double difference = std::abs(device.redF() - mark->red) + std::abs(device.greenF() - mark->green) +
                              std::abs(device.blueF() - mark->blue);
    // `ink_` is replaced only if it differs, so a matching colour stays in the form it was picked
    // in. An ink of 255, 59, 48 against a mark of 1, 0.5, 0.2 gives 0 + 0.27 + 0.01 = 0.28 and
    // takes the mark's colour.
    if (difference > 0.000001) ink_ = QColor::fromRgbF(float(mark->red), float(mark->green), float(mark->blue));
    // A font that changes is a font change: a mark without one takes the
    // default it is shown in, as one step.
    const QString font = mark->fontName.value_or(QStringLiteral("Helvetica-Bold"));
    // setFontName() sends the style and the signal itself, so the two steps below are left out.
    // While editing is locked it changes the control and leaves the mark as it is.
    if (font != fontName_) return setFontName(font);
    pushMarkStyle();
  }
  emit markupControlsChanged();
}

void DesktopImageEditorModule::showErrorIfAny() {
  // An error that arrives while the view is hidden is not lost: showEvent() asks again. While an
  // alert is open, a further error changes its text instead of opening another.
  if (!editor_ || !editor_->error() || alertShown_ || !isVisible()) return;
  // Only one view answers: the expanded one when it exists.
  if (!expanded_ && (model_.expandedDesktopModule() == DesktopModule::imageEditor ||
                     model_.fullDesktopModule() == DesktopModule::imageEditor))
    return;
  alertShown_ = true;
  auto* alert = new QMessageBox(QMessageBox::Warning, {}, {}, QMessageBox::Ok, this);
  alert->setObjectName(QStringLiteral("imageEditorAlert"));
  setAlertTexts(*alert, editorText("Image Editor"), *editor_->error());
  // The alert shows the model's error while it is set.
  connect(editor_, &ImageEditorModel::errorChanged, alert, [this, alert] {
    if (!editor_ || !editor_->error()) {
      alert->close();
    } else {
      alert->setInformativeText(*editor_->error());
    }
  });
  // A view made anew at a switch asks again while the error stays; any
  // dismissal clears it.
  openSheet(alert, this, [this](int) {
    // Cleared before the error is reset, because that reset can signal at once; showErrorIfAny()
    // then finds no error and opens nothing.
    alertShown_ = false;
    if (editor_) editor_->setError(std::nullopt);
  });
}

void DesktopImageEditorModule::presentExport() {
  if (!editor_) return;
  // Pending work is settled before the tests below, so the edits are finished even if no sheet
  // opens.
  editor_->commitGesture();
  // A crop still being drawn is applied, so the export has the frame seen on the canvas; an
  // unfinished stroke is dropped.
  if (canvas_ && canvas_->cropDraft()) canvas_->applyCropDraft();
  if (canvas_) canvas_->dropStroke();
  if (QWidget* focused = focusWidget(); focused && focused->objectName() == QStringLiteral("markText"))
    focused->clearFocus();
  // The last test stops a second sheet when the request comes again while one is open.
  if (!editor_->hasImage() || editor_->busy() || exportSheet_) return;
  auto* sheet = new ImageEditorExportSheet(model_, editor_, this);
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  exportSheet_ = sheet;
  // Blocked while the sheet is up, so its keys do not also act on the canvas; the handler below
  // lifts this however the sheet is closed.
  if (canvas_) canvas_->setKeysBlocked(true);
  connect(sheet, &QDialog::finished, this, [this, sheet] {
    if (canvas_) canvas_->setKeysBlocked(false);
    if (!sheet->exportAfterDismiss()) return;
    // The save dialog opens once the sheet has closed.
    QMetaObject::invokeMethod(this, [this] {
      // Queued calls run later, when the image may have gone or the model become busy, hence the
      // second test.
      if (editor_ && editor_->hasImage() && !editor_->busy()) editor_->exportWithSavePanel();
    }, Qt::QueuedConnection);
  });
  // Returns at once, unlike exec(), so the outcome is handled in the connection above.
  sheet->open();
}

void DesktopImageEditorModule::setDropTargeted(bool targeted) {
  dropTargeted_ = targeted;
  if (canvas_) canvas_->setDropTargeted(targeted);
}

void DesktopImageEditorModule::dragEnterEvent(QDragEnterEvent* event) {
  const QMimeData* data = event->mimeData();
  // File URLs only: a web link would light the outline, then be refused.
  const QList<QUrl> urls = data->hasUrls() ? data->urls() : QList<QUrl>();
  // One local file among the URLs is enough; a drag of bare image data passes without any.
  const bool fileURL = std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
  if (!fileURL && !data->hasImage()) return;
  event->acceptProposedAction();
  setDropTargeted(true);
}

void DesktopImageEditorModule::dragLeaveEvent(QDragLeaveEvent*) { setDropTargeted(false); }

void DesktopImageEditorModule::dropEvent(QDropEvent* event) {
  // Qt sends no leave event after a drop, so the outline has to be taken down here.
  setDropTargeted(false);
  // Accepted only if the model took the data, so the drag's source learns of a refusal.
  if (editor_ && editor_->acceptDrop(event->mimeData())) event->acceptProposedAction();
}

void DesktopImageEditorModule::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A view that is shown again was not replaced after all, so it resumes committing gestures and
  // rebuilding its chrome.
  handedOver_ = false;
  if (editor_) editor_->restoreIfNeeded();
  showErrorIfAny();
  // The flag is cleared as it is read, so the sheet reopens once and not at each later show. The
  // call is queued to let the view finish showing first.
  if (std::exchange(reopenExport_, false))
    QMetaObject::invokeMethod(this, &DesktopImageEditorModule::presentExport, Qt::QueuedConnection);
}

// Meant for a workspace only: `inspector_` and `canvas_` are used untested, which holds because
// hideEvent() calls this just for an expanded view.
ImageEditorViewState DesktopImageEditorModule::viewState() const {
  ImageEditorViewState state;
  state.panel = panel_;
  state.inspectorVisible = inspectorVisible_;
  state.exportPresented = exportSheet_ != nullptr;
  state.curveChannel = curveChannel_;
  state.curvesOpen = inspector_->curvesOpen();
  state.text = text_;
  state.ink = ink_;
  state.lineWidth = lineWidth_;
  state.fontName = fontName_;
  canvas_->saveViewState(state);
  return state;
}

void DesktopImageEditorModule::restoreViewState(const ImageEditorViewState& state) {
  text_ = state.text;
  ink_ = state.ink;
  lineWidth_ = state.lineWidth;
  fontName_ = state.fontName;
  curveChannel_ = state.curveChannel;
  // The canvas receives the style only after all four fields are restored, and before its own
  // state is put back.
  pushMarkStyle();
  canvas_->restoreViewState(state);
  panel_ = state.panel;
  inspectorVisible_ = state.inspectorVisible;
  if (auto* curves = inspector_->curvesEditor()) curves->setCurveChannel(curveChannel_);
  // The curves are opened only on the adjust page, even if the saved state says they were open.
  inspector_->setCurvesOpen(state.curvesOpen && panel_ == ImageEditorInspector::adjust);
  // The sheet has to wait for showEvent(), because this runs in the constructor, before the view
  // is on screen.
  reopenExport_ = state.exportPresented;
  // The fields were set directly, past the methods that normally signal, so the bars and the
  // inspector are told here; the second signal also runs relayout().
  emit panelChanged();
  emit inspectorVisibleChanged();
  emit markupControlsChanged();
}

void DesktopImageEditorModule::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Hidden while the panel still shows the editor: its host makes it anew
  // (a new appearance or text size), and the new view takes up the screen.
  if (inExpandedPanel_ && editor_ && !handedOver_ && model_.expandedDesktopModule() == DesktopModule::imageEditor &&
      !model_.fullDesktopModule()) {
    // The state is read before the commit below, while the canvas still has its edit in hand.
    ImageEditorViewSession::of(*editor_).leave(viewState());
    handedOver_ = true;
  }
  if (expanded_ && editor_) {
    // Any form of the workspace closes its gesture on hiding, handed over or not, so that no
    // half-made step stays open on the shared model.
    editor_->commitGesture();
    editor_->setHasActiveCanvasEdit(false);
  }
}

}  // namespace Orvanta
