/*
 * Reads the race session into a plain RallyHeadsUpState and paints that state over the race view.
 * rallyHeadsUp does all the reading: up to two racer cards, the centre card and the notices; the
 * overlay never touches the session. setState compares the new state with the last, so an
 * unchanged one costs no repaint. The cards are drawn at fixed sizes from a running y, and
 * cardHeight and centreCardHeight add up the same rows, so a changed row has to be changed in both
 * places.
 */
#include "app/games/rally-views/RallyHeadsUp.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "app/kit/controls/AccessibilityHidden.h"
#include "app/games/rally-engine/RallyEngine.h"
#include "app/games/rally-scene/RallyArt.h"
#include "app/games/rally-session/RallySession.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/kit/windows/AppScenes.h"

namespace Orvanta {

namespace {

QString text(std::string_view view) { return QString::fromUtf8(view.data(), qsizetype(view.size())); }

const QColor gold = QColor::fromRgbF(0.96f, 0.77f, 0.42f);
const QColor cyan = Rally::RallyArt::systemColor(Rally::RallyArt::SystemColor::cyan);

QColor white(double opacity) { return QColor::fromRgbF(1, 1, 1, float(opacity)); }
QColor plate(double r, double g, double b, double opacity) {
  return QColor::fromRgbF(float(r), float(g), float(b), float(opacity));
}

// The size is in layout points; a caller that wants the window's text size multiplies it in first,
// as the notices do and the cards do not.
QFont hudFont(double size, QFont::Weight weight, bool monospaced = false) {
  QFont f;
  if (monospaced) f.setFamily(QStringLiteral("DejaVu Sans Mono"));
  setLayoutPointSize(f, size);
  f.setWeight(weight);
  return f;
}

// The cards' changing numbers: bold, rounded, each digit as wide as the next.
QFont figureFont(double size) { return fixedFont(size, QFont::Bold, FontDesign::rounded, true); }

// Precondition: `i` is the index of an existing body. Profiles and setups may be shorter lists: a
// missing profile leaves the name empty, and a missing setup means no booster.
RallyRacerReadout racer(const RallySession& session, int i) {
  const auto& engine = session.engine();
  const auto& body = engine.bodies[std::size_t(i)];
  RallyRacerReadout r;
  r.index = i;
  // Six paints go round: racer 6 has the colour of racer 0.
  r.color = Rally::RallyArt::paintColors()[std::size_t(i % 6)];
  r.name = std::size_t(i) < session.profiles().size() ? session.profiles()[std::size_t(i)].name : QString();
  const double speed = Rally::length(body.velocity) * 3.6;
  // Metres per second become km/h and lose their fraction: 10.5 gives 37.8 and shows 37. A speed
  // that is not finite shows 0, as casting it to an integer would be undefined.
  r.speed = std::isfinite(speed) ? static_cast<long long>(speed) : 0;
  r.reversing = body.reversing;
  r.place = rallyPlace(session, i);
  r.racers = int(engine.bodies.size());
  r.headlights = body.headlights;
  r.booster = std::size_t(i) < engine.setups.size() && engine.setups[std::size_t(i)].boosterCount() >= 1;
  // A body without a charge value shows a full bar.
  r.boostCharge = body.boostCharge.value_or(1);
  // An active boost hides the key hint. Otherwise the second local driver is shown F7 and other
  // racers B.
  if (body.boostActive.value_or(false)) r.boostLabel = QStringLiteral("BOOST");
  else r.boostLabel = session.mode() == RallyMode::local && i == 1 ? QStringLiteral("BOOST · F7") : QStringLiteral("BOOST · B");
  // A full flap of 1 reads 20°, and 0.5 reads 10°. Without a flap value the text stays empty, and
  // the card then leaves out the row.
  if (body.aeroFlap) r.flaps = QStringLiteral("FLAPS · %1°").arg(std::lround(*body.aeroFlap * 20));
  return r;
}

// Leaves the painter without a pen, so callers set one again before drawing text.
void drawPlate(QPainter& painter, const QRectF& rect, double radius, const QColor& color) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawRoundedRect(rect, radius, radius);
}

// Padding, title, figures, bar and caption with their gaps, in the order drawCentreCard steps
// through them: 99 points.
constexpr double centreCardHeight = 12 + 14 + 8 + 24 + 8 + 3 + 8 + 10 + 12;

double cardHeight(const RallyRacerReadout& r) {
  // The rows of drawRacerCard with the gaps between them: 110 points with the final 4, 134 with a
  // booster, 151 with a booster and flaps.
  double h = 12 + 14 + 5 + 44 + 5 + 14 + 12;
  if (r.booster) h += 5 + 4 + 5 + 10;
  if (!r.flaps.isEmpty()) h += 5 + 12;
  return h + 4;
}

void drawRacerCard(QPainter& painter, const RallyRacerReadout& r, QPointF at) {
  const QRectF card(at, QSizeF(140, cardHeight(r)));
  drawPlate(painter, card, 12, plate(0.06, 0.12, 0.15, 0.78));
  // `y` is the top of the current row, and each row moves it on by its own height and the gap
  // after it.
  double y = card.top() + 12;
  const double x = card.left() + 12, width = card.width() - 24;
  painter.setPen(Qt::NoPen);
  painter.setBrush(r.color);
  painter.drawEllipse(QRectF(x, y + 4, 6, 6));
  painter.setFont(hudFont(10, QFont::DemiBold));
  painter.setPen(white(0.85));
  painter.drawText(QRectF(x + 12, y, width - 12, 14), Qt::AlignVCenter | Qt::AlignLeft,
                   painter.fontMetrics().elidedText(r.name, Qt::ElideRight, int(width - 12)));
  y += 14 + 5;
  painter.setFont(figureFont(38));
  painter.setPen(Qt::white);
  const QString speed = QString::number(r.speed);
  painter.drawText(QRectF(x, y, width, 44), Qt::AlignLeft | Qt::AlignVCenter, speed);
  // Measured while the large figure font is still set; after the next setFont the unit would be
  // placed by the wrong width.
  const double speedWidth = painter.fontMetrics().horizontalAdvance(speed);
  painter.setFont(hudFont(9, QFont::Bold));
  painter.setPen(white(0.65));
  painter.drawText(QRectF(x + speedWidth + 5, y + 24, width, 14), Qt::AlignLeft | Qt::AlignVCenter,
                   r.reversing ? QStringLiteral("R") : QStringLiteral("KM/H"));
  y += 44 + 5;
  painter.setFont(hudFont(10, QFont::Bold, true));
  painter.setPen(gold);
  const QString place = QString::number(r.place);
  painter.drawText(QRectF(x, y, width, 14), Qt::AlignLeft | Qt::AlignVCenter, place);
  // The place is measured in its bold font, so that the racer count follows it however many digits
  // it has.
  const double placeWidth = painter.fontMetrics().horizontalAdvance(place) + 4;
  painter.setFont(hudFont(10, QFont::Normal, true));
  painter.setPen(white(0.55));
  painter.drawText(QRectF(x + placeWidth, y, width, 14), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("/ %1").arg(r.racers));
  drawSymbol(painter, r.headlights ? QStringLiteral("light.max") : QStringLiteral("light.min"),
             QRectF(x + width - 12, y + 1, 12, 12), white(0.55));
  y += 14;
  if (r.booster) {
    y += 5;
    drawPlate(painter, QRectF(x, y, width, 4), 2, white(0.16));
    // The clamp keeps the bar within its track whatever charge the body reports.
    drawPlate(painter, QRectF(x, y, width * std::clamp(r.boostCharge, 0.0, 1.0), 4), 2, cyan);
    y += 4 + 5;
    painter.setFont(hudFont(8, QFont::Bold));
    painter.setPen(cyan);
    painter.drawText(QRectF(x, y, width, 10), Qt::AlignLeft | Qt::AlignVCenter, r.boostLabel);
    y += 10;
  }
  if (!r.flaps.isEmpty()) {
    y += 5;
    painter.setFont(hudFont(9, QFont::Bold, true));
    painter.setPen(cyan);
    painter.drawText(QRectF(x, y, width, 12), Qt::AlignLeft | Qt::AlignVCenter, r.flaps);
  }
  // The colour strip along the card's bottom edge.
  drawPlate(painter, QRectF(x, card.bottom() - 4, 34, 3), 1.5, r.color);
}

void drawCentreCard(QPainter& painter, const RallyCentreReadout& c, QPointF at) {
  const QRectF card(at, QSizeF(220, centreCardHeight));
  drawPlate(painter, card, 12, plate(0.06, 0.12, 0.15, 0.78));
  const double x = card.left() + 18, width = card.width() - 36;
  double y = card.top() + 12;
  const QFont header = withTracking(hudFont(10, QFont::Bold), 1.5);
  painter.setFont(header);
  painter.setPen(white(0.8));
  const QString title = c.stage.toUpper();
  const double titleWidth = painter.fontMetrics().horizontalAdvance(title);
  // Centres symbol and title as one group, with 17 points reserved for the symbol and its gap: a
  // title 87 wide in the 184 available starts the group 40 in.
  const double left = x + (width - titleWidth - 17) / 2;
  drawSymbol(painter, c.race ? QStringLiteral("flag.checkered") : QStringLiteral("arrow.left.and.right"),
             QRectF(left - 1, y + 1, 12, 12), white(0.8), QFont::Bold);
  painter.drawText(QRectF(left + 17, y, titleWidth + 4, 14), Qt::AlignLeft | Qt::AlignVCenter, title);
  y += 14 + 8;
  painter.setFont(figureFont(19));
  painter.setPen(Qt::white);
  painter.drawText(QRectF(x, y, width, 24), Qt::AlignCenter, c.figures);
  y += 24 + 8;
  drawPlate(painter, QRectF(x, y, width, 3), 1.5, white(0.16));
  drawPlate(painter, QRectF(x, y, width * c.fraction, 3), 1.5, gold);
  y += 3 + 8;
  const QFont caption = withTracking(hudFont(8, QFont::DemiBold), 2);
  painter.setFont(caption);
  painter.setPen(white(0.6));
  painter.drawText(QRectF(x, y, width, 10), Qt::AlignCenter, c.race ? QStringLiteral("RACE DISTANCE") : QStringLiteral("LEAD GAP"));
}

}  // namespace

