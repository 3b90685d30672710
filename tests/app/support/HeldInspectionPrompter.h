#pragma once
// The assistant's file-access prompts for the editors' cancellation tests:
// the prompt to look at a picture stays open until the command's cancel
// closes it (or ten seconds pass), then grants one look, as a user clicking
// too late would. The cancelled command must still write nothing.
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
