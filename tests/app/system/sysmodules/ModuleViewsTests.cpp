// The temperature, system metrics and note modules as the desktop draws
// them, driven through the model; one screenshot of each is kept.
#include <QAccessible>
#include <algorithm>
#include <QApplication>
#include <QCheckBox>
#include <QHash>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "app/model/DesktopContentMetrics.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/text/UtilityModuleStyle.h"
#include "app/kit/cards/ModulePresentationControls.h"
#include "app/kit/controls/AccessibilityHidden.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/kit/module-views/DesktopModuleTitle.h"
#include "app/system/DesktopNoteContent.h"
#include "app/system/DesktopThermalPressureRow.h"
#include "app/system/DisplaySleepNotice.h"
#include "app/system/KeepAwakeSessionSection.h"
#include "app/system/ProcessThermalState.h"
#include "app/system/SystemMetricsModuleView.h"
#include "app/system/TemperatureModuleView.h"
#include "app/support/UtilityModuleFixture.h"
#include "app/system/sysmodules/ModuleRendering.h"

namespace {

using KestrelwoodCore::Date;
using KestrelwoodCore::TemperatureSample;
using Orvanta::DesktopModule;

// The frozen clock's instant.
Date frozenNow(double offset = 0) { return KestrelwoodCore::dateFromUnixSeconds(1'750'000'000 + offset); }

// The offset is in seconds from the frozen clock, so sampleAt(-600, std::nullopt) is a sample from
// ten minutes ago without a battery reading.
TemperatureSample sampleAt(double offset, std::optional<double> battery) {
  return TemperatureSample::make(KestrelwoodCore::UUID::random(), frozenNow(offset), battery,
                                 KestrelwoodCore::SystemThermalState::nominal, false, false);
}

// Fixes the model's time before each test, so ages such as 30 or 126 seconds come out the same on
// every run. The thermal state's reader is shared by the whole process, so it is cleared both
// before and after a test.
class ModuleViewsTest : public OrvantaTest::UtilityModuleFixture {
 protected:
  void SetUp() override {
    model().setNow(frozenNow());
    Orvanta::ProcessThermalState::shared().setReader({});
  }
  void TearDown() override {
    // The thermal row test installs a reader that refers to one of its local variables. That
    // variable is gone by now, so the reader must not stay for the next test.
    Orvanta::ProcessThermalState::shared().setReader({});
    UtilityModuleFixture::TearDown();
  }
};

TEST_F(ModuleViewsTest, TemperatureShowsThePlaceholderUntilTwoBatteryReadingsFallInTheHour) {
  auto rendered = OrvantaTest::renderCard(model(), DesktopModule::temperature);
  auto* view = rendered.view<Orvanta::TemperatureModuleView>();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->batteryText(), QStringLiteral("\u2014"));
  EXPECT_EQ(view->trendText(), QStringLiteral("Collecting"));
  EXPECT_FALSE(view->showsGraph());
  EXPECT_EQ(view->timeLabelTexts().at(1), QStringLiteral("1 HOUR"));
  EXPECT_EQ(view->cpuText(), QStringLiteral("CPU \u2014"));

  EXPECT_EQ(view->placeholderText(), QStringLiteral("Collecting temperature history\u2026"));
  // In the column's resting ink, as the other texts of the card.
  const QColor ink = Orvanta::DesktopDashboardPalette::forDarkAppearance(model().usesDarkDesktopAppearance()).ink;
  // Gives the text colour of the label showing this text. With no such label it returns an invalid
  // colour, which fails the comparison instead of passing unnoticed.
  const auto labelInk = [&](const QString& text) {
    for (const auto* label : view->findChildren<QLabel*>()) {
      if (label->text() == text) return label->palette().color(QPalette::WindowText);
    }
    return QColor();
  };
  EXPECT_EQ(labelInk(QStringLiteral("Collecting temperature history\u2026")), Orvanta::withOpacity(ink, 0.78));
  // Samples that never carry a battery reading: no sensor, nothing to wait for.
  model().setSamples({sampleAt(-600, std::nullopt), sampleAt(-10, std::nullopt)});
  // The same empty graph now has a different reason: two samples have arrived and neither has a
  // battery value, so the text stops promising a graph and the moving mark is hidden.
  EXPECT_EQ(view->placeholderText(), QStringLiteral("No battery temperature sensor on this computer"));
  EXPECT_TRUE(view->findChild<Orvanta::TemperatureCollectingIndicator*>()->isHidden());

  // The graph covers 3600 seconds. The sample at -4000 falls outside, which leaves one battery
  // reading, and one is not enough to draw a line.
  model().setSamples({sampleAt(-4000, 30), sampleAt(-10, 31.2)});
  EXPECT_FALSE(view->showsGraph());
  EXPECT_EQ(view->placeholderText(), QStringLiteral("Collecting temperature history\u2026"));
  // Of these four samples, -4000 is too old and -600 has no battery value. That leaves -1200 and
  // 0, the two points counted below.
  model().setSamples({sampleAt(-4000, 30), sampleAt(-1200, 31.2), sampleAt(-600, std::nullopt), sampleAt(0, 32.46)});
  model().setLatestSample(model().samples().back());
  // Thirty seconds old, so still a current reading. The figures are shown to one decimal: 48.04
  // becomes 48.0, as the battery's 32.46 becomes 32.5.
  model().setLatestChipTemperatures({frozenNow(-30), 61.3, 48.04});
  model().setTemperatureTrend(KestrelwoodCore::TemperatureTrend::rising);
  EXPECT_TRUE(view->showsGraph());
  EXPECT_EQ(view->batteryText(), QStringLiteral("32.5"));
  EXPECT_EQ(view->trendText(), QStringLiteral("Rising"));
  EXPECT_EQ(view->cpuText(), QStringLiteral("CPU 61.3 \u00B0C"));
  EXPECT_EQ(view->gpuText(), QStringLiteral("GPU 48.0 \u00B0C"));

  // The newest sample sits at the right edge, the others to its left.
  auto* graph = view->findChild<Orvanta::TemperatureGraph*>();
  const auto points = graph->plottedPoints();
  ASSERT_EQ(points.size(), 2u);
  // The sample at offset 0 is as old as the frozen clock itself, so its point belongs at the
  // graph's full width, give or take half a pixel.
  EXPECT_NEAR(points.back().x(), graph->width(), 0.5);
  EXPECT_LT(points.front().x(), points.back().x());
  rendered.settle();
  keepScreenshot(*rendered.backdrop, "module-temperature.png");

  // A reading older than 125 seconds is no reading.
  model().setLatestChipTemperatures({frozenNow(-126), 61.3, 48.0});
  // This reading is 126 seconds old, one past the limit, so the dash replaces a figure that was on
  // show until now.
  EXPECT_EQ(view->cpuText(), QStringLiteral("CPU \u2014"));
}

TEST_F(ModuleViewsTest, SystemMetricsShowsItsRowsAndTheSessionOnlyWhileSwitchedOnOrRunning) {
  auto rendered = OrvantaTest::renderCard(model(), DesktopModule::systemMetrics);
  auto* view = rendered.view<Orvanta::SystemMetricsModuleView>();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->tiles()[0]->valueText(), QStringLiteral("\u2014"));
  EXPECT_EQ(view->tiles()[0]->captionText(), QStringLiteral("reading\u2026"));
  // Asks the tile's accessibility interface anew at each call, so the same lambda serves before
  // and after a reading arrives.
  const auto pressureValue = [&] {
    return QAccessible::queryAccessibleInterface(view->tiles()[0])->text(QAccessible::Value);
  };
  EXPECT_EQ(pressureValue(), QStringLiteral("\u2014"));
  EXPECT_EQ(view->tiles()[2]->barValue(), 0);
  EXPECT_TRUE(view->shownUsageRows().isEmpty());
  EXPECT_FALSE(view->showsSessionSection());

  model().setShowsTessarineCPU(true);
  model().setShowsTessarineMemory(true);
  // The CPU share is a fraction: 0.0053 is shown as 0.53%. The memory is given in bytes, and 300LL
  // << 20 is 300 MiB.
  model().setTessarineResourceUsage({0.0053, 300LL << 20, std::nullopt});
  auto rows = view->shownUsageRows();
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].second, QStringLiteral("0.53%"));
  // Title and figure in the column's resting ink.
  const QColor resting = Orvanta::withOpacity(
      Orvanta::DesktopDashboardPalette::forDarkAppearance(model().usesDarkDesktopAppearance()).ink, 0.78);
  for (const QString& shown : {QStringLiteral("Orvanta CPU"), QStringLiteral("0.53%")}) {
    const auto labels = view->findChildren<QLabel*>();
    const auto label = std::find_if(labels.begin(), labels.end(), [&](const QLabel* each) { return each->text() == shown; });
    // Checked before the iterator is used, as a missing label would otherwise be dereferenced on
    // the next line.
    ASSERT_NE(label, labels.end()) << shown.toStdString();
    EXPECT_EQ((*label)->palette().color(QPalette::WindowText), resting) << shown.toStdString();
  }
  // No metrics reading yet: the memory row has its bytes but no share.
  EXPECT_TRUE(rows[1].second.endsWith(QStringLiteral(" \u00B7 \u2014")));

  // The shares are fractions that the tiles turn into their own units: 0.95 reads 95%, 0.37 reads
  // 37%, and 0.62 sets the bar to 620, since it counts in thousandths.
  model().setSystemMetrics(KestrelwoodCore::SystemMetrics::make(0.37, KestrelwoodCore::SystemMemoryPressure::warning,
                                                                0.95, 0.5, 8ULL << 30, 16ULL << 30, 0.62,
                                                                9'000'000'000ULL, 500'000'000'000ULL));
  EXPECT_EQ(view->tiles()[0]->valueText(), QStringLiteral("95%"));
  EXPECT_EQ(view->tiles()[0]->captionText(), QStringLiteral("Warning"));
  EXPECT_EQ(pressureValue(), QStringLiteral("95%, Warning"));
  // The caption is already part of the accessible value, so an empty description keeps a screen
  // reader from speaking it twice.
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(view->tiles()[0])->text(QAccessible::Description).isEmpty());
  EXPECT_EQ(view->tiles()[1]->valueText(), QStringLiteral("37%"));
  EXPECT_EQ(view->tiles()[2]->barValue(), 620);
  // Alerts are orange, others in the ink.
  EXPECT_GT(view->tiles()[0]->valueColor().red(), 200);
  EXPECT_LT(view->tiles()[0]->valueColor().blue(), 60);
  const QColor ink = Orvanta::DesktopDashboardPalette::forDarkAppearance(model().usesDarkDesktopAppearance()).ink;
  EXPECT_EQ(view->tiles()[1]->valueColor().rgb(), ink.rgb());

  // The session began a minute ago and has no end, so the section shows a running text and leaves
  // the end time empty. The last two flags are what the two tooltips below report: closed-lid mode
  // on, display sleep not allowed.
  KestrelwoodCore::Session session(frozenNow(-60), KestrelwoodCore::Session::Duration::indefinitely(), true, false);
  model().setSession(session);
  EXPECT_TRUE(view->showsSessionSection());
  auto* section = view->findChild<Orvanta::KeepAwakeSessionSection*>();
  EXPECT_EQ(section->statusText(), QStringLiteral("Running indefinitely"));
  EXPECT_TRUE(section->endTimeText().isEmpty());
  EXPECT_EQ(section->closedLidToolTip(), QStringLiteral("Closed-lid mode enabled"));
  EXPECT_EQ(section->displaySleepToolTip(), QStringLiteral("Display sleep not allowed"));
  // The two symbols grow with the detail row's text.
  const auto symbolSide = [&] {
    for (const QLabel* label : section->findChildren<QLabel*>()) {
      if (label->toolTip() == QStringLiteral("Closed-lid mode enabled")) return label->pixmap().deviceIndependentSize().width();
    }
    return 0.0;
  };
  model().setAppFontSize(Orvanta::AppFontSize::small);
  const double small = symbolSide();
  model().setAppFontSize(Orvanta::AppFontSize::extraLarge);
  EXPECT_GT(symbolSide(), small);
  // Back to the standard size, so the screenshot shows the card as it normally looks.
  model().setAppFontSize(Orvanta::AppFontSize::standard);
  rendered.settle();
  keepScreenshot(*rendered.backdrop, "module-system-metrics.png");

  model().setSession(std::nullopt);
  EXPECT_FALSE(view->showsSessionSection());
}

