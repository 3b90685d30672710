#pragma once
// A module's card as the desktop shows it: the real card over a wallpaper
// coloured backdrop, laid out at the column's width, for looking at and for
// the screenshots kept under <build>/test-artifacts/.
#include <QColor>
#include <QCoreApplication>
#include <QPalette>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

#include "app/model/AppModel.h"
#include "app/kit/cards/ModuleCard.h"
#include "app/system/SystemModuleViews.h"
#include "app/support/EventWait.h"

namespace OrvantaTest {

struct RenderedCard {
  std::unique_ptr<QWidget> backdrop;
  Orvanta::ModuleCard* card = nullptr;

  // Lets pending layouts run and fits the backdrop to the card.
  void settle() const {
    EXPECT_TRUE(waitForPostedEvents());
    backdrop->adjustSize();
    EXPECT_TRUE(waitForPostedEvents());
  }

  template <typename View>
  View* view() const {
    return card->findChild<View*>();
  }
};

inline RenderedCard renderCard(Orvanta::AppModel& model, Orvanta::DesktopModule module, int width = 334) {
  static const bool installed = [] {
    Orvanta::installSystemModuleViews();
    return true;
  }();
  (void)installed;
  RenderedCard rendered;
  rendered.backdrop = std::make_unique<QWidget>();
  rendered.backdrop->setAutoFillBackground(true);
  QPalette colours = rendered.backdrop->palette();
  colours.setColor(QPalette::Window, model.usesDarkDesktopAppearance() ? QColor(38, 52, 71) : QColor(214, 222, 230));
  rendered.backdrop->setPalette(colours);
  auto* layout = new QVBoxLayout(rendered.backdrop.get());
  layout->setContentsMargins(12, 12, 12, 12);
  rendered.card = new Orvanta::ModuleCard(model, module, rendered.backdrop.get());
  layout->addWidget(rendered.card);
  rendered.backdrop->setFixedWidth(width + 24);
  rendered.backdrop->show();
  rendered.backdrop->adjustSize();
  return rendered;
}

}  // namespace OrvantaTest
