#pragma once
// The tint over every screen's desktop picture: dark or white at an opacity
// of 5 to 80 %, as one backdrop layer per screen, above the live weather map
// and below the animated wallpaper and every window; clicks pass through.
// Shown only while the dashboard is, with a style other than off and the
// full-screen scope; restyling keeps the layers, anything else rebuilds.
//
// Owner: the application delegate (onboarding keeps one for its preview).
// Thread: main thread only. Nothing fails.
#include <QColor>
#include <QPointer>

#include <vector>

#include "app/common/DesktopTypes.h"
#include "app/shell/wallpapers/views/DesktopBackdrop.h"

namespace Orvanta {

class DesktopWallpaperTintLayer final : public DesktopBackdropLayer {
 public:
  DesktopWallpaperTintLayer();
  // The style's colour with the opacity as its alpha.
  void setTint(DesktopWallpaperTintStyle style, double opacity);
  QColor fill() const { return fill_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor fill_;
};

class DesktopWallpaperTintController {
 public:
  explicit DesktopWallpaperTintController(DesktopBackdrop& backdrop);
  ~DesktopWallpaperTintController();

  // Stores the style, the scope and the opacity clamped to 0.05...0.8; keeps
  // and restyles the layers when both styles are shown and the screens are
  // the same, else refreshes.
  void update(DesktopWallpaperTintStyle style, DesktopWallpaperTintScope scope, double opacity);
  // Rebuilds the layers from the stored values, one per screen.
  void refresh();
  void removePanels();

  // Callers set it, then refresh().
  bool isDashboardVisible = false;

  DesktopWallpaperTintStyle style() const { return style_; }
  DesktopWallpaperTintScope scope() const { return scope_; }
  double opacity() const { return opacity_; }
  // The layers shown now, in the system's screen order; a layer whose
  // screen went is null.
  const std::vector<QPointer<DesktopWallpaperTintLayer>>& panels() const { return panels_; }

 private:
  bool shows() const;

  DesktopBackdrop& backdrop_;
  std::vector<QPointer<DesktopWallpaperTintLayer>> panels_;
  DesktopWallpaperTintStyle style_ = DesktopWallpaperTintStyle::off;
  DesktopWallpaperTintScope scope_ = DesktopWallpaperTintScope::fullScreen;
  double opacity_ = 0.22;
};

}  // namespace Orvanta
