/*
 * Turns Qt's screens into DesktopScreen values with y growing upwards, and finds one by overlap or
 * by key. Both conversions hang on flipBase(), the primary screen's bottom edge, so a change of
 * that screen shifts the coordinates of the others too. QtScreenProvider holds no list: each call
 * asks QGuiApplication again, and screensChanged tells listeners that earlier answers may be out
 * of date.
 */
#include "app/kit/geometry/ScreenProvider.h"

#include <QGuiApplication>
#include <QScreen>
#include <QUuid>

#include <cmath>

namespace Orvanta {

QRect ScreenProvider::windowRect(const QRectF& frame) const {
  // With the flip base at 1080, a frame at y 100 and 200 high gets the top 780; desktopFrame()
  // does the same sum, 1080 - 780 - 200, and is back at 100.
  const double top = flipBase() - frame.y() - frame.height();
  return QRect(static_cast<int>(std::lround(frame.x())), static_cast<int>(std::lround(top)),
               static_cast<int>(std::lround(frame.width())), static_cast<int>(std::lround(frame.height())));
}

QRectF ScreenProvider::desktopFrame(const QRect& rect) const {
  return QRectF(rect.x(), flipBase() - rect.y() - rect.height(), rect.width(), rect.height());
}

std::optional<DesktopScreen> ScreenProvider::screen(const QRectF& frame) const {
  std::optional<DesktopScreen> best;
  double bestArea = 0;
  for (const auto& candidate : screens()) {
    const QRectF overlap = candidate.frame.intersected(frame);
    const double area = overlap.width() * overlap.height();
    // Strictly greater: a frame that overlaps nothing finds no screen, and of two equal overlaps
    // the earlier screen wins.
    if (area > bestArea) {
      bestArea = area;
      best = candidate;
    }
  }
  return best;
}

std::optional<DesktopScreen> ScreenProvider::screen(const QString& id) const {
  for (const auto& candidate : screens()) {
    if (candidate.id == id) return candidate;
  }
  return std::nullopt;
}

QtScreenProvider::QtScreenProvider(QObject* parent) : QObject(parent) {
  for (auto* screen : QGuiApplication::screens()) watch(screen);
  connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
    watch(screen);
    emit screensChanged();
  });
  connect(qGuiApp, &QGuiApplication::screenRemoved, this, &QtScreenProvider::screensChanged);
  connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &QtScreenProvider::screensChanged);
}

void QtScreenProvider::watch(QScreen* screen) {
  connect(screen, &QScreen::geometryChanged, this, &QtScreenProvider::screensChanged);
  connect(screen, &QScreen::availableGeometryChanged, this, &QtScreenProvider::screensChanged);
}

double QtScreenProvider::flipBase() const {
  const auto* primary = QGuiApplication::primaryScreen();
  // y plus height, as QRect::bottom() is one less than the edge.
  return primary ? primary->geometry().y() + primary->geometry().height() : 0.0;
}

DesktopScreen QtScreenProvider::describe(const QScreen& screen) const {
  const QString name = screen.name();
  // Laptop panels are on these connectors.
  const bool builtIn = name.startsWith(QLatin1String("eDP")) || name.startsWith(QLatin1String("LVDS")) ||
                       name.startsWith(QLatin1String("DSI"));
  return DesktopScreen{desktopScreenKey(screen), desktopFrame(screen.geometry()),
                       desktopFrame(screen.availableGeometry()), builtIn};
}

QList<DesktopScreen> QtScreenProvider::screens() const {
  QList<DesktopScreen> result;
  for (const auto* screen : QGuiApplication::screens()) result.append(describe(*screen));
  return result;
}

std::optional<DesktopScreen> QtScreenProvider::mainScreen() const {
  const auto* screen = QGuiApplication::primaryScreen();
  if (!screen) return std::nullopt;
  return describe(*screen);
}

QString desktopScreenKey(const QScreen& screen) {
  return desktopScreenKey(screen.manufacturer(), screen.model(), screen.serialNumber(), screen.name());
}

QString desktopScreenKey(const QString& manufacturer, const QString& model, const QString& serialNumber,
                         const QString& name) {
  // Part of the hash: another value here would change each UUID key, and keys kept from before
  // would find no screen.
  static const QUuid identityNamespace(QStringLiteral("{6f1c2a52-0d3e-4b8e-9a57-3c1d2f4e8b90}"));
  // Without a serial number two monitors of one model would share a key, so the output's name is
  // used instead, as in display-eDP-1.
  if (!serialNumber.isEmpty() && (!manufacturer.isEmpty() || !model.isEmpty())) {
    // The line breaks keep "AB" + "C" from giving the same identity as "A" + "BC".
    const QString identity = manufacturer + QChar(u'\n') + model + QChar(u'\n') + serialNumber;
    const QUuid uuid = QUuid::createUuidV5(identityNamespace, identity);
    return QStringLiteral("display-") + uuid.toString(QUuid::WithoutBraces).toUpper();
  }
  return QStringLiteral("display-") + name;
}

}  // namespace Orvanta
