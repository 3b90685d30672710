// The lane for assistive technology: one element per clip block, with its
// trim handles as adjustable elements, its mute button and a selected
// clip's keyframe diamonds inside it, one per gap, before the block it
// precedes, and last the dashed box where the lane ends before the timeline.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>

#include <optional>
#include <utility>
#include <vector>

#include "app/media-editor/projects/VideoEditorTimeMapping.h"
#include "app/media-editor/timeline/MediaTimelineRuler.h"
#include "app/media-editor/timeline/VideoEditorClipMenu.h"
#include "app/media-editor/timeline/VideoEditorTimelineKeyframes.h"
#include "app/media-editor/timeline/VideoEditorTimelineLane.h"

namespace Orvanta {

namespace {

// Looks the string up in the lane's own translation context. Inside BlockAccessible the member
// text() hides this function, so calls there are qualified as Orvanta::text.
QString text(const char* english) { return QCoreApplication::translate("VideoEditorTimelineLane", english); }

// `timelineGap` is the lane's trailing box: it belongs to no clip and takes no action.
enum class Element { block, leading, trailing, mute, gap, keyframe, timelineGap };

// One spoken part of the lane, identified by ids and a part kind. It keeps no copy of the clip:
// names, values, rectangles and validity are read from the lane when asked for, so an element made
// once stays current through later content changes. Once the lane is destroyed, the guarded
// pointer turns null and queries give empty answers.
class BlockAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  BlockAccessible(VideoEditorTimelineLane* lane, QUuid clipID, Element element, QUuid keyframeID = {})
      : lane_(lane), clipID_(clipID), element_(element), keyframeID_(keyframeID) {}