// Counts paint events of `root`'s widgets, by object.
class PaintCounter : public QObject {
 public:
  // The filter sits on the application, so it sees events for child widgets without being
  // installed on each of them. Counting begins here, which is why the tests settle a card before
  // they create a counter.
  explicit PaintCounter(QWidget* root) : root_(root) { qApp->installEventFilter(this); }
  ~PaintCounter() override { qApp->removeEventFilter(this); }
  int total() const { return total_; }
  // A widget that has not been painted is not in the table, and value() then gives 0.
  int of(const QWidget* widget) const { return counts_.value(widget); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The type is checked first because the application's filter also sees objects that are not
    // widgets, for which the cast would be wrong.
    if (event->type() == QEvent::Paint && watched->isWidgetType() &&
        (watched == root_ || root_->isAncestorOf(static_cast<QWidget*>(watched)))) {
      ++total_;
      ++counts_[static_cast<QWidget*>(watched)];
    }
    // False passes the event on, so the widgets still paint while they are being counted.
    return false;
  }

 private:
  QWidget* root_;
  int total_ = 0;
  QHash<const QWidget*, int> counts_;
};

TEST_F(ModuleViewsTest, ReadingsThatShowTheSameRepaintNothingAndTheCollectingMarkMovesWithTheClock) {
  auto metricsCard = OrvantaTest::renderCard(model(), DesktopModule::systemMetrics);
  // Everything but the used bytes is fixed, so two readings made here differ in that one field.
  const auto metrics = [](std::uint64_t usedBytes) {
    return KestrelwoodCore::SystemMetrics::make(0.37, KestrelwoodCore::SystemMemoryPressure::normal, 0.41, 0.5,
                                                usedBytes, 16ULL << 30, 0.62, 9'000'000'000ULL, 500'000'000'000ULL);
  };
  model().setSystemMetrics(metrics(8ULL << 30));
  // Lets the paints caused by showing the card and its first reading finish, so the counter below
  // starts from a quiet card.
  metricsCard.settle();
  {
    // A new reading whose tiles show what they showed.
    PaintCounter painted(metricsCard.card);
    // 4096 bytes more out of 16 GiB is a new reading, but it is far too small a change to alter a
    // rounded figure.
    model().setSystemMetrics(metrics((8ULL << 30) + 4096));
    metricsCard.settle();
    EXPECT_EQ(painted.total(), 0);
  }

  auto temperatureCard = OrvantaTest::renderCard(model(), DesktopModule::temperature);
  temperatureCard.settle();
  auto* mark = temperatureCard.card->findChild<Orvanta::TemperatureCollectingIndicator*>();
  ASSERT_NE(mark, nullptr);
  ASSERT_TRUE(mark->isVisible());
  // This counter stays alive for the rest of the test. The total has to be zero before the tick,
  // so the single paint of the mark found at the end must come from the tick.
  PaintCounter painted(temperatureCard.card);
  // Nothing moves between the clock's ticks ...
  temperatureCard.settle();
  EXPECT_EQ(painted.total(), 0);
  // ... and a tick moves the mark on.
  const int phase = mark->phase();
  model().setNow(frozenNow(1));
  temperatureCard.settle();
  EXPECT_NE(mark->phase(), phase);
  EXPECT_EQ(painted.of(mark), 1);
}

