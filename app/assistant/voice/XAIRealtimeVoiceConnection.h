#pragma once
// One realtime voice session's WebSocket, with whichever provider it talks
// to (xAI, OpenAI realtime or OpenAI live) and however it authenticates (the
// user's key, or a hosted session's client secret): the connect operations
// with their configuration handshake, the audio it sends, every server frame
// turned into an event for the voice model, the provider's function calls
// run through the application's tool handler and answered, the live
// provider's delegations, and a hosted session's renewal at its duration
// limit.
//
// Frames are handled strictly one after another, a tool pass included:
// events reach the handler in frame order. The handler may close the
// connection while it runs; nothing of the closed socket follows.
//
// Owner: the voice model, through a shared pointer; its running work keeps
// it alive until that work notices the close. Thread: main thread only.
// Failures: the connect operations return the text to show; an open
// connection reports failures as events and then `disconnected`.
#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

#include "app/assistant/chat/AIAppActionPerformer.h"
#include "app/assistant/chat/AIAppDataPrompting.h"
#include "app/assistant/providers/AIJSONValue.h"
#include "app/assistant/providers/AIRealtimeVoiceSelection.h"
#include "app/assistant/voice/RealtimeVoiceStartRequest.h"
#include "app/assistant/voice/RealtimeVoiceToolFlow.h"
#include "app/platform/clocks/Clock.h"

class QWebSocket;

namespace Orvanta {

struct XAIRealtimeVoiceEvent {
  enum class Kind {
    providerSelected,
    userTranscript,
    userTranscriptDelta,
    assistantTranscript,
    assistantAudio,
    failure,
    configured,
    renewing,
    responseStarted,
    speechStarted,
    speechStopped,
    audioDone,
    responseDone,
    disconnected,
  };
  Kind kind = Kind::configured;
  AIRealtimeVoiceSelection selection = AIRealtimeVoiceSelection::xAI;
  QString text;
  bool isFinal = false;
  QByteArray audio;
  friend bool operator==(const XAIRealtimeVoiceEvent&, const XAIRealtimeVoiceEvent&) = default;
};

class XAIRealtimeVoiceConnection : public QObject, public std::enable_shared_from_this<XAIRealtimeVoiceConnection> {
 public:
  using Result = std::expected<void, QString>;
  // One wait resumed from the event loop (the handshake, a delegation's end).
  struct Gate;
  using Renewal = std::function<QCoro::Task<std::expected<RealtimeVoiceRenewal, QString>>()>;

  // The text of a read_app_data call from a snapshot; failures as text.
  using AppDataReader =
      std::function<std::expected<QString, QString>(const AIAppDataSnapshot& snapshot, const AIWorkspaceToolCall& call)>;

  struct Dependencies {
    std::function<void(const XAIRealtimeVoiceEvent&)> eventHandler;
    // Outgoing texts go here instead of the socket (tests).
    std::function<Result(const QString& text)> eventSender;
    std::function<AIAppDataSnapshot()> appDataProvider;
    // Without one, reads go through the tool handler too.
    AppDataReader appDataReader;
    // Whether a read can be answered from a full snapshot; the others go
    // through the tool handler. None answers every read there.
    std::function<bool(const AIWorkspaceToolCall& call)> answersFromSnapshot;
    AIAppActionPerformer appToolHandler;
    bool routesAppDataThroughTools = false;
    AIRealtimeVoiceSelection selection = AIRealtimeVoiceSelection::xAI;
    RealtimeVoiceTextReply liveDelegation;
    std::shared_ptr<Clock> clock;
  };

  static constexpr double configurationTimeoutSeconds = 15;
  static constexpr int maximumToolOutputCharacters = 60'000;
  static constexpr int maximumLiveDelegations = 256;

  static std::shared_ptr<XAIRealtimeVoiceConnection> make(Dependencies dependencies);
  ~XAIRealtimeVoiceConnection() override;