  bool isValid() const override {
    // The lane gives diamonds for selected clips alone, so deselecting the clip makes its keyframe
    // elements invalid and selecting it again revives them.
    if (element_ == Element::keyframe) return diamond().has_value();
    if (element_ == Element::timelineGap) return lane_ && !lane_->timelineGapRect().isEmpty();
    // A gap element needs more than its clip: it turns invalid once the clip starts where the
    // previous one ends.
    return lane_ && clip() && (element_ != Element::gap || lane_->gapSeconds(clipID_) > 0);
  }
  // With no QObject behind it, Qt cannot find this element by object. It is reachable through the
  // id it gets when LaneAccessible::element registers it, and window() has to take the window from
  // the lane.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return lane_ ? lane_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int index) const override;
  int childCount() const override {
    // The trim handles and the mute button are the fixed three, followed by the diamonds: a
    // selected clip with two diamonds has 5 children, at indices 0 to 4. child() must keep to the
    // same numbering.
    return element_ == Element::block && lane_ ? 3 + static_cast<int>(lane_->keyframeDiamonds(clipID_).size()) : 0;
  }
  int indexOfChild(const QAccessibleInterface* child) const override;
  QString text(QAccessible::Text t) const override {
    // Answered before the clip lookup, because this element belongs to no clip and would otherwise
    // come out with empty text.
    if (element_ == Element::timelineGap) {
      return t == QAccessible::Name && isValid() ? Orvanta::text("Timeline gap") : QString();
    }
    const VideoEditorClip* c = clip();
    if (!c) return {};
    if (element_ == Element::keyframe) {
      const auto shown = diamond();
      if (!shown) return {};
      if (t == QAccessible::Name) return timelineDiamondAccessibleName(*shown);
      return t == QAccessible::Help ? timelineDiamondHelp(*shown) : QString();
    }
    if (element_ == Element::gap) {
      switch (t) {
        case QAccessible::Name: return Orvanta::text("Timeline gap");
        // Two decimals whatever the locale: a gap of 1.5 seconds reads "1.50 s".
        case QAccessible::Value: return QString::asprintf("%.2f s", lane_->gapSeconds(clipID_));
        case QAccessible::Help: return Orvanta::text("Click to select gap, then press Delete");
        default: return {};
      }
    }
    if (element_ == Element::mute) {
      return t == QAccessible::Name || t == QAccessible::Help ? muteButtonHelp(c->volume) : QString();
    }
    // Of the remaining kinds, those that are not the block are the two trim handles; they give the
    // same sentence as name and help.
    if (element_ != Element::block) {
      if (t != QAccessible::Name && t != QAccessible::Help) return {};
      return element_ == Element::leading ? Orvanta::text("Adjust clip start") : Orvanta::text("Adjust clip end");
    }
    switch (t) {
      case QAccessible::Name:
        return c->isOffline ? c->title + QStringLiteral(" · ") + Orvanta::text("Missing Media") : c->title;
      case QAccessible::Value: return lane_->accessibleValue(clipID_);
      case QAccessible::Help:
        return Orvanta::text(
            "Shift-click or Ctrl+click to select multiple clips, then drag a selected clip to move them together.");
      default: return {};
    }
  }
  void setText(QAccessible::Text, const QString&) override {}
  // Starts from the clip's block in lane coordinates, narrows or replaces it for the part, and
  // converts to global coordinates last. A block 90 wide at x 100 has grips of min(30, 18) = 18,
  // so the leading handle spans 100 to 118 and the trailing one 172 to 190.
  QRect rect() const override {
    if (!lane_) return {};
    QRectF area = lane_->blockRect(clipID_);
    const double handle = clipHandleWidth(area.width());
    if (element_ == Element::leading) area.setWidth(handle);
    if (element_ == Element::trailing) area.setLeft(area.right() - handle);
    if (element_ == Element::mute) area = lane_->muteButtonRect(clipID_);
    if (element_ == Element::gap) area = lane_->gapRect(clipID_);
    if (element_ == Element::timelineGap) area = lane_->timelineGapRect();
    if (element_ == Element::keyframe) {
      const auto shown = diamond();
      // The diamond's centre is relative to the block, hence the block's corner is added. With the
      // block at (100, 3) and a centre of (40, 30), the 14-point square starts at (133, 26).
      area = shown ? QRectF(area.topLeft() + shown->centre - QPointF(7, 7), QSizeF(14, 14)) : QRectF();
    }
    return QRect(lane_->mapToGlobal(area.topLeft().toPoint()), area.size().toSize());
  }
  QAccessible::Role role() const override {
    if (element_ == Element::timelineGap) return QAccessible::StaticText;
    return element_ == Element::leading || element_ == Element::trailing ? QAccessible::Slider : QAccessible::Button;
  }
  QAccessible::State state() const override {
    QAccessible::State state;
    if (element_ == Element::block && lane_ && lane_->contents().selectedClipIDs.contains(clipID_)) {
      state.selectable = true;
      state.selected = true;
    }
    // With no gap selected the optional is empty and compares unequal to any clip id, so no
    // separate check is needed.
    if (element_ == Element::gap && lane_ && lane_->contents().selectedGapBeforeClipID == clipID_) {
      state.selectable = true;
      state.selected = true;
    }
    return state;
  }
  // The cast matters: the action interface is the second base, so its address differs from that of
  // the object, and handing out a plain `this` as void* would make Qt call through the wrong
  // table.
  void* interface_cast(QAccessible::InterfaceType type) override {
    const bool acts = type == QAccessible::ActionInterface && element_ != Element::timelineGap;
    return acts ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }

