#pragma once
// The store's window page: the header with its options and refresh, the
// creation row, the market and installed lists, the error and notice lines,
// the account sheet with the sign-in controls, and the removal and
// install-update confirmations. Every text from a listing, creator or
// server is shown as plain text.
//
// Owner: its parent widget (the settings window's Modules tab, which makes
// it when first shown). The store model is the view's own, made on a new
// hosted client. Thread: main thread only. The tasks its buttons start hold
// QPointers and outlive nothing they touch.
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/created-modules/store/ModuleStoreModel.h"

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace Orvanta {

class AppModel;
class ModuleCreatorModel;

class ModuleStoreView : public QWidget {
  Q_OBJECT
 public:
  // `library` is the application's created-module library; without one the
  // lists show nothing installed and every library action stays off.
  ModuleStoreView(AppModel& app, ModuleCreatorModel* library, std::unique_ptr<ModuleStoreModel> store,
                  QWidget* parent = nullptr);
  ~ModuleStoreView() override;

  ModuleStoreModel& store() const { return *store_; }
  const QString& selection() const { return selection_; }
  void select(const QString& selection);
  QDialog* accountSheet() const { return account_.data(); }
  // The creator tools and, over them, the publishing sheet of one listing.
  QDialog* toolsSheet() const { return tools_.data(); }
  QDialog* publishingSheet() const { return publishingSheet_.data(); }
  const std::optional<ModuleStoreListing>& publishing() const { return publishing_; }
  // The email and code fields' texts, shared by every place that shows them.
  const QString& email() const { return email_; }
  const QString& code() const { return code_; }

  // The button actions, as the view's controls call them.
  void createModule();
  void openAccount();
  void setShowsTools(bool shows);
  void beginPublishingUpdate(const ModuleStoreListing& listing);
  void cancelPublishing();
  void editInAIChat(const ModuleStoreListing& listing);
  void prepareRepair();
  void addOrUpdate(const ModuleStoreListing& listing);
  void askToRemove(const CreatedModule& module);
  void sendSignInCode();
  void submitSignInCode();
  void signOutOfStore();

  // A confirmation whose action loses something is destructive.
  enum class ConfirmationKind { plain, destructive };
  // Asks for a confirmation and answers later (true confirms), only while
  // this view lives.
  std::function<void(const QString& title, const QString& message, const QString& action, ConfirmationKind kind,
                     std::function<void(bool confirmed)> answered)>
      confirm;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void applyThemeTint();
  void rebuildLists();
  void rebuildStatus();
  void rebuildAccount();
  void rebuildTools();
  void rebuildPublishing();
  void rebuildSheets();
  void addSignInControls(QWidget* sheet, QVBoxLayout* column);
  // The creator's recovery notice and the last failed check's diagnostic.
  void addDiagnostics(QWidget* sheet, QVBoxLayout* column);
  void addRecoveryNotice(QWidget* notice, QVBoxLayout* stack, bool busy);
  void addModuleDiagnostic(QWidget* sheet, QVBoxLayout* column);
  // A collapsible group's header whose state lives in `open`.
  QToolButton* disclosure(QWidget* sheet, const char* name, const QString& title, bool* open);
  QWidget* listingRow(const ModuleStoreListing& listing, QWidget* parent);
  QWidget* installedRow(const CreatedModule& module);
  void fillInstalled(QVBoxLayout* column);

  AppModel& app_;
  QPointer<ModuleCreatorModel> library_;
  std::unique_ptr<ModuleStoreModel> store_;
  QString selection_ = QStringLiteral("discover");
  QString email_;
  QString code_;
  bool appeared_ = false;

  QToolButton* options_ = nullptr;
  QAbstractButton* refresh_ = nullptr;
  QAbstractButton* create_ = nullptr;
  QPushButton* market_ = nullptr;
  QPushButton* installed_ = nullptr;
  QWidget* list_ = nullptr;
  QLabel* error_ = nullptr;
  QLabel* notice_ = nullptr;
  QPointer<QDialog> account_;
  bool showsTools_ = false;
  QPointer<QDialog> tools_;
  // The scrolled part of the tools sheet, under its fixed header.
  QWidget* toolsContent_ = nullptr;
  bool troubleshootingOpen_ = false;
  bool diagnosticOpen_ = false;
  std::optional<ModuleStoreListing> publishing_;
  QString releaseNotes_;
  QPointer<QDialog> publishingSheet_;
};

}  // namespace Orvanta
