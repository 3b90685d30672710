/*
 * Runs the store's account, install, edit and publish steps as coroutines that update the
 * observable state around each network or library call. An action claims the busy flag, awaits its
 * requests and reports the outcome through the error and notice lines. Account actions and
 * publishing may then reload the catalogue as a second, separate busy period; installing and
 * editing do not. The requests share one stop source, so destroying the model asks those still
 * running to stop.
 */
#include "app/created-modules/store/ModuleStoreModel.h"

#include "app/created-modules/creator/ModuleCreatorModel.h"
#include "app/created-modules/creator/ModuleRecipeValidation.h"
#include "app/created-modules/store/ModuleStoreRequests.h"

namespace Orvanta {

namespace {

const QString libraryUnavailableText = QStringLiteral("The module library is busy or unavailable.");
const QString draftUnavailableText = QStringLiteral("The draft changed or is unavailable. Try again when it is ready.");

// Compares these four fields and nothing else, so a difference elsewhere in the recipe does not
// count as a changed draft.
bool sameDraft(const ModuleRecipe& draft, const ModuleRecipe& recipe) {
  return draft.schemaVersion == recipe.schemaVersion && draft.name == recipe.name && draft.summary == recipe.summary &&
         draft.components == recipe.components;
}

}  // namespace

ModuleStoreModel::ModuleStoreModel(TessarineBillingClient client, std::optional<ModuleStoreCatalog> catalog,
                                   QObject* parent)
    : QObject(parent), client_(std::move(client)), catalog_(std::move(catalog)) {
  // Sets the field directly, since nothing can be connected to the signal during construction. A
  // catalogue without a public name gives an empty text.
  if (catalog_) publicName_ = catalog_->publicName.value_or(QString());
}

// Asks for a stop but does not wait for it. A suspended coroutine can resume after the model is
// gone, so it must test its QPointer before touching a member.
ModuleStoreModel::~ModuleStoreModel() { stop_.request_stop(); }

void ModuleStoreModel::setBusy(bool busy) {
  if (busy_ == busy) return;
  busy_ = busy;
  Q_EMIT busyChanged();
}

void ModuleStoreModel::setError(std::optional<QString> error) {
  if (error_ == error) return;
  error_ = std::move(error);
  Q_EMIT errorChanged();
}

void ModuleStoreModel::setNotice(std::optional<QString> notice) {
  if (notice_ == notice) return;
  notice_ = std::move(notice);
  Q_EMIT noticeChanged();
}

void ModuleStoreModel::setPublicName(QString name) {
  // Returning early on an equal value also keeps a two-way binding on this property from looping.
  if (publicName_ == name) return;
  publicName_ = std::move(name);
  Q_EMIT publicNameChanged();
}

void ModuleStoreModel::setCatalog(ModuleStoreCatalog catalog) {
  catalog_ = std::move(catalog);
  Q_EMIT catalogChanged();
}

bool ModuleStoreModel::beginAction() {
  // No suspension lies between this test and setting the flag, so two actions on the main thread
  // cannot both get through.
  if (busy_) return false;
  setBusy(true);
  setError(std::nullopt);
  setNotice(std::nullopt);
  return true;
}

void ModuleStoreModel::endAction(const std::optional<QString>& failure) {
  if (failure) {
    // A progress text such as "Checking locally…" can still be standing here and would contradict
    // the error.
    setNotice(std::nullopt);
    setError(*failure);
  }
  // Busy drops last, so a listener to busyChanged already reads the final error and notice.
  setBusy(false);
}

QCoro::Task<void> ModuleStoreModel::refresh() {
  if (busy_) co_return;
  QPointer<ModuleStoreModel> self(this);
  // beginAction is not used here because it would clear the notice: "Signed in." has to outlive
  // the reload that follows it.
  setBusy(true);
  setError(std::nullopt);
  auto requesting = requestModuleStoreCatalog(client_, stop_.get_token());
  auto catalog = co_await std::move(requesting);
  if (!self) co_return;
  // A catalogue that decodes but breaks the acceptance rules ends like a failed request. The
  // previous catalogue and public name stay in place either way.
  if (!catalog || !isAcceptableCatalog(*catalog)) {
    setError(catalog ? QStringLiteral("Invalid module catalog.") : message(catalog.error()));
    setBusy(false);
    co_return;
  }
  // Taken out before the catalogue is moved from. The name then replaces whatever was being
  // edited, and is empty when the account has none.
  const QString name = catalog->publicName.value_or(QString());
  setCatalog(std::move(*catalog));
  setPublicName(name);
  setBusy(false);
}

QCoro::Task<void> ModuleStoreModel::acknowledgedAction(ModuleStoreRequest request, std::optional<QString> notice,
                                                       bool refreshes) {
  if (!beginAction()) co_return;
  QPointer<ModuleStoreModel> self(this);
  auto requesting = requestModuleStoreAcknowledgment(client_, std::move(request), stop_.get_token());
  auto acknowledged = co_await std::move(requesting);
  if (!self) co_return;
  if (acknowledged && notice) setNotice(*notice);
  endAction(acknowledged ? std::nullopt : std::optional(message(acknowledged.error())));
  // Skipping the reload after a failure keeps the message visible, because refresh starts by
  // clearing the error. The reload must also come after endAction, since refresh returns at once
  // while busy.
  if (!refreshes || error_) co_return;
  auto refreshing = refresh();
  co_await std::move(refreshing);
}

QCoro::Task<void> ModuleStoreModel::signIn(QString email, std::optional<QString> code) {
  auto request = ModuleStoreRequest::of(code ? ModuleStoreAction::signIn : ModuleStoreAction::sendCode);
  request.email = std::move(email);
  // Copied rather than moved, because the presence of the code still decides the notice and the
  // reload below.
  request.code = code;
  const auto notice = code ? QStringLiteral("Signed in.") : QStringLiteral("Check your email for a sign-in code.");
  auto acting = acknowledgedAction(std::move(request), notice, code.has_value());
  co_await std::move(acting);
}

// Gives no success notice. The reload is what changes isSignedIn, which reads the flag in the
// catalogue.
QCoro::Task<void> ModuleStoreModel::signOut() {
  auto request = ModuleStoreRequest::of(ModuleStoreAction::signOut);
  auto acting = acknowledgedAction(std::move(request), std::nullopt, true);
  co_await std::move(acting);
}

QCoro::Task<void> ModuleStoreModel::savePublicName() {
  auto request = ModuleStoreRequest::of(ModuleStoreAction::profile);
  request.publicName = publicName_;
  auto acting = acknowledgedAction(std::move(request), QStringLiteral("Public name saved. Your email remains private."),
                                   true);
  co_await std::move(acting);
}

QCoro::Task<void> ModuleStoreModel::install(ModuleStoreListing listing, ModuleCreatorModel& library) {
  if (!beginAction()) co_return;
  QPointer<ModuleStoreModel> self(this);
  // The library can be destroyed during an await, so after the first one it is reached through
  // this pointer and not through the reference.
  QPointer<ModuleCreatorModel> creator(&library);
  auto downloading = requestListingDownload(client_, listing, QStringLiteral("The listing changed. Refresh before installing."),
                                            stop_.get_token());
  auto download = co_await std::move(downloading);
  if (!self) co_return;
  if (!download) {
    endAction(message(download.error()));
    co_return;
  }
  if (!creator) {
    endAction(libraryUnavailableText);
    co_return;
  }
  auto installing = creator->installStoreDownload(std::move(*download));
  auto installed = co_await std::move(installing);
  if (!self) co_return;
  if (!installed) {
    endAction(installed.error().message);
    co_return;
  }
  // Set before endAction, which leaves the notice alone when there is no failure.
  setNotice(QStringLiteral("Installed. Start the module from your desktop."));
  endAction(std::nullopt);
}

QCoro::Task<void> ModuleStoreModel::edit(ModuleStoreListing listing, ModuleCreatorModel& library) {
  if (!beginAction()) co_return;
  QPointer<ModuleStoreModel> self(this);
  QPointer<ModuleCreatorModel> creator(&library);
  // Tested before the download, so an unavailable library costs no request.
  if (!library.isAvailable()) {
    endAction(libraryUnavailableText);
    co_return;
  }
  auto downloading = requestListingDownload(client_, listing, QStringLiteral("The listing changed. Refresh before editing."),
                                            stop_.get_token());
  auto download = co_await std::move(downloading);
  if (!self) co_return;
  if (!download) {
    endAction(message(download.error()));
    co_return;
  }
  // Decoding accepts any whole number, so a revision of 0 or below gets this far and is refused
  // before its recipe is parsed.
  if (download->revision < 1) {
    endAction(QStringLiteral("Invalid module revision."));
    co_return;
  }
  if (!creator) {
    endAction(libraryUnavailableText);
    co_return;
  }
  auto recipe = parseModuleRecipe(download->recipe.toUtf8(), creator->recipeChecks());
  if (!recipe) {
    endAction(message(recipe.error()));
    co_return;
  }
  auto opening = creator->loadRecipeIntoDraft(std::move(*recipe));
  co_await std::move(opening);
  if (!self) co_return;
  if (!creator) {
    endAction(libraryUnavailableText);
    co_return;
  }
  // The outcome of loading the draft is read from the creator's own error line; an absent or empty
  // text counts as success.
  if (creator->error() && !creator->error()->isEmpty()) {
    endAction(*creator->error());
    co_return;
  }
  creator->requestCreatorMode();
  setNotice(QStringLiteral("Draft ready. Open AI Chat to enter Module Creator and refine it."));
  endAction(std::nullopt);
}

// Returns the failure text, or nothing on success. Nothing is also returned when the model has
// gone, so the caller must test its own pointer before reading the result as success. The busy
// flag belongs to the caller throughout.
QCoro::Task<std::optional<QString>> ModuleStoreModel::publishSteps(ModuleStoreListing listing, ModuleRecipe recipe,
                                                                   QString notes, QPointer<ModuleCreatorModel> library) {
  // With the library gone the recipe is validated against default checks; the missing library
  // itself is reported further down.
  if (auto valid = validate(recipe, library ? library->recipeChecks() : ModuleRecipeSectionChecks{}); !valid) {
    co_return valid.error().message;
  }
  // A version 2 recipe passes and a version 3 recipe stops here, before any local check or
  // request.
  if (recipe.schemaVersion > 2) {
    co_return QStringLiteral("Recipes v3–4 work locally, but Store publication currently supports versions 1–2 only. "
                             "Your draft is preserved.");
  }
  if (!library || !library->isAvailable()) co_return draftUnavailableText;
  const auto& draft = library->document().draft;
  // The recipe was handed over earlier, so the draft may have moved on: one renamed since then no
  // longer matches and is refused.
  if (!draft || !sameDraft(*draft, recipe)) co_return draftUnavailableText;
  QPointer<ModuleStoreModel> self(this);
  // A draft that has already passed skips the run and its progress notice.
  if (!library->draftPassedLocalChecks()) {
    setNotice(QStringLiteral("Checking locally…"));
    auto checking = library->checkDraftLocally();
    co_await std::move(checking);
    if (!self) co_return std::nullopt;
    if (!library) co_return draftUnavailableText;
  }
  const auto& report = library->localTest();
  // The report is asked about the recipe being published, not merely whether some check passed.
  // This must happen before the recipe is moved into the request.
  if (!report || !report->hasPassed(recipe)) {
    co_return QStringLiteral("The local check must pass before publication. Your draft is preserved.");
  }
  setNotice(QStringLiteral("Validating and publishing…"));
  auto request = ModuleStoreRequest::of(ModuleStoreAction::publish);
  request.listingID = listing.id;
  // The revision of the listing as the caller held it, not one read again here.
  request.expectedRevision = listing.revision;
  request.recipe = std::move(recipe);
  request.notes = std::move(notes);
  // Both values are copied out of the report before the next await, because the report belongs to
  // the library and may change or vanish during it.
  request.locallyTestedRecipe = report->recipe;
  request.testHostBuild = report->hostBuild;
  auto requesting = requestModuleStoreAcknowledgment(client_, std::move(request), stop_.get_token());
  auto published = co_await std::move(requesting);
  if (!self) co_return std::nullopt;
  if (!published) co_return message(published.error());
  setNotice(QStringLiteral("Update published. Existing owners can choose when to install it."));
  co_return std::nullopt;
}

QCoro::Task<void> ModuleStoreModel::publishUpdate(ModuleStoreListing listing, ModuleRecipe recipe, QString notes,
                                                  ModuleCreatorModel& library) {
  if (!beginAction()) co_return;
  QPointer<ModuleStoreModel> self(this);
  auto steps = publishSteps(std::move(listing), std::move(recipe), std::move(notes), QPointer(&library));
  auto failure = co_await std::move(steps);
  if (!self) co_return;
  // Ends the first busy period whatever the steps returned, and frees the flag that the reload
  // below needs.
  endAction(failure);
  if (error_) co_return;
  auto refreshing = refresh();
  co_await std::move(refreshing);
}

}  // namespace Orvanta
