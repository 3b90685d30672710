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
// The windows are read on a worker over a connection of its own (a read is
// some ten round trips per window), never on the GUI thread: an answer is
// the latest read's, and a read is asked for once root property or
// structure changes made it stale. `changed` is reported once per turn of
// the event loop, for such a change and again when its read differs.
// Before the first read ends no screen counts as covered.
//
// Owner: the application delegate. Thread: main thread only. Off X11 every
// screen counts as visible and nothing is reported.
#include <QAbstractNativeEventFilter>
#include <QFutureWatcher>
#include <QObject>
#include <QRect>
#include <QScreen>
#include <QWindow>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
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
    bool operator==(const Snapshot&) const = default;
  };
  // The worker's own X connection, opened on its first read.
  struct Reader;
  // The latest read; a stale one asks for a fresh read and is answered
  // meanwhile.
  const Snapshot& current();
  // On the worker: every request's reply waited for there.
  static Snapshot read(Reader& reader, const std::vector<std::uint32_t>& backdrops);
  void requestRead();
  void adoptRead();
  void markStale();
  // A client message that only a window manager acts on: a request to the
  // root, which the root's structure events hand to us too.
  bool isWindowManagerRequest(std::uint32_t type);
  std::vector<std::uint32_t> requestAtoms_;
  void notifyChange();
  // Adds the root's events to its mask, in the first turn of the event loop.
  void watchRoot();

  std::function<void()> changed_;
  Snapshot snapshot_;
  bool stale_ = true;
  bool reading_ = false;
  bool changePending_ = false;
  std::shared_ptr<Reader> reader_;
  QFutureWatcher<Snapshot> watcher_;
  // The request for the root's attributes, answered in `watchRoot`.
  std::optional<unsigned int> rootAttributes_;
};

}  // namespace Orvanta
