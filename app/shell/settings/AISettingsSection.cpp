/*
 * Builds the AI page of the settings window: a few rows about the chat service, then a column of
 * collapsible groups whose bodies come from builder callbacks. Values live in the AppModel and the
 * SettingsViewState, not in the widgets. A user's choice is written to one of them, and a function
 * bound through follow() carries the value back into labels, pickers and fields. Saving and
 * removing a personal key share one coroutine, which lets a single request run at a time and
 * outlives the page if it is closed meanwhile. The chat session may be absent, and the memory
 * group then shows zero counts and disabled buttons.
 */
#include "app/shell/settings/AISettingsSection.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QComboBox>
#include <QFontDatabase>
#include <QLocale>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>


#include "app/assistant/chat/AIChatSessionModel.h"
#include "app/agent-access/mcp/OrvanMCPControl.h"
#include "app/agent-access/mcp/OrvanMCPInstallation.h"
#include "app/model/AppModel.h"
#include "app/shell/settings/ExternalAssistantSettings.h"
#include "app/shell/settings/SettingsRows.h"
#include "app/shell/settings/SettingsViewState.h"
#include "app/shell/settings/RevealAIWorkspace.h"
#include "app/kit/dialogs/DestructiveMenuEntries.h"
#include "app/kit/controls/ScrollPanelSliders.h"

namespace Orvanta {

namespace {

// A path on one line, shortened in its middle so that its start and its
// folder name stay in view; a selection copies the whole path.
class MiddleElidedPathLabel final : public QLabel {
 public:
  // Plain text keeps a folder name such as "<b>" from being read as markup. The text set here is
  // the whole path; the first resize shortens it to the width given.
  MiddleElidedPathLabel(QString path, QWidget* parent) : QLabel(parent), path_(std::move(path)) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setToolTip(path_);
    setText(path_);
  }

  // Asks for the width of the whole path, not of the text shown. Were it measured from the
  // shortened text, the layout would settle on that smaller width and the label could not grow
  // back when the window gets wider.
  QSize sizeHint() const override {
    const QMargins margins = contentsMargins();
    return {fontMetrics().horizontalAdvance(path_) + margins.left() + margins.right(), QLabel::sizeHint().height()};
  }
  // A label without word wrap would refuse to get narrower than its current text. Width 0 lets the
  // row squeeze it, and showFitting() then shortens the path to what is left.
  QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    showFitting();
  }
  // The same width holds more or less of the path in another font, so the path is fitted again.
  // memoryWorkspaceSettings() relies on this, as it sets the monospaced font after construction.
  void changeEvent(QEvent* event) override {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) showFitting();
  }
  // QLabel would copy the selected part of the shown text, which may have the ellipsis in it. With
  // a selection the whole path goes to the clipboard instead; without one the key is left to
  // QLabel.
  void keyPressEvent(QKeyEvent* event) override {
    if (event->matches(QKeySequence::Copy) && hasSelectedText()) {
      QGuiApplication::clipboard()->setText(path_);
      event->accept();
      return;
    }
    QLabel::keyPressEvent(event);
  }
  // Replaces QLabel's own menu, whose Copy would take the shortened text. This one needs no
  // selection. popup() returns at once, so the menu lives on the heap and frees itself on closing,
  // and the action holds its own copy of the path.
  void contextMenuEvent(QContextMenuEvent* event) override {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(settingsText("Copy"), this, [path = path_] { QGuiApplication::clipboard()->setText(path); });
    menu->popup(event->globalPos());
  }

 private:
  // Shortens from path_, not from text(), so a wider label gets back the characters that a
  // narrower one dropped. The comparison ends the cycle in which setText() causes a new layout,
  // that a resize, and that another call here.
  void showFitting() {
    const QString shown = fontMetrics().elidedText(path_, Qt::ElideMiddle, contentsRect().width());
    if (shown != text()) setText(shown);
  }

  // The full path. text() may hold a shortened form, so copying, measuring and the tooltip use
  // this one.
  QString path_;
};

// The help under the key field, three sentences.
QString keyHelpText() {
  // The voice numbers here are those given out by voiceOptionTitle(). A change to that mapping has
  // to be made in this text too.
  return settingsText(
             "Personal keys cover AI Chat, connected actions, documents, Module Creator and AI vocabulary "
             "generation. Voice 1 and Voice 3 use your OpenAI key; Voice 2 uses your xAI key.") +
         u' ' + settingsText("Missing keys use managed AI.") + u' ' +
         settingsText("Turn this setting off to use managed AI without deleting saved keys.");
}

// Counts 0 without a session. The locale groups the digits, so 1200 reads "1,200" in English.
QString memorySummary(const AIChatSessionModel* session) {
  return settingsText("%1 saved memories").arg(QLocale().toString(session ? session->memoryDiagnostics().activeCount : 0));
}

// The cast cuts off the fraction: 640.9 shows as 640 points.
QString pointsText(double height) {
  return settingsText("%1 points").arg(QLocale().toString(static_cast<qint64>(height)));
}

// A key is stored when it was read, or is there but could not be read.
bool hasStoredKey(const AppModel& model, AIProvider provider) {
  // Because an unreadable key counts as stored, Remove stays available for it and the model rows
  // stay visible. Code that must tell the two apart has to ask unreadableAIProviders() first, as
  // the status line does.
  return model.configuredAIProviders().contains(provider) || model.unreadableAIProviders().contains(provider);
}

// Gives null both when the model has no session and when its session is of another type. Callers
// must check for it.
AIChatSessionModel* chatSession(const AppModel& model) { return dynamic_cast<AIChatSessionModel*>(model.aiChatSession()); }

}  // namespace

// Asks about the current provider, not about the general switch usesPersonalAIKeys(). The result
// serves both the "Chat service" row and the summary of the service group, so the two agree.
QString aiServiceSummary(const AppModel& model) {
  if (model.usesPersonalAIKey(model.aiProvider())) {
    return settingsText("Personal key · %1").arg(providerDisplayName(model.aiProvider()));
  }
  return settingsText("Orvanta AI");
}