// The trend's symbol, its label and the placeholder's text are system text
// styles that keep their size at every text size, the symbol in the ink of
// the appearance switched to while shown; the time labels read as one
// element.
TEST_F(ModuleViewsTest, TemperatureTextStylesHoldAcrossSwitchesAndTheTimeRowReadsAsOne) {
  auto rendered = OrvantaTest::renderCard(model(), DesktopModule::temperature);
  auto* view = rendered.view<Orvanta::TemperatureModuleView>();
  ASSERT_NE(view, nullptr);
  const auto labelShowing = [&](const QString& text) -> QLabel* {
    for (auto* label : view->findChildren<QLabel*>())
      if (label->text() == text) return label;
    return nullptr;
  };
  // Worked out once, outside the loops, because the expected font must not depend on the size
  // being tried.
  const QFont caption2 = Orvanta::fixedFont(10, QFont::Normal);
  // The same view goes through all four combinations while it is shown, so an ink or a font that
  // was set once at creation and not updated would show up here.
  for (const bool dark : {true, false}) {
    for (const auto size : {Orvanta::AppFontSize::small, Orvanta::AppFontSize::extraLarge}) {
      SCOPED_TRACE(testing::Message() << dark << ' ' << int(size));
      model().setUsesDarkDesktopAppearance(dark);
      model().setAppFontSize(size);
      rendered.settle();
      const QColor ink = Orvanta::DesktopDashboardPalette::forDarkAppearance(dark).ink;
      for (const QString& text : {QStringLiteral("Collecting"), QStringLiteral("Collecting temperature history\u2026")}) {
        QLabel* label = labelShowing(text);
        ASSERT_NE(label, nullptr) << text.toStdString();
        EXPECT_DOUBLE_EQ(label->font().pointSizeF(), caption2.pointSizeF()) << text.toStdString();
        EXPECT_EQ(label->font().weight(), QFont::Normal) << text.toStdString();
      }
      const QLabel* symbol = nullptr;
      // The trend's symbol is recognised as the label that carries a pixmap, as the texts have
      // none.
      for (const auto* label : view->findChildren<QLabel*>())
        if (!label->pixmap().isNull()) symbol = label;
      ASSERT_NE(symbol, nullptr);
      // Draws the symbol again with the expected ink and size and compares the images pixel by
      // pixel. The minus is the mark for a trend that is still being collected.
      const QImage expected =
          Orvanta::symbolIcon(QStringLiteral("minus"), Orvanta::withOpacity(ink, 0.7), 15, QFont::DemiBold)
              .pixmap(15, 15)
              .toImage();
      EXPECT_EQ(symbol->pixmap().toImage(), expected);
    }
  }

  // The row is reached through one of its labels, since it is the parent of them all.
  QWidget* timeRow = labelShowing(QStringLiteral("1 HOUR"))->parentWidget();
  EXPECT_EQ(QAccessible::queryAccessibleInterface(timeRow)->text(QAccessible::Name),
            QStringLiteral("Battery temperature graph: one hour"));
  // The row's own name speaks for its labels. Left visible to a screen reader, they would be read
  // out a second time, one after the other.
  for (const auto* label : timeRow->findChildren<QLabel*>()) EXPECT_TRUE(Orvanta::isHiddenFromAccessibility(*label));
  EXPECT_EQ(labelShowing(view->cpuText())->parentWidget()->toolTip(),
            QStringLiteral("CPU/GPU readings show the hottest available mapped sensor. Use Linux thermal pressure to "
                           "assess heat; exact safe chip limits are not published by the chip makers."));
}