  QCoro::Task<Result> connectWithAPIKey(QString apiKey, QString instructions);
  QCoro::Task<Result> connectWithClientSecret(QString clientSecret, QString webSocketURL, QString instructions);
  // Dropped while not configured; a failed send is a failure event.
  void sendAudio(const QByteArray& chunk);
  // Closes with 1000; a pending connect fails with "Voice disconnected".
  void close();
  // Tells the assistant something mid-session and asks it to answer.
  Result sendSystemMessage(const QString& text);

  void setManagedRenewal(Renewal renewal) { managedRenewal_ = std::move(renewal); }
  // Stops a pending hosted-session renewal.
  void cancelRenewal() { ++renewalGeneration_; }
  AIRealtimeVoiceSelection selection() const { return dependencies_.selection; }
  bool isConfigured() const { return isConfigured_; }

 private:
  struct Frame {
    enum class Kind { text, binary, failed };
    Kind kind = Kind::text;
    QString text;
    QByteArray bytes;
  };

  explicit XAIRealtimeVoiceConnection(Dependencies dependencies);

  QCoro::Task<Result> open(QNetworkRequest request, QString configuration);
  // A built request and first message, or the first failure of the two.
  QCoro::Task<Result> openBuilt(std::expected<QNetworkRequest, QString> request,
                                std::expected<QString, QString> configuration);
  QCoro::Task<Result> waitUntilConfigured();
  void finishConfiguration(std::optional<QString> error);
  void attachSocket(QNetworkRequest request, QString configuration);
  void receive(Frame frame);
  static QCoro::Task<void> processFrames(std::shared_ptr<XAIRealtimeVoiceConnection> self);
  QCoro::Task<Result> handleServerMessage(QString text);
  QCoro::Task<Result> handleLiveEvent(const AIJSONValue& event, const std::string& type, bool& handled);
  QCoro::Task<Result> handleResponseDone(AIJSONValue event);
  QCoro::Task<std::expected<bool, QString>> executeToolCall(RealtimeVoiceToolFlow::Call call);
  Result handleProviderSelection(const AIJSONValue& event);
  Result handleErrorEvent(const AIJSONValue& event);
  void flushLiveTranscripts();
  void startRenewal();
  static QCoro::Task<void> renew(std::weak_ptr<XAIRealtimeVoiceConnection> weak, unsigned long generation);
  static QCoro::Task<void> delegate(std::weak_ptr<XAIRealtimeVoiceConnection> weak, QString delegationID,
                                    QString transcript, const QWebSocket* socket, unsigned long generation,
                                    std::stop_token stop, std::shared_ptr<Gate> previous,
                                    std::shared_ptr<Gate> done);
  // Withdraws the running delegation: its answer is not sent, and its work stops.
  void cancelLiveDelegation();
  Result sendText(const QString& text);
  void emitEvent(XAIRealtimeVoiceEvent event);
  void emitAudio(QByteArray audio);
  void emitAudioDelta(const AIJSONValue& event);
  void dropSocket();

  Dependencies dependencies_;
  Renewal managedRenewal_;
  std::optional<QString> managedInstructions_;
  bool orientationGreetingPending_ = false;
  // The tool names the session's configuration offered; calls of any other are refused.
  QSet<QString> offeredTools_;
  unsigned long renewalGeneration_ = 0;

  QWebSocket* socket_ = nullptr;
  QString pendingConfiguration_;
  // Counts sockets: work started on one socket ends harmlessly on another.
  unsigned long socketGeneration_ = 0;
  std::deque<Frame> frames_;
  bool processing_ = false;

  std::shared_ptr<Gate> handshake_;
  std::unique_ptr<ClockTimer> configurationTimeout_;
  std::optional<QString> configurationFailure_;
  bool isConfigured_ = false;
  bool intentionallyClosed_ = false;
  RealtimeVoiceToolFlow toolFlow_;

  unsigned long liveDelegationGeneration_ = 0;
  std::stop_source liveDelegationStop_;
  // Ends when the newest delegation has; the next one waits for it.
  std::shared_ptr<Gate> lastDelegation_;
  QSet<QString> liveDelegationIDs_;
  QString liveTranscript_;
  std::optional<QString> liveTranscriptRole_;
  QString liveUserTranscript_;
  QString liveAssistantTranscript_;
};

}  // namespace Orvanta
