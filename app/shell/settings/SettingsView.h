#pragma once
// The settings window's content: a search bar over three tabs (General with
// App, Layout and Thermal; Modules with the built-in page; About with the
// About page and the documentation list). It takes the model's settings
// requests when it is shown and whenever one arrives, and shows the two
// confirmations, the data-sources sheet and a module's getting-started help
// as its state asks for them.
//
// Owner: the settings scene's window. Thread: main thread only.
#include <QPointer>
#include <QWidget>

#include <functional>

#include "app/common/DesktopModule.h"

class QLineEdit;
class QMessageBox;
class QStackedWidget;
class QTabWidget;
class QVBoxLayout;

namespace Orvanta {

class AppModel;
class AppScenes;
class ModulesSettingsPage;
class SegmentedPicker;
class SettingsViewState;
class UsageAnalytics;

struct SettingsViewServices {
  UsageAnalytics* usage = nullptr;               // the usage-report section; none without it
  std::function<void(DesktopModule)> openDocumentation;  // a module's document window
};

class SettingsView : public QWidget {
  Q_OBJECT
 public:
  SettingsView(AppModel& model, SettingsViewServices services, QWidget* parent = nullptr);
  ~SettingsView() override;

  SettingsViewState& state() const { return *state_; }
  QTabWidget* tabs() const { return tabs_; }
  QLineEdit* searchField() const { return search_; }
  QWidget* searchResults() const { return results_; }
  ModulesSettingsPage* modulesPage() const { return modules_; }
  QWidget* dialog() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* generalTab();
  QWidget* modulesTab();
  QWidget* aboutTab();
  void refreshSearchResults();
  void presentDialogs();

  AppModel& model_;
  SettingsViewServices services_;
  SettingsViewState* state_;
  QLineEdit* search_ = nullptr;
  QWidget* results_ = nullptr;
  QVBoxLayout* resultRows_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  ModulesSettingsPage* modules_ = nullptr;
  QPointer<QWidget> dialog_;
  bool sized_ = false;
};

// Installs the settings scene's content and the documentation scene's into
// the application's scenes.
void installSettingsWindow(AppScenes& scenes, UsageAnalytics* usage);

}  // namespace Orvanta
