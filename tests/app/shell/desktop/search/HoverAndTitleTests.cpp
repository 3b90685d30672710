// The shared hover look of the desktop's plain buttons, titles that elide
// into their row, and Escape in a desktop panel.
#include <QAccessible>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QApplication>
#include <QHideEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/desktop/desktop/DesktopFixture.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/desktop-panels/DesktopClickArea.h"
#include "app/shell/desktop/DesktopStackLane.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/support/PointerHover.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/kit/module-views/WeatherWorkspaceRow.h"
#include "app/kit/module-views/DesktopModuleTitle.h"
#include "app/kit/cards/ModuleCard.h"
#include "app/kit/cards/ModulePresentationControls.h"
#include "app/support/EventWait.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/shell/desktop/KeyableDesktopPanel.h"

using namespace Orvanta;

namespace {

TEST(HoverForeground, OnlyNeutralColoursOfTheInkFollowTheHover) {
  const QColor white(Qt::white), black(Qt::black), red(255, 59, 48);
  QColor whiteResting = white;
  whiteResting.setAlphaF(0.86);
  const QColor darkResting = QColor::fromRgbF(0.18, 0.18, 0.18);
  const QColor midGrey = QColor::fromRgbF(0.5, 0.5, 0.5);
  const struct {
    QColor base;
    bool interactive, hovered, enabled, lightInk;
    QColor expected;
  } cases[] = {
      {white, true, false, true, true, whiteResting},
      {white, true, true, true, true, white},
      {black, true, false, true, false, darkResting},
      {black, true, true, true, false, black},
      {white, true, true, true, false, white},  // white under dark ink: not the ink's colour
      {black, true, true, true, true, black},   // black under light ink
      {red, true, true, true, true, red},       // coloured: never changes
      {red, true, false, true, false, red},
      {midGrey, true, true, true, false, black},  // 0.5 is within dark ink's range
      {midGrey, true, false, true, false, midGrey},
      {white, false, true, true, true, white},  // outside a control
      {white, true, true, false, true, white},  // disabled
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hoverForegroundColor(c.base, c.interactive, c.hovered, c.enabled, c.lightInk).rgba(),
              c.expected.rgba())
        << c.base.name(QColor::HexArgb).toStdString() << " hovered " << c.hovered << " light " << c.lightInk;
  }
}

// The "ADD MODULE" lane takes the hover look: its symbol and text turn pure
// white on light ink (black on dark) under the pointer, and rest again when
// it leaves or the lane is disabled.
TEST(StackLaneHover, ThePlusAndTheTextTurnToTheHoverColourUnderThePointer) {
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    DesktopStackLane lane;
    lane.setAppearance(dark, AppFontSize::extraLarge);
    lane.resize(300, DesktopStackLane::laneHeight);
    lane.show();
    QColor resting = DesktopDashboardPalette::forDarkAppearance(dark).ink;
    resting.setAlphaF(0.54);
    const QColor hover = dark ? QColor(Qt::white) : QColor(Qt::black);
    // Fully hover-coloured pixels of the drawn label, within its row.
    const auto hoverPixels = [&] {
      const QImage drawn = lane.grab().toImage();
      int count = 0;
      for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) count += drawn.pixelColor(x, y) == hover ? 1 : 0;
      return count;
    };
    EXPECT_EQ(lane.labelColor(), resting);
    EXPECT_EQ(hoverPixels(), 0);
    OrvantaTest::pointerEnters(lane);
    EXPECT_EQ(lane.labelColor(), hover);
    EXPECT_GT(hoverPixels(), 20);
    OrvantaTest::pointerLeaves(lane);
    EXPECT_EQ(lane.labelColor(), resting);
    lane.setEnabled(false);
    OrvantaTest::pointerEnters(lane);
    EXPECT_EQ(lane.labelColor(), resting);
  }
}