// The tunnel's state outranks the switch: a running tunnel is reported even with controlEnabled
// false. A stopped one leaves the switch to decide, so stopped and false gives "Optional". Having
// no default lets the compiler warn when a state is added.
QString externalControlSummary(OrvanMCPChatGPTConnection::State tunnel, bool controlEnabled) {
  using State = OrvanMCPChatGPTConnection::State;
  switch (tunnel) {
    case State::running: return settingsText("ChatGPT tunnel running");
    case State::stopping: return settingsText("Disconnecting…");
    case State::starting: return settingsText("Starting ChatGPT tunnel…");
    case State::stopped: break;
  }
  return controlEnabled ? settingsText("External control enabled") : settingsText("Optional");
}

// The number follows the list on the page, not the provider: openAI is Voice 1, xAI is Voice 2 and
// openAILive is Voice 3. These titles do not pass through settingsText(). The empty string at the
// end is for a value outside the three cases.
QString voiceOptionTitle(AIRealtimeVoiceSelection selection) {
  switch (selection) {
    case AIRealtimeVoiceSelection::openAI: return QStringLiteral("Voice 1 (Default)");
    case AIRealtimeVoiceSelection::xAI: return QStringLiteral("Voice 2");
    case AIRealtimeVoiceSelection::openAILive: return QStringLiteral("Voice 3");
  }
  return {};
}

// Returns the picker row for the stored model id: the id itself when the current provider lists
// it, otherwise the custom tag. The result depends on the provider, so the same stored text can be
// a listed id for one and a custom one for another.
QString aiModelSelection(const AppModel& model) {
  const QString stored = model.selectedAIModel();
  for (const auto& option : modelOptions(model.aiProvider())) {
    // Exact: a stored id with a stray space is a custom one.
    if (option.id == stored) return option.id;
  }
  return QString::fromLatin1(customAIModelTag);
}

// Picking "Custom" stores an empty id. As no listed id matches that, aiModelSelection() answers
// with the custom tag on the next refresh, and the text field appears empty for typing.
void setAIModelSelection(AppModel& model, const QString& tag) {
  model.setSelectedAIModel(tag == QLatin1String(customAIModelTag) ? QString() : tag);
}

// The state and its model are kept by reference in the callbacks made here, so both must outlive
// the page. The order of the addDisclosure() calls is the order on the page, because the loop at
// the end lays the groups out as they were recorded.
AISettingsSection::AISettingsSection(SettingsViewState& state, QWidget* parent) : QWidget(parent), state_(state) {
  setObjectName(QStringLiteral("aiChatSettingsSection"));
  AppModel& model = state.model();
  auto* rows = new QVBoxLayout(this);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(8);

  auto* service = new QLabel(this);
  service->setObjectName(QStringLiteral("chatServiceValue"));
  service->setTextFormat(Qt::PlainText);
  rows->addWidget(labelledRow(settingsText("Chat service"), {}, service, this));
  rows->addSpacing(6);
  auto* warning = captionSymbolLabel(settingsText("Keyring unavailable · personal requests will stop"),
                                     QStringLiteral("exclamationmark.triangle"), this, QColor(Qt::red));
  warning->setObjectName(QStringLiteral("keychainWarning"));
  rows->addWidget(warning);
  rows->addWidget(boundCheckBox(
      settingsText("Local history and learning"), this, &model, [&model] { return model.keepsAILocalHistory(); },
      [&model](bool on) { model.setKeepsAILocalHistory(on); }, &AppModel::keepsAILocalHistoryChanged));
  rows->addWidget(captionLabel(
      settingsText("Learned memory stays on this computer. Relevant memories are shared with your AI service when "
                   "replying."),
      this));

  auto* serviceDisclosure = addDisclosure(AISettingsTitle::service, QStringLiteral("sparkles"),
                                          [this](QWidget* p) { return serviceSettings(p); }, this);
  // Nothing else sets the service text, its summary or the warning's visibility, so their first
  // values come from here as well as later ones. The warning needs both conditions: with personal
  // keys switched off, an unreadable key stops no request and is not mentioned.
  follow(&model, this, [&model, service, warning, serviceDisclosure] {
    service->setText(aiServiceSummary(model));
    serviceDisclosure->setSummary(aiServiceSummary(model));
    warning->setVisible(model.usesPersonalAIKeys() && model.unreadableAIProviders().contains(model.aiProvider()));
  }, &AppModel::aiProviderChanged, &AppModel::usesPersonalAIKeysChanged, &AppModel::configuredAIProvidersChanged,
         &AppModel::unreadableAIProvidersChanged);

  // Outside assistants over MCP. The endpoint may be installed after this
  // page was made, so the body and the summary look for it when they run.
  auto* assistants = addDisclosure(AISettingsTitle::assistants, QStringLiteral("link"),
                                   [](QWidget* p) -> QWidget* {
                                     // The choice between the controls and the caption falls when
                                     // the body is built, not when the page is.
                                     if (auto* control = installedMCPControl()) {
                                       return new ExternalAssistantSettings(
                                           *control, ExternalAssistantApplications::standard(), p);
                                     }
                                     return captionLabel(settingsText("Outside assistants can connect once Orvanta "
                                                                      "has started its MCP endpoint."),
                                                         p);
                                   },
                                   this);
  followExternalControl(assistants);
  auto* voice = addDisclosure(AISettingsTitle::voice, QStringLiteral("waveform.circle"),
                              [this](QWidget* p) { return realtimeVoiceSettings(p); }, this);
  follow(&model, voice, [&model, voice] { voice->setSummary(voiceOptionTitle(model.aiRealtimeVoiceSelection())); },
         &AppModel::aiRealtimeVoiceSelectionChanged);

  auto* memory = addDisclosure(AISettingsTitle::memory, QStringLiteral("folder"),
                               [this](QWidget* p) { return memoryWorkspaceSettings(p); }, this);
  auto* session = chatSession(model);
  // Asked for before the first summary is read. A count that changes afterwards arrives through
  // memoryDiagnosticsChanged, connected below.
  if (session) session->wantMemory();
  memory->setSummary(memorySummary(session));
  if (session) {
    // The session is the sender and the group is the context, so the connection ends with
    // whichever goes first, and neither plain pointer in the lambda is used after that.
    connect(session, &AIChatSessionModel::memoryDiagnosticsChanged, memory,
            [memory, session] { memory->setSummary(memorySummary(session)); });
  }

  auto* layout = addDisclosure(AISettingsTitle::chatLayout, QStringLiteral("rectangle.3.group"),
                               [this](QWidget* p) { return chatLayoutSettings(p); }, this);
  follow(&model, layout, [&model, layout] { layout->setSummary(pointsText(model.aiChatStackHeight())); },
         &AppModel::aiChatStackHeightChanged);

  auto* creator = addDisclosure(AISettingsTitle::moduleCreator, QStringLiteral("wand.and.stars"),
                                [this](QWidget* p) { return moduleCreatorEffortSettings(p); }, this);
  follow(&model, creator, [&model, creator] {
    // The byte array made by toUtf8() lives until the end of this statement, so the pointer must
    // not be stored in a variable and used later.
    creator->setSummary(settingsText(title(model.moduleCreatorReasoningLevel()).toUtf8().constData()));
  }, &AppModel::moduleCreatorReasoningLevelChanged);

  for (const auto& [key, disclosure] : disclosures_) rows->addWidget(disclosure);
  // The nested "Manage API keys" lives inside the service body, built there.
}

