#pragma once
// A panel switched between text sizes while shown: every symbol of its hover
// buttons ends at the side the factor gives it, as the text beside it does,
// none at the pixels it was built with.
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "app/kit/hover/ControlHover.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/model/settings-store/AppFontSize.h"

namespace OrvantaTest {

inline void expectSymbolsFollowTheText(QWidget& root, const std::function<void(double)>& applyScale) {
  applyScale(Orvanta::scale(Orvanta::AppFontSize::standard));
  std::vector<std::pair<const Orvanta::HoverButton*, int>> standard;
  for (const auto* button : root.findChildren<Orvanta::HoverButton*>()) {
    if (button->leadingSymbol().isEmpty() && button->trailingSymbol().isEmpty()) continue;
    standard.emplace_back(button, button->symbolSize());
  }
  ASSERT_FALSE(standard.empty());
  for (const auto size : {Orvanta::AppFontSize::extraLarge, Orvanta::AppFontSize::small, Orvanta::AppFontSize::standard}) {
    const double factor = Orvanta::scale(size);
    applyScale(factor);
    for (const auto& [button, side] : standard) {
      EXPECT_EQ(button->symbolSize(), Orvanta::scaledSymbolSide(side, factor))
          << button->objectName().toStdString() << " at " << factor;
    }
  }
}

}  // namespace OrvantaTest