TEST(HoverButtonState, FollowsThePointerAndForgetsItWhenHidden) {
  QWidget window;
  auto* button = new HoverButton(QStringLiteral("Clock"), &window);
  window.resize(200, 40);
  window.show();
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QApplication::sendEvent(button, &enter);
  EXPECT_TRUE(button->isHovered());
  EXPECT_EQ(button->labelColor(), QColor(Qt::white));
  button->setEnabled(false);
  EXPECT_EQ(button->labelColor(), QColor::fromRgbF(0.86, 0.86, 0.86, HoverButton::disabledOpacity));  // dimmed, no hover
  button->setEnabled(true);
  button->hide();
  button->show();
  EXPECT_FALSE(button->isHovered());
  button->setLightInk(false);
  EXPECT_EQ(button->labelColor(), QColor::fromRgbF(0.18, 0.18, 0.18));
}

// A disabled button reads as disabled, as the platform's controls do: its
// ink and ground dimmed and no hover; an enabled one is drawn as it was.
TEST(HoverButtonState, ADisabledButtonIsDrawnDimmedAndNeverHovered) {
  QWidget window;
  window.resize(120, 40);
  auto* button = new HoverButton(QStringLiteral("LOAD"), &window);
  button->setGeometry(0, 0, 80, 24);
  const QColor title = QColor::fromRgbF(0, 0, 0, 0.52);
  const QColor ground = QColor::fromRgbF(0, 0, 0, 0.08);
  button->setLightInk(false);
  button->setTitleColor(title);
  button->setGround(ground, 5);
  window.show();
  const auto drawn = [button] {
    QImage image(button->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    button->render(&image, {}, {}, QWidget::DrawChildren);
    return image;
  };
  // The strongest ink drawn, and the ground between the text and the edge.
  const auto strongest = [](const QImage& image) {
    int alpha = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) alpha = std::max(alpha, qAlpha(image.pixel(x, y)));
    }
    return alpha;
  };
  const auto groundAt = [](const QImage& image) { return qAlpha(image.pixel(image.width() - 3, image.height() / 2)); };
  const QImage enabled = drawn();
  EXPECT_EQ(button->titleColor(), hoverForegroundColor(title, true, false, true, false)) << "enabled as before";
  EXPECT_NEAR(groundAt(enabled), 255 * 0.08, 1);

  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QApplication::sendEvent(button, &enter);
  ASSERT_TRUE(button->isHovered());
  EXPECT_EQ(button->titleColor(), QColor(Qt::black)) << "an enabled button still shows the hover";
  button->setEnabled(false);
  const QImage disabled = drawn();
  EXPECT_LE(strongest(disabled), strongest(enabled) * 0.5) << "the title is dimmed";
  EXPECT_NEAR(groundAt(disabled), 255 * 0.08 * HoverButton::disabledOpacity, 1) << "the ground is dimmed";
  EXPECT_NEAR(button->titleColor().alphaF(), 0.52 * HoverButton::disabledOpacity, 0.01) << "dimmed, not hovered";
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(button, &leave);
  EXPECT_EQ(drawn(), disabled) << "the pointer changes nothing on a disabled button";
}

// Round buttons centre what they hold: a glyph in a circle, a chip's title.
TEST(HoverButtonState, CentredContentSitsInTheMiddleOfItsGround) {
  HoverButton button{QStringLiteral("HP")};
  button.setFixedSize(28, 28);
  button.setTitleColor(QColor(Qt::black));
  button.setGround(QColor::fromRgbF(0, 0, 0, 0.1));
  button.setCentersContent(true);
  QImage image(button.size(), QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  button.render(&image, {}, {}, QWidget::DrawChildren);
  int left = image.width(), right = -1;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(image.pixel(x, y)) > 128) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  }
  ASSERT_GE(right, left) << "the title is drawn";
  EXPECT_LE(std::abs(left - (image.width() - 1 - right)), 2) << left << " " << right;
  EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "a circle leaves the corners clear";
  EXPECT_GT(qAlpha(image.pixel(2, 14)), 0);
}

TEST(HoverButtonState, AsksForTheWholeTitleAtFractionalWidths) {
  // Titles whose exact width has a fraction: a hint rounded down made the
  // painter elide them at their own size.
  for (const char* title : {"RECORD", "INPUT 1", "SYSTEM AUDIO", "SHOW LAST"}) {
    HoverButton button{QString::fromLatin1(title)};
    QFont font = button.font();
    font.setPointSizeF(8.5);
    button.setFont(font);
    const double exact = QFontMetricsF(font).horizontalAdvance(button.text());
    EXPECT_GE(button.sizeHint().width(), exact) << title;
    EXPECT_EQ(QFontMetricsF(font).elidedText(button.text(), Qt::ElideRight, button.sizeHint().width()), button.text())
        << title;
  }
}