// Sets the summary of the outside assistants group and keeps it current from two sources: the
// switch and the tunnel. Without a control it is written once, with the values for a stopped
// tunnel and a switched-off control, which gives "Optional".
void AISettingsSection::followExternalControl(SettingsDisclosure* assistants) {
  auto* control = installedMCPControl();
  // The guarded pointer turns null when the control is destroyed, and the summary then falls back
  // to the same values as when there was none.
  const auto refresh = [assistants, control = QPointer<OrvanMCPControl>(control)] {
    assistants->setSummary(control ? externalControlSummary(control->chatGPTConnection().state(), control->isEnabled())
                                   : externalControlSummary(OrvanMCPChatGPTConnection::State::stopped, false));
  };
  refresh();
  if (!control) return;
  connect(control, &OrvanMCPControl::isEnabledChanged, assistants, refresh);
  connect(&control->chatGPTConnection(), &OrvanMCPChatGPTConnection::stateChanged, assistants, refresh);
}

// The title plays two parts: untranslated it is the object name and the key of the open state,
// through settingsText() it is the heading. Translating the key would separate a group from its
// remembered state in another language.
SettingsDisclosure* AISettingsSection::addDisclosure(const char* title, const QString& symbol,
                                                     std::function<QWidget*(QWidget*)> body, QWidget* parent) {
  const QString key = QString::fromLatin1(title);
  auto* disclosure = new SettingsDisclosure(settingsText(title), symbol, std::move(body), parent);
  disclosure->setObjectName(key);
  // A click does not open the group by itself being remembered here: it goes to the state, whose
  // expandedAISettingsChanged runs the function below. Opening a group from elsewhere through the
  // state takes the same way.
  disclosure->toggled = [this, key](bool open) { state_.setAISettingsExpanded(key, open); };
  follow(&state_, disclosure, [this, key, disclosure] { disclosure->setExpanded(state_.isAISettingsExpanded(key)); },
         &SettingsViewState::expandedAISettingsChanged);
  // Groups with another parent, such as the key group inside the service body, are not recorded.
  // They belong to that body and go with it, so a pointer kept here could be left dangling, and
  // the constructor would also move them into its own column.
  if (parent == this) disclosures_.emplace_back(key, disclosure);
  return disclosure;
}

// Looks among the groups of the page first, then for a nested one by the object name that
// addDisclosure() gave it. Returns null for an unknown title, and for a nested group whose
// surrounding body has not been built.
SettingsDisclosure* AISettingsSection::disclosure(const QString& title) const {
  for (const auto& [key, disclosure] : disclosures_) {
    if (key == title) return disclosure;
  }
  return findChild<SettingsDisclosure*>(title);
}

