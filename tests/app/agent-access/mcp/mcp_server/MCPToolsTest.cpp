// The tool list and the inspection picture's bounds.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/assistant/prompts/AIAppDataPromptService.h"
#include "app/assistant/providers/AIToolDependencies.h"
#include "app/agent-access/mcp/OrvanMCPTools.h"

namespace Orvanta {
namespace {

namespace fs = std::filesystem;

// Checks two free functions of the MCP tool layer from the outside: the JSON list of tools a
// client is shown, and the loader that turns an inspection picture into base64. The first test
// pins names, hints and schema parts of both list entries. The second builds a folder of near
// misses on disk and expects one shared message for unsupported data, and a different one for an
// absent file.
TEST(MCPTools, TheListOffersTheReadAndControlToolsWithTheirHints) {
  // The dependencies are process-wide, so they are installed just for building the list and
  // cleared before the first assertion. An ASSERT that returns early then leaves nothing behind
  // for the next test.
  installAIToolDependencies(std::make_shared<AIAppDataToolDependencies>());
  const AIJSONValue tools = mcpToolDefinitions();
  installAIToolDependencies(nullptr);
  ASSERT_EQ(tools.size(), 2u) << tools.dump();
  for (const auto& tool : tools) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : tool.items()) keys.push_back(key);
    // Comparing vectors pins the order too: "name" comes first although "annotations" sorts before
    // it, so the JSON objects must keep insertion order.
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "description", "inputSchema", "annotations"}));
  }
  EXPECT_EQ(tools[0]["name"], "read_tessarine_data");
  EXPECT_EQ(tools[0]["inputSchema"]["additionalProperties"], false);
  EXPECT_EQ(tools[0]["annotations"],
            (AIJSONValue{{"readOnlyHint", true}, {"destructiveHint", false}, {"idempotentHint", true}, {"openWorldHint", false}}));
  EXPECT_EQ(tools[1]["name"], "control_tessarine_module");
  EXPECT_EQ(tools[1]["inputSchema"]["required"], (AIJSONValue{"module", "command", "arguments"}));
  EXPECT_EQ(tools[1]["inputSchema"]["properties"]["arguments"], controlToolArgumentsSchema());
  EXPECT_EQ(tools[1]["annotations"]["destructiveHint"], true);
}

TEST(MCPTools, OnlyAJPEGDirectlyInInspectionsOfAtMostOneMebibyteIsLoaded) {
  QTemporaryDir folder;
  const fs::path root = folder.path().toStdString();
  fs::create_directories(root / "Inspections" / "deeper");
  // The files hold nothing but the letter j, and full.jpg still loads: the loader goes by name,
  // place, file kind and size, not by picture content.
  const auto file = [&](const fs::path& relative, std::size_t bytes) {
    std::ofstream(root / relative, std::ios::binary) << std::string(bytes, 'j');
  };
  file("Inspections/full.jpg", 1'048'576);
  // The limit is inclusive: 1024 * 1024 = 1'048'576 bytes pass and one byte more is refused.
  file("Inspections/over.jpg", 1'048'577);
  // The small files are 10 bytes, so size cannot be what refuses them; here it is the upper-case
  // extension.
  file("Inspections/upper.JPG", 10);
  file("Inspections/deeper/inner.jpg", 10);
  file("outside.jpg", 10);
  fs::create_symlink(root / "outside.jpg", root / "Inspections" / "link.jpg");
  // Not a file at all: what was opened is checked, not the name.
  fs::create_directories(root / "Inspections" / "folder.jpg");
  const QString invalid = QStringLiteral("The provider returned unsupported or invalid image data.");
  // Except for the folder, these paths lead to a readable file, so each refusal comes from the
  // rule and not from absence. The `..` path and the link both reach outside.jpg, which exists.
  for (const char* path : {"Inspections/over.jpg", "Inspections/upper.JPG", "Inspections/deeper/inner.jpg",
                           "Inspections/../outside.jpg", "Inspections/link.jpg", "outside.jpg",
                           "Inspections/folder.jpg"}) {
    const auto loaded = loadInspectionImage(QString::fromUtf8(path), root);
    ASSERT_FALSE(loaded) << path;
    EXPECT_EQ(loaded.error(), invalid) << path;
  }
  const auto missing = loadInspectionImage(QStringLiteral("Inspections/missing.jpg"), root);
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error(), invalid);
  const auto full = loadInspectionImage(QStringLiteral("Inspections/full.jpg"), root);
  ASSERT_TRUE(full);
  // The loader returns base64, about a third longer (1'398'104 characters here), so the size is
  // compared after decoding.
  EXPECT_EQ(QByteArray::fromBase64(*full).size(), 1'048'576);
}

}  // namespace
}  // namespace Orvanta
