// The history window offscreen over a model on a manual clock: the empty
// state, the range that decides what is plotted, the cards, the cut-off
// rules, the hover readout and the CSV export with its failure alert.
#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include "app/kit/windows/AppScenes.h"
#include "app/support/EventWait.h"
#include "app/support/ManualClock.h"
#include "app/support/ModelFixture.h"
#include "app/system/thermal/TemperatureHistoryView.h"
#include "app/kit/symbols/TextSizedSymbol.h"
#include "core/TemperatureCSV.h"

namespace {

using namespace Orvanta;
using KestrelwoodCore::TemperatureSample;

// The model and sampleAgo share one manual clock, so a sample's age is measured against the same
// instant that the model works with. The view is created by shown(), which lets a test set up the
// model before or after the window exists.
class TemperatureHistoryWindow : public OrvantaTest::ModelFixture {
 protected:
  // Reads the clock member of this class, so it must not run before the fixture is fully
  // constructed.
  std::unique_ptr<AppModel> makeModel() override {
    auto model = std::make_unique<AppModel>(store());
    model->installClock(clock);
    return model;
  }
  // The view is built on model(), so it has to go before the base class tears down its own state.
  void TearDown() override {
    view.reset();
    ModelFixture::TearDown();
  }

  // A sample `ago` seconds before the clock's now.
  TemperatureSample sampleAgo(double ago, std::optional<double> battery, std::optional<double> cpu = std::nullopt) {
    return TemperatureSample::make(
        KestrelwoodCore::UUID::random(),
        KestrelwoodCore::dateFromUnixSeconds(KestrelwoodCore::unixSeconds(clock->wall) - ago), battery,
        KestrelwoodCore::SystemThermalState::fair, false, false, cpu);
  }
  // sendEvent delivers the move before it returns, so a test can check the selection on the next
  // line without running the event loop. The position is in the widget's own coordinates, and no
  // button is held.
  static void hover(QWidget* widget, const QPointF& at) {
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
  }
  // A second call replaces the view, so a reference from an earlier call must not be used after
  // it.
  TemperatureHistoryView& shown() {
    view = std::make_unique<TemperatureHistoryView>(model());
    view->resize(980, 680);
    view->show();
    return *view;
  }

