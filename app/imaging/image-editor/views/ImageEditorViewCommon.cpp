/*
 * Gives the image editor's views one source for names, colours, sizes and small buttons. Tools are
 * looked up in a single table, so the stored name, the symbol, the shortcut and the help text of a
 * tool cannot drift apart. Colours are read from the app model and handed to widgets as palettes
 * or style sheets, which have to be applied again when the theme changes. The export and crop
 * functions take their numbers from the recipe's geometry and answer with an empty optional when
 * no usable size or shape exists. The two button classes hold only display state and repaint from
 * it.
 */
#include "app/imaging/image-editor/views/ImageEditorViewCommon.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QPalette>

#include <algorithm>
#include <cmath>

#include "app/imaging/image-editor/ImageEditorWorker.h"
#include "app/kit/controls/AccessibleValue.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

// The raw text does double duty: it is matched when a tool is read back from a string, and it is
// the source text looked up for translation. Changing it affects both.
struct ToolEntry {
  ImageEditorTool tool;
  const char* raw;
  const char* symbol;
  const char* key;
};

// The view tool has to stay first, as toolEntry falls back to the first entry.
constexpr ToolEntry toolEntries[] = {
    {ImageEditorTool::view, "View", "hand.draw", "H"},
    {ImageEditorTool::select, "Select", "cursorarrow", "V"},
    {ImageEditorTool::crop, "Crop", "crop", "C"},
    {ImageEditorTool::pen, "Pen", "pencil.tip", "P"},
    {ImageEditorTool::arrow, "Arrow", "arrow.up.right", "A"},
    {ImageEditorTool::rectangle, "Rectangle", "rectangle", "R"},
    {ImageEditorTool::text, "Text", "textformat", "T"},
};

// Linear search that always yields an entry, so callers may use its strings without a null check.
const ToolEntry& toolEntry(ImageEditorTool tool) {
  for (const auto& entry : toolEntries)
    if (entry.tool == tool) return entry;
  return toolEntries[0];
}

}  // namespace

QString rawValue(ImageEditorTool tool) { return QString::fromLatin1(toolEntry(tool).raw); }

// The match is exact and case-sensitive: "Crop" is found, "crop" gives nullopt.
std::optional<ImageEditorTool> imageEditorToolFromRaw(const QString& raw) {
  for (const auto& entry : toolEntries)
    if (raw == QLatin1StringView(entry.raw)) return entry.tool;
  return std::nullopt;
}

QString symbolName(ImageEditorTool tool) { return QString::fromLatin1(toolEntry(tool).symbol); }
QString shortcutKey(ImageEditorTool tool) { return QString::fromLatin1(toolEntry(tool).key); }

// Only the name is translated, the key is not: untranslated, the pen reads "Pen (P)".
QString toolHelpText(ImageEditorTool tool) {
  return QCoreApplication::translate("ImageEditor", "%1 (%2)").arg(editorText(toolEntry(tool).raw), shortcutKey(tool));
}

QString rawValue(ImageEditorInspector page) {
  switch (page) {
    case ImageEditorInspector::adjust: return QStringLiteral("Adjust");
    case ImageEditorInspector::crop: return QStringLiteral("Crop");
    case ImageEditorInspector::markup: return QStringLiteral("Markup");
  }
  return {};
}

// Compares against rawValue itself, so reading back is the exact inverse of writing.
std::optional<ImageEditorInspector> imageEditorInspectorFromRaw(const QString& raw) {
  for (const auto page : allImageEditorInspectors)
    if (rawValue(page) == raw) return page;
  return std::nullopt;
}

QString editorText(const char* text) { return QCoreApplication::translate("ImageEditor", text); }

// The theme's channels are clamped to 0..1 first, the range of an ordinary RGB colour.
QColor editorThemeColor(const AppModel& model) {
  const auto& theme = model.tessarineThemeColor();
  return QColor::fromRgbF(float(std::clamp(theme.red, 0.0, 1.0)), float(std::clamp(theme.green, 0.0, 1.0)),
                          float(std::clamp(theme.blue, 0.0, 1.0)));
}