int rallyPlace(const RallySession& session, int index) {
  const auto& bodies = session.engine().bodies;
  const double z = bodies[std::size_t(index)].position.z;
  // Counts the racers strictly further along, so equal positions share a place. Fallen racers are
  // not counted as ahead: at z = 50, with a fallen racer at 90 and another at 80, the place is 2.
  return 1 + int(std::ranges::count_if(bodies, [z](const Rally::RallyBody& b) { return !b.fallen && b.position.z > z; }));
}

QString rallyFallLine(const RallySession& session) {
  const auto& bodies = session.engine().bodies;
  // An index outside the bodies counts as not fallen.
  const auto fell = [&](int index) { return index >= 0 && index < int(bodies.size()) && bodies[std::size_t(index)].fallen; };
  // The racers driven at this machine: one, or the first two in local mode. The first of them
  // found fallen decides the line, so racer 0 is named before racer 1 when both fell.
  std::vector<int> mine{session.localRacerIndex()};
  if (session.mode() == RallyMode::local) mine = {0, 1};
  for (int index : mine) {
    if (!fell(index)) continue;
    // With a single driver the line can say "You"; with two it needs the name.
    if (mine.size() == 1) return QStringLiteral("You fell from the course.");
    const auto& profiles = session.profiles();
    const QString name = std::size_t(index) < profiles.size() ? profiles[std::size_t(index)].name : QString();
    return name + QStringLiteral(" fell from the course.");
  }
  // Reached only when no driver at this machine fell, so a fallen body here is a rival.
  if (std::ranges::any_of(bodies, [](const Rally::RallyBody& b) { return b.fallen; }))
    return QStringLiteral("A rival fell from the course.");
  return QStringLiteral("The finish is yours.");
}

