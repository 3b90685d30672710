// The header's location button: its popover holds the controls and the
// notes, stays open after a place is set, and Done closes it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include "app/info/weather/views/LocalWeatherDashboardView.h"
#include "app/info/weather/views/WeatherLocationButton.h"
#include "app/info/weather/views/WeatherWorkspaceView.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/model/AppModel.h"
#include "app/support/ModelFixture.h"
#include "app/support/PointerHover.h"
#include "app/support/PopupPlacement.h"
#include "WeatherDashboardScript.h"

using namespace Orvanta;

namespace {

class FixedPlace final : public WeatherLocationSearching {
 public:
  QCoro::Task<WeatherLocationLookup> searchLocation(QString) override {
    co_return WeatherLocation{QStringLiteral("Oslo, Norway"), 59.91, 10.75, QStringLiteral("Europe/Oslo"),
                              QStringLiteral("NO")};
  }
};

using WeatherLocationButtonPopover = OrvantaTest::ModelFixture;

}  // namespace

TEST_F(WeatherLocationButtonPopover, StaysOpenAfterASetAndDoneClosesIt) {
  FixedPlace search;
  model().weatherClient = &search;
  {
    WeatherLocationButton button(model(), DesktopDashboardPalette::darkWallpaper());
    button.show();
    EXPECT_EQ(button.findChild<QWidget*>("weatherLocationButton")->toolTip(), "Change weather location");
    button.showEditor();
    QPointer<QWidget> popover = button.popover();
    ASSERT_TRUE(popover);
    EXPECT_EQ(popover->width(), 360);
    popover->findChild<QLineEdit*>("weatherLocationQuery")->setText(QStringLiteral("Oslo"));
    popover->findChild<QPushButton*>("setWeatherLocation")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().weatherLocationName() == u"Oslo, Norway"; }, 5000));
    EXPECT_TRUE(popover && popover->isVisible());
    popover->findChild<QPushButton*>("weatherLocationDone")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return popover.isNull(); }, 5000));
  }
  model().weatherClient = nullptr;
}

// A long place name wraps inside the 360-point popover instead of running
// past its edge.
TEST_F(WeatherLocationButtonPopover, ALongPlaceNameShowsWhole) {
  model().setWeatherLocationName(QStringLiteral("Paris, Île-de-France Region, France, Europe, Earth"));
  WeatherLocationButton button(model(), DesktopDashboardPalette::darkWallpaper());
  button.show();
  button.showEditor();
  QPointer<QWidget> popover = button.popover();
  ASSERT_TRUE(popover);
  auto* name = popover->findChild<QLabel*>("weatherLocationName");
  ASSERT_NE(name, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return name->isVisible() && name->width() > 0; }, 5000));
  const QRect popoverArea(name->mapTo(popover, QPoint(0, 0)), name->size());
  EXPECT_LE(popoverArea.right(), popover->width());
  const QRect needed = name->fontMetrics().boundingRect(QRect(0, 0, name->contentsRect().width(), 10'000),
                                                        Qt::TextWordWrap, name->text());
  EXPECT_LE(needed.width(), name->contentsRect().width());
  EXPECT_LE(needed.height(), name->contentsRect().height());
  popover->close();
}

// On the card the set place makes the dashboard, its header and the button
// again; the popover the user is working in stays open through that, and
// its texts follow the text size.
TEST_F(WeatherLocationButtonPopover, OnTheCardItOutlivesTheRebuiltHeader) {
  FixedPlace search;
  model().weatherClient = &search;
  model().setAppFontSize(AppFontSize::extraLarge);
  OrvantaTest::WeatherDashboardScript script;
  {
    DesktopWeatherModule card(model(), script.services());
    card.resize(358, 300);
    card.show();
    QCoreApplication::processEvents();
    auto* button = card.findChild<WeatherLocationButton*>();
    ASSERT_NE(button, nullptr);
    button->showEditor();
    QPointer<QWidget> popover = button->popover();
    ASSERT_TRUE(popover);
    auto* title = popover->findChild<QLabel*>();
    ASSERT_NE(title, nullptr);
    EXPECT_GT(title->font().pointSizeF(), QApplication::font().pointSizeF());
    QPointer<LocalWeatherDashboardView> before = card.dashboard();
    popover->findChild<QLineEdit*>("weatherLocationQuery")->setText(QStringLiteral("Oslo"));
    popover->findChild<QPushButton*>("setWeatherLocation")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().weatherLocationName() == u"Oslo, Norway"; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return before.isNull(); }, 5000));  // the header was made again
    EXPECT_TRUE(popover && popover->isVisible());
    if (popover) popover->close();
  }
  model().weatherClient = nullptr;
}