const DesktopDashboardPalette& editorPalette(const AppModel& model) {
  return DesktopDashboardPalette::forDarkAppearance(model.usesDarkDesktopAppearance());
}

QPalette editorWidgetPalette(const AppModel& model, QPalette colours) {
  return desktopControlsPalette(editorPalette(model), editorThemeColor(model), std::move(colours));
}

// Takes the resting colours from the palette the container already has.
void styleSegments(QWidget* container, const QColor& theme, int sidePadding) {
  styleSegments(container, theme, container->palette(), sidePadding);
}

namespace {

// One property name with two meanings: on the container it holds the chosen segment's style sheet,
// on a segment it is a flag that its toggled signal is already connected.
constexpr const char* chosenSegmentStyle = "chosenSegmentStyle";

// The chosen segment's look is its own style sheet rather than a ":checked"
// rule, so that its palette holds the ink it is drawn in.
void showSegmentChoice(QAbstractButton& segment, const QWidget& container) {
  // An unchecked segment gets an empty sheet of its own, which lets the container's sheet show
  // through.
  const QString look = segment.isChecked() ? container.property(chosenSegmentStyle).toString() : QString();
  // Setting a style sheet makes Qt restyle the widget, so an unchanged look is left alone.
  if (segment.styleSheet() != look) segment.setStyleSheet(look);
}

}  // namespace

// May be called again for a new theme: the sheets are replaced, while each segment is connected
// once. The handler reads the container's property at the time of the toggle, so older connections
// pick up the new colours.
void styleSegments(QWidget* container, const QColor& theme, const QPalette& colours, int sidePadding) {
  const QString padding = QStringLiteral("padding: 3px %1px;").arg(sidePadding);
  container->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; %4 }")
                               .arg(colours.color(QPalette::Button).name(), colours.color(QPalette::ButtonText).name(),
                                    colours.color(QPalette::Mid).name(), padding));
  // Black or white, whichever reads on the theme colour.
  container->setProperty(chosenSegmentStyle, QStringLiteral("QPushButton { background: %1; color: %2; border: 1px "
                                                            "solid %1; %3 }")
                                                 .arg(theme.name(), inkOnFill(theme).name(), padding));
  // Only direct children count, so segments inside a nested widget are passed over and ones added
  // later need another call.
  for (auto* segment : container->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
    if (!segment->isCheckable() || segment->property(chosenSegmentStyle).toBool()) continue;
    segment->setProperty(chosenSegmentStyle, true);
    QObject::connect(segment, &QAbstractButton::toggled, segment,
                     [segment, container] { showSegmentChoice(*segment, *container); });
  }
  // Toggled fires only on a change, so segments that are already checked must be given their look
  // here.
  showSegmentChoices(container);
}

