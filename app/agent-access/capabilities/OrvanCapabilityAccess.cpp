/*
 * Turns agent access on and off and passes commands to the runtime from two sides, the socket and
 * the app itself. Enabling asks the user, writes a grant file and starts a server from that file;
 * disabling stops the server, revokes the owner's work and then removes the file. A socket request
 * is registered as owed an answer, posted to the main thread, checked against the grant and handed
 * to the runtime. Code that resumes after a wait checks the context object before it touches
 * members again, since this object may be gone.
 */
#include "app/agent-access/capabilities/OrvanCapabilityAccess.h"
#include "app/agent-access/capabilities/OrvanOwedAnswers.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>
#include <map>
#include <mutex>

#include "app/commands/control/AIControlArguments.h"
#include "app/agent-access/capabilities/OrvanCapabilities.h"
#include "app/agent-access/capabilities/OrvanCapabilityBridge.h"
#include "app/agent-access/capabilities/OrvanCapabilityFraming.h"
#include "app/agent-access/capabilities/OrvanCapabilityPlans.h"
#include "app/agent-access/capabilities/PrivateEndpointFiles.h"
#include "app/platform/settings/UserDefaults.h"

namespace Orvanta {

namespace fs = std::filesystem;

namespace {

std::unexpected<OrvanCapabilityError> refused(AIAppControlError error) {
  return std::unexpected<OrvanCapabilityError>(std::move(error));
}

// Replaces the detailed start error after a failed restore; access_status reports it under
// "error".
const std::string restoreFailureText = "Agent connection could not be restored; disable and enable access again.";

}  // namespace

OrvanCapabilityAccess::OrvanCapabilityAccess(OrvanCapabilityAccessEnvironment environment,
                                             std::shared_ptr<OrvanCapabilityRuntime> runtime)
    : environment_(std::move(environment)), runtime_(std::move(runtime)), context_(std::make_unique<QObject>()) {
  // The runtime asks this about an owner. Names starting with "mcp-" are looked up separately; any
  // other owner must be that of the grant in force, so the answer turns to no as soon as grant_ is
  // cleared.
  runtime_->setOwnerGrantCheck([this](const std::string& owner) {
    if (owner.starts_with("mcp-")) return mcpOwnerHoldsGrant(owner);
    return grant_ && grant_->owner == owner;
  });
}

OrvanCapabilityAccess::~OrvanCapabilityAccess() {
  // The callback holds this object's address and the runtime is shared, so it is taken out before
  // anything is destroyed. The socket then ends while the members its callbacks use still exist.
  runtime_->setOwnerGrantCheck({});
  socket_.reset();
}

void OrvanCapabilityAccess::restoreCapabilityAccess() {
  if (!isCapabilityRuntimeEnabled()) return;
  if (environment_.defaults && environment_.defaults->boolValue(accessEnabledKey)) {
    if (!startCapabilityAccess()) accessError_ = restoreFailureText;
  }
  // Stored subscriptions are scheduled without waiting for a first request
  // (the load runs on by itself); a journal that cannot be read fails the
  // first request instead.
  if (environment_.defaults && environment_.defaults->boolValue(subscriptionsEnabledKey)) {
    static_cast<void>(runtime_->load());
  }
}

// Does nothing when a server already runs. Otherwise everything that can fail comes first, and the
// members are set only after the server exists.
OrvanCapabilityResult<void> OrvanCapabilityAccess::startCapabilityAccess() {
  if (socket_) return {};
  // The grant is taken from disk, not from a caller, so enabling and the launch-time restore share
  // this path, and enableAccess must write the file first.
  auto grant = readCapabilityGrant(environment_.workspaceRoot);
  if (!grant) return std::unexpected(grant.error());
  const fs::path socketPath = grant->socket;
  const fs::path folder = socketPath.parent_path();
  // The folder is checked for links before it is prepared, and an old socket file is probed before
  // the new server takes the same path.
  if (!PrivateEndpointFiles::isCleanOfSymbolicLinks(folder)) {
    return std::unexpected<OrvanCapabilityError>(PrivateEndpointFiles::corruptFileError(folder));
  }
  if (auto prepared = PrivateEndpointFiles::preparePrivateFolder(folder); !prepared) return prepared;
  if (auto probed = PrivateEndpointFiles::probeLeftoverSocket(socketPath); !probed) return probed;

  // The server's thread hands each request to the main thread; a request
  // posted after this object is gone is dropped with its context.
  QPointer<QObject> context = context_.get();
  // Each request carries this copy, not grant_, so handleAgentRequest can notice that the grant
  // has changed between arrival and handling.
  const OrvanCapabilityGrant bound = *grant;
  // Shared by the handler, the posted calls and this object, so a request that finishes after
  // stopServer still has a valid place to report to.
  auto pending = std::make_shared<OrvanOwedAnswers>();
  auto handler = [this, context, bound, pending](AIJSONValue request, std::stop_token stop,
                                                 OrvanCapabilitySocket::Responder respond) {
    // Registered before it is posted, so stopServer can also refuse a request that is still
    // waiting in the main thread's queue. A request without an ID is registered with null.
    const std::uint64_t key = pending->add(request.contains("id") ? request["id"] : AIJSONValue(nullptr),
                                           std::move(respond));
    QMetaObject::invokeMethod(
        context.data(),
        [this, context, bound, pending, key, request = std::move(request), stop]() mutable {
          if (!context) return;
          // The coroutine captures nothing and takes all it needs as parameters, which are copied
          // into its own frame. Captures would live in the posted lambda, which may be destroyed
          // while the coroutine is still waiting.
          [](OrvanCapabilityAccess* self, AIJSONValue request, OrvanCapabilityGrant grant, std::stop_token stop,
             std::shared_ptr<OrvanOwedAnswers> pending, std::uint64_t key) -> QCoro::Task<void> {
            auto handling = self->handleAgentRequest(std::move(request), std::move(grant), stop);
            OrvanCapabilityValue answer = co_await handling;
            pending->answer(key, std::move(answer.json));
          }(this, std::move(request), bound, stop, pending, key);
        },
        Qt::QueuedConnection);
  };
  // The failure callback needs the number before the server exists, but serverGeneration_ takes it
  // only on success. If server 3 fails and server 4 is running when the notice arrives,
  // endpointFailed sees 3 against 4 and ignores it.
  const std::uint64_t generation = serverGeneration_ + 1;
  OrvanCapabilitySocket::Options options;
  options.lineDeadline = environment_.requestLineDeadline;
  options.unreadableLineAnswer = unreadableRequestReply;
  options.poll = environment_.socketPoll;
  // Called when the server fails; the work is posted because endpointFailed changes members that
  // belong to the main thread.
  options.failed = [this, context, generation](std::string description) {
    QMetaObject::invokeMethod(
        context.data(),
        [this, context, generation, description = std::move(description)] {
          if (context) endpointFailed(generation, description);
        },
        Qt::QueuedConnection);
  };
  auto server = OrvanCapabilitySocket::make(grant->socket, requestTimeoutSeconds, maximumResponseBytes, handler,
                                            std::move(options));
  if (!server) return std::unexpected(server.error());
  // Posted requests cannot run before this function returns to the event loop, so they find the
  // socket and grant_ set together.
  serverGeneration_ = generation;
  socket_ = std::move(*server);
  pending_ = std::move(pending);
  grant_ = std::move(*grant);
  accessError_.reset();
  return {};
}

// Leaves grant_, the setting and the grant file alone; disableAccess deals with those.
void OrvanCapabilityAccess::stopServer() {
  if (!socket_) return;
  // Requests still in hand hear the refusal before the connections close.
  pending_->refuseAll([](const AIJSONValue& id) { return agentFailureReply(id, revokedGrantFailure()); });
  socket_->stop();
  socket_.reset();
  pending_.reset();
}

// Sends no refusals, unlike stopServer, as there is no connection left to carry them.
void OrvanCapabilityAccess::endpointFailed(std::uint64_t server, const std::string& description) {
  if (server != serverGeneration_ || !socket_) return;  // access ended or restarted since
  // The server has closed its connections and removed its file already.
  socket_.reset();
  pending_.reset();
  grant_.reset();
  accessError_ = "Agent connection stopped (" + description + "); disable and enable access again.";
}

// Checks the arguments, asks the user, writes the grant, starts the server and only then saves the
// setting. Until the user agrees nothing is written.
OrvanCapabilityReply OrvanCapabilityAccess::enableAccess(const AIJSONValue& arguments) {
  if (auto known = rejectUnknownFields(arguments, {"capabilities"}); !known) return refused(known.error());
  if (socket_) return capabilityFailure("already_enabled", "Disable the existing grant before changing access.");
  // A second grant made under the first one's alert would replace the grant
  // file with a token the running socket does not accept.
  if (consentAsked_) {
    return capabilityFailure("consent_pending", "Another agent access request is waiting for the user's answer.");
  }
  // Three outcomes: an error for a wrong type, an empty optional for a missing field, and the list
  // itself, which may still be empty and is refused further down.
  const auto list = optionalArrayArgument("capabilities", arguments);
  if (!list) return refused(list.error());
  if (!*list) return refused(AIAppControlError::missing(QStringLiteral("capabilities")));
  // The set drops duplicates and sorts, so a request for b, a, b asks the user about a and b.
  std::set<std::string> capabilities;
  for (const auto& element : **list) {
    if (!element.is_string()) return capabilityFailure("invalid_grant", "Use capability IDs from discover.");
    const auto id = element.get<std::string>();
    // One unknown ID refuses the whole request, so the user is not asked about part of a list.
    if (auto known = OrvanCapabilities::definition(id); !known) return std::unexpected(known.error());
    capabilities.insert(id);
  }
  if (capabilities.empty()) return capabilityFailure("invalid_grant", "Choose at least one capability.");
  // Copied because the set is moved into the grant later.
  const std::vector<std::string> sorted(capabilities.begin(), capabilities.end());
  // Without a way to ask, the answer counts as no.
  if (!environment_.askConsent) return capabilityFailure("permission_denied", "Agent access was not enabled.");
  consentAsked_ = true;
  const bool consented = environment_.askConsent(sorted);
  consentAsked_ = false;
  if (!consented) return capabilityFailure("permission_denied", "Agent access was not enabled.");
  // Checked again because access may have been started while the alert's loop was running.
  if (socket_) return capabilityFailure("already_enabled", "Disable the existing grant before changing access.");
  const auto grant = makeCapabilityGrant(std::move(capabilities));
  if (!grant) return std::unexpected(grant.error());
  if (auto written = writeCapabilityGrant(environment_.workspaceRoot, *grant); !written) {
    return std::unexpected(written.error());
  }
  // A failed start keeps the grant just written, and access stays off: the
  // next enable or disable replaces or removes it.
  if (auto started = startCapabilityAccess(); !started) return std::unexpected(started.error());
  // Saved only after a successful start, so a failed first attempt does not make the next launch
  // try to restore it.
  if (environment_.defaults) environment_.defaults->set(accessEnabledKey, DefaultsValue(true));
  AIJSONValue result = AIJSONValue::object();
  result["enabled"] = true;
  result["grant_file"] = grantFile().string();
  return OrvanCapabilityValue{std::move(result)};
}

QCoro::Task<OrvanCapabilityReply> OrvanCapabilityAccess::disableAccess(AIJSONValue arguments) {
  if (auto known = rejectUnknownFields(arguments, {}); !known) co_return refused(known.error());
  // The owner's name is needed for the revocation after grant_ is cleared. If access is already
  // off this is empty, and only the setting and the grant file are dealt with.
  const auto kept = grant_;
  // The server stops before the work is revoked, so no new socket request can add work for this
  // owner during the wait.
  stopServer();
  grant_.reset();
  if (environment_.defaults) environment_.defaults->set(accessEnabledKey, DefaultsValue(false));
  if (kept) {
    // The wait can outlast this object, so the pointer is taken before it and tested before
    // grantFile() reads a member.
    QPointer<QObject> context = context_.get();
    auto revoking = runtime_->revokeWork(kept->owner);
    auto revoked = co_await revoking;
    if (!context) co_return capabilityFailure("app_closed", "The app model closed.");
    // The grant file stays until its owner's work is revoked.
    if (!revoked) co_return std::unexpected(revoked.error());
  }
  // The outcome of the removal is not reported, so a file that is already missing does not make
  // disabling fail.
  std::error_code ignored;
  fs::remove(grantFile(), ignored);
  AIJSONValue result = AIJSONValue::object();
  result["enabled"] = false;
  co_return OrvanCapabilityValue{std::move(result)};
}

// Any name other than the two tested here gets the status answer; runCapabilityCommand lets only
// the three access commands through.
QCoro::Task<OrvanCapabilityReply> OrvanCapabilityAccess::performCapabilityAccessCommand(std::string command,
                                                                                        AIJSONValue arguments) {
  if (command == "access_enable") co_return enableAccess(arguments);
  if (command == "access_disable") {
    auto disabling = disableAccess(std::move(arguments));
    OrvanCapabilityReply disabled = co_await disabling;
    co_return disabled;
  }
  if (auto known = rejectUnknownFields(arguments, {}); !known) co_return refused(known.error());
  AIJSONValue result = AIJSONValue::object();
  result["enabled"] = isAccessEnabled();
  result["grant_file"] = grantFile().string();
  result["error"] = accessError_ ? AIJSONValue(*accessError_) : AIJSONValue(nullptr);
  co_return OrvanCapabilityValue{std::move(result)};
}

// restoreCapabilityAccess reads this setting at launch to decide whether to load the stored
// subscriptions.
void OrvanCapabilityAccess::noteSuccessfulCommand(const std::string& command) {
  if (command == "watch_add" && environment_.defaults) {
    environment_.defaults->set(subscriptionsEnabledKey, DefaultsValue(true));
  }
}

// Every failure becomes a reply that carries the request's ID, so the agent can match it. The
// token is checked first, then the grant, then the shape of the request, and only then does the
// runtime see it.
QCoro::Task<OrvanCapabilityValue> OrvanCapabilityAccess::handleAgentRequest(AIJSONValue request,
                                                                            OrvanCapabilityGrant grant,
                                                                            std::stop_token stop) {
  // Copied before any check, so that even a refused request gets its own ID back, or null if it
  // had none.
  const AIJSONValue id = request.contains("id") ? request["id"] : AIJSONValue(nullptr);
  const auto failed = [&id](const OrvanCapabilityError& error) {
    return OrvanCapabilityValue{agentFailureReply(id, error)};
  };
  if (auto checked = checkAgentRequest(request, grant.token); !checked) co_return failed(checked.error());
  // A request that began under an earlier grant is refused though its token matched that grant.
  if (!grant_ || grant_->owner != grant.owner) co_return failed(revokedGrantFailure());
  if (!request.contains("params") || !request["params"].is_object()) co_return failed(paramsNotObjectFailure());
  const auto method = requiredStringArgument("method", request);
  if (!method) co_return failed(method.error());
  QPointer<QObject> context = context_.get();
  const std::string name = utf8(*method);
  // Passes the owner and capabilities of the grant the request arrived under, whereas the in-app
  // entry passes the local owner and no capability set.
  auto handling = runtime_->handle(name, request["params"], grant.owner, grant.capabilities, stop);
  auto result = co_await handling;
  if (!context) co_return failed(revokedGrantFailure());
  if (!result) co_return failed(result.error());
  // Comes before the wait below so that the setting it changes is covered by that write.
  if (request["method"] == "watch_add") noteSuccessfulCommand("watch_add");
  // On disk before the agent hears it is done; written on the settings' writers.
  co_await UserDefaults::allSynchronized();
  co_return OrvanCapabilityValue{agentSuccessReply(id, std::move(result->json))};
}

// The in-app entry, which turns failures into text too. Help and discover are answered here, the
// access commands go to this object, and all other names go to the runtime.
QCoro::Task<QString> OrvanCapabilityAccess::runCapabilityCommand(QString command, AIJSONValue arguments) {
  if (!isCapabilityRuntimeEnabled()) co_return qtext(inAppFailureText(runtimeDisabledFailure()));
  // Null or any other value that is not an object is treated as an empty set of arguments.
  if (!arguments.is_object()) arguments = AIJSONValue::object();
  const std::string name = utf8(command);
  if (name == "help" || name == "discover") {
    if (auto known = rejectUnknownFields(arguments, {}); !known) {
      co_return qtext(inAppFailureText(OrvanCapabilityError(known.error())));
    }
    co_return qtext(name == "help" ? std::string(capabilityHelpText()) : capabilityCatalogueText());
  }
  QPointer<QObject> context = context_.get();
  OrvanCapabilityReply result;
  if (name == "access_enable" || name == "access_disable" || name == "access_status") {
    auto performing = performCapabilityAccessCommand(name, std::move(arguments));
    result = co_await performing;
  } else {
    auto handling = runtime_->handle(name, std::move(arguments), std::string(localCapabilityOwner), std::nullopt);
    result = co_await handling;
  }
  // Must come before noteSuccessfulCommand, which reads a member.
  if (!context) co_return qtext(inAppFailureText(OrvanCapabilityFailure{"app_closed", "The app model closed."}));
  if (!result) co_return qtext(inAppFailureText(result.error()));
  noteSuccessfulCommand(name);
  co_return qtext(inAppSuccessText(result->json));
}

}  // namespace Orvanta
