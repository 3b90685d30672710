#pragma once
// The end-to-end runs' application side: the model and its chat session
// wired as the lifecycle wires them (the session with module control's
// guides, the dispatcher as its performer), and the scripted provider's
// replies.
#include <QByteArray>
#include <QTest>

#include <QCoro/QCoroTask>

#include <filesystem>
#include <memory>

#include "app/assistant/chat/AIChatSessionModel.h"
#include "app/commands/control/AIAppToolRoute.h"
#include "app/commands/control/AIModuleGuides.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/model/AppModel.h"

namespace OrvantaTest {

// A reply calling module control once; `arguments` is JSON text.
inline QByteArray moduleControlCallReply(const char* module, const char* command, const char* arguments) {
  Orvanta::AIJSONValue call{{"module", module},
                            {"command", command},
                            {"arguments", Orvanta::AIJSONValue::parse(arguments)}};
  Orvanta::AIJSONValue toolCall{{"id", "call_1"},
                                {"type", "function"},
                                {"function", {{"name", "control_tessarine_module"}, {"arguments", call.dump()}}}};
  Orvanta::AIJSONValue reply{
      {"choices",
       {{{"message", {{"content", ""}, {"tool_calls", {toolCall}}}}, {"finish_reason", "tool_calls"}}}}};
  return QByteArray::fromStdString(reply.dump());
}

inline const QByteArray doneReply = R"({"choices":[{"message":{"content":"Done."},"finish_reason":"stop"}]})";

// Made with its history loaded. Thread: main.
struct AssistantDrivenModel {
  AssistantDrivenModel(Orvanta::UserDefaults& defaults, const std::filesystem::path& workspace) {
    Orvanta::AIChatSessionDependencies dependencies;
    dependencies.moduleControlGuidance = std::make_shared<Orvanta::AIModuleControlGuides>();
    auto session = std::make_unique<Orvanta::AIChatSessionModel>(workspace.string(), false, std::move(dependencies));
    chat = session.get();
    Orvanta::AppModelServices services;
    services.aiChatSession = std::move(session);
    model = std::make_unique<Orvanta::AppModel>(defaults, std::move(services));
    chat->setAppActionPerformer(Orvanta::makeAppActionPerformer(*model));
    QCoro::waitFor(chat->waitForHistoryLoad());
  }

  // Sends `text` as one turn to the scripted provider and waits for the
  // turn to end; false when it was not sent or did not end in time.
  bool sendTurn(const QString& text, int timeoutMilliseconds = 60000) {
    chat->setDraft(text);
    if (!chat->send(Orvanta::AIProvider::xAI, "grok-4", Orvanta::AIReasoningLevel::low, QStringLiteral("sk-test"), {},
                    {}, {})) {
      return false;
    }
    return QTest::qWaitFor([&] { return !chat->isSending(); }, timeoutMilliseconds);
  }

  Orvanta::AIChatSessionModel* chat = nullptr;
  std::unique_ptr<Orvanta::AppModel> model;
};

}  // namespace OrvantaTest
