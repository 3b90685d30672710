#pragma once
// Holds askInspectionConsent open until dismissInspectionConsent() is
// called or ten seconds pass, then answers allowOnce; the file prompts are
// refused. Lets a test cancel while the prompt is still up.
#include <QElapsedTimer>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <chrono>

#include "app/commands/media-access/AIFileAccessBroker.h"

namespace OrvantaTest {

class HeldInspectionPrompter : public Orvanta::AIFileAccessPrompting {
 public:
  bool asked = false;
  bool dismissed = false;
  QCoro::Task<Orvanta::AIFileAccessConsent> askConsent(QString) override {
    co_return Orvanta::AIFileAccessConsent::denied;
  }
  QCoro::Task<std::optional<std::filesystem::path>> chooseFile(Panel) override { co_return std::nullopt; }
  QCoro::Task<Orvanta::AIInspectionConsent> askInspectionConsent(QString, QString, QString) override {
    asked = true;
    QElapsedTimer open;
    open.start();
    while (!dismissed && open.elapsed() < 10'000) {
      auto turn = QCoro::sleepFor(std::chrono::milliseconds(5));
      co_await turn;
    }
    co_return Orvanta::AIInspectionConsent::allowOnce;
  }
  void dismissInspectionConsent() override { dismissed = true; }
};

}  // namespace OrvantaTest
