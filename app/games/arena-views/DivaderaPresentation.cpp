/*
 * Turns match state into the words, symbols and colours that the arena's views show. The functions
 * keep no state and do not call the session, so the same arguments give the same result. Lookups
 * by hero or stage end in a fallback after the switch, for an enum value that matches no case.
 * Numbers that become integers first pass through bounded(), which makes the conversion well
 * defined.
 */
#include "app/games/arena-views/DivaderaPresentation.h"

#include <algorithm>
#include <cmath>

#include "app/games/arena-session/DivaderaSession.h"

namespace Orvanta {
namespace {

using Arena::DivaderaHero;
using Arena::DivaderaStage;

// Finite and within [low, high]; not-a-number gives low.
double bounded(double value, double low, double high) {
  // Comparisons with not-a-number are false, so std::clamp would hand it through and the later
  // cast to an integer would be undefined. Infinities need no such case: they clamp to an end.
  if (std::isnan(value)) return low;
  return std::clamp(value, low, high);
}

}  // namespace

QColor divaderaAccent() { return QColor::fromRgbF(1.0f, 0.79f, 0.52f); }

QString heroSymbol(DivaderaHero hero) {
  switch (hero) {
    case DivaderaHero::fox: return QStringLiteral("hare.fill");
    case DivaderaHero::moth: return QStringLiteral("sparkles");
    case DivaderaHero::robot: return QStringLiteral("bolt.fill");
    case DivaderaHero::golem: return QStringLiteral("leaf.fill");
  }
  return {};
}

QString heroBlurb(DivaderaHero hero) {
  switch (hero) {
    case DivaderaHero::fox: return QStringLiteral("Quick paws · balanced");
    case DivaderaHero::moth: return QStringLiteral("Light wings · high jumps");
    case DivaderaHero::robot: return QStringLiteral("Rocket fists · fast recovery");
    case DivaderaHero::golem: return QStringLiteral("Heavy stone · powerful hits");
  }
  return {};
}

QColor heroTint(DivaderaHero hero) {
  switch (hero) {
    case DivaderaHero::fox: return QColor(0xFF, 0xAD, 0x54);
    case DivaderaHero::moth: return QColor(0xA6, 0xDF, 0xFF);
    case DivaderaHero::robot: return QColor(0x63, 0xFF, 0xDB);
    case DivaderaHero::golem: return QColor(0xD0, 0xEE, 0x85);
  }
  return Qt::white;
}

QString stageTitle(DivaderaStage stage) {
  switch (stage) {
    case DivaderaStage::shrine: return QStringLiteral("Sunset Sanctuary");
    case DivaderaStage::grove: return QStringLiteral("Moonlit Grove");
    case DivaderaStage::foundry: return QStringLiteral("Ember Foundry");
  }
  return {};
}

QString stageCaption(DivaderaStage stage) {
  // A stage whose enum value is 0 reads "01 / " and its title in capitals.
  const int number = static_cast<int>(stage) + 1;
  return QStringLiteral("0%1 / %2").arg(number).arg(stageTitle(stage).toUpper());
}

QColor slotColor(int index) {
  static constexpr std::uint32_t colours[] = {0xFFB560, 0x84E4F2, 0xED91C0, 0xB1E38C};
  // The remainder of a negative index is negative, so 4 is added before the second remainder: -1
  // gives 3, and 5 gives 1.
  const auto rgb = colours[((index % 4) + 4) % 4];
  return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

QString matchClockText(double remaining) {
  // The cast drops the fraction: 125.9 becomes 125 seconds and reads "2:05".
  const auto seconds = static_cast<long long>(bounded(remaining, 0, 1e9));
  return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

long long countdownNumber(double countdown) { return static_cast<long long>(std::ceil(bounded(countdown, 0, 1e9))); }

QString damageText(const Arena::DivaderaFighter& fighter) {
  if (fighter.stocks < 1) return QStringLiteral("OUT");
  return QString::number(static_cast<long long>(bounded(fighter.damage, -1e9, 1e9))) + QLatin1Char('%');
}

QColor damageColor(const Arena::DivaderaFighter& fighter) {
  // The unrounded damage is compared, so 90.5 is already red while its text still says "90%".
  return fighter.damage > 90 ? QColor::fromRgbF(1.0f, 0.49f, 0.48f) : QColor(Qt::white);
}

QString roleTag(DivaderaMode mode, int localFighter, int index) {
  // The order decides: in local play a local fighter at index 1 is "YOU", not "P2".
  if (index == localFighter) return QStringLiteral("YOU");
  if (mode == DivaderaMode::local && index == 1) return QStringLiteral("P2");
  if (mode == DivaderaMode::online) return QStringLiteral("RIVAL");
  return QStringLiteral("CPU");
}

}  // namespace Orvanta
