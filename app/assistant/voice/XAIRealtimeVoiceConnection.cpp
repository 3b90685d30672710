/*
 * Runs one realtime voice session over a web socket: it opens the socket for the chosen provider,
 * sends the session's configuration and suspends the caller until the server confirms it or the
 * attempt fails. Messages, errors and disconnects become frames in one queue, which a single
 * coroutine drains in order, turning them into events for the owner and tool calls into outputs
 * sent back. Code that suspends remembers a generation number (of the socket, the renewal or the
 * live delegation) and compares it on waking, so that work begun for an earlier one stops. In a
 * live session, delegated tasks run beside the queue, one after another. All of this shares state
 * without locks and relies on running on one event loop.
 */
#include "app/assistant/voice/XAIRealtimeVoiceConnection.h"

#include <QCoreApplication>
#include <QWebSocket>

#include <coroutine>

#include "app/assistant/providers/AIClientError.h"
#include "app/assistant/providers/AIHTTPExchange.h"
#include "app/assistant/providers/PersonalAIConnection.h"
#include "app/assistant/voice/RealtimeVoiceMessages.h"
#include "app/assistant/voice/XAIRealtimeVoiceError.h"
#include "app/platform/http/HTTPExchange.h"
#include "app/platform/text/GraphemeText.h"

namespace Orvanta {

namespace {

using Event = XAIRealtimeVoiceEvent;
using EventKind = XAIRealtimeVoiceEvent::Kind;
using ErrorKind = XAIRealtimeVoiceError::Kind;

QString voiceErrorText(ErrorKind kind) { return message(XAIRealtimeVoiceError::of(kind)); }

Event plainEvent(EventKind kind) {
  Event event;
  event.kind = kind;
  return event;
}

// `isFinal` is true only for a transcript that is complete; deltas, running updates and failure
// texts leave it false.
Event textEvent(EventKind kind, QString text, bool isFinal = false) {
  Event event;
  event.kind = kind;
  event.text = std::move(text);
  event.isFinal = isFinal;
  return event;
}

std::optional<QString> textMember(const AIJSONValue& object, std::string_view key) {
  const auto text = stringMember(object, key);
  if (!text) return std::nullopt;
  return qtext(*text);
}

// Standard Base64 only: anything outside the alphabet decodes to nothing.
std::optional<QByteArray> strictBase64(const QString& text) {
  // Without the abort flag Qt skips characters outside the alphabet and decodes the rest, which
  // would turn a damaged delta into noise.
  auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  return *decoded;
}

// Whole user-perceived characters, as the limits count them.
QString lastCharacters(const QString& text, qsizetype count) {
  // The size in UTF-16 units is never below the number of characters, so a text this short needs
  // no counting.
  if (text.size() <= count) return text;
  // With a count of 16,000 and a text of 16,005 characters the surplus is 5, and the first five
  // are cut. A text long only in UTF-16 units has no surplus and comes back whole.
  const qsizetype surplus = graphemeCount(text) - count;
  return surplus > 0 ? text.mid(graphemePrefix(text, surplus).size()) : text;
}

// The output handleResponseDone() sends for a synth call it skips, so that the model still gets an
// answer for that call.
const QString notExecutedText = QStringLiteral(
    "Not executed: a preceding synth tool failed. Read its error, repair the specified note field or use the returned "
    "current score_id. Send dependent synth operations one response at a time; do not guess IDs or create replacement "
    "drafts.");

}  // namespace

// Resumed from the event loop, so that whoever ends a wait never runs the
// waiting work inside its own call.
struct XAIRealtimeVoiceConnection::Gate {
  // Room for one waiter: a second coroutine suspended on the same gate would overwrite the first
  // handle, and the first would never resume.
  std::coroutine_handle<> waiting;
  // Stays true once set, so a wait that begins after end() does not suspend at all.
  bool ended = false;

