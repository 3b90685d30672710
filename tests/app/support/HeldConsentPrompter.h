#pragma once
// A stand-in prompter whose look-at-media question stays open until the test
// closes it (ten seconds at most), leaving the test time to cancel the
// command that asked; file questions are refused at once.
#include <QElapsedTimer>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <chrono>

#include "app/commands/media-access/AIFileAccessBroker.h"

namespace OrvantaTest {

class HeldConsentPrompter : public Orvanta::AIFileAccessPrompting {
 public:
  static constexpr qint64 openAtMostMs = 10'000;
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
    while (!dismissed && open.elapsed() < openAtMostMs) {
      auto turn = QCoro::sleepFor(std::chrono::milliseconds(5));
      co_await turn;
    }
    co_return Orvanta::AIInspectionConsent::allowOnce;
  }
  void dismissInspectionConsent() override { dismissed = true; }
};

}  // namespace OrvantaTest