TEST(ModuleTitle, ElidesIntoItsWidthAndComesBackWhole) {
  const QString name = QStringLiteral("A rather long created module name");
  DesktopModuleTitle title(name, QStringLiteral("gearshape"), std::nullopt);
  title.setElidesTitle(true);
  title.resize(400, 20);
  title.show();
  EXPECT_EQ(title.shownTitle(), name);
  title.resize(80, 20);
  EXPECT_TRUE(title.shownTitle().endsWith(QChar(0x2026))) << title.shownTitle().toStdString();
  EXPECT_EQ(title.title(), name);
  title.resize(400, 20);
  EXPECT_EQ(title.shownTitle(), name);
  // At its least the name keeps its first character, never "…" alone.
  title.resize(title.minimumSizeHint().width(), 20);
  EXPECT_EQ(title.shownTitle(), QStringLiteral("A") + QChar(0x2026));
  title.setElidesTitle(false);
  title.resize(40, 20);
  EXPECT_EQ(title.shownTitle(), name);
}

// A long name cut at its least size stands at the same share of the size
// every text size gives it (not of that size rounded to whole pixels), and
// never below it: switched to a size, it is drawn as it was at Standard
// times the size's scale.
TEST(ModuleTitle, ALongNamesLeastSizeFollowsTheTextSize) {
  const auto points = [](const QFont& font) {
    return font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72.0 / 96.0;
  };
  DesktopModuleTitle title(QStringLiteral("CINDRAL SYNTH ENGINE"), QStringLiteral("pianokeys"), std::nullopt);
  title.setElidesTitle(true);
  title.setMinimumScale(0.65);
  title.resize(60, 24);
  title.show();
  QLabel* text = nullptr;
  for (auto* label : title.findChildren<QLabel*>())
    if (label->pixmap().isNull()) text = label;
  ASSERT_NE(text, nullptr);
  ASSERT_TRUE(title.shownTitle().endsWith(QChar(0x2026)));
  const double standard = points(text->font());
  for (const AppFontSize size : {AppFontSize::small, AppFontSize::large, AppFontSize::extraLarge}) {
    SCOPED_TRACE(static_cast<int>(size));
    title.setAppearance(DesktopDashboardPalette::darkWallpaper(), size);
    ASSERT_TRUE(title.shownTitle().endsWith(QChar(0x2026)));
    EXPECT_NEAR(points(text->font()), standard * scale(size), 0.02);
  }
  title.setAppearance(DesktopDashboardPalette::darkWallpaper(), AppFontSize::standard);
  EXPECT_NEAR(points(text->font()), standard, 0.02);
}

// The flight tracker's airplane is the level airplane turned 12 degrees
// against the clock, its nose up: closer to that turn than to the other.
TEST(ModuleTitle, TheFlightTrackersAirplaneClimbs) {
  const auto glyphImage = [](std::optional<DesktopModule> module) {
    DesktopModuleTitle title(QStringLiteral("FLIGHT TRACKER"), QStringLiteral("airplane"), module);
    for (auto* label : title.findChildren<QLabel*>())
      if (!label->pixmap().isNull()) return label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    return QImage();
  };
  const auto turnedBy = [](const QImage& image, double degrees) {
    QImage turned(image.size(), QImage::Format_ARGB32);
    turned.fill(Qt::transparent);
    QPainter painter(&turned);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(image.width() / 2.0, image.height() / 2.0);
    painter.rotate(degrees);
    painter.translate(-image.width() / 2.0, -image.height() / 2.0);
    painter.drawImage(0, 0, image);
    return turned;
  };
  const auto difference = [](const QImage& a, const QImage& b) {
    long total = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) total += std::abs(qAlpha(a.pixel(x, y)) - qAlpha(b.pixel(x, y)));
    return total;
  };
  const QImage level = glyphImage(std::nullopt);
  const QImage turned = glyphImage(DesktopModule::flightTracker);
  ASSERT_FALSE(level.isNull() || turned.isNull());
  EXPECT_NE(level, turned);
  EXPECT_LT(difference(turned, turnedBy(level, -12)), difference(turned, turnedBy(level, 12)));
  EXPECT_LT(difference(turned, turnedBy(level, -12)), difference(turned, level));
}