RallyHeadsUpState rallyHeadsUp(const RallySession& session) {
  RallyHeadsUpState state;
  const auto& engine = session.engine();
  const int n = int(engine.bodies.size());
  // The viewed racer, which need not be the local one. If the index is out of range there are no
  // racer cards, but the centre card is still filled.
  const int focus = session.viewedRacerIndex();
  if (focus >= 0 && focus < n) {
    state.racers.push_back(racer(session, focus));
    // The second card shows racer 0, or racer 1 when racer 0 is viewed. With four racers and racer
    // 2 viewed, it is racer 0.
    if (n >= 2) state.racers.push_back(racer(session, focus == 0 ? 1 : 0));
  }
  // The default target is the 200 m lead that wins a duel; three or more racers run to the
  // engine's distance instead.
  double value = 0, target = 200;
  state.centre.race = n >= 3;
  if (n >= 3 && focus >= 0 && focus < n) {
    // A racer behind the start line counts as 0, which keeps the progress bar from a negative
    // width.
    value = std::max(engine.bodies[std::size_t(focus)].position.z, 0.0);
    target = engine.distance;
  } else if (n == 2) {
    // The gap has no sign: positions 150 and 30 give "120 / 200 m" and a bar at 0.6 whichever
    // racer is viewed.
    value = std::fabs(engine.bodies[0].position.z - engine.bodies[1].position.z);
  }
  state.centre.stage = text(Rally::title(session.stage()));
  // Drops the fraction, and turns values that are not finite into 0 before the cast.
  const auto whole = [](double v) { return std::isfinite(v) ? static_cast<long long>(v) : 0LL; };
  state.centre.figures = QStringLiteral("%1 / %2 m").arg(whole(value)).arg(whole(target));
  const double fraction = value / target;
  // Zero over a zero target is not a number and fills the bar; a value past the target is held at
  // 1.
  state.centre.fraction = std::isnan(fraction) ? 1 : std::min(fraction, 1.0);
  // The limit is in engine time, so the notice goes away as the race clock advances.
  if (!session.salvageNotice().isEmpty() && engine.elapsed < session.salvageNoticeUntil())
    state.crateNotice = session.salvageNotice();
  // Rounded up, so 2.3 shows 3 and the last moment still shows 1; at 0 no numeral is set.
  if (session.running() && engine.countdown > 0) state.countdown = int(std::ceil(engine.countdown));
  state.finished = engine.finished;
  if (engine.finished) {
    state.finishTitle = session.notice();
    if (!session.allowsNetworking()) state.finishLine = QStringLiteral("Reset module to race again.");
    else state.finishLine = rallyFallLine(session);
  }
  return state;
}

