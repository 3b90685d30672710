/*
 * Builds the workspace's three bars: the toolbar, the rail or strip of tools, and the footer.
 * Clicks go out to the module, the editor model or the canvas, and the bars keep no copy of the
 * document's state. What they show is read back in each bar's refresh(), so whoever changes the
 * tool, the comparison or the zoom on the canvas must see that refresh() runs; the editor signals
 * connected here cover only the model's own changes. A text size change takes a separate path
 * through applyTextSize(), which touches fonts and symbols but no enabled or visible state.
 */
#include "app/imaging/image-editor/views/ImageEditorWorkspaceBars.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include "app/imaging/image-editor/ImageEditorModel.h"
#include "app/imaging/image-editor/views/DesktopImageEditorModule.h"
#include "app/imaging/image-editor/views/ImageEditorCanvas.h"
#include "app/kit/controls/AccessibilityHidden.h"
#include "app/kit/controls/DesktopPaintedControls.h"
#include "app/kit/hover/ControlHover.h"
#include "app/platform/desktop/ShowInFiles.h"
#include "app/platform/text/LocalPercentText.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

// The ink follows the desktop's appearance, light on a dark one, as for the footer's plain hover
// buttons.
ImageEditorBarButton* barButton(const char* symbol, const char* text, const AppModel& model, QWidget* parent) {
  return new ImageEditorBarButton(QString::fromLatin1(symbol), editorText(text), model.usesDarkDesktopAppearance(),
                                  parent);
}

QLabel* footerLabel(const QColor& colour, QWidget* parent) {
  auto* label = new QLabel(parent);
  // A QLabel left to itself guesses whether its text is rich; plain text shows characters such as
  // < as they are.
  label->setTextFormat(Qt::PlainText);
  QPalette colours = label->palette();
  colours.setColor(QPalette::WindowText, colour);
  label->setPalette(colours);
  return label;
}

// A footer text's symbol, as tall as the text.
void drawFooterSymbol(QLabel& label, const char* name, const QColor& colour) {
  // Measured from the label's own font, so the font must be set before this runs. An ascent of 10
  // gives a 10 × 10 symbol, rendered at 20 × 20 pixels on a screen with ratio 2.
  const int side = QFontMetrics(label.font()).ascent();
  label.setPixmap(symbolIcon(QString::fromLatin1(name), colour, side).pixmap(QSize(side, side), label.devicePixelRatioF()));
}

}  // namespace

