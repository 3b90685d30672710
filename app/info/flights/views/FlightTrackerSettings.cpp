/*
 * Builds the flight tracker's settings group as one widget tree and wires it with lambdas. The
 * flight number and the interval go straight into the model, whose change signals bring them back
 * to the controls; the key text and the last message live in the caller's state, so a rebuilt
 * group starts from them. Saving and removing the key run as coroutines over the key store and
 * share one pending request, from which the buttons' texts and enabled states are derived. After
 * the keyring answers, a coroutine checks that the model and the group still exist before it
 * touches them.
 */
#include "app/info/flights/views/FlightTrackerSettings.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

#include "app/info/flights/AviationstackFlightTracker.h"
#include "app/info/flights/FlightRefreshInterval.h"
#include "app/info/flights/views/FlightCard.h"
#include "app/model/AppModel.h"
#include "app/kit/controls/ScrollPanelSliders.h"
#include "app/kit/hover/LinkButton.h"
#include "app/kit/controls/AccessibilityHidden.h"
#include "app/kit/symbols/PaletteSymbols.h"
#include "app/kit/windows/RelativeTextSize.h"

namespace Orvanta {

namespace {

// Plain text is set because a label otherwise detects rich text by itself, and one of these
// captions shows the keyring's error text, which should appear literally.
QLabel* settingsCaption(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setForegroundRole(QPalette::PlaceholderText);
  // The caption style against the settings window's body text.
  setRelativeTextSize(*label, 0.85);
  return label;
}

// The keyring request in progress. One value serves both buttons, so a save and a removal cannot
// overlap within the group.
enum class KeyRequest { none, saving, removing };

// Takes the key store from the model's flight client when that is the aviationstack one; with
// another client, or none, it builds a store over the model's keychain. Saving and removing both
// come through here.
AviationstackAPIKeyStore keyStoreOf(AppModel& model) {
  if (auto tracker = std::dynamic_pointer_cast<AviationstackFlightTracker>(model.flightTrackerClient)) {
    return tracker->keys();
  }
  return AviationstackAPIKeyStore(model.keychain(), AppModel::aviationstackAPIKeyStore());
}

}  // namespace

// Each connection made here has the group or one of its children as its context object, so Qt cuts
// it when that widget goes and the longer-lived model cannot signal into deleted controls.
// Handlers hold `state` by reference, which is why it must outlive the group.
QWidget* flightTrackerSettings(AppModel& model, FlightTrackerSettingsDraft& state, QWidget* parent) {
  auto* body = new QWidget(parent);
  body->setObjectName(QStringLiteral("flightTrackerSettings"));
  auto* rows = new QVBoxLayout(body);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(8);

  auto* form = new QFormLayout;
  auto* number = new QLineEdit(body);
  number->setObjectName(QStringLiteral("flightNumber"));
  number->setPlaceholderText(QStringLiteral("NH105"));
  number->setFixedWidth(230);
  number->setText(model.flightTrackerIdentifier());
  // textEdited comes only from the user's typing, not from setText, so the model's answer below
  // does not write back into the model.
  QObject::connect(number, &QLineEdit::textEdited, body,
                   [&model](const QString& text) { model.setFlightTrackerIdentifier(text); });
  QObject::connect(&model, &AppModel::flightTrackerIdentifierChanged, number, [&model, number] {
    // The comparison matters while typing: the model announces the text just typed, and setting it
    // again would move the cursor to the end.
    if (number->text() != model.flightTrackerIdentifier()) number->setText(model.flightTrackerIdentifier());
  });
  number->setAccessibleName(flightText("IATA flight number"));
  form->addRow(number->accessibleName(), number);
  auto* interval = new QComboBox(body);
  keepWheelForScrolling(interval);
  interval->setObjectName(QStringLiteral("flightRefreshInterval"));
  for (const auto choice : allFlightTrackerRefreshIntervals) {
    interval->addItem(title(choice), static_cast<int>(minutes(choice)));
  }
  // Looks the model's interval up by its minutes, the data stored with each entry, so the entries'
  // order and titles can change freely. Minutes that match no entry give -1, which leaves the box
  // without a selection.
  const auto showInterval = [&model, interval] {
    interval->setCurrentIndex(interval->findData(static_cast<int>(minutes(model.flightTrackerRefreshInterval()))));
  };
  showInterval();
  // activated is emitted for a user's choice only; showInterval's setCurrentIndex therefore does
  // not come back as a setting.
  QObject::connect(interval, &QComboBox::activated, body, [&model, interval](int index) {
    model.setFlightTrackerRefreshInterval(
        refreshIntervalFromMinutes<FlightTrackerRefreshInterval>(interval->itemData(index).toInt()));
  });
  QObject::connect(&model, &AppModel::flightTrackerRefreshIntervalChanged, interval, showInterval);
  interval->setAccessibleName(flightText("Automatic refresh"));
  // Measured anew at a new text size: a picker keeps its least size otherwise.
  remeasureAtEachNewFont(*interval);
  form->addRow(interval->accessibleName(), interval);
  rows->addLayout(form);

  auto* entry = new QHBoxLayout;
  entry->setSpacing(8);
  auto* draft = new QLineEdit(body);
  draft->setObjectName(QStringLiteral("aviationstackKey"));
  draft->setEchoMode(QLineEdit::Password);
  draft->setPlaceholderText(flightText("Paste aviationstack API key"));
  draft->setAccessibleName(draft->placeholderText());
  draft->setText(state.aviationstackAPIKeyDraft);
  auto* save = new QPushButton(flightText("Save Key"), body);
  save->setObjectName(QStringLiteral("saveFlightKey"));
  save->setEnabled(false);
  entry->addWidget(draft, 1);
  entry->addWidget(save);
  rows->addLayout(entry);

  auto* status = new QHBoxLayout;
  status->setSpacing(12);
  auto* stored = settingsCaption({}, body);
  stored->setObjectName(QStringLiteral("flightKeyStatus"));
  // The status keeps one line beside its buttons: wrapped, the row's
  // stretch squeezed it onto two.
  stored->setWordWrap(false);
  // The label's symbol, as large as its caption at every text size; the words name it.
  auto* symbol = new QLabel(body);
  symbol->setObjectName(QStringLiteral("flightKeyStatusSymbol"));
  setRelativeTextSize(*symbol, 0.85);
  hideFromAccessibility(*symbol);
  auto* remove = new QPushButton(flightText("Remove Key"), body);
  remove->setObjectName(QStringLiteral("removeFlightKey"));
  // Destructive: in red.
  QPalette removeColours = remove->palette();
  removeColours.setColor(QPalette::ButtonText, QColor(Qt::red));
  remove->setPalette(removeColours);
  auto* signUp = linkButton(flightText("Get aviationstack API Key"), body);
  signUp->setObjectName(QStringLiteral("flightKeySignUp"));
  QObject::connect(signUp, &QAbstractButton::clicked, body,
                   [] { QDesktopServices::openUrl(QUrl(QStringLiteral("https://aviationstack.com/signup/free"))); });
  // The whole row in the caption size.
  for (QWidget* control : std::initializer_list<QWidget*>{remove, signUp}) setRelativeTextSize(*control, 0.85);
  auto* label = new QHBoxLayout;
  label->setSpacing(4);
  label->addWidget(symbol);
  label->addWidget(stored);
  status->addLayout(label);
  status->addWidget(remove);
  status->addStretch(1);
  status->addWidget(signUp);
  rows->addLayout(status);
  // Reads the model anew on each call, so the same function serves the first display and every
  // later change. Without a saved key the Remove button is hidden.
  const auto showStatus = [&model, stored, symbol, remove] {
    const bool has = model.hasAviationstackAPIKey();
    stored->setText(has ? flightText("Key saved in the keyring") : flightText("No flight API key saved"));
    // A saved key's green is its own; the missing key's the secondary role, in both appearances.
    const QColor saved(52, 199, 89);
    // The green is written into the label's own palette under WindowText. It may stay there when
    // the key goes, because the role chosen next then points to PlaceholderText instead.
    if (has) {
      QPalette colours = stored->palette();
      colours.setColor(QPalette::WindowText, saved);
      stored->setPalette(colours);
    }
    stored->setForegroundRole(has ? QPalette::WindowText : QPalette::PlaceholderText);
    const QString name = has ? QStringLiteral("checkmark.shield") : QStringLiteral("key.slash");
    showTextSizedSymbol(*symbol, name, has ? SymbolInk{.fixed = saved} : SymbolInk{QPalette::PlaceholderText});
    symbol->setProperty("symbol", name);
    remove->setVisible(has);
  };
  showStatus();
  QObject::connect(&model, &AppModel::hasAviationstackAPIKeyChanged, stored, showStatus);
  // While the keyring works on one request both buttons wait, the pressed one saying so.
  const auto pending = std::make_shared<KeyRequest>(KeyRequest::none);
  // Derives both buttons from the pending request and the typed text. With "abc" typed and nothing
  // pending Save is enabled, with only spaces it is not; during a save it reads "Saving…", both
  // buttons are disabled and Remove keeps its usual text. The request sits behind a shared pointer
  // because handlers and running coroutines use it after this function has returned.
  const auto showRequest = [pending, draft, save, remove] {
    save->setText(*pending == KeyRequest::saving ? flightText("Saving…") : flightText("Save Key"));
    save->setEnabled(*pending == KeyRequest::none && !draft->text().trimmed().isEmpty());
    remove->setText(*pending == KeyRequest::removing ? flightText("Removing…") : flightText("Remove Key"));
    remove->setEnabled(*pending == KeyRequest::none);
  };
  QObject::connect(draft, &QLineEdit::textChanged, save, showRequest);
  QObject::connect(draft, &QLineEdit::textChanged, body,
                   [&state](const QString& text) { state.aviationstackAPIKeyDraft = text; });
  // The kept draft was put into the field before these connections existed, so this call is what
  // enables Save for it.
  showRequest();

  auto* feedback = settingsCaption({}, body);
  feedback->setObjectName(QStringLiteral("flightKeyFeedback"));
  feedback->setVisible(state.flightTrackerKeyFeedback.has_value());
  feedback->setText(state.flightTrackerKeyFeedback.value_or(QString()));
  rows->addWidget(feedback);
  rows->addWidget(settingsCaption(
      flightText("Disabled by default. Orvanta sends the configured flight number directly to aviationstack over "
                 "HTTPS. The API key stays in this computer’s keyring. Manual refresh is the default because each "
                 "refresh consumes provider quota; plan limits, charges, licensing, and terms apply."),
      body));

  // Stores the message in the caller's state as well as in the label, so that a group built later
  // shows it again.
  const auto say = [feedback, &state](const QString& text) {
    state.flightTrackerKeyFeedback = text;
    feedback->setText(text);
    feedback->show();
  };
  // Ends a request. The pending value must be reset before showRequest reads it, or both buttons
  // would stay disabled.
  const auto finish = [pending, showRequest, say](const QString& text) {
    *pending = KeyRequest::none;
    showRequest();
    say(text);
  };
  const auto clearDraft = [&state] { state.aviationstackAPIKeyDraft.clear(); };
  QObject::connect(save, &QPushButton::clicked, body,
                   [&model, draft, pending, showRequest, finish, clearDraft, body = QPointer<QWidget>(body)] {
    // Holds even if a click arrives by a way other than an enabled button: a second request would
    // overwrite the pending value of the first.
    if (*pending != KeyRequest::none) return;
    *pending = KeyRequest::saving;
    showRequest();
    const QString typed = draft->text();
    // The lambda captures nothing and takes all it needs as parameters, which are kept in the
    // coroutine's frame. Captures would belong to the temporary lambda object, gone after this
    // statement while the coroutine may still be waiting. The returned task may be dropped; the
    // coroutine runs on without it.
    [[maybe_unused]] auto saving = [](AppModel& model, QString typed, QPointer<QWidget> body, QLineEdit* draft,
                                      std::function<void(QString)> finish,
                                      std::function<void()> clearDraft) -> QCoro::Task<void> {
      // Made before the wait, since the plain reference cannot tell afterwards whether the model
      // still exists.
      const QPointer<AppModel> modelAlive(&model);
      const AviationstackAPIKeyStore store = keyStoreOf(model);
      auto storing = store.setAPIKey(typed);
      const auto saved = co_await storing;
      // The card follows the keyring even when Settings closed meanwhile.
      if (saved && modelAlive) model.setHasAviationstackAPIKey(true);
      // With the group gone, the field, the buttons and the message label that the remaining lines
      // use are gone too.
      if (!body) co_return;
      if (!saved) {
        finish(localizedDescription(saved.error()));
        co_return;
      }
      // The field is emptied before finish, which then finds no text and leaves Save disabled. The
      // failing path above returns earlier and so keeps the typed key.
      draft->clear();
      clearDraft();
      finish(flightText("Flight API key saved securely in the desktop's keyring."));
    }(model, typed, body, draft, finish, clearDraft);
  });
  // Mirrors the save handler, with the same guards around the wait. A successful removal also
  // empties whatever was typed in the key field.
  QObject::connect(remove, &QPushButton::clicked, body,
                   [&model, draft, pending, showRequest, finish, clearDraft, body = QPointer<QWidget>(body)] {
    if (*pending != KeyRequest::none) return;
    *pending = KeyRequest::removing;
    showRequest();
    [[maybe_unused]] auto removing = [](AppModel& model, QPointer<QWidget> body, QLineEdit* draft,
                                        std::function<void(QString)> finish,
                                        std::function<void()> clearDraft) -> QCoro::Task<void> {
      const QPointer<AppModel> modelAlive(&model);
      const AviationstackAPIKeyStore store = keyStoreOf(model);
      auto deleting = store.deleteAPIKey();
      const auto deleted = co_await deleting;
      // Only a successful removal changes the flag, and this precedes the check of the group so
      // that the model is right even when Settings has closed. After a failure the flag is
      // untouched and Remove stays visible for another try.
      if (deleted && modelAlive) model.setHasAviationstackAPIKey(false);
      if (!body) co_return;
      if (!deleted) {
        finish(localizedDescription(deleted.error()));
        co_return;
      }
      draft->clear();
      clearDraft();
      finish(flightText("Flight API key removed."));
    }(model, body, draft, finish, clearDraft);
  });
  return body;
}

}  // namespace Orvanta
