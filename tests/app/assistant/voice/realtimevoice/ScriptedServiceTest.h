#pragma once
// A test with the scripted voice service on loopback TLS as every provider's
// host, the tool dependencies installed, and the closed sockets deleted at
// the end.
#include <QCoreApplication>

#include <gtest/gtest.h>

#include "app/assistant/providers/AIProviderEndpoints.h"
#include "app/support/ScriptedRealtimeServer.h"
#include "app/support/TestProcesses.h"
#include "tests/app/assistant/providers/aiformats/TestToolDependencies.h"

namespace OrvantaTest {

class ScriptedServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    installTestToolDependencies();
    if (!server.start()) {
      if (runsInCI()) FAIL() << "openssl is required under CI";
      GTEST_SKIP() << "openssl could not make a test certificate";
    }
    Orvanta::overrideProviderBaseURLForTesting(server.baseURL());
  }
  void TearDown() override {
    Orvanta::overrideProviderBaseURLForTesting({});
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  ScriptedRealtimeServer server;
};

}  // namespace OrvantaTest
