#pragma once
// The state and actions behind the store window: the last accepted
// catalogue, one busy flag, one error line and one notice line, and the
// public creator name being edited. Every action but the refresh shares one
// frame: nothing while busy; at the start busy on and error and notice
// cleared; a failure clears the notice and puts its text in `error`; the
// account actions then reload the catalogue when no error was left.
//
// Owner: the store window (or a test). Thread: main thread only; requests
// run on the network session and are awaited; coroutines hold a QPointer and
// check it after every co_await. Requests still running when the model goes
// are stopped and their results dropped.
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>
#include <stop_token>

#include <qcoro/qcorotask.h>

#include "app/assistant/hosted/TessarineBillingClient.h"
#include "app/created-modules/store/ModuleStoreRecords.h"

namespace Orvanta {

class ModuleCreatorModel;

class ModuleStoreModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  Q_PROPERTY(QString publicName READ publicName WRITE setPublicName NOTIFY publicNameChanged)

 public:
  explicit ModuleStoreModel(TessarineBillingClient client, std::optional<ModuleStoreCatalog> catalog = std::nullopt,
                            QObject* parent = nullptr);
  ~ModuleStoreModel() override;

  const std::optional<ModuleStoreCatalog>& catalog() const { return catalog_; }
  bool busy() const { return busy_; }
  const std::optional<QString>& error() const { return error_; }
  const std::optional<QString>& notice() const { return notice_; }
  const QString& publicName() const { return publicName_; }
  const TessarineBillingClient& client() const { return client_; }
  bool isSignedIn() const { return catalog_ && catalog_->signedIn; }

  void setError(std::optional<QString> error);
  void setNotice(std::optional<QString> notice);
  void setPublicName(QString name);

  // Loads and checks the catalogue; keeps the notice of the action that
  // asked for it.
  QCoro::Task<void> refresh();
  // Without a code asks for one by e-mail; with one signs in (then the
  // catalogue reloads). Both are sent as given: the fields normalise them.
  QCoro::Task<void> signIn(QString email, std::optional<QString> code);
  QCoro::Task<void> signOut();
  QCoro::Task<void> savePublicName();
  // Installs or updates the listing's module in the library.
  QCoro::Task<void> install(ModuleStoreListing listing, ModuleCreatorModel& library);
  // Opens the listing's recipe as the creator's draft and asks for Module
  // Creator mode.
  QCoro::Task<void> edit(ModuleStoreListing listing, ModuleCreatorModel& library);
  // Publishes `recipe` (the creator's draft) as the listing's next revision
  // once it is valid, of version 1 or 2, still the draft and locally checked
  // on this build.
  QCoro::Task<void> publishUpdate(ModuleStoreListing listing, ModuleRecipe recipe, QString notes,
                                  ModuleCreatorModel& library);

 Q_SIGNALS:
  // Every assignment of the catalogue, equal or not.
  void catalogChanged();
  void busyChanged();
  void errorChanged();
  void noticeChanged();
  void publicNameChanged();

 private:
  // The frame's start: false (and nothing changed) while busy.
  bool beginAction();
  // The frame's end, with the failure's text when there was one.
  void endAction(const std::optional<QString>& failure);
  void setBusy(bool busy);
  void setCatalog(ModuleStoreCatalog catalog);
  // An action that sends one request with an acknowledgment reply, sets
  // `notice` on success and reloads the catalogue when asked.
  QCoro::Task<void> acknowledgedAction(ModuleStoreRequest request, std::optional<QString> notice, bool refreshes);
  QCoro::Task<std::optional<QString>> publishSteps(ModuleStoreListing listing, ModuleRecipe recipe, QString notes,
                                                   QPointer<ModuleCreatorModel> library);

  TessarineBillingClient client_;
  std::optional<ModuleStoreCatalog> catalog_;
  bool busy_ = false;
  std::optional<QString> error_;
  std::optional<QString> notice_;
  QString publicName_;
  std::stop_source stop_;
};

}  // namespace Orvanta