// The widgets here write to the model, and one refresh function at the end sets them all from it.
// Provider, key state, model id and reasoning level depend on each other, so a change to one of
// them refreshes the whole body.
QWidget* AISettingsSection::serviceSettings(QWidget* parent) {
  AppModel& model = state_.model();
  QVBoxLayout* rows = nullptr;
  auto* body = rowsColumn(parent, rows);
  rows->addWidget(boundCheckBox(
      settingsText("Use personal API keys"), body, &model, [&model] { return model.usesPersonalAIKeys(); },
      [&model](bool on) { model.setUsesPersonalAIKeys(on); }, &AppModel::usesPersonalAIKeysChanged));

  auto* provider = new QComboBox(body);
  keepWheelForScrolling(provider);
  provider->setObjectName(QStringLiteral("aiProviderPicker"));
  for (const auto option : declaredCases<AIProvider>()) {
    provider->addItem(providerDisplayName(option), static_cast<int>(option));
  }
  // activated comes from a choice by the user and not from setCurrentIndex(), so the refresh below
  // does not write the provider back to the model.
  connect(provider, &QComboBox::activated, body, [&model, provider](int index) {
    model.setAIProvider(static_cast<AIProvider>(provider->itemData(index).toInt()));
  });
  rows->addWidget(labelledRow(settingsText("AI provider"), {}, provider, body));

  // Made with the body as parent, so addDisclosure() does not record it as a group of the page and
  // it has to be added to the rows here.
  auto* keys = addDisclosure(AISettingsTitle::keys, QStringLiteral("key"),
                             [this](QWidget* p) { return personalAPIKeySettings(p); }, body);
  rows->addWidget(keys);

  // Shown only while a personal key serves the provider.
  auto* group = new QWidget(body);
  group->setObjectName(QStringLiteral("aiModelGroup"));
  auto* groupRows = new QVBoxLayout(group);
  groupRows->setContentsMargins(0, 0, 0, 0);
  auto* picker = new QComboBox(group);
  keepWheelForScrolling(picker);
  picker->setObjectName(QStringLiteral("aiModelPicker"));
  // The rows change with the provider: the width follows them, so no id is cut.
  picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  connect(picker, &QComboBox::activated, group,
          [&model, picker](int index) { setAIModelSelection(model, picker->itemData(index).toString()); });
  groupRows->addWidget(labelledRow(settingsText("Model"), {}, picker, group));
  auto* custom = new QLineEdit(group);
  custom->setObjectName(QStringLiteral("customAIModelField"));
  custom->setPlaceholderText(settingsText("Custom model ID"));
  // textEdited is sent for typing and not for setText(), so writing the model's id into the field
  // causes no second change. The id is stored with each keystroke, without waiting for Return.
  connect(custom, &QLineEdit::textEdited, group, [&model](const QString& text) { model.setSelectedAIModel(text); });
  // Typing through a listed id ("gpt-6-sol" on the way to "gpt-6-sol-2027")
  // moves the picker but keeps the field, and the keystrokes in it, until
  // the editing ends; Return hands the focus to the picker, never onwards.
  // A window that only loses its activation keeps the field for the return.
  const auto leaveCustomField = [&model, picker, custom] {
    // An unlisted id still needs its field, so nothing is hidden or moved.
    if (aiModelSelection(model) == QLatin1String(customAIModelTag)) return;
    // Focus moves before the field is hidden, since Qt passes the focus of a hidden widget on to
    // the next one. The move itself may call this function again through focusChanged; by then the
    // picker has the focus, so the inner call just hides the field and the outer one finds nothing
    // left to do. window()->focusWidget() also answers for an inactive window, where hasFocus()
    // would not.
    if (custom->window()->focusWidget() == custom) picker->setFocus(Qt::OtherFocusReason);
    custom->setVisible(false);
  };
  connect(custom, &QLineEdit::returnPressed, group, leaveCustomField);
  // now is null when the application loses its focus altogether, which is the case that keeps the
  // field. The sender is the application, which outlives this page, so the field as context is
  // what ends the connection.
  connect(qApp, &QApplication::focusChanged, custom, [custom, leaveCustomField](QWidget* old, QWidget* now) {
    if (old == custom && now) leaveCustomField();
  });
  groupRows->addWidget(custom);
  auto* reasoning = new SegmentedPicker(settingsText("Reasoning level"), group);
  reasoning->setObjectName(QStringLiteral("reasoningLevelPicker"));
  reasoning->chosen = [&model](int tag) { model.setSelectedReasoningLevel(static_cast<AIReasoningLevel>(tag)); };
  groupRows->addWidget(labelledRow(settingsText("Reasoning level"), {}, reasoning, group));
  groupRows->addWidget(captionLabel(
      settingsText("Higher reasoning levels can use more tokens, cost more, and take longer to answer."), group));
  rows->addWidget(group);

  follow(&model, body, [&model, provider, keys, group, picker, custom, reasoning] {
    const AIProvider current = model.aiProvider();
    {
      const QSignalBlocker blocker(provider);
      provider->setCurrentIndex(provider->findData(static_cast<int>(current)));
    }
    const bool stored = hasStoredKey(model, current);
    keys->setSummary(stored ? settingsText("Personal key saved") : settingsText("No personal key saved"));
    // The general switch alone is not enough: without a key for the chosen provider the model and
    // reasoning rows would have nothing to act on. An unreadable key counts as stored here.
    group->setVisible(model.usesPersonalAIKeys() && stored);
    {
      const QSignalBlocker blocker(picker);
      // The list is refilled on each refresh because it belongs to the provider. The index is set
      // after filling, and a row for it exists: aiModelSelection() returns either an id from the
      // same options or the custom tag, and both have just been added.
      picker->clear();
      for (const auto& option : modelOptions(current)) picker->addItem(option.id, option.id);
      picker->addItem(settingsText("Custom"), QString::fromLatin1(customAIModelTag));
      const QString selection = aiModelSelection(model);
      picker->setCurrentIndex(picker->findData(selection));
      custom->setVisible(selection == QLatin1String(customAIModelTag) || custom->window()->focusWidget() == custom);
      // Typing keeps the cursor: only a change from elsewhere is written back.
      if (custom->text() != model.selectedAIModel()) custom->setText(model.selectedAIModel());
    }
    // The levels on offer depend on the provider too. They are rebuilt before setCurrent(), which
    // needs the option it is to mark.
    reasoning->clearOptions();
    for (const auto level : declaredCases<AIReasoningLevel>()) {
      if (acceptsReasoningLevel(current, level)) {
        reasoning->addOption(settingsText(title(level).toUtf8().constData()), static_cast<int>(level));
      }
    }
    reasoning->setCurrent(static_cast<int>(model.selectedReasoningLevel()));
  }, &AppModel::aiProviderChanged, &AppModel::usesPersonalAIKeysChanged, &AppModel::configuredAIProvidersChanged,
         &AppModel::unreadableAIProvidersChanged, &AppModel::openAIModelChanged, &AppModel::anthropicModelChanged,
         &AppModel::xAIModelChanged, &AppModel::openAIReasoningLevelChanged, &AppModel::anthropicReasoningLevelChanged,
         &AppModel::xAIReasoningLevelChanged, &AppModel::tessarineOpenAIReasoningLevelChanged,
         &AppModel::tessarineAnthropicReasoningLevelChanged, &AppModel::tessarineXAIReasoningLevelChanged);
  return body;
}

