#pragma once
// The lander scene in one tint (the world's drawing hue): the terrain's
// wireframe, the control-direction markers while the view is turned, the
// plume's ground glow and streaks, the dust, the vehicle's faces shaded by
// depth, its jets and flame, and a crash's debris; a created module's rover
// in place of the vehicle while one drives. Reads the game, changes
// nothing; the scene view, the wallpaper (through the game's `draw`) and the
// recorded-drawing tests call it. `rotation` turns the whole scene about the
// vertical axis, as the wallpaper's terrain has turned since the attempt froze it.
//
// Thread: main thread (reads the game).
#include <QColor>
#include <QRect>

class QPainter;

namespace Orvanta {

class LanderGameSession;

// The tint: the render configuration's hue at saturation 0.3, full brightness.
QColor landerTint(const LanderGameSession& game);
void drawLanderScene(QPainter& painter, const LanderGameSession& game, double width, double height);
// The two layers of the scene: what stands still while the camera does
// (the terrain and the tower), and what moves over it every frame.
void drawLanderScenery(QPainter& painter, const LanderGameSession& game, double width, double height);
void drawLanderOverlay(QPainter& painter, const LanderGameSession& game, double width, double height,
                       double rotation = 0);
// The box the moving shapes cover now, antialiased edges and pen widths
// included; empty when nothing moves over the terrain.
QRect landerOverlayReach(const LanderGameSession& game, double width, double height, double rotation = 0);
// Over the wallpaper's own terrain: the tower (booster) and the overlay.
void drawLanderOverWallpaper(QPainter& painter, const LanderGameSession& game, double width, double height,
                             double rotation);
QRect landerOverWallpaperReach(const LanderGameSession& game, double width, double height, double rotation);

}  // namespace Orvanta
