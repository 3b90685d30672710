#pragma once
// The garage sheet of one local driver: username and thumbnail, the
// section picker (chassis, assembly, parts), the chassis section (notice,
// top view or 3D preview, running gear), the assembly bay and the parts
// locker; "Restore default setup" and "Save & return to grid". Every
// control writes straight into the session; there is no cancel. After any
// change of the axles, wheel radius or wheelbase the wheelbase is fitted.
//
// Owner: the workspace (window-modal over it). Thread: main thread only.
#include <QDialog>
#include <QPointer>

#include <array>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace Orvanta {

class RallyAssemblyBay;
class RallyGaragePreview;
class RallyPartsLocker;
class RallyRunningGear;
class RallySegments;
class RallySession;
class RallyTopView;

namespace Rally {
struct RallySetup;
}

class RallyGarage : public QDialog {
  Q_OBJECT
 public:
  RallyGarage(RallySession& session, QWidget* parent = nullptr);

  int player() const { return player_; }
  // The setup being edited: the second driver's with player 1.
  const Rally::RallySetup& setup() const;
  void writeSetup(const Rally::RallySetup& setup);
  void restoreDefaultSetup();
  void saveAndReturn();
  // The sheet's height for a screen's visible height (none: no screen).
  static int heightFor(std::optional<int> visibleHeight);
  // Only a successful save closes the sheet.
  void reject() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refresh();
  void followHost();

  QPointer<RallySession> session_;
  int player_ = 0;
  QComboBox* vehicle_ = nullptr;
  QLineEdit* name_ = nullptr;
  QLabel* thumbnail_ = nullptr;
  QPushButton* removeThumbnail_ = nullptr;
  RallySegments* section_ = nullptr;
  std::array<QWidget*, 3> sections_{};
  QLabel* notice_ = nullptr;
  RallySegments* view_ = nullptr;
  QStackedWidget* picture_ = nullptr;
  RallyTopView* topView_ = nullptr;
  RallyGaragePreview* preview_ = nullptr;
  RallyRunningGear* gear_ = nullptr;
  RallyAssemblyBay* bay_ = nullptr;
  RallyPartsLocker* locker_ = nullptr;
  QPushButton* save_ = nullptr;
  bool refreshing_ = false;
};

}  // namespace Orvanta
