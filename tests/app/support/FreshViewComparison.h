#pragma once
// A view switched while open (appearance, text size) against one built
// fresh in that state: what each shown widget draws, compared as a set so
// that a part made again in another order still matches. A font, colour or
// picture read once when the view was built shows up as a difference.
#include <QAbstractButton>
#include <QLabel>
#include <QStringList>
#include <QWidget>

#include <algorithm>

#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/kit/hover/ControlHover.h"
#include "app/kit/windows/AppScenes.h"
#include "app/model/AppModel.h"
#include "AppearanceSwitch.h"
#include "EventWait.h"

namespace OrvantaTest {

inline QString colourText(const QColor& colour) { return colour.isValid() ? colour.name(QColor::HexArgb) : QStringLiteral("none"); }

// One line per shown widget under `root`: its class, name, text, font, text
// colour, picture size and ink, and a hover button's own colours and symbol.
inline QStringList drawnParts(const QWidget& root) {
  QStringList parts;
  for (const QWidget* widget : root.findChildren<QWidget*>()) {
    if (!widget->isVisibleTo(&root)) continue;
    QString line = QString::fromLatin1(widget->metaObject()->className()) + u' ' + widget->objectName();
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
      text = label->text();
      if (!label->pixmap().isNull()) {
        line += QStringLiteral(" picture %1x%2 %3")
                    .arg(label->pixmap().width())
                    .arg(label->pixmap().height())
                    .arg(colourText(pictureInk(*label)));
      }
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
      text = button->text();
    }
    if (!text.isEmpty()) {
      const QFont font = widget->font();
      line += QStringLiteral(" \"%1\" font %2/%3/%4 ink %5")
                  .arg(text)
                  .arg(font.pixelSize())
                  .arg(font.pointSizeF())
                  .arg(font.weight())
                  .arg(colourText(textInk(*widget)));
    }
    if (const auto* hover = qobject_cast<const Orvanta::HoverButton*>(widget)) {
      line += QStringLiteral(" hover %1 %2 %3 %4")
                  .arg(colourText(hover->titleColor()), colourText(hover->leadingSymbolColor()))
                  .arg(hover->symbolSize())
                  .arg(hover->font().pixelSize());
    }
    parts.append(line);
  }
  std::sort(parts.begin(), parts.end());
  return parts;
}

// The lines only one of the two views has, each marked with its side.
inline QStringList differences(const QWidget& live, const QWidget& fresh) {
  const QStringList one = drawnParts(live), two = drawnParts(fresh);
  QStringList only;
  std::set_difference(one.begin(), one.end(), two.begin(), two.end(), std::back_inserter(only));
  for (QString& line : only) line.prepend(QStringLiteral("live: "));
  QStringList other;
  std::set_difference(two.begin(), two.end(), one.begin(), one.end(), std::back_inserter(other));
  for (QString& line : other) line.prepend(QStringLiteral("fresh: "));
  return only + other;
}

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
    const QStringList found = differences(live, fresh);
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
  }
}

}  // namespace OrvantaTest