TEST_F(ModuleViewsTest, ThermalRowFollowsTheSystemStateOnlyThroughItsNotice) {
  int raw = 3;
  // The reader returns the local variable, so the test can change the system's state without
  // telling the row about it.
  Orvanta::ProcessThermalState::shared().setReader([&] { return raw; });
  Orvanta::DesktopThermalPressureRow row(Qt::white, Orvanta::AppFontSize::standard);
  row.show();
  // Critical from the first frame.
  EXPECT_EQ(row.stateText(), QStringLiteral("Critical"));
  EXPECT_EQ(row.stateColor(), Orvanta::thermalStateColor(KestrelwoodCore::SystemThermalState::critical, Qt::white));

  raw = 2;
  // The reader would already answer 2, but no notice has been posted, so the row must still show
  // what it read first.
  EXPECT_EQ(row.stateText(), QStringLiteral("Critical"));
  Orvanta::ProcessThermalState::shared().postThermalStateDidChange();
  // Runs the event loop, so the row has taken the notice before its text is read.
  settle();
  EXPECT_EQ(row.stateText(), QStringLiteral("Serious"));

  // 7 is none of the states known here, and the row is expected to fall back to Nominal for it.
  raw = 7;
  Orvanta::ProcessThermalState::shared().postThermalStateDidChange();
  settle();
  EXPECT_EQ(row.stateText(), QStringLiteral("Nominal"));
  QColor faint(Qt::white);
  faint.setAlphaF(0.64);
  EXPECT_EQ(row.stateColor(), faint);
}

