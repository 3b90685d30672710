/*
 * Merges built-in kinds and created modules into one list per side, edits such lists, and writes
 * the outcome back to the created modules. arrangement() builds a side's list; moving(),
 * dropping() and swapping() leave their input alone and return an edited copy, or none when
 * refused. applyCreatedPlacement() turns list positions back into a side, an anchor and a library
 * order, from which arrangement() can rebuild the same sequence. arrangementDropPosition()
 * supplies the position that dropping() interprets.
 */
#include "app/kit/cards/DesktopModuleDrop.h"

#include <algorithm>

#include "app/model/ModuleMenu.h"

namespace Orvanta::DesktopModuleDrop {

namespace {

// A module that has no side yet counts as standing on the right.
DesktopSide sideOf(const CreatedModule& module) { return module.desktopSide.value_or(DesktopSide::right); }

// Counts across all sides, so an entry listed once on each of two sides gives 2 and is refused
// where exactly one is required.
qsizetype occurrences(const QString& entry, const DesktopArrangement& arrangement) {
  qsizetype count = 0;
  for (const auto& [side, list] : arrangement) count += list.count(entry);
  return count;
}

bool isCentre(Position position) { return position == Position::centerAbove || position == Position::centerBelow; }

bool insertsAfter(Position position) { return position == Position::below || position == Position::centerBelow; }

}  // namespace

// With built-in kinds A and B, a module m1 anchored before B and a module m2 without an anchor,
// the result is A, m1, B, m2.
QStringList arrangement(DesktopSide side, const DesktopModuleOrder& builtInModules,
                        const QList<CreatedModule>& createdModules) {
  // Pointers into createdModules, which is not changed while they are in use.
  QList<const CreatedModule*> taken;
  for (const auto& module : createdModules) {
    if (module.visible && sideOf(module) == side) taken.append(&module);
  }
  QStringList entries;
  for (auto kind : builtInModules) {
    for (const auto* module : taken) {
      if (module->desktopBefore == kind) entries.append(createdModuleIdentifier(module->id));
    }
    entries.append(rawValueString(kind));
  }
  for (const auto* module : taken) {
    // An anchor that is not in this side's list counts as none, so the module goes to the end
    // instead of vanishing.
    if (!module->desktopBefore || !builtInModules.contains(*module->desktopBefore)) {
      entries.append(createdModuleIdentifier(module->id));
    }
  }
  return entries;
}

// Unlike dropping(), this accepts an entry listed more than once: every copy is removed and a
// single one inserted.
std::optional<DesktopArrangement> moving(const QString& dragged, const std::optional<QString>& target,
                                         DesktopSide side, const DesktopArrangement& arrangement) {
  if (target == dragged) return std::nullopt;
  if (occurrences(dragged, arrangement) == 0) return std::nullopt;
  const auto destination = arrangement.find(side);
  const QStringList current = destination == arrangement.end() ? QStringList() : destination->second;
  if (target && !current.contains(*target)) return std::nullopt;
  auto moved = arrangement;
  for (auto& [key, list] : moved) list = removingAll(dragged, list);
  // Creates an empty list when the arrangement has no entry for this side.
  auto& list = moved[side];
  // The index is looked up after the removal: moving A before C in A, B, C leaves B, C, finds C at
  // 1 and gives B, A, C.
  list.insert(target ? list.indexOf(*target) : list.size(), dragged);
  return moved;
}

std::optional<DesktopArrangement> dropping(const QString& dragged, const std::optional<QString>& target,
                                           DesktopSide side, Position position,
                                           const DesktopArrangement& arrangement) {
  if (target == dragged) return std::nullopt;
  if (occurrences(dragged, arrangement) != 1) return std::nullopt;
  const auto destination = arrangement.find(side);
  const QStringList current = destination == arrangement.end() ? QStringList() : destination->second;
  if (target) {
    if (!current.contains(*target)) return std::nullopt;
    // A centre drop swaps just direct neighbours in one stack. For others it falls through to an
    // insertion, centerAbove before the target and centerBelow after it.
    if (isCentre(position) && areAdjacent(dragged, *target, arrangement)) return swapping(dragged, *target, arrangement);
  }
  auto dropped = arrangement;
  for (auto& [key, list] : dropped) list = removingAll(dragged, list);
  auto& list = dropped[side];
  qsizetype index = list.size();
  // Dropping A below B in A, B, C first leaves B, C; B is at 0, plus 1 gives index 1 and the
  // result B, A, C. The target is still listed, as it was found above and differs from the dragged
  // entry.
  if (target) index = list.indexOf(*target) + (insertsAfter(position) ? 1 : 0);
  list.insert(index, dragged);
  return dropped;
}

std::optional<DesktopArrangement> swapping(const QString& first, const QString& second,
                                           const DesktopArrangement& arrangement) {
  if (first == second) return std::nullopt;
  if (occurrences(first, arrangement) != 1 || occurrences(second, arrangement) != 1) return std::nullopt;
  auto swapped = arrangement;
  for (auto& [side, list] : swapped) {
    for (auto& entry : list) {
      if (entry == first) {
        entry = second;
      } else if (entry == second) {
        entry = first;
      }
    }
  }
  return swapped;
}

// Neighbours must be in the same list, in either order; the end of one side does not touch the
// start of the other.
bool areAdjacent(const QString& first, const QString& second, const DesktopArrangement& arrangement) {
  for (const auto& [side, list] : arrangement) {
    for (qsizetype index = 0; index + 1 < list.size(); ++index) {
      if ((list[index] == first && list[index + 1] == second) || (list[index] == second && list[index + 1] == first)) {
        return true;
      }
    }
  }
  return false;
}

QStringList removingAll(const QString& entry, const QStringList& list) {
  QStringList kept;
  for (const auto& item : list) {
    if (item != entry) kept.append(item);
  }
  return kept;
}

// For a stack of A, m1, m2, B, both modules get B as anchor, and their order in the installed list
// keeps m1 ahead of m2.
void applyCreatedPlacement(const DesktopArrangement& arrangement, ModuleCreatorDocument& document) {
  QList<CreatedModule> collected;
  QList<QUuid> collectedIDs;
  // Left is read first, so a module listed on both sides stays on the left.
  for (auto side : {DesktopSide::left, DesktopSide::right}) {
    const auto found = arrangement.find(side);
    if (found == arrangement.end()) continue;
    const QStringList& list = found->second;
    for (qsizetype index = 0; index < list.size(); ++index) {
      const auto module = std::find_if(document.installed.cbegin(), document.installed.cend(), [&](const auto& m) {
        return createdModuleIdentifier(m.id) == list[index];
      });
      // A module listed twice is placed once, where it first stands: the
      // library never holds one module twice.
      if (module == document.installed.cend() || collectedIDs.contains(module->id)) continue;
      CreatedModule placed = *module;
      placed.desktopSide = side;
      placed.desktopBefore = std::nullopt;
      // Steps over created modules to the next built-in kind. If none follows, the anchor stays
      // empty, which means the end of the stack.
      for (qsizetype after = index + 1; after < list.size(); ++after) {
        if (const auto kind = fromRawValue<DesktopModule>(list[after])) {
          placed.desktopBefore = kind;
          break;
        }
      }
      collected.append(placed);
      collectedIDs.append(placed.id);
    }
  }
  // Modules that the stacks do not name, such as hidden ones, follow unchanged in their old order,
  // so none is lost.
  for (const auto& module : document.installed) {
    if (!collectedIDs.contains(module.id)) collected.append(module);
  }
  // Replaced at the very end, because the lookups above still read the old list.
  document.installed = std::move(collected);
}

void showCreatedModule(const QUuid& id, DesktopSide side, ModuleCreatorDocument& document) {
  for (auto& module : document.installed) {
    if (module.id != id) continue;
    module.visible = true;
    module.desktopSide = side;
    module.desktopBefore = std::nullopt;
    return;
  }
}

}  // namespace Orvanta::DesktopModuleDrop

namespace Orvanta {

// At a height of 200 the bands are min(50, 24) = 24 high: up to 24 is above, 25 is centerAbove,
// 100 is centerBelow and 176 is below. At a height of 40 they shrink to 10, which leaves room for
// the centre.
DesktopModuleDrop::Position arrangementDropPosition(double locationY, double height) {
  using Position = DesktopModuleDrop::Position;
  const double edge = std::min(height * 0.25, 24.0);
  if (locationY <= edge) return Position::above;
  if (locationY >= height - edge) return Position::below;
  return locationY < height * 0.5 ? Position::centerAbove : Position::centerBelow;
}

}  // namespace Orvanta
