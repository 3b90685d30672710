// The data explorer view offscreen: search, pick and fallback, the field
// rows and their number formats, the comparison cap, compact form, the
// states with and without a runtime; the graphic's geometry as a table and
// its clip on real pixels.
#include <QAccessible>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPainter>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/created-modules/creator/views/ModuleRecipeView.h"
#include "app/created-modules/trackers/ModuleTrackerLive.h"
#include "app/created-modules/trackers/views/ModuleTrackerViews.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/created-modules/trackers/views/ModuleDataExplorerView.h"
#include "app/created-modules/trackers/views/ModuleDataGraphic.h"
#include "app/created-modules/trackers/views/ModuleTrackerView.h"
#include "app/support/ManualClock.h"
#include "app/support/QtPrinters.h"
#include "core/JSONWriter.h"

namespace {

using namespace Orvanta;
using Explorer = ModuleDataExplorerView;

// Decodes the sample recipe's first component on each call, so a test can change fields or drop
// records in its copy without touching another test's definition.
ModuleDataExplorer snowExplorer() {
  return *decodeModuleDataExplorer(*ModuleDataExplorer::sampleRecipe().components[0].explorer);
}

// Values line up with the explorer's fields by position: the depth comes first, and nullopt makes
// a record that lacks it. The second reading is fixed at 1, which the live test later sees as "1
// cm".
ModuleDataRecord dataRecord(const QString& id, const QString& label, std::optional<double> depth) {
  return {id, label, QString(), {depth, 1.0}};
}

// Texts of the labels with this object name, at any depth in the widget tree. An empty list means
// no such label exists. Hidden labels are found too, so the tests that expect an empty list
// require the label to be absent, not just invisible.
QStringList labelTexts(const QWidget& view, const QString& name) {
  QStringList found;
  for (auto* label : view.findChildren<QLabel*>(name)) found.append(label->text());
  return found;
}

// A missing picker and a picker without items both give an empty list. Tests that must tell them
// apart look for the combo box itself.
QStringList pickerItems(const QWidget& view) {
  QStringList items;
  if (auto* picker = view.findChild<QComboBox*>(QStringLiteral("dataPicker"))) {
    for (int i = 0; i < picker->count(); ++i) items.append(picker->itemText(i));
  }
  return items;
}

QString pickedText(const QWidget& view) {
  auto* picker = view.findChild<QComboBox*>(QStringLiteral("dataPicker"));
  return picker ? picker->currentText() : QString();
}

// One text per field of the sample explorer, in field order, found through the row named "field."
// plus the field's id. The view under test therefore has to use the sample's field ids. "(none)"
// marks a missing row or label, so that it can't pass for an empty value.
QStringList fieldValues(const QWidget& view) {
  QStringList values;
  for (const auto& field : snowExplorer().fields) {
    auto* row = view.findChild<QWidget*>(QStringLiteral("field.") + field.id);
    auto* value = row ? row->findChild<QLabel*>(QStringLiteral("fieldValue")) : nullptr;
    values.append(value ? value->text() : QStringLiteral("(none)"));
  }
  return values;
}

// Stands in for a user's pick. QComboBox emits activated only for user interaction, so
// setCurrentIndex alone would not reach a slot on that signal. The index counts the items shown
// now, after any search. The ASSERT leaves this helper only, not the calling test.
void choose(QWidget& view, int index) {
  auto* picker = view.findChild<QComboBox*>(QStringLiteral("dataPicker"));
  ASSERT_NE(picker, nullptr);
  picker->setCurrentIndex(index);
  Q_EMIT picker->activated(index);
}

// setText emits textChanged but not textEdited, so a view that listened only to the latter would
// not react here.
void search(QWidget& view, const QString& text) { view.findChild<QLineEdit*>(QStringLiteral("dataSearch"))->setText(text); }

TEST(DataExplorerRules, MatchingTrimsLimitsAndKeepsSourceOrder) {
  // The ids and labels are deliberately out of alphabetical order: "b,a,c" can come only from
  // keeping the source order, not from sorting by id or label.
  const QList<ModuleDataRecord> records{dataRecord(u"b"_qs, u"Zermatt North"_qs, 1.0),
                                        dataRecord(u"a"_qs, u"Avoriaz"_qs, 2.0),
                                        dataRecord(u"c"_qs, u"Élan Zermatt"_qs, 3.0)};
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  // Joined ids check membership and order in one comparison. No match gives an empty string, which
  // equals QString().
  auto ids = [&](const QString& query) {
    QStringList found;
    for (const auto& r : Explorer::matchingRecords(records, query, english)) found.append(r.id);
    return found.join(u',');
  };
  struct Case {
    QString query;
    QString ids;
  } const cases[] = {
      {QString(), u"b,a,c"_qs},
      {u"  \n\t "_qs, u"b,a,c"_qs},
      {u"ZERMATT"_qs, u"b,c"_qs},
      {u"  zermatt north\n"_qs, u"b"_qs},
      {u"zermattnorth"_qs, QString()},  // inner spaces count
      {u"élan"_qs, u"c"_qs},
      {u"elan"_qs, QString()},  // diacritics count
      {u"b"_qs, QString()},     // only labels are searched, not ids
      {u"1"_qs, QString()},     // nor values
  };
  for (const auto& c : cases) EXPECT_EQ(ids(c.query), c.ids) << c.query.toStdString();

  // 80 user-perceived characters: a letter with a combining accent is one.
  const QString accented = u"e\u0301"_qs;
  // 79 letters and the accented one are 80 characters but 81 UTF-16 units. Cutting by units would
  // keep the e and lose its accent.
  EXPECT_EQ(Explorer::limitedQuery(QString(79, u'x') + accented + u"yz"_qs), QString(79, u'x') + accented);
  EXPECT_EQ(Explorer::limitedQuery(QString(80, u'x')), QString(80, u'x'));
  // The limit applies before the trim: the 80 spaces use it up, the trimmed query is empty, and an
  // empty query matches every record. Trimming first would have left "Avoriaz" and found only "a".
  EXPECT_EQ(ids(QString(80, u' ') + u"Avoriaz"_qs), u"b,a,c"_qs);  // the label falls past the limit

  // A known id gives its position and an unknown one falls back to the first record. Only an empty
  // list has no selection at all.
  EXPECT_EQ(Explorer::selectedIndex(records, u"c"_qs), 2);
  EXPECT_EQ(Explorer::selectedIndex(records, u"gone"_qs), 0);
  EXPECT_EQ(Explorer::selectedIndex({}, u"c"_qs), std::nullopt);
}

TEST(DataExplorerRules, FractionsAndNumbers) {
  // The last two numbers are the field's lower and upper bound. For 20 in 10 to 30 the fraction is
  // (20 - 10) / (30 - 10) = 0.5.
  const ModuleDataExplorer::Field range{u"d"_qs, u"Depth"_qs, u"cm"_qs, u"/d"_qs, 10, 30};
  // Equal bounds would mean dividing by zero. Here a value above the bound counts as full, and one
  // at or below it as empty.
  const ModuleDataExplorer::Field flat{u"f"_qs, u"Flat"_qs, QString(), u"/f"_qs, 5, 5};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double value;
    const ModuleDataExplorer::Field& field;
    double fraction;
  } const cases[] = {
      {20, range, 0.5}, {5, range, 0}, {31, range, 1}, {nan, range, 0},
      {5, flat, 0},     {6, flat, 1},  {4, flat, 0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(Explorer::fraction(c.value, c.field), c.fraction) << c.value;

  const QLocale english(QLocale::English, QLocale::UnitedStates);
  const QLocale german(QLocale::German, QLocale::Germany);
  // The second argument is the highest number of decimals, not a fixed one: trailing zeros go, so
  // 180.04 at one decimal rounds to 180.0 and shows as "180". Grouping and decimal signs come from
  // the locale.
  EXPECT_EQ(Explorer::number(1234.5, 2, english), u"1,234.5"_qs);
  EXPECT_EQ(Explorer::number(1234.567, 2, german), u"1.234,57"_qs);
  EXPECT_EQ(Explorer::number(2.0, 2, english), u"2"_qs);
  EXPECT_EQ(Explorer::number(180.04, 1, english), u"180"_qs);
  // Rounding gives a negative zero here, which must not show as "-0".
  EXPECT_EQ(Explorer::number(-0.001, 2, english), u"0"_qs);
  // -2.25 is exact in binary and so a true tie. It rounds away from zero, where rounding to even
  // would give "-2.2".
  EXPECT_EQ(Explorer::number(-2.25, 1, english), u"-2.3"_qs);

  // Index 1 is past the end of the single value, and gives no reading instead of an access out of
  // range.
  EXPECT_EQ(Explorer::reading({u"r"_qs, u"R"_qs, QString(), {1.0}}, 1), std::nullopt);  // an older, shorter record
}

TEST(DataExplorerGraphic, GeometryOfEachStyle) {
  // With an inset of 2 on each side, a width of 204 leaves 200 for the segments, which keeps the
  // expected positions exact.
  const QSizeF size(204, 100);
  auto fills = [&](const char* style, double f) { return ModuleDataGraphic::shapes(QString::fromLatin1(style), f, size).fills; };
  // The count follows the fraction: half of 20 gauge segments is 10, half of 32 bars is 16.
  // Fractions beyond 0 to 1 are held to that range and NaN fills nothing. Style names are
  // case-sensitive, and "Gauge" falls through to the bars.
  struct Case {
    const char* style;
    double fraction;
    qsizetype filled;
  } const cases[] = {
      {"gauge", 0, 0},  {"gauge", 0.5, 10}, {"gauge", 1, 20},   {"gauge", 2, 20},
      {"gauge", -1, 0}, {"bars", 1, 32},    {"Gauge", 1, 32},   {"bars", 0.5, 16},
      {"gauge", std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(fills(c.style, c.fraction).size(), c.filled) << c.style << ' ' << c.fraction;

  // 20 segments over 200 points: 10 apart, 8 wide; 32 over 200: 6.25 apart.
  const auto gauge = ModuleDataGraphic::shapes(u"gauge"_qs, 1, size);
  // The last segment runs from 192 to 200. The frame around the segments spans 30 to 70 in height
  // while the fills span 32 to 68, so a filled segment keeps clear of the outline.
  EXPECT_EQ(gauge.fills[19], QRectF(2 + 19 * 10, 32, 8, 36));
  ASSERT_EQ(gauge.strokes.size(), 1);
  EXPECT_EQ(gauge.strokes[0].points.boundingRect(), QRectF(1, 30, 202, 40));
  // Bars have the same gap of 2 as the gauge: 6.25 - 2 = 4.25 wide, the last one from 195.75 to
  // 200.
  EXPECT_EQ(fills("bars", 1)[31], QRectF(2 + 31 * 6.25, 32, 4.25, 36));
  // A width of 3 is less than the two insets together. The segment width stops at zero, since a
  // negative one would give an inverted rectangle.
  EXPECT_TRUE(ModuleDataGraphic::shapes(u"gauge"_qs, 1, QSizeF(3, 10)).fills.first().width() == 0);

  const auto snow = ModuleDataGraphic::shapes(u"snow"_qs, 0, size);
  ASSERT_TRUE(snow.clip);
  // Stroke 0 stands apart from the twelve hatching lines that follow it. Those lines carry the
  // clipped flag, so the loop starts at 1.
  ASSERT_EQ(snow.strokes.size(), 13);
  for (qsizetype i = 1; i < snow.strokes.size(); ++i) {
    EXPECT_TRUE(snow.strokes[i].clipped);
    EXPECT_EQ(snow.strokes[i].points.first().y(), 100);  // nothing above the bottom edge
  }
  const auto fullSnow = ModuleDataGraphic::shapes(u"snow"_qs, 1, size);
  // When full, the first hatching line starts at the top edge and the twelfth at 100 * 11 / 12,
  // about 91.67. The lines thus divide the whole height into twelve steps, the last one ending at
  // the bottom edge.
  EXPECT_EQ(fullSnow.strokes[1].points.first().y(), 0);
  EXPECT_DOUBLE_EQ(fullSnow.strokes[12].points.first().y(), 100.0 * 11 / 12);

  const auto water = ModuleDataGraphic::shapes(u"water"_qs, 0, size);
  ASSERT_EQ(water.strokes.size(), 4);
  EXPECT_EQ(water.strokes[0].points.size(), 33);
  // The first wave rests at 90 with an amplitude of 2, and its point 2 is at phase 1.0. The fourth
  // wave lies 12 lower and starts at phase 3.0.
  EXPECT_DOUBLE_EQ(water.strokes[0].points[2].y(), 90 + 2 * std::sin(1.0));
  EXPECT_DOUBLE_EQ(water.strokes[3].points[0].y(), 90 + 12 + 2 * std::sin(3.0));
  // Point 0 of the first wave has phase 0, so its height is the bare water level. That level rises
  // from 90 when empty to 20 when full.
  EXPECT_DOUBLE_EQ(ModuleDataGraphic::shapes(u"water"_qs, 1, size).strokes[0].points[0].y(), 20);
}

TEST(DataExplorerGraphic, SnowHatchingStaysInsideTheRidge) {
  QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined pixels, and the alpha checks below need a transparent start.
  image.fill(Qt::transparent);
  {
    // The painter lives in its own block so that it has finished with the image before the pixels
    // are read.
    QPainter painter(&image);
    ModuleDataGraphic::draw(painter, ModuleDataGraphic::shapes(u"snow"_qs, 1, image.size()), Qt::black);
  }
  // True if any pixel of column x between the two rows, both included, has ink. A range of rows
  // allows for antialiasing and line width.
  auto inked = [&](int x, int fromY, int toY) {
    for (int y = fromY; y <= toY; ++y)
      if (qAlpha(image.pixel(x, y)) > 0) return true;
    return false;
  };
  EXPECT_FALSE(inked(10, 0, 20));  // above the ridge's first slope: the hatching is clipped
  // The lowest hatching line starts at about 91.67, so rows 90 to 93 catch it. This also shows
  // that the clip doesn't remove everything.
  EXPECT_TRUE(inked(100, 90, 93));  // the lowest line inside the ridge
}

// Shared setup for the widget tests: a fixed locale, because the expected texts use English number
// formats, and live runtimes over a temporary cache folder that are shut down before that folder
// goes.
class DataExplorerView : public ::testing::Test {
 protected:
  void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
  // Builds a runtime whose read answers with the given records as a JSON array, without a network.
  // It returns after the initial load but before any refresh, so a view on it has no records until
  // the test calls refresh.
  std::shared_ptr<ModuleTrackerLive> liveRuntime(QList<ModuleDataRecord> records) {
    ModuleRecipe::Component component(u"dataExplorer", 100);
    component.id = QStringLiteral("reports");
    auto definition = snowExplorer();
    // Without the sample's own records, what a live view shows can come only from the read.
    definition.records.clear();
    component.explorer = encodeJSON(definition);
    component.connection = ModuleRecipe::Connection{QStringLiteral("https://api.example.com/snow"),
                                                    QStringLiteral("/reports"), QString(), false};
    nlohmann::json array = nlohmann::json::array();
    for (const auto& record : records) array.push_back(encodeJSON(record));
    ModuleTrackerOperations operations;
    // The text is captured by value and so outlives the local array. A coroutine lambda reads its
    // captures from the lambda object, not from the coroutine frame, so that object must still
    // exist when the body runs.
    operations.read = [text = QString::fromStdString(array.dump())](
                          ModuleRecipe::Connection, QUuid, ModuleRecipe::Component,
                          std::stop_token) -> QCoro::Task<std::expected<QString, ModuleConnectionFailure>> {
      co_return text;
    };
    auto runtime = ModuleTrackerLive::make(QUuid::createUuid(), std::move(component), store, operations, clock);
    // Recorded before the load is awaited, so TearDown reaches this runtime whatever happens in
    // the test.
    made_.push_back(runtime);
    QCoro::waitFor(runtime->ensureLoaded());
    return runtime;
  }
  void TearDown() override {
    QLocale::setDefault(before_);
    // Invalidate all runtimes first, then run the event loop until none is loading or busy, for at
    // most five seconds. Members are destroyed only after TearDown, so work under way can finish
    // while the store and its folder still exist.
    for (auto& runtime : made_) runtime->invalidate();
    QTest::qWaitFor([&] {
      return std::none_of(made_.begin(), made_.end(), [](const auto& r) { return r->loading() || r->busy(); });
    }, 5000);
  }

  // Declared first because the store's path is taken from it, and destroyed last for the same
  // reason.
  QTemporaryDir root;
  std::shared_ptr<ModuleTrackerCacheStore> store =
      std::make_shared<ModuleTrackerCacheStore>(std::filesystem::path(root.path().toStdString()) / "Tracker Cache");
  std::shared_ptr<OrvantaTest::ManualClock> clock = std::make_shared<OrvantaTest::ManualClock>();
  std::vector<std::shared_ptr<ModuleTrackerLive>> made_;
  // Initialised with the fixture, before SetUp changes the default, so it holds the locale that
  // TearDown puts back.
  const QLocale before_;
};

TEST_F(DataExplorerView, SampleRecordsSearchPickAndFallback) {
  Explorer view(snowExplorer(), nullptr, {});
  EXPECT_EQ(labelTexts(view, u"dataState"_qs), QStringList{u"Sample data · offline"_qs});
  EXPECT_EQ(pickerItems(view), (QStringList{u"North ridge · sample"_qs, u"Lake slope · sample"_qs, u"High peak · sample"_qs}));
  EXPECT_EQ(fieldValues(view), (QStringList{u"180 cm"_qs, u"25 cm"_qs}));
  EXPECT_EQ(labelTexts(view, u"dataSourceTime"_qs), QStringList{u"Source report time unavailable"_qs});
  auto* graphic = view.findChild<ModuleDataGraphic*>();
  ASSERT_NE(graphic, nullptr);
  EXPECT_EQ(graphic->style(), u"snow"_qs);
  // 180 cm on the field's scale of 0 to 300 is 0.6.
  EXPECT_DOUBLE_EQ(graphic->fraction(), 0.6);
  EXPECT_EQ(graphic->height(), 100);
  EXPECT_EQ(graphic->accessibleName(), u"Snow depth"_qs);
  // The reading is the graphic's accessibility value, labelled by its field.
  QAccessibleInterface* readOut = QAccessible::queryAccessibleInterface(graphic);
  ASSERT_TRUE(readOut);
  EXPECT_EQ(readOut->text(QAccessible::Value), u"180 cm"_qs);
  EXPECT_EQ(readOut->text(QAccessible::Name), u"Snow depth"_qs);
  EXPECT_TRUE(readOut->text(QAccessible::Description).isEmpty());

  choose(view, 2);
  // A missing reading replaces the whole text, unit included.
  EXPECT_EQ(fieldValues(view), (QStringList{u"240 cm"_qs, u"Not reported"_qs}));

  search(view, u"  LAKE "_qs);
  EXPECT_EQ(pickerItems(view), QStringList{u"Lake slope · sample"_qs});
  EXPECT_EQ(pickedText(view), u"Lake slope · sample"_qs);  // the chosen one is hidden, not forgotten
  search(view, QString());
  EXPECT_EQ(pickedText(view), u"High peak · sample"_qs);
  // A wheel passing over the unclicked picker on its way down the card
  // leaves the pick (the shared rule hands it to the scrolling panel).
  QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(view.findChild<QComboBox*>(u"dataPicker"_qs), &wheel);
  EXPECT_EQ(pickedText(view), u"High peak · sample"_qs);

  search(view, u"lake"_qs + QString(100, u'x'));
  // The text is 104 characters long, and the field itself is cut back to 80, not just the query
  // made from it.
  EXPECT_EQ(view.findChild<QLineEdit*>(u"dataSearch"_qs)->text().size(), 80);
  EXPECT_EQ(labelTexts(view, u"dataEmpty"_qs), QStringList{u"No matching records"_qs});
  // findChild also sees hidden children and those waiting for deleteLater, so the picker has to
  // have left the widget tree already. The search field stays, or the user could not undo a search
  // without matches.
  EXPECT_EQ(view.findChild<QComboBox*>(u"dataPicker"_qs), nullptr);
  EXPECT_NE(view.findChild<QLineEdit*>(u"dataSearch"_qs), nullptr);
  EXPECT_EQ(view.findChild<ModuleTrackerView*>(), nullptr);
  EXPECT_TRUE(labelTexts(view, u"dataStale"_qs).isEmpty());
}

TEST_F(DataExplorerView, ComparisonCapEmptyUnitAndCompactForm) {
  auto definition = snowExplorer();
  definition.fields[0].unit.clear();
  definition.records.clear();
  // 33 records are one more than the comparison shows. Record 1 has no depth, and the others go up
  // in tens from 0 to 320.
  for (int i = 0; i < 33; ++i)
    definition.records.append(dataRecord(QString::number(i), u"Slope "_qs + QString::number(i), i == 1 ? std::nullopt : std::optional(i * 10.0)));
  definition.records[0].updatedAt = u"2026-12-28 07:00 CET"_qs;

  Explorer view(definition, nullptr, {});
  EXPECT_EQ(fieldValues(view)[0], u"0 "_qs);  // the space stays without a unit
  EXPECT_EQ(labelTexts(view, u"dataSourceTime"_qs), QStringList{u"Source reported: 2026-12-28 07:00 CET"_qs});
  // As with the field value, the separator stays when there is no unit.
  EXPECT_EQ(labelTexts(view, u"compareHeader"_qs), QStringList{u"Snow depth · "_qs});
  EXPECT_EQ(view.findChildren<QWidget*>(u"compareRow"_qs).size(), 32);
  // 32 rows but 31 bars: the row without a reading has only its text.
  EXPECT_EQ(view.findChildren<QProgressBar*>(u"compareBar"_qs).size(), 31);
  const auto values = labelTexts(view, u"compareValue"_qs);
  ASSERT_EQ(values.size(), 32);
  EXPECT_EQ(values[1], u"Not reported"_qs);
  EXPECT_EQ(values[31], u"310"_qs);
  // Children come in tree order, so the last bar belongs to record 31. Its 310 is above the
  // field's upper bound, the fraction stops at 1, and the bar counts in thousandths.
  EXPECT_EQ(view.findChildren<QProgressBar*>(u"compareBar"_qs).last()->value(), 1000);  // 310 of 0...300
  EXPECT_EQ(labelTexts(view, u"compareNote"_qs),
            QStringList{u"Showing the first 32 matches. Search to narrow the comparison."_qs});

  // Exactly 32 records remain: all are shown, and the note about narrowing must not appear.
  definition.records.removeLast();
  Explorer exactly(definition, nullptr, {});
  EXPECT_EQ(exactly.findChildren<QWidget*>(u"compareRow"_qs).size(), 32);
  EXPECT_TRUE(labelTexts(exactly, u"compareNote"_qs).isEmpty());

  // A first record without the graphic's reading shows no graphic.
  definition.records[0].values[0].reset();
  Explorer compact(definition, nullptr, {.compact = true});
  EXPECT_EQ(compact.findChild<ModuleDataGraphic*>(), nullptr);
  EXPECT_EQ(compact.findChild<QLineEdit*>(), nullptr);
  EXPECT_EQ(compact.findChild<QWidget*>(u"dataCompare"_qs), nullptr);
  // Record 2 has a depth of 20, unlike records 0 and 1, so this pick has to create the graphic
  // that was missing. In compact form it is half the normal height.
  choose(compact, 2);
  ASSERT_NE(compact.findChild<ModuleDataGraphic*>(), nullptr);
  EXPECT_EQ(compact.findChild<ModuleDataGraphic*>()->height(), 50);
}

TEST_F(DataExplorerView, LiveRecordsFollowTheRuntime) {
  Explorer preview(snowExplorer(), nullptr, {.live = true});
  EXPECT_EQ(labelTexts(preview, u"dataState"_qs), QStringList{u"Live data preview · connect after installation"_qs});
  EXPECT_EQ(labelTexts(preview, u"dataEmpty"_qs), QStringList{u"No records available"_qs});

  auto runtime = liveRuntime({dataRecord(u"n"_qs, u"Nordkette"_qs, 90.0), dataRecord(u"s"_qs, u"Stubai"_qs, 150.0)});
  Explorer view(snowExplorer(), runtime, {.live = true});
  // With a runtime the sample and preview notes are gone. Before the first refresh the view says
  // it has no records and doesn't fall back to the sample ones.
  EXPECT_TRUE(labelTexts(view, u"dataState"_qs).isEmpty());
  EXPECT_EQ(labelTexts(view, u"dataEmpty"_qs), QStringList{u"No records available"_qs});
  EXPECT_TRUE(labelTexts(view, u"dataStale"_qs).isEmpty());
  auto* tracker = view.findChild<ModuleTrackerView*>();
  ASSERT_NE(tracker, nullptr);
  // The embedded tracker view must not show a value of its own beside the explorer's records.
  EXPECT_TRUE(labelTexts(*tracker, u"trackerValue"_qs).isEmpty());

  QCoro::waitFor(runtime->refresh());
  // The view may catch up only after the refresh task has ended, so poll with the event loop
  // running instead of checking at once.
  ASSERT_TRUE(QTest::qWaitFor([&] { return pickerItems(view).size() == 2; }, 5000));
  EXPECT_EQ(fieldValues(view), (QStringList{u"90 cm"_qs, u"1 cm"_qs}));
  choose(view, 1);
  // The runtime keeps the pick as a record id, not as an index, which is how views with different
  // records can share it.
  EXPECT_EQ(runtime->selectedRecordID(), u"s"_qs);
  EXPECT_EQ(pickedText(view), u"Stubai"_qs);

  // A second view of the same runtime shows the same pick; a pause marks
  // the records as stale.
  Explorer card(snowExplorer(), runtime, {.live = true, .compact = true});
  EXPECT_EQ(pickedText(card), u"Stubai"_qs);
  QCoro::waitFor(runtime->setPaused(true));
  EXPECT_EQ(labelTexts(view, u"dataStale"_qs), QStringList{u"Last known data · updates paused or delayed"_qs});

  // Not live: the sample records, while the pick still goes to the runtime.
  Explorer sample(snowExplorer(), runtime, {.live = false});
  EXPECT_EQ(labelTexts(sample, u"dataState"_qs), QStringList{u"Sample data · offline"_qs});
  // The runtime's pick is "s", which the sample records don't contain, so this view shows its
  // first record.
  EXPECT_EQ(pickedText(sample), u"North ridge · sample"_qs);
  choose(sample, 1);
  // "lake" is an id of the sample only. The live records have no match for it, hence the fallback
  // checked next.
  EXPECT_EQ(runtime->selectedRecordID(), u"lake"_qs);
  EXPECT_EQ(pickedText(view), u"Nordkette"_qs);  // the live view falls back to its first record
}

}  // namespace

namespace {

// The explorer in a module's preview takes a new appearance and text size
// in place: the same view, the search and the pick kept, every text in the
// new ink, and the search field's typed text and hint in that ink too.
TEST_F(DataExplorerView, AChangedAppearanceRestylesTheKeptExplorer) {
  installModuleTrackerViews();
  ModuleRecipeViewOptions options;
  options.compact = false;
  options.ink = DesktopDashboardPalette::forDarkAppearance(false).ink;
  ModuleRecipeView preview(ModuleDataExplorer::sampleRecipe(), std::move(options));
  // A QPointer turns null when its object is deleted, which is how the test later tells a kept
  // explorer from a rebuilt one.
  QPointer<Explorer> explorer = preview.findChild<Explorer*>();
  ASSERT_TRUE(explorer);
  search(*explorer, u"lake"_qs);
  // Taken before the scale changes, as the base for the 1.36 check below.
  const double standardSize = explorer->findChild<QLabel*>(u"dataState"_qs)->font().pointSizeF();

  const QColor dark = DesktopDashboardPalette::forDarkAppearance(true).ink;
  preview.setInk(dark);
  preview.setFontScale(1.36);
  // deleteLater takes effect only in an event loop. Flushing it here makes a replaced explorer
  // really go, so the pointer check and the count below can't be misled by one still waiting.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(explorer) << "the explorer was made anew";
  EXPECT_EQ(preview.findChildren<Explorer*>().size(), 1);
  EXPECT_EQ(explorer->query(), u"lake"_qs);
  EXPECT_EQ(pickedText(*explorer), u"Lake slope · sample"_qs);
  // rgb() ignores alpha, so a label may use a fainter ink as long as the colour is the new one.
  for (auto* label : explorer->findChildren<QLabel*>())
    EXPECT_EQ(label->palette().color(QPalette::WindowText).rgb(), dark.rgb()) << label->text().toStdString();
  EXPECT_NEAR(explorer->findChild<QLabel*>(u"dataState"_qs)->font().pointSizeF(), standardSize * 1.36, 0.01);
  // A fold-out's arrow is drawn in the window text, its title in the button text.
  auto* compare = explorer->findChild<QToolButton*>(u"disclosureHeader"_qs);
  ASSERT_TRUE(compare);
  for (const auto role : {QPalette::WindowText, QPalette::ButtonText})
    EXPECT_EQ(compare->palette().color(role).rgb(), dark.rgb()) << role;
  // Open, the header is still its arrow and title: no checked button ground.
  compare->click();
  ASSERT_TRUE(compare->isChecked());
  QImage header(compare->size(), QImage::Format_ARGB32_Premultiplied);
  header.fill(Qt::transparent);
  // DrawChildren without DrawWindowBackground leaves out the window's ground, so opaque pixels can
  // come only from what the button paints itself.
  compare->render(&header, QPoint(), QRegion(), QWidget::DrawChildren);
  // The arrow and title stay off the outermost rows, while a button ground or frame would reach
  // them.
  for (const int y : {0, header.height() - 1})
    for (int x = 0; x < header.width(); ++x)
      ASSERT_EQ(header.pixelColor(x, y).alpha(), 0) << "a ground or frame at " << x << ", " << y;
  auto* field = explorer->findChild<QLineEdit*>(u"dataSearch"_qs);
  ASSERT_TRUE(field);
  EXPECT_EQ(field->palette().color(QPalette::Text), dark);
  const QColor hint = field->palette().color(QPalette::PlaceholderText);
  // The hint has the colour of the typed text and differs only in alpha, which must stay high
  // enough to read.
  EXPECT_EQ(hint.rgb(), dark.rgb());
  EXPECT_GT(hint.alphaF(), 0.3);
  // The comparison bar's empty track is a tint of the new ink, not a
  // control of the old appearance.
  auto* bar = explorer->findChild<QProgressBar*>(u"compareBar"_qs);
  ASSERT_TRUE(bar);
  QImage drawn(bar->size(), QImage::Format_ARGB32_Premultiplied);
  drawn.fill(Qt::transparent);
  bar->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
  // Four pixels from the right end at mid height: the fill grows from the left, so this point
  // shows the empty track. Its alpha must be visible but faint, and its lightness that of the new
  // ink, with some room for rounding in premultiplied pixels.
  const QColor track = drawn.pixelColor(bar->width() - 4, bar->height() / 2);
  EXPECT_GT(track.alphaF(), 0.05);
  EXPECT_LT(track.alphaF(), 0.3);
  EXPECT_NEAR(track.lightnessF(), dark.lightnessF(), 0.05);
}

}  // namespace
