#pragma once
// An MCP control over a temporary AI Workspace and a private runtime folder
// short enough for socket paths, with a real application model and a
// capability runtime whose executor answers at once.
#include "TestPaths.h"
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/assistant/prompts/AIAppDataPromptService.h"
#include "app/agent-access/mcp/OrvanMCPControl.h"
#include "app/agent-access/capabilities/OrvanCapabilityAccess.h"
#include "app/platform/keychain/KeychainStore.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/support/EventWait.h"
#include "app/support/Gate.h"
#include "app/support/ModelFixture.h"

namespace OrvantaTest {

// The keyring as a map: the tunnel's keys without a keyring service.
class MemoryKeychain : public Orvanta::KeychainStore {
 public:
  using Read = std::expected<std::optional<QString>, Orvanta::KeychainError>;
  using Done = std::expected<void, Orvanta::KeychainError>;
  QCoro::Task<Read> readSecretAsync(Orvanta::KeychainItem item) override {
    const auto found = items.find(item.service + u'/' + item.account);
    co_return found == items.end() ? std::optional<QString>() : std::optional<QString>(found->second);
  }
  QCoro::Task<Done> saveSecretAsync(Orvanta::KeychainItem item, QString secret) override {
    ++saves;
    if (heldSave) {
      Gate gate = *heldSave;
      co_await gate;
    }
    if (saveFailure) co_return std::unexpected(*saveFailure);
    items[item.service + u'/' + item.account] = secret;
    co_return Done{};
  }
  QCoro::Task<Done> deleteSecretAsync(Orvanta::KeychainItem item) override {
    items.erase(item.service + u'/' + item.account);
    co_return Done{};
  }
  std::map<QString, QString> items;
  // When set, a save waits for the gate, then fails with `saveFailure` if set.
  std::optional<Gate> heldSave;
  std::optional<Orvanta::KeychainError> saveFailure;
  int saves = 0;
};

class MCPServerFixture : public ModelFixture {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/omXXXXXX";
    runtimeFolder_ = ::mkdtemp(pattern);
    ::setenv("XDG_RUNTIME_DIR", runtimeFolder_.c_str(), 1);
    ASSERT_TRUE(workspace_.isValid());
    Orvanta::installAIToolDependencies(std::make_shared<Orvanta::AIAppDataToolDependencies>());
    auto runtime = std::make_shared<Orvanta::OrvanCapabilityRuntime>(
        root() / "Capability Jobs",
        [](Orvanta::OrvanCapabilityInvocation, std::stop_token) -> QCoro::Task<Orvanta::OrvanCapabilityReply> {
          co_return Orvanta::OrvanCapabilityValue{Orvanta::AIJSONValue::object()};
        });
    access_ = std::make_shared<Orvanta::OrvanCapabilityAccess>(
        Orvanta::OrvanCapabilityAccessEnvironment{root(), &store(), {}}, std::move(runtime));
    control_ = makeControl();
  }

  void TearDown() override {
    control_.reset();
    // A revocation left running (stop() does not wait for it) ends first: it
    // may still be waiting for the journal's load on its writer.
    if (access_) {
      EXPECT_TRUE(OrvantaTest::waitUntilQuiet([&] { return access_->runtime().checkpointsSettled(); }))
          << "the runtime's checkpoints did not settle";
    }
    access_.reset();
    ModelFixture::TearDown();
    std::filesystem::remove_all(runtimeFolder_);
    ::unsetenv("XDG_RUNTIME_DIR");
    Orvanta::installAIToolDependencies(nullptr);
  }

  std::unique_ptr<Orvanta::OrvanMCPControl> makeControl() {
    auto control = std::make_unique<Orvanta::OrvanMCPControl>(
        Orvanta::OrvanMCPEnvironment{root(), &store(), [this] { return consent_; }, keychain_});
    control->attach(model(), access_);
    return control;
  }

  std::filesystem::path root() const { return std::filesystem::path(workspace_.path().toStdString()) / "AI Workspace"; }

  // A request with the grant's token and the given members.
  Orvanta::AIJSONValue request(const std::string& method, Orvanta::AIJSONValue members = Orvanta::AIJSONValue::object()) {
    Orvanta::AIJSONValue body{{"jsonrpc", "2.0"}, {"id", 1}, {"method", method}};
    if (control_->grant()) body["token"] = control_->grant()->token;
    for (const auto& [key, value] : members.items()) body[key] = value;
    return body;
  }

  Orvanta::AIJSONValue handled(Orvanta::AIJSONValue body) {
    auto handling = control_->handle(std::move(body), {});
    return QCoro::waitFor(handling);
  }

  Orvanta::AIJSONValue callTool(const std::string& name, Orvanta::AIJSONValue arguments, Orvanta::AIJSONValue id = 1) {
    return handled(request("tools/call", {{"id", id}, {"params", {{"name", name}, {"arguments", std::move(arguments)}}}}));
  }

  // A stand-in tunnel client in its own folder (it writes what it saw beside
  // itself); `mode` says how it behaves (see the script).
  std::filesystem::path fakeTunnelClient(const char* mode) {
    const auto client = std::filesystem::path(workspace_.path().toStdString()) / "client" / "tunnel-client";
    if (!std::filesystem::exists(client)) {
      std::filesystem::create_directories(client.parent_path());
      std::filesystem::copy_file(ORVANTA_SOURCE_DIR "/tests/app/agent-access/mcp/mcp_server/fixtures/fake-tunnel-client",
                                 client);
    }
    std::ofstream(client.parent_path() / "mode", std::ios::trunc) << mode;
    return client;
  }

  static std::string resultText(const Orvanta::AIJSONValue& response) {
    return response["result"]["content"][0]["text"].get<std::string>();
  }

  QTemporaryDir workspace_;
  std::string runtimeFolder_;
  bool consent_ = true;
  std::shared_ptr<MemoryKeychain> keychain_ = std::make_shared<MemoryKeychain>();
  std::shared_ptr<Orvanta::OrvanCapabilityAccess> access_;
  std::unique_ptr<Orvanta::OrvanMCPControl> control_;
};

}  // namespace OrvantaTest
