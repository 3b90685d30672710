// The clock module against a real model: the converter's switch and
// instant, the texts each layout shows, the zone picker and its popover,
// the settings rows, and one rendered picture per layout.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionViewItem>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimeZone>
#include <QGridLayout>
#include <QVBoxLayout>

#include "app/kit/controls/DesktopPaintedControls.h"
#include "app/kit/desktop-panels/DesktopClickArea.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/kit/symbols/PaletteSymbols.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/kit/cards/ModuleCard.h"
#include "app/kit/text/UtilityModuleStyle.h"
#include "app/system/AnalogClockView.h"
#include "app/support/PointerHover.h"
#include "app/support/UtilityModuleFixture.h"
#include "app/system/ClockSettingsControls.h"
#include "app/system/DesktopClockModule.h"
#include "app/system/DesktopClockTimeZoneCatalog.h"
#include "app/system/DesktopClockTimeZonePicker.h"
#include "app/system/SystemModuleViews.h"

namespace {

using Orvanta::DesktopClockModule;
using Orvanta::DesktopClockStyle;

// Test base over the fixture's model, clock and event settling. A typical test puts zones in the
// model, sets the present instant, builds a view on the model and compares what the view reports
// after settle() has let pending work run.
class ClockModule : public OrvantaTest::UtilityModuleFixture {
 protected:
  // Month names and other locale texts are compared literally further down ("Mar" for one), so the
  // machine's own locale must not reach them.
  void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

  // Brings the model's clock list to exactly these zones, in order and with duplicates kept. The
  // length is matched first and the entries are then overwritten by index: going from three clocks
  // to one removes entry 0 twice and then sets entry 0. Which entries are removed does not matter,
  // since those left are replaced. The loops end only when the model reaches the length, so ask
  // for a count it accepts.
  void showZones(const QStringList& zones) {
    while (model().clockTimeZoneIdentifiers().size() < zones.size()) model().addClockTimeZone();
    while (model().clockTimeZoneIdentifiers().size() > zones.size()) model().removeClockTimeZone(0);
    // The index is the second argument, after the zone. The list must already have its final
    // length here, or an index would point past its end.
    for (int i = 0; i < zones.size(); ++i) model().setClockTimeZone(zones[i], i);
    // A failed ASSERT in a helper leaves only the helper. The calling test is marked as failed but
    // runs on with the wrong zones.
    ASSERT_EQ(model().clockTimeZoneIdentifiers(), zones);
  }
};

// Follows one converter session: switched on at a fixed instant, moved by an offset, held while
// time passes, and switched off again. The shown instant is the anchor plus the offset, and each
// clock converts that one instant to its own zone.
TEST_F(ClockModule, TheConverterAnchorsAtTheFirstClocksHalfHourAndMovesEveryClock) {
  showZones({QStringLiteral("Asia/Kathmandu"), QStringLiteral("Europe/London")});
  model().setShowsTimeZoneConverter(true);
  // Kathmandu is 5:45 ahead of UTC, so this is 04:29:59 UTC. Cutting to a half hour in UTC would
  // give 04:00, which is 09:45 in Kathmandu. The expected 10:00 comes out only when the cut is
  // made on the first clock's own wall time.
  setNow(QDateTime(QDate(2025, 1, 15), QTime(10, 14, 59), QTimeZone("Asia/Kathmandu")));
  model().toggleTimeZoneConverter();
  ASSERT_TRUE(model().isTimeZoneConverterActive());
  // The anchor is optional and exists only during a session, so it is checked before it is
  // dereferenced.
  ASSERT_TRUE(model().timeZoneConverterAnchorDate().has_value());
  EXPECT_EQ(model().timeZoneConverterAnchorDate()->toTimeZone(QTimeZone("Asia/Kathmandu")).time(), QTime(10, 0));
  EXPECT_EQ(model().timeZoneConverterOffsetMinutes(), 0);

  DesktopClockModule view(model());
  // The anchor of 10:00 plus 90 minutes gives 11:30. The view already exists and the texts are
  // read without settle(), so they must follow the model at once.
  model().setTimeZoneConverterOffsetMinutes(90);
  const auto texts = view.shownClockTexts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].time, QStringLiteral("11:30"));
  // 11:30 in Kathmandu is 05:45 in London: a whole-hour zone ends in :45.
  EXPECT_EQ(texts[1].time, QStringLiteral("05:45"));
  // The converter adds a face to each clock for its local hour: a happy one at 11:30, a sad one at
  // 05:45. Outside a session the indicator is empty, as checked at the end.
  EXPECT_EQ(texts[0].indicator, QStringLiteral(":)"));
  EXPECT_EQ(texts[1].indicator, QStringLiteral(":("));
  EXPECT_TRUE(view.shownCaption().contains(QStringLiteral("11:30"))) << view.shownCaption().toStdString();

  // The clocks stand still while time passes.
  setNow(QDateTime(QDate(2025, 1, 15), QTime(13, 0), QTimeZone("Asia/Kathmandu")));
  // The present is now 13:00, yet the text still comes from the anchor of 10:00 plus 90 minutes.
  // Were the anchor taken anew from the present, the clock would jump.
  EXPECT_EQ(view.shownClockTexts()[0].time, QStringLiteral("11:30"));

  // Switching off must drop both the anchor and the offset. An offset left behind would shift the
  // next session from its start.
  model().toggleTimeZoneConverter();
  settle();
  EXPECT_FALSE(model().isTimeZoneConverterActive());
  EXPECT_FALSE(model().timeZoneConverterAnchorDate().has_value());
  EXPECT_EQ(model().timeZoneConverterOffsetMinutes(), 0);
  EXPECT_EQ(view.shownClockTexts()[0].time, QStringLiteral("13:00"));
  EXPECT_TRUE(view.shownClockTexts()[0].indicator.isEmpty());
  EXPECT_EQ(view.shownCaption(), QStringLiteral("Current time"));
}

