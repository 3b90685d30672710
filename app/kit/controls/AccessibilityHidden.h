#pragma once
// A part of a control that says nothing of its own to assistive technology
// (a bar beside its percentage, texts a parent's value already reads out):
// reported invisible, with no children.
//
// Owner: none; a property of the widget. Thread: main.

class QWidget;

namespace Orvanta {

void hideFromAccessibility(QWidget& widget);
bool isHiddenFromAccessibility(const QWidget& widget);

}  // namespace Orvanta
