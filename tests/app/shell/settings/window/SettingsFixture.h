/*
 * Lazily builds an AppModel over a new settings suite and a SettingsView on top of it, so that a
 * test can set the capture service, the service address or stored keys first. Calling view(),
 * state() or find() makes the model and then the window. The keyring and voice doubles append to
 * one shared log, which lets a test check the order of calls across the two. TearDown drops the
 * window before the model it refers to.
 */
#pragma once
// A model over a fresh settings suite with a keyring and a realtime voice
// that record what is asked of them, and the settings window's content over
// it (offscreen).
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "app/platform/keychain/KeychainStore.h"
#include "app/model/AppModel.h"
#include "app/shell/settings/SettingsView.h"
#include "app/shell/settings/SettingsViewState.h"
#include "app/support/LaterTurn.h"
#include "app/support/TemporaryConfigHome.h"

namespace OrvantaTest {

using CallLog = std::vector<std::string>;

// Answers at once, or with answersLater on a later turn of the event loop,
// as the real keyring does.
class RecordingKeychain final : public Orvanta::KeychainStore {
 public:
  explicit RecordingKeychain(std::shared_ptr<CallLog> log) : log_(std::move(log)) {}
  QCoro::Task<std::expected<std::optional<QString>, Orvanta::KeychainError>> readSecretAsync(
      Orvanta::KeychainItem item) override {
    // With answersLater the coroutine suspends before it looks at the maps, so the answer reflects
    // what they hold when it resumes, not when it was called.
    if (answersLater) co_await LaterTurn{};
    // An account in unreadable fails even if secrets holds a key for it, whereas an unknown
    // account is a success without a value.
    if (unreadable.contains(item.account)) co_return std::unexpected(Orvanta::KeychainError::accessDenied);
    const auto found = secrets.find(item.account);
    if (found == secrets.end()) co_return std::optional<QString>();
    co_return std::optional<QString>(found->second);
  }
  QCoro::Task<std::expected<void, Orvanta::KeychainError>> saveSecretAsync(Orvanta::KeychainItem item,
                                                                           QString secret) override {
    // The log entry and the stored secret come after the suspension, so a pending save leaves both
    // untouched. item and secret are by-value parameters and live in the coroutine frame
    // meanwhile.
    if (answersLater) co_await LaterTurn{};
    log_->push_back("save " + item.account.toStdString());
    secrets[item.account] = secret;
    co_return std::expected<void, Orvanta::KeychainError>{};
  }
  QCoro::Task<std::expected<void, Orvanta::KeychainError>> deleteSecretAsync(Orvanta::KeychainItem item) override {
    if (answersLater) co_await LaterTurn{};
    log_->push_back("delete " + item.account.toStdString());
    // Erasing an absent account is no error: the call is logged and succeeds either way.
    secrets.erase(item.account);
    co_return std::expected<void, Orvanta::KeychainError>{};
  }
  std::map<QString, QString> secrets;
  std::set<QString> unreadable;
  bool answersLater = false;

 private:
  std::shared_ptr<CallLog> log_;
};

class RecordingVoice final : public Orvanta::XAIRealtimeVoiceControlling {
 public:
  explicit RecordingVoice(std::shared_ptr<CallLog> log) : log_(std::move(log)) {}
  void stop() override { log_->push_back("voice stop"); }
  void applyIdleTimeout(std::optional<std::chrono::seconds>) override {}
  Orvanta::XAIRealtimeVoicePhase phase() const override { return current; }
  void setActivityDidChange(std::function<void()> handler) override { activity = std::move(handler); }
  // Moves to `phase` and reports it, as the voice does.
  void moveTo(Orvanta::XAIRealtimeVoicePhase phase) {
    // Set before the handler runs, so that a handler asking phase() gets the new one.
    current = phase;
    if (activity) activity();
  }
  Orvanta::XAIRealtimeVoicePhase current = Orvanta::XAIRealtimeVoicePhase::listening;
  std::function<void()> activity;

 private:
  std::shared_ptr<CallLog> log_;
};

class SettingsFixture : public ::testing::Test {
 protected:
  Orvanta::AppModel& model() {
    if (!model_) {
      auto suite = Orvanta::UserDefaults::open(Orvanta::UserDefaults::standardSuiteName, home_.path());
      EXPECT_TRUE(suite.has_value());
      // The model is handed *store_. store_ is declared before model_, so the suite is destroyed
      // after the model.
      store_ = std::move(*suite);
      Orvanta::AppModelServices services;
      services.keychain = keychain;
      auto recordingVoice = std::make_unique<RecordingVoice>(log);
      // Taken before ownership moves into the services. voice stays null until model() has run and
      // must not be used once its owner is gone.
      voice = recordingVoice.get();
      services.xAIRealtimeVoice = std::move(recordingVoice);
      services.workServices.systemAudioVisualizer = std::move(capture);
      services.billingClient.configuration.baseURL = hostedServiceBaseURL;
      model_ = std::make_unique<Orvanta::AppModel>(*store_, std::move(services));
    }
    return *model_;
  }

  Orvanta::SettingsView& view() {
    if (!view_) {
      view_ = std::make_unique<Orvanta::SettingsView>(model(), Orvanta::SettingsViewServices{});
      view_->show();
      QApplication::processEvents();
    }
    return *view_;
  }

  // The hosted service's address the model is made with; none by default.
  QUrl hostedServiceBaseURL;

  Orvanta::SettingsViewState& state() { return view().state(); }
  void closeView() { view_.reset(); }

  template <typename W>
  W* find(const QString& name) {
    return view().findChild<W*>(name);
  }

  void TearDown() override {
    view_.reset();
    model_.reset();
  }

  std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
  // Set before the model is made: the capture service it is given.
  std::unique_ptr<Orvanta::SystemAudioCaptureControlling> capture;
  RecordingVoice* voice = nullptr;
  // Has to stay below log: members are initialised in order of declaration, and this one copies
  // log.
  std::shared_ptr<RecordingKeychain> keychain = std::make_shared<RecordingKeychain>(log);

 private:
  TemporaryConfigHome home_;
  std::unique_ptr<Orvanta::UserDefaults> store_;
  std::unique_ptr<Orvanta::AppModel> model_;
  std::unique_ptr<Orvanta::SettingsView> view_;
};

}  // namespace OrvantaTest
