#pragma once
// A part of a view that says nothing of its own to assistive technology (a
// bar beside its percentage, texts a parent's value already reads out, the
// usage probe behind a module): reported invisible, with no children. Here,
// below the kit, so that the probes wear it too; the kit's controls take it
// through app/kit/controls/AccessibilityHidden.h.
//
// Owner: none; a property of the widget. Thread: main.

class QWidget;

namespace Orvanta {

void hideFromAccessibility(QWidget& widget);
// The same for a widget still in its constructor, which nothing can have
// asked for its interface yet: no interface is made for it until asked.
void hideNewWidgetFromAccessibility(QWidget& widget);
bool isHiddenFromAccessibility(const QWidget& widget);

}  // namespace Orvanta
