#pragma once
// Every clock setting the user can change, as rows of a form: style, face
// (analog only), typeface, weight, hour format (digital only), the one to
// four world-clock zones with add and remove, the converter switch, and two
// help texts. It keeps no state: every change goes straight to the model,
// and the rows are rebuilt when the settings they show change.
// Owner: its parent (the "Edit clocks" popover or the settings window).
// Thread: main thread only.
#include <QWidget>

class QFormLayout;

namespace Orvanta {

class AppModel;

class ClockSettingsControls : public QWidget {
  Q_OBJECT
 public:
  explicit ClockSettingsControls(AppModel& model, QWidget* parent = nullptr);

  // The rows' labels in order, for the ones with a label.
  QStringList rowLabels() const;

 private:
  void scheduleRebuild();
  void rebuild();

  AppModel& model_;
  QFormLayout* form_;
  bool rebuildPending_ = false;
};

}  // namespace Orvanta