void showSegmentChoices(QWidget* container) {
  for (auto* segment : container->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
    if (segment->isCheckable()) showSegmentChoice(*segment, *container);
}

double zoomedIn(double zoom) { return std::min(zoom * 1.25, maximumCanvasZoom); }
double zoomedOut(double zoom) { return std::max(zoom / 1.25, minimumCanvasZoom); }

// The before view wins over the tool, whichever is chosen. Pen, arrow and rectangle share the
// default hint.
QString toolHint(ImageEditorTool tool, bool before) {
  if (before) return editorText("Original · Editing paused");
  switch (tool) {
    case ImageEditorTool::view: return editorText("Pinch to zoom · Scroll to move");
    case ImageEditorTool::select: return editorText("Click to select · Drag to move · Delete to remove");
    case ImageEditorTool::crop: return editorText("Drag to crop · Move or resize · Return to apply");
    case ImageEditorTool::text: return editorText("Click to place text");
    default: return editorText("Drag on the image to draw");
  }
}

// Height follows the crop's shape: a 4000 x 3000 crop exported 1000 wide gives 1000 x 750.
std::optional<QSize> exportPixelSize(const ImageEditRecipe& recipe, qint64 width, double sourceWidth,
                                     double sourceHeight) {
  // Written as !(x > 0) so that NaN is refused along with zero and negatives.
  if (width < 1 || width > ImageEditorWorker::maximumExportWidth || !(sourceWidth > 0) || !(sourceHeight > 0))
    return std::nullopt;
  const QRectF crop = recipe.geometry(sourceWidth, sourceHeight).crop;
  const double cw = crop.width(), ch = crop.height();
  if (!std::isfinite(cw) || !std::isfinite(ch) || cw < 1 || ch < 1) return std::nullopt;
  const double height = ch * double(width) / cw;
  // The limit is tested in floating point before the cast to int, so a very tall crop cannot
  // overflow.
  if (!std::isfinite(height) || double(width) * height > maximumExportPixels) return std::nullopt;
  // A very flat crop still gets one row: 4000 x 3 at width 1000 works out at 0.75 and becomes 1.
  return QSize(int(width), std::max(1, int(std::floor(height))));
}

// Half of a 4001 pixel wide crop gives 2000. Only the width is bounded here; the limit on total
// pixels is applied by exportPixelSize, which may still refuse the result.
qint64 presetExportWidth(const ImageEditRecipe& recipe, double fraction, double sourceWidth, double sourceHeight) {
  const double cw = recipe.geometry(sourceWidth, sourceHeight).crop.width();
  const double wanted = std::floor(fraction * cw);
  // Must come before the cast, since converting NaN or infinity to an integer is undefined.
  if (!std::isfinite(wanted)) return 1;
  return qint64(std::clamp(wanted, 1.0, double(ImageEditorWorker::maximumExportWidth)));
}

// The result is a ratio of fractions of the current crop, not of pixels. For 16:9 on a 4000 x 3000
// crop it is 1.778 * 3000 / 4000 = 1.333; centredCropDraft turns that into 0.8 x 0.6, which is
// 3200 x 1800 pixels.
std::optional<double> cropAspectFor(ImageEditorCropRatio ratio, const ImageEditRecipe& recipe, double sourceWidth,
                                    double sourceHeight) {
  if (ratio == ImageEditorCropRatio::free) return std::nullopt;
  const QRectF crop = recipe.geometry(sourceWidth, sourceHeight).crop;
  if (!(crop.width() > 0) || !(crop.height() > 0)) return std::nullopt;
  // Equal fractions of both sides keep the crop's present shape, whatever it is.
  if (ratio == ImageEditorCropRatio::original) return 1.0;
  const auto aspect = pixelAspect(ratio);
  if (!aspect) return std::nullopt;
  return *aspect * crop.height() / crop.width();
}

QRectF centredCropDraft(std::optional<double> aspect) {
  double w = 0.8, h = 0.8;
  if (aspect && *aspect > 0) {
    w = std::min(0.8 * *aspect, 0.8);
    h = std::min(0.8 / *aspect, 0.8);
  }
  return {(1 - w) / 2, (1 - h) / 2, w, h};
}

ImageEditorTile::ImageEditorTile(Layout layout, QString symbol, QString title, QWidget* parent)
    : QAbstractButton(parent), layout_(layout), symbol_(std::move(symbol)) {
  setText(title);
  setAccessibleName(title);
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  // Reached with Tab but not by clicking, so a click leaves the keyboard focus where it was.
  setFocusPolicy(Qt::TabFocus);
  if (layout_ == Layout::tool) setFixedSize(42, 42);
  if (layout_ != Layout::tool) setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setSelected(false);
}

void ImageEditorTile::setColours(QColor ink, QColor accent) {
  ink_ = ink;
  accent_ = accent;
  update();
}

void ImageEditorTile::setSelected(bool selected) {
  setChecked(selected);
  // Assistive tools hear which tool, tab or annotation is the current one.
  setAccessibleValue(*this, selected ? editorText("Selected") : QString());
}

QSize ImageEditorTile::sizeHint() const {
  const QFontMetrics metrics(font());
  switch (layout_) {
    case Layout::tool: return {42, 42};
    case Layout::tab: return {metrics.horizontalAdvance(text()) + 12, 14 + metrics.height()};
    // The row's 34 covers what paintEvent lays out, 6 + 14 + 6 before the text and 6 after it,
    // with 2 to spare.
    case Layout::row: return {metrics.horizontalAdvance(text()) + 34, 12 + std::max(metrics.height(), 14)};
  }
  return {42, 42};
}

void ImageEditorTile::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void ImageEditorTile::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void ImageEditorTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const bool on = isChecked();
  // The half-pixel inset puts the one-pixel outline on whole pixels and keeps it inside the
  // widget.
  const QRectF tile = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QColor fill = on ? withAlpha(accent_, 0.14) : withAlpha(ink_, (hovered_ || isDown()) ? 0.07 : 0);
  painter.setPen(on ? QPen(withAlpha(accent_, 0.25), 1) : Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(tile, 7, 7);
  QColor label = on ? accent_ : withAlpha(ink_, hovered_ ? 0.9 : 0.55);
  // Comes after the choice above so that a disabled tile looks faint even when it is selected.
  if (!isEnabled()) label = withAlpha(ink_, 0.25);
  painter.setPen(label);
  QFont font = this->font();
  font.setWeight(QFont::Medium);
  switch (layout_) {
    case Layout::tool: {
      symbolIcon(symbol_, label, 15).paint(&painter, QRect((width() - 15) / 2, 6, 15, 15));
      setLayoutPointSize(font, 8);
      painter.setFont(font);
      painter.drawText(QRectF(0, 24, width(), 12), Qt::AlignCenter, text());
      break;
    }
    case Layout::tab:
      setLayoutPointSize(font, 11);
      painter.setFont(font);
      painter.drawText(rect(), Qt::AlignCenter, text());
      break;
    case Layout::row: {
      const int side = 14;
      symbolIcon(symbol_, label, side).paint(&painter, QRect(6, (height() - side) / 2, side, side));
      // Rows go back to the widget's own font, the one the elision below measures with, so the
      // shortened text fits.
      painter.setFont(this->font());
      const QRect textArea = rect().adjusted(6 + side + 6, 0, -6, 0);
      painter.drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft,
                       QFontMetrics(this->font()).elidedText(text(), Qt::ElideRight, textArea.width()));
      break;
    }
  }
  if (hasFocus()) {
    painter.setPen(QPen(withAlpha(accent_, 0.6), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(tile.adjusted(1, 1, -1, -1), 6, 6);
  }
}

// The title is kept apart from the button's text, because setShowsText clears the text and later
// needs the words again.
ImageEditorBarButton::ImageEditorBarButton(QString symbol, QString title, bool lightInk, QWidget* parent)
    : HoverButton(title, parent), title_(std::move(title)) {
  setObjectName(title_);
  setToolTip(title_);
  setAccessibleName(title_);
  setLeadingSymbol(std::move(symbol));
  setSymbolSize(16);
  setSpacing(4);
  setContentPadding(4, 3);
  setMinimumSize(20, 22);
  setLightInk(lightInk);
  connect(this, &QAbstractButton::toggled, this, &ImageEditorBarButton::showChecked);
}

// The tooltip and accessible name are left as they were, so a button showing only its symbol can
// still be identified.
void ImageEditorBarButton::setShowsText(bool shows) {
  if (shows == showsText()) return;
  setText(shows ? title_ : QString());
  // A symbol alone stands in its least room (20 points wide at the standard size).
  setContentPadding(shows ? 4 : 2, 3);
  updateGeometry();
  update();
}

void ImageEditorBarButton::setCheckedColor(QColor colour) {
  checkedColor_ = std::move(colour);
  // Applied at once, as a button that is already checked will send no toggled signal.
  showChecked();
}

void ImageEditorBarButton::showChecked() {
  // Without a valid checked colour, or when unchecked, the title colour override is removed.
  setTitleColor(isChecked() && checkedColor_.isValid() ? std::optional(checkedColor_) : std::nullopt);
}

// Scales from the same base of 16 that the constructor sets; change both together.
void ImageEditorBarButton::followTextSize(AppFontSize size) { setSymbolSize(scaledSymbolSide(16, scale(size))); }

void ImageEditorBarButton::setPopupMenu(QMenu* menu) {
  menu_ = menu;
  // Opens at the button's lower left corner. The menu is the connection's context, so the
  // connection ends when the menu is destroyed.
  connect(this, &QAbstractButton::clicked, menu, [this, menu] { menu->popup(mapToGlobal(QPoint(0, height()))); });
}

}  // namespace Orvanta