// The typed key is held as a draft in the settings state: the field writes it there, Save reads it
// from there, and a successful request empties it there, which clears the field. The buttons also
// follow pendingKeyRequestChanged, because their text and availability depend on a request in
// progress.
QWidget* AISettingsSection::personalAPIKeySettings(QWidget* parent) {
  AppModel& model = state_.model();
  QVBoxLayout* rows = nullptr;
  auto* body = rowsColumn(parent, rows);
  body->setObjectName(QStringLiteral("personalAPIKeySettings"));
  auto* status = new QWidget(body);
  auto* statusRow = new QHBoxLayout(status);
  statusRow->setContentsMargins(0, 0, 0, 0);
  rows->addWidget(status);

  auto* field = new QLineEdit(body);
  field->setObjectName(QStringLiteral("aiAPIKeyField"));
  field->setEchoMode(QLineEdit::Password);
  field->setPlaceholderText(settingsText("Personal API key"));
  // The placeholder names the field, as it stays hidden once a key is typed.
  field->setAccessibleName(field->placeholderText());
  // The typed key must not reach an input method's history or a clipboard.
  field->setAttribute(Qt::WA_InputMethodEnabled, false);
  field->setContextMenuPolicy(Qt::NoContextMenu);
  rows->addWidget(field);
  connect(field, &QLineEdit::textEdited, this, [this](const QString& text) { state_.setAIAPIKeyDraft(text); });

  auto* buttons = new QWidget(body);
  auto* buttonRow = new QHBoxLayout(buttons);
  buttonRow->setContentsMargins(0, 0, 0, 0);
  auto* save = new QPushButton(settingsText("Save API key"), buttons);
  save->setObjectName(QStringLiteral("saveAPIKeyButton"));
  // In a dialog a push button is auto-default, and Return in the key field could press it. Off for
  // both buttons, so a request starts from a deliberate press.
  save->setAutoDefault(false);
  auto* remove = new QPushButton(settingsText("Remove API key"), buttons);
  remove->setObjectName(QStringLiteral("removeAPIKeyButton"));
  remove->setAutoDefault(false);
  buttonRow->addWidget(save);
  buttonRow->addWidget(remove);
  buttonRow->addStretch(1);
  rows->addWidget(buttons);
  // The task object is dropped at once. The coroutine has started by then and runs on without it,
  // reporting through the feedback line.
  connect(save, &QPushButton::clicked, this, [this] { [[maybe_unused]] auto saving = saveAIAPIKey(); });
  connect(remove, &QPushButton::clicked, this, [this] { [[maybe_unused]] auto removing = removeAIAPIKey(); });
  rows->addWidget(captionLabel(keyHelpText(), body));
  auto* feedback = captionLabel({}, body, true);
  feedback->setObjectName(QStringLiteral("aiKeyFeedback"));
  rows->addWidget(feedback);

  follow(&state_, body, [this, field, feedback] {
    // While the user types, field and draft already agree and the cursor stays where it is. The
    // write happens when the draft changed elsewhere, such as when a finished request cleared it.
    if (field->text() != state_.aiAPIKeyDraft()) field->setText(state_.aiAPIKeyDraft());
    feedback->setVisible(state_.aiKeyFeedback().has_value());
    feedback->setText(state_.aiKeyFeedback().value_or(QString()));
  }, &SettingsViewState::aiAPIKeyDraftChanged, &SettingsViewState::aiKeyFeedbackChanged);
  // While the keyring works on one request both buttons wait, the pressed one saying so.
  const auto refreshSave = [this, save] {
    // Runs on a change of the draft or of the pending request. A draft of nothing but blanks
    // leaves the button disabled, and so does a removal in progress, though the text then stays
    // "Save API key".
    save->setText(pendingKeyRequest_ == KeyRequest::saving ? settingsText("Saving…") : settingsText("Save API key"));
    save->setEnabled(pendingKeyRequest_ == KeyRequest::none && !state_.aiAPIKeyDraft().trimmed().isEmpty());
  };
  follow(&state_, save, refreshSave, &SettingsViewState::aiAPIKeyDraftChanged);
  connect(this, &AISettingsSection::pendingKeyRequestChanged, save, refreshSave);

  // Looks at the stored key and not at the draft, so a half-typed new key does not affect it.
  const auto refreshRemove = [this, &model, remove] {
    const AIProvider current = model.aiProvider();
    const bool stored = hasStoredKey(model, current);
    remove->setText(pendingKeyRequest_ == KeyRequest::removing ? settingsText("Removing…")
                                                               : settingsText("Remove API key"));
    remove->setEnabled(pendingKeyRequest_ == KeyRequest::none && stored);
  };
  follow(&model, remove, refreshRemove, &AppModel::aiProviderChanged, &AppModel::configuredAIProvidersChanged,
         &AppModel::unreadableAIProvidersChanged);
  connect(this, &AISettingsSection::pendingKeyRequestChanged, remove, refreshRemove);

  follow(&model, body, [&model, status, statusRow] {
    const AIProvider current = model.aiProvider();
    const bool stored = hasStoredKey(model, current);
    QString text;
    // Tested first because hasStoredKey() is true for an unreadable key as well; further down it
    // would be reported as saved.
    if (model.unreadableAIProviders().contains(current)) {
      text = settingsText("Keyring unavailable · personal requests will stop");
    } else if (model.usesPersonalAIKeys() && stored) {
      text = settingsText("Personal key saved · provider billing");
    } else if (stored) {
      text = settingsText("Personal key saved · managed AI selected");
    } else {
      text = settingsText("No personal key saved · managed AI");
    }
    // The line is rebuilt because its symbol changes along with its text. takeAt() hands over the
    // layout item but deleting that leaves its widget alive, so both are deleted. The loop ends
    // when the layout is empty and takeAt() returns null.
    while (auto* item = statusRow->takeAt(0)) {
      delete item->widget();
      delete item;
    }
    auto* line = captionSymbolLabel(text, stored ? QStringLiteral("key.fill") : QStringLiteral("key.slash"), status);
    line->setObjectName(QStringLiteral("keyStatus"));
    statusRow->addWidget(line);
  }, &AppModel::aiProviderChanged, &AppModel::usesPersonalAIKeysChanged, &AppModel::configuredAIProvidersChanged,
         &AppModel::unreadableAIProvidersChanged);
  return body;
}

