// The warnings block's four states on a manual clock: checking while the
// first answer is out, unavailable after a failure (an older report hidden),
// the list with its lines in order, none in force; a new place checks again
// at once; every 300 s another pass.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QDesktopServices>
#include <QLabel>
#include <QTest>
#include <QTextBrowser>

#include "app/info/weather/views/WeatherWarningsView.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/support/Gate.h"
#include "app/support/ManualClock.h"

using namespace Orvanta;
using State = WeatherWarningsView::State;

namespace {

WeatherWarningReport twoWarnings() {
  WeatherWarningReport report;
  report.warnings = {{QStringLiteral("03"), QStringLiteral("Heavy rain warning"), QStringLiteral("東京地方"),
                      QStringLiteral("JMA"), QUrl(QStringLiteral("https://www.jma.go.jp/bosai/warning/#area_type=class10s&area_code=130010"))},
                     {QStringLiteral("15"), QStringLiteral("Thunderstorm advisory"), QString(), QStringLiteral("JMA"),
                      QUrl(QStringLiteral("javascript:alert(1)"))}};
  report.issuedAt = QDateTime(QDate(2026, 5, 10), QTime(5, 0), Qt::UTC);
  report.checkedAt = QDateTime(QDate(2026, 5, 10), QTime(6, 0), Qt::UTC);
  return report;
}

// Answers from a queue; a gated answer waits for its gate.
struct ScriptedWarnings {
  struct Answer {
    WeatherWarningResult result;
    std::optional<OrvantaTest::Gate> gate;
  };
  std::vector<Answer> answers;
  std::vector<std::pair<double, double>> asked;

  WeatherWarningFetch fetch() {
    return [this](double latitude, double longitude) -> QCoro::Task<WeatherWarningResult> {
      asked.emplace_back(latitude, longitude);
      Answer answer = answers.empty() ? Answer{std::unexpected(WeatherKitFailure(WeatherKitError::noKey)), {}}
                                      : answers.front();
      if (!answers.empty()) answers.erase(answers.begin());
      if (answer.gate) co_await *answer.gate;
      co_return answer.result;
    };
  }
};

}  // namespace

TEST(WeatherWarningsView, WalksItsFourStatesOnTheClock) {
  auto clock = std::make_shared<OrvantaTest::ManualClock>();
  ScriptedWarnings script;
  OrvantaTest::Gate firstAnswer;
  script.answers.push_back({twoWarnings(), firstAnswer});
  script.answers.push_back({std::unexpected(WeatherKitFailure(WeatherKitError::noKey)), {}});
  WeatherWarningReport none;
  none.checkedAt = QDateTime(QDate(2026, 5, 10), QTime(6, 10), Qt::UTC);
  script.answers.push_back({none, {}});

  WeatherWarningsView view(script.fetch(), clock);
  view.setPlace(35.68, 139.77);
  QCoreApplication::processEvents();
  EXPECT_EQ(view.state(), State::checking);
  EXPECT_EQ(view.lines(), QStringList{"Checking weather warnings…"});
  for (auto* label : view.findChildren<QLabel*>()) {
    EXPECT_EQ(label->font().pointSizeF(), fixedFont(10, QFont::Normal).pointSizeF());
  }

  firstAnswer.open();
  QCoreApplication::processEvents();
  ASSERT_EQ(view.state(), State::warnings);
  const QStringList lines = view.lines();
  ASSERT_EQ(lines.size(), 7);
  EXPECT_EQ(lines[0], "Warnings & advisories");
  EXPECT_EQ(lines[1], "Heavy rain warning");
  EXPECT_EQ(lines[2], "東京地方 · JMA");
  EXPECT_EQ(lines[4], " · JMA");  // an empty area keeps its separator
  EXPECT_TRUE(lines[5].startsWith("Issued "));
  EXPECT_TRUE(lines[5].contains(QStringLiteral("2026"))) << lines[5].toStdString();  // the date, abbreviated
  EXPECT_FALSE(lines[5].contains(QStringLiteral("5/10"))) << lines[5].toStdString();
  EXPECT_TRUE(lines[6].startsWith("Checked "));

  clock->advance(299);
  QCoreApplication::processEvents();
  EXPECT_EQ(script.asked.size(), 1u);
  clock->advance(1);
  QCoreApplication::processEvents();
  EXPECT_EQ(script.asked.size(), 2u);
  EXPECT_EQ(view.state(), State::unavailable);
  EXPECT_EQ(view.lines(), QStringList{"Warnings unavailable · retrying"});  // the older list stays hidden

  clock->advance(300);
  QCoreApplication::processEvents();
  EXPECT_EQ(view.state(), State::noWarnings);
  // One line of two colours, wrapping as one text.
  ASSERT_EQ(view.lines().size(), 1);
  EXPECT_TRUE(view.lines()[0].startsWith("No active weather warnings or advisories | Checked "))
      << view.lines()[0].toStdString();
  auto* line = view.findChild<QLabel*>(QStringLiteral("weatherNoWarnings"));
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(line->wordWrap());
  EXPECT_TRUE(line->text().contains(view.palette().color(QPalette::PlaceholderText).name(QColor::HexArgb)));
}

