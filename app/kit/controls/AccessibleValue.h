#pragma once
// A text a control reads out as its accessibility value ("On", "Selected",
// "40%"), where Qt's own interfaces give buttons none and sliders only their
// number. The control keeps its role, checked state and press action.
//
// Owner: none; the text is a property of the widget.
// Thread: main.
#include <QString>

#include <functional>

class QWidget;

namespace Orvanta {

// Set before the control is first shown, then whenever the value changes;
// assistive technology is told of each change.
void setAccessibleValue(QWidget& widget, const QString& value);
QString accessibleValue(const QWidget& widget);
// Marks a control as one that reads out a value, where it is made: one that
// gets a value through setAccessibleValue is marked by it; one whose value
// comes through an interface of its own, or later, is marked here. A marked
// control reading out no value is a fault the view walk reports.
void markGivesAccessibleValue(QWidget& widget);
bool givesAccessibleValue(const QWidget& widget);
// Installs the interface factory behind setAccessibleValue now; a control
// with an interface of its own that reads accessibleValue installs its
// factory after this one, so that its own is asked first.
void installAccessibleValueFactory();

// Gives a control with a value the increase and decrease actions of an
// adjustable one: `adjust` is called with +1 or -1. Set once, before the
// first value.
void setAccessibleAdjustment(QWidget& widget, std::function<void(int step)> adjust);

}  // namespace Orvanta
