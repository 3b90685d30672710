#pragma once
// The Layout page's "Animated Wallpaper" section: the switch, the scene
// picker, translucency and motion, then the chosen scene's own controls,
// and the footer texts. Every change copies the model's configuration, sets
// one field and assigns the copy back, so the model normalises, stores and
// applies it at once.
//
// Owner: its parent page. Thread: main thread only. Nothing fails.
#include <QList>
#include <QString>

#include "app/common/DesktopAnimatedWallpaper.h"

class QWidget;

namespace Orvanta {

class AppModel;

// The picker's scenes: every case in order, "AI Generated" only while a
// generated scene is stored.
QList<DesktopWallpaperAnimation> animatedWallpaperSceneOptions(const DesktopAnimatedWallpaperConfiguration& configuration);
// The footer's texts: two, and a third for the audio focus scene.
QStringList animatedWallpaperFooterTexts(DesktopWallpaperAnimation animation);
// A fraction as a whole percentage in the current locale ("65%").
QString wallpaperPercentText(double fraction);

QWidget* animatedWallpaperSection(AppModel& model, QWidget* parent);

}  // namespace Orvanta