class PanelEscape : public OrvantaTest::DesktopFixture {};

TEST_F(PanelEscape, RunsTheActionBeforeTheFocusedControlSeesTheKey) {
  TopEdgeMovableDesktopPanel panel(screens, TopEdgeMovableDesktopPanel::Input::receivesMouse);
  auto* layout = new QVBoxLayout(&panel);
  auto* edit = new QLineEdit(&panel);
  layout->addWidget(edit);
  struct EscapeCounter : QObject {
    int seen = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) ++seen;
      return false;
    }
  } counter;
  edit->installEventFilter(&counter);
  panel.show();
  QApplication::setActiveWindow(&panel);
  edit->setFocus();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));

  QTest::keyClick(panel.windowHandle(), Qt::Key_Escape);
  EXPECT_EQ(counter.seen, 1) << "without an action Escape reaches the control";

  int actions = 0;
  panel.escapeKeyAction = [&] { ++actions; };
  QTest::keyClick(panel.windowHandle(), Qt::Key_Escape);
  QTest::keyClick(panel.windowHandle(), Qt::Key_A);
  EXPECT_EQ(actions, 1);
  EXPECT_EQ(counter.seen, 1);
  EXPECT_EQ(edit->text(), "a");
}

TEST(ClickArea, RunsItsActionOnThePressAndReadsAsAButton) {
  int presses = 0;
  QWidget window;
  auto* area = new DesktopClickArea(QStringLiteral("Open calendar"), [&] { ++presses; }, &window);
  area->resize(40, 40);
  window.show();
  QTest::mousePress(area, Qt::LeftButton);
  EXPECT_EQ(presses, 1);
  QTest::mouseRelease(area, Qt::LeftButton);
  EXPECT_EQ(presses, 1);
  auto* accessible = QAccessible::queryAccessibleInterface(area);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->role(), QAccessible::Button);
  EXPECT_EQ(accessible->text(QAccessible::Name), "Open calendar");
  accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(presses, 2);
}

TEST(WindowDragArea, EndsADragWhoseGrabIsLost) {
  struct Loss {
    const char* name;
    std::function<void(QWidget& window, WindowDragArea& area)> lose;
  };
  const std::vector<Loss> losses{
      {"the button is released", [](QWidget&, WindowDragArea& area) { QTest::mouseRelease(&area, Qt::LeftButton); }},
      {"the window is hidden", [](QWidget& window, WindowDragArea&) { window.hide(); }},
      {"the grab is taken",
       [](QWidget&, WindowDragArea& area) {
         QEvent ungrab(QEvent::UngrabMouse);
         QApplication::sendEvent(&area, &ungrab);
       }},
      {"a modal window blocks it",
       [](QWidget&, WindowDragArea& area) {
         QEvent blocked(QEvent::WindowBlocked);
         QApplication::sendEvent(&area, &blocked);
       }},
      {"a move comes without the button",
       [](QWidget&, WindowDragArea& area) {
         QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), area.mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
         QApplication::sendEvent(&area, &move);
       }},
  };
  for (const auto& loss : losses) {
    QWidget window;
    auto* area = new WindowDragArea(&window);
    area->resize(60, 20);
    int began = 0, ended = 0;
    area->onDragBegan = [&](QWidget*) { ++began; };
    area->onDragEnded = [&](QWidget*) { ++ended; };
    window.show();
    QTest::mousePress(area, Qt::LeftButton);
    ASSERT_TRUE(area->isDragging()) << loss.name;
    loss.lose(window, *area);
    EXPECT_FALSE(area->isDragging()) << loss.name;
    EXPECT_EQ(ended, 1) << loss.name;
    // Nothing ends twice: a late release after the loss is not a second end.
    QTest::mouseRelease(area, Qt::LeftButton);
    window.hide();
    EXPECT_EQ(began, 1) << loss.name;
    EXPECT_EQ(ended, 1) << loss.name;
  }
}

