#pragma once
// The stacks of one display as lists of entry identifiers (a built-in
// kind's raw value, or "created:" and the upper-case UUID of a created
// module), and the edits a drag and drop makes to them. Built-in kinds keep
// their places in the layout; a created module keeps only its side and the
// built-in kind it stands before, so the stacks are merged here and the
// created modules' places written back from an edited arrangement.
// Pure; any thread. A result of none means the edit changes nothing.
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <map>
#include <optional>

#include "app/interfaces/created-modules/CreatedModule.h"
#include "app/common/DesktopModule.h"
#include "app/common/DesktopTypes.h"

namespace Orvanta {

// Each side's entries, first to last.
using DesktopArrangement = std::map<DesktopSide, QStringList>;

namespace DesktopModuleDrop {

// Where a dragged entry lands next to the entry under the pointer: the
// first and third insert before it, the others after it; the centre cases
// swap two neighbours.
enum class Position { above, below, centerAbove, centerBelow };

// The entries of `side`: each built-in kind in the given order, preceded
// by the visible created modules of that side anchored before it; then the
// created modules without an anchor in the list. Library order breaks ties.
QStringList arrangement(DesktopSide side, const DesktopModuleOrder& builtInModules,
                        const QList<CreatedModule>& createdModules);

// `dragged` moved before `target` in `side`'s stack, or to its end.
std::optional<DesktopArrangement> moving(const QString& dragged, const std::optional<QString>& target,
                                         DesktopSide side, const DesktopArrangement& arrangement);

// `dragged` dropped on `target` (none: the end of `side`'s stack). Refused
// for a drop on itself, for an entry not listed exactly once, and for a
// target that `side`'s stack does not list.
std::optional<DesktopArrangement> dropping(const QString& dragged, const std::optional<QString>& target,
                                           DesktopSide side, Position position,
                                           const DesktopArrangement& arrangement);

// The two entries exchanged in place, which may move each to the other
// stack; refused unless both are listed exactly once and differ.
std::optional<DesktopArrangement> swapping(const QString& first, const QString& second,
                                           const DesktopArrangement& arrangement);

bool areAdjacent(const QString& first, const QString& second, const DesktopArrangement& arrangement);

QStringList removingAll(const QString& entry, const QStringList& list);

// Every created module named in the stacks gets the side it stands on and
// the first built-in kind after it as its anchor; the placed modules lead
// the installed list in stack order. Visibility is not touched.
void applyCreatedPlacement(const DesktopArrangement& arrangement, ModuleCreatorDocument& document);

// Shows the module at the end of `side`'s stack; an unknown id changes
// nothing.
void showCreatedModule(const QUuid& id, DesktopSide side, ModuleCreatorDocument& document);

}  // namespace DesktopModuleDrop

// The position under a pointer `locationY` points below the top of a drop
// area `height` points high: bands of a quarter of the height, at most 24
// points, at the top and bottom, the rest split at the middle.
DesktopModuleDrop::Position arrangementDropPosition(double locationY, double height);

}  // namespace Orvanta