// Creates the controls first, then the row's order, then the connections. The sizes, the texts
// that depend on the width and the enabled states come last, from applyTextSize() and
// setWidthClass().
ImageEditorToolbar::ImageEditorToolbar(DesktopImageEditorModule& module, QWidget* parent)
    : QWidget(parent), module_(module) {
  setObjectName(QStringLiteral("imageEditorToolbar"));
  const QColor ink = editorPalette(module.appModel()).ink;
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(12, 0, 12, 0);
  title_ = new QLabel(this);
  title_->setTextFormat(Qt::PlainText);
  title_->setText(editorText("Image Editor"));
  glyph_ = new QLabel(this);
  glyph_->setObjectName(QStringLiteral("imageEditorTitleSymbol"));
  // The symbol only decorates the title beside it, which already gives a screen reader the words.
  hideFromAccessibility(*glyph_);
  row_->addWidget(glyph_);
  row_->addWidget(title_);
  row_->addStretch(1);
  row_->addSpacing(4);
  const AppModel& model = module.appModel();
  open_ = barButton("folder", "Open…", model, this);
  paste_ = barButton("doc.on.clipboard", "Paste", model, this);
  // The divider is an empty widget: autoFillBackground makes it paint its Window colour, here the
  // ink at 0.12, over its fixed 1 × 18 area.
  auto* rule = new QWidget(this);
  rule->setFixedSize(1, 18);
  rule->setAutoFillBackground(true);
  QPalette ruleColour = rule->palette();
  ruleColour.setColor(QPalette::Window, withAlpha(ink, 0.12));
  rule->setPalette(ruleColour);
  undo_ = barButton("arrow.uturn.backward", "Undo", model, this);
  redo_ = barButton("arrow.uturn.forward", "Redo", model, this);
  undo_->setShowsText(false);
  redo_->setShowsText(false);
  before_ = barButton("rectangle.lefthalf.filled", "Before", model, this);
  before_->setCheckable(true);
  // On, it stands in the theme colour.
  before_->setCheckedColor(editorThemeColor(model));
  before_->setToolTip(editorText("Compare with the original image"));
  inspector_ = barButton("sidebar.right", "Toggle inspector", model, this);
  inspector_->setShowsText(false);
  // A borderless menu button: the symbol alone, no arrow beside it.
  actions_ = barButton("ellipsis.circle", "Image actions", model, this);
  actions_->setShowsText(false);
  actions_->setPopupMenu(module.makeImageActionsMenu(actions_));
  export_ = new QPushButton(editorText("Export…"), this);
  // The name, tooltip and accessible name are set apart from the text, because setWidthClass()
  // empties the text in a narrow window and the button must still be identifiable.
  export_->setObjectName(QStringLiteral("Export…"));
  export_->setToolTip(editorText("Export…"));
  export_->setAccessibleName(editorText("Export…"));
  tintProminent(export_, editorThemeColor(module.appModel()));
  // Disabled, its symbol in the label's ink dims as its text does.
  export_->setIcon(symbolIconDimmedWhenDisabled(QStringLiteral("square.and.arrow.up"), labelInk(*export_)));
  row_->addWidget(open_);
  row_->addWidget(paste_);
  row_->addSpacing(2);
  row_->addWidget(rule);
  row_->addSpacing(2);
  for (QWidget* control : std::initializer_list<QWidget*>{undo_, redo_, before_, inspector_, actions_, export_})
    row_->addWidget(control);
  // Focus by Tab only: a click on the bar leaves the keyboard focus where it was instead of moving
  // it to the button.
  for (auto* button : {open_, paste_, undo_, redo_, before_, inspector_, actions_}) button->setFocusPolicy(Qt::TabFocus);
  export_->setFocusPolicy(Qt::TabFocus);
  // The bar's buttons in the small control size.
  for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{open_, paste_, undo_, redo_, before_,
                                                                          inspector_, actions_, export_})
    setSmallControlSize(*button);

  // Looked up once and captured by the handlers below, so the bar expects the module to keep this
  // editor while it lives. With no editor, Open and Paste do nothing, while the comparison,
  // inspector and export clicks still reach the module.
  ImageEditorModel* editor = module.editor();
  connect(open_, &QAbstractButton::clicked, this, [editor] { if (editor) editor->openImage(); });
  connect(paste_, &QAbstractButton::clicked, this, [editor] { if (editor) editor->pasteImage(); });
  connect(undo_, &QAbstractButton::clicked, this, [this, editor] {
    // The canvas edit in progress is cancelled before the history moves, so the undo does not run
    // with it still open; redo keeps the same order.
    module_.cancelCanvasEdit();
    if (editor) editor->undo();
  });
  connect(redo_, &QAbstractButton::clicked, this, [this, editor] {
    module_.cancelCanvasEdit();
    if (editor) editor->redo();
  });
  // Listens to toggled, not clicked, so it also hears setChecked(); refresh() therefore blocks
  // signals around its own call.
  connect(before_, &QAbstractButton::toggled, this, [this](bool on) { module_.setBefore(on); });
  connect(inspector_, &QAbstractButton::clicked, this, [this] { module_.toggleInspector(); });
  connect(export_, &QPushButton::clicked, this, [this] { module_.presentExport(); });
  if (editor) {
    // The three signals share one member pointer type, which lets a single loop connect them; a
    // signal with other parameters would need its own connect.
    for (auto signal : {&ImageEditorModel::busyChanged, &ImageEditorModel::historyChanged,
                        &ImageEditorModel::originalChanged})
      connect(editor, signal, this, &ImageEditorToolbar::refresh);
  }
  connect(&module.appModel(), &AppModel::appFontSizeChanged, this, &ImageEditorToolbar::applyTextSize);
  // The text size comes before the width class, which ends in refresh() and so gives the new bar
  // its first enabled states.
  applyTextSize();
  setWidthClass(false, false);
}