// Drives the converter through its widgets, then through the model, and checks that both agree. It
// covers the slider's range and step, its fades, and the ways a session ends: the toggle,
// withdrawing the offer, and falling to a single clock.
TEST_F(ClockModule, TheSliderStepsHalfHoursWithinADayAndWithdrawingTheOfferReturnsToNow) {
  showZones({QStringLiteral("Europe/Berlin"), QStringLiteral("Asia/Tokyo")});
  model().setShowsTimeZoneConverter(true);
  // At 10:40 the session anchors at 10:30, so live and converted texts are easy to tell apart:
  // 10:40 is the present, 12:00 is the anchor plus 90 minutes.
  setNow(QDateTime(QDate(2025, 1, 15), QTime(10, 40), QTimeZone("Europe/Berlin")));
  DesktopClockModule view(model());
  auto* toggle = view.findChild<QAbstractButton*>(QStringLiteral("clockConverterToggle"));
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(toggle->text(), QStringLiteral("CONVERT"));
  // While the converter is off there is no slider in the tree at all, not merely a hidden one.
  EXPECT_EQ(view.findChild<QSlider*>(), nullptr);
  // Every opacity the slider's look takes, however busy the machine.
  struct OpacitySeen : QObject {
    std::vector<double> values;
    bool eventFilter(QObject* watched, QEvent* event) override {
      // Qt sends this event after a dynamic property was set, so reading the property back gives
      // the new value. The filter sees the events of the whole application, hence the test on the
      // name; a slider would have to be named before its first opacity is set for that value to be
      // recorded.
      if (event->type() == QEvent::DynamicPropertyChange && watched->objectName() == u"clockConverterSlider") {
        values.push_back(watched->property(Orvanta::converterSliderOpacityProperty).toDouble());
      }
      // Returning false passes the event on, so that watching does not change how the slider
      // behaves.
      return false;
    }
  } seen;
  // The slider does not exist before the click, so the filter goes on the application rather than
  // on the slider. Installed any later, it could miss the first opacity.
  qApp->installEventFilter(&seen);
  toggle->click();
  settle();
  auto* slider = view.findChild<QSlider*>(QStringLiteral("clockConverterSlider"));
  ASSERT_NE(slider, nullptr);
  // Switched on, the slider fades in from nothing and ends fully shown.
  QTRY_COMPARE_WITH_TIMEOUT(slider->property(Orvanta::converterSliderOpacityProperty).toDouble(), 1.0, 5000);
  qApp->removeEventFilter(&seen);
  ASSERT_FALSE(seen.values.empty());
  // The first recorded value has to be zero. A slider that began at full opacity and then faded in
  // would flash, and waiting for 1.0 alone would not show it.
  EXPECT_EQ(seen.values.front(), 0.0);
  EXPECT_EQ(view.findChild<QAbstractButton*>(QStringLiteral("clockConverterToggle"))->text(), QStringLiteral("NOW"));
  slider->setValue(slider->maximum());
  // One slider step is 30 minutes, so a day either way is 48 steps: 48 times 30 is 1440. The value
  // 3 set below therefore means 90 minutes.
  EXPECT_EQ(model().timeZoneConverterOffsetMinutes(), 1440);
  slider->setValue(slider->minimum());
  EXPECT_EQ(model().timeZoneConverterOffsetMinutes(), -1440);
  slider->setValue(3);
  EXPECT_EQ(model().timeZoneConverterOffsetMinutes(), 90);
  // The slider reads out the caption as its value.
  QAccessibleInterface* read = QAccessible::queryAccessibleInterface(slider);
  EXPECT_EQ(read->text(QAccessible::Value), Orvanta::clockConverterCaption(model()));
  EXPECT_TRUE(read->text(QAccessible::Description).isEmpty());
  // The anchor of 10:30 plus 90 minutes.
  EXPECT_EQ(view.shownClockTexts()[0].time, QStringLiteral("12:00"));

  // NOW: the same toggle says CONVERT at once and the slider fades out
  // before it goes; the clocks are live again.
  seen.values.clear();
  qApp->installEventFilter(&seen);
  // A QPointer turns null when its object is deleted. It proves that the button clicked here lives
  // on with a new text, instead of being replaced during its own click.
  QPointer<QAbstractButton> sameToggle = view.findChild<QAbstractButton*>(QStringLiteral("clockConverterToggle"));
  sameToggle->click();
  // One pass through the event loop, not a wait for the fade: the text and the live time must be
  // back at once, whether or not the slider is still fading.
  QCoreApplication::processEvents();
  ASSERT_TRUE(sameToggle);
  EXPECT_EQ(sameToggle->text(), QStringLiteral("CONVERT"));
  EXPECT_EQ(view.shownClockTexts()[0].time, QStringLiteral("10:40"));
  // The slider may go only after its fade, so its removal is waited for. The last opacity recorded
  // must then be zero, which rules out a slider deleted halfway through.
  QTRY_VERIFY_WITH_TIMEOUT(view.findChild<QSlider*>() == nullptr, 5000);
  qApp->removeEventFilter(&seen);
  ASSERT_FALSE(seen.values.empty());
  EXPECT_EQ(seen.values.back(), 0.0);
  EXPECT_TRUE(sameToggle);
  // After a full fade-out the converter can be switched on again. The expression below
  // dereferences the slider it finds, so a slider has to exist from the first evaluation on.
  sameToggle->click();
  QTRY_COMPARE_WITH_TIMEOUT(view.findChild<QSlider*>(QStringLiteral("clockConverterSlider"))
                                ->property(Orvanta::converterSliderOpacityProperty)
                                .toDouble(),
                            1.0, 5000);

  // Withdrawing the offer during a session also ends the session. Otherwise the clocks would stay
  // on the converted time with no button left to bring them back.
  model().setShowsTimeZoneConverter(false);
  settle();
  EXPECT_FALSE(model().isTimeZoneConverterActive());
  EXPECT_EQ(view.shownClockTexts()[0].time, QStringLiteral("10:40"));
  EXPECT_EQ(view.findChild<QAbstractButton*>(QStringLiteral("clockConverterToggle")), nullptr);
  // Offering the converter again does not resume the old session: the toggle returns with CONVERT,
  // not NOW.
  model().setShowsTimeZoneConverter(true);
  settle();
  EXPECT_EQ(view.findChild<QAbstractButton*>(QStringLiteral("clockConverterToggle"))->text(), QStringLiteral("CONVERT"));

  // Down to one clock: the converter goes off and is no longer offered.
  model().toggleTimeZoneConverter();
  // The order matters: the converter is switched on while there are two clocks, so that removing
  // one has a running session to end.
  model().removeClockTimeZone(1);
  settle();
  EXPECT_FALSE(model().isTimeZoneConverterActive());
  EXPECT_EQ(view.findChild<QAbstractButton*>(QStringLiteral("clockConverterToggle")), nullptr);
  EXPECT_EQ(view.shownClockTexts().size(), 1u);

  // Switched on over one clock (as the assistant may): NOW stays offered and
  // takes the clock back to the live time.
  model().toggleTimeZoneConverter();
  settle();
  // The toggle is looked up afresh, since the earlier one left the tree when the list fell to one
  // clock.
  auto* now = view.findChild<QAbstractButton*>(QStringLiteral("clockConverterToggle"));
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(now->text(), QStringLiteral("NOW"));
  now->click();
  settle();
  EXPECT_FALSE(model().isTimeZoneConverterActive());
  // With the session over, the rule for a single clock applies again and the toggle goes.
  EXPECT_EQ(view.findChild<QAbstractButton*>(QStringLiteral("clockConverterToggle")), nullptr);
}

