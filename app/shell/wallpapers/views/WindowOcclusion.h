#pragma once
// An estimate of whether each screen is covered, since X11 reports no
// occlusion: a screen counts as covered when the client windows above the
// desktop on the current workspace (not minimised) together cover its work
// area. Under a window manager the windows come from its stacking list,
// their geometries, hidden states and workspaces, and the area from
// _NET_WORKAREA; without one from the root's viewable children over the
// whole screen. Desktop-type windows, the backdrop's own and see-through
// panels never cover.
//
// Root property and structure changes report `changed` once per turn of the
// event loop; each answer is computed once per turn.
//
// Owner: the application delegate. Thread: main thread only. Off X11 every
// screen counts as visible and nothing is reported.
#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QRect>
#include <QScreen>
#include <QWindow>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace Orvanta {

// A window whose QWindow carries this property set to true is see-through
// (the onboarding's panels over the desktop) and covers nothing.
inline constexpr const char* seeThroughWindowProperty = "orvantaSeeThrough";

// Whether `windows` together cover every point of `area`.
bool windowsCover(const QRect& area, const std::vector<QRect>& windows);

class WindowOcclusion final : public QObject, public QAbstractNativeEventFilter {
 public:
  explicit WindowOcclusion(std::function<void()> changed = {});
  ~WindowOcclusion() override;

  bool isCovered(QScreen* screen);
  bool isVisible(QScreen* screen) { return !isCovered(screen); }
  // Whether the windows stacked above `window` together cover it; a window
  // the stacking does not list is never covered.
  bool isCovered(QWindow* window);

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  struct Snapshot {
    std::vector<QRect> windows;  // device pixels, root coordinates
    // Every listed window bottom to top, with the index of its rectangle in
    // `windows` when it covers.
    std::vector<std::pair<WId, std::optional<std::size_t>>> stacking;
    std::optional<QRect> workArea;
  };
  const Snapshot& current();
  Snapshot read() const;
  void scheduleChange();
  // Adds the root's events to its mask, in the first turn of the event loop.
  void watchRoot();

  std::function<void()> changed_;
  std::optional<Snapshot> snapshot_;
  bool changePending_ = false;
  bool invalidationPending_ = false;
  // The request for the root's attributes, answered in `watchRoot`.
  std::optional<unsigned int> rootAttributes_;
};

}  // namespace Orvanta
