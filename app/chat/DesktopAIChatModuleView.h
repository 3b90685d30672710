#pragma once
// The AI Chat module's one view: header row, message list, error line,
// composer bar, status row and, on the dashboard, the resize handle under the
// stack. It keeps no conversation of its own: it observes the application
// model, the chat session and the module creator and calls their
// operations. The dashboard card and the detached panel each build one;
// only the one in use scrolls and shows the creator's beta notice.
// Owner: its parent widget. Thread: main thread only.
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "app/assistant/hosted/TessarineBillingClient.h"
#include "app/assistant/providers/PersonalAIConnection.h"
#include "app/chat/AIChatViewRules.h"
#include "app/assistant/voice/RealtimeVoiceStartRequest.h"
#include "app/assistant/voice/XAIRealtimeVoiceAudioIO.h"

class QLabel;
class QMessageBox;
class QScrollArea;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace Orvanta {

class AIChatDictationModel;
class AIChatSymbolButton;
class AIChatTextLayoutCache;
class AIChatAttachmentFiles;
class AIChatSessionModel;
class AudioVisualizerCanvas;
class AudioVisualizerColorModePicker;
class AudioVisualizerPresetPicker;
class ModuleCreatorModel;
class AppModel;
class PersistentAIChatComposer;
class XAIRealtimeVoiceModel;
class AIChatStackResizeHandle;
class DesktopPaintedButton;
class DesktopIconButton;
class HoverButton;

// The pinned controls are the composer bar and its status row that the
// dashboard shows under the stack holding the chat while the input is
// pinned there; the card then draws no controls of its own. The menu
// composer is the status item's form: the same controls with the dictation
// and voice rows, always in chat mode, inked by the popover's palette. Both
// are sized by their content.
enum class AIChatViewPlacement { dashboardStack, pinnedControls, detachedPanel, menuComposer };

// The Module Creator's draft card in the creator's conversation; none
// until the creator's views install it (the list then leaves its place
// empty).
using ModuleCreatorDraftViewMaker = std::function<QWidget*(AppModel& model, ModuleCreatorModel& creator,
                                                           QWidget* parent)>;
void registerModuleCreatorDraftView(ModuleCreatorDraftViewMaker maker);

class DesktopAIChatModuleView : public QWidget {
  Q_OBJECT
 public:
  // Without a chat session (no AI Workspace folder) the view shows its empty
  // state and a composer that cannot send.
  DesktopAIChatModuleView(AppModel& model, AIChatSessionModel* session, AIChatViewPlacement placement,
                          QWidget* parent = nullptr);

  bool isDetached() const { return placement_ == AIChatViewPlacement::detachedPanel; }
  bool isMenuComposer() const { return placement_ == AIChatViewPlacement::menuComposer; }
  bool showsOnlyControls() const { return isMenuComposer() || placement_ == AIChatViewPlacement::pinnedControls; }
  // The card in a stack leaves its controls to the pinned strip.
  bool pinsControls() const;
  // Not in the menu composer, and the module creator is in creator mode.
  bool showsCreatorContent() const;
  bool isCreatorGenerating() const;
  // Called before a message is sent or dictation starts, so that the host
  // can bring the whole conversation into view.
  std::function<void()> revealConversation;
  bool hasAIConnection() const;
  bool canSubmitComposer() const;
  // A mode command switches modes; in creator mode the description goes to
  // the creator; otherwise the draft is sent as a chat message. The
  // personal key is read first, awaited; the composer cannot submit again
  // until it has been, and nothing is sent when the view, the session or
  // the permission to submit is gone by then.
  QCoro::Task<void> submitComposer();
  // The send button: sends, or stands for the creator's running request.
  void sendOrCancel();
  // The mode toggle: leaves creator mode, or asks for it (the creator may
  // first show its beta notice).
  void toggleComposerMode();
  bool canToggleComposerMode() const;
  bool canUseDictation() const;
  // The microphone button: stops a listening dictation (which then sends),
  // otherwise starts one after the draft as it stands now.
  void toggleDictation();
  // Each transcript replaces the previous one after the base draft; the
  // completed one is sent at once, through the usual checks.
  void applyDictationTranscript(const QString& transcript, const QString& base);
  void completeDictation(const QString& transcript, const QString& base);
  DesktopAIChatScrollRevision scrollRevision() const;