// A text-size switch while it is open makes the card's header and its
// button again; the popover stays, its texts take the new size and it keeps its content's
// height.
TEST_F(WeatherLocationButtonPopover, OnTheCardItFollowsATextSizeSwitch) {
  model().setAppFontSize(AppFontSize::small);
  OrvantaTest::WeatherDashboardScript script;
  DesktopWeatherModule card(model(), script.services());
  card.resize(358, 300);
  card.show();
  QCoreApplication::processEvents();
  QPointer<WeatherLocationButton> button = card.findChild<WeatherLocationButton*>();
  ASSERT_TRUE(button);
  button->showEditor();
  QPointer<QWidget> popover = button->popover();
  ASSERT_TRUE(popover);
  auto* title = popover->findChild<QLabel*>();
  ASSERT_NE(title, nullptr);
  QCoreApplication::processEvents();
  const int before = popover->height();
  model().setAppFontSize(AppFontSize::extraLarge);
  QFont headline = scaledFont(13, AppFontSize::extraLarge, QFont::Normal);
  headline.setBold(true);
  const QLayout* column = popover->layout();
  EXPECT_TRUE(QTest::qWaitFor([&] {
    return popover && button.isNull() && title->font() == headline && popover->height() > before &&
           popover->height() == column->totalHeightForWidth(popover->width());
  }, 5000)) << before << " " << (popover ? popover->height() : 0);
  ASSERT_TRUE(popover && popover->isVisible());
  popover->close();
}

// A button by the screen's right edge: the 360-point popover is moved left
// to lie whole on that screen instead of running onto the next one.
TEST_F(WeatherLocationButtonPopover, LiesWholeOnTheButtonsScreen) {
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  const QRect area = screen->availableGeometry();
  const QPoint shift = OrvantaTest::offscreenPopupShift();
  WeatherLocationButton button(model(), DesktopDashboardPalette::darkWallpaper());
  button.show();
  button.move(area.right() + 1 - button.width() - 40, area.bottom() + 1 - button.height() - 40);
  QCoreApplication::processEvents();
  button.showEditor();
  QPointer<QWidget> popover = button.popover();
  ASSERT_TRUE(popover);
  QCoreApplication::processEvents();
  EXPECT_TRUE(OrvantaTest::liesOnScreen(*popover, *screen, shift)) << popover->x() << "," << popover->y();
  popover->close();
}

// The outcome line appears after the popover opened (a refused current
// location): the popover grows to show it whole instead of squeezing it.
TEST_F(WeatherLocationButtonPopover, GrowsForAnOutcomeLine) {
  WeatherLocationButton button(model(), DesktopDashboardPalette::darkWallpaper());
  button.show();
  model().setWeatherLocationFeedback(std::nullopt);
  button.showEditor();
  QPointer<QWidget> popover = button.popover();
  ASSERT_TRUE(popover);
  QCoreApplication::processEvents();
  const int before = popover->height();
  model().setWeatherLocationFeedback(
      QStringLiteral("The computer\u2019s location is currently unavailable. Enter a place manually instead."));
  auto* feedback = popover->findChild<QLabel*>("weatherLocationFeedback");
  ASSERT_NE(feedback, nullptr);
  // The wrapping lines settle over a few layout passes.
  EXPECT_TRUE(QTest::qWaitFor([&] {
    return popover->height() > before && feedback->height() >= feedback->heightForWidth(feedback->width());
  }, 2000)) << before << " " << feedback->height();
  popover->close();
}

// The popover's buttons wear the desktop's hover look over their style, in
// the popover's own dark ink even over a dark wallpaper's light dashboard
// ink: the label rests grey and turns black under the pointer; a disabled
// Set stays dimmed.
TEST_F(WeatherLocationButtonPopover, ItsButtonsTurnBlackUnderThePointer) {
  model().setWeatherLocationFeedback(std::nullopt);
  WeatherLocationButton button(model(), DesktopDashboardPalette::darkWallpaper());
  button.show();
  button.showEditor();
  QPointer<QWidget> popover = button.popover();
  ASSERT_TRUE(popover);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
  // The darkest grey the button draws: its label's.
  const auto darkest = [](QPushButton* push) {
    const QImage drawn = push->grab().toImage();
    int least = 255;
    for (int y = 0; y < drawn.height(); ++y)
      for (int x = 0; x < drawn.width(); ++x) least = std::min(least, qGray(drawn.pixel(x, y)));
    return least;
  };
  const int restingGrey = qRound(0.18 * 255);
  for (const char* name : {"weatherLocationDone", "useCurrentWeatherLocation"}) {
    auto* push = popover->findChild<QPushButton*>(name);
    ASSERT_NE(push, nullptr) << name;
    EXPECT_NEAR(darkest(push), restingGrey, 4) << name << " at rest";
    OrvantaTest::pointerEnters(*push);
    EXPECT_LE(darkest(push), 4) << name << " under the pointer";
    OrvantaTest::pointerLeaves(*push);
    EXPECT_NEAR(darkest(push), restingGrey, 4) << name << " after the pointer left";
  }

  auto* set = popover->findChild<QPushButton*>("setWeatherLocation");
  ASSERT_NE(set, nullptr);
  ASSERT_FALSE(set->isEnabled()) << "nothing typed yet";
  const int dimmed = darkest(set);
  EXPECT_GT(dimmed, restingGrey + 40) << "a disabled Set is dimmed";
  OrvantaTest::pointerEnters(*set);
  EXPECT_EQ(darkest(set), dimmed) << "the pointer changes nothing on a disabled Set";
  popover->findChild<QLineEdit*>("weatherLocationQuery")->setText(QStringLiteral("Oslo"));
  ASSERT_TRUE(set->isEnabled());
  EXPECT_LE(darkest(set), 4) << "enabled under the pointer";
  popover->close();
}