namespace {

// The failure's text, or none once the keyring has done what was asked.
template <typename Error>
QCoro::Task<std::optional<QString>> failureText(QCoro::Task<std::expected<void, Error>> request) {
  // The request is taken by value, so it lives in this coroutine's frame while it waits; a
  // reference could outlive the caller's temporary. It is moved because a task cannot be copied.
  const auto result = co_await std::move(request);
  if (result) co_return std::nullopt;
  co_return message(result.error());
}

}  // namespace

// Supplies the part of runKeyRequest() that differs for saving. The draft reaches the lambda as a
// reference to a local of that coroutine, which stays alive until the request is done.
QCoro::Task<void> AISettingsSection::saveAIAPIKey() {
  return runKeyRequest(
      KeyRequest::saving,
      [](AppModel& model, const QString& draft, AIProvider provider) {
        return failureText(model.savePersonalAIKeyAsync(draft, provider));
      },
      settingsText("API key saved securely in the desktop's keyring."));
}

// Works on the provider chosen at the moment of the press and ignores the draft.
QCoro::Task<void> AISettingsSection::removeAIAPIKey() {
  return runKeyRequest(
      KeyRequest::removing,
      [](AppModel& model, const QString&, AIProvider provider) {
        return failureText(model.deletePersonalAIKeyAsync(provider));
      },
      settingsText("API key removed."));
}

// The signal is sent for a real change, after the new value is in place, because the buttons read
// pendingKeyRequest_ when it arrives.
void AISettingsSection::setPendingKeyRequest(KeyRequest request) {
  if (pendingKeyRequest_ == request) return;
  pendingKeyRequest_ = request;
  emit pendingKeyRequestChanged();
}

// Runs a save or a removal from start to feedback. It marks the request as pending, notes the
// draft and the provider, waits for the keyring, then frees the buttons and writes the outcome.
// Page and state may both be gone after the wait, so from there on the members are reached through
// the two guarded pointers alone.
QCoro::Task<void> AISettingsSection::runKeyRequest(
    KeyRequest kind, std::function<QCoro::Task<std::optional<QString>>(AppModel&, const QString&, AIProvider)> start,
    QString succeeded) {
  // Check and mark happen without a wait between them, so a second press cannot slip in. It ends
  // here without a trace, whichever of the two buttons it came from.
  if (pendingKeyRequest_ != KeyRequest::none) co_return;
  setPendingKeyRequest(kind);
  QPointer<AISettingsSection> self(this);
  QPointer<SettingsViewState> state(&state_);
  // Copied now, as the user may go on typing or choose another provider during the wait. The
  // copies say later what the request was about.
  const QString draft = state_.aiAPIKeyDraft();
  const AIProvider provider = state_.model().aiProvider();
  auto requesting = start(state_.model(), draft, provider);
  const auto failure = co_await std::move(requesting);
  // Comes before the provider check below. Were it after, choosing another provider during the
  // wait would leave both buttons disabled.
  if (self) self->setPendingKeyRequest(KeyRequest::none);
  // The line speaks of the provider shown; another one chosen meanwhile has
  // its own (empty) line, and its status row already shows the outcome.
  if (!state || state->model().aiProvider() != provider) co_return;
  // A failure keeps the draft, so the user can try again without typing the key anew.
  if (failure) {
    state->setAIKeyFeedback(*failure);
    co_return;
  }
  // Clears the draft if it is still the one the request began with. If "abc" was being saved and
  // the field now holds "abcd", the newer text stays. The same holds after a removal.
  if (state->aiAPIKeyDraft() == draft) state->setAIAPIKeyDraft({});
  state->setAIKeyFeedback(succeeded);
}

// The picker stores the voice choice, and the caption under it names the provider derived from
// that choice. Both are set by one function, so they change together.
QWidget* AISettingsSection::realtimeVoiceSettings(QWidget* parent) {
  AppModel& model = state_.model();
  QVBoxLayout* rows = nullptr;
  auto* body = rowsColumn(parent, rows);
  auto* picker = new QComboBox(body);
  keepWheelForScrolling(picker);
  picker->setObjectName(QStringLiteral("voiceAgentPicker"));
  // The rows are written out in the order Voice 1, 2, 3, whatever the order in the enum. A new
  // voice has to be added here and in voiceOptionTitle() to be offered with a title.
  for (const auto selection : {AIRealtimeVoiceSelection::openAI, AIRealtimeVoiceSelection::xAI,
                               AIRealtimeVoiceSelection::openAILive}) {
    picker->addItem(voiceOptionTitle(selection), static_cast<int>(selection));
  }
  connect(picker, &QComboBox::activated, body, [&model, picker](int index) {
    model.setAIRealtimeVoiceSelection(static_cast<AIRealtimeVoiceSelection>(picker->itemData(index).toInt()));
  });
  rows->addWidget(labelledRow(settingsText("Voice agent"), {}, picker, body));
  auto* providerCaption = captionLabel({}, body, true);
  rows->addWidget(providerCaption);
  follow(&model, body, [&model, picker, providerCaption] {
    // Setting the index here is display and not a choice, so the picker sends no signals
    // meanwhile.
    const QSignalBlocker blocker(picker);
    picker->setCurrentIndex(picker->findData(static_cast<int>(model.aiRealtimeVoiceSelection())));
    providerCaption->setText(
        settingsText("Voice provider: %1").arg(providerDisplayName(provider(model.aiRealtimeVoiceSelection()))));
  }, &AppModel::aiRealtimeVoiceSelectionChanged);
  rows->addWidget(captionLabel(settingsText("Applies when you start your next Voice session."), body));
  rows->addWidget(boundCheckBox(
      settingsText("End Voice Mode after 3 idle minutes"), body, &model,
      [&model] { return model.automaticallyEndsIdleVoiceMode(); },
      [&model](bool on) { model.setAutomaticallyEndsIdleVoiceMode(on); },
      &AppModel::automaticallyEndsIdleVoiceModeChanged));
  rows->addWidget(captionLabel(
      settingsText("The idle timer starts once the microphone is live and resets whenever voice activity or a user "
                   "transcript arrives. Turn this off to keep Voice Mode listening until you stop it or the provider "
                   "session ends."),
      body));
  return body;
}

