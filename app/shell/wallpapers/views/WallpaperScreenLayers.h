#pragma once
// The wallpaper controllers' shared handling of their layers: one per
// screen in that screen's backdrop window, removed together, and one more
// look at the activity on the next turn of the loop, when the freshly shown
// windows' coverage is known. Main thread only.
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

#include "app/shell/wallpapers/views/DesktopBackdrop.h"

namespace Orvanta {

template <typename Layer>
struct WallpaperScreenLayer {
  QPointer<QScreen> screen;
  QPointer<Layer> layer;
};

// `make()` gives each screen's layer, in the system's screen order.
template <typename Layer, typename Make>
std::vector<WallpaperScreenLayer<Layer>> addWallpaperScreenLayers(DesktopBackdrop& backdrop, Make make) {
  std::vector<WallpaperScreenLayer<Layer>> entries;
  for (QScreen* screen : QGuiApplication::screens()) {
    DesktopBackdropWindow* window = backdrop.window(screen);
    if (window == nullptr) continue;
    Layer* layer = make();
    window->addLayer(*layer);
    entries.push_back({screen, layer});
  }
  backdrop.restack();
  return entries;
}

// Deactivates and deletes every layer; the backdrop hides windows left empty.
template <typename Layer>
void removeWallpaperScreenLayers(DesktopBackdrop& backdrop, std::vector<WallpaperScreenLayer<Layer>>& entries) {
  if (entries.empty()) return;
  for (auto& entry : entries) {
    if (!entry.layer) continue;
    entry.layer->setActive(false);
    delete entry.layer.data();
  }
  entries.clear();
  backdrop.restack();
}

// Calls `update` on the next turn unless `alive` has gone by then.
inline void updateAgainNextTurn(std::weak_ptr<bool> alive, std::function<void()> update) {
  QTimer::singleShot(0, [alive = std::move(alive), update = std::move(update)] {
    if (alive.lock()) update();
  });
}

}  // namespace Orvanta