  // May be called repeatedly: the flag and the emptied handle let the waiter be resumed once at
  // most. The queued call holds the handle itself, so the gate may be gone by the time it runs.
  void end() {
    if (ended) return;
    ended = true;
    if (auto handle = std::exchange(waiting, {})) {
      QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
  }
};

namespace {

// The state lives behind the pointer: the awaiter suspended is a copy in the
// coroutine frame.
template <typename State>
struct SharedGateAwaiter {
  std::shared_ptr<State> state;
  // A null state counts as ended; the first live delegation has no predecessor and passes straight
  // through.
  bool await_ready() const noexcept { return !state || state->ended; }
  void await_suspend(std::coroutine_handle<> handle) noexcept { state->waiting = handle; }
  void await_resume() const noexcept {}
};

}  // namespace

using VoiceGateAwaiter = SharedGateAwaiter<XAIRealtimeVoiceConnection::Gate>;

// The object must be owned by a shared_ptr from the start, because its coroutines call
// shared_from_this() and weak_from_this().
std::shared_ptr<XAIRealtimeVoiceConnection> XAIRealtimeVoiceConnection::make(Dependencies dependencies) {
  return std::shared_ptr<XAIRealtimeVoiceConnection>(new XAIRealtimeVoiceConnection(std::move(dependencies)));
}

XAIRealtimeVoiceConnection::XAIRealtimeVoiceConnection(Dependencies dependencies)
    : dependencies_(std::move(dependencies)) {
  // waitUntilConfigured() uses the clock unchecked, so it has to be set here.
  if (!dependencies_.clock) dependencies_.clock = std::make_shared<SystemClock>();
}

XAIRealtimeVoiceConnection::~XAIRealtimeVoiceConnection() {
  if (handshake_) handshake_->end();
  dropSocket();
}

// Opens a session with the user's own key. One provider first trades the key for a client secret
// over HTTP and opens the socket with that; the other two put the key into the socket request. The
// strings are taken by value because the coroutine outlives the caller's arguments.
QCoro::Task<XAIRealtimeVoiceConnection::Result> XAIRealtimeVoiceConnection::connectWithAPIKey(QString apiKey,
                                                                                              QString instructions) {
  // Holds the object through the suspensions below; without it the last owner could let go while
  // the HTTP exchange runs, and the code after it would use a destroyed object.
  auto keep = shared_from_this();
  offeredTools_ = offeredVoiceToolNames(dependencies_.selection, instructions);
  switch (dependencies_.selection) {
    case AIRealtimeVoiceSelection::xAI: {
      auto exchangeRequest = clientSecretRequest(apiKey);
      if (!exchangeRequest) co_return std::unexpected(exchangeRequest.error());
      auto exchanging = performHTTPExchange(sharedURLSession(), *exchangeRequest, clientSecretRequestBody(), {});
      auto response = co_await std::move(exchanging);
      if (!response) co_return std::unexpected(message(response.error()));
      if (!response->statusCode) co_return std::unexpected(voiceErrorText(ErrorKind::invalidResponse));
      const int status = *response->statusCode;
      // Outside 200 to 299 the body is read as an error, and the message found there goes into the
      // text returned.
      if (status < 200 || status > 299) {
        co_return std::unexpected(
            message(XAIRealtimeVoiceError::providerError(status, realtimeVoiceErrorMessage(response->body))));
      }
      auto secret = decodeClientSecret(response->body);
      if (!secret) co_return std::unexpected(secret.error());
      auto opening = openBuilt(xAIWebSocketRequest(*secret), xAISessionConfiguration(instructions));
      co_return co_await std::move(opening);
    }
    case AIRealtimeVoiceSelection::openAI: {
      auto opening = openBuilt(openAIWebSocketRequest(apiKey), openAISessionUpdateMessage(instructions));
      co_return co_await std::move(opening);
    }
    case AIRealtimeVoiceSelection::openAILive: {
      auto opening = openBuilt(liveSessionRequest(apiKey), sessionStartMessage(instructions));
      co_return co_await std::move(opening);
    }
  }
  // Reached only if the selection holds none of the three values, since each case above returns.
  co_return std::unexpected(voiceErrorText(ErrorKind::invalidResponse));
}

// Stops at the first part that could not be built, the request before the configuration, so that
// no socket is opened for a session that could not be set up.
QCoro::Task<XAIRealtimeVoiceConnection::Result> XAIRealtimeVoiceConnection::openBuilt(
    RealtimeVoiceResult<QNetworkRequest> request, RealtimeVoiceResult<QString> configuration) {
  if (!request) co_return std::unexpected(request.error());
  if (!configuration) co_return std::unexpected(configuration.error());
  auto opening = open(*request, *configuration);
  co_return co_await std::move(opening);
}

// Opens a managed session, whose provider is named by the server after the socket is open.
// handleProviderSelection() then does what connectWithAPIKey() does up front: it fixes the offered
// tools and sends the setup.
QCoro::Task<XAIRealtimeVoiceConnection::Result> XAIRealtimeVoiceConnection::connectWithClientSecret(
    QString clientSecret, QString webSocketURL, QString instructions) {
  auto keep = shared_from_this();
  auto request = managedWebSocketRequest(webSocketURL, clientSecret);
  if (!request) co_return std::unexpected(request.error());
  // Kept for handleProviderSelection(), which treats a provider message as invalid when no
  // instructions are stored.
  managedInstructions_ = instructions;
  // Makes the first "session.updated" ask for a response, so that the assistant speaks before the
  // user does.
  orientationGreetingPending_ = isOrientationInstructions(instructions);
  // The tools come with the configuration, once the service names its provider.
  offeredTools_.clear();
  // Nothing is sent until the service names its provider.
  auto opening = open(*request, QString());
  co_return co_await std::move(opening);
}

// Common end of the ways to connect: clears what the previous session left, attaches the socket
// and waits for the configuration. On success the socket stays open; on failure everything is
// closed before the error is returned.
QCoro::Task<XAIRealtimeVoiceConnection::Result> XAIRealtimeVoiceConnection::open(QNetworkRequest request,
                                                                                 QString configuration) {
  auto keep = shared_from_this();
  // After a close() this is still true, and processFrames() would then ignore the outcome of every
  // frame of the new socket.
  intentionallyClosed_ = false;
  toolFlow_ = {};
  isConfigured_ = false;
  // close() records a failure when the session is not configured; left in place, it would end the
  // coming wait at once.
  configurationFailure_.reset();
  attachSocket(std::move(request), std::move(configuration));
  auto waiting = waitUntilConfigured();
  auto configured = co_await std::move(waiting);
  if (!configured) {
    close();
    co_return std::unexpected(configured.error());
  }
  co_return Result{};
}

// Replaces the current socket. Each handler captures the socket it was made for and compares it
// with `socket_`, so a late signal from a replaced one does nothing.
void XAIRealtimeVoiceConnection::attachSocket(QNetworkRequest request, QString configuration) {
  dropSocket();
  // Tells a message handler still suspended for the earlier socket that its session is over.
  ++socketGeneration_;
  frames_.clear();
  auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest);
  socket_ = socket;
  pendingConfiguration_ = std::move(configuration);
  // Shared by the connected and disconnected handlers, which both outlive this function.
  auto opened = std::make_shared<bool>(false);
  connect(socket, &QWebSocket::connected, this, [this, socket, opened] {
    *opened = true;
    // A managed session has an empty configuration here, so nothing goes out on connecting.
    if (socket != socket_ || pendingConfiguration_.isEmpty()) return;
    // Taken out before sending, so that it is sent once.
    const QString text = std::exchange(pendingConfiguration_, QString());
    if (auto sent = sendText(text); !sent) finishConfiguration(sent.error());
  });
  connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString& text) {
    if (socket == socket_) receive({Frame::Kind::text, text, {}});
  });
  connect(socket, &QWebSocket::binaryMessageReceived, this, [this, socket](const QByteArray& bytes) {
    if (socket == socket_) receive({Frame::Kind::binary, {}, bytes});
  });
  connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
          [this, socket](QAbstractSocket::SocketError error) {
            if (socket == socket_) {
              receive({Frame::Kind::failed, QString::fromUtf8(message(socketFailureKind(error))), {}});
            }
          });
  connect(socket, &QWebSocket::sslErrors, this, [this, socket](const QList<QSslError>& errors) {
    // The errors are not ignored, so Qt refuses the connection. The first one names the reason;
    // handling its frame drops the socket, which keeps the later general socket error from being
    // shown as well.
    if (socket == socket_) receive({Frame::Kind::failed, errors.isEmpty() ? socket->errorString() : errors.first().errorString(), {}});
  });
  // A socket that never opened (refused, no route, no such host) ends before
  // it reports its error, whose reason is the one to show: the end waits a turn.
  connect(socket, &QWebSocket::disconnected, this, [this, socket, opened] {
    const auto ended = [this, socket] {
      if (socket == socket_) receive({Frame::Kind::failed, voiceErrorText(ErrorKind::disconnected), {}});
    };
    // In the queued case the socket's own error normally arrives first. Once its frame has been
    // handled `socket_` is null, so the delayed call finds a mismatch and only one failure is
    // reported.
    if (*opened) ended();
    else QMetaObject::invokeMethod(this, ended, Qt::QueuedConnection);
  });
  socket->open(request);
}

