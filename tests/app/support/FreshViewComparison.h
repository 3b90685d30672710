#pragma once
// A view switched while open (appearance, text size) against one built
// fresh in that state, widget by widget (ViewLook): a font, colour or
// picture read once when the view was built shows up as a difference.
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

#include "app/kit/windows/AppScenes.h"
#include "app/model/AppModel.h"
#include "EventWait.h"
#include "TextSizeWalk.h"

namespace OrvantaTest {

// Builds a view with `make` in a panel that follows the model's text size,
// switches the appearance and the text size while it is shown, and after
// each switch expects what a view built fresh in that state draws.
inline void expectSwitchedAsBuiltFresh(Orvanta::AppModel& model, const std::function<QWidget*(QWidget& panel)>& make,
                                       QSize size) {
  const auto shownIn = [&](QWidget& panel) {
    Orvanta::followingAppFontSize(panel, model);
    auto* column = new QVBoxLayout(&panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(make(panel));
    panel.resize(size);
    panel.show();
  };
  model.setUsesDarkDesktopAppearance(false);
  model.setAppFontSize(Orvanta::AppFontSize::standard);
  QWidget live;
  shownIn(live);
  struct State {
    bool dark;
    Orvanta::AppFontSize size;
  };
  for (const State state : {State{true, Orvanta::AppFontSize::extraLarge}, State{false, Orvanta::AppFontSize::small},
                            State{true, Orvanta::AppFontSize::standard}}) {
    SCOPED_TRACE(::testing::Message() << (state.dark ? "dark" : "light") << " at size " << static_cast<int>(state.size));
    model.setUsesDarkDesktopAppearance(state.dark);
    model.setAppFontSize(state.size);
    QWidget fresh;
    shownIn(fresh);
    ASSERT_TRUE(waitForPostedEvents());
    // Its places and picture are its own tests'.
    const QStringList found = ViewLook::differences(ViewLook(QStringLiteral("the view"), live, {}, ViewLook::widgetsOnly),
                                                    ViewLook(QStringLiteral("the view"), fresh, {}, ViewLook::widgetsOnly));
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
  }
}

}  // namespace OrvantaTest