  // These names are what doAction compares against. The block's own three are translated text, so
  // a wording changed here has to change there too, or the action is offered and does nothing.
  QStringList actionNames() const override {
    if (element_ == Element::timelineGap) return {};
    if (element_ == Element::mute || element_ == Element::gap || element_ == Element::keyframe) return {pressAction()};
    if (element_ != Element::block) return {increaseAction(), decreaseAction()};
    return {pressAction(), Orvanta::text("Move Earlier"), Orvanta::text("Move Later"), Orvanta::text("Delete Clip")};
  }
  void doAction(const QString& name) override {
    if (!lane_ || element_ == Element::timelineGap) return;
    if (element_ == Element::mute) {
      if (name == pressAction()) lane_->toggleMute(clipID_);
      return;
    }
    if (element_ == Element::gap) {
      if (name == pressAction()) lane_->selectGap(clipID_);
      return;
    }
    if (element_ == Element::keyframe) {
      // The diamond is looked up afresh, since the keyframe may have gone since the element was
      // made, and it supplies the property that the selection needs.
      if (const auto shown = diamond(); shown && name == pressAction()) {
        lane_->selectKeyframe(clipID_, shown->id, shown->property);
      }
      return;
    }
    if (element_ != Element::block) {
      const auto edge = element_ == Element::leading ? VideoEditorTrimEdge::leading : VideoEditorTrimEdge::trailing;
      // Increase moves the edge's source time one frame later and decrease one frame earlier, for
      // both handles alike.
      if (name == increaseAction()) lane_->adjustTrim(clipID_, edge, 1);
      if (name == decreaseAction()) lane_->adjustTrim(clipID_, edge, -1);
      return;
    }
    if (name == pressAction()) lane_->selectClip(clipID_);
    if (name == Orvanta::text("Move Earlier")) lane_->nudge(clipID_, -1);
    if (name == Orvanta::text("Move Later")) lane_->nudge(clipID_, 1);
    if (name == Orvanta::text("Delete Clip")) lane_->removeClip(clipID_);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

  const QUuid& clipID() const { return clipID_; }
  Element element() const { return element_; }

 private:
  const VideoEditorClip* clip() const { return lane_ ? lane_->clip(clipID_) : nullptr; }
  // The diamond this element stands for, while the lane draws it.
  std::optional<VideoEditorTimelineDiamond> diamond() const {
    // Returns a copy, because keyframeDiamonds builds a temporary list that is gone after the
    // loop.
    if (!lane_) return std::nullopt;
    for (const auto& shown : lane_->keyframeDiamonds(clipID_)) {
      if (shown.id == keyframeID_) return shown;
    }
    return std::nullopt;
  }

  // Clears itself when the lane is destroyed, as assistive technology may still hold the element
  // at that point.
  QPointer<VideoEditorTimelineLane> lane_;
  // For a gap, the clip that follows it; for the trailing box, a null id.
  QUuid clipID_;
  Element element_;
  QUuid keyframeID_;
};

// Exposes the lane as a list and owns the registered elements below it. Only blocks, gaps and the
// trailing box are direct children; handles, mute buttons and diamonds hang under their block but
// are created and cached here as well.
class LaneAccessible final : public QAccessibleWidget {
 public:
  explicit LaneAccessible(VideoEditorTimelineLane* lane)
      : QAccessibleWidget(lane, QAccessible::List, lane->contents().track.name) {}
  ~LaneAccessible() override {
    // Registration put the elements in Qt's cache, which frees them by id; deleting them directly
    // would leave stale ids there.
    for (auto id : std::as_const(ids_)) QAccessible::deleteAccessibleInterface(id);
  }
  int childCount() const override { return static_cast<int>(children().size()); }
  QAccessibleInterface* child(int index) const override {
    const auto& all = children();
    if (index < 0 || index >= static_cast<int>(all.size())) return nullptr;
    return element(all[static_cast<std::size_t>(index)].first, all[static_cast<std::size_t>(index)].second);
  }
  // Finds the position through places_ instead of walking the list. Parts nested in a block have
  // no entry there and give -1.
  int indexOfChild(const QAccessibleInterface* child) const override {
    const auto* block = dynamic_cast<const BlockAccessible*>(child);
    if (!block) return -1;
    // Called for its side effect: it brings places_ up to date with the lane's contents before the
    // lookup.
    children();
    const auto found = places_.constFind(std::make_pair(block->clipID(), static_cast<int>(block->element())));
    // A matching key is not enough, because the trailing box of another lane has the same null id
    // and kind. Comparing the interface itself rules out an element of a different lane.
    if (found == places_.constEnd() || element(block->clipID(), block->element()) != child) return -1;
    return *found;
  }
  // Elements live as long as the lane's interface, one per clip and part.
  // A keyframe's element is keyed by its keyframe, the others by their clip.
  QAccessibleInterface* element(const QUuid& clipID, Element part, const QUuid& keyframeID = {}) const {
    // A clip can have several diamonds, which would collide under the clip's id. The part is in
    // the key because a block, its gap and its handles share one clip id.
    const auto key = std::make_pair(part == Element::keyframe ? keyframeID : clipID, static_cast<int>(part));
    // Handing back the same interface for the same key is what lets both indexOfChild methods
    // compare pointers. An element whose clip has gone stays cached and reports itself invalid.
    if (const auto found = ids_.constFind(key); found != ids_.constEnd()) return QAccessible::accessibleInterface(*found);
    auto* made = new BlockAccessible(lane(), clipID, part, keyframeID);
    ids_.insert(key, QAccessible::registerAccessibleInterface(made));
    return made;
  }
  VideoEditorTimelineLane* lane() const { return static_cast<VideoEditorTimelineLane*>(widget()); }

