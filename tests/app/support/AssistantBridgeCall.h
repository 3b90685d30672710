#pragma once
// One assistant tool call to a running Orvanta over its MCP bridge, as an
// MCP client gives it: the bridge is started with the grant the application
// wrote, initialised, and asked for the tool (`control_tessarine_module`
// for a module command, `read_tessarine_data` for the app's data).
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

// The application's text answer (or the error's message); none when no
// grant appeared or the bridge gave no answer in time.
inline std::optional<QString> assistantToolCall(const DummyTwoScreenServer& screens, const QString& tool,
                                                const QJsonObject& arguments) {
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
  if (grant.isEmpty()) return std::nullopt;
  const auto environment = screens.applicationEnvironment();
  if (!environment) return std::nullopt;
  QProcess bridge;
  bridge.setProcessEnvironment(*environment);
  bridge.start(QStringLiteral(ORVANTA_MCP_PATH), {"--grant", grant});
  if (!bridge.waitForStarted(5'000)) return std::nullopt;
  const auto line = [](const QJsonObject& message) {
    return QJsonDocument(message).toJson(QJsonDocument::Compact) + "\n";
  };
  bridge.write(line({{"jsonrpc", "2.0"},
                     {"id", 1},
                     {"method", "initialize"},
                     {"params", QJsonObject{{"protocolVersion", "2025-06-18"},
                                            {"capabilities", QJsonObject{}},
                                            {"clientInfo", QJsonObject{{"name", "test"}, {"version", "1"}}}}}}));
  bridge.write(line({{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}}));
  bridge.write(line({{"jsonrpc", "2.0"},
                     {"id", 2},
                     {"method", "tools/call"},
                     {"params", QJsonObject{{"name", tool}, {"arguments", arguments}}}}));
  QByteArray output;
  std::optional<QString> answer;
  waitFor(
      [&] {
        bridge.waitForReadyRead(100);
        output += bridge.readAllStandardOutput();
        for (const auto& reply : output.split('\n')) {
          const auto json = QJsonDocument::fromJson(reply).object();
          if (json.value("id").toInt() != 2) continue;
          const auto content = json.value("result").toObject().value("content").toArray();
          answer = content.isEmpty() ? json.value("error").toObject().value("message").toString()
                                     : content.first().toObject().value("text").toString();
        }
        return answer.has_value();
      },
      30s);
  bridge.closeWriteChannel();
  bridge.waitForFinished(5'000);
  return answer;
}

inline std::optional<QString> assistantModuleCommand(const DummyTwoScreenServer& screens, const QString& module,
                                                     const QString& command, const QJsonObject& arguments = {}) {
  return assistantToolCall(screens, QStringLiteral("control_tessarine_module"),
                           {{"module", module}, {"command", command}, {"arguments", arguments}});
}

}  // namespace OrvantaTest
