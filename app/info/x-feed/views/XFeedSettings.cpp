/*
 * Builds the X feed's settings page as one widget whose controls write to the model and follow it.
 * Hashtag, account, count and interval edits go straight to the model, and its change signals
 * bring outside changes back into the controls. The token takes another path: typing fills the
 * caller's draft, Save and Remove work on the keyring asynchronously, and one refresh closure
 * redraws the token controls from the draft and the model's token flag. The draft has no change
 * signal, so code that changes it must call that closure itself.
 */
#include "app/info/x-feed/views/XFeedSettings.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/info/x-feed/XFeedRecords.h"
#include "app/model/AppModel.h"
#include "app/kit/controls/ScrollPanelSliders.h"
#include "app/kit/dialogs/DestructiveMenuEntries.h"
#include "app/kit/hover/LinkButton.h"
#include "app/kit/controls/AccessibilityHidden.h"
#include "app/kit/symbols/PaletteSymbols.h"
#include "app/kit/windows/RelativeTextSize.h"

namespace Orvanta {

namespace {

constexpr double captionScale = 0.85;

constexpr const char* xDeveloperConsole = "https://developer.x.com/en/portal/dashboard";

// Plain text keeps markup characters in a message, such as a keyring error, from being read as
// rich text. The placeholder role gives the secondary ink from the palette, so it follows the
// appearance without a fixed colour.
QLabel* xSettingsCaption(const QString& text, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setWordWrap(true);
  label->setForegroundRole(QPalette::PlaceholderText);
  // The caption style against the settings window's body text.
  setRelativeTextSize(*label, captionScale);
  return label;
}

// The stretch between label and control pushes the control to the row's far edge. The control may
// arrive without a parent: the row adopts it, so it is deleted with the page.
QWidget* xSettingsRow(const QString& title, QWidget* control, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->addWidget(new QLabel(title, row));
  line->addStretch(1);
  // The row's label names its control.
  control->setAccessibleName(title);
  // A picker at its ideal size, which a new text size measures again.
  remeasureAtEachNewFont(*control);
  control->setParent(row);
  line->addWidget(control);
  return row;
}

QString xText(const char* text) { return QCoreApplication::translate("Orvanta", text); }

QString keychainFailure(KeychainError error) { return xText("Keyring error: %1").arg(QString::fromUtf8(message(error))); }

}  // namespace

QWidget* xFeedSettings(AppModel& model, XFeedSettingsDraft& draft, QWidget* parent) {
  auto* body = new QWidget(parent);
  body->setObjectName(QStringLiteral("xFeedSettings"));
  auto* rows = new QVBoxLayout(body);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(10);
  // Handlers of widget signals go through this guarded pointer, because the page can still be
  // there when the model is gone. Handlers of the model's own signals may use the plain reference,
  // since the sender exists while it emits.
  QPointer<AppModel> guarded(&model);

  auto* hashtag = new QLineEdit(model.xFeedHashtag());
  hashtag->setObjectName(QStringLiteral("xFeedHashtag"));
  hashtag->setPlaceholderText(QStringLiteral("tessarine"));
  hashtag->setFixedWidth(230);
  rows->addWidget(xSettingsRow(xText("Hashtag to follow"), hashtag, body));
  auto* mention = new QLineEdit(model.xFeedMentionUsername());
  mention->setObjectName(QStringLiteral("xFeedMention"));
  mention->setPlaceholderText(QStringLiteral("username"));
  mention->setFixedWidth(230);
  rows->addWidget(xSettingsRow(xText("Account mentioned"), mention, body));
  // textEdited fires only for the user's typing, not for setText, so the text the model pushes
  // back below is not written to it a second time.
  QObject::connect(hashtag, &QLineEdit::textEdited, body, [guarded](const QString& text) {
    if (guarded) guarded->setXFeedHashtag(text);
  });
  QObject::connect(mention, &QLineEdit::textEdited, body, [guarded](const QString& text) {
    if (guarded) guarded->setXFeedMentionUsername(text);
  });
  // The fields follow the model (another writer, the assistant); one whose
  // text already is the model's keeps its cursor.
  QObject::connect(&model, &AppModel::xFeedHashtagChanged, hashtag, [&model, hashtag] {
    if (hashtag->text() != model.xFeedHashtag()) hashtag->setText(model.xFeedHashtag());
  });
  QObject::connect(&model, &AppModel::xFeedMentionUsernameChanged, mention, [&model, mention] {
    if (mention->text() != model.xFeedMentionUsername()) mention->setText(model.xFeedMentionUsername());
  });
  rows->addWidget(xSettingsCaption(xText("Enter a hashtag, an account whose mentions you want to follow, or both. Orvanta "
                                      "combines both sources into one recent-search request and one chronological feed."),
                                   body));
  auto* count = new QSpinBox;
  keepWheelForScrolling(count);
  count->setObjectName(QStringLiteral("xFeedDisplayCount"));
  // The range comes before the value because a spin box clamps to its current range. A stored 9
  // would show as 6, and the model would keep its 9, since the handler that writes back is
  // connected only later.
  count->setRange(2, 6);
  count->setValue(model.xFeedDisplayCount());
  count->setSuffix(QStringLiteral(" ") + xText("posts"));
  rows->addWidget(xSettingsRow(xText("Posts shown"), count, body));
  QObject::connect(count, &QSpinBox::valueChanged, body, [guarded](int value) {
    if (guarded) guarded->setXFeedDisplayCount(value);
  });
  QObject::connect(&model, &AppModel::xFeedDisplayCountChanged, count, [&model, count] {
    // Unlike textEdited, valueChanged also fires for setValue. Without the blocker, a change
    // coming from the model would be written straight back to it, clamped to 2 to 6.
    const QSignalBlocker blocker(count);
    count->setValue(model.xFeedDisplayCount());
  });
  auto* interval = new QComboBox;
  keepWheelForScrolling(interval);
  interval->setObjectName(QStringLiteral("xFeedRefreshInterval"));
  const std::pair<XFeedRefreshInterval, const char*> choices[] = {
      {XFeedRefreshInterval::manual, "Manual"},
      {XFeedRefreshInterval::fifteenMinutes, "Every 15 minutes"},
      {XFeedRefreshInterval::thirtyMinutes, "Every 30 minutes"},
      {XFeedRefreshInterval::sixtyMinutes, "Every 60 minutes"}};
  // Each entry carries its enum value as item data, so the order of the list does not have to
  // match the numbers of the enum.
  for (const auto& [value, title] : choices) interval->addItem(xText(title), static_cast<int>(value));
  const auto showInterval = [&model, interval] {
    // findData gives -1 for a value that is not in the list, and the box then shows no selection.
    interval->setCurrentIndex(interval->findData(static_cast<int>(model.xFeedRefreshInterval())));
  };
  showInterval();
  QObject::connect(&model, &AppModel::xFeedRefreshIntervalChanged, interval, showInterval);
  rows->addWidget(xSettingsRow(xText("Automatic refresh"), interval, body));
  // activated fires only when the user picks an entry, so showInterval can set the index without
  // writing to the model.
  QObject::connect(interval, &QComboBox::activated, body, [guarded, interval](int index) {
    if (guarded) guarded->setXFeedRefreshInterval(static_cast<XFeedRefreshInterval>(interval->itemData(index).toInt()));
  });

  auto* tokenRow = new QHBoxLayout;
  tokenRow->setSpacing(8);
  auto* token = new QLineEdit(body);
  token->setObjectName(QStringLiteral("xAPITokenField"));
  token->setEchoMode(QLineEdit::Password);
  token->setPlaceholderText(xText("Paste X API bearer token"));
  token->setAccessibleName(token->placeholderText());
  // The field starts from the draft, so a token typed but not yet saved is there again when the
  // page is rebuilt.
  token->setText(draft.xAPITokenDraft);
  tokenRow->addWidget(token, 1);
  auto* save = new QPushButton(xText("Save Token"), body);
  save->setObjectName(QStringLiteral("xAPITokenSave"));
  tokenRow->addWidget(save);
  rows->addLayout(tokenRow);
  auto* statusRow = new QHBoxLayout;
  statusRow->setSpacing(12);
  // The label's symbol, as large as its caption at every text size; the words name it.
  auto* statusMark = new QLabel(body);
  statusMark->setObjectName(QStringLiteral("xAPITokenStatusSymbol"));
  setRelativeTextSize(*statusMark, captionScale);
  hideFromAccessibility(*statusMark);
  auto* status = xSettingsCaption({}, body);
  status->setObjectName(QStringLiteral("xAPITokenStatus"));
  auto* statusLabel = new QHBoxLayout;
  statusLabel->setSpacing(4);
  statusLabel->addWidget(statusMark);
  statusLabel->addWidget(status);
  statusRow->addLayout(statusLabel);
  auto* remove = new QPushButton(xText("Remove Token"), body);
  remove->setObjectName(QStringLiteral("xAPITokenRemove"));
  markDestructive(*remove);
  statusRow->addWidget(remove);
  statusRow->addStretch(1);
  auto* console = linkButton(xText("Open X Developer Console"), body);
  console->setObjectName(QStringLiteral("xDeveloperConsole"));
  // The whole status row in the caption size.
  for (QWidget* control : std::initializer_list<QWidget*>{remove, console}) setRelativeTextSize(*control, captionScale);
  statusRow->addWidget(console);
  rows->addLayout(statusRow);
  auto* feedback = xSettingsCaption({}, body);
  feedback->setObjectName(QStringLiteral("xTokenFeedback"));
  rows->addWidget(feedback);
  rows->addWidget(xSettingsCaption(
      xText("Disabled by default. Orvanta calls X’s official recent-search API directly using your bearer token and stores "
         "the token only in this computer’s keyring. X charges for API reads; Manual refresh is the default to limit "
         "cost."),
      body));

  // Reads the model and the draft afresh on each run, so it can be called at any time and in any
  // order. It runs after typing, when the token flag changes, when a save or removal ends, and
  // once at the end of the build.
  const auto refresh = [guarded, &draft, token, save, status, statusMark, remove, feedback] {
    if (!guarded) return;
    // Setting the text moves the cursor to the end, so it is set only where it differs. While the
    // user types, draft and field already match.
    if (token->text() != draft.xAPITokenDraft) token->setText(draft.xAPITokenDraft);
    save->setEnabled(!draft.xAPITokenDraft.trimmed().isEmpty());
    const bool saved = guarded->hasXAPIToken();
    status->setText(saved ? xText("Token saved in the keyring") : xText("No X token saved"));
    // A saved token's green is its own; the missing one's the secondary role, in both appearances.
    const QColor green(52, 199, 89);
    if (saved) {
      // The green replaces only the label's WindowText colour. It stays in the palette after a
      // removal but no longer shows, because the role below then switches back to PlaceholderText.
      QPalette colours = status->palette();
      colours.setColor(QPalette::WindowText, green);
      status->setPalette(colours);
    }
    status->setForegroundRole(saved ? QPalette::WindowText : QPalette::PlaceholderText);
    const QString symbol = saved ? QStringLiteral("checkmark.shield") : QStringLiteral("key.slash");
    showTextSizedSymbol(*statusMark, symbol, saved ? SymbolInk{.fixed = green} : SymbolInk{QPalette::PlaceholderText});
    statusMark->setProperty("symbolName", symbol);
    remove->setVisible(saved);
    // A hidden label takes no room in the layout, so the page has no gap while there is no
    // message.
    feedback->setVisible(draft.xTokenFeedback.has_value());
    feedback->setText(draft.xTokenFeedback.value_or(QString()));
  };
  QObject::connect(token, &QLineEdit::textEdited, body, [&draft, refresh](const QString& text) {
    draft.xAPITokenDraft = text;
    refresh();
  });
  QObject::connect(&model, &AppModel::hasXAPITokenChanged, body, refresh);
  QObject::connect(console, &QAbstractButton::clicked, body,
                   [] { QDesktopServices::openUrl(QUrl(QString::fromLatin1(xDeveloperConsole))); });
  QPointer<QWidget> alive(body);
  QObject::connect(save, &QPushButton::clicked, body, [guarded, alive, &draft, refresh] {
    const QString trimmed = draft.xAPITokenDraft.trimmed();
    if (!guarded) return;
    if (trimmed.isEmpty()) {
      draft.xTokenFeedback = message(XPostServiceError::of(XPostServiceError::Kind::missingToken));
      refresh();
      return;
    }
    // The lambda captures nothing and takes everything as parameters. Parameters are copied into
    // the coroutine's frame, while captures would live in the lambda object, which is gone once
    // this statement ends. The task starts at once and runs on after its handle is dropped, so the
    // model checked above is still there until the first co_await.
    [[maybe_unused]] auto saving = [](QPointer<AppModel> model, QPointer<QWidget> view, XFeedSettingsDraft* state,
                                      QString secret, std::function<void()> done) -> QCoro::Task<void> {
      const auto keychain = model->keychain();
      if (!keychain) {
        state->xTokenFeedback = keychainFailure(KeychainError::unavailable);
        if (view) done();
        co_return;
      }
      auto writing = keychain->saveSecretAsync(AppModel::xAPITokenStore(), secret);
      // Model, page and draft can all go away during this wait, so the guarded pointers are tested
      // again before anything is touched.
      const auto written = co_await std::move(writing);
      // The card follows the keyring even when Settings closed meanwhile.
      if (written && model) model->setHasXAPIToken(true);
      // The draft is only promised to outlive the page, so a live page is what makes the raw
      // `state` pointer usable here.
      if (!model || !view) co_return;
      if (!written) {
        state->xTokenFeedback = keychainFailure(written.error());
      } else {
        state->xAPITokenDraft.clear();
        state->xTokenFeedback = xText("X API token saved securely in the desktop's keyring.");
      }
      // Needed even when the token flag was already true, as when a saved token is replaced: the
      // emptied draft and the new message show only through this call.
      done();
    }(guarded, alive, &draft, trimmed, refresh);
  });
  QObject::connect(remove, &QPushButton::clicked, body, [guarded, alive, &draft, refresh] {
    if (!guarded) return;
    // Follows the same pattern as saving: parameters instead of captures, and both pointers tested
    // again after the wait.
    [[maybe_unused]] auto removing = [](QPointer<AppModel> model, QPointer<QWidget> view, XFeedSettingsDraft* state,
                                        std::function<void()> done) -> QCoro::Task<void> {
      const auto keychain = model->keychain();
      if (!keychain) {
        state->xTokenFeedback = keychainFailure(KeychainError::unavailable);
        if (view) done();
        co_return;
      }
      auto deleting = keychain->deleteSecretAsync(AppModel::xAPITokenStore());
      const auto deleted = co_await std::move(deleting);
      // The flag falls only after the keyring confirms the deletion. On a failure it stays true,
      // so Remove Token remains visible for another try.
      if (deleted && model) model->setHasXAPIToken(false);
      if (!model || !view) co_return;
      if (!deleted) {
        state->xTokenFeedback = keychainFailure(deleted.error());
      } else {
        // A removal also drops whatever was typed in the field but not saved.
        state->xAPITokenDraft.clear();
        state->xTokenFeedback = xText("X API token removed.");
      }
      done();
    }(guarded, alive, &draft, refresh);
  });
  // Fills the token controls for the first time; until here the status has no text or symbol and
  // Save is enabled.
  refresh();
  return body;
}

}  // namespace Orvanta