  std::shared_ptr<OrvantaTest::ManualClock> clock = std::make_shared<OrvantaTest::ManualClock>();
  std::unique_ptr<TemperatureHistoryView> view;
};

TEST_F(TemperatureHistoryWindow, TheRangeDecidesWhatIsPlottedAndTheCardsFollow) {
  // Switched off at the start so that the battery chart has no cut-off rule until the last step
  // turns it on.
  model().setStopAtHighTemperature(false);
  auto& window = shown();
  EXPECT_FALSE(window.showsChart());
  EXPECT_FALSE(window.canExport());
  EXPECT_EQ(window.cardText(QStringLiteral("Low")), QStringLiteral("—"));
  EXPECT_EQ(window.cardText(QStringLiteral("Thermal State")), QStringLiteral("—"));

  // Both ages, 7200 and 7140 s, lie beyond one hour (3600 s) and within six (21600 s), so the
  // range alone decides whether they are plotted. The value 41.26 shows the rounding to 41.3, and
  // the second sample has no CPU reading.
  model().setSamples({sampleAgo(7200, 41.26, 60), sampleAgo(7140, 9.0)});
  // The latest sample is set apart from the history. Its 9.0 and Fair are the values expected on
  // the Battery and Thermal State cards.
  model().setLatestSample(model().samples().back());
  window.setRange(TemperatureHistoryRange::hour);
  EXPECT_FALSE(window.showsChart()) << "two hours old is outside one hour";
  EXPECT_FALSE(window.canExport());
  window.setRange(TemperatureHistoryRange::sixHours);
  EXPECT_TRUE(window.showsChart());
  EXPECT_TRUE(window.canExport());
  EXPECT_EQ(window.cardText(QStringLiteral("Low")), QStringLiteral("9.0 °C"));
  EXPECT_EQ(window.cardText(QStringLiteral("High")), QStringLiteral("41.3 °C"));
  EXPECT_EQ(window.cardText(QStringLiteral("Battery")), QStringLiteral("9.0 °C"));
  EXPECT_EQ(window.cardText(QStringLiteral("Thermal State")), QStringLiteral("Fair"));

  window.setSensor(TemperatureHistorySensor::cpu);
  EXPECT_EQ(window.cardText(QStringLiteral("High")), QStringLiteral("60.0 °C"));
  EXPECT_EQ(window.cardText(QStringLiteral("Current")), QStringLiteral("—")) << "no fresh chip reading";
  // The CPU rule is there although the cut-off is still off, so it does not depend on that setting
  // as the battery rule does. The assertion also guards the dereference on the next line.
  ASSERT_TRUE(window.chart()->content()->rule);
  EXPECT_EQ(window.chart()->content()->rule->celsius, 100);

  window.setSensor(TemperatureHistorySensor::battery);
  EXPECT_FALSE(window.chart()->content()->rule) << "no safety rule while the cut-off is off";
  // No sensor or range is set again after this: the open window has to follow the model's change
  // by itself. content() is read anew each time because the chart's content changes with the
  // settings.
  model().setHighTemperatureThreshold(45);
  model().setStopAtHighTemperature(true);
  ASSERT_TRUE(window.chart()->content()->rule);
  EXPECT_EQ(window.chart()->content()->rule->celsius, 45);
  EXPECT_EQ(window.chart()->content()->rule->label, QStringLiteral("Safety cutoff"));
}

TEST_F(TemperatureHistoryWindow, TheHoverFollowsThePointerAndASensorChangeDropsIt) {
  std::vector<TemperatureSample> samples;
  // Runs from the oldest to the newest, 31 samples in all, so index 10 is minute 20. The battery
  // value cycles between 30 and 34, and the constant CPU value keeps the chart filled after the
  // sensor change.
  for (int minute = 30; minute >= 0; --minute) samples.push_back(sampleAgo(minute * 60.0, 30 + minute % 5, 50));
  model().setSamples(samples);
  auto& window = shown();
  auto* chart = window.chart();
  // Waits until the window is on screen, since the plot area and the point positions depend on the
  // finished layout.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ASSERT_FALSE(chart->plotArea().isEmpty());
  // Taken once in chart coordinates and reused for the later hovers, including the one after the
  // sensor change.
  const auto point = chart->pointOf(10);
  ASSERT_TRUE(point);
  hover(chart, *point);
  ASSERT_EQ(chart->selectedSampleIndex(), 10U);
  EXPECT_TRUE(chart->readoutLines().value(0).startsWith(QStringLiteral("Battery \u00B7 ")));
  EXPECT_TRUE(chart->plotArea().contains(chart->readoutFrame().topLeft()));
  // The card is one accessible element whose text is its three lines.
  auto* readout = chart->findChild<QWidget*>(QStringLiteral("temperatureHistoryReadout"));
  ASSERT_NE(readout, nullptr);
  EXPECT_TRUE(readout->isVisible());
  EXPECT_EQ(chart->readoutLines().size(), 3);
  EXPECT_EQ(readout->accessibleName(), chart->readoutLines().join(u'\n'));

  // A point close to the chart's corner, in the margin outside the plot area.
  hover(chart, QPointF(2, 2));
  EXPECT_EQ(chart->selectedSampleIndex(), std::nullopt) << "outside the plot area";
  EXPECT_FALSE(readout->isVisible());
  hover(chart, *point);
  ASSERT_EQ(chart->selectedSampleIndex(), 10U);
  // No pointer event comes between this and the next check, so the change of sensor itself has to
  // clear the selection.
  window.setSensor(TemperatureHistorySensor::cpu);
  EXPECT_EQ(chart->selectedSampleIndex(), std::nullopt);
  hover(chart, *point);
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(chart, &leave);
  EXPECT_EQ(chart->selectedSampleIndex(), std::nullopt);
}

// The subtitle is shown whole beside the range picker at every text size,
// wrapping where the row leaves it too little width, and the picker stands
// on the title's first baseline.
TEST_F(TemperatureHistoryWindow, TheSubtitleWrapsBesideTheRangePickerAtEveryTextSize) {
  auto& window = shown();
  QLabel* subtitle = nullptr;
  // The label is found by the start of its text, so rewording the subtitle makes the null check
  // below fail.
  for (auto* label : window.findChildren<QLabel*>()) {
    if (label->text().startsWith(QStringLiteral("Battery and supported"))) subtitle = label;
  }
  ASSERT_NE(subtitle, nullptr);
  auto* picker = window.findChild<QWidget*>(QStringLiteral("rangePicker"));
  ASSERT_NE(picker, nullptr);
  QLabel* title = nullptr;
  for (auto* label : window.findChildren<QLabel*>()) {
    if (label->text() == QStringLiteral("Temperature History")) title = label;
  }
  ASSERT_NE(title, nullptr);
  // A wrapped label is whole when its height holds the text broken at its present width; the
  // 100000 only keeps the measuring rectangle from limiting the height. An unwrapped label needs
  // the width of the full line. Everything is captured by reference, so each poll measures the
  // current font and size.
  const auto showsWhole = [&] {
    const int needed = QFontMetrics(subtitle->font())
                           .boundingRect(QRect(0, 0, subtitle->width(), 100000), Qt::TextWordWrap, subtitle->text())
                           .height();
    return subtitle->wordWrap() ? subtitle->height() >= needed
                                : subtitle->width() >= QFontMetrics(subtitle->font()).horizontalAdvance(subtitle->text());
  };
  for (const auto size : {AppFontSize::small, AppFontSize::standard, AppFontSize::extraLarge}) {
    SCOPED_TRACE(rawValueString(size).toStdString());
    applyingAppFontSize(window, size);
    // Polled, because the layout may settle only after further events have run.
    EXPECT_TRUE(QTest::qWaitFor(showsWhole, 5000)) << subtitle->width() << " × " << subtitle->height();
    // Both edges are mapped to the window, as the two widgets need not share a parent: the
    // subtitle's right end may touch the picker's left but not pass it.
    EXPECT_LE(subtitle->mapTo(&window, QPoint(subtitle->width(), 0)).x(), picker->mapTo(&window, QPoint(0, 0)).x());
    // The row stands on the title's first baseline: the segments' text on the title's.
    const auto baseline = [&window](const QWidget* widget) {
      const QFontMetrics metrics = widget->fontMetrics();
      return widget->mapTo(&window, QPoint(0, 0)).y() + (widget->height() - metrics.height()) / 2 + metrics.ascent();
    };
    const auto* segment = picker->findChild<QAbstractButton*>();
    // The halving in baseline is an integer division, so one pixel of difference is allowed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(baseline(title) - baseline(segment)) <= 1; }, 5000))
        << baseline(title) << " vs " << baseline(segment);
  }
}

// An open window switched to another text size or appearance shows its
// symbols and secondary texts as one built in that state: the symbols grow
// with the text, the cards' take the window's accent, and the secondary
// texts take the new text colour.
TEST_F(TemperatureHistoryWindow, SymbolsAndSecondaryTextsFollowTheTextSizeAndTheAppearance) {
  auto& window = shown();
  // The order matters: sizes and names are matched by index, and the tint checks at the end take
  // the first entry as the card symbol and the second as the empty state's.
  const QStringList names{QStringLiteral("cardSymbol"), QStringLiteral("noTemperatureDataSymbol"),
                          QStringLiteral("historyStaysLocalSymbol")};
  std::vector<TextSizedSymbol*> symbols;
  for (const auto& name : names) {
    auto* symbol = window.findChild<TextSizedSymbol*>(name);
    ASSERT_NE(symbol, nullptr) << name.toStdString();
    symbols.push_back(symbol);
  }
  // Sizes are compared with those of the same window before the switch, so the test holds no fixed
  // pixel values.
  std::vector<int> standard;
  for (auto* symbol : symbols) standard.push_back(symbol->side());
  applyingAppFontSize(window, AppFontSize::extraLarge);
  for (std::size_t at = 0; at < symbols.size(); ++at) {
    EXPECT_GT(symbols[at]->side(), standard[at]) << names[static_cast<qsizetype>(at)].toStdString();
    // The size hint has to grow too, or a layout could give the larger symbol less room than it
    // draws in.
    EXPECT_GE(symbols[at]->sizeHint().height(), symbols[at]->side());
  }
  // Goes straight from extra large to small and compares with the standard sizes, so a symbol that
  // kept its enlarged size would fail.
  applyingAppFontSize(window, AppFontSize::small);
  for (std::size_t at = 0; at < symbols.size(); ++at) EXPECT_LT(symbols[at]->side(), standard[at]);

  QLabel* subtitle = nullptr;
  for (auto* label : window.findChildren<QLabel*>()) {
    if (label->text().startsWith(QStringLiteral("Battery and supported"))) subtitle = label;
  }
  ASSERT_NE(subtitle, nullptr);
  // Text and highlight get clearly different colours, so each check below shows which palette role
  // a widget took. Set on the window, the palette passes down to its children.
  QPalette dark = window.palette();
  dark.setColor(QPalette::Window, QColor(30, 30, 30));
  dark.setColor(QPalette::WindowText, QColor(240, 240, 240));
  dark.setColor(QPalette::Highlight, QColor(10, 132, 255));
  window.setPalette(dark);
  const QColor ink = subtitle->palette().color(QPalette::WindowText);
  // rgb() leaves out the alpha, which is checked by itself on the next line: secondary text is the
  // window's text colour at 60 % opacity.
  EXPECT_EQ(ink.rgb(), QColor(240, 240, 240).rgb());
  EXPECT_NEAR(ink.alphaF(), 0.6, 0.01);
  EXPECT_EQ(symbols.front()->tint(), QColor(10, 132, 255));
  EXPECT_EQ(symbols[1]->tint().rgb(), QColor(240, 240, 240).rgb());
}

TEST_F(TemperatureHistoryWindow, ExportWritesTheWholeHistoryAndAFailureShowsItsAlert) {
  // One sample on each side of the one-hour limit, so an export restricted to the visible range
  // would lose the first.
  model().setSamples({sampleAgo(7200, 35), sampleAgo(60, 36)});
  auto& window = shown();
  window.setRange(TemperatureHistoryRange::hour);
  QTemporaryDir folder;
  // Captured by reference, so each export uses the value set just before it. While it is still
  // empty it stands for a cancelled file dialog.
  QString chosen;
  // A copy: GCC 12 moves from a captured name in `co_return`.
  window.chooseExportFile = [&](QWidget*) -> QCoro::Task<QString> { co_return QString(chosen); };
  // Runs an event loop until the coroutine has finished, so the checks that follow see the final
  // state.
  QCoro::waitFor(window.exportCSV());
  EXPECT_FALSE(window.exportAlert()) << "cancelled: nothing";

  chosen = folder.filePath(QStringLiteral("history.csv"));
  QCoro::waitFor(window.exportCSV());
  QFile written(chosen);
  // Opened without the Text flag, so line endings are not translated and the comparison covers the
  // exact bytes.
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll().toStdString(), KestrelwoodCore::TemperatureCSV::encode(model().samples()))
      << "every sample, not only the hour shown";
  EXPECT_FALSE(window.exportError());

