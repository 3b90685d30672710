#include "app/games/moon-lander/views/MoonLanderViews.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>

#include "app/created-modules/programs/views/ModuleSceneEnvironment.h"
#include "app/games/moon-lander/session/LanderGameSession.h"
#include "app/games/moon-lander/views/DesktopMoonLanderModule.h"
#include "app/games/moon-lander/views/FullDesktopLunarLanderView.h"
#include "app/games/moon-lander/views/LunarLanderIcon.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/model/AppModel.h"
#include "app/kit/panels/DesktopExpandedModuleRoot.h"
#include "app/kit/panels/DesktopFullDesktopRoot.h"

namespace Orvanta {

namespace {
constexpr int expandedLanderWidth = 420;
}  // namespace

void installMoonLanderViews(AppModel& model) {
  // The module title's glyph: the game's own lander, drawn from its model.
  registerSymbolPainter(QStringLiteral("lander"), paintLunarLanderIcon);
  for (const LanderVehicle vehicle : {LanderVehicle::starship, LanderVehicle::ship}) {
    registerSymbolPainter(landerVehicleSymbol(vehicle), [vehicle](QPainter& painter, const QRectF& bounds,
                                                                  const QColor& tint) {
      QPen pen(tint, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
      pen.setMiterLimit(10);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.strokePath(landerVehicleIconPath(vehicle, bounds.size()).translated(bounds.topLeft()), pen);
    });
  }
  auto game = std::make_shared<LanderGameSession>(model.clock());
  game->setReducesMotion([] { return systemSceneEnvironment()->reducesMotion(); });
  game->setScreens([] {
    LanderGameSession::Screens screens;
    if (const QScreen* primary = QGuiApplication::primaryScreen()) screens.main = primary->geometry().size().toSizeF();
    for (const QScreen* screen : QGuiApplication::screens()) screens.all.push_back(screen->geometry().size().toSizeF());
    return screens;
  });
  // When the module's last view goes (its card off the desktop, its panel
  // and Rado Redozuz closed), nothing is left to clear its attempt off the
  // wallpaper: it goes with it. An attempt that ended or waits paused goes
  // too when the expanded panel or Rado Redozuz it was played in closes,
  // though the card stays on the desktop: its ground would otherwise stay
  // on both screens, turning, until a restart. One still under way carries
  // on in the card, and a created module's crawler is that module's. Looked
  // at once the change is done, as opening the module from the menu passes
  // through none of them; a flight the assistant started with no view stays.
  struct Views {
    bool any = false;
    bool played = false;
  };
  const auto views = [&model] {
    const bool played = model.expandedDesktopModule() == DesktopModule::moonLander ||
                        model.fullDesktopModule() == DesktopModule::moonLander;
    return Views{played || model.isModuleVisible(DesktopModule::moonLander), played};
  };
  const auto weak = std::weak_ptr<LanderGameSession>(game);
  const auto viewsChanged = [&model, views, was = std::make_shared<Views>(views()), weak] {
    QTimer::singleShot(0, &model, [views, was, weak] {
      const Views now = views();
      const Views before = std::exchange(*was, now);
      const auto lander = weak.lock();
      // A created module's crawler drives on whatever the lander's views do.
      if (!lander || !lander->isPresented() || lander->isPresentingCrawler()) return;
      const bool noneLeft = before.any && !now.any;
      const bool playClosed = before.played && !now.played &&
                              (lander->isPaused() || lander->phase() != MoonLanderPhase::flight);
      if (noneLeft || playClosed) lander->dismiss();
    });
  };
  for (auto signal : {&AppModel::showsMoonLanderModuleChanged, &AppModel::expandedDesktopModuleChanged,
                      &AppModel::fullDesktopModuleChanged}) {
    QObject::connect(&model, signal, game.get(), viewsChanged);
  }
  // The flight is over the wallpaper's terrain: another animation, or none,
  // takes it off (else its ground stays drawn in the animation's place).
  QObject::connect(&model, &AppModel::desktopAnimatedWallpaperChanged, game.get(), [&model, weak] {
    const auto& wallpaper = model.desktopAnimatedWallpaper();
    const auto lander = weak.lock();
    if (lander && lander->isPresented() && !lander->isPresentingCrawler() &&
        (!wallpaper.isEnabled || wallpaper.animation != DesktopWallpaperAnimation::fractalTerrain)) {
      lander->dismiss();
    }
  });
  model.moonLander = std::move(game);
  // The game is the model's: it goes with the model, before the views' makers.
  const auto maker = [](bool ownHeader) {
    return [ownHeader](AppModel& model, QWidget* parent) -> QWidget* {
      auto* game = dynamic_cast<LanderGameSession*>(model.moonLander.get());
      if (!game) return new QWidget(parent);
      return new DesktopMoonLanderModule(model, *game, ownHeader, parent);
    };
  };
  registerModuleView(DesktopModule::moonLander, maker(false));
  registerExpandedModuleView(DesktopModule::moonLander, [](AppModel& model, QWidget* parent) -> QWidget* {
    auto* game = dynamic_cast<LanderGameSession*>(model.moonLander.get());
    if (!game) return new QWidget(parent);
    // The same card, at most 420 wide at the leading edge; the panel's
    // width past it stays empty.
    auto* frame = new QWidget(parent);
    frame->setObjectName(QStringLiteral("landerExpandedFrame"));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* card = new DesktopMoonLanderModule(model, *game, true, frame);
    card->setMaximumWidth(expandedLanderWidth);
    row->addWidget(card, 1);
    row->addStretch(0);
    return frame;
  });
  registerFullDesktopModuleView(DesktopModule::moonLander, [](AppModel& model, QWidget* parent) -> QWidget* {
    auto* game = dynamic_cast<LanderGameSession*>(model.moonLander.get());
    if (!game) return new QWidget(parent);
    return new FullDesktopLunarLanderView(model, *game, parent);
  });
}

}  // namespace Orvanta