// Shows where the workspace lies, how many memories are stored and what the session last reported
// as an error. The two larger actions are not carried out here: the buttons set a flag in the
// settings state, and the manager or the question appears from there.
QWidget* AISettingsSection::memoryWorkspaceSettings(QWidget* parent) {
  AppModel& model = state_.model();
  AIChatSessionModel* session = chatSession(model);
  QVBoxLayout* rows = nullptr;
  auto* body = rowsColumn(parent, rows);
  // Empty without a session; the path label is then blank and the button beside it disabled.
  const QString root = session ? QString::fromStdString(session->workspaceRootURL().string()) : QString();

  auto* folderRow = new QWidget(body);
  auto* folder = new QHBoxLayout(folderRow);
  folder->setContentsMargins(0, 0, 0, 0);
  folder->setSpacing(10);
  folder->addWidget(symbolLabel(settingsText("Local AI Workspace"), QStringLiteral("folder"), folderRow));
  auto* path = new MiddleElidedPathLabel(root, folderRow);
  path->setObjectName(QStringLiteral("workspacePath"));
  // The fixed family at the label's own size; the caption style follows.
  QFont monospaced = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  monospaced.setPointSizeF(path->font().pointSizeF());
  path->setFont(monospaced);
  styleAsCaption(*path);
  // The stretch gives the path the spare width of the row, and its zero minimum width lets it give
  // way before the button does.
  folder->addWidget(path, 1);
  auto* show = new QPushButton(settingsText("Show in Files"), folderRow);
  show->setEnabled(session != nullptr);
  folder->addWidget(show);
  rows->addWidget(folderRow);
  connect(show, &QPushButton::clicked, body, [session] {
    if (!session) return;
    // Returns at once; the task ends with the file manager's call.
    [[maybe_unused]] auto revealing = revealAIWorkspace(session->workspace(), session->workspaceRootURL());
  });

  rows->addWidget(captionLabel(
      settingsText("When enabled, Orvanta learns lasting facts and preferences from your chats and Voice "
                   "conversations automatically. Memory stays on this computer across new chats and restarts. Core "
                   "preferences and relevant memories are sent to your selected AI service to personalize replies. "
                   "You can review, edit or delete memories. Turning this off stops using and updating learned "
                   "memory; explicit “remember this” entries remain separate."),
      body));
  auto* memoryRow = new QWidget(body);
  auto* memoryLayout = new QHBoxLayout(memoryRow);
  memoryLayout->setContentsMargins(0, 0, 0, 0);
  auto* manage = new QPushButton(settingsText("Manage AI Memory…"), memoryRow);
  manage->setObjectName(QStringLiteral("manageAIMemoryButton"));
  connect(manage, &QPushButton::clicked, body, [this] { state_.setShowingAIMemoryManager(true); });
  memoryLayout->addWidget(manage);
  auto* count = captionLabel({}, memoryRow);
  count->setObjectName(QStringLiteral("memoryCount"));
  memoryLayout->addWidget(count, 1);
  rows->addWidget(memoryRow);
  // Needs a session as well as local history: with the setting switched off the memories cannot be
  // opened from here, even if some are stored.
  follow(&model, manage, [&model, manage, session] { manage->setEnabled(session && model.keepsAILocalHistory()); },
         &AppModel::keepsAILocalHistoryChanged);

  auto* reset = new QPushButton(settingsText("Reset AI History…"), body);
  markDestructive(*reset);
  reset->setObjectName(QStringLiteral("resetAIHistoryButton"));
  // Asks for confirmation and resets nothing itself.
  connect(reset, &QPushButton::clicked, body, [this] { state_.setConfirmingResetAIHistory(true); });
  auto* spinner = new QProgressBar(body);
  // Equal bounds of 0 make the bar a busy indicator without a percentage, as the length of a reset
  // is not known here.
  spinner->setRange(0, 0);
  spinner->setMaximumWidth(80);
  spinner->setTextVisible(false);
  auto* resetRow = new QWidget(body);
  auto* resetLayout = new QHBoxLayout(resetRow);
  resetLayout->setContentsMargins(0, 0, 0, 0);
  resetLayout->addWidget(reset);
  resetLayout->addWidget(spinner);
  resetLayout->addStretch(1);
  rows->addWidget(resetRow);
  auto* error = captionLabel({}, body, true);
  error->setObjectName(QStringLiteral("sessionError"));
  error->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QPalette red = error->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  error->setPalette(red);
  rows->addWidget(error);
  rows->addWidget(captionLabel(
      settingsText("Conversation records, automatic summaries, History.md, the separate User Memory.md file, project "
                   "folders, and Markdown files are stored locally here. AI file actions are restricted to this "
                   "folder; Orvanta does not provide shell access or arbitrary access to the rest of the computer."),
      body));

  // One function for four signals, one from the model and three from the session, so count,
  // button, indicator and error are read afresh together whichever of them changed.
  const auto refresh = [&model, session, count, reset, spinner, error] {
    count->setText(settingsText("%1 saved").arg(QLocale().toString(session ? session->memoryDiagnostics().activeCount : 0)));
    // Disabled while the history is still loading and while a reset runs, so a second reset cannot
    // be started from here over the first.
    reset->setEnabled(session && !session->isLoadingHistory() && !model.isResettingAIHistory());
    spinner->setVisible(model.isResettingAIHistory());
    const auto failure = session ? session->errorMessage() : std::nullopt;
    error->setVisible(failure.has_value());
    error->setText(failure.value_or(QString()));
  };
  follow(&model, body, refresh, &AppModel::isResettingAIHistoryChanged);
  if (session) {
    // The three signals fit in one list because their member pointers have the same type. One with
    // other parameters would need its own connect().
    for (auto signal : {&AIChatSessionModel::memoryDiagnosticsChanged, &AIChatSessionModel::isLoadingHistoryChanged,
                        &AIChatSessionModel::errorMessageChanged}) {
      connect(session, signal, body, refresh);
    }
  }
  return body;
}

