#pragma once
// Named accessibility actions for the atlas's hand-drawn views (the orbit
// view, the star chart), which have no child widgets for assistive tools to
// press: the tools list the names and call them. The widget's accessible
// name and description stay its label and hint.
//
// Main thread. The actions go with the widget.
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

namespace Orvanta {

struct AccessibleAction {
  QString name;
  std::function<void()> perform;
};

// Replaces the widget's actions. Call it before the widget's accessible
// texts are set, which may already make its interface.
void setAccessibleActions(QWidget* widget, std::vector<AccessibleAction> actions);

}  // namespace Orvanta