// Harmless when there is no socket. It tells nobody: the caller decides which events or failures
// follow.
void XAIRealtimeVoiceConnection::dropSocket() {
  if (!socket_) return;
  // Cleared first, so that code reached from close() already sees no current socket.
  QWebSocket* socket = std::exchange(socket_, nullptr);
  // Must come before close(), which can emit `disconnected` and would report a deliberate end as a
  // failure.
  socket->disconnect(this);
  socket->close(QWebSocketProtocol::CloseCodeNormal);
  // Not a plain delete: this can run inside one of the socket's own signals, as when a received
  // message fails in processFrames().
  socket->deleteLater();
}

// Suspends until finishConfiguration() is called by a server message, a failure, the timeout or
// close(). The two checks at the top catch an outcome that was reached before the wait began.
QCoro::Task<XAIRealtimeVoiceConnection::Result> XAIRealtimeVoiceConnection::waitUntilConfigured() {
  if (isConfigured_) co_return Result{};
  if (configurationFailure_) co_return std::unexpected(*configurationFailure_);
  auto handshake = std::make_shared<Gate>();
  handshake_ = handshake;
  // The timer holds no ownership, so a pending timeout does not keep the connection alive.
  std::weak_ptr<XAIRealtimeVoiceConnection> weak = weak_from_this();
  configurationTimeout_ = dependencies_.clock->startTimer(configurationTimeoutSeconds, [weak] {
    if (auto self = weak.lock()) self->finishConfiguration(voiceErrorText(ErrorKind::configurationTimedOut));
  });
  VoiceGateAwaiter awaiter{handshake};
  co_await awaiter;
  // The gate resumes this a turn after it ended, and a close() may have come in between, so the
  // state is read again instead of trusting the reason for waking.
  if (isConfigured_) co_return Result{};
  co_return std::unexpected(configurationFailure_.value_or(voiceErrorText(ErrorKind::disconnected)));
}

// Ends the wait for the configuration. Null means success, and the caller must then have set
// `isConfigured_` first, because the waiter looks at that flag. An error that arrives once the
// session is configured is not recorded.
void XAIRealtimeVoiceConnection::finishConfiguration(std::optional<QString> error) {
  configurationTimeout_.reset();
  if (error && !isConfigured_) configurationFailure_ = error;
  // Detached before it is ended, so a second call finds no gate and only the first wakes the
  // waiter.
  if (auto handshake = std::exchange(handshake_, nullptr)) handshake->end();
}

// Withdraws the running delegation in two ways: the stop token asks the backend to give up, and
// the new generation makes delegate() discard the answer even if the backend ignores the token.
void XAIRealtimeVoiceConnection::cancelLiveDelegation() {
  ++liveDelegationGeneration_;
  liveDelegationStop_.request_stop();
  // A stop source cannot be rearmed; without a fresh one the next delegation would begin already
  // stopped.
  liveDelegationStop_ = std::stop_source{};
}

// Ends the session on purpose and emits no event; transcripts not yet flushed are dropped.
// `lastDelegation_` is kept, so a delegation started after reconnecting still waits for one that
// is winding down.
void XAIRealtimeVoiceConnection::close() {
  cancelLiveDelegation();
  liveDelegationIDs_.clear();
  liveTranscript_.clear();
  liveUserTranscript_.clear();
  liveAssistantTranscript_.clear();
  liveTranscriptRole_.reset();
  // Has to precede finishConfiguration(), which records the error only while the session is not
  // configured.
  isConfigured_ = false;
  intentionallyClosed_ = true;
  finishConfiguration(voiceErrorText(ErrorKind::disconnected));
  frames_.clear();
  // Makes a message handler suspended in a tool call drop its output when it wakes.
  ++socketGeneration_;
  dropSocket();
}

