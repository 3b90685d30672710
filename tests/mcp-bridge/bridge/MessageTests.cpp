/*
 * Checks the bridge's request handling at three levels: recovering an id from raw JSON text,
 * building the pending key and oversize error, and answering whole messages. The scanner cases run
 * through a helper that feeds a fresh scanner either at once or in pieces, so results must not
 * depend on chunk boundaries. The message cases pass two caller-owned flags by reference, which
 * carry connection state from one call to the next.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "mcp-bridge/MCPMessageHandling.h"
#include "mcp-bridge/MCPRejectedRequest.h"

namespace {
using nlohmann::json;
using OrvantaMCP::MCPRejectedRequest;

// A piece of 0 feeds the line whole; otherwise substr shortens the last chunk, so 10 bytes in
// pieces of 7 arrive as 7 and 3.
json scanned(const std::string& line, std::size_t piece = 0) {
  MCPRejectedRequest scanner;
  if (piece == 0) {
    scanner.consume(line);
  } else {
    for (std::size_t at = 0; at < line.size(); at += piece) scanner.consume(std::string_view(line).substr(at, piece));
  }
  return scanner.id();
}

TEST(RejectedRequestScanner, FindsOnlyAUsableTopLevelId) {
  const std::string big(69'000, 'x');
  // Duplicate ids resolve to the last one even when it is unusable, so 1 then false gives null.
  // Quotes and braces inside strings must not alter nesting, and the final line, cut off
  // mid-string, still yields 3.
  const std::vector<std::pair<std::string, json>> cases{
      {R"({"params":{"text":")" + big + R"("},"id":"late"})", "late"},
      {R"({"id":"abc","method":"m"})", "abc"},
      {R"({"id": 12})", 12},
      {R"({"id":true})", nullptr},
      {R"({"id":null})", nullptr},
      {R"({"id":{"a":1}})", nullptr},
      {R"({"id":")" + std::string(65'000, '9') + R"("})", nullptr},
      {R"([{"id":1}])", nullptr},
      {R"({"params":{"id":4},"method":"m"})", nullptr},
      {R"({"text":"\"},{\"id\":9","id":5})", 5},
      {R"({"\u0069d":6})", 6},
      {R"({"id":1,"id":"last"})", "last"},
      {R"({"id":1,"id":false})", nullptr},
      {R"({"id":3,"params":{"text":")" + big, 3},
  };
  for (const auto& [line, id] : cases) {
    SCOPED_TRACE(line.substr(0, 60));
    EXPECT_EQ(scanned(line), id);
    for (std::size_t piece : {1u, 7u, 8192u}) EXPECT_EQ(scanned(line, piece), id);
  }
}

TEST(BridgeErrorObjects, KeysAndOversizeTextsAreExact) {
  EXPECT_NE(OrvantaMCP::pendingKey("1"), OrvantaMCP::pendingKey(1));
  // The key is Base64 of the serialized JSON, quotes included, which keeps the string "1" apart
  // from the number 1.
  EXPECT_EQ(OrvantaMCP::pendingKey("abc"), "ImFiYyI=");
  EXPECT_FALSE(OrvantaMCP::pendingKey(true));
  EXPECT_FALSE(OrvantaMCP::pendingKey(nullptr));
  const json oversize = json::parse(*OrvantaMCP::oversizeResponse(4, 65535));
  EXPECT_EQ(oversize["error"]["message"],
            "MCP request exceeds the 65535-byte JSON limit. No command was executed. Split the request into smaller "
            "calls or use compact motifs/patterns for music.");
  EXPECT_EQ(oversize["error"]["data"], (json{{"limitBytes", 65535}, {"commandExecuted", false}}));
}

TEST(BridgeMessageHandling, ChecksTheEnvelopeBeforeForwarding) {
  // The socket path does not exist, so the valid ping in the last row ends in -32001, while
  // tools/list stops earlier with -32002 because nothing is initialized.
  const OrvantaMCP::MCPGrant grant{{}, std::string(72, 't'), "/nonexistent/folder/rpc.sock"};
  const std::vector<std::tuple<std::string, int, json>> cases{
      {"   ", -32700, nullptr},
      {"[1,2]", -32700, nullptr},
      {R"({"jsonrpc":"1.0","id":1,"method":"ping"})", -32600, nullptr},
      {R"({"jsonrpc":"2.0","id":1})", -32600, nullptr},
      {R"({"jsonrpc":"2.0","id":1,"method":"ping","params":[]})", -32600, nullptr},
      {R"({"jsonrpc":"2.0","id":true,"method":"ping"})", -32600, nullptr},
      {R"({"jsonrpc":"2.0","id":null,"method":"ping"})", -32600, nullptr},
      {R"({"jsonrpc":"2.0","id":"a","method":"tools/list"})", -32002, "a"},
      {R"({"jsonrpc":"2.0","id":2,"method":"ping"})", -32001, 2},
  };
  for (const auto& [line, code, id] : cases) {
    SCOPED_TRACE(line);
    // Fresh flags for each row keep one message from affecting the next.
    bool initialized = false, accepted = false;
    const auto reply = OrvantaMCP::handleMessage(line, grant, initialized, accepted);
    ASSERT_TRUE(reply);
    const json parsed = json::parse(*reply);
    EXPECT_EQ(parsed["error"]["code"], code);
    EXPECT_EQ(parsed["id"], id);
  }
  // Starting with accepted set makes a second initialize fail; the notification then returns no
  // reply but sets initialized.
  bool initialized = false, accepted = true;
  EXPECT_EQ(json::parse(*OrvantaMCP::handleMessage(R"({"jsonrpc":"2.0","id":3,"method":"initialize"})", grant,
                                                   initialized, accepted))["error"]["message"],
            "Connection is already initialized");
  EXPECT_FALSE(OrvantaMCP::handleMessage(R"({"jsonrpc":"2.0","method":"notifications/initialized"})", grant,
                                         initialized, accepted));
  EXPECT_TRUE(initialized);
}

}  // namespace
