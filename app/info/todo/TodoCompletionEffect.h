#pragma once
// The burst of a completed todo row: a snapshot of the row cut into 30 by 4
// shards that fly along curved paths to a sunflower spiral around the
// centre of the row's screen, spinning, shrinking and flickering out over
// 3.2 to 4.3 seconds. The tiles vary only by a fixed arithmetic sequence,
// so every run draws the same. Where a compositor runs, the shards paint in
// a frameless, translucent, input-transparent window over the row's screen;
// without one (nothing would show through) they paint in an overlay of the
// row's own window.
// Owner: the shared effect owns its windows. Thread: main thread only.
// Failures: an unmet precondition (hidden or off-screen row, no screen,
// reduce-motion on) simply draws nothing.
#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <vector>

class QPainter;

namespace Orvanta {

inline constexpr int todoShardColumns = 30;
inline constexpr int todoShardRows = 4;
inline constexpr int todoShardCount = todoShardColumns * todoShardRows;
// Longer than the longest tile, so a window outlives its last shard.
inline constexpr double todoBurstLifetimeSeconds = 4.4;
inline constexpr int todoBurstLimit = 3;

// One shard's fixed plan. Coordinates are the effect area's (y down); the
// row's bottom tile row is row 0.
struct TodoShardTile {
  int column = 0;
  int row = 0;
  double variation = 0;  // ((73 i + 19) mod 127) / 127
  double duration = 0;
  double finalRotation = 0;  // radians, counter-clockwise as seen
  double tintAlpha = 0;
  QSizeF size;
  QPointF start;
  QPointF destination;
  QPainterPath flight;
  QRectF source;  // the part of the row's snapshot, in the row's coordinates
};

TodoShardTile todoShardTile(int index, const QRectF& rowRect, const QSizeF& area);

// Where a shard is `elapsed` seconds into its flight; after its duration
// it holds its last state (fully transparent).
struct TodoShardState {
  QPointF position;
  double rotation = 0;
  double scale = 1;
  double opacity = 1;
  double shimmer = 0;
};
TodoShardState todoShardState(const TodoShardTile& tile, double elapsed);

// The shard outline in a tile of `size`, origin at its top-left.
QPainterPath todoShardOutline(const QSizeF& size);

// Draws every shard of one burst at `elapsed` seconds.
void paintTodoShards(QPainter& painter, const std::vector<TodoShardTile>& tiles, const QImage& snapshot,
                     const QColor& color, double elapsed);

class TodoCompletionEffect {
 public:
  static TodoCompletionEffect& shared();

  // Bursts `row` in `color`; the oldest burst goes when a fourth starts.
  void play(QWidget* row, const QColor& color);
  // The bursts still on screen, oldest first.
  std::vector<QWidget*> bursts() const;
  // Ends every burst at once (the end of a test, the application's quit).
  void endAll();

  // Replaceable for tests: whether a compositor runs, and the desktop's
  // own reduce-motion choice.
  std::function<bool()> isComposited;
  std::function<bool()> systemReducesMotion;

 private:
  TodoCompletionEffect();
  void retire(QWidget* burst);

  std::vector<QPointer<QWidget>> bursts_;
};

}  // namespace Orvanta
