#pragma once
// The workbench's measures: its regions in Rado Redozuz and in the expanded
// panel, the preview's fitted size, the stored preview size fraction, and
// the export menu's titles, its two colours, and text kept to a number of
// lines, and the popovers' palette and place. Pure values, but for the
// palette (main thread).
#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <cstddef>

#include "app/interfaces/media-editor/VideoEditorControlling.h"

class QFont;
class QWidget;

namespace Orvanta {

class AppModel;

// The desktop palette's ink of the current appearance at `opacity`, and
// the application's theme colour.
QColor videoEditorInk(const AppModel& model, double opacity);
QColor videoEditorAccent(const AppModel& model);

// A popover is a window of its own and inherits nothing: it takes the
// desktop palette of the current appearance, opaque on its surface.
void applyVideoEditorPopoverPalette(QWidget& popover, const AppModel& model);
// A popover of `size` beside `anchor` (global), on its trailing side `gap`
// away, or before it where the area of the screen (`screen`) ends there;
// vertically centred on the anchor.
QPoint trailingPopoverOrigin(QRect anchor, QSize size, QRect screen, int gap);

inline const QString previewSizeFractionKey = QStringLiteral("videoEditorPreviewSizeFraction");

struct VideoEditorWorkbenchRegions {
  int padding = 22;
  int viewerMinimumWidth = 380;
  int inspectorMinimumWidth = 220;
  int inspectorIdealWidth = 250;
  int inspectorMaximumWidth = 440;
  // The top band that moves the panel; none in Rado Redozuz.
  int dragBandHeight = 82;
};

VideoEditorWorkbenchRegions workbenchRegions(bool isFullDesktop);

// The stored fraction as the preview uses it: 0.4...1, 1 when not finite.
double effectivePreviewSizeFraction(double stored);
// The largest rectangle of the aspect that fits `area`, shrunk by the
// fraction; 0 × 0 for an empty or non-finite area or aspect.
QSizeF fitPreviewSize(QSizeF area, double aspectRatio, double fraction);

// An export's frame for the crop's shape: the base size's long side becomes
// a portrait export's height; even numbers, at least 2.
QSize exportRenderSize(VideoEditorExportResolution resolution, VideoEditorCropAspect aspect);
// "MP4 · 1080p · 1920 × 1080".
QString exportMenuTitle(VideoEditorExportResolution resolution, VideoEditorCropAspect aspect);
// Progress as a whole percentage, cut toward zero.
int wholePercent(double progress);

// The lanes' height: the text lane (and the caption lane) outside audio
// mode, 80 points a track, 4 below; at least 208.
double timelineHeight(bool isAudioMode, bool hasCaptions, std::size_t trackCount);
// A zoom within 0.5...32; 0.5 for one that is not a number.
double clampedTimelineZoom(double zoom);
// The pinch's zoom: its start times the magnification.
double pinchZoom(double startZoom, double magnification);
// The zoom at which the selected span fills four fifths of the lanes (a span
// of 0.1 s at least).
double selectionZoom(double extent, double start, double end);


}  // namespace Orvanta