QString rallyRaceTypeText(const RallySession& session) {
  // Tested before the racer count, so without networking this text stands for a duel as well.
  if (!session.allowsNetworking()) return QStringLiteral("Procedural course · local keyboard and computer opponents.");
  if (session.engine().bodies.size() < 3) return QStringLiteral("Keep your wheels down. Open a 200 m lead to win.");
  return QStringLiteral("First to the finish, or last racer on the course.");
}

QString rallyKeyHelp(const RallySession& session) {
  // Spectating comes first: a spectator sees only the viewing keys, whatever the mode.
  if (session.isSpectating()) return QStringLiteral("Spectating · ← / → change vehicle · P pause");
  if (session.mode() == RallyMode::local)
    return QStringLiteral("P1 WASD · P2 arrows · W/↑ more lift, S/↓ less lift · Space jump/recover · J horn · H "
                          "lights · B boost · P2 F5 jump/F6 lights/F7 boost/F8 horn · P pause");
  return QStringLiteral("W accelerate/more lift · S brake/reverse/less lift · A/D steer · Space jump/recover · J "
                        "horn · H lights · B boost · Air: W nose down, S nose up · P pause");
}

QString rallySpectatingText(const RallySession& session) {
  const int focus = session.viewedRacerIndex();
  const QString name =
      focus >= 0 && std::size_t(focus) < session.profiles().size() ? session.profiles()[std::size_t(focus)].name : QString();
  return QStringLiteral("Spectating ") + name + QStringLiteral(" · ← / → change vehicle");
}

RallyHeadsUpOverlay::RallyHeadsUpOverlay(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("rallyHeadsUp"));
  // Drawn over the race view, which assistive technology reaches instead.
  hideFromAccessibility(*this);
  // Presses pass through to the race view below.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_TranslucentBackground);
}

void RallyHeadsUpOverlay::setState(RallyHeadsUpState state) {
  if (state == state_) return;
  // Taken before the new state is stored, since cardAreas reads state_; the signal goes out only
  // if a card appeared, vanished or changed its frame.
  const std::vector<QRectF> before = cardAreas();
  state_ = std::move(state);
  update();
  if (cardAreas() != before) Q_EMIT cardAreasChanged();
}

