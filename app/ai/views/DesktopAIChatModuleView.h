#pragma once
// The AI Chat module's one view: header row, message list, error line,
// composer bar, status row and, on the dashboard, the resize handle under the
// stack. It keeps no conversation of its own: it observes the application
// model and the chat session and calls their operations. The dashboard card
// and the detached panel each build one; only the one in use scrolls.
// Owner: its parent widget. Thread: main thread only.
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "app/ai/views/AIChatViewRules.h"

class QLabel;
class QScrollArea;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace Orvanta {

class AIChatDictationModel;
class AIChatSessionModel;
class AppModel;
class PersistentAIChatComposer;
class AIChatStackResizeHandle;

// The menu composer is the status item's form: the composer bar and its
// status row only, always in chat mode, sized by its content.
enum class AIChatViewPlacement { dashboardStack, detachedPanel, menuComposer };

class DesktopAIChatModuleView : public QWidget {
  Q_OBJECT
 public:
  // Without a chat session (no AI Workspace folder) the view shows its empty
  // state and a composer that cannot send.
  DesktopAIChatModuleView(AppModel& model, AIChatSessionModel* session, AIChatViewPlacement placement,
                          QWidget* parent = nullptr);

  bool isDetached() const { return placement_ == AIChatViewPlacement::detachedPanel; }
  bool showsOnlyControls() const { return placement_ == AIChatViewPlacement::menuComposer; }
  // Called before a message is sent, so that the host can bring the whole
  // conversation into view.
  std::function<void()> revealConversation;
  bool hasAIConnection() const;
  bool canSubmitComposer() const;
  // Sends the draft as a chat message when the composer may submit. The
  // personal key is read first, awaited; the composer cannot submit again
  // until it has been, and nothing is sent when the view, the session or
  // the permission to submit is gone by then.
  QCoro::Task<void> submitComposer();
  bool canUseDictation() const;
  // The microphone button: stops a listening dictation (which then sends),
  // otherwise starts one after the draft as it stands now.
  void toggleDictation();
  // Each transcript replaces the previous one after the base draft; the
  // completed one is sent at once, through the usual checks.
  void applyDictationTranscript(const QString& transcript, const QString& base);
  void completeDictation(const QString& transcript, const QString& base);
  DesktopAIChatScrollRevision scrollRevision() const;
  PersistentAIChatComposer* composer() const { return composer_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void buildHeader(QVBoxLayout* layout);
  void buildComposer(QVBoxLayout* layout);
  void buildDictationRow(QVBoxLayout* layout);
  void updateDictationButton();
  void updateDictationRow();
  void elideDictationStatus();
  void applyAppearance();
  void applyStackHeight();
  void rebuildMessages();
  void updateHeader();
  void updateComposer();
  void updateStatusRow();
  void updateError();
  void showConversationMenu();
  void followConversation();
  void scrollToLatest();
  QWidget* attachmentView(const AIChatAttachment& attachment, QWidget* parent) const;
  QString modelIDInUse() const;
  bool usesHostedService() const;
  bool isRealtimeVoiceActive() const;
  QColor ink(double opacity) const;

  AppModel& model_;
  QPointer<AIChatSessionModel> session_;
  QPointer<AIChatDictationModel> dictation_;
  AIChatViewPlacement placement_;
  int composerFocusRequest_ = 0;
  bool readingConnection_ = false;
  std::optional<DesktopAIChatScrollRevision> lastRevision_;
  int scrollSequence_ = 0;

  QToolButton* historyButton_ = nullptr;
  QToolButton* deleteButton_ = nullptr;
  QToolButton* detachButton_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* list_ = nullptr;
  QVBoxLayout* listLayout_ = nullptr;
  QWidget* thinkingRow_ = nullptr;
  QLabel* errorLabel_ = nullptr;
  QWidget* fieldBox_ = nullptr;
  PersistentAIChatComposer* composer_ = nullptr;
  QToolButton* dictationButton_ = nullptr;
  QTimer* dictationSpinner_ = nullptr;
  int spinnerStep_ = 0;
  QWidget* dictationRow_ = nullptr;
  QLabel* dictationDot_ = nullptr;
  QLabel* dictationStatus_ = nullptr;
  QToolButton* dictationSettingsButton_ = nullptr;
  QToolButton* dictationDismissButton_ = nullptr;
  QToolButton* sendButton_ = nullptr;
  QLabel* counterLabel_ = nullptr;
  QLabel* assistantLabel_ = nullptr;
  QLabel* reasoningLabel_ = nullptr;
  QLabel* capabilityIcon_ = nullptr;
  QLabel* usageLabel_ = nullptr;
  AIChatStackResizeHandle* resizeHandle_ = nullptr;
};

}  // namespace Orvanta