class WeatherCard : public OrvantaTest::DesktopFixture {};

TEST_F(WeatherCard, KeepsACompactRowWhileWeatherIsOpenElsewhere) {
  QWidget window;
  auto* view = moduleView(DesktopModule::weather, model(), &window);
  auto* slot = qobject_cast<WeatherModuleSlot*>(view);
  ASSERT_NE(slot, nullptr);
  EXPECT_FALSE(slot->showsWorkspaceRow());
  EXPECT_EQ(qobject_cast<WeatherWorkspaceRow*>(slot->content()), nullptr);

  model().showFullDesktop(DesktopModule::weather);
  auto* row = qobject_cast<WeatherWorkspaceRow*>(slot->content());
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->returnButton()->toolTip(), "Weather is open in a larger workspace");
  row->returnButton()->click();  // back to the expanded window, alone
  EXPECT_FALSE(model().fullDesktopModule().has_value());
  EXPECT_EQ(model().expandedDesktopModule(), DesktopModule::weather);
  row = qobject_cast<WeatherWorkspaceRow*>(slot->content());
  ASSERT_NE(row, nullptr);
  row->fullDesktopButton()->click();
  EXPECT_EQ(model().fullDesktopModule(), DesktopModule::weather);

  model().exitFullDesktop();
  model().collapseModule(std::nullopt);
  EXPECT_EQ(qobject_cast<WeatherWorkspaceRow*>(slot->content()), nullptr);
}

// A view's header controls that leave no room for the name beside the
// card's option buttons take the line below, each at its size hint, with
// the name whole above them and the view moved down by that line; where the
// row holds them (narrower controls) they stand beside the name. Rearranging
// keeps the card as it is at rest, whatever room the option buttons leave.
TEST_F(WeatherCard, AHeaderTooWideForItsNameTakesTheLineBelow) {
  int headerWidth = 0;
  registerModuleView(DesktopModule::xFeed, [&headerWidth](AppModel&, QWidget* parent) {
    auto* view = new QWidget(parent);
    view->setObjectName(QStringLiteral("headerView"));
    view->setFixedHeight(80);
    auto* header = new QWidget(view);
    header->setObjectName(QStringLiteral("header"));
    header->setFixedSize(headerWidth, 20);
    setModuleTitleAccessory(view, header);
    return view;
  });
  const std::shared_ptr<void> unregister(nullptr, [](void*) { registerModuleView(DesktopModule::xFeed, {}); });
  const struct {
    int headerWidth;
    bool ownLine;
  } cases[] = {{60, false}, {180, true}};
  for (const auto& each : cases) {
    headerWidth = each.headerWidth;
    const std::string at = std::to_string(each.headerWidth) + " px";
    ModuleCard card(model(), DesktopModule::xFeed);
    card.resize(330, card.sizeHint().height());
    card.show();
    const auto* header = card.findChild<QWidget*>("header");
    const auto* view = card.findChild<QWidget*>("headerView");
    ASSERT_TRUE(header && view) << at;
    // Sized as a column sizes its cards.
    const auto onOwnLine = [&] {
      card.resize(330, card.sizeHint().height());
      return view->y() == 28 && header->mapTo(&card, QPoint()).y() >= 28;
    };
    const auto inTitleRow = [&] {
      card.resize(330, card.sizeHint().height());
      return view->y() == 0 && header->mapTo(&card, QPoint()).y() < 28;
    };
    EXPECT_TRUE(OrvantaTest::waitUntil(each.ownLine ? std::function<bool()>(onOwnLine) : inTitleRow)) << at;
    EXPECT_EQ(card.height(), 80 + (each.ownLine ? 28 : 0)) << at;
    EXPECT_EQ(card.shownTitle(), "X feed") << at;
    EXPECT_EQ(header->width(), each.headerWidth) << at;

    model().setIsReorderingDesktopModules(true);
    EXPECT_TRUE(OrvantaTest::waitUntil(each.ownLine ? std::function<bool()>(onOwnLine) : inTitleRow))
        << at << ": while rearranging";
    EXPECT_EQ(card.shownTitle(), "X feed") << at << ": while rearranging";
    model().setIsReorderingDesktopModules(false);
    EXPECT_TRUE(OrvantaTest::waitUntil(each.ownLine ? std::function<bool()>(onOwnLine) : inTitleRow)) << at;
  }
}

}  // namespace