TEST_F(ModuleViewsTest, NoteEditsInPlaceAndEveryWayOutKeepsTheText) {
  auto rendered = OrvantaTest::renderCard(model(), DesktopModule::notepad);
  auto* note = rendered.view<Orvanta::DesktopNoteContent>();
  ASSERT_NE(note, nullptr);
  // An empty note shows a prompt in its place, fainter than real text: 0.4 here against 0.72 once
  // something has been written.
  EXPECT_EQ(note->shownText(), QStringLiteral("Click to edit note"));
  EXPECT_DOUBLE_EQ(note->shownTextOpacity(), 0.4);
  EXPECT_GE(note->noteTextAreaHeight(), 34);

  // The text reads as a button whose press edits, and a click on it edits.
  auto* clickArea = note->findChild<QWidget*>(QStringLiteral("noteClickArea"));
  ASSERT_TRUE(clickArea && clickArea->isVisible());
  QAccessibleInterface* access = QAccessible::queryAccessibleInterface(clickArea);
  EXPECT_EQ(access->role(), QAccessible::Button);
  EXPECT_EQ(access->text(QAccessible::Name), QStringLiteral("Click to edit note"));
  ASSERT_NE(access->actionInterface(), nullptr);
  // Presses through the accessibility interface, the way a screen reader would, so this path is
  // tested apart from the mouse click below.
  access->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(note->isEditing());
  EXPECT_FALSE(clickArea->isVisible());
  note->endEditing();
  ASSERT_TRUE(clickArea->isVisible());
  // Clicks two pixels from the bottom right corner, well away from the prompt's letters, to show
  // that the whole area takes the click.
  QTest::mouseClick(clickArea, Qt::LeftButton, {}, QPoint(clickArea->width() - 2, clickArea->height() - 2));
  EXPECT_TRUE(note->isEditing());
  note->endEditing();

  // Begin and end at once: the queued focus request finds editing over.
  note->beginEditing();
  note->endEditing();
  // Runs the focus request that beginEditing queued, which must then leave the closed editor
  // alone.
  settle();
  EXPECT_FALSE(note->isEditing());
  EXPECT_FALSE(note->editorIsFocused());

  // Keyboard focus goes to the active window, so the card's window is activated before anything is
  // typed.
  rendered.backdrop->activateWindow();
  note->beginEditing();
  settle();
  EXPECT_TRUE(note->isEditing());
  EXPECT_EQ(note->headerButtonHelpText(), QStringLiteral("Done"));
  QTest::keyClicks(note->editor(), QStringLiteral("Milk"));
  QTest::keyClick(note->editor(), Qt::Key_Return);
  QTest::keyClicks(note->editor(), QStringLiteral("Eggs"));
  // The model holds the text while the editor is still open, so no way of leaving the editor has
  // to save it.
  EXPECT_EQ(model().desktopNote(), QStringLiteral("Milk\nEggs"));
  // Escape ends the editing but does not undo it: both lines are still there afterwards.
  QTest::keyClick(note->editor(), Qt::Key_Escape);
  EXPECT_FALSE(note->isEditing());
  EXPECT_EQ(note->shownText(), QStringLiteral("Milk\nEggs"));
  EXPECT_DOUBLE_EQ(note->shownTextOpacity(), 0.72);
  rendered.settle();
  keepScreenshot(*rendered.backdrop, "module-note.png");

  // A press outside the note ends editing too.
  note->beginEditing();
  settle();
  // A separate window, placed away from the card, so the press reaches no widget of the note or of
  // its card.
  QWidget elsewhere;
  elsewhere.resize(50, 50);
  elsewhere.move(2000, 2000);
  elsewhere.show();
  QTest::mouseClick(&elsewhere, Qt::LeftButton);
  settle();
  EXPECT_FALSE(note->isEditing());

  // Beyond fifteen lines the area keeps fifteen lines' height and scrolls.
  QStringList lines;
  // Twenty short lines, five more than the area shows, and none long enough to wrap.
  for (int i = 0; i < 20; ++i) lines << QStringLiteral("line %1").arg(i);
  model().setDesktopNote(lines.join(u'\n'));
  EXPECT_TRUE(note->noteNeedsScrolling());
  EXPECT_DOUBLE_EQ(note->noteTextAreaHeight(), Orvanta::desktopNoteLinesHeight(15, 1.0));
  // Only the first fifteen lines show: nothing of the sixteenth peeks out
  // under them.
  rendered.settle();
  auto* reader = note->findChild<QLabel*>();
  ASSERT_NE(reader, nullptr);
  // The height of fifteen lines in the label's own font; the rows of the grabbed picture from here
  // down must be empty.
  const int fifteenLines = 15 * reader->fontMetrics().lineSpacing();
  const QImage shown = reader->grab().toImage();
  const QRgb background = shown.pixel(shown.width() - 1, 0);
  int inkedRowsBelow = 0;
  for (int y = fifteenLines; y < shown.height(); ++y) {
    for (int x = 0; x < shown.width(); ++x) {
      if (shown.pixel(x, y) != background) {
        // Counts a row once and leaves it at its first inked pixel, so the figure in the message
        // is a number of rows.
        ++inkedRowsBelow;
        break;
      }
    }
  }
  EXPECT_EQ(inkedRowsBelow, 0) << shown.height() << " rows, " << fifteenLines << " for fifteen lines";
  // Kept for comparison: the line count stays at fifteen, so a taller area at the larger size can
  // come only from taller lines.
  const double standard = note->noteTextAreaHeight();
  model().setAppFontSize(Orvanta::AppFontSize::extraLarge);
  EXPECT_GT(note->noteTextAreaHeight(), standard);

  // A note of hundreds of thousands of characters: the reader holds only its
  // start, the area its fifteen lines, and editing still has all of it.
  model().setAppFontSize(Orvanta::AppFontSize::standard);
  QString huge;
  // Each paragraph has about 46 characters, which makes roughly 275,000 in total.
  for (int i = 0; i < 6000; ++i) huge += QStringLiteral("paragraph %1 of a pasted log, words to wrap\n").arg(i);
  model().setDesktopNote(huge);
  EXPECT_TRUE(note->noteNeedsScrolling());
  EXPECT_DOUBLE_EQ(note->noteTextAreaHeight(), Orvanta::desktopNoteLinesHeight(15, 1.0));
  EXPECT_LT(note->shownText().size(), 10000);
  // The shortened text must be an exact beginning of the note, so nothing may be added at the cut,
  // not even an ellipsis.
  EXPECT_TRUE(huge.startsWith(note->shownText()));
  note->beginEditing();
  settle();
  // The editor has to receive the full note. If it were filled from the shortened text, the first
  // edit would throw the rest away.
  EXPECT_EQ(note->editor()->toPlainText(), huge);
  // The editor scrolls: its scroll bar stands clear of the Done button.
  rendered.settle();
  QScrollBar* bar = note->editor()->verticalScrollBar();
  ASSERT_TRUE(bar->isVisible());
  QWidget* done = nullptr;
  for (auto* child : rendered.card->findChildren<QWidget*>()) {
    // Hidden buttons may carry the same tooltip, so the visible one is taken.
    if (child->toolTip() == QStringLiteral("Done") && child->isVisible()) done = child;
  }
  ASSERT_NE(done, nullptr);
  // The bar and the button have different parents, so both are placed in global coordinates before
  // they are tested for overlap.
  EXPECT_FALSE(QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size())
                   .intersects(QRect(done->mapToGlobal(QPoint(0, 0)), done->size())));
  note->endEditing();
}