// Compares the texts of a single digital clock, a single analog clock and a digital list. The same
// zone is written differently in each: "NEW YORK", "New York | PM" and "New York".
TEST_F(ClockModule, EachLayoutShowsItsTexts) {
  showZones({QStringLiteral("America/New_York")});
  // On this date New York is on summer time, four hours behind UTC, so 15:00 there is 19:00 UTC.
  // Buenos Aires is three hours behind UTC, which gives the 16:00 expected in the list.
  setNow(QDateTime(QDate(2025, 3, 10), QTime(15, 0), QTimeZone("America/New_York")));
  {
    DesktopClockModule view(model());
    const auto texts = view.shownClockTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].city, QStringLiteral("NEW YORK"));
    EXPECT_EQ(texts[0].time, QStringLiteral("15:00"));
    EXPECT_TRUE(texts[0].date.contains(QStringLiteral("Mar"))) << texts[0].date.toStdString();
  }
  model().setClockStyle(DesktopClockStyle::analog);
  {
    DesktopClockModule view(model());
    // The dial shows the time itself, so the time text is empty. Twelve hours on a dial cannot
    // tell 3:00 from 15:00, so the half of the day stands beside the city.
    EXPECT_EQ(view.shownClockTexts()[0].city, QStringLiteral("New York | PM"));
    EXPECT_TRUE(view.shownClockTexts()[0].time.isEmpty());
  }
  // New York is listed twice on purpose: clocks are told apart by their place in the list, so a
  // repeated zone must keep its own row. The middle zone has three parts, and only the last one
  // names the city.
  showZones({QStringLiteral("America/New_York"), QStringLiteral("America/Argentina/Buenos_Aires"),
             QStringLiteral("America/New_York")});
  model().setClockStyle(DesktopClockStyle::digital);
  DesktopClockModule list(model());
  const auto rows = list.shownClockTexts();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].city, QStringLiteral("New York"));
  EXPECT_EQ(rows[1].city, QStringLiteral("Buenos Aires"));
  EXPECT_EQ(rows[1].time, QStringLiteral("16:00"));
  EXPECT_EQ(rows[2].city, QStringLiteral("New York"));
}

// Under a single clock the date and the city share one line: where it is
// short of room both shrink, neither below 0.7, before either is cut.
TEST_F(ClockModule, TheSingleClocksDateShrinksBeforeItIsCut) {
  // A long city name and, below, the largest text size make the caption row wide, so that a modest
  // cut in width is enough to squeeze it.
  showZones({QStringLiteral("America/Argentina/Buenos_Aires")});
  setNow(QDateTime(QDate(2025, 9, 10), QTime(15, 0), QTimeZone("America/New_York")));
  model().setAppFontSize(Orvanta::AppFontSize::extraLarge);
  DesktopClockModule view(model());
  const QString date = view.shownClockTexts().at(0).date;
  Orvanta::FittingLabel* dateLabel = nullptr;
  Orvanta::FittingLabel* cityLabel = nullptr;
  // The labels are found by their text, which needs no object names but relies on the date and the
  // city each standing in one fitting label.
  for (auto* label : view.findChildren<Orvanta::FittingLabel*>()) {
    if (label->text() == date) dateLabel = label;
    if (label->text() == view.shownClockTexts().at(0).city) cityLabel = label;
  }
  ASSERT_NE(dateLabel, nullptr);
  ASSERT_NE(cityLabel, nullptr);
  // The width both texts ask for at full size. The view then gets 0.8 of it plus 10: a natural
  // width of 200 gives a view 170 wide.
  const double natural = dateLabel->sizeHint().width() + cityLabel->sizeHint().width();
  // Room for the caption row at 0.8 of its size, the row's spacing aside.
  view.setFixedWidth(static_cast<int>(natural * 0.8) + 10);
  view.show();
  settle();
  // Makes sure that the row really is squeezed. With room to spare, the checks below would pass
  // without any shrinking.
  ASSERT_LT(dateLabel->width() + cityLabel->width(), natural);
  const QFont shown = dateLabel->fittedFont();
  // Measured in the font the label settled on, the whole date must fit its width. The half point
  // allows for a fractional text width against a whole-number label width.
  EXPECT_LE(QFontMetricsF(shown).horizontalAdvance(date), dateLabel->width() + 0.5) << "the date is cut";
  // The label keeps at least 0.7 of its own natural width, less one for rounding. This catches a
  // row that takes the missing room from the date alone.
  EXPECT_GE(dateLabel->width(), dateLabel->sizeHint().width() * 0.7 - 1);
}