// Runs once from the constructor and again at each change of the text size. Symbols are drawn anew
// at the new side rather than stretched, and the export button needs its icon size set as well,
// since a QPushButton otherwise limits the icon to its style's default.
void ImageEditorToolbar::applyTextSize() {
  const AppModel& model = module_.appModel();
  const AppFontSize size = model.appFontSize();
  title_->setFont(scaledFont(13, size, QFont::DemiBold));
  // The symbol before the title, and the buttons' own, grow with the texts.
  const int side = scaledSymbolSide(16, scale(size));
  glyph_->setPixmap(symbolIcon(QStringLiteral("photo.stack"), withAlpha(editorPalette(model).ink, 0.9), side)
                        .pixmap(QSize(side, side), glyph_->devicePixelRatioF()));
  for (auto* button : {open_, paste_, undo_, redo_, before_, inspector_, actions_}) button->followTextSize(size);
  export_->setIcon(symbolIconDimmedWhenDisabled(QStringLiteral("square.and.arrow.up"), labelInk(*export_), side));
  export_->setIconSize(QSize(side, side));
}

// Two steps of shrinking: `compact` halves the spacing from 10 to 5 and leaves Open and Paste as
// symbols, `narrow` does the same to Before and Export. The flags are independent, so (true,
// false) still shows the Before and Export texts.
void ImageEditorToolbar::setWidthClass(bool compact, bool narrow) {
  row_->setSpacing(compact ? 5 : 10);
  for (auto* button : {open_, paste_}) button->setShowsText(!compact);
  before_->setShowsText(!narrow);
  export_->setText(narrow ? QString() : editorText("Export…"));
  refresh();
}

void ImageEditorToolbar::refresh() {
  const ImageEditorModel* editor = module_.editor();
  if (!editor) return;
  // Disabling the bar disables its children without losing their own settings, so the states set
  // below hold again once the editor is no longer busy.
  setEnabled(!editor->busy());
  undo_->setEnabled(editor->canUndo());
  redo_->setEnabled(editor->canRedo());
  for (QWidget* control : std::initializer_list<QWidget*>{before_, inspector_, export_}) control->setEnabled(editor->hasImage());
  // Without the blocker, bringing the button in line with the canvas would emit toggled and call
  // setBefore() again. With no canvas the button stands unchecked.
  const QSignalBlocker quiet(before_);
  before_->setChecked(module_.canvas() && module_.canvas()->before());
}

// One class serves both layouts: a vertical rail and a horizontal strip differ in object name,
// direction and margins, while the tiles and their order are the same.
ImageEditorTools::ImageEditorTools(DesktopImageEditorModule& module, Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent), module_(module) {
  setObjectName(orientation == Qt::Vertical ? QStringLiteral("imageEditorToolRail")
                                            : QStringLiteral("imageEditorToolStrip"));
  auto* line = new QBoxLayout(orientation == Qt::Vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, this);
  line->setSpacing(4);
  if (orientation == Qt::Vertical)
    line->setContentsMargins(5, 10, 5, 10);
  else
    line->setContentsMargins(10, 4, 10, 4);
  const QColor ink = editorPalette(module.appModel()).ink, accent = editorThemeColor(module.appModel());
  std::size_t index = 0;
  for (const auto tool : allImageEditorTools) {
    auto* tile = new ImageEditorTile(ImageEditorTile::Layout::tool, symbolName(tool), editorText(rawValue(tool).toUtf8().constData()), this);
    // The raw value does two jobs: unchanged it names the tile, as in "tool.Crop", and through
    // editorText() it gives the title shown.
    tile->setObjectName(QStringLiteral("tool.") + rawValue(tool));
    tile->setToolTip(toolHelpText(tool));
    tile->setColours(ink, accent);
    line->addWidget(tile, 0, Qt::AlignCenter);
    // A click does not mark the tile itself, as the tile's nextCheckState() does nothing; the
    // selection moves when refresh() reads the canvas's tool.
    connect(tile, &ImageEditorTile::clicked, this, [this, tool] { module_.selectTool(tool); });
    // Stored in the order of allImageEditorTools; refresh() walks the same list with the same
    // counter, so the two loops must stay in step.
    tiles_[index++] = tile;
  }
  line->addStretch(1);
  setAutoFillBackground(false);
  refresh();
}

// Exactly one tile ends up selected: the canvas's tool, or View while there is no canvas. A locked
// editor disables the whole bar but keeps that selection.
void ImageEditorTools::refresh() {
  const auto* canvas = module_.canvas();
  const ImageEditorTool current = canvas ? canvas->tool() : ImageEditorTool::view;
  std::size_t index = 0;
  for (const auto tool : allImageEditorTools) tiles_[index++]->setSelected(tool == current);
  setEnabled(!module_.editingLocked());
}