// Tab reaches a card's title-row controls before its content's, as they
// read: the note's pencil comes after the card's own buttons.
TEST_F(ModuleViewsTest, TabReachesACardsTitleRowBeforeItsContent) {
  auto rendered = OrvantaTest::renderCard(model(), DesktopModule::notepad);
  Orvanta::DesktopIconButton* pencil = nullptr;
  for (auto* button : rendered.card->findChildren<Orvanta::DesktopIconButton*>()) {
    // The pencil is one of several icon buttons in the card, and its tooltip tells it apart.
    if (button->toolTip() == QStringLiteral("Edit note")) pencil = button;
  }
  auto* controls = rendered.card->findChild<Orvanta::ModulePresentationControls*>();
  ASSERT_TRUE(pencil && controls);
  // The pencil sits in the card's header row, after the "NOTE" title.
  auto* title = rendered.card->findChild<Orvanta::DesktopModuleTitle*>();
  ASSERT_NE(title, nullptr);
  // Sharing a parent with the title is what places the pencil in the header row; the comparisons
  // that follow check its position to the right of the title and above the text.
  EXPECT_EQ(pencil->parentWidget(), title->parentWidget());
  EXPECT_GT(pencil->mapTo(rendered.card, QPoint(0, 0)).x(), title->mapTo(rendered.card, QPoint(0, 0)).x());
  EXPECT_LT(pencil->mapTo(rendered.card, QPoint(0, 0)).y(), rendered.view<Orvanta::DesktopNoteContent>()->findChild<QLabel*>()->mapTo(rendered.card, QPoint(0, 0)).y());
  QList<QWidget*> stops;
  QWidget* widget = rendered.card;
  // The focus chain is a ring through all widgets of the window, so the walk ends when it comes
  // round to the backdrop. Widgets that Tab would skip are filtered out by their focus policy.
  do {
    widget = widget->nextInFocusChain();
    if (rendered.card->isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus)) stops.append(widget);
  } while (widget != rendered.backdrop.get());
  const auto pencilAt = stops.indexOf(pencil);
  // indexOf gives -1 for a missing widget, and every comparison with that would be meaningless.
  ASSERT_GE(pencilAt, 0);
  // Counts the card's own buttons that were compared. Without it the loop would also pass if it
  // had found none.
  int before = 0;
  for (int index = 0; index < stops.size(); ++index) {
    if (!controls->isAncestorOf(stops[index])) continue;
    EXPECT_LT(index, pencilAt) << stops[index]->accessibleName().toStdString();
    ++before;
  }
  EXPECT_GT(before, 0);
}

