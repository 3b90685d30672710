#pragma once
// Tool schemas compiled by a JSON Schema validator (ajv, installed by
// scripts/setup beside the voice suite), with sample arguments each must
// accept or refuse. `tools` is an array of {"name", "parameters"}, `samples`
// of {"tool", "arguments", "valid"}.
#include "TestPaths.h"
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <string>

namespace OrvantaTest {

inline QString toolSchemaChecker() {
  return QStringLiteral(ORVANTA_SOURCE_DIR "/tests/app/assistant/voice/realtimevoice/fixtures/schemacheck");
}

inline bool toolSchemaCheckerInstalled() { return QFile::exists(toolSchemaChecker() + "/node_modules/ajv/package.json"); }

struct ToolSchemaCheck {
  bool passed = false;
  // One line per disagreeing sample, then the counts.
  QString report;
};

inline ToolSchemaCheck checkToolSchemas(const std::string& tools, const std::string& samples) {
  QTemporaryDir folder;
  if (!folder.isValid()) return {false, QStringLiteral("no temporary folder")};
  const auto write = [&](const char* name, const std::string& text) {
    QFile file(folder.filePath(QString::fromUtf8(name)));
    return file.open(QIODevice::WriteOnly) && file.write(text.data(), static_cast<qint64>(text.size())) >= 0;
  };
  if (!write("tools.json", tools) || !write("samples.json", samples)) return {false, QStringLiteral("not written")};
  QProcess node;
  node.setProcessChannelMode(QProcess::MergedChannels);
  node.setWorkingDirectory(toolSchemaChecker());
  node.start(QStringLiteral("node"),
             {toolSchemaChecker() + "/check.js", folder.filePath("tools.json"), folder.filePath("samples.json")});
  if (!node.waitForFinished(60'000)) return {false, QStringLiteral("the checker did not finish")};
  return {node.exitStatus() == QProcess::NormalExit && node.exitCode() == 0, QString::fromUtf8(node.readAll())};
}

}  // namespace OrvantaTest