// Queues a frame and starts the drain unless one is running. While a tool call suspends the drain,
// later frames wait, so messages are handled strictly in the order they arrived.
void XAIRealtimeVoiceConnection::receive(Frame frame) {
  frames_.push_back(std::move(frame));
  if (processing_) return;
  processing_ = true;
  // The task runs at once up to its first suspension and goes on after the handle is dropped. The
  // shared pointer passed in keeps the connection alive until the queue is empty.
  [[maybe_unused]] auto processing = processFrames(shared_from_this());
}

// Drains the queue. A failed result ends the session; a frame whose socket was replaced while it
// was handled is forgotten, and the loop goes on because the queue may already hold frames of the
// new socket.
QCoro::Task<void> XAIRealtimeVoiceConnection::processFrames(std::shared_ptr<XAIRealtimeVoiceConnection> self) {
  while (!self->frames_.empty()) {
    Frame frame = std::move(self->frames_.front());
    self->frames_.pop_front();
    // Read before handling, since the handler may suspend and the socket may change meanwhile.
    const unsigned long generation = self->socketGeneration_;
    Result handled;
    // Binary frames are passed on as audio just as they came, while audio inside a JSON message is
    // Base64.
    if (frame.kind == Frame::Kind::binary) {
      self->emitAudio(frame.bytes);
    } else if (frame.kind == Frame::Kind::failed) {
      handled = std::unexpected(frame.text);
    } else {
      auto handling = self->handleServerMessage(frame.text);
      handled = co_await std::move(handling);
    }
    // Closed (or reopened) meanwhile: nothing of the old socket counts.
    if (generation != self->socketGeneration_ || self->intentionallyClosed_) continue;
    // The socket is dropped and a waiting connect call is given the reason before the events go
    // out, so an event handler that reconnects meets no remains of the old session.
    if (!handled) {
      self->frames_.clear();
      ++self->socketGeneration_;
      self->dropSocket();
      self->finishConfiguration(handled.error());
      self->emitEvent(textEvent(EventKind::failure, handled.error()));
      self->emitEvent(plainEvent(EventKind::disconnected));
    }
  }
  // Nothing suspends between the last check of the queue and this line, so no frame can arrive
  // unseen and be left waiting.
  self->processing_ = false;
}

void XAIRealtimeVoiceConnection::emitEvent(XAIRealtimeVoiceEvent event) {
  if (dependencies_.eventHandler) dependencies_.eventHandler(event);
}

void XAIRealtimeVoiceConnection::emitAudio(QByteArray audio) {
  Event played;
  played.kind = EventKind::assistantAudio;
  played.audio = std::move(audio);
  emitEvent(std::move(played));
}

// A "delta" that is missing or not Base64 plays nothing and fails nothing.
void XAIRealtimeVoiceConnection::emitAudioDelta(const AIJSONValue& event) {
  const auto delta = textMember(event, "delta");
  if (auto audio = delta ? strictBase64(*delta) : std::nullopt) emitAudio(std::move(*audio));
}

// A configured `eventSender` replaces the socket completely, including the check that it is
// connected.
XAIRealtimeVoiceConnection::Result XAIRealtimeVoiceConnection::sendText(const QString& text) {
  if (dependencies_.eventSender) return dependencies_.eventSender(text);
  if (!socket_ || socket_->state() != QAbstractSocket::ConnectedState) {
    return std::unexpected(voiceErrorText(ErrorKind::disconnected));
  }
  // The socket returns the bytes sent, so the comparison needs the UTF-8 length: "é" is one QChar
  // but two bytes. An empty text sends 0 bytes and is no failure.
  if (socket_->sendTextMessage(text) != text.toUtf8().size() && !text.isEmpty()) {
    return std::unexpected(voiceErrorText(ErrorKind::disconnected));
  }
  return Result{};
}

// Chunks that come before the session is configured or without a socket are dropped, not stored. A
// failed chunk is not sent again.
void XAIRealtimeVoiceConnection::sendAudio(const QByteArray& chunk) {
  if (chunk.isEmpty() || !socket_ || !isConfigured_) return;
  const QWebSocket* socket = socket_;
  auto text = dependencies_.selection == AIRealtimeVoiceSelection::openAILive ? liveInputAudioAppendMessage(chunk)
                                                                              : inputAudioBufferAppendMessage(chunk);
  Result sent = text ? sendText(*text) : Result(std::unexpected(text.error()));
  // Sending may itself end the session; the failure is shown only if the same socket is still in
  // use and configured.
  if (!sent && isConfigured_ && socket_ == socket) emitEvent(textEvent(EventKind::failure, sent.error()));
}

// Adds the message and then asks for a response, without which the model would not be prompted to
// answer it. Before the session is configured it sends nothing and reports success.
XAIRealtimeVoiceConnection::Result XAIRealtimeVoiceConnection::sendSystemMessage(const QString& text) {
  if (!isConfigured_) return Result{};
  auto message = systemMessage(text);
  if (!message) return std::unexpected(message.error());
  if (auto sent = sendText(*message); !sent) return sent;
  return sendText(responseCreateMessage);
}