// Follows the two popovers of the view, the zone picker of one clock and the editor for all
// clocks. Choosing a zone writes it to the clock the picker was opened for and closes the picker;
// opening the editor closes a picker that is still open.
TEST_F(ClockModule, ClickingAClockPicksItsZoneAndEditingClosesThePicker) {
  showZones({QStringLiteral("Europe/London"), QStringLiteral("Asia/Tokyo")});
  DesktopClockModule view(model());
  view.presentTimeZonePicker(1);
  ASSERT_EQ(view.presentedClockTimeZoneIndex(), 1);
  auto* picker = view.timeZonePicker();
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->selectedIdentifier(), QStringLiteral("Asia/Tokyo"));
  EXPECT_TRUE(picker->searchQuery().isEmpty());
  // Stands for choosing a row. The picker only reports the identifier, and the view puts it in
  // entry 1 and closes, so the first clock must stay on London.
  picker->activate(QStringLiteral("Australia/Sydney"));
  settle();
  EXPECT_EQ(model().clockTimeZoneIdentifiers(),
            (QStringList{QStringLiteral("Europe/London"), QStringLiteral("Australia/Sydney")}));
  EXPECT_FALSE(view.presentedClockTimeZoneIndex().has_value());
  EXPECT_EQ(view.timeZonePicker(), nullptr);

  // Opened again so that the editor has a picker to close. Both the remembered index and the
  // picker itself must be gone afterwards.
  view.presentTimeZonePicker(0);
  ASSERT_NE(view.timeZonePicker(), nullptr);
  view.presentClockEditor();
  settle();
  EXPECT_TRUE(view.showsClockEditor());
  EXPECT_FALSE(view.presentedClockTimeZoneIndex().has_value());
  EXPECT_EQ(view.timeZonePicker(), nullptr);
  ASSERT_NE(view.clockEditor(), nullptr);
  EXPECT_EQ(view.clockEditor()->size(), QSize(420, 540));
  EXPECT_NE(view.clockEditor()->findChild<Orvanta::ClockSettingsControls*>(), nullptr);
  // Its title is the headline: the body text at semibold.
  QLabel* title = nullptr;
  for (auto* label : view.clockEditor()->findChildren<QLabel*>())
    if (label->text() == u"Edit clocks") title = label;
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->font().weight(), QFont::DemiBold);
  // Compared with the editor's own font instead of a fixed number, so the check holds at whatever
  // size the body text has.
  EXPECT_EQ(title->font().pointSizeF(), view.clockEditor()->font().pointSizeF());
  view.dismissClockEditor();
  settle();
  EXPECT_FALSE(view.showsClockEditor());
}