std::vector<QRectF> RallyHeadsUpOverlay::cardAreas() const {
  // The racer cards come first, in the order of state_.racers, and the centre card is always last.
  // paintEvent relies on that order, taking racer cards by index and the centre card from the
  // back.
  const QRectF area = QRectF(rect()).adjusted(18, 18, -18, -18);
  std::vector<QRectF> cards;
  if (!state_.racers.empty()) cards.emplace_back(area.topLeft(), QSizeF(140, cardHeight(state_.racers[0])));
  if (state_.racers.size() > 1)
    cards.emplace_back(QPointF(area.right() - 140, area.top()), QSizeF(140, cardHeight(state_.racers[1])));
  cards.emplace_back(QPointF(area.center().x() - 110, area.top()), QSizeF(220, centreCardHeight));
  return cards;
}

void RallyHeadsUpOverlay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const std::vector<QRectF> cards = cardAreas();
  // cardAreas makes at most two racer cards, so further racers in the state have no frame and are
  // not drawn.
  for (std::size_t k = 0; k < state_.racers.size() && k < 2; ++k) drawRacerCard(painter, state_.racers[k], cards[k].topLeft());
  drawCentreCard(painter, state_.centre, cards.back().topLeft());

  // The notices' words follow the text size; the cards keep their frames.
  const double factor = appFontScale(*this);
  if (!state_.crateNotice.isEmpty()) {
    painter.setFont(hudFont(10 * factor, QFont::Bold));
    const QFontMetricsF metrics(painter.font());
    const double side = metrics.height();
    // Padding of 12 on either side, a square symbol as high as the text, and 6 between the two.
    // With a line height of 16 the capsule is 40 high and starts 92 above the bottom edge.
    const double w = metrics.horizontalAdvance(state_.crateNotice) + 24 + side + 6;
    const double h = side + 24;
    const QRectF capsule(width() / 2.0 - w / 2, height() - 52 - h, w, h);
    drawPlate(painter, capsule, h / 2, plate(0.08, 0.15, 0.17, 0.9));
    painter.setPen(Qt::white);
    drawSymbol(painter, QStringLiteral("shippingbox.fill"),
               QRectF(capsule.left() + 12, capsule.center().y() - side / 2, side, side), Qt::white, QFont::Bold);
    painter.drawText(capsule.adjusted(12 + side + 6, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft, state_.crateNotice);
  }
  if (state_.countdown) {
    painter.setFont(fixedFont(76 * factor, QFont::Black, FontDesign::rounded));
    const QString numeral = QString::number(*state_.countdown);
    // A faint copy 4 points lower, drawn first, is the numeral's shadow.
    painter.setPen(QColor::fromRgbF(0, 0, 0, 0.18f));
    painter.drawText(QRectF(rect()).translated(0, 4), Qt::AlignCenter, numeral);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, numeral);
  }
  // Painted last, so the panel lies over the cards and notices where they meet.
  if (state_.finished) {
    // The large title over the bold title and the callout, 12 apart.
    const QFont titleFont = hudFont(22 * factor, QFont::Bold), lineFont = hudFont(14 * factor, QFont::Normal);
    const double flag = std::round(28 * factor), titleHeight = QFontMetricsF(titleFont).height(),
                 lineHeight = QFontMetricsF(lineFont).height();
    // As wide as the widest of title, line and flag, plus 30 on either side, so a long notice
    // widens the panel instead of wrapping.
    const double w = std::max({QFontMetricsF(titleFont).horizontalAdvance(state_.finishTitle),
                               QFontMetricsF(lineFont).horizontalAdvance(state_.finishLine), flag}) + 60;
    const double h = 30 + flag + 12 + titleHeight + 12 + lineHeight + 30;
    const QRectF panel(width() / 2.0 - w / 2, height() / 2.0 - h / 2, w, h);
    drawPlate(painter, panel, 18, plate(0.06, 0.12, 0.15, 0.94));
    double y = panel.top() + 30;
    drawSymbol(painter, QStringLiteral("flag.checkered"), QRectF(panel.center().x() - flag / 2, y, flag, flag), Qt::white);
    y += flag + 12;
    painter.setPen(Qt::white);
    painter.setFont(titleFont);
    painter.drawText(QRectF(panel.left(), y, w, titleHeight), Qt::AlignCenter, state_.finishTitle);
    y += titleHeight + 12;
    painter.setFont(lineFont);
    painter.drawText(QRectF(panel.left(), y, w, lineHeight), Qt::AlignCenter, state_.finishLine);
  }
}

void RallyHeadsUpOverlay::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The text scale is read while painting, so a new font needs only a repaint.
  if (event->type() == QEvent::FontChange) update();
}

}  // namespace Orvanta