// A name that would be cut beside the card's option buttons reads whole:
// they take the line below, at its end, after a view's accessory that went
// there before them, or on a line of their own above it where that line
// cannot hold both; the view moves down by those lines. A name the row holds
// keeps them beside it. Rearranging keeps the lines of the card at rest.
TEST_F(WeatherCard, ANameTooLongBesideTheOptionButtonsHasThemTakeTheLineBelow) {
  QString heading;
  int accessoryWidth = 0;
  registerModuleView(DesktopModule::xFeed, [&](AppModel&, QWidget* parent) {
    auto* view = new QWidget(parent);
    view->setObjectName(QStringLiteral("headerView"));
    view->setFixedHeight(80);
    setModuleViewHeading(view, {heading, std::nullopt});
    if (accessoryWidth > 0) {
      auto* header = new QWidget(view);
      header->setObjectName(QStringLiteral("header"));
      header->setFixedSize(accessoryWidth, 20);
      setModuleTitleAccessory(view, header);
      setModuleTitleWholeBeforeAccessory(view);
    }
    return view;
  });
  const std::shared_ptr<void> unregister(nullptr, [](void*) { registerModuleView(DesktopModule::xFeed, {}); });
  const char* const longName = "A NAME TOO LONG FOR ITS OPTIONS";
  const struct {
    const char* heading;
    int accessoryWidth;
    // The lines under the name, and the one the option buttons stand on.
    int linesBelow;
    int optionsLine;
  } cases[] = {{"X FEED", 0, 0, 0}, {longName, 0, 1, 1}, {longName, 60, 1, 1}, {longName, 200, 2, 1}};
  for (const auto& each : cases) {
    heading = QString::fromLatin1(each.heading);
    accessoryWidth = each.accessoryWidth;
    const std::string at = std::string(each.heading) + ", accessory " + std::to_string(each.accessoryWidth);
    ModuleCard card(model(), DesktopModule::xFeed);
    card.resize(330, card.sizeHint().height());
    card.show();
    auto* options = card.findChild<ModulePresentationControls*>();
    const auto* view = card.findChild<QWidget*>("headerView");
    ASSERT_TRUE(options && view) << at;
    const auto lineOf = [&](const QWidget& part) { return part.mapTo(&card, QPoint()).y() / 28; };
    const auto placed = [&] {
      card.resize(330, card.sizeHint().height());
      return view->y() == 28 * each.linesBelow && lineOf(*options) == each.optionsLine;
    };
    EXPECT_TRUE(OrvantaTest::waitUntil(placed)) << at;
    EXPECT_EQ(card.height(), 80 + 28 * each.linesBelow) << at;
    EXPECT_EQ(card.shownTitle(), heading) << at;
    EXPECT_TRUE(options->isVisible()) << at;
    EXPECT_LE(options->mapTo(&card, QPoint(options->width(), 0)).x(), card.width()) << at;
    if (const auto* header = card.findChild<QWidget*>("header")) {
      EXPECT_EQ(header->width(), each.accessoryWidth) << at;
      EXPECT_EQ(lineOf(*header), each.linesBelow) << at;
      if (lineOf(*header) == lineOf(*options))
        EXPECT_LE(header->mapTo(&card, QPoint(header->width(), 0)).x(), options->mapTo(&card, QPoint()).x()) << at;
    }

    model().setIsReorderingDesktopModules(true);
    EXPECT_TRUE(OrvantaTest::waitUntil([&] {
      card.resize(330, card.sizeHint().height());
      return view->y() == 28 * each.linesBelow;
    })) << at << ": while rearranging";
    EXPECT_EQ(card.shownTitle(), heading) << at << ": while rearranging";
    model().setIsReorderingDesktopModules(false);
    EXPECT_TRUE(OrvantaTest::waitUntil(placed)) << at;
  }
}