  // A regular file is put where the next path needs a folder. Opening plain/history.csv then fails
  // whatever permissions the test runs with.
  QFile plain(folder.filePath(QStringLiteral("plain")));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  chosen = folder.filePath(QStringLiteral("plain/history.csv"));
  QCoro::waitFor(window.exportCSV());
  ASSERT_TRUE(window.exportError());
  ASSERT_TRUE(window.exportAlert() && window.exportAlert()->isVisible());
  EXPECT_EQ(window.exportAlert()->text(), QStringLiteral("Export Failed"));
  EXPECT_FALSE(window.exportAlert()->informativeText().isEmpty());
  // The click runs the handlers before it returns, so the error can be checked at once.
  window.exportAlert()->button(QMessageBox::Ok)->click();
  EXPECT_FALSE(window.exportError());
}

// A failed export's alert stays over its window through an appearance and a
// text-size switch, with its message; Escape dismisses it as OK does and
// clears the error.
TEST_F(TemperatureHistoryWindow, TheExportFailedAlertStaysThroughASwitchAndAnyDismissalClearsIt) {
  model().setSamples({sampleAgo(60, 36)});
  // Opens the history through the app's scenes instead of a bare view, so the window receives the
  // appearance and text size that are later set on the model. The scene has to be installed before
  // it is opened.
  AppScenes scenes(model());
  installTemperatureHistoryWindow(scenes);
  AppSceneWindow* window = scenes.openWindow(AppScene::temperatureHistory);
  ASSERT_NE(window, nullptr);
  auto* history = qobject_cast<TemperatureHistoryView*>(window->content());
  ASSERT_NE(history, nullptr);
  // Below a plain file, where no folder can be.
  QTemporaryFile plain;
  // A QTemporaryFile has no file name until it is opened, so this must come before the path is put
  // together.
  ASSERT_TRUE(plain.open());
  const QString destination = plain.fileName() + QStringLiteral("/history.csv");
  history->chooseExportFile = [&](QWidget*) -> QCoro::Task<QString> { co_return QString(destination); };
  // The click only starts the export and does not wait for it, hence the wait for a visible alert.
  history->findChild<QPushButton*>(QStringLiteral("exportCSV"))->click();
  ASSERT_TRUE(OrvantaTest::waitUntil([&] { return history->exportAlert() && history->exportAlert()->isVisible(); }));
  // A QPointer becomes null when the box is deleted, which the last check relies on. It also
  // identifies the box, so a replacement alert with the same text would be noticed.
  const QPointer<QMessageBox> alert = history->exportAlert();
  EXPECT_EQ(alert->text(), QStringLiteral("Export Failed"));
  const QString message = alert->informativeText();
  EXPECT_FALSE(message.isEmpty());
  model().setUsesDarkDesktopAppearance(true);
  model().setAppFontSize(AppFontSize::extraLarge);
  // Lets the work queued by the two switches run first; without it the checks could pass before
  // the window had reacted.
  ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
  ASSERT_EQ(history->exportAlert(), alert.data());
  EXPECT_TRUE(alert->isVisible());
  EXPECT_EQ(alert->informativeText(), message);
  EXPECT_TRUE(history->exportError());
  // The error is cleared within the key event, while the box may be deleted later, so only the
  // deletion is waited for.
  QTest::keyClick(alert.data(), Qt::Key_Escape);
  EXPECT_FALSE(history->exportError());
  EXPECT_TRUE(OrvantaTest::waitUntil([&] { return !alert; })) << "the alert goes";
}

}  // namespace
