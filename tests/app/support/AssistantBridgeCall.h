#pragma once
// Assistant requests to a running Orvanta over its MCP bridge, as an MCP
// client gives them: the bridge is started with the grant the application
// wrote, initialised, and sent one request (a tool call or the tool list).
// `AssistantBridgeCall` is polled, so a test can run its event loop (and
// its recorders) while a long call plays; the one-shot helpers wait.
#include "TestPaths.h"
#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <chrono>
#include <optional>

#include "app/support/DummyTwoScreenServer.h"

namespace OrvantaTest {

// The MCP grant the application wrote under the data home, waited for.
inline QString mcpGrantFile(const DummyTwoScreenServer& screens) {
  using namespace std::chrono_literals;
  QString grant;
  waitFor(
      [&] {
        QDirIterator files(screens.dataHome(), {QStringLiteral("grant.json")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
          const QString file = files.next();
          if (file.endsWith("/MCP/grant.json")) grant = file;
        }
        return !grant.isEmpty();
      },
      30s);
  return grant;
}

class AssistantBridgeCall {
 public:
  // False when no grant appeared or the bridge did not start.
  bool start(const DummyTwoScreenServer& screens, const QString& method, const QJsonObject& params) {
    const QString grant = mcpGrantFile(screens);
    const auto environment = screens.applicationEnvironment();
    if (grant.isEmpty() || !environment) return false;
    bridge_.setProcessEnvironment(*environment);
    bridge_.start(QStringLiteral(ORVANTA_MCP_PATH), {"--grant", grant});
    if (!bridge_.waitForStarted(5'000)) return false;
    const auto line = [](const QJsonObject& message) {
      return QJsonDocument(message).toJson(QJsonDocument::Compact) + "\n";
    };
    bridge_.write(line({{"jsonrpc", "2.0"},
                        {"id", 1},
                        {"method", "initialize"},
                        {"params", QJsonObject{{"protocolVersion", "2025-06-18"},
                                               {"capabilities", QJsonObject{}},
                                               {"clientInfo", QJsonObject{{"name", "test"}, {"version", "1"}}}}}}));
    bridge_.write(line({{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}}));
    bridge_.write(line({{"jsonrpc", "2.0"}, {"id", 2}, {"method", method}, {"params", params}}));
    return true;
  }
  bool startTool(const DummyTwoScreenServer& screens, const QString& tool, const QJsonObject& arguments) {
    return start(screens, QStringLiteral("tools/call"), {{"name", tool}, {"arguments", arguments}});
  }

  // The reply to the request once it has come; reads what the bridge wrote
  // so far (the event loop, or waitForReadyRead, brings it in).
  std::optional<QJsonObject> reply() {
    output_ += bridge_.readAllStandardOutput();
    for (const auto& line : output_.split('\n')) {
      const auto json = QJsonDocument::fromJson(line).object();
      if (json.value("id").toInt() == 2) return json;
    }
    return std::nullopt;
  }

  // A tool call's text (or the error's message).
  static QString text(const QJsonObject& reply) {
    const auto content = reply.value("result").toObject().value("content").toArray();
    return content.isEmpty() ? reply.value("error").toObject().value("message").toString()
                             : content.first().toObject().value("text").toString();
  }

  // Waits for the reply without an event loop.
  std::optional<QJsonObject> wait(std::chrono::milliseconds timeout) {
    std::optional<QJsonObject> answer;
    waitFor(
        [&] {
          bridge_.waitForReadyRead(100);
          answer = reply();
          return answer.has_value();
        },
        timeout);
    return answer;
  }

  ~AssistantBridgeCall() {
    if (bridge_.state() == QProcess::NotRunning) return;
    bridge_.closeWriteChannel();
    if (!bridge_.waitForFinished(5'000)) bridge_.kill();
    bridge_.waitForFinished(1'000);
  }

 private:
  QByteArray output_;
  QProcess bridge_;
};

// A tool's text answer (or the error's message), e.g. `read_tessarine_data`
// for the app's data; none when no grant appeared or the bridge gave no
// answer in time.
inline std::optional<QString> assistantToolCall(const DummyTwoScreenServer& screens, const QString& tool,
                                                const QJsonObject& arguments) {
  using namespace std::chrono_literals;
  AssistantBridgeCall call;
  if (!call.startTool(screens, tool, arguments)) return std::nullopt;
  const auto reply = call.wait(30s);
  if (!reply) return std::nullopt;
  return AssistantBridgeCall::text(*reply);
}

// The bridge's whole answer to `control_tessarine_module` (its "result" or
// "error"); none when no grant appeared or the bridge gave no answer in time.
inline std::optional<QJsonObject> assistantModuleReply(const DummyTwoScreenServer& screens, const QString& module,
                                                       const QString& command, const QJsonObject& arguments = {}) {
  using namespace std::chrono_literals;
  AssistantBridgeCall call;
  if (!call.startTool(screens, QStringLiteral("control_tessarine_module"),
                      {{"module", module}, {"command", command}, {"arguments", arguments}})) {
    return std::nullopt;
  }
  return call.wait(30s);
}

// The application's text answer (or the error's message).
inline std::optional<QString> assistantModuleCommand(const DummyTwoScreenServer& screens, const QString& module,
                                                     const QString& command, const QJsonObject& arguments = {}) {
  const auto reply = assistantModuleReply(screens, module, command, arguments);
  if (!reply) return std::nullopt;
  return AssistantBridgeCall::text(*reply);
}

}  // namespace OrvantaTest