// At each text size, a card whose line just holds its whole name, a view's
// small accessory that reads the name whole before it (an expand button) and
// the option buttons keeps all three there; a pixel less and the accessory
// takes the line below, the option buttons staying beside the name until the
// line no longer holds the name and them, when they join the accessory's
// line. The name reads whole throughout, and the column gives the card the
// height of its lines.
TEST_F(WeatherCard, TheOptionButtonsStayBesideTheNameWhereTheLineHoldsBoth) {
  registerModuleView(DesktopModule::modelViewer, [](AppModel&, QWidget* parent) {
    auto* view = new QWidget(parent);
    view->setObjectName(QStringLiteral("accessoryView"));
    view->setFixedHeight(80);
    auto* accessory = new QWidget(view);
    accessory->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* line = new QHBoxLayout(accessory);
    line->setContentsMargins(0, 0, 0, 0);
    line->addStretch(1);
    auto* expand = new QWidget(accessory);
    expand->setObjectName(QStringLiteral("expand"));
    expand->setFixedSize(18, 18);
    line->addWidget(expand);
    setModuleTitleAccessory(view, accessory);
    setModuleTitleWholeBeforeAccessory(view);
    return view;
  });
  const std::shared_ptr<void> unregister(nullptr, [](void*) { registerModuleView(DesktopModule::modelViewer, {}); });
  const QString name = moduleHeading(DesktopModule::modelViewer).title;
  // The title row's insets (12 before, 6 after) and its gaps between parts.
  constexpr int insets = 18, gap = 6;
  enum class Width { holdsAll, aPixelShortOfAll, holdsNameAndOptions, aPixelShortOfThem };
  const struct {
    Width width;
    int accessoryLine, optionsLine, linesBelow;
  } cases[] = {{Width::holdsAll, 0, 0, 0},
               {Width::aPixelShortOfAll, 1, 0, 1},
               {Width::holdsNameAndOptions, 1, 0, 1},
               {Width::aPixelShortOfThem, 1, 1, 1}};
  for (const auto size : {AppFontSize::small, AppFontSize::standard, AppFontSize::extraLarge}) {
    model().setAppFontSize(size);
    // The least width at which the name, as the card draws it, reads whole.
    DesktopModuleTitle alone(name, moduleHeading(DesktopModule::modelViewer).systemImage, DesktopModule::modelViewer);
    alone.setElidesTitle(true);
    alone.setAppearance(DesktopDashboardPalette::forDarkAppearance(model().usesDarkDesktopAppearance()), size);
    alone.show();
    int whole = 1;
    for (; alone.resize(whole, 20), alone.shownTitle() != name; ++whole) ASSERT_LT(whole, 1000);
    for (const auto& each : cases) {
      QWidget column;
      auto* stack = new QVBoxLayout(&column);
      stack->setContentsMargins(0, 0, 0, 0);
      auto* card = new ModuleCard(model(), DesktopModule::modelViewer, &column);
      stack->addWidget(card);
      stack->addStretch(1);
      auto* options = card->findChild<ModulePresentationControls*>();
      auto* expand = card->findChild<QWidget*>(QStringLiteral("expand"));
      ASSERT_TRUE(options && expand);
      const int nameAndOptions = insets + whole + gap + options->sizeHint().width();
      const int all = nameAndOptions + expand->width() + gap;
      const int width = each.width == Width::holdsAll              ? all
                        : each.width == Width::aPixelShortOfAll    ? all - 1
                        : each.width == Width::holdsNameAndOptions ? nameAndOptions
                                                                   : nameAndOptions - 1;
      const std::string at = rawValueString(size).toStdString() + " at " + std::to_string(width) + " px";
      column.resize(width, 400);
      column.show();
      const auto lineOf = [&](const QWidget& part) { return part.mapTo(card, QPoint()).y() / 28; };
      EXPECT_TRUE(OrvantaTest::waitUntil([&] {
        return lineOf(*expand) == each.accessoryLine && lineOf(*options) == each.optionsLine &&
               card->height() == 80 + 28 * each.linesBelow;
      })) << at << ": expand on line " << lineOf(*expand) << ", options on line " << lineOf(*options)
          << ", card " << card->height() << " high";
      EXPECT_EQ(card->shownTitle(), name) << at;
      EXPECT_LE(options->mapTo(card, QPoint(options->width(), 0)).x(), card->width()) << at;
    }
  }
}
