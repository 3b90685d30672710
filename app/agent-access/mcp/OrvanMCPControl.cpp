/*
 * Serves MCP requests from a local socket on the main thread while a grant is in force. start()
 * reads or makes the grant, opens the socket and posts each request to handle(), which checks the
 * token and passes tool calls to runToolCall() and, for the capability runtime, on to
 * routeRuntime(). The same grant backs the desktop extension and the ChatGPT tunnel, so both
 * compare its owner again after their waits. tearDown() ends serving but keeps the stored choice
 * and the grant file; stop() drops those too. Until attach() has run, tool calls are answered as
 * cancelled.
 */
#include "app/agent-access/mcp/OrvanMCPControl.h"
#include "app/agent-access/capabilities/OrvanOwedAnswers.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMetaObject>

#include <sys/stat.h>

#include <mutex>

#include "app/assistant/chat/AITurnVisualAttachments.h"
#include "app/commands/control/AIAppToolRoute.h"
#include "app/commands/control/AIControlArguments.h"
#include "app/commands/control/AIModuleControl.h"
#include "app/assistant/providers/AIClientError.h"
#include "app/agent-access/mcp/OrvanMCPDesktopExtension.h"
#include "app/agent-access/mcp/OrvanMCPProtocol.h"
#include "app/agent-access/mcp/OrvanMCPTools.h"
#include "app/agent-access/capabilities/OrvanCapabilityAccess.h"
#include "app/agent-access/capabilities/OrvanCapabilityBridge.h"
#include "app/agent-access/capabilities/OrvanCapabilityFraming.h"
#include "app/agent-access/capabilities/OrvanCapabilityJSON.h"
#include "app/agent-access/capabilities/PrivateEndpointFiles.h"
#include "app/platform/threads/ThreadPoolWork.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/model/AppModel.h"
#include "core/AtomicFile.h"

