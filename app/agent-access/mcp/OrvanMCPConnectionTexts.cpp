/*
 * Builds the settings block and the setup command that start the bridge on a grant file, and holds
 * the quoting and control character checks for such text.
 */
#include "app/agent-access/mcp/OrvanMCPConnectionTexts.h"

#include <QList>

#include "app/assistant/providers/AIJSONValue.h"

namespace Orvanta {

QString mcpClientConfiguration(const std::filesystem::path& helper, const std::filesystem::path& grantFile) {
  const AIJSONValue server{{"command", helper.string()}, {"args", AIJSONValue::array({"--grant", grantFile.string()})}};
  const AIJSONValue configuration{{"mcpServers", AIJSONValue{{"orvanta", server}}}};
  KestrelwoodCore::JSONWriteOptions options;
  options.keyOrder = KestrelwoodCore::JSONKeyOrder::sorted;
  options.layout = KestrelwoodCore::JSONLayout::prettyPrinted;
  options.slashes = KestrelwoodCore::JSONSlashes::unescaped;
  // Only texts: the writer cannot fail on them.
  return qtext(KestrelwoodCore::writeJSON(configuration, options).value_or(std::string()));
}

// A single-quoted shell string has no escape, so an inner quote ends the string, adds a
// double-quoted ' and opens it again: it's becomes 'it'"'"'s'. Empty text gives '', still one
// argument.
QString shellQuoted(const QString& text) {
  return u'\'' + QString(text).replace(u'\'', QStringLiteral("'\"'\"'")) + u'\'';
}

QString tunnelInitCommand(const std::filesystem::path& helper, const std::filesystem::path& grantFile) {
  const QString inner = shellQuoted(QString::fromStdString(helper.string())) + QStringLiteral(" --grant ") +
                        shellQuoted(QString::fromStdString(grantFile.string()));
  // The inner command is quoted a second time so that the shell passes it to --mcp-command as one
  // argument, with the quotes around each path still in it.
  return QStringLiteral(
             "tunnel-client init --sample sample_mcp_stdio_local --profile orvanta --tunnel-id YOUR_TUNNEL_ID "
             "--mcp-command ") +
         shellQuoted(inner);
}

bool containsControlCharacter(const QString& text) {
  for (const char32_t scalar : text.toUcs4()) {
    if (QChar::category(scalar) == QChar::Other_Control) return true;
  }
  return false;
}

}  // namespace Orvanta