  // Realtime voice, through the voice model the application installs
  // (none: its controls are hidden).
  bool isRealtimeVoiceActive() const;
  // Own key for the voice's provider, or the hosted service configured.
  bool canStartRealtimeVoice() const;
  // The voice button: stops a running session, else starts one.
  void toggleRealtimeVoice();
  // Checks the busy states again, then asks for the microphone, prepares the
  // session and gets a credential before the voice starts; every failure is
  // the voice model's error.
  void startRealtimeVoice();
  bool isVoiceStartPending() const { return previewVoiceRequestInProgress_; }
  void startPersonalVoiceSession(PersonalAIConnection connection);
  void startManagedVoiceSession(QString clientSecret, QString webSocketURL);
  // The microphone permission asked before a voice session; the platform's
  // unless a test replaces it.
  std::function<QCoro::Task<XAIRealtimeVoiceAudioIO::MicrophoneAccess>()> microphoneAccessRequester;
  PersistentAIChatComposer* composer() const { return composer_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildHeader(QVBoxLayout* layout);
  QWidget* buildComposerBar();
  QWidget* buildStatusRow();
  QWidget* buildDictationRow();
  void connectCreator();
  void updateModeToggle();
  void updateBetaWarning();
  void updateDictationButton();
  void updateDictationRow();
  void elideDictationStatus();
  void elideError();
  void applyAppearance();
  void applyStackHeight();
  void rebuildMessages();
  void updateHeader();
  void updateComposer();
  void updateStatusRow();
  void updateStatusItems();
  void fitStatusRow();
  // The header's wide spacing while it fits, its narrow one otherwise.
  void fitHeader();
  void updateError();
  // The history button toggles the menu; its entries follow the session
  // while it is open.
  void showConversationMenu();
  void fillConversationMenu(QScrollArea& menu);
  void followConversation();
  void scrollToLatest();
  void scrollStep(int sequence, std::size_t step);
  QWidget* attachmentView(const AIChatAttachment& attachment, QWidget* parent) const;
  QString modelIDInUse() const;
  // The creator's conversation in creator mode, else the session's shown
  // messages.
  QList<AIChatMessage> visibleMessages() const;
  // The creator's description in creator mode, else the chat draft.
  QString composerText() const;
  void setComposerText(const QString& text);
  // Whether the beta notice belongs to this view: never to the controls,
  // and only to the view in use (the card while docked, the panel while
  // detached).
  bool presentsAlerts() const;
  bool usesHostedService() const;
  QWidget* buildVoiceStatusRow();
  QWidget* buildVoicePanel();
  void connectVoice();
  void updateVoiceButton();
  void updateVoiceRow();
  void elideVoiceRow();
  void updateVoicePanel();
  void realtimeVoiceActivityChanged(bool active);
  void applySynthesizerAfterVoice();
  void startVoiceSession(std::optional<PersonalAIConnection> connection, RealtimeVoiceStartRequest request);
  QCoro::Task<void> authorizeAndStartVoice();
  QCoro::Task<std::expected<TessarineManagedVoiceSession, QString>> requestManagedVoiceSession();
  AIAppDataSnapshot captureSnapshot() const;
  QString voiceInstructionsFor(const AIAppDataSnapshot& snapshot) const;
  QPixmap spinnerPicture(int side) const;
  // At most `lines` lines of `text` at the label's width (at least
  // `minimumWidth`), the last ending in "…" when the text goes on.
  static void showLineLimited(QLabel& label, const QString& text, int lines, int minimumWidth);
  // The ink is white on the dark appearance (the menu composer's own scheme there).
  bool usesLightInk() const;
  QColor ink(double opacity) const;

  AppModel& model_;
  QPointer<AIChatSessionModel> session_;
  QPointer<AIChatDictationModel> dictation_;
  QPointer<ModuleCreatorModel> creator_;
  QPointer<XAIRealtimeVoiceModel> voice_;
  bool previewVoiceRequestInProgress_ = false;
  bool wasVoiceActive_ = false;
  AIChatViewPlacement placement_;
  int composerFocusRequest_ = 0;
  bool readingConnection_ = false;
  std::optional<DesktopAIChatScrollRevision> lastRevision_;
  int scrollSequence_ = 0;
  // True from a scroll to the latest message until the user scrolls away.
  bool followsLatest_ = true;
  bool scrollingToLatest_ = false;

  QWidget* header_ = nullptr;
  HoverButton* historyButton_ = nullptr;
  HoverButton* deleteButton_ = nullptr;
  DesktopIconButton* detachButton_ = nullptr;
  QLabel* betaLabel_ = nullptr;
  QWidget* conversationArea_ = nullptr;
  QWidget* composerBar_ = nullptr;
  QWidget* statusRow_ = nullptr;
  DesktopPaintedButton* modeToggle_ = nullptr;
  QPointer<QMessageBox> betaWarning_;
  QPointer<QWidget> conversationMenu_;
  QScrollArea* scroll_ = nullptr;
  // Line breaks of the messages' texts, kept across rebuilds of the list.
  AIChatTextLayoutCache* textLayouts_ = nullptr;
  AIChatAttachmentFiles* attachmentFiles_ = nullptr;
  // Counted up when the messages' rows must be built anew: the appearance
  // changed, or an attachment's look found something new.
  int appearanceGeneration_ = 0;
  int thumbnailGeneration_ = 0;
  QWidget* list_ = nullptr;
  QVBoxLayout* listLayout_ = nullptr;
  QWidget* thinkingRow_ = nullptr;
  // The creator's draft panel lives across the list's rebuilds (a draft in
  // play, an open group or confirmation stay); it takes a new appearance itself.
  QPointer<QWidget> draftCard_;
  QWidget* errorRow_ = nullptr;
  QLabel* errorIcon_ = nullptr;
  QLabel* errorLabel_ = nullptr;
  QWidget* fieldBox_ = nullptr;
  PersistentAIChatComposer* composer_ = nullptr;
  AIChatSymbolButton* dictationButton_ = nullptr;
  QTimer* dictationSpinner_ = nullptr;
  int spinnerStep_ = 0;
  QWidget* dictationRow_ = nullptr;
  QLabel* dictationDot_ = nullptr;
  QLabel* dictationStatus_ = nullptr;
  QToolButton* dictationSettingsButton_ = nullptr;
  QToolButton* dictationDismissButton_ = nullptr;
  AIChatSymbolButton* sendButton_ = nullptr;
  AIChatSymbolButton* voiceButton_ = nullptr;
  QWidget* voiceRow_ = nullptr;
  QLabel* voiceDot_ = nullptr;
  QLabel* voiceStatus_ = nullptr;
  QWidget* voiceEchoItems_ = nullptr;
  QLabel* voiceTranscriptSeparator_ = nullptr;
  QLabel* voiceTranscript_ = nullptr;
  QToolButton* voiceSettingsButton_ = nullptr;
  // Made with the first voice session the view shows.
  QWidget* voicePanel_ = nullptr;
  QLabel* panelDot_ = nullptr;
  QLabel* panelStatus_ = nullptr;
  AudioVisualizerColorModePicker* colorModePicker_ = nullptr;
  AudioVisualizerPresetPicker* presetPicker_ = nullptr;
  AudioVisualizerCanvas* levels_ = nullptr;
  QLabel* userTranscript_ = nullptr;
  QLabel* voiceReply_ = nullptr;
  QTimer* levelTimer_ = nullptr;
  QLabel* creatorLabel_ = nullptr;
  QLabel* creatorLimitLabel_ = nullptr;
  QLabel* counterLabel_ = nullptr;
  QLabel* counterSeparator_ = nullptr;
  QLabel* assistantLabel_ = nullptr;
  QLabel* assistantSeparator_ = nullptr;
  QLabel* reasoningLabel_ = nullptr;
  QLabel* capabilityIcon_ = nullptr;
  QLabel* usageLabel_ = nullptr;
  AIChatStackResizeHandle* resizeHandle_ = nullptr;
};

}  // namespace Orvanta
