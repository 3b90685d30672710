#pragma once
// The module creator's panel inside AI Chat's Module Creator mode: the
// introduction, the recovery banner, "What can I create?", the local examples, the clear-project
// button and the effort picker, the creator's error and notice, the draft's
// preview with its local check, diagnostic, repair and install, and the
// installed modules with their management. The panel holds no module data:
// each control starts one creator operation in a task of its own and the
// rows follow the creator's observable state.
// Owner: the chat's module view. Thread: main thread only.
#include <QPointer>
#include <QFont>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/kit/hover/ControlHover.h"

class QComboBox;
class QLabel;
class QMenu;
class QMessageBox;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace Orvanta {

class AppModel;
class DesktopModuleTitle;
class ModuleCreatorCapabilitiesView;
class ModuleCreatorDisclosure;
class ModuleCreatorModel;
class ModuleRecipeView;

// A menu in the desktop's plain hover look: its title alone, no panel or
// arrow; a click opens the menu under it.
class ModuleCreatorMenuButton final : public HoverButton {
  Q_OBJECT
 public:
  explicit ModuleCreatorMenuButton(QString title, QWidget* parent = nullptr);
  QMenu* menu() const { return menu_; }
  void setMenu(QMenu* menu) { menu_ = menu; }

 private:
  QMenu* menu_ = nullptr;
};

class ModuleCreatorDraftView : public QWidget {
  Q_OBJECT
 public:
  static QString installedNotice();

  ModuleCreatorDraftView(AppModel& app, ModuleCreatorModel& creator, QWidget* parent = nullptr);

  // The rows and controls, for the chat's layout and for tests.
  QWidget* introduction() const { return introduction_; }
  QWidget* recoveryBanner() const { return banner_; }
  HoverButton* continueButton() const { return continue_; }
  ModuleCreatorCapabilitiesView* capabilities() const { return capabilities_; }
  HoverButton* clearButton() const { return clear_; }
  // The "Local examples" menu: each entry loads a built-in recipe as the
  // draft without asking the assistant; the later ones then set a notice.
  struct LocalExample {
    const char* title;
    std::function<QCoro::Task<void>(ModuleCreatorModel&)> load;
    bool notice;
  };
  static const std::vector<LocalExample>& localExamples();
  ModuleCreatorMenuButton* localExamplesButton() const { return examples_; }
  QComboBox* effortPicker() const { return effort_; }
  QLabel* errorLabel() const { return error_; }
  QLabel* noticeLabel() const { return notice_; }
  QWidget* draftSection() const { return draftSection_; }
  ModuleRecipeView* draftPreview() const { return preview_; }
  QPushButton* testButton() const { return test_; }
  QWidget* checksPassed() const { return passed_; }
  ModuleCreatorDisclosure* diagnostic() const { return diagnostic_; }
  QPushButton* repairButton() const { return repair_; }
  QPushButton* installButton() const { return install_; }
  QWidget* installedSection() const { return installedSection_; }
  // The "Manage" menu of an installed module, as it is built now.
  QMenu* manageMenu(const QUuid& id) const;

  // Clear project: asks first.
  void requestClearProject();
  QMessageBox* clearConfirmation() const { return clearConfirmation_; }
  // Remove: the module waits in `removeID` until the question is answered.
  void requestRemove(const QUuid& id);
  const std::optional<QUuid>& removeID() const { return removeID_; }
  QMessageBox* removeConfirmation() const { return removeConfirmation_; }

  void installDraft();

 private:
  // Which ink a recorded text takes at each new appearance; own: its own.
  enum class TextInk { own, primary, secondary };
  struct StyledText {
    QPointer<QWidget> widget;
    double points;
    QFont::Weight weight;
    TextInk ink;
  };
  // Sizes `widget` at `points` of the text size (and inks it) now and at
  // each change of the appearance or text size.
  void styled(QWidget& widget, double points, TextInk ink = TextInk::own, QFont::Weight weight = QFont::Normal);
  QLabel* styledText(const QString& text, double points, TextInk ink, QWidget* parent, bool selectable = false,
                     QFont::Weight weight = QFont::Normal);
  void applyStyle(const StyledText& styled) const;
  void drawPassedSymbol();
  // A new appearance, text size or theme colour, taken in place: a draft in
  // play, an open confirmation and an opened group stay.
  void restyle();
  void takeControlsLook();
  void refresh();
  void rebuildDraft();
  void rebuildInstalled();
  QFont scaledFont(double points, QFont::Weight weight = QFont::Normal) const;
  QColor ink() const;
  QColor secondaryInk() const;

  AppModel& app_;
  ModuleCreatorModel& creator_;
  QVBoxLayout* layout_;
  QWidget* introduction_;
  QWidget* banner_;
  HoverButton* continue_;
  ModuleCreatorCapabilitiesView* capabilities_;
  ModuleCreatorMenuButton* examples_;
  HoverButton* clear_;
  QComboBox* effort_;
  QLabel* error_;
  QLabel* notice_;
  QWidget* draftSection_;
  DesktopModuleTitle* draftTitle_ = nullptr;
  QVBoxLayout* draftTitleSlot_;
  ModuleRecipeView* preview_ = nullptr;
  QVBoxLayout* previewSlot_;
  QPushButton* test_;
  QWidget* passed_;
  QLabel* passedSymbol_;
  ModuleCreatorDisclosure* diagnostic_;
  QLabel* diagnosticSummary_;
  QPushButton* repair_;
  QPushButton* install_;
  QWidget* installedSection_;
  QVBoxLayout* installedRows_;
  QList<QWidget*> manageButtons_;
  // What the installed rows show now.
  struct InstalledRow {
    QUuid id;
    QString name;
    bool visible = true;
    bool hasPrevious = false;
    friend bool operator==(const InstalledRow&, const InstalledRow&) = default;
  };
  QList<InstalledRow> shownInstalled_;
  QMessageBox* clearConfirmation_ = nullptr;
  QMessageBox* removeConfirmation_ = nullptr;
  std::optional<QUuid> removeID_;
  std::vector<StyledText> styledTexts_;
};

}  // namespace Orvanta