namespace {

// Opened addresses, in place of the browser.
struct OpenedLinks {
  QTextBrowser browser;
  QList<QUrl> opened;
  OpenedLinks() {
    QObject::connect(&browser, &QTextBrowser::sourceChanged, [this](const QUrl& url) { opened.append(url); });
    for (const char* scheme : {"https", "javascript"}) {
      QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &browser, "setSource");
    }
  }
  ~OpenedLinks() {
    for (const char* scheme : {"https", "javascript"}) QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
  }
};

}  // namespace

// Each warning is one pressable element naming its title, area and source,
// opened from the keyboard as by the pointer, and only over https.
TEST(WeatherWarningsView, ARowIsALinkToItsWarning) {
  auto clock = std::make_shared<OrvantaTest::ManualClock>();
  ScriptedWarnings script;
  script.answers.push_back({twoWarnings(), {}});
  WeatherWarningsView view(script.fetch(), clock);
  view.setPlace(35.68, 139.77);
  view.resize(320, 200);
  view.QWidget::show();
  QCoreApplication::processEvents();
  ASSERT_EQ(view.state(), State::warnings);
  const auto rows = view.findChildren<QAbstractButton*>(QStringLiteral("weatherWarningRow"));
  ASSERT_EQ(rows.size(), 2);
  QAccessibleInterface* element = QAccessible::queryAccessibleInterface(rows[0]);
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Heavy rain warning, 東京地方 · JMA"));
  ASSERT_NE(element->actionInterface(), nullptr);
  EXPECT_TRUE(element->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
  for (int index = 0; index < element->childCount(); ++index) {
    EXPECT_TRUE(element->child(index)->state().invisible) << index;
  }

  OpenedLinks links;
  for (auto* row : rows) {
    row->setFocus();
    QTest::keyClick(row, Qt::Key_Space);
  }
  ASSERT_EQ(links.opened, QList<QUrl>{twoWarnings().warnings[0].url});  // the javascript address stays closed
  links.browser.setSource(QUrl(QStringLiteral("https://example.invalid/")));
  links.opened.clear();
  // Anywhere in the row's width, past the end of its texts.
  QTest::mouseClick(rows[0], Qt::LeftButton, {}, QPoint(rows[0]->width() - 2, rows[0]->height() / 2));
  EXPECT_EQ(links.opened, QList<QUrl>{twoWarnings().warnings[0].url});
}

// The text size changes while the block is shown: its 10-point text and
// the symbols beside it follow in place, each way, and the semibold heading
// stays semibold.
TEST(WeatherWarningsView, ItsTextFollowsTheTextSizeInPlace) {
  auto clock = std::make_shared<OrvantaTest::ManualClock>();
  ScriptedWarnings script;
  script.answers.push_back({twoWarnings(), {}});
  script.answers.push_back({std::unexpected(WeatherKitFailure(WeatherKitError::noKey)), {}});
  WeatherWarningsView view(script.fetch(), clock);
  view.setPlace(35.68, 139.77);
  QCoreApplication::processEvents();
  ASSERT_EQ(view.state(), State::warnings);
  const auto sizesAre = [&](double scale) {
    const double expected = fixedFont(10 * scale, QFont::Normal).pointSizeF();
    for (auto* label : view.findChildren<QLabel*>()) {
      if (!label->isVisibleTo(&view) || label->text().isEmpty()) continue;
      if (label->font().pointSizeF() != expected) return testing::AssertionFailure() << label->text().toStdString();
    }
    const int side = scaledSymbolSide(10, scale);
    int symbols = 0;
    for (auto* label : view.findChildren<QLabel*>(QStringLiteral("weatherWarningSymbol"))) {
      if (!label->isVisibleTo(&view)) continue;
      ++symbols;
      if (label->pixmap().width() != side) return testing::AssertionFailure() << "symbol " << label->pixmap().width();
    }
    if (symbols != 1) return testing::AssertionFailure() << symbols << " symbols shown";
    return testing::AssertionSuccess();
  };
  const auto heading = [&] {
    for (auto* label : view.findChildren<QLabel*>()) {
      if (label->text() == u"Warnings & advisories") return label->font().weight();
    }
    return QFont::Thin;
  };
  view.setTextScale(1.5);
  EXPECT_TRUE(sizesAre(1.5));
  EXPECT_EQ(heading(), QFont::DemiBold);
  clock->advance(300);
  QCoreApplication::processEvents();
  ASSERT_EQ(view.state(), State::unavailable);
  EXPECT_TRUE(sizesAre(1.5));
  view.setTextScale(1);
  EXPECT_TRUE(sizesAre(1));
}

TEST(WeatherWarningsView, ANewPlaceChecksAgainAtOnceAndDropsTheOldAnswer) {
  auto clock = std::make_shared<OrvantaTest::ManualClock>();
  ScriptedWarnings script;
  OrvantaTest::Gate slowTokyo;
  script.answers.push_back({twoWarnings(), slowTokyo});
  WeatherWarningReport osaka;
  osaka.checkedAt = QDateTime::currentDateTimeUtc();
  script.answers.push_back({osaka, {}});
  WeatherWarningsView view(script.fetch(), clock);
  view.setPlace(35.68, 139.77);
  QCoreApplication::processEvents();
  view.setPlace(34.69, 135.5);
  EXPECT_EQ(view.state(), State::checking);
  slowTokyo.open();  // Tokyo's late list must not show under Osaka
  QCoreApplication::processEvents();
  EXPECT_NE(view.state(), State::warnings);
  // Osaka's refresh waits for Tokyo's to end, then runs on the clock's next turn.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    clock->advance(0);
    return view.state() == State::noWarnings;
  }, 2000));
  EXPECT_EQ(script.asked.back(), std::pair(34.69, 135.5));
  view.setPlace(34.69, 135.5);  // the same place changes nothing
  EXPECT_EQ(view.state(), State::noWarnings);
}