// What assistive technology finds over each clock: a button named for its
// zone whose press opens that clock's picker, in every layout.
TEST_F(ClockModule, EachClockReadsAsAButtonWhosePressOpensItsPicker) {
  struct Case {
    DesktopClockStyle style;
    QStringList zones;
  };
  // One case for each arrangement: a single digital clock, a digital list and analog dials. Each
  // case builds a new view after the style and zones are set.
  const Case cases[] = {
      {DesktopClockStyle::digital, {QStringLiteral("America/New_York")}},
      {DesktopClockStyle::digital, {QStringLiteral("Europe/London"), QStringLiteral("Asia/Tokyo")}},
      {DesktopClockStyle::analog,
       {QStringLiteral("Europe/London"), QStringLiteral("America/Argentina/Buenos_Aires"), QStringLiteral("Asia/Tokyo")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zones.join(u',').toStdString());
    model().setClockStyle(c.style);
    showZones(c.zones);
    DesktopClockModule view(model());
    // The click areas are matched to the zones by position, so they have to be created in the
    // order of the clocks.
    const auto areas = view.findChildren<Orvanta::DesktopClickArea*>();
    ASSERT_EQ(areas.size(), c.zones.size());
    for (int index = 0; index < areas.size(); ++index) {
      QAccessibleInterface* read = QAccessible::queryAccessibleInterface(areas[index]);
      ASSERT_NE(read, nullptr);
      EXPECT_EQ(read->role(), QAccessible::Button);
      const QString city = Orvanta::DesktopClockTimeZones::cityName(c.zones[index]);
      EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Change the %1 time zone").arg(city));
      QAccessibleActionInterface* actions = read->actionInterface();
      ASSERT_NE(actions, nullptr);
      EXPECT_EQ(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
      // Presses through the accessibility interface, with no mouse event involved. The picker of
      // the previous clock is still open from the second area on, so this also checks that a press
      // moves the picker to the new clock.
      actions->doAction(QAccessibleActionInterface::pressAction());
      settle();
      EXPECT_EQ(view.presentedClockTimeZoneIndex(), index);
      ASSERT_NE(view.timeZonePicker(), nullptr);
      EXPECT_EQ(view.timeZonePicker()->selectedIdentifier(), c.zones[index]);
    }
  }
}

// The pencil is as large as the control row's text, stays in its 18-point
// frame, and keeps the row's ink under the pointer, switched while shown.
TEST_F(ClockModule, ThePencilFollowsTheRowsTextAndKeepsItsInkUnderThePointer) {
  showZones({QStringLiteral("Europe/London"), QStringLiteral("Asia/Tokyo")});
  DesktopClockModule view(model());
  view.show();
  // One view goes through four looks, two appearances by two text sizes, so each change must reach
  // a button that is already shown.
  for (const bool dark : {true, false}) {
    for (const auto size : {Orvanta::AppFontSize::small, Orvanta::AppFontSize::extraLarge}) {
      SCOPED_TRACE(std::string(dark ? "dark " : "light ") + std::to_string(int(size)));
      model().setUsesDarkDesktopAppearance(dark);
      model().setAppFontSize(size);
      settle();
      auto* pencil = view.findChild<Orvanta::DesktopPaintedButton*>(QStringLiteral("editClocksButton"));
      ASSERT_NE(pencil, nullptr);
      EXPECT_EQ(pencil->accessibleName(), QStringLiteral("Edit clocks"));
      EXPECT_EQ(pencil->size(), QSize(18, 18));
      // The expected side comes from the row's font, 8 points semibold at the chosen size. Only
      // the symbol grows with it; the button around it stays 18 by 18.
      const int side = Orvanta::textSymbolSide(Orvanta::appScaledFont(8, QFont::DemiBold, size));
      EXPECT_EQ(pencil->iconSize(), QSize(side, side));
      const auto drawn = [&] {
        QImage image(pencil->size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        // DrawChildren alone leaves out the window background, so the image holds just what the
        // button paints and its transparency can be measured.
        pencil->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
      };
      const QImage resting = drawn();
      // The strongest pixel of the pencil is the row's ink at 0.54.
      QColor strongest(Qt::transparent);
      // Edge pixels are blended and fainter than the ink. The pixel with the highest alpha is the
      // closest to the plain colour, so that one is compared.
      for (int y = 0; y < resting.height(); ++y) {
        for (int x = 0; x < resting.width(); ++x) {
          if (resting.pixelColor(x, y).alpha() > strongest.alpha()) strongest = resting.pixelColor(x, y);
        }
      }
      const QColor ink = Orvanta::DesktopDashboardPalette::forDarkAppearance(dark).ink;
      EXPECT_NEAR(strongest.alphaF(), 0.54, 0.03);
      EXPECT_NEAR(strongest.redF(), ink.redF(), 0.02);
      OrvantaTest::pointerEnters(*pencil);
      // The image must match pixel for pixel, so neither a stronger ink nor a ground may appear
      // under the pointer.
      EXPECT_EQ(drawn(), resting);
      // Puts the button back at rest. Otherwise the next round would take its resting picture
      // while hovered.
      OrvantaTest::pointerLeaves(*pencil);
    }
  }
}

// The converter's symbol and CONVERT grow with the row's text; CONVERT
// stands on a capsule padded 6 by 2 whose ends stay round at every size.
TEST_F(ClockModule, TheConverterGroupFollowsTheTextSizeOnACapsule) {
  showZones({QStringLiteral("Europe/London"), QStringLiteral("Asia/Tokyo")});
  model().setShowsTimeZoneConverter(true);
  DesktopClockModule view(model());
  view.show();
  for (const auto size : {Orvanta::AppFontSize::small, Orvanta::AppFontSize::extraLarge}) {
    SCOPED_TRACE(int(size));
    model().setAppFontSize(size);
    settle();
    auto* symbol = view.findChild<QLabel*>(QStringLiteral("clockConverterSymbol"));
    ASSERT_NE(symbol, nullptr);
    const int side = Orvanta::scaledSymbolSide(8, Orvanta::scale(size));
    // The size is taken in device-independent units, so the check also holds on a screen with a
    // higher pixel ratio.
    EXPECT_EQ(symbol->pixmap().deviceIndependentSize().toSize(), QSize(side, side));
    auto* toggle = view.findChild<QAbstractButton*>(QStringLiteral("clockConverterToggle"));
    ASSERT_NE(toggle, nullptr);
    const QFontMetrics text(Orvanta::appScaledFont(7, QFont::Bold, size, 0.35));
    // The capsule's padding counts twice in each direction: 6 on the left and right makes 12, 2
    // above and below makes 4.
    EXPECT_EQ(toggle->size(), text.size(0, QStringLiteral("CONVERT")) + QSize(12, 4));
    QImage drawn(toggle->size(), QImage::Format_ARGB32);
    drawn.fill(Qt::transparent);
    toggle->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    const int middle = drawn.height() / 2;
    // The three samples outline the shape: opposite corners must be empty, while the left end at
    // half height must be painted. A rectangle fails the first two, and a toggle without a ground
    // fails the last.
    EXPECT_EQ(qAlpha(drawn.pixel(0, 0)), 0) << "a square corner";
    EXPECT_EQ(qAlpha(drawn.pixel(drawn.width() - 1, drawn.height() - 1)), 0) << "a square corner";
    EXPECT_GT(qAlpha(drawn.pixel(1, middle)), 0) << "no ground at the capsule's end";
  }
}

// An open picker switched to the other appearance and text size keeps its
// query and takes the new look in place; when its clock goes from the list,
// it closes.
TEST_F(ClockModule, AnOpenPickerTakesANewLookInPlaceAndClosesWhenItsClockGoes) {
  showZones({QStringLiteral("Europe/London"), QStringLiteral("Asia/Tokyo"), QStringLiteral("Australia/Sydney")});
  model().setUsesDarkDesktopAppearance(false);
  DesktopClockModule view(model());
  view.show();
  view.presentTimeZonePicker(2);
  // Shows whether the picker is the same object after the restyling, and later whether it was
  // really deleted and not just hidden.
  QPointer<Orvanta::DesktopClockTimeZonePicker> picker = view.timeZonePicker();
  ASSERT_TRUE(picker);
  picker->setSearchQuery(QStringLiteral("syd"));
  model().setUsesDarkDesktopAppearance(true);
  model().setAppFontSize(Orvanta::AppFontSize::extraLarge);
  settle();
  ASSERT_EQ(view.timeZonePicker(), picker.data());
  EXPECT_EQ(picker->searchQuery(), QStringLiteral("syd"));
  const auto& dark = Orvanta::DesktopDashboardPalette::darkWallpaper();
  // The reference is a second picker built directly with the new appearance and size. The restyled
  // one must match it, so this test needs no fixed fonts or colours of its own.
  Orvanta::DesktopClockTimeZonePicker fresh(QStringLiteral("Australia/Sydney"), [](const QString&) {}, dark,
                                            Orvanta::AppFontSize::extraLarge);
  fresh.setSearchQuery(QStringLiteral("syd"));
  // Describes each label by its text, font and ink, plus one sampled pixel where it shows a
  // symbol. A single label left in the old look makes the two lists differ.
  const auto labels = [](QWidget& in) {
    QStringList looks;
    for (auto* label : in.findChildren<QLabel*>()) {
      looks << label->text() + u' ' + label->font().toString() + u' ' +
                   label->palette().color(QPalette::WindowText).name(QColor::HexArgb);
      if (!label->pixmap().isNull()) looks << label->pixmap().toImage().pixelColor(6, 6).name(QColor::HexArgb);
    }
    return looks;
  };
  EXPECT_EQ(labels(*picker), labels(fresh));
  auto* field = picker->findChild<QLineEdit*>(QStringLiteral("timeZoneSearch"));
  EXPECT_EQ(field->font(), fresh.findChild<QLineEdit*>()->font());
  EXPECT_EQ(field->accessibleName(), QStringLiteral("Search city or time zone"));
  // Both pickers hold the same query, so their first rows show the same zone and the heights can
  // be compared. The query must leave at least one row.
  const auto rowHeight = [](QWidget& in) {
    auto* list = in.findChild<QListWidget*>(QStringLiteral("timeZoneList"));
    return list->visualItemRect(list->item(0)).height();
  };
  EXPECT_EQ(rowHeight(*picker), rowHeight(fresh));

  // The open picker belongs to entry 2, the last clock. With that entry gone it would have nothing
  // to write to, so the picker and the remembered index must both go.
  model().removeClockTimeZone(2);
  settle();
  EXPECT_EQ(view.timeZonePicker(), nullptr);
  EXPECT_FALSE(picker);
  EXPECT_FALSE(view.presentedClockTimeZoneIndex().has_value());
}

// Uses a picker on its own, with no view or model behind it. It hands the chosen identifier to its
// callback and does nothing else: it neither closes nor clears its query, which is left to its
// owner.
TEST_F(ClockModule, ThePickerFiltersMarksAndOnlyReports) {
  QStringList reported;
  Orvanta::DesktopClockTimeZonePicker picker(
      QStringLiteral("America/New_York"), [&](const QString& id) { reported.append(id); },
      Orvanta::DesktopDashboardPalette::darkWallpaper(), Orvanta::AppFontSize::standard);
  EXPECT_EQ(picker.shownIdentifiers(), Orvanta::DesktopClockTimeZones::sortedIdentifiers());
  EXPECT_FALSE(picker.showsClearButton());
  // The words stand in the reverse of the city's order, so the query can match only if its words
  // are looked for separately and not as one phrase.
  picker.setSearchQuery(QStringLiteral("york new"));
  EXPECT_TRUE(picker.shownIdentifiers().contains(QStringLiteral("America/New_York")));
  EXPECT_TRUE(picker.showsClearButton());
  picker.activate(QStringLiteral("America/New_York"));
  EXPECT_EQ(reported, QStringList{QStringLiteral("America/New_York")});
  EXPECT_EQ(picker.searchQuery(), QStringLiteral("york new"));
  picker.setSearchQuery(QStringLiteral("no such place at all"));
  EXPECT_TRUE(picker.showsNoResults());
  EXPECT_TRUE(picker.shownIdentifiers().isEmpty());
  // Clears the field itself, as typing would, and not through setSearchQuery(). The message and
  // the clear button must follow either way.
  picker.findChild<QLineEdit*>()->clear();
  EXPECT_FALSE(picker.showsNoResults());
  EXPECT_FALSE(picker.showsClearButton());
}

// The font menu names each design as the clock does, one name per design.
TEST_F(ClockModule, TheFontMenuListsTheDesignsTitles) {
  Orvanta::ClockSettingsControls controls(model());
  auto* fonts = controls.findChild<QComboBox*>(QStringLiteral("clockFontDesign"));
  ASSERT_NE(fonts, nullptr);
  QStringList shown;
  for (int index = 0; index < fonts->count(); ++index) shown.append(fonts->itemText(index));
  // The comparison includes the order, so a design that is added, renamed or moved in the menu has
  // to be changed here as well.
  EXPECT_EQ(shown, (QStringList{"SF Pro", "SF Rounded", "SF Mono", "New York", "Avenir Next", "Futura",
                                "Helvetica Neue", "Gill Sans", "Baskerville", "Didot"}));
  EXPECT_EQ(Orvanta::title(Orvanta::DesktopClockFontDesign::monospaced), QStringLiteral("SF Mono"));
}

// The default clock shows the system's zone: its row is there and marked;
// after a change only the new row says "Selected".
TEST_F(ClockModule, ThePickerMarksTheSelectedRowAloneAndItsClearButtonWarnsOnHover) {
  // The zone is that of the machine running the test, so the picker's list has to contain whatever
  // identifier the system reports.
  const QString system = QString::fromUtf8(QTimeZone::systemTimeZoneId());
  Orvanta::DesktopClockTimeZonePicker picker(system, [](const QString&) {},
                                             Orvanta::DesktopDashboardPalette::darkWallpaper(),
                                             Orvanta::AppFontSize::standard);
  auto* list = picker.findChild<QListWidget*>(QStringLiteral("timeZoneList"));
  ASSERT_NE(list, nullptr);
  // What assistive technology reads: each row's value, never its description.
  const auto said = [&] {
    QStringList selected;
    QAccessibleInterface* rows = QAccessible::queryAccessibleInterface(list);
    EXPECT_EQ(rows->childCount(), list->count());
    for (int row = 0; row < rows->childCount(); ++row) {
      QAccessibleInterface* read = rows->child(row);
      EXPECT_EQ(read->text(QAccessible::Name), list->item(row)->text());
      EXPECT_TRUE(read->text(QAccessible::Description).isEmpty());
      const QString value = read->text(QAccessible::Value);
      if (value == QStringLiteral("Selected")) selected.append(list->item(row)->data(Qt::UserRole).toString());
      else EXPECT_TRUE(value.isEmpty());
    }
    return selected;
  };
  EXPECT_EQ(said(), QStringList{system});
  // Changes the selection of a picker that is already filled: the old row must lose its mark as
  // the new one gains it.
  picker.setSelectedIdentifier(QStringLiteral("Asia/Tokyo"));
  EXPECT_EQ(said(), QStringList{QStringLiteral("Asia/Tokyo")});

  picker.setSearchQuery(QStringLiteral("tok"));
  auto* clear = picker.findChild<Orvanta::DesktopIconButton*>(QStringLiteral("clearTimeZoneSearch"));
  ASSERT_NE(clear, nullptr);
  // The button is only shown for a query, hence the search above. Its tints are read directly, so
  // no pointer has to be moved.
  EXPECT_EQ(clear->tints().hovered, QColor(255, 59, 48));
  EXPECT_NEAR(clear->tints().resting.alphaF(), 0.4, 0.01);
  clear->click();
  EXPECT_TRUE(picker.searchQuery().isEmpty());
}

// A zone row is 36 points tall at every text size (its two lines fit in
// that), 2 apart. Under the pointer its inks turn full, the identifier's
// with the title's, and no ground comes under it; the selected row's check
// mark is drawn at the 9-point text's size.
TEST_F(ClockModule, AZoneRowKeepsItsHeightAndTurnsToFullInkUnderThePointerOnNoGround) {
  for (const auto size : {Orvanta::AppFontSize::small, Orvanta::AppFontSize::standard, Orvanta::AppFontSize::large,
                          Orvanta::AppFontSize::extraLarge}) {
    SCOPED_TRACE(int(size));
    Orvanta::DesktopClockTimeZonePicker picker(QStringLiteral("Asia/Tokyo"), [](const QString&) {},
                                               Orvanta::DesktopDashboardPalette::darkWallpaper(), size);
    auto* list = picker.findChild<QListWidget*>(QStringLiteral("timeZoneList"));
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->count(), 0);
    // Paints one row through the list's delegate onto a transparent image. The state is passed in,
    // so hovering needs no pointer, and whatever the delegate paints as a ground shows up as
    // alpha.
    const auto paintRow = [&](const QModelIndex& index, QStyle::State state) {
      QStyleOptionViewItem option;
      option.initFrom(list);
      option.rect = QRect(QPoint(0, 0), list->itemDelegate()->sizeHint(option, index));
      option.state = state;
      QImage image(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::transparent);
      QPainter painter(&image);
      list->itemDelegate()->paint(&painter, option, index);
      return image;
    };
    const QModelIndex first = list->model()->index(0, 0);
    // The 36 points of the row plus the gap of 2 that belongs to its size hint.
    EXPECT_EQ(paintRow(first, QStyle::State_Enabled).height(), 38);
    // The height is checked at each size, the inks and the check mark at the standard size only,
    // because the pixel areas below are chosen for it.
    if (size != Orvanta::AppFontSize::standard) continue;

    // The strongest ink of the row's lower part, where the identifier lies.
    const auto identifierInk = [&](const QImage& image) {
      int strongest = 0;
      for (int y = image.height() * 5 / 8; y < image.height() - 1; ++y) {
        for (int x = 8; x < image.width() / 2; ++x) strongest = std::max(strongest, qAlpha(image.pixel(x, y)));
      }
      return strongest;
    };
    const QImage resting = paintRow(first, QStyle::State_Enabled);
    const QImage hovered = paintRow(first, QStyle::State_Enabled | QStyle::State_MouseOver);
    // Out of 255, 130 is about half strength and 200 is over three quarters. The gap between the
    // limits leaves room for differences in how text is smoothed.
    EXPECT_LT(identifierInk(resting), 130);
    EXPECT_GT(identifierInk(hovered), 200);
    EXPECT_EQ(qAlpha(hovered.pixel(hovered.width() - 3, hovered.height() / 2)), 0) << "a ground under the pointer";

    // The check mark, measured against the symbol drawn at its size.
    const auto inkBounds = [](const QImage& image, const QRect& within) {
      QRect bounds;
      for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
          if (qAlpha(image.pixel(x, y)) > 128) bounds |= QRect(x, y, 1, 1);
      return bounds;
    };
    // indexOf() gives -1 for a zone that is not listed, so the row is checked before it is used as
    // an index.
    const int row = static_cast<int>(picker.shownIdentifiers().indexOf(QStringLiteral("Asia/Tokyo")));
    ASSERT_GE(row, 0);
    const QImage selected = paintRow(list->model()->index(row, 0), QStyle::State_Enabled);
    // Only the last 30 columns are searched, which keeps the title and the identifier out of the
    // mark's bounds.
    const QRect mark = inkBounds(selected, QRect(selected.width() - 30, 0, 30, selected.height()));
    const int side = Orvanta::scaledSymbolSide(9, 1.0);
    QImage reference(side, side, QImage::Format_ARGB32_Premultiplied);
    reference.fill(Qt::transparent);
    QPainter painter(&reference);
    Orvanta::drawSymbol(painter, QStringLiteral("checkmark"), QRectF(0, 0, side, side), Qt::white, QFont::DemiBold);
    // The painter has to finish before the image it draws on is read.
    painter.end();
    const QRect expected = inkBounds(reference, reference.rect());
    // Sizes are compared and not positions. One pixel of slack allows for a mark that falls
    // between whole pixels in the row.
    EXPECT_NEAR(mark.width(), expected.width(), 1);
    EXPECT_NEAR(mark.height(), expected.height(), 1);
  }
}

// Keeps one set of controls alive while the style and the number of clocks change, so the rows
// must follow the model. It goes from one clock, the least, to four, the most.
TEST_F(ClockModule, TheSettingsRowsFollowTheStyleAndTheNumberOfClocks) {
  showZones({QStringLiteral("Asia/Tokyo")});
  Orvanta::ClockSettingsControls controls(model());
  const QStringList digitalRows{QStringLiteral("Style"),      QStringLiteral("Font"),
                                QStringLiteral("Font weight"), QStringLiteral("Time format"),
                                QStringLiteral("Time zones"), QStringLiteral("Clock 1"),
                                QStringLiteral("Add Time Zone"), QStringLiteral("Show time zone converter")};
  EXPECT_EQ(controls.rowLabels(), digitalRows);
  EXPECT_EQ(controls.findChild<QLabel*>(QStringLiteral("clockZoneCount"))->text(), QStringLiteral("1 of 4"));
  // With one clock there is nothing to convert to, so the converter's box is disabled. The clock
  // has no remove button either, which keeps the list from becoming empty.
  EXPECT_FALSE(controls.findChild<QCheckBox*>()->isEnabled());
  EXPECT_EQ(controls.findChild<QAbstractButton*>(QStringLiteral("removeClockZone")), nullptr);

  model().setClockStyle(DesktopClockStyle::analog);
  settle();
  QStringList analogRows = digitalRows;
  // The analog style adds a single row right after "Style"; the others keep their order. The time
  // format keeps its row too but is disabled, since a dial has no 12 or 24 hour text.
  analogRows.insert(1, QStringLiteral("Clock face"));
  EXPECT_EQ(controls.rowLabels(), analogRows);
  EXPECT_FALSE(controls.findChild<QWidget*>(QStringLiteral("clockFormat"))->isEnabled());

  controls.findChild<QPushButton*>(QStringLiteral("addClockZone"))->click();
  settle();
  ASSERT_EQ(model().clockTimeZoneIdentifiers().size(), 2);
  EXPECT_EQ(controls.findChild<QLabel*>(QStringLiteral("clockZoneCount"))->text(), QStringLiteral("2 of 4"));
  EXPECT_TRUE(controls.findChild<QCheckBox*>()->isEnabled());
  EXPECT_EQ(controls.findChildren<QAbstractButton*>(QStringLiteral("removeClockZone")).size(), 2);

  // Choosing a zone in the second row changes that entry only.
  auto pickers = controls.findChildren<QComboBox*>(QStringLiteral("clockZone"));
  ASSERT_EQ(pickers.size(), 2);
  const int sydney = pickers[1]->findData(QStringLiteral("Australia/Sydney"));
  ASSERT_GE(sydney, 0);
  pickers[1]->setCurrentIndex(sydney);
  // QComboBox emits activated() for a choice by the user and not for setCurrentIndex(), so the
  // test emits the signal itself to stand for that choice.
  Q_EMIT pickers[1]->activated(sydney);
  settle();
  EXPECT_EQ(model().clockTimeZoneIdentifiers(), (QStringList{QStringLiteral("Asia/Tokyo"), QStringLiteral("Australia/Sydney")}));

  while (model().clockTimeZoneIdentifiers().size() < 4) model().addClockTimeZone();
  settle();
  // At four clocks the button is disabled, so the limit shows before a click and not after one.
  EXPECT_FALSE(controls.findChild<QPushButton*>(QStringLiteral("addClockZone"))->isEnabled());
  EXPECT_EQ(controls.findChild<QLabel*>(QStringLiteral("clockZoneCount"))->text(), QStringLiteral("4 of 4"));
}

// The zone rows' remove buttons draw their symbol alone, the same under the
// pointer; theirs and Add Time Zone's symbols take their text's size.
TEST_F(ClockModule, TheZoneButtonsSymbolsFollowTheirTextOnNoPanel) {
  showZones({QStringLiteral("Asia/Tokyo"), QStringLiteral("Europe/London")});
  Orvanta::ClockSettingsControls controls(model());
  controls.resize(400, 600);
  controls.show();
  // The font is changed on the parent while the controls are shown. The buttons inherit it, and
  // their symbols have to be sized anew from 22 pixels.
  QFont larger = controls.font();
  larger.setPixelSize(22);
  controls.setFont(larger);
  settle();
  auto* add = controls.findChild<QPushButton*>(QStringLiteral("addClockZone"));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->iconSize(), QSize(22, 22));
  const auto removes = controls.findChildren<QAbstractButton*>(QStringLiteral("removeClockZone"));
  ASSERT_EQ(removes.size(), 2);
  for (auto* remove : removes) {
    EXPECT_EQ(remove->iconSize(), QSize(22, 22));
    EXPECT_EQ(remove->toolTip(), QStringLiteral("Remove time zone"));
    EXPECT_EQ(remove->accessibleName(), QStringLiteral("Remove time zone"));
    const QImage resting = remove->grab().toImage();
    OrvantaTest::pointerEnters(*remove);
    // Styles also read this attribute to decide whether a widget is hovered. It is set by hand so
    // that the picture is taken in the full hover state, and cleared again below.
    remove->setAttribute(Qt::WA_UnderMouse, true);
    EXPECT_EQ(remove->grab().toImage(), resting);
    remove->setAttribute(Qt::WA_UnderMouse, false);
    OrvantaTest::pointerLeaves(*remove);
  }
}

TEST_F(ClockModule, RendersEachLayoutInItsCard) {
  // The card gets its content through the installed views, so this has to come before the first
  // card. The lambda below checks that a card really holds the clock.
  Orvanta::installSystemModuleViews();
  model().setUsesDarkDesktopAppearance(true);
  setNow(QDateTime(QDate(2025, 3, 10), QTime(9, 41, 30), QTimeZone("Europe/London")));
  // Puts a card on a plain coloured ground, lets it settle and keeps a picture of it. Everything
  // is built anew for each picture, so only the model's state carries over from one to the next.
  const auto render = [&](const char* name) {
    QWidget wallpaper;
    wallpaper.setAutoFillBackground(true);
    QPalette backdrop = wallpaper.palette();
    backdrop.setColor(QPalette::Window, QColor(0x2b, 0x3a, 0x4a));
    wallpaper.setPalette(backdrop);
    auto* layout = new QVBoxLayout(&wallpaper);
    layout->setContentsMargins(14, 14, 14, 14);
    auto* card = new Orvanta::ModuleCard(model(), Orvanta::DesktopModule::clock, &wallpaper);
    layout->addWidget(card);
    wallpaper.resize(340, 10);
    // adjustSize() finds the height the card needs but may change the width too, so the width of
    // 340 is set again afterwards. The 10 given first is only a starting height.
    wallpaper.adjustSize();
    wallpaper.resize(340, wallpaper.height());
    wallpaper.show();
    settle();
    EXPECT_NE(card->findChild<DesktopClockModule*>(), nullptr);
    keepScreenshot(wallpaper, name);
  };
  showZones({QStringLiteral("Europe/London")});
  render("clock-module-single.png");
  showZones({QStringLiteral("Europe/London"), QStringLiteral("America/New_York"), QStringLiteral("Asia/Tokyo")});
  model().setShowsTimeZoneConverter(true);
  model().toggleTimeZoneConverter();
  // The session anchors at 09:30 in London, so two hours back shows 07:30 there.
  model().setTimeZoneConverterOffsetMinutes(-120);
  render("clock-module-world.png");
  model().setClockStyle(DesktopClockStyle::analog);
  model().setAnalogClockFace(Orvanta::DesktopAnalogClockFace::bauhaus);
  showZones({QStringLiteral("Europe/London"), QStringLiteral("Asia/Tokyo")});
  render("clock-module-analog.png");
}

// Draws each declared face in two sizes, with a column for each face, the large dial above and the
// small one below. A face added to the enumeration joins the sheet by itself.
TEST_F(ClockModule, DrawsEveryFaceLargeAndSmall) {
  QWidget sheet;
  sheet.setAutoFillBackground(true);
  QPalette backdrop = sheet.palette();
  backdrop.setColor(QPalette::Window, QColor(0x2b, 0x3a, 0x4a));
  sheet.setPalette(backdrop);
  auto* grid = new QGridLayout(&sheet);
  // A fixed instant with the hour, minute and second hands well apart, so the three can be told
  // from each other in the picture.
  const QDateTime instant(QDate(2025, 3, 10), QTime(10, 8, 37), QTimeZone("Europe/London"));
  int column = 0;
  for (auto face : Orvanta::declaredCases<Orvanta::DesktopAnalogClockFace>()) {
    for (int side : {120, 44}) {
      auto* dial = new Orvanta::AnalogClockView(&sheet);
      dial->setFixedSize(side, side);
      dial->setFace(face);
      dial->setTimeZone(QTimeZone("Europe/London"));
      dial->setDate(instant);
      grid->addWidget(dial, side == 120 ? 0 : 1, column, Qt::AlignCenter);
    }
    ++column;
  }
  sheet.show();
  settle();
  const QImage picture = sheet.grab().toImage();
  // Every dial drew something of its own over the backdrop.
  for (auto* dial : sheet.findChildren<Orvanta::AnalogClockView*>()) {
    const QImage own = dial->grab().toImage();
    // The centre is sampled because the hands meet there. A dial that paints nothing leaves the
    // backdrop's colour, and the failure message then gives the number of its face.
    EXPECT_NE(own.pixelColor(own.width() / 2, own.height() / 2), QColor(0x2b, 0x3a, 0x4a)) << int(dial->face());
  }
  // The name is checked on one dial only; they share the same zone.
  EXPECT_EQ(sheet.findChild<Orvanta::AnalogClockView*>()->accessibleName(),
            QStringLiteral("Analog clock for Europe/London"));
  keepScreenshot(sheet, "analog-clock-faces.png");
}

}  // namespace