TEST_F(ModuleViewsTest, DisplaySleepNoticeAppearsOnlyForChangesThroughItsControl) {
  bool allows = false;
  int opened = 0;
  QCheckBox* toggle = nullptr;
  // The notice wraps the binding given here and hands its own proxy to the function that builds
  // the control. Writes through the proxy are the ones it can notice; the test keeps the bare
  // variable to make changes behind its back.
  Orvanta::DisplaySleepNotice notice(
      {[&] { return allows; }, [&](bool value) { allows = value; }},
      [&](Orvanta::BoolBinding proxy, QWidget* parent) {
        toggle = new QCheckBox(QStringLiteral("Allow display sleep"), parent);
        toggle->setChecked(proxy.get());
        // The proxy is captured by value, because the parameter is gone by the time the box is
        // toggled.
        QObject::connect(toggle, &QCheckBox::toggled, parent, [proxy](bool on) { proxy.set(on); });
        return toggle;
      });
  notice.openSettings = [&] { ++opened; };
  notice.show();
  // A change made elsewhere raises nothing.
  allows = true;
  // The variable was written directly, past the proxy, so the notice has seen nothing.
  EXPECT_FALSE(notice.showingNotice());
  allows = false;

  // Toggling the box writes through the proxy. The value has to arrive in the variable and the
  // notice has to appear, both before this call returns.
  toggle->setChecked(true);
  EXPECT_TRUE(allows);
  ASSERT_TRUE(notice.showingNotice());
  ASSERT_NE(notice.alert(), nullptr);
  EXPECT_EQ(notice.alert()->text(), Orvanta::DisplaySleepNotice::noticeMessage());
  keepScreenshot(*notice.alert(), "display-sleep-notice.png");
  QPushButton* ok = nullptr;
  QPushButton* open = nullptr;
  for (auto* button : notice.alert()->findChildren<QPushButton*>()) {
    if (button->text() == QStringLiteral("OK")) ok = button;
    if (button->text() == QStringLiteral("Open Lock Screen Settings")) open = button;
  }
  ASSERT_NE(ok, nullptr);
  ASSERT_NE(open, nullptr);
  ok->click();
  settle();
  EXPECT_FALSE(notice.showingNotice());
  // The notice only informs: closing it with OK leaves the new value as it is and opens no
  // settings.
  EXPECT_TRUE(allows);
  EXPECT_EQ(opened, 0);

  // Switching back raises the notice as well, so it depends on the change and not on the
  // direction.
  toggle->setChecked(false);
  ASSERT_TRUE(notice.showingNotice());
  for (auto* button : notice.alert()->findChildren<QPushButton*>()) {
    if (button->text() == QStringLiteral("Open Lock Screen Settings")) button->click();
  }
  settle();
  EXPECT_EQ(opened, 1);
  EXPECT_FALSE(notice.showingNotice());
  EXPECT_FALSE(allows);
}

}  // namespace

