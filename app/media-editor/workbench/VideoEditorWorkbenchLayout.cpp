/*
 * Computes the workbench's colours, popover placement, region sizes, preview and export sizes,
 * timeline height and zoom. The functions keep no state: a caller passes in the model, a rectangle
 * or a number and gets a value back, and applyVideoEditorPopoverPalette() alone changes what it is
 * given. Numbers are clamped or replaced on the way, so that a stored fraction that is not finite,
 * or a selection of zero length, still gives a usable size or zoom.
 */
#include "app/media-editor/workbench/VideoEditorWorkbenchLayout.h"

#include <QCoreApplication>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "app/media-editor/composition/VideoEditorVisualComposition.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/model/AppModel.h"
#include "app/kit/hover/ControlHover.h"

namespace Orvanta {

QColor videoEditorInk(const AppModel& model, double opacity) {
  QColor ink = DesktopDashboardPalette::forDarkAppearance(model.usesDarkDesktopAppearance()).ink;
  ink.setAlphaF(static_cast<float>(opacity));
  return ink;
}

QColor videoEditorAccent(const AppModel& model) {
  const auto& theme = model.tessarineThemeColor();
  return QColor::fromRgbF(static_cast<float>(theme.red), static_cast<float>(theme.green),
                          static_cast<float>(theme.blue), 1.0F);
}

void applyVideoEditorPopoverPalette(QWidget& popover, const AppModel& model) {
  const auto& desktop = DesktopDashboardPalette::forDarkAppearance(model.usesDarkDesktopAppearance());
  // The style paints the button's colour opaque: a tint of the ink is mixed
  // into the surface here, not left to an alpha it would drop.
  const auto mixed = [](const QColor& under, const QColor& over, double share) {
    // Moves channel a toward b by the share and rounds: from 200 toward 0 at 0.1 gives 180.
    const auto channel = [share](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * share)); };
    return QColor(channel(under.red(), over.red()), channel(under.green(), over.green()),
                  channel(under.blue(), over.blue()));
  };
  QPalette palette = popover.palette();
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    QColor ink = desktop.ink;
    ink.setAlphaF(0.82F);
    // Without a group, setColor() sets every group, so the disabled colour has to follow it or it
    // would be overwritten.
    palette.setColor(role, ink);
    // Disabled controls dim as the desktop's hover buttons do.
    palette.setColor(QPalette::Disabled, role, mixed(desktop.surface, desktop.ink, 0.82 * HoverButton::disabledOpacity));
  }
  palette.setColor(QPalette::Window, desktop.surface);
  palette.setColor(QPalette::Base, desktop.surface);
  palette.setColor(QPalette::Button, mixed(desktop.surface, desktop.ink, 0.1));
  palette.setColor(QPalette::Disabled, QPalette::Button,
                   mixed(desktop.surface, desktop.ink, 0.1 * HoverButton::disabledOpacity));
  palette.setColor(QPalette::Highlight, videoEditorAccent(model));
  popover.setPalette(palette);
  popover.setAutoFillBackground(true);
}

QPoint trailingPopoverOrigin(QRect anchor, QSize size, QRect screen, int gap) {
  QPoint origin(anchor.right() + 1 + gap, anchor.center().y() - size.height() / 2);
  // QRect::right() is the last pixel inside, hence the + 1 here and in the origin. An empty screen
  // skips the flip.
  if (!screen.isEmpty() && origin.x() + size.width() > screen.right() + 1) {
    origin.setX(anchor.left() - gap - size.width());
  }
  return origin;
}

VideoEditorWorkbenchRegions workbenchRegions(bool isFullDesktop) {
  if (!isFullDesktop) return {};
  // The values are positional and follow the field order of VideoEditorWorkbenchRegions.
  return {28, 460, 240, 290, 440, 0};
}

double effectivePreviewSizeFraction(double stored) {
  if (!std::isfinite(stored)) return 1;
  if (stored < 0.4) return 0.4;
  return std::min(stored, 1.0);
}

QSizeF fitPreviewSize(QSizeF area, double aspectRatio, double fraction) {
  const double width = area.width(), height = area.height();
  if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0 || !std::isfinite(aspectRatio) ||
      aspectRatio <= 0) {
    return {0, 0};
  }
  const double f = effectivePreviewSizeFraction(fraction);
  // The tighter side decides: an 800 × 600 area at ratio 1.6 gives a height of min(500, 600) =
  // 500, and a fraction of 0.5 then gives 400 × 250.
  const double h = std::min(width / aspectRatio, height);
  return {aspectRatio * h * f, h * f};
}

QSize exportRenderSize(VideoEditorExportResolution resolution, VideoEditorCropAspect aspect) {
  double width = 1920, height = 1080;
  switch (resolution) {
    case VideoEditorExportResolution::uhd8K: width = 7680, height = 4320; break;
    case VideoEditorExportResolution::uhd4K: width = 3840, height = 2160; break;
    case VideoEditorExportResolution::fullHD: break;
    case VideoEditorExportResolution::hd: width = 1280, height = 720; break;
  }
  const double ratio = cropAspectRatio(aspect);
  // A ratio of 1 keeps the shorter side. From 1920 × 1080 a ratio of 0.5625 gives h = 1920, so
  // 1080 × 1920; a ratio of 0.8 gives h = 1350, so 1080 × 1350.
  double h = std::min(width, height);
  if (ratio > 1) h = std::min(height, width / ratio);
  if (ratio < 1) h = std::min(width, height / ratio);
  // Halving, flooring and doubling rounds down to an even number: 607.5 becomes 606.
  const int outWidth = std::max(2, 2 * static_cast<int>(std::floor(ratio * h / 2)));
  const int outHeight = std::max(2, 2 * static_cast<int>(std::floor(h / 2)));
  return {outWidth, outHeight};
}

QString exportMenuTitle(VideoEditorExportResolution resolution, VideoEditorCropAspect aspect) {
  const QSize size = exportRenderSize(resolution, aspect);
  return QCoreApplication::translate("VideoEditorWorkbench", "MP4 · %1 · %2 × %3")
      .arg(label(resolution))
      .arg(size.width())
      .arg(size.height());
}

int wholePercent(double progress) {
  if (!std::isfinite(progress)) return 0;
  // 0.999 gives 99, so 100 waits for full progress.
  return static_cast<int>(std::trunc(std::clamp(progress, 0.0, 1.0) * 100));
}

double timelineHeight(bool isAudioMode, bool hasCaptions, std::size_t trackCount) {
  const double base = isAudioMode ? 0 : (hasCaptions ? 82 : 44);
  // With captions and three tracks: 82 + 240 + 4 = 326. Without captions, two tracks come to
  // exactly the minimum of 208.
  return std::max(base + 80 * static_cast<double>(trackCount) + 4, 208.0);
}

double clampedTimelineZoom(double zoom) {
  // NaN compares false with everything and would pass through std::min(), so it is caught here.
  if (std::isnan(zoom) || zoom < 0.5) return 0.5;
  return std::min(zoom, 32.0);
}

double pinchZoom(double startZoom, double magnification) { return clampedTimelineZoom(startZoom * magnification); }

double selectionZoom(double extent, double start, double end) {
  // extent, start and end share one unit: an extent of 60 with 10 to 22 selected gives 60 / 12 ×
  // 0.8 = 4.
  return clampedTimelineZoom(extent / std::max(end - start, 0.1) * 0.8);
}

}  // namespace Orvanta
