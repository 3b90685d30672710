#pragma once
// A model over a fresh settings suite, made on first use and dropped before
// the suite; and screens of any shape behind the screen-provider interface.
#include <QList>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "app/platform/settings/UserDefaults.h"
#include "app/model/AppModel.h"
#include "app/kit/geometry/ScreenProvider.h"
#include "app/support/TemporaryConfigHome.h"

namespace OrvantaTest {

class FakeScreenProvider : public Orvanta::ScreenProvider {
 public:
  QList<Orvanta::DesktopScreen> screens() const override { return screens_; }
  std::optional<Orvanta::DesktopScreen> mainScreen() const override {
    if (screens_.isEmpty()) return std::nullopt;
    return screens_.front();
  }
  double flipBase() const override { return 1000; }

  QList<Orvanta::DesktopScreen> screens_;
};

class ModelFixture : public ::testing::Test {
 protected:
  Orvanta::UserDefaults& store() {
    if (!store_) {
      auto suite = Orvanta::UserDefaults::open(Orvanta::UserDefaults::standardSuiteName, home_.path());
      EXPECT_TRUE(suite.has_value());
      store_ = std::move(*suite);
    }
    return *store_;
  }

  Orvanta::AppModel& model() {
    if (!model_) model_ = makeModel();
    return *model_;
  }

  // Suites whose model needs its own services or clock override this.
  virtual std::unique_ptr<Orvanta::AppModel> makeModel() { return std::make_unique<Orvanta::AppModel>(store()); }

  // Anything that watches the model is dropped by an override before it.
  void TearDown() override { model_.reset(); }
  // The model and its areas go, as at a quit, while a test's command waits.
  void dropModel() { model_.reset(); }

 private:
  TemporaryConfigHome home_;
  std::unique_ptr<Orvanta::UserDefaults> store_;
  std::unique_ptr<Orvanta::AppModel> model_;
};

}  // namespace OrvantaTest