// Lays out all the footer's parts at once, from the progress bar to the zoom controls; refresh()
// then only shows and hides them, so their order in the row never changes.
ImageEditorFooter::ImageEditorFooter(DesktopImageEditorModule& module, QWidget* parent)
    : QWidget(parent), module_(module) {
  setObjectName(QStringLiteral("imageEditorFooter"));
  const QColor ink = editorPalette(module.appModel()).ink;
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 0, 12, 0);
  row->setSpacing(8);
  progress_ = new QProgressBar(this);
  // An empty range turns the bar into a busy indicator with no percentage.
  progress_->setRange(0, 0);
  progress_->setTextVisible(false);
  progress_->setFixedSize(60, 8);
  progress_->hide();
  row->addWidget(progress_);
  emptySymbol_ = new QLabel(this);
  hideFromAccessibility(*emptySymbol_);
  row->addWidget(emptySymbol_);
  empty_ = footerLabel(withAlpha(ink, 0.45), this);
  empty_->setText(editorText("Local image workspace"));
  row->addWidget(empty_);

  // The notice's symbol, text and buttons share one container, so one setVisible() call shows or
  // hides them together; zoom_ below does the same for the zoom controls.
  notice_ = new QWidget(this);
  auto* noticeRow = new QHBoxLayout(notice_);
  noticeRow->setContentsMargins(0, 0, 0, 0);
  noticeRow->setSpacing(8);
  noticeSymbol_ = new QLabel(notice_);
  hideFromAccessibility(*noticeSymbol_);
  noticeRow->addWidget(noticeSymbol_);
  auto* exported = footerLabel(editorThemeColor(module.appModel()), notice_);
  exported->setText(editorText("Exported"));
  noticeRow->addWidget(exported);
  const AppModel& model = module.appModel();
  auto* reveal = new HoverButton(editorText("Show in Files"), notice_);
  reveal->setObjectName(QStringLiteral("Show in Files"));
  reveal->setLightInk(model.usesDarkDesktopAppearance());
  noticeRow->addWidget(reveal);
  auto* dismiss = barButton("xmark", "Dismiss", model, notice_);
  dismiss->setShowsText(false);
  noticeRow->addWidget(dismiss);
  row->addWidget(notice_);

  size_ = footerLabel(withAlpha(ink, 0.55), this);
  size_->setObjectName(QStringLiteral("footerSize"));
  row->addWidget(size_);
  hint_ = footerLabel(withAlpha(ink, 0.4), this);
  hint_->setObjectName(QStringLiteral("footerHint"));
  row->addWidget(hint_);
  row->addStretch(1);
  row->addSpacing(4);

  zoom_ = new QWidget(this);
  auto* zoomRow = new QHBoxLayout(zoom_);
  zoomRow->setContentsMargins(0, 0, 0, 0);
  zoomRow->setSpacing(8);
  zoomOut_ = barButton("minus", "Zoom out", model, zoom_);
  zoomOut_->setShowsText(false);
  zoomValue_ = footerLabel(withAlpha(ink, 0.7), zoom_);
  zoomValue_->setObjectName(QStringLiteral("zoomValue"));
  zoomValue_->setAccessibleName(editorText("Zoom"));
  zoomValue_->setAlignment(Qt::AlignCenter);
  zoomIn_ = barButton("plus", "Zoom in", model, zoom_);
  zoomIn_->setShowsText(false);
  auto* fit = new HoverButton(editorText("Fit"), zoom_);
  fit->setObjectName(QStringLiteral("Fit"));
  fit->setLightInk(model.usesDarkDesktopAppearance());
  zoomRow->addWidget(zoomOut_);
  zoomRow->addWidget(zoomValue_);
  zoomRow->addWidget(zoomIn_);
  zoomRow->addWidget(fit);
  row->addWidget(zoom_);

  ImageEditorModel* editor = module.editor();
  connect(reveal, &QAbstractButton::clicked, this, [editor] {
    // The export's URL is read at the click, not when the bar is built, so the button shows the
    // latest export and does nothing when there is none.
    if (editor && editor->lastExportURL()) showInFiles(editor->lastExportURL()->toLocalFile().toStdString());
  });
  connect(dismiss, &QAbstractButton::clicked, this, [editor] { if (editor) editor->dismissExportNotice(); });
  // Takes the stepping function as a plain pointer, so zoomedIn and zoomedOut share the canvas
  // check and the read of the current zoom.
  const auto zoomBy = [this](double (*step)(double)) {
    if (auto* canvas = module_.canvas()) canvas->setZoom(step(canvas->zoom()));
  };
  connect(zoomOut_, &QAbstractButton::clicked, this, [zoomBy] { zoomBy(zoomedOut); });
  connect(zoomIn_, &QAbstractButton::clicked, this, [zoomBy] { zoomBy(zoomedIn); });
  connect(fit, &QAbstractButton::clicked, this, [this] {
    // 1 equals minimumCanvasZoom, so at the next refresh() Zoom out is disabled.
    if (auto* canvas = module_.canvas()) canvas->setZoom(1);
  });
  if (editor) {
    for (auto signal : {&ImageEditorModel::busyChanged, &ImageEditorModel::originalChanged,
                        &ImageEditorModel::sourceSizeChanged, &ImageEditorModel::lastExportURLChanged})
      connect(editor, signal, this, &ImageEditorFooter::refresh);
  }
  connect(&module.appModel(), &AppModel::appFontSizeChanged, this, &ImageEditorFooter::applyTextSize);
  applyTextSize();
  refresh();
}