// Handles one JSON message. An error returned from here ends the session in processFrames(), so it
// is kept for what cannot be survived, such as text that is not JSON. Values that are not objects,
// and unknown or missing types, are ignored.
QCoro::Task<XAIRealtimeVoiceConnection::Result> XAIRealtimeVoiceConnection::handleServerMessage(QString text) {
  // Must stay in scope while parsing, because the string view points into it.
  const QByteArray bytes = text.toUtf8();
  auto parsed = decodeAIJSONValue(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  if (!parsed) co_return std::unexpected(message(AIClientError(parsed.error())));
  const AIJSONValue event = std::move(*parsed);
  if (!event.is_object()) co_return Result{};
  const auto typeMember = stringMember(event, "type");
  if (!typeMember) co_return Result{};
  const std::string type = *typeMember;

  // The live protocol is tried first; a type it does not know, such as "error", falls through to
  // the handling below.
  if (dependencies_.selection == AIRealtimeVoiceSelection::openAILive) {
    bool handled = false;
    auto live = handleLiveEvent(event, type, handled);
    auto result = co_await std::move(live);
    if (!result || handled) co_return result;
  }

  if (type == "tessarine.voice.provider") co_return handleProviderSelection(event);
  if (type == "session.updated") {
    // Set before the wait is ended. The connect call resumes only on a later turn of the event
    // loop, so the owner receives `configured` before that call returns.
    isConfigured_ = true;
    finishConfiguration(std::nullopt);
    emitEvent(plainEvent(EventKind::configured));
    // `isConfigured_` is tested again because the event handler just called may have closed the
    // session.
    if (orientationGreetingPending_ && isConfigured_) {
      orientationGreetingPending_ = false;
      co_return sendText(responseCreateMessage);
    }
    co_return Result{};
  }
  if (type == "response.created") {
    emitEvent(plainEvent(EventKind::responseStarted));
  } else if (type == "input_audio_buffer.speech_started") {
    // New speech from the user lifts the limits on synth calls that handleResponseDone() enforces.
    toolFlow_.synthFailures = 0;
    toolFlow_.synthCalls = 0;
    emitEvent(plainEvent(EventKind::speechStarted));
  } else if (type == "input_audio_buffer.speech_stopped") {
    emitEvent(plainEvent(EventKind::speechStopped));
  } else if (type == "conversation.item.input_audio_transcription.updated") {
    if (auto transcript = textMember(event, "transcript")) emitEvent(textEvent(EventKind::userTranscript, *transcript));
  } else if (type == "conversation.item.input_audio_transcription.delta") {
    if (auto delta = textMember(event, "delta")) emitEvent(textEvent(EventKind::userTranscriptDelta, *delta));
  } else if (type == "conversation.item.input_audio_transcription.completed") {
    if (auto transcript = textMember(event, "transcript")) {
      emitEvent(textEvent(EventKind::userTranscript, *transcript, true));
    }
  } else if (type == "response.output_audio.delta" || type == "response.audio.delta") {
    emitAudioDelta(event);
  } else if (type == "response.output_audio.done" || type == "response.audio.done") {
    emitEvent(plainEvent(EventKind::audioDone));
  } else if (type == "response.output_audio_transcript.delta") {
    if (auto delta = textMember(event, "delta")) emitEvent(textEvent(EventKind::assistantTranscript, *delta));
  } else if (type == "response.output_audio_transcript.done") {
    // Sent even without a transcript, with an empty text, so that the owner still learns that the
    // reply's text is finished.
    emitEvent(textEvent(EventKind::assistantTranscript, textMember(event, "transcript").value_or(QString()), true));
  } else if (type == "response.done") {
    // Tools may run for a while; if the session was closed or renewed meanwhile, its
    // `responseDone` must not reach the owner.
    const unsigned long generation = socketGeneration_;
    auto pass = handleResponseDone(event);
    auto passed = co_await std::move(pass);
    if (!passed) co_return passed;
    if (generation == socketGeneration_) emitEvent(plainEvent(EventKind::responseDone));
  } else if (type == "response.function_call_arguments.done") {
    // Only recorded here; the calls run when "response.done" arrives.
    toolFlow_.record(event);
  } else if (type == "error") {
    co_return handleErrorEvent(event);
  }
  co_return Result{};
}

// Completes the setup of a managed session once the server names its provider. A provider that is
// missing or unknown is an error and ends the session.
XAIRealtimeVoiceConnection::Result XAIRealtimeVoiceConnection::handleProviderSelection(const AIJSONValue& event) {
  const QString invalid = voiceErrorText(ErrorKind::invalidResponse);
  if (!managedInstructions_) return std::unexpected(invalid);
  const auto provider = stringMember(event, "provider");
  AIRealtimeVoiceSelection selection;
  if (provider == std::optional<std::string>("openai-live")) {
    selection = AIRealtimeVoiceSelection::openAILive;
  } else if (provider == std::optional<std::string>("openai")) {
    selection = AIRealtimeVoiceSelection::openAI;
  } else if (provider == std::optional<std::string>("xai")) {
    selection = AIRealtimeVoiceSelection::xAI;
  } else {
    return std::unexpected(invalid);
  }
  // From here on incoming messages and outgoing audio follow the chosen provider's protocol.
  dependencies_.selection = selection;
  Event selected;
  selected.kind = EventKind::providerSelected;
  selected.selection = selection;
  emitEvent(std::move(selected));
  // The list was left empty on opening, and executeToolCall() refuses whatever is not in it.
  offeredTools_ = offeredVoiceToolNames(selection, *managedInstructions_);
  // The managed live session starts with this bare message; the instructions are not part of it,
  // as they are in connectWithAPIKey().
  if (selection == AIRealtimeVoiceSelection::openAILive) return sendText(QStringLiteral("{\"type\":\"session.start\"}"));
  auto setup = selection == AIRealtimeVoiceSelection::xAI ? xAISessionConfiguration(*managedInstructions_)
                                                           : openAISessionUpdateMessage(*managedInstructions_);
  if (!setup) return std::unexpected(setup.error());
  return sendText(*setup);
}

// Reports an error sent by the server without ending a session that is already configured, hence
// the successful result. The text is the inner message, else the outer one, else a general
// sentence.
XAIRealtimeVoiceConnection::Result XAIRealtimeVoiceConnection::handleErrorEvent(const AIJSONValue& event) {
  const AIJSONValue error = event.contains("error") && event["error"].is_object() ? event["error"] : AIJSONValue();
  const auto code = error.is_object() ? stringMember(error, "code") : std::nullopt;
  // Reaching the duration limit is not shown as a failure when the owner can renew the session: a
  // new one is opened instead.
  if (code == std::optional<std::string>("duration_limit") && managedRenewal_) {
    startRenewal();
    return Result{};
  }
  QString text;
  if (auto inner = error.is_object() ? textMember(error, "message") : std::nullopt) {
    text = *inner;
  } else if (auto outer = textMember(event, "message")) {
    text = *outer;
  } else {
    text = QCoreApplication::translate("Orvanta::XAIRealtimeVoiceConnection",
                                       "The %1 realtime voice session returned an error.")
               .arg(voiceProductName());
  }
  // While the session is still being set up, this wakes the connect call with the server's own
  // reason, and open() then closes the socket.
  if (!isConfigured_) finishConfiguration(text);
  emitEvent(textEvent(EventKind::failure, text));
  return Result{};
}

// Closes the old session first, so the rest of its frames are discarded while the new credentials
// are fetched. The counter makes an earlier renewal still under way give up.
void XAIRealtimeVoiceConnection::startRenewal() {
  const unsigned long generation = ++renewalGeneration_;
  close();
  [[maybe_unused]] auto renewing = renew(weak_from_this(), generation);
}

// Holds only a weak pointer while the owner is asked for new credentials, so a connection released
// in the meantime is destroyed and the answer dropped.
QCoro::Task<void> XAIRealtimeVoiceConnection::renew(std::weak_ptr<XAIRealtimeVoiceConnection> weak,
                                                    unsigned long generation) {
  Renewal renewal;
  if (auto self = weak.lock()) {
    self->emitEvent(plainEvent(EventKind::renewing));
    // Copied into this coroutine's frame, because the callable and its captures must last as long
    // as the task it returns.
    renewal = self->managedRenewal_;
  }
  if (!renewal) co_return;
  auto asking = renewal();
  auto renewed = co_await std::move(asking);
  auto self = weak.lock();
  if (!self || self->renewalGeneration_ != generation) co_return;
  if (!renewed) {
    self->emitEvent(textEvent(EventKind::failure, renewed.error()));
    co_return;
  }
  auto reconnecting = self->connectWithClientSecret(renewed->session.clientSecret, renewed->session.webSocketURL,
                                                    renewed->instructions);
  auto reconnected = co_await std::move(reconnecting);
  // If yet another renewal began during the reconnect, this failure is out of date and stays
  // silent.
  if (!reconnected && self->renewalGeneration_ == generation) {
    self->emitEvent(textEvent(EventKind::failure, reconnected.error()));
  }
}

// Runs the calls of a finished response one at a time, sends an output for each and then asks once
// for the next response, in which the model can use the results.
QCoro::Task<XAIRealtimeVoiceConnection::Result> XAIRealtimeVoiceConnection::handleResponseDone(AIJSONValue event) {
  const QList<RealtimeVoiceToolFlow::Call> calls = toolFlow_.completedCalls(event);
  if (calls.isEmpty()) co_return Result{};
  const unsigned long generation = socketGeneration_;
  // Set by a synth call that fails, for this response only. If A and B are synth calls and C is
  // not, a failing A makes B receive `notExecutedText` while C still runs.
  bool blocked = false;
  for (const auto& call : calls) {
    const bool synth = call.isSynthCall();
    // A skipped call gets an output but is not counted. The limits are three failures in a row or
    // 32 calls run since the user last spoke.
    if (synth && (toolFlow_.synthFailures >= 3 || toolFlow_.synthCalls >= 32 || blocked)) {
      auto output = functionCallOutputMessage(call.callID, notExecutedText);
      if (!output) co_return std::unexpected(output.error());
      if (auto sent = sendText(*output); !sent) co_return sent;
      continue;
    }
    auto executing = executeToolCall(call);
    auto succeeded = co_await std::move(executing);
    if (generation != socketGeneration_) co_return Result{};
    if (!succeeded) co_return std::unexpected(succeeded.error());
    if (*succeeded) {
      // Converted a second time because executeToolCall() returns only whether the tool succeeded,
      // not which action it was.
      auto converted = voiceToolCall(call.name, call.arguments);
      if (converted && *converted && (*converted)->action == AIWorkspaceToolCall::Action::controlApp &&
          (*converted)->module == u"onboarding" && (*converted)->command == u"complete") {
        // Completing the onboarding ends the pass: calls behind it are not run and no further
        // response is requested.
        co_return Result{};
      }
    }
    if (synth) {
      ++toolFlow_.synthCalls;
      // Counts failures in a row: after two failures a success returns it to 0, while a third
      // failure makes it 3 and pauses below.
      toolFlow_.synthFailures = *succeeded ? 0 : toolFlow_.synthFailures + 1;
      blocked = !*succeeded;
    }
  }
  // At a limit no response is requested, which breaks a loop of failing calls; the user is told
  // instead. The 32nd call pauses even if it succeeded.
  if (toolFlow_.synthFailures < 3 && toolFlow_.synthCalls < 32) co_return sendText(responseCreateMessage);
  emitEvent(textEvent(EventKind::failure,
                      QStringLiteral("AI synth retries paused after repeated errors or the tool limit. Your draft is "
                                     "preserved. ") +
                          issueReportQuestion));
  co_return Result{};
}

// Runs one call and sends its output. True or false says whether the tool succeeded, and a failed
// tool is still described to the model; an error means the output could not be built or sent.
QCoro::Task<std::expected<bool, QString>> XAIRealtimeVoiceConnection::executeToolCall(RealtimeVoiceToolFlow::Call call) {
  // A socket renewed while the tool ran belongs to another session, which
  // knows nothing of this call: its output is dropped.
  const unsigned long generation = socketGeneration_;
  // A name this session did not offer is never run, whatever it would map to.
  const bool offered = offeredTools_.contains(call.name);
  auto converted = offered ? voiceToolCall(call.name, call.arguments)
                           : RealtimeVoiceResult<std::optional<AIWorkspaceToolCall>>(std::nullopt);
  std::expected<QString, QString> outcome;
  bool issueReport = false;
  if (!offered) {
    outcome = std::unexpected(message(AIAppControlError::invalid(QStringLiteral("voice tool '") + call.name +
                                                                 QStringLiteral("' is not offered in this session"))));
  } else if (!converted) {
    outcome = std::unexpected(converted.error());
  } else if (!*converted) {
    outcome = std::unexpected(message(AIAppControlError::invalid(QStringLiteral("unknown voice tool '") + call.name +
                                                                 QStringLiteral("'"))));
  } else {
    const AIWorkspaceToolCall action = **converted;
    issueReport = action.module == u"assistantSupport";
    // Answers from the app data at hand, without suspending, only when reads are not routed
    // through the tools, both callbacks are set and `answersFromSnapshot`, if given, accepts this
    // action. Otherwise the tool handler gets the call.
    const bool readsSnapshot =
        action.action == AIWorkspaceToolCall::Action::readAppData && !dependencies_.routesAppDataThroughTools &&
        dependencies_.appDataProvider && dependencies_.appDataReader &&
        (!dependencies_.answersFromSnapshot || dependencies_.answersFromSnapshot(action));
    if (readsSnapshot) {
      outcome = dependencies_.appDataReader(dependencies_.appDataProvider(), action);
    } else if (!dependencies_.appToolHandler) {
      outcome = std::unexpected(QStringLiteral("Orvanta is no longer available."));
    } else {
      // Copied so that the handler and its captures stay alive while its task is suspended.
      AIAppActionPerformer handler = dependencies_.appToolHandler;
      AIToolProgress ignored = [](const QString&) {};
      auto performing = handler(action, ignored, {});
      auto result = co_await std::move(performing);
      if (result) {
        outcome = *result;
      } else {
        outcome = std::unexpected(result.error().description);
      }
    }
  }
  if (generation != socketGeneration_) co_return outcome.has_value();
  QString text;
  if (outcome) {
    text = *outcome;
  } else {
    // An error "no such note" becomes "Tool failed: no such note. " followed by the question about
    // reporting it. When saving a report is what failed, that question would lead in a circle, so
    // a plain statement replaces it.
    text = QStringLiteral("Tool failed: ") + outcome.error() + QStringLiteral(". ") +
           (issueReport ? QStringLiteral("The issue report was not saved.") : issueReportQuestion);
  }
  // Cut at a whole user-perceived character, so that a long result stays within the limit without
  // a broken character at its end.
  auto output = functionCallOutputMessage(call.callID, graphemePrefix(text, maximumToolOutputCharacters));
  if (!output) co_return std::unexpected(output.error());
  if (auto sent = sendText(*output); !sent) co_return std::unexpected(sent.error());
  co_return outcome.has_value();
}

// Handles the messages peculiar to a live session. `handled` refers to a variable in the caller's
// frame, which stays valid because the caller awaits this task; it ends up false only for a type
// not known here.
QCoro::Task<XAIRealtimeVoiceConnection::Result> XAIRealtimeVoiceConnection::handleLiveEvent(const AIJSONValue& event,
                                                                                           const std::string& type,
                                                                                           bool& handled) {
  handled = true;
  if (type == "session.started") {
    isConfigured_ = true;
    finishConfiguration(std::nullopt);
    emitEvent(plainEvent(EventKind::configured));
    co_return Result{};
  }
  if (type == "session.input_transcript.delta" || type == "session.output_transcript.delta") {
    const auto delta = textMember(event, "delta");
    // An empty delta must neither change the speaker nor cancel a delegation.
    if (!delta || delta->isEmpty()) co_return Result{};
    const bool user = type == "session.input_transcript.delta";
    const QString speaker = user ? QStringLiteral("User") : QStringLiteral("Assistant");
    // A change of speaker finishes the previous turn and begins a new line. "Hi", " there" from
    // the user and "Hello" from the assistant give "\nUser: Hi there\nAssistant: Hello".
    if (liveTranscriptRole_ != speaker) {
      flushLiveTranscripts();
      liveTranscript_ += QStringLiteral("\n") + speaker + QStringLiteral(": ");
      liveTranscriptRole_ = speaker;
    }
    // The whole conversation, as handed to a delegation; beyond 16,000 characters the oldest are
    // lost.
    liveTranscript_ = lastCharacters(liveTranscript_ + *delta, 16'000);
    if (user) {
      // Speech from the user makes the task under way obsolete, so its answer will not be sent.
      cancelLiveDelegation();
      liveUserTranscript_ = lastCharacters(liveUserTranscript_ + *delta, 8'000);
      emitEvent(textEvent(EventKind::userTranscriptDelta, *delta));
    } else {
      liveAssistantTranscript_ = lastCharacters(liveAssistantTranscript_ + *delta, 8'000);
      emitEvent(textEvent(EventKind::assistantTranscript, *delta));
    }
    co_return Result{};
  }
  if (type == "session.output_audio.delta") {
    emitAudioDelta(event);
    co_return Result{};
  }
  if (type == "session.delegation.created") {
    const AIJSONValue delegation =
        event.contains("delegation") && event["delegation"].is_object() ? event["delegation"] : AIJSONValue();
    const auto target = delegation.is_object() ? stringMember(delegation, "target") : std::nullopt;
    const auto id = delegation.is_object() ? textMember(delegation, "id") : std::nullopt;
    // Delegations meant for another target are ignored, as are ids already seen.
    if (target != std::optional<std::string>("client") || !id) co_return Result{};
    if (liveDelegationIDs_.contains(*id)) co_return Result{};
    // Forgetting an id could run an old delegation twice: a service that
    // announces more than the connection can remember ends the session.
    if (liveDelegationIDs_.size() >= maximumLiveDelegations) {
      co_return std::unexpected(voiceErrorText(ErrorKind::invalidResponse));
    }
    // Remembered before the work starts, so a repeated announcement is ignored even if the first
    // run was cancelled or failed.
    liveDelegationIDs_.insert(*id);
    flushLiveTranscripts();
    cancelLiveDelegation();
    // Read after the cancellation, which raises the number; read before it, the new delegation
    // would look replaced from the start.
    const unsigned long generation = liveDelegationGeneration_;
    auto done = std::make_shared<Gate>();
    // Each delegation waits on the gate of the one before it and leaves its own for the next,
    // which forms a chain.
    auto previous = std::exchange(lastDelegation_, done);
    // Not awaited, so audio and transcripts keep flowing while the backend works.
    [[maybe_unused]] auto delegating = delegate(weak_from_this(), *id, liveTranscript_, socket_, generation,
                                                liveDelegationStop_.get_token(), std::move(previous), std::move(done));
    co_return Result{};
  }
  handled = false;
  co_return Result{};
}

// Emits the collected deltas as final transcripts, the user's first. Each buffer is emptied before
// its event goes out, so nothing is emitted twice.
void XAIRealtimeVoiceConnection::flushLiveTranscripts() {
  if (!liveUserTranscript_.isEmpty()) {
    emitEvent(textEvent(EventKind::userTranscript, std::exchange(liveUserTranscript_, QString()), true));
  }
  if (!liveAssistantTranscript_.isEmpty()) {
    emitEvent(textEvent(EventKind::assistantTranscript, std::exchange(liveAssistantTranscript_, QString()), true));
    // For a live session the end of the assistant's turn is recognised here, when its text is
    // flushed.
    emitEvent(plainEvent(EventKind::responseDone));
  }
}

// Asks the backend to carry out a delegated task and sends its answer as commentary. It owns
// neither the connection nor the socket while it waits; the socket pointer is only compared, never
// dereferenced.
QCoro::Task<void> XAIRealtimeVoiceConnection::delegate(std::weak_ptr<XAIRealtimeVoiceConnection> weak,
                                                       QString delegationID, QString transcript,
                                                       const QWebSocket* socket, unsigned long generation,
                                                       std::stop_token stop, std::shared_ptr<Gate> previous,
                                                       std::shared_ptr<Gate> done) {
  // Delegations never overlap: a newer one waits for the one it replaced.
  struct EndsGate {
    std::shared_ptr<Gate> gate;
    // Runs on every way out, early returns included; a gate left unended would block all later
    // delegations.
    ~EndsGate() { gate->end(); }
  } ending{done};
  VoiceGateAwaiter waiting{previous};
  co_await waiting;
  // Replaced while waiting its turn: the backend is not asked, and the gate passes the turn on.
  if (auto self = weak.lock(); !self || self->liveDelegationGeneration_ != generation) co_return;
  RealtimeVoiceTextReply reply;
  // Copied out under a brief lock of the weak pointer, so the connection can be released while the
  // backend works.
  if (auto self = weak.lock()) reply = self->dependencies_.liveDelegation;
  // Without a backend this sentence is itself sent as the answer.
  std::expected<QString, QString> answer = QStringLiteral("The app backend is unavailable.");
  if (reply) {
    auto answering = reply(transcript, stop);
    answer = co_await std::move(answering);
  }
  auto self = weak.lock();
  // Stopped by the user's speech, a newer delegation, a close or a renewal.
  if (!self || self->liveDelegationGeneration_ != generation || self->socket_ != socket || self->intentionallyClosed_) {
    co_return;
  }
  const QString fallback = QStringLiteral("The task could not be completed. ") + issueReportQuestion;
  const auto send = [&](const QString& text) {
    auto commentary = commentaryMessage(delegationID, text);
    return commentary ? self->sendText(*commentary) : Result(std::unexpected(commentary.error()));
  };
  // A reply that could not be sent gets the fallback once; its own failure
  // ends here.
  if (!answer || !send(*answer)) {
    // Checked again because the failed send may have ended the session.
    if (self->socket_ == socket && !self->intentionallyClosed_) (void)send(fallback);
  }
}

}  // namespace Orvanta
