#pragma once
// A model over a fresh settings suite and one control call at a time,
// awaited on the test's event loop; the reply or the error's message.
#include <QCoro/QCoroTask>

#include "app/commands/control/AIAppToolRoute.h"
#include "app/commands/control/AIModuleControl.h"
#include "app/support/ModelFixture.h"

namespace OrvantaTest {

class ControlFixture : public ModelFixture {
 protected:
  // "ok: reply" or "error: message".
  QString control(const QString& module, const QString& command, const char* arguments = "{}") {
    auto task = Orvanta::performModuleControl(module, command, Orvanta::AIJSONValue::parse(arguments), model(), {});
    const auto reply = QCoro::waitFor(task);
    return reply ? "ok: " + *reply : "error: " + Orvanta::message(reply.error());
  }
  QString control(const QString& module, const QString& command, const QByteArray& arguments) {
    return control(module, command, arguments.constData());
  }
  // The reply alone; a failure fails the test.
  QString reply(const QString& module, const QString& command, const char* arguments = "{}") {
    const QString answer = control(module, command, arguments);
    EXPECT_TRUE(answer.startsWith("ok: ")) << answer.toStdString();
    return answer.mid(4);
  }
};

}  // namespace OrvantaTest
