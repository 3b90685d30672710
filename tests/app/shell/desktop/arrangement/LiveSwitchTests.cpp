// The desktop's own views switched while shown (light and dark, the text
// sizes) end up as the same view built fresh in that state: a column with
// its header, cards and the rearranging lane, the expanded panel's root and
// the Rado Redozuz frame, compared by an offscreen grab of the whole view.
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "app/shell/desktop/arrangement/ArrangementFixture.h"
#include "app/kit/geometry/DesktopColumnGeometry.h"
#include "app/shell/desktop/DesktopLaunchReveal.h"
#include "app/kit/panels/DesktopExpandedModuleRoot.h"
#include "app/kit/panels/DesktopFullDesktopRoot.h"
#include "app/support/EventWait.h"

using namespace Orvanta;
using namespace OrvantaTest;

namespace {

struct Look {
  bool dark;
  AppFontSize size;
  std::string name() const { return std::string(dark ? "dark " : "light ") + rawValueString(size).toStdString(); }
};

// Pixels that differ beyond anti-aliasing; a different size counts as all.
int differingPixels(const QImage& switched, const QImage& fresh) {
  if (switched.size() != fresh.size()) return switched.width() * switched.height() + 1;
  int differing = 0;
  for (int y = 0; y < fresh.height(); ++y) {
    for (int x = 0; x < fresh.width(); ++x) {
      const QRgb a = switched.pixel(x, y), b = fresh.pixel(x, y);
      const int most = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                 std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
      differing += most > 24 ? 1 : 0;
    }
  }
  return differing;
}

class LiveSwitch : public ArrangementFixture {
 protected:
  void SetUp() override {
    showModules({{DesktopModule::calculator, DesktopSide::left}, {DesktopModule::notepad, DesktopSide::left}});
  }
  void apply(const Look& look) {
    model().setUsesDarkDesktopAppearance(look.dark);
    model().setAppFontSize(look.size);
  }
  static QImage grabbed(QWidget& view) {
    EXPECT_TRUE(OrvantaTest::waitForPostedEvents());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A column shown for the first time fades its sections in.
    if (auto* reveal = view.findChild<DesktopLaunchReveal*>()) {
      EXPECT_TRUE(OrvantaTest::waitUntil([&] { return !reveal->isPlaying(); }, std::chrono::seconds(10)));
    }
    // Cards that move or fade after the change come to rest first: two grabs
    // in a row that are the same.
    // Premultiplied: every see-through pixel reads the same.
    const auto grab = [&] { return view.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied); };
    QImage last = grab();
    EXPECT_TRUE(OrvantaTest::waitUntil(
        [&] {
          QImage now = grab();
          return std::exchange(last, std::move(now)) == last;
        },
        std::chrono::seconds(10)))
        << "the view did not come to rest";
    return last;
  }
  std::unique_ptr<QWidget> leftColumn() {
    auto view = std::make_unique<DesktopDashboardView>(model(), DesktopSide::left, DesktopDisplayContext::primary,
                                                       "display-L", 1200, [](double) {});
    view->setPanelHeights(1200, 1000);
    view->resize(static_cast<int>(desktopColumnWidth), 900);
    view->show();
    return view;
  }
  // Built in `from`, switched to each other look, against one built there.
  void expectSwitchedAsFresh(const std::function<std::unique_ptr<QWidget>()>& make) {
    const Look looks[] = {{false, AppFontSize::standard}, {true, AppFontSize::extraLarge},
                          {false, AppFontSize::small}, {true, AppFontSize::standard}};
    apply(looks[0]);
    auto shown = make();
    for (const Look& look : looks) {
      SCOPED_TRACE(look.name());
      apply(look);
      const QImage switched = grabbed(*shown);
      auto fresh = make();
      const QImage built = grabbed(*fresh);
      const int differing = differingPixels(switched, built);
      if (const char* keep = std::getenv("ORVANTA_KEEP_LIVE_SWITCH_GRABS")) {
        switched.save(QString::fromUtf8(keep) + "/" + QString::fromStdString(look.name()) + "-switched.png");
        built.save(QString::fromUtf8(keep) + "/" + QString::fromStdString(look.name()) + "-fresh.png");
      }
      EXPECT_LE(differing, built.width() * built.height() / 500)
          << differing << " pixels differ; switched " << switched.width() << "x" << switched.height() << ", fresh "
          << built.width() << "x" << built.height();
    }
  }
};

TEST_F(LiveSwitch, AColumnWithItsHeaderAndCardsLooksAsOneBuiltInThatState) {
  expectSwitchedAsFresh([this] { return leftColumn(); });
}

TEST_F(LiveSwitch, TheRearrangingColumnAndItsLaneLookAsOnesBuiltInThatState) {
  model().setIsReorderingDesktopModules(true);
  expectSwitchedAsFresh([this] { return leftColumn(); });
  model().setIsReorderingDesktopModules(false);
}

TEST_F(LiveSwitch, TheExpandedRootLooksAsOneBuiltInThatState) {
  model().expandModule(DesktopModule::calculator, false);
  expectSwitchedAsFresh([this] {
    auto root = std::make_unique<DesktopExpandedModuleRoot>(model());
    root->resize(720, 520);
    root->show();
    return std::unique_ptr<QWidget>(std::move(root));
  });
  model().collapseModule(std::nullopt);
}

TEST_F(LiveSwitch, TheRadoRedozuzFrameLooksAsOneBuiltInThatState) {
  model().showFullDesktop(DesktopModule::calculator);
  expectSwitchedAsFresh([this] {
    auto root = std::make_unique<DesktopFullDesktopRoot>(model());
    root->resize(1000, 640);
    root->reload();
    root->show();
    return std::unique_ptr<QWidget>(std::move(root));
  });
  model().exitFullDesktop();
}

}  // namespace