// The slider applies a height to the model, and the model's signal sets the slider and the number
// beside it. The chat's height can also be changed by dragging its edge, and this way shows such a
// change here too.
QWidget* AISettingsSection::chatLayoutSettings(QWidget* parent) {
  AppModel& model = state_.model();
  QVBoxLayout* rows = nullptr;
  auto* body = rowsColumn(parent, rows);
  auto* slider = new QSlider(Qt::Horizontal, body);
  keepWheelForScrolling(slider);
  slider->setObjectName(QStringLiteral("aiChatStackHeightSlider"));
  slider->setRange(200, 900);
  slider->setSingleStep(10);
  slider->setPageStep(10);
  slider->setAccessibleName(settingsText("Drag to resize AI Chat"));
  auto* points = valueLabel(body);
  points->setObjectName(QStringLiteral("aiChatStackHeightValue"));
  auto* heightRow = new QWidget(body);
  auto* heightLayout = new QHBoxLayout(heightRow);
  heightLayout->setContentsMargins(0, 0, 0, 0);
  heightLayout->addWidget(plainLabel(settingsText("AI Chat stack height"), heightRow));
  heightLayout->addWidget(slider, 1);
  heightLayout->addWidget(points);
  rows->addWidget(heightRow);
  // Steps of 10 from 200; dragging applies, releasing saves. A key or a
  // click on the groove ends where it moves the slider: it saves at once.
  connect(slider, &QSlider::valueChanged, body, [&model, slider](int value) {
    // The step of the slider covers keys but not dragging, which can stop at any value, so the
    // height is rounded here: 347 becomes 200 + round(14.7) * 10 = 350, and 344 becomes 340.
    model.setAIChatStackHeight(200 + std::round((value - 200) / 10.0) * 10, !slider->isSliderDown());
  });
  // The height is already applied when the handle is let go; this passes the same value again with
  // the flag that saves it. Without it a drag would end unsaved, as valueChanged passes false
  // while the handle is down.
  connect(slider, &QSlider::sliderReleased, body,
          [&model] { model.setAIChatStackHeight(model.aiChatStackHeight(), true); });
  follow(&model, body, [&model, slider, points] {
    // Without the blocker, showing a height would count as moving the slider: a stored 345 would
    // come back through valueChanged as 350 and be saved, though the user touched nothing.
    const QSignalBlocker blocker(slider);
    // The slider holds values to its range of 200 to 900, while the text beside it shows the
    // model's own number.
    slider->setValue(static_cast<int>(model.aiChatStackHeight()));
    points->setText(pointsText(model.aiChatStackHeight()));
  }, &AppModel::aiChatStackHeightChanged);
  rows->addWidget(boundCheckBox(
      settingsText("Pin input to bottom of stack"), body, &model, [&model] { return model.pinsAIChatInputToStackBottom(); },
      [&model](bool on) { model.setPinsAIChatInputToStackBottom(on); }, &AppModel::pinsAIChatInputToStackBottomChanged));
  rows->addWidget(captionLabel(settingsText("When enabled, the input stays below the scrolling modules. You can also "
                                            "drag AI Chat’s bottom edge to change its height."),
                               body));
  rows->addWidget(
      captionLabel(settingsText("Use AI Chat’s expand arrow to open a separate, resizable chat window."), body));
  return body;
}

// Has its own stored level, apart from the reasoning level of the chat in serviceSettings(), and
// does not depend on the chosen provider.
QWidget* AISettingsSection::moduleCreatorEffortSettings(QWidget* parent) {
  AppModel& model = state_.model();
  QVBoxLayout* rows = nullptr;
  auto* body = rowsColumn(parent, rows);
  auto* picker = new QComboBox(body);
  keepWheelForScrolling(picker);
  picker->setObjectName(QStringLiteral("moduleCreatorEffortPicker"));
  // A fixed set of four, not filtered by acceptsReasoningLevel() as the chat's levels are.
  for (const auto level : {AIReasoningLevel::low, AIReasoningLevel::medium, AIReasoningLevel::high,
                           AIReasoningLevel::xhigh}) {
    picker->addItem(settingsText(title(level).toUtf8().constData()), static_cast<int>(level));
  }
  connect(picker, &QComboBox::activated, body, [&model, picker](int index) {
    model.setModuleCreatorReasoningLevel(static_cast<AIReasoningLevel>(picker->itemData(index).toInt()));
  });
  follow(&model, body, [&model, picker] {
    const QSignalBlocker blocker(picker);
    // Should the stored level not be among the four, findData() gives -1 and the picker shows no
    // choice. The model keeps its value until the user picks a row.
    picker->setCurrentIndex(picker->findData(static_cast<int>(model.moduleCreatorReasoningLevel())));
  }, &AppModel::moduleCreatorReasoningLevelChanged);
  rows->addWidget(labelledRow(settingsText("Module Creator effort"), {}, picker, body));
  rows->addWidget(captionLabel(
      settingsText("Module Creator defaults to low effort. Higher effort may take longer and cost more."), body));
  return body;
}

}  // namespace Orvanta
