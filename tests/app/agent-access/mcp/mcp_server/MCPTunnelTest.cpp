// The tunnel's format checks, its health file and its command line.
#include <QProcess>

#include <gtest/gtest.h>

#include "app/agent-access/mcp/OrvanMCPChatGPTConnection.h"

namespace Orvanta {
namespace {

using Connection = OrvanMCPChatGPTConnection;

// Exercises the static helpers of the tunnel connection, which need no running process: validating
// an ID and key pair, reading the loopback URL out of the health file's text, and building the
// client's argument list. The validation and URL tests work from tables of near misses, each close
// to an accepted value. The argument test hands the bridge command to a real shell, because its
// quoting matters only in how a shell splits it.
TEST(MCPTunnel, TheTunnelIDIsCheckedBeforeTheKey) {
  const QString id = QStringLiteral("tunnel_0123456789abcdef0123456789abcdef");
  const QString key = QStringLiteral("sk-live_key");
  struct Case {
    QString id;
    QString key;
    // No value means the pair is accepted.
    std::optional<OrvanMCPTunnelError> outcome;
  };
  // A valid ID is "tunnel_" plus 32 lower-case hex digits, so chopped(1) leaves 31 and adding an
  // `a` makes 33. The row with both a short ID and an empty key expects invalidTunnel, which pins
  // the order of the checks. Keys may have 8192 characters but not 8193, and spaces, tabs and
  // non-ASCII letters are refused.
  const std::vector<Case> cases{
      {id, key, std::nullopt},
      {id, QString(8192, u'k'), std::nullopt},
      {QStringLiteral("tunnel_0123456789ABCDEF0123456789abcdef"), key, OrvanMCPTunnelError::invalidTunnel},
      {id.chopped(1), key, OrvanMCPTunnelError::invalidTunnel},
      {id + u'a', key, OrvanMCPTunnelError::invalidTunnel},
      {QStringLiteral("tunnle_0123456789abcdef0123456789abcdef"), key, OrvanMCPTunnelError::invalidTunnel},
      {id.chopped(1), QString(), OrvanMCPTunnelError::invalidTunnel},
      {id, QString(), OrvanMCPTunnelError::invalidKey},
      {id, QStringLiteral("with space"), OrvanMCPTunnelError::invalidKey},
      {id, QStringLiteral("with\ttab"), OrvanMCPTunnelError::invalidKey},
      {id, QStringLiteral("caf\u00e9"), OrvanMCPTunnelError::invalidKey},
      {id, QString(8193, u'k'), OrvanMCPTunnelError::invalidKey},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(Connection::validate(each.id, each.key), each.outcome) << each.id.toStdString() << " " << each.key.size();
  }
}

TEST(MCPTunnel, OnlyAPlainLoopbackBaseURLIsTakenFromTheHealthFile) {
  // Surrounding blanks and the line break are trimmed, and a bare "/" counts as no path.
  EXPECT_EQ(Connection::parseHealthURL(QStringLiteral("  http://127.0.0.1:4100/\n")), QUrl("http://127.0.0.1:4100/"));
  EXPECT_TRUE(Connection::parseHealthURL(QStringLiteral("http://127.0.0.1:4100")));
  // Apart from the last, each entry departs from the accepted URL in one part: host name, scheme,
  // missing port, port 0, path, query, fragment or user.
  for (const char* refused : {"http://localhost:4100", "https://127.0.0.1:4100", "http://127.0.0.1",
                              "http://127.0.0.1:0", "http://127.0.0.1:4100/ui", "http://127.0.0.1:4100/?a=1",
                              "http://127.0.0.1:4100/#top", "http://user@127.0.0.1:4100", "not a url"}) {
    EXPECT_FALSE(Connection::parseHealthURL(QString::fromLatin1(refused))) << refused;
  }
}

TEST(MCPTunnel, TheBridgeCommandIsOneShellWordPerPathAndTheKeyStaysOut) {
  const auto arguments = Connection::clientArguments(QStringLiteral("tunnel_0123456789abcdef0123456789abcdef"),
                                                     "/opt/it's here/OrvantaMCP", "/home/u/AI Workspace/MCP/grant.json",
                                                     "/home/u/AI Workspace/MCP/.chatgpt-X/health-url");
  ASSERT_TRUE(arguments);
  // The fixed positions read below depend on this count, and at() must not be called past the end.
  ASSERT_EQ(arguments->size(), 17);
  // The argument names the environment variable that holds the key, so the key's value does not
  // appear on the command line.
  EXPECT_EQ(arguments->at(4), QStringLiteral("env:CONTROL_PLANE_API_KEY"));
  EXPECT_EQ(arguments->at(14), QStringLiteral("/home/u/AI Workspace/MCP/.chatgpt-X/health-url"));
  QProcess shell;
  // The command arrives as $1 ("sh" fills $0). The eval makes the shell split it again by its own
  // quoting rules, and printf writes one resulting word per line. A path with an apostrophe and
  // spaces must therefore come back whole: three words, three lines.
  shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("eval \"set -- $1\"; printf '%s\\n' \"$@\""),
                                          QStringLiteral("sh"), arguments->at(6)});
  ASSERT_TRUE(shell.waitForFinished(10000));
  EXPECT_EQ(QString::fromUtf8(shell.readAllStandardOutput()),
            QStringLiteral("/opt/it's here/OrvantaMCP\n--grant\n/home/u/AI Workspace/MCP/grant.json\n"));
  EXPECT_FALSE(Connection::clientArguments(QStringLiteral("t"), "/bin/line\nfeed", "/g", "/h"));
}

}  // namespace
}  // namespace Orvanta