namespace Orvanta {

namespace fs = std::filesystem;

namespace {

Q_LOGGING_CATEGORY(mcpControlLog, "orvanta.mcp")

const QString cancellationText = QStringLiteral("The operation was cancelled.");
const QString busyText =
    QStringLiteral("Orvanta is completing another MCP action. Wait for its result before continuing.");
// One text for access that is off, a missing token and a wrong one, so the answer does not tell
// which it was.
constexpr std::string_view unauthorized = "MCP access is disabled, expired or unauthorized.";

std::unexpected<OrvanCapabilityError> systemFailure(OrvanSystemError error) {
  return std::unexpected<OrvanCapabilityError>(std::move(error));
}

// lstat does not follow links, so a link whose target is gone still counts as an item and goes
// through the privacy check in start() instead of being taken for a missing grant.
bool holdsItem(const fs::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

// Runs after stop() has returned; its outcome does not matter to anyone.
QCoro::Task<void> revokeOwner(std::shared_ptr<OrvanCapabilityAccess> access, std::string owner) {
  // The access object is a by-value parameter, so the coroutine's own reference keeps the runtime
  // alive until the revocation has finished.
  auto revoking = access->runtime().revokeWork(std::move(owner));
  [[maybe_unused]] auto revoked = co_await revoking;
}

}  // namespace

OrvanMCPControl::OrvanMCPControl(OrvanMCPEnvironment environment)
    : environment_(std::move(environment)),
      chatGPTConnection_(std::make_unique<OrvanMCPChatGPTConnection>(environment_.keychain)),
      context_(std::make_unique<QObject>()),
      owed_(std::make_shared<OrvanOwedAnswers>()) {}

std::size_t OrvanMCPControl::unansweredRequests() const { return owed_->count(); }

// Takes the owner check out first, so no job asks an object that is being destroyed. It calls
// tearDown() and not stop(): the setting and the grant file stay, and restore() can serve the same
// grant at the next launch.
OrvanMCPControl::~OrvanMCPControl() {
  installMCPOwnerCheck({});
  tearDown();
}

void OrvanMCPControl::attach(AppModel& model, std::weak_ptr<OrvanCapabilityAccess> access) {
  model_ = &model;
  access_ = std::move(access);
  // Jobs that MCP submitted run only while their grant is in force.
  installMCPOwnerCheck([self = QPointer<OrvanMCPControl>(this)](const std::string& owner) {
    // Once the control is gone the pointer is null and the answer is false, which counts as a
    // grant no longer in force.
    return self && self->holdsOwnerLabel(owner);
  });
}

// tearDown() empties grant_, so from then on no label matches. A label made from an earlier
// grant's owner does not match a new grant with another owner either.
bool OrvanMCPControl::holdsOwnerLabel(const std::string& owner) const {
  return isEnabled_ && grant_ && mcpOwnerLabel(grant_->owner) == owner;
}

void OrvanMCPControl::setEnabled(bool enabled) {
  if (isEnabled_ == enabled) return;
  isEnabled_ = enabled;
  emit isEnabledChanged(enabled);
}

// Compares first, so setting the same text twice emits one signal.
void OrvanMCPControl::setErrorMessage(std::optional<QString> text) {
  if (errorMessage_ == text) return;
  errorMessage_ = std::move(text);
  emit errorMessageChanged();
}

// Does nothing unless the user's stored choice is on. A failed start leaves that choice on and
// only shows the message, so the next launch tries again.
void OrvanMCPControl::restore() {
  if (!environment_.defaults || !environment_.defaults->boolValue(enabledKey)) return;
  if (auto started = start(); !started) {
    setErrorMessage(QStringLiteral("MCP access could not be restarted: %1 Disable and enable MCP access again.")
                        .arg(qtext(describe(started.error()))));
  }
}

// Nothing is stored in the members until every step has succeeded, so an early return leaves
// access off. The folder checks come before the grant is read, and the socket before the grant
// file is written.
OrvanCapabilityResult<void> OrvanMCPControl::start() {
  // Already serving: a second call keeps the running socket and its grant.
  if (socket_) return {};
  const fs::path folder = mcpGrantFolder(environment_.root);
  if (!PrivateEndpointFiles::isCleanOfSymbolicLinks(folder)) {
    return systemFailure(PrivateEndpointFiles::noPermissionError(folder));
  }
  if (auto prepared = PrivateEndpointFiles::preparePrivateFolder(folder); !prepared) return prepared;
  if (auto checked = verifyPrivateItem(folder, 0700); !checked) return checked;
  const fs::path file = grantFile();
  OrvanMCPGrant grant;
  if (!holdsItem(file)) {
    auto made = makeMCPGrant();
    if (!made) return std::unexpected(made.error());
    grant = std::move(*made);
  } else {
    // A grant file someone else could read or reach through a link is refused.
    if (auto isPrivate = verifyPrivateItem(file, 0600); !isPrivate) return isPrivate;
    auto stored = readMCPGrantFile(file);
    OrvanCapabilityResult<void> checked = stored ? checkMCPGrant(*stored, file) : std::unexpected(stored.error());
    if (checked) {
      grant = std::move(*stored);
    } else {
      // A damaged grant never locks access: it is kept aside and a fresh one
      // takes its place (clients read the new one when they next start).
      auto made = makeMCPGrant();
      // The replacement is made before the damaged file is moved, so if making it fails the old
      // file is still in its place.
      if (!made) return std::unexpected(made.error());
      const auto aside = KestrelwoodCore::moveAsideAsCorrupt(file);
      // If the damaged file cannot be moved aside, it is not overwritten; the caller gets the
      // error that the check of the old grant gave.
      if (!aside) return checked;
      qCWarning(mcpControlLog) << "damaged MCP grant moved to" << aside->c_str() << "-" << describe(checked.error()).c_str();
      grant = std::move(*made);
    }
  }
  // Fresh and stored grants both pass here, because the socket path used from now on comes out of
  // the grant.
  if (auto checked = checkMCPGrant(grant, file); !checked) return checked;
  // The folder belongs to this socket alone: tearDown() deletes it with everything in it, so
  // nothing else may be kept there.
  const fs::path socketFolder = fs::path(grant.socket).parent_path();
  if (!PrivateEndpointFiles::isCleanOfSymbolicLinks(socketFolder)) {
    return systemFailure(PrivateEndpointFiles::noPermissionError(socketFolder));
  }
  if (auto prepared = PrivateEndpointFiles::preparePrivateFolder(socketFolder); !prepared) return prepared;
  if (auto probed = PrivateEndpointFiles::probeLeftoverSocket(grant.socket); !probed) {
    // Only an error that failureOf() recognises is reworded as another instance owning the
    // connection; any other one is passed on unchanged.
    if (failureOf(probed.error())) {
      return std::unexpected<OrvanCapabilityError>(
          AIAppControlError::unavailable(QStringLiteral("Another Orvanta instance owns this MCP connection.")));
    }
    return probed;
  }

  // The server's thread hands each request to the main thread; one posted
  // after this object is gone is dropped with its context (tear down has
  // answered it).
  QPointer<OrvanMCPControl> self(this);
  QPointer<QObject> context = context_.get();
  const std::shared_ptr<OrvanOwedAnswers> owed = owed_;
  auto handler = [self, context, owed](AIJSONValue request, std::stop_token stop,
                                       OrvanCapabilitySocket::Responder respond) {
    // Registered before it is posted, so tearDown() can refuse a request the main thread has not
    // reached yet. A request without an id is entered with null, which is also the id its answer
    // carries.
    const std::uint64_t key = owed->add(request.contains("id") ? request["id"] : AIJSONValue(nullptr), std::move(respond));
    QMetaObject::invokeMethod(
        context.data(),
        [self, owed, key, request = std::move(request), stop]() mutable {
          if (!self) {
            owed->answer(key, mcpErrorResponse(request.contains("id") ? request["id"] : AIJSONValue(nullptr), -32001,
                                               "MCP access is disabled."));
            return;
          }
          // The lambda captures nothing and takes everything as by-value parameters. Its closure
          // is destroyed as soon as this statement ends, while parameters live in the coroutine
          // frame until the answer is given.
          [](QPointer<OrvanMCPControl> self, std::shared_ptr<OrvanOwedAnswers> owed, std::uint64_t key,
             AIJSONValue request, std::stop_token stop) -> QCoro::Task<void> {
            auto handling = self->handle(std::move(request), stop);
            AIJSONValue answer = co_await handling;
            owed->answer(key, std::move(answer));
          }(self, owed, key, std::move(request), stop);
        },
        Qt::QueuedConnection);
  };
  // Numbers each server so that a late failure report can be matched to it. If server 1 fails and
  // access is restarted before the report is handled, serving_ is 2 and the report for 1 is
  // ignored.
  const std::uint64_t serving = ++serving_;
  OrvanCapabilitySocket::Options options;
  options.lineDeadline = environment_.requestLineDeadline;
  // A line that cannot be parsed has no id to repeat, so the JSON-RPC parse error goes out with
  // null.
  options.unreadableLineAnswer = [] { return mcpErrorResponse(nullptr, -32700, "Parse error"); };
  options.failed = [self, context, serving](std::string description) {
    // Queued and not called directly: endpointFailed() destroys the socket, which must not happen
    // inside the socket's own callback.
    QMetaObject::invokeMethod(
        context.data(), [self, serving, description] { if (self) self->endpointFailed(serving, description); },
        Qt::QueuedConnection);
  };
  options.poll = environment_.socketPoll;
  auto server = OrvanCapabilitySocket::make(grant.socket, requestTimeoutSeconds, maximumResponseBytes, handler,
                                            std::move(options));
  if (!server) return std::unexpected(server.error());
  // Written only after the socket was made, so a socket that could not be opened leaves no new
  // grant for clients to read. If the write fails, the local server is stopped and the members
  // stay as they were.
  if (auto written = PrivateEndpointFiles::writePrivateFile(file, encodeMCPGrantFile(grant)); !written) {
    (*server)->stop();
    return written;
  }
  // A request that arrived since the socket was opened waits in the main thread's queue until this
  // function returns, so handle() already finds the grant and the enabled flag set.
  grant_ = std::move(grant);
  socket_ = std::move(*server);
  setEnabled(true);
  setErrorMessage(std::nullopt);
  return {};
}

// Success does not mean that access is on: a refused consent, a question already open or no way to
// ask also return without an error. Callers have to look at the enabled state.
OrvanCapabilityResult<void> OrvanMCPControl::enable() {
  if (isEnabled_ || consentAsked_ || !environment_.askConsent) return {};
  // Guards against a second question while the first is open, in case askConsent() lets events
  // run. For the same reason isEnabled_ is tested again after it returns.
  consentAsked_ = true;
  const bool consented = environment_.askConsent();
  consentAsked_ = false;
  if (!consented || isEnabled_) return {};
  if (auto started = start(); !started) return started;
  // Stored only after a successful start, so a failed attempt is not repeated by restore() at the
  // next launch.
  if (environment_.defaults) environment_.defaults->set(enabledKey, DefaultsValue(true));
  return {};
}

// May run when nothing is being served; each step then has nothing to do. The grant goes first, so
// a handling that resumes later finds no grant to act under.
void OrvanMCPControl::tearDown() {
  chatGPTConnection_->stop();
  std::optional<fs::path> socketFolder;
  // Copied out now because the path is part of the grant that the next line clears, while the
  // folder can only go after the socket has stopped.
  if (grant_) socketFolder = fs::path(grant_->socket).parent_path();
  grant_.reset();
  setEnabled(false);
  // The waiting handling removes the entry; its answer comes too late.
  for (const auto& [key, source] : requests_) source->request_stop();
  // Whatever waits is refused now, while the socket can still say so.
  owed_->refuseAll([](const AIJSONValue& id) { return mcpErrorResponse(id, -32001, unauthorized); });
  if (socket_) {
    socket_->stop();
    socket_.reset();
  }
  if (socketFolder) {
    std::error_code ignored;
    fs::remove_all(*socketFolder, ignored);
  }
}

void OrvanMCPControl::endpointFailed(std::uint64_t serving, const std::string& description) {
  // Drops a report about an earlier server, or one that arrives after access was already torn
  // down, so it cannot end a newer connection.
  if (serving != serving_ || !socket_) return;
  // The user's choice stays: the next launch, or enabling again, serves anew.
  tearDown();
  setErrorMessage(QStringLiteral("MCP access stopped: waiting for connections failed (%1). Enable MCP access again.")
                      .arg(qtext(description)));
}

void OrvanMCPControl::stop() {
  // The setting can be on with nothing served, after a failed restore() or a failed endpoint.
  // Turning access off must still clear it and delete the file then, so the early return needs all
  // three to be absent.
  const bool setting = environment_.defaults && environment_.defaults->boolValue(enabledKey);
  if (!grant_ && !socket_ && !setting) return;
  // After endpointFailed() the grant is only on disk, yet jobs may still carry its owner's label.
  // It has to be read here, before the file is removed below.
  const std::optional<OrvanMCPGrant> held = grant_ ? grant_ : storedGrant();
  if (held && model_) {
    if (auto access = access_.lock()) revokeOwner(std::move(access), mcpOwnerLabel(held->owner));
  }
  tearDown();
  if (environment_.defaults) environment_.defaults->set(enabledKey, DefaultsValue(false));
  std::error_code ignored;
  // With the file gone, the next start() makes a new grant, and a client still holding the old
  // token is refused.
  fs::remove(grantFile(), ignored);
  setErrorMessage(std::nullopt);
}

std::optional<OrvanMCPGrant> OrvanMCPControl::storedGrant() const {
  auto grant = readMCPGrantFile(grantFile());
  if (!grant) return std::nullopt;
  return std::move(*grant);
}

QCoro::Task<AIJSONValue> OrvanMCPControl::handle(AIJSONValue request, std::stop_token stop) {
  // Every message gets one answer, notifications too: the connection carries
  // one request and ends with its answer (the bridge drops what a
  // notification is answered).
  const bool hasID = request.contains("id");
  const AIJSONValue id = hasID ? request["id"] : AIJSONValue(nullptr);
  const auto token = request.find("token");
  // Tested before the envelope, so a caller without the token learns nothing about how its message
  // was read. The comparison takes constant time so that its duration does not show how much of a
  // token matched.
  if (!isEnabled_ || !grant_ || token == request.end() || !token->is_string() ||
      !constantTimeEquals(token->get_ref<const std::string&>(), grant_->token)) {
    co_return mcpErrorResponse(id, -32001, unauthorized);
  }
  // The next line reads "method" as a string without a test and relies on this check.
  if (!isValidMCPEnvelope(request)) co_return mcpErrorResponse(nullptr, -32600, "Invalid JSON-RPC request.");
  const std::string method = request["method"].get<std::string>();
  // For example, "ping" without an id is refused here, while "notifications/progress" without one
  // passes and is answered below as an unknown method.
  if (!hasID && !method.starts_with("notifications/")) {
    co_return mcpErrorResponse(nullptr, -32600, "Requests require an id.");
  }
  const AIJSONValue params = request.contains("params") ? request["params"] : AIJSONValue::object();
  if (method == "notifications/cancelled" && params.contains("requestId")) {
    // Running calls are stored under the JSON text of their id, so the number 7 and the string "7"
    // are different keys. An id that is not running is ignored, and the notification still gets
    // its empty result.
    if (const auto key = jsonText(params["requestId"])) {
      if (const auto found = requests_.find(*key); found != requests_.end()) found->second->request_stop();
    }
  }
  if (method == "initialize") {
    auto result = mcpInitializeResult(params);
    if (!result) co_return mcpErrorResponse(id, -32602, "Invalid initialization parameters.");
    co_return mcpSuccessResponse(id, std::move(*result));
  }
  if (method == "ping" || method == "notifications/initialized" || method == "notifications/cancelled") {
    co_return mcpSuccessResponse(id, AIJSONValue::object());
  }
  if (method == "tools/list") co_return mcpSuccessResponse(id, AIJSONValue{{"tools", mcpToolDefinitions()}});
  if (method != "tools/call") co_return mcpErrorResponse(id, -32601, "Method not found.");

  const auto name = params.find("name");
  const auto arguments = params.find("arguments");
  if (name == params.end() || !name->is_string() || (arguments != params.end() && !arguments->is_object())) {
    co_return mcpErrorResponse(id, -32602, "Tool name and object arguments are required.");
  }
  // The same list that tools/list returns decides what may be called, so a tool left out of it
  // cannot be reached by name.
  const AIJSONValue tools = mcpToolDefinitions();
  const bool listed = std::ranges::any_of(tools, [&](const AIJSONValue& entry) {
    return entry.is_object() && entry.contains("name") && entry["name"] == *name;
  });
  if (!listed) co_return mcpErrorResponse(id, -32602, "Unknown MCP tool.");
  // Tool calls do not queue: a second one is refused at once, as a tool result and not a protocol
  // error, so that the assistant can read the text and wait.
  if (busy_) co_return toolTextResult(id, busyText, true);

  const std::string key = jsonText(id).value_or("null");
  busy_ = true;
  auto source = std::make_shared<std::stop_source>();
  // busy_ lets one call in at a time, so this map holds at most one entry and a repeated id cannot
  // replace a running call's source.
  requests_[key] = source;
  // The connection closing early (the peer went, the time limit) cancels the call.
  const std::stop_callback linked(stop, [source] { source->request_stop(); });
  // The control can be destroyed while the call waits. The members are touched afterwards only if
  // this pointer still holds; the response is a local and can be returned either way.
  QPointer<OrvanMCPControl> self(this);
  auto calling = runToolCall(id, qtext(name->get<std::string>()),
                             arguments != params.end() ? *arguments : AIJSONValue::object(), grant_->owner,
                             source->get_token());
  AIJSONValue response = co_await calling;
  if (self) {
    requests_.erase(key);
    busy_ = false;
  }
  co_return response;
}

// Failures of the tool itself come back as tool results with the error flag, not as JSON-RPC
// errors. After each wait, a member is read only once self has been tested.
QCoro::Task<AIJSONValue> OrvanMCPControl::runToolCall(AIJSONValue id, QString name, AIJSONValue arguments,
                                                      std::string owner, std::stop_token stop) {
  QPointer<OrvanMCPControl> self(this);
  const auto current = [&] { return self && !stop.stop_requested() && self->grant_ && self->grant_->owner == owner; };
  const AIJSONValue cancelled = toolTextResult(id, cancellationText, true);
  if (!current() || !isEnabled_) co_return cancelled;
  auto call = makeMCPToolCall(name, arguments);
  if (!call) co_return toolTextResult(id, message(call.error()), true);
  if (!model_) co_return cancelled;

  QString text;
  // The dispatcher's own normaliser decides: a spelling it would send to the
  // in-app runtime entry (the local owner) goes to the MCP owner's instead.
  if (call->action == AIWorkspaceToolCall::Action::controlApp &&
      normalizedControlName(call->module.value_or(QString())) == QLatin1String("runtime")) {
    // The owner goes along so that the runtime files the work under this grant's label, the one
    // holdsOwnerLabel() tests and stop() revokes.
    auto routing = routeRuntime(call->command.value_or(QString()), call->arguments.value_or(AIJSONValue::object()),
                                owner, stop);
    RuntimeAnswer answer = co_await routing;
    if (answer.failed) co_return toolTextResult(id, answer.text, true);
    text = std::move(answer.text);
  } else {
    // A cancel reaches the running command (a game pulse, a landing), which lets go at once.
    auto routing = performAppToolCall(*call, *model_, {}, stop);
    auto reply = co_await routing;
    if (!reply) co_return toolTextResult(id, message(reply.error()), true);
    text = *reply;
  }
  // The command has done its work: from here a cancel no longer turns the answer into "cancelled", which
  // would hide a change that was made. What the client is told is done is on disk first; the fsyncs run on
  // the settings' writers.
  co_await UserDefaults::allSynchronized();

  if (isVisualInspectionRequest(*call)) {
    const auto split = extractVisualAttachment(text);
    // Without an attachment path in the reply, the call falls through to the plain text answer at
    // the end.
    if (split.path) {
      // An inspection changes nothing, so a cancel or a gone control may still answer "cancelled".
      if (!self || stop.stop_requested()) co_return cancelled;
      // The image is read on a pool thread; path and root are copied into the lambda so that it
      // does not touch the control from there.
      ThreadPoolWork<std::expected<QByteArray, QString>> loading{
          [path = *split.path, root = environment_.root] { return loadInspectionImage(path, root); }};
      auto image = co_await loading;
      if (!self || stop.stop_requested() || !self->isEnabled_) co_return cancelled;
      if (!image) co_return toolTextResult(id, image.error(), true);
      co_return toolImageResult(id, split.text, *image);
    }
  }
  co_return toolTextResult(id, text, false);
}

QCoro::Task<OrvanMCPControl::RuntimeAnswer> OrvanMCPControl::routeRuntime(QString command, AIJSONValue arguments,
                                                                           std::string owner, std::stop_token stop) {
  const auto failed = [](QString text) { return RuntimeAnswer{std::move(text), true}; };
  const QString name = normalizedControlName(command);
  // Anything but an object, such as null or a list, is treated as no arguments.
  if (!arguments.is_object()) arguments = AIJSONValue::object();
  // Answered before the runtime is looked up, so help also works while the runtime is missing or
  // switched off. Any argument field is refused.
  if (name == QLatin1String("help")) {
    if (auto known = rejectUnknownFields(arguments, {}); !known) co_return failed(message(known.error()));
    co_return RuntimeAnswer{qtext(capabilityHelpText()), false};
  }
  // The strong reference stays in this coroutine's frame, so the runtime outlives the wait below
  // even if its owner lets go of it.
  const auto access = access_.lock();
  if (!access) co_return failed(message(controlNotAvailableYet(QStringLiteral("The capability runtime"))));
  if (!isCapabilityRuntimeEnabled()) co_return failed(qtext(runtimeDisabledFailure().message));
  auto handling = access->runtime().handle(utf8(name), std::move(arguments), mcpOwnerLabel(owner), std::nullopt, stop);
  auto result = co_await handling;
  if (!result) co_return failed(qtext(describe(result.error())));
  auto text = jsonText(result->json);
  if (!text) co_return failed(message(AIClientError(text.error())));
  co_return RuntimeAnswer{qtext(*text), false};
}

QCoro::Task<std::expected<fs::path, QString>> OrvanMCPControl::prepareClaudeExtension(fs::path helper,
                                                                                     std::stop_token stop) {
  if (!isEnabled_ || !grant_) {
    co_return std::unexpected(QStringLiteral("Enable MCP access before connecting an assistant."));
  }
  const std::string owner = grant_->owner;
  QPointer<OrvanMCPControl> self(this);
  // Grant path and version are taken here on the main thread; the pool thread works on copies and
  // the stop token.
  ThreadPoolWork<std::expected<fs::path, OrvanMCPExtensionFailure>> building{
      [helper, grant = grantFile(), version = QCoreApplication::applicationVersion(), stop] {
        return buildDesktopExtension(helper, grant, version, stop);
      }};
  auto built = co_await building;
  // The enabled flag alone would miss access that went off and on again during the build, so the
  // owner is compared too. This comes before the build's own error, so a cancelled build reports
  // the cancellation.
  if (!self || stop.stop_requested() || !self->isEnabled_ || !self->grant_ || self->grant_->owner != owner) {
    co_return std::unexpected(cancellationText);
  }
  if (!built) co_return std::unexpected(message(built.error()));
  co_return *built;
}

std::optional<fs::path> OrvanMCPControl::tunnelClientURL() const {
  if (environment_.defaults) {
    // A client path saved by an earlier connection wins over the default locations.
    if (const auto stored = environment_.defaults->string(tunnelClientKey)) return fs::path(stored->toStdString());
  }
  return OrvanMCPChatGPTConnection::defaultClientURL();
}

// Empty means that no tunnel is saved; connectChatGPT() and forgetChatGPTTunnel() then have no old
// key to delete.
QString OrvanMCPControl::savedTunnelID() const {
  return environment_.defaults ? environment_.defaults->string(tunnelIDKey).value_or(QString()) : QString();
}

QCoro::Task<OrvanMCPTunnelResult<void>> OrvanMCPControl::connectChatGPT(QString tunnelID, fs::path client,
                                                                       QString runtimeKey, fs::path bridge,
                                                                       std::stop_token stop) {
  const auto unavailable = [] {
    return std::unexpected<OrvanMCPTunnelFailure>(
        OrvanSystemError{"MCP access is off or was restarted. Enable MCP access, then connect ChatGPT again."});
  };
  if (!isEnabled_ || !grant_) co_return unavailable();
  const std::string owner = grant_->owner;
  QPointer<OrvanMCPControl> self(this);
  QString key = runtimeKey;
  // An empty field means the key saved for this tunnel. If none is saved, the key stays empty and
  // goes to validate() like a typed one.
  if (key.isEmpty()) {
    auto loading = chatGPTConnection_->loadRuntimeKey(tunnelID);
    auto loaded = co_await loading;
    if (!self) co_return std::unexpected<OrvanMCPTunnelFailure>(OrvanCancellation{});
    if (!loaded) co_return std::unexpected(loaded.error());
    key = loaded->value_or(QString());
  }
  if (const auto refused = OrvanMCPChatGPTConnection::validate(tunnelID, key)) {
    co_return std::unexpected<OrvanMCPTunnelFailure>(*refused);
  }
  auto starting = chatGPTConnection_->start(client, tunnelID, key, bridge, grantFile(), tunnelReadinessSeconds, stop);
  auto started = co_await starting;
  if (!self) co_return std::unexpected<OrvanMCPTunnelFailure>(OrvanCancellation{});
  if (!started) co_return std::unexpected(started.error());
  // The stop may have been requested after the client became ready, when start() no longer acts on
  // it, so the running client is ended here.
  if (stop.stop_requested()) {
    chatGPTConnection_->stop();
    co_return std::unexpected<OrvanMCPTunnelFailure>(OrvanCancellation{});
  }
  // The client was started on the grant file as it was then. If access ended or the owner changed
  // during the wait, the tunnel is closed and not left running on an old grant.
  if (!isEnabled_ || !grant_ || grant_->owner != owner) {
    chatGPTConnection_->stop();
    co_return unavailable();
  }
  // Saved only once the client has become ready with it, so a key that never led to a connection
  // does not replace a stored one.
  auto saving = chatGPTConnection_->saveRuntimeKey(key, tunnelID);
  auto saved = co_await saving;
  if (!self) co_return std::unexpected<OrvanMCPTunnelFailure>(OrvanCancellation{});
  if (!saved) {
    // A key that could not be stored fails the whole connection, so the tunnel does not keep
    // running after an error was reported.
    chatGPTConnection_->stop();
    co_return std::unexpected(saved.error());
  }
  // Read before the new ID overwrites it. Going from tunnel A to B deletes A's key; connecting to
  // A again must skip that, or it would delete the key just saved.
  const QString previous = savedTunnelID();
  if (environment_.defaults) {
    environment_.defaults->set(tunnelIDKey, DefaultsValue(tunnelID));
    environment_.defaults->set(tunnelClientKey, DefaultsValue(QString::fromStdString(client.string())));
  }
  if (!previous.isEmpty() && previous != tunnelID) {
    auto deleting = chatGPTConnection_->saveRuntimeKey(QString(), previous);
    // The result is ignored because the new tunnel is already running and saved; an old key that
    // stays behind does not undo that.
    [[maybe_unused]] auto deleted = co_await deleting;
  }
  co_return OrvanMCPTunnelResult<void>{};
}

QCoro::Task<OrvanMCPTunnelResult<void>> OrvanMCPControl::forgetChatGPTTunnel() {
  chatGPTConnection_->stop();
  const QString saved = savedTunnelID();
  QPointer<OrvanMCPControl> self(this);
  if (!saved.isEmpty()) {
    auto deleting = chatGPTConnection_->saveRuntimeKey(QString(), saved);
    auto deleted = co_await deleting;
    if (!self) co_return std::unexpected<OrvanMCPTunnelFailure>(OrvanCancellation{});
    // The saved ID is kept when the key cannot be deleted, since it is what finds the key on the
    // next attempt. Only after the deletion are the two settings removed.
    if (!deleted) co_return std::unexpected(deleted.error());
  }
  if (environment_.defaults) {
    environment_.defaults->removeObject(tunnelIDKey);
    environment_.defaults->removeObject(tunnelClientKey);
  }
  co_return OrvanMCPTunnelResult<void>{};
}

}  // namespace Orvanta
