#pragma once
// What the image editor's views share: the tools and inspector pages with
// their labels, symbols and keys, the colours taken from the application
// model, the zoom steps, the footer's hints, the export size rules, and the
// tile every tool button, tab and annotation row is drawn as.
// Thread: main thread only (the tile and the colours); the rules are pure.
#include <QAbstractButton>
#include <QColor>
#include <QPalette>
#include <QSize>
#include <QString>

#include <optional>

#include "app/imaging/image-editor/ImageEditRecipe.h"
#include "app/kit/controls/DesktopPaintedControls.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/model/settings-store/AppFontSize.h"

class QMenu;

namespace Orvanta {

class AppModel;

enum class ImageEditorTool { view, select, crop, pen, arrow, rectangle, text };
inline constexpr ImageEditorTool allImageEditorTools[] = {
    ImageEditorTool::view, ImageEditorTool::select,    ImageEditorTool::crop, ImageEditorTool::pen,
    ImageEditorTool::arrow, ImageEditorTool::rectangle, ImageEditorTool::text};
// "View", "Select", …: also the kind a drawing tool's marks carry.
QString rawValue(ImageEditorTool tool);
std::optional<ImageEditorTool> imageEditorToolFromRaw(const QString& raw);
QString symbolName(ImageEditorTool tool);
QString shortcutKey(ImageEditorTool tool);
// The localised name and its key: "Crop (C)".
QString toolHelpText(ImageEditorTool tool);

enum class ImageEditorInspector { adjust, crop, markup };
inline constexpr ImageEditorInspector allImageEditorInspectors[] = {
    ImageEditorInspector::adjust, ImageEditorInspector::crop, ImageEditorInspector::markup};
QString rawValue(ImageEditorInspector page);
std::optional<ImageEditorInspector> imageEditorInspectorFromRaw(const QString& raw);

QString editorText(const char* text);
QColor editorThemeColor(const AppModel& model);
const DesktopDashboardPalette& editorPalette(const AppModel& model);
// The workspace's own scheme over `base`: ink on the panel's surface (dark
// on a dark wallpaper), controls tinted with the theme colour.
QPalette editorWidgetPalette(const AppModel& model, QPalette base);

// Checkable buttons side by side: the chosen one in the theme colour, each
// text `sidePadding` pixels from its button's sides.
void styleSegments(QWidget* container, const QColor& theme, int sidePadding = 8);
// The same with the other colours from `scheme` (a container styled before
// reads its last style's).
void styleSegments(QWidget* container, const QColor& theme, const QPalette& scheme, int sidePadding = 8);
// The chosen segment's look after a choice made without its signals.
void showSegmentChoices(QWidget* container);

inline constexpr double minimumCanvasZoom = 1;
inline constexpr double maximumCanvasZoom = 4;
double zoomedIn(double zoom);
double zoomedOut(double zoom);
// The footer's hint for the tool, or the paused notice while comparing.
QString toolHint(ImageEditorTool tool, bool before);

inline constexpr double maximumExportPixels = 40'000'000;
// The whole pixels an export at `width` gives; none outside the limits.
std::optional<QSize> exportPixelSize(const ImageEditRecipe& recipe, qint64 width, double sourceWidth,
                                     double sourceHeight);
// "Full size", "50%", "25%": the cropped width times `fraction`, 1…16,000.
qint64 presetExportWidth(const ImageEditRecipe& recipe, double fraction, double sourceWidth, double sourceHeight);
// The normalised width : height a draft of `ratio` has on the image as shown.
std::optional<double> cropAspectFor(ImageEditorCropRatio ratio, const ImageEditRecipe& recipe, double sourceWidth,
                                    double sourceHeight);
// The largest draft of `aspect` in 80 % of each side, centred.
QRectF centredCropDraft(std::optional<double> aspect);

// A tool button, inspector tab or annotation row: accent when selected, ink
// at 0.55 (0.9 hovered) otherwise, on a rounded tile. The owner sets the
// selected state; a click only reports.
class ImageEditorTile : public QAbstractButton {
  Q_OBJECT
 public:
  enum class Layout {
    tool,  // the symbol over the name, 42 × 42
    tab,   // the name alone, full width
    row,   // the symbol and the name on one line, leading
  };
  ImageEditorTile(Layout layout, QString symbol, QString title, QWidget* parent = nullptr);
  void setColours(QColor ink, QColor accent);
  void setSelected(bool selected);
  bool selected() const { return isChecked(); }
  bool hovered() const { return hovered_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void nextCheckState() override {}

 private:
  Layout layout_;
  QString symbol_;
  QColor ink_ = Qt::white;
  QColor accent_ = QColor(10, 132, 255);
  bool hovered_ = false;
};

// A borderless button of the card and the workspace's bars: its symbol,
// then its text unless it shows the symbol alone, in the desktop's plain
// hover look (no frame under the pointer); the accessible name and help are
// the text either way. Checked, it stands in `checkedColor`; with a menu, a
// click opens the menu under it.
class ImageEditorBarButton : public HoverButton {
  Q_OBJECT
 public:
  ImageEditorBarButton(QString symbol, QString title, bool lightInk, QWidget* parent = nullptr);
  void setShowsText(bool shows);
  bool showsText() const { return !text().isEmpty(); }
  const QString& title() const { return title_; }
  void setCheckedColor(QColor colour);
  void setPopupMenu(QMenu* menu);
  QMenu* popupMenu() const { return menu_; }
  // Its symbol at 16 points of the text size, as its text grows with it.
  void followTextSize(AppFontSize size);

 private:
  void showChecked();

  QString title_;
  QColor checkedColor_;
  QMenu* menu_ = nullptr;
};

}  // namespace Orvanta
