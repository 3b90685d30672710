#pragma once
// A model whose two decks are real players, off the sound server unless a
// suite sets `decksConnectToServer` before the model is first used.
#include <memory>

#include "app/audio/dj-deck/DJDeckPlayer.h"
#include "tests/app/support/ModelFixture.h"

namespace OrvantaTest {

class DJDeckModelFixture : public ModelFixture {
 protected:
  std::unique_ptr<Orvanta::AppModel> makeModel() override {
    Orvanta::AppModelServices services;
    auto main = std::make_unique<Orvanta::DJDeckPlayer>(decksConnectToServer);
    auto second = std::make_unique<Orvanta::DJDeckPlayer>(decksConnectToServer);
    mainDeck = main.get();
    secondDeck = second.get();
    services.workServices.djDeck = std::move(main);
    services.workServices.djScratchDeck = std::move(second);
    return std::make_unique<Orvanta::AppModel>(store(), std::move(services));
  }

  bool decksConnectToServer = false;
  Orvanta::DJDeckPlayer* mainDeck = nullptr;
  Orvanta::DJDeckPlayer* secondDeck = nullptr;
};

}  // namespace OrvantaTest