namespace {

// At every text size the long tile title stays whole on its line, shrunk or
// cut with an ellipsis, never clipped mid-letter.
TEST_F(ModuleViewsTest, TheMemoryPressureTitleFitsItsTileAtEveryTextSize) {
  for (auto size : {Orvanta::AppFontSize::standard, Orvanta::AppFontSize::extraLarge}) {
    model().setAppFontSize(size);
    // A new card for each size, made after the size is set, so the title is fitted from the start
    // and not by a later switch.
    auto rendered = OrvantaTest::renderCard(model(), DesktopModule::systemMetrics);
    rendered.settle();
    auto* tile = rendered.view<Orvanta::SystemMetricsModuleView>()->tiles()[0];
    // The font and text as they are drawn, after any shrinking or cutting. Measuring the full
    // title in its normal font would say nothing about what fits.
    const auto [font, text] = tile->shownTitle();
    ASSERT_TRUE(text.startsWith(QStringLiteral("MEMORY"))) << text.toStdString();
    // Measured with the font that was actually used; a wider result would mean letters cut off at
    // the tile's edge.
    EXPECT_LE(QFontMetricsF(font).horizontalAdvance(text), tile->width()) << text.toStdString();
    // Whole at the standard size; past its smallest size at the largest, cut with an ellipsis.
    EXPECT_EQ(text.endsWith(QChar(0x2026)), size == Orvanta::AppFontSize::extraLarge);
  }
}

}  // namespace