// The first ink row of `rect` in `image`, or -1.
static int firstInkRow(const QImage& image, const QRect& rect) {
  const QRgb background = image.pixel(image.width() - 1, image.height() - 1);
  for (int y = rect.top(); y <= rect.bottom() && y < image.height(); ++y) {
    for (int x = rect.left(); x <= rect.right() && x < image.width(); ++x) {
      if (image.pixel(x, y) != background) return y;
    }
  }
  return -1;
}

// The symbol and its text start on the same line however wide and tall the
// block is laid out (the expanded panel gives it room).
TEST(WeatherWarningsView, TheSymbolStandsBesideItsText) {
  auto clock = std::make_shared<OrvantaTest::ManualClock>();
  ScriptedWarnings script;
  WeatherWarningsView view(script.fetch(), clock);
  view.setPlace(48.85, 2.35);
  QCoreApplication::processEvents();
  ASSERT_EQ(view.state(), State::unavailable);
  view.resize(700, 60);
  view.QWidget::show();
  QCoreApplication::processEvents();
  QLabel* text = nullptr;
  QLabel* symbol = nullptr;
  for (auto* label : view.findChildren<QLabel*>()) {
    if (label->text() == QStringLiteral("Warnings unavailable \u00B7 retrying")) text = label;
    if (!label->pixmap().isNull()) symbol = label;
  }
  ASSERT_NE(text, nullptr);
  ASSERT_NE(symbol, nullptr);
  QWidget* line = text->parentWidget();
  line->setFixedHeight(line->sizeHint().height() + 30);
  QCoreApplication::processEvents();
  const QImage shown = line->grab().toImage();
  const int symbolTop = firstInkRow(shown, symbol->geometry());
  const int textTop = firstInkRow(shown, text->geometry());
  ASSERT_GE(symbolTop, 0);
  ASSERT_GE(textTop, 0);
  EXPECT_LE(std::abs(textTop - symbolTop), 4) << "symbol from " << symbolTop << ", text from " << textTop;
}