// The bar's font is every footer text's; the symbols stand as tall as it.
void ImageEditorFooter::applyTextSize() {
  const AppModel& model = module_.appModel();
  // Set first, because the labels inherit the footer's font and the measurements below read it
  // from them.
  setFont(scaledFont(10, model.appFontSize(), QFont::Normal));
  // 38 points, or the widest value ("400%") where the text size needs more.
  const QFontMetrics metrics(zoomValue_->font());
  int widest = 0;
  // Digits may differ in width, so each is tried three times over: '8' gives 888, then 8.88,
  // measured as 888 percent. The widest result holds any three-digit value, and the label keeps
  // its width while the zoom changes.
  for (char digit = '0'; digit <= '9'; ++digit) {
    const QString value = localePercentText(QString(3, QLatin1Char(digit)).toInt() / 100.0);
    widest = std::max(widest, metrics.horizontalAdvance(value));
  }
  zoomValue_->setFixedWidth(std::max(38, widest + 2));
  // The search goes through nested containers too, so it reaches the dismiss button in the notice
  // and both zoom buttons.
  for (auto* button : findChildren<ImageEditorBarButton*>()) button->followTextSize(model.appFontSize());
  drawFooterSymbol(*emptySymbol_, "photo", withAlpha(editorPalette(model).ink, 0.45));
  drawFooterSymbol(*noticeSymbol_, "checkmark.circle.fill", editorThemeColor(model));
}

// Compact affects the hint alone; the flag is kept because refresh() decides the hint's visibility
// afresh each time.
void ImageEditorFooter::setCompact(bool compact) {
  compact_ = compact;
  refresh();
}

// Visibility is settled first, from the editor alone. With no image the empty text stands alone;
// with one, the size and hint show until an export's notice takes their place, and the zoom
// controls stay in both cases. The progress bar depends only on the editor being busy, so it can
// join any of these.
void ImageEditorFooter::refresh() {
  const ImageEditorModel* editor = module_.editor();
  const auto* canvas = module_.canvas();
  const bool busy = editor && editor->busy();
  const bool loaded = editor && editor->hasImage();
  const bool notice = loaded && editor->lastExportURL().has_value();
  progress_->setVisible(busy);
  empty_->setVisible(!loaded);
  emptySymbol_->setVisible(!loaded);
  notice_->setVisible(notice);
  size_->setVisible(loaded && !notice);
  hint_->setVisible(loaded && !notice && !compact_);
  zoom_->setVisible(loaded);
  // The texts below need both an image and a canvas; without them they keep their last values.
  if (!loaded || !canvas) return;
  size_->setText(QCoreApplication::translate("ImageEditor", "%1 × %2")
                     .arg(QString::number(editor->sourceWidth()), QString::number(editor->sourceHeight())));
  hint_->setText(toolHint(canvas->tool(), canvas->before()));
  const double zoom = canvas->zoom();
  zoomValue_->setText(localePercentText(zoom));
  // Each button stops at its limit: at zoom 1 only Zoom in is enabled, at 4 only Zoom out, and
  // both in between.
  zoomOut_->setEnabled(zoom > minimumCanvasZoom);
  zoomIn_->setEnabled(zoom < maximumCanvasZoom);
}

}  // namespace Orvanta
