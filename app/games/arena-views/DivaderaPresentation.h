#pragma once
// How the arena's views word and colour the match: heroes (name, symbol,
// blurb, tint), stage titles and captions, slot colours, the match clock,
// the countdown number, a fighter's damage and role tag. Numbers from a
// host's frames are made finite and clamped before they become integers,
// so a hostile frame cannot make the conversion undefined.
//
// Plain functions; main thread (QColor, QString).
#include <QColor>
#include <QString>

#include <cstdint>

#include "app/games/arena-engine/DivaderaRecords.h"
#include "app/games/arena-session/DivaderaSession.h"

namespace Orvanta {

enum class DivaderaMode;

// The system text styles the views name, in layout points at the Standard
// text size: caption, callout, headline (bold) and title 2.
inline constexpr double divaderaCaptionPoints = 10, divaderaCalloutPoints = 12, divaderaHeadlinePoints = 13,
                        divaderaTitle2Points = 17;

// The game's chrome: sRGB (1.00, 0.79, 0.52).
QColor divaderaAccent();

QString heroSymbol(Arena::DivaderaHero hero);
QString heroBlurb(Arena::DivaderaHero hero);
QColor heroTint(Arena::DivaderaHero hero);
QString stageTitle(Arena::DivaderaStage stage);
QString stageCaption(Arena::DivaderaStage stage);
QColor slotColor(int index);

// "m:ss" of the whole seconds left (negative and not-a-number show 0:00).
QString matchClockText(double remaining);
// The countdown rounded up, at least 1 while it counts.
long long countdownNumber(double countdown);
// "OUT" without stocks, else the whole damage with a percent sign.
QString damageText(const Arena::DivaderaFighter& fighter);
// Its colour: white up to 90 damage, sRGB (1.00, 0.49, 0.48) above, also once "OUT".
QColor damageColor(const Arena::DivaderaFighter& fighter);
// "YOU", "P2", "RIVAL" or "CPU".
QString roleTag(DivaderaMode mode, int localFighter, int index);

}  // namespace Orvanta
