/*
 * Shows one driver's slots and the collected parts, and turns button clicks into session calls.
 * The widget changes no part itself: equip, unequip and discard go to the session, and its changed
 * signal brings the result back through refresh(). Slot rows are built once in the constructor,
 * while inventory rows are rebuilt when the inventory differs from the copy in shown_. That copy
 * and rows_ run in opposite order and must keep the same length, since refresh() finds a row's
 * part by counting from the end.
 */
#include "app/games/rally-views/RallyPartsLocker.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/games/rally-session/RallySession.h"
#include "app/games/rally-views/RallyGarageControls.h"
#include "app/games/rally-views/RallyGarageGeometry.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/symbols/SymbolIcons.h"

namespace Orvanta {

namespace {

using Rally::RallyPart;

const QColor teal(48, 176, 199);

// Compares whole parts with ==, not just their slots, so two parts for the same slot are told
// apart as long as they compare unequal.
bool contains(const std::vector<RallyPart>& parts, const RallyPart& part) {
  return std::ranges::find(parts, part) != parts.end();
}

}  // namespace

RallyPartsLocker::RallyPartsLocker(RallySession& session, QWidget* parent) : QWidget(parent), session_(&session) {
  setObjectName(QStringLiteral("rallyPartsLocker"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  auto* title = rallyHeadline(this, QStringLiteral("PARTS LOCKER"));
  title->setObjectName(QStringLiteral("rallyLockerTitle"));
  title->setFont(withTracking(title->font(), 2));
  column->addWidget(title);
  auto* find = rallyCallout(this, QStringLiteral("Find golden parts crates along the course, starting at 90 m. Drive "
                                                 "through one to collect a randomized part; install it here for your "
                                                 "next race."));
  column->addWidget(find);
  auto* caps = rallyCaption(this, QStringLiteral("One part per slot. Combined bonuses are capped: engine force +3%, grip "
                                                 "+3%, damping +5%, steering response +3%. Cosmetic parts never change "
                                                 "handling."));
  caps->setWordWrap(true);
  column->addWidget(caps);
  // The index i ties a slot to its name label and Remove button, and refresh() walks the same list
  // in the same order. Both arrays hold five entries, so a longer slot list needs larger arrays.
  for (std::size_t i = 0; i < Rally::allRallyPartSlots.size(); ++i) {
    const auto slot = Rally::allRallyPartSlots[i];
    auto* row = new QHBoxLayout;
    auto* label = rallyCaption(this, RallyGarageGeometry::slotLabel(slot), false);
    label->setFixedWidth(95);
    row->addWidget(label);
    slotNames_[i] = rallyCaption(this);
    slotNames_[i]->setObjectName(QStringLiteral("rallySlot%1").arg(RallyGarageGeometry::slotLabel(slot)));
    row->addWidget(slotNames_[i]);
    row->addStretch(1);
    slotRemove_[i] = new QPushButton(QStringLiteral("Remove"), this);
    slotRemove_[i]->setObjectName(QStringLiteral("rallyRemove%1").arg(RallyGarageGeometry::slotLabel(slot)));
    slotRemove_[i]->setAutoDefault(false);
    setScaledTextSize(*slotRemove_[i], rallyCaptionPoints);
    row->addWidget(slotRemove_[i]);
    column->addLayout(row);
    // slot is captured by value and stays with its button, while second_ is read at the click, so
    // one button serves whichever driver is shown then.
    connect(slotRemove_[i], &QPushButton::clicked, this, [this, slot] {
      if (session_) session_->unequip(slot, second_);
    });
  }
  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  divider->setFrameShadow(QFrame::Plain);
  column->addWidget(divider);
  count_ = rallyHeadline(this);
  count_->setObjectName(QStringLiteral("rallyLockerCount"));
  column->addWidget(count_);
  empty_ = new QWidget(this);
  auto* emptyRow = new QHBoxLayout(empty_);
  emptyRow->setContentsMargins(0, 12, 0, 12);
  auto* box = new RallySymbol(QStringLiteral("shippingbox"), rallyBodyPoints, empty_);
  box->setInkOpacity(0.6);
  emptyRow->addWidget(box);
  auto* emptyText = rallyTextLabel(empty_, QStringLiteral("Your next upgrade is out on the course."), rallyBodyPoints, true);
  emptyText->setObjectName(QStringLiteral("rallyLockerEmpty"));
  emptyRow->addWidget(emptyText);
  emptyRow->addStretch(1);
  column->addWidget(empty_);
  // A layout of its own keeps the place for inventory rows between the empty notice and the limit
  // text, so rebuildRows() can simply append.
  list_ = new QVBoxLayout;
  list_->setSpacing(8);
  column->addLayout(list_);
  auto* limit = rallyCaption(this, QStringLiteral("60 parts maximum. Make room before collecting more; crates found while "
                                                  "the locker is full cannot be stored. The locker is saved on this "
                                                  "computer and shared by the two local drivers."));
  limit->setWordWrap(true);
  column->addWidget(limit);
  // A hidden locker skips the work on session changes. What it misses is made up in showEvent(),
  // so the two belong together: without that call the locker could open with old contents.
  connect(&session, &RallySession::changed, this, [this] {
    if (isVisible()) refresh();
  });
  refresh();
}

void RallyPartsLocker::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  refresh();
}

// Switching drivers leaves the inventory rows standing. refresh() only has to read the other setup
// for the slot names, the Remove buttons and the Installed marks.
void RallyPartsLocker::setSecond(bool second) {
  if (second_ == second) return;
  second_ = second;
  refresh();
}

// Replaces all inventory rows and takes a new copy of the inventory. It uses session_ unchecked,
// so the caller must have tested it, as refresh() does. Rows come out without their final state:
// Installed and Install both exist in each, and refresh() decides right afterwards which one
// shows.
void RallyPartsLocker::rebuildRows() {
  for (auto& row : rows_) delete row.box;
  rows_.clear();
  shown_ = session_->inventory();
  const auto boldCaption = [](QWidget* parent, const QString& text) {
    auto* label = rallyCaption(parent, text, false);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
  };
  // Walks from the back so that the last part in the inventory is on top: parts A, B, C give the
  // rows C, B, A.
  for (auto it = shown_.rbegin(); it != shown_.rend(); ++it) {
    // A copy, because the click handlers below keep the part beyond this loop, and a reference
    // into shown_ would not outlast the next assignment to it.
    const RallyPart part = *it;
    Row row;
    row.box = new RallyGround(8, this);
    row.box->setObjectName(QStringLiteral("rallyLockerRow"));
    auto* line = new QHBoxLayout(row.box);
    line->setContentsMargins(10, 10, 10, 10);
    line->setSpacing(10);
    const bool cosmetic = Rally::isCosmetic(part.slot);
    // Centred in a frame 24 points wide.
    auto* frame = new QWidget(row.box);
    frame->setFixedWidth(24);
    auto* centre = new QHBoxLayout(frame);
    centre->setContentsMargins(0, 0, 0, 0);
    auto* icon = new RallySymbol(cosmetic ? QStringLiteral("paintpalette") : QStringLiteral("wrench.and.screwdriver"),
                                 rallyBodyPoints, frame);
    icon->setTint(teal);
    centre->addWidget(icon, 0, Qt::AlignHCenter | Qt::AlignTop);
    line->addWidget(frame, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* name = boldCaption(row.box, QString::fromStdString(part.handlingSummary()));
    texts->addWidget(name);
    // The second caption style is as large as the first here.
    auto* kind = rallyCaption(row.box, RallyGarageGeometry::rarity(part.roll) + QStringLiteral(" · ") +
                                           RallyGarageGeometry::slotLabel(part.slot));
    texts->addWidget(kind);
    auto* effect = rallyCaption(row.box, QString::fromStdString(part.effectSummary()), false);
    effect->setWordWrap(true);
    texts->addWidget(effect);
    line->addLayout(texts, 1);
    line->addSpacing(8);
    auto* actions = new QVBoxLayout;
    actions->setSpacing(5);
    row.installed = boldCaption(row.box, QStringLiteral("Installed"));
    QPalette tint = row.installed->palette();
    tint.setColor(QPalette::WindowText, teal);
    row.installed->setPalette(tint);
    actions->addWidget(row.installed, 0, Qt::AlignRight);
    row.install = new QPushButton(QStringLiteral("Install"), row.box);
    row.install->setAutoDefault(false);
    setScaledTextSize(*row.install, rallyCaptionPoints);
    actions->addWidget(row.install, 0, Qt::AlignRight);
    row.discard = new QPushButton(QStringLiteral("Discard"), row.box);
    row.discard->setAutoDefault(false);
    setScaledTextSize(*row.discard, rallyCaptionPoints);
    actions->addWidget(row.discard, 0, Qt::AlignRight);
    actions->addStretch(1);
    line->addLayout(actions);
    connect(row.install, &QPushButton::clicked, this, [this, part] {
      if (session_) session_->equip(part, second_);
    });
    connect(row.discard, &QPushButton::clicked, this, [this, part] {
      if (session_) session_->discard(part);
    });
    list_->addWidget(row.box);
    rows_.push_back(row);
  }
}

// Brings the widgets in line with the session and may be called at any time; after the session is
// gone it does nothing. The row rebuild has to come first, as the last loop relies on rows_ and
// shown_ matching the current inventory.
void RallyPartsLocker::refresh() {
  if (!session_) return;
  const RallySession& s = *session_;
  // Equipping a part changes the setups but need not change the inventory, so the rows are then
  // kept and just their marks and buttons are updated below.
  if (s.inventory() != shown_) rebuildRows();
  const auto& installed = second_ ? s.secondSetup().parts : s.setup().parts;
  for (std::size_t i = 0; i < Rally::allRallyPartSlots.size(); ++i) {
    const auto slot = Rally::allRallyPartSlots[i];
    // No part for this slot means the standard one: the name reads Stock and there is nothing to
    // remove.
    const auto it = std::ranges::find_if(installed, [slot](const RallyPart& p) { return p.slot == slot; });
    setRallyText(slotNames_[i], it == installed.end() ? QStringLiteral("Stock") : QString::fromStdString(it->handlingSummary()));
    setRallyShown(slotRemove_[i], it != installed.end());
  }
  setRallyText(count_, QStringLiteral("Collected: %1 / 60").arg(s.inventory().size()));
  setRallyShown(empty_, s.inventory().empty());
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    // Undoes the reversed order of the rows. With three parts, row 0 shows shown_[2] and row 2
    // shows shown_[0].
    const RallyPart& part = shown_[shown_.size() - 1 - i];
    const bool here = contains(installed, part);
    setRallyShown(rows_[i].installed, here);
    setRallyShown(rows_[i].install, !here);
    // Looks at both drivers, unlike the Installed mark. A part fitted only by the other driver
    // still offers Install here, but its Discard is disabled.
    const bool used = contains(s.setup().parts, part) || contains(s.secondSetup().parts, part);
    // Enabled should be the opposite of used, so equal values mean the button is out of date;
    // otherwise it is left alone.
    if (rows_[i].discard->isEnabled() == used) rows_[i].discard->setEnabled(!used);
  }
}

}  // namespace Orvanta