 private:
  // In the lane's order: a gap, then the block after it; the trailing box
  // last. Made again only when the lane's contents change, so a walk over
  // the children is linear.
  const std::vector<std::pair<QUuid, Element>>& children() const {
    // childrenRevision_ starts empty rather than 0, so the list is built on first use even if the
    // lane still has revision 0.
    if (childrenRevision_ == lane()->contentsRevision()) return children_;
    childrenRevision_ = lane()->contentsRevision();
    children_.clear();
    places_.clear();
    for (const auto& c : lane()->contents().clips) {
      if (lane()->gapSeconds(c.id) > 0) children_.emplace_back(c.id, Element::gap);
      children_.emplace_back(c.id, Element::block);
    }
    if (!lane()->timelineGapRect().isEmpty()) children_.emplace_back(QUuid(), Element::timelineGap);
    for (std::size_t i = 0; i < children_.size(); ++i) {
      // With clip A at 0 to 2 seconds, clip B starting at 3 and a trailing box, the order is A's
      // block 0, B's gap 1, B's block 2, the box 3.
      places_.insert(std::make_pair(children_[i].first, static_cast<int>(children_[i].second)), static_cast<int>(i));
    }
    return children_;
  }
  mutable QHash<std::pair<QUuid, int>, QAccessible::Id> ids_;
  mutable std::vector<std::pair<QUuid, Element>> children_;
  mutable QHash<std::pair<QUuid, int>, int> places_;
  mutable std::optional<quint64> childrenRevision_;
};

// Qt creates the interface on the first query and returns the cached one afterwards. The cast
// holds only if laneAccessibleFactory made it, so installTimelineLaneAccessibility must have run
// before a lane is first queried.
LaneAccessible* laneAccessible(VideoEditorTimelineLane* lane) {
  return lane ? static_cast<LaneAccessible*>(QAccessible::queryAccessibleInterface(lane)) : nullptr;
}

// Mirrors the two levels that the child methods build: blocks, gaps and the trailing box answer
// with the lane, the other parts with their clip's block.
QAccessibleInterface* BlockAccessible::parent() const {
  if (!lane_) return nullptr;
  auto* owner = laneAccessible(lane_);
  const bool ofTheLane = element_ == Element::block || element_ == Element::gap || element_ == Element::timelineGap;
  return ofTheLane ? static_cast<QAccessibleInterface*>(owner) : owner->element(clipID_, Element::block);
}

QAccessibleInterface* BlockAccessible::child(int index) const {
  constexpr Element parts[] = {Element::leading, Element::trailing, Element::mute};
  if (element_ != Element::block || !lane_ || index < 0) return nullptr;
  if (index <= 2) return laneAccessible(lane_)->element(clipID_, parts[index]);
  const auto diamonds = lane_->keyframeDiamonds(clipID_);
  // Diamonds follow the three fixed parts, so index 4 is the second diamond. The list is read
  // anew, and an index past its end gives null.
  const auto k = static_cast<std::size_t>(index - 3);
  return k < diamonds.size() ? laneAccessible(lane_)->element(clipID_, Element::keyframe, diamonds[k].id) : nullptr;
}

int BlockAccessible::indexOfChild(const QAccessibleInterface* child) const {
  for (int i = 0; i < childCount(); ++i) {
    if (this->child(i) == child) return i;
  }
  return -1;
}

QAccessibleInterface* laneAccessibleFactory(const QString& className, QObject* object) {
  // Qt passes the meta-object's class name, which includes the namespace. Returning null for other
  // classes leaves them to Qt's remaining factories.
  if (className == QLatin1String("Orvanta::VideoEditorTimelineLane") && object && object->isWidgetType()) {
    return new LaneAccessible(static_cast<VideoEditorTimelineLane*>(object));
  }
  return nullptr;
}

}  // namespace

void installTimelineLaneAccessibility() {
  // The static initialiser runs once per process, so repeated calls do not install the factory
  // again.
  static const bool installed = [] {
    QAccessible::installFactory(laneAccessibleFactory);
    return true;
  }();
  (void)installed;
}

QString VideoEditorTimelineLane::accessibleValue(const QUuid& clipID) const {
  const VideoEditorClip* c = clip(clipID);
  if (!c) return {};
  const QString kind = c->kind == VideoEditorMediaKind::audio ? text("AUDIO") : text("VIDEO");
  // Measures the clip's stored time map, so unlike durationLabel it does not follow the draft of a
  // trim in progress.
  return text("%1, %2").arg(kind, MediaTimelineRuler::timeLabel(timelineLength(c->timeMap), RoundingRule::towardZero));
}

void VideoEditorTimelineLane::selectClip(const QUuid& clipID) {
  if (callbacks_.onSelect) callbacks_.onSelect(clipID);
}

void VideoEditorTimelineLane::nudge(const QUuid& clipID, int step) {
  if (!clip(clipID)) return;
  // Selecting only when needed keeps a multiple selection intact when one of its clips is nudged.
  if (!contents_.selectedClipIDs.contains(clipID)) selectClip(clipID);
  if (callbacks_.onNudge) callbacks_.onNudge(clipID, step);
}

void VideoEditorTimelineLane::adjustTrim(const QUuid& clipID, VideoEditorTrimEdge edge, int direction) {
  const VideoEditorClip* c = clip(clipID);
  if (!c) return;
  const double d = direction * contents_.frameStep;
  const bool leading = edge == VideoEditorTrimEdge::leading;
  // Worked out before selectClip, whose callback may lead to setContents and leave `c` dangling.
  // At a frame step of 1/30, a trimStart of 2.0 and direction 1 give about 2.033.
  const double value = (leading ? c->trimStart : c->trimEnd) + d;
  // Copied because the caller's reference may point into data that the selection callback
  // replaces.
  const QUuid id = clipID;
  selectClip(id);
  auto& send = leading ? callbacks_.onTrimStart : callbacks_.onTrimEnd;
  if (send) send(value, id);
  // Ends the gesture at once, so each step is a complete trim and not a draft left open.
  if (callbacks_.onTrimEnded) callbacks_.onTrimEnded();
}

void VideoEditorTimelineLane::toggleMute(const QUuid& clipID) {
  if (!clip(clipID)) return;
  selectClip(clipID);
  if (callbacks_.onToggleMute) callbacks_.onToggleMute(clipID);
}

std::vector<VideoEditorTimelineDiamond> VideoEditorTimelineLane::keyframeDiamonds(const QUuid& clipID) const {
  const VideoEditorClip* c = clip(clipID);
  if (!c || !contents_.selectedClipIDs.contains(clipID)) return {};
  // The block's present width is passed in, so the diamonds follow the zoom and a trim in
  // progress.
  return timelineKeyframeDiamonds(*c, blockRect(clipID).width(), contents_.audioMode);
}

QRectF VideoEditorTimelineLane::muteButtonRect(const QUuid& clipID) const {
  const QRectF block = blockRect(clipID);
  // A clip that is not laid out has an empty block, and the button's rectangle is then empty too.
  return block.isEmpty() ? QRectF() : clipLevelControl(clipID, block).button;
}

void VideoEditorTimelineLane::removeClip(const QUuid& clipID) {
  if (callbacks_.onRemove) callbacks_.onRemove(clipID);
}

}  // namespace Orvanta
