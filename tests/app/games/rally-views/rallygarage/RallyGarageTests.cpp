// The garage without a screen: its arithmetic as tables (the top view's
// body drag, the wheelbase fit, mounts placed, snapped and hit), the
// username's cleaning, and the sheet, the parts locker and the invitation
// view over a real session, and the workspace's race distance slider: what they
// show and what their controls write.
// The engine first: its `emit` comes before Qt's keyword of that name.
#include "app/games/rally-engine/RallyEngine.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QWidget>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>
#include <QUrlQuery>
#include <QComboBox>
#include <QAbstractButton>
#include <QPointer>
#include <QAccessible>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>

#include <sys/stat.h>

#include "app/created-modules/programs/views/ModuleSceneEnvironment.h"
#include "app/games/rally-scene/RallyArt.h"
#include "app/games/rally-session/RallySession.h"
#include "app/games/rally-views/RallyAssembly.h"
#include "app/games/rally-views/RallyChassis.h"
#include "app/games/rally-views/RallyGarage.h"
#include "app/games/rally-views/RallyGarageGeometry.h"
#include "app/games/rally-views/RallyHeadsUp.h"
#include "app/games/rally-views/RallyInviteView.h"
#include "app/games/rally-views/RallyPartsLocker.h"
#include "app/games/rally-views/RallyGarageControls.h"
#include "app/games/rally-views/RallyWorkspace.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/windows/AppScenes.h"
#include "app/platform/settings/UserDefaults.h"
#include "app/support/ManualClock.h"
#include "app/support/WheelOverControl.h"
#include "core/JSONWriter.h"
#include "tests/app/games/rally-session/rallysession/RallyRoom.h"

using namespace Orvanta;
using namespace Orvanta::RallyGarageGeometry;
using Rally::RallyModuleKind;
using Rally::RallyPart;
using Rally::RallyPartModifier;
using Rally::RallyPartSlot;
using Rally::RallySetup;

namespace {

TEST(RallyGarageMaths, TopViewScaleAndBodyDrag) {
  EXPECT_NEAR(topViewScale({600, 200}), 44.444, 0.001);
  EXPECT_NEAR(topViewScale({300, 400}), 40.0, 1e-9);
  const double s = topViewScale({600, 200});
  struct Case {
    QPointF from, to;
    double length, width;
  };
  const Case cases[] = {
      {{100, 20}, {100, 120}, 2.0, 100 / s},    // vertical only: the shortest body
      {{100, 100}, {300, 100}, 200 / s, 0.35},  // horizontal only: the narrowest
      {{300, 150}, {100, 50}, 200 / s, 100 / s},  // right to left, bottom to top
      {{100, 50}, {300, 150}, 200 / s, 100 / s},  // its mirror
      {{-5000, -5000}, {5000, 5000}, 5.5, 3.0},   // far outside: the caps
  };
  for (const auto& c : cases) {
    const auto [length, width] = draggedBody(c.from, c.to, s);
    EXPECT_NEAR(length, c.length, 1e-9) << c.to.x();
    EXPECT_NEAR(width, c.width, 1e-9) << c.to.x();
  }
}

TEST(RallyGarageMaths, WheelbaseFit) {
  struct Case {
    int axles;
    double radius, wheelbase, fitted;
  };
  const Case cases[] = {
      {4, 0.7, 3.0, 4.2}, {2, 0.7, 4.2, 4.2}, {3, 0.8, 3.0, 3.2},
      {4, 0.8, 2.0, 4.8}, {1, 0.8, 4.8, 4.8}, {2, 0.48, 3.0, 3.0},
  };
  for (const auto& c : cases) {
    RallySetup s;
    s.axles = c.axles;
    s.wheelRadius = c.radius;
    s.wheelbase = c.wheelbase;
    fitWheelbase(s);
    EXPECT_NEAR(s.wheelbase, c.fitted, 1e-12) << c.axles << " axles, radius " << c.radius;
  }
}

TEST(RallyGarageMaths, MountsPlacedSnappedAndHit) {
  RallySetup s;  // a standard engine, id 0
  ASSERT_EQ(s.addModule(RallyModuleKind::booster), 1);
  ASSERT_EQ(s.addModule(RallyModuleKind::booster), 2);
  EXPECT_EQ(s.addModule(RallyModuleKind::booster), std::nullopt) << "two boosters at most";
  EXPECT_EQ(s.modules[1].x, -0.65);
  EXPECT_EQ(s.modules[2].x, 0.65);
  EXPECT_EQ(s.addModule(RallyModuleKind::torque), 0) << "an engine replaces the engine";
  EXPECT_EQ(s.modules[0].kind, RallyModuleKind::torque);
  ASSERT_EQ(s.addModule(RallyModuleKind::wing), 3);
  std::erase_if(s.modules, [](const auto& m) { return m.id == 2; });
  EXPECT_EQ(s.addModule(RallyModuleKind::fin), 2) << "the smallest free id";

  struct Snap {
    double asked, stored;
  };
  const auto wing = [&] { return std::ranges::find_if(s.modules, [](const auto& m) { return m.id == 3; })->x; };
  for (const Snap c : {Snap{0.42, 0.40}, Snap{0.33, 0.35}, Snap{0.125, 0.15}, Snap{-0.125, -0.15}, Snap{7, 1}, Snap{-7, -1}}) {
    s.moveModule(3, c.asked, 0);
    EXPECT_NEAR(wing(), c.stored, 1e-12) << c.asked;
  }
  EXPECT_EQ(placementPercent(0.65), 65);
  EXPECT_EQ(placementPercent(-1), -100);
  EXPECT_EQ(placementPercent(-0.005), -1);

  // Two markers on one spot: the selected one wins, else the later one.
  RallySetup overlap;
  overlap.modules = {{0, RallyModuleKind::standard, 0, 0}, {1, RallyModuleKind::liftWing, 0, 0}};
  const QSizeF area(600, 235);
  const QPointF centre(300, 117.5);
  EXPECT_EQ(hitMount(overlap, 0, area, centre), 0);
  EXPECT_EQ(hitMount(overlap, std::nullopt, area, centre), 1);
  EXPECT_EQ(hitMount(overlap, 0, area, {5, 5}), std::nullopt);
  const QRectF fin = markerRect(RallySetup{}, {0, RallyModuleKind::fin, 0, 0}, area);
  EXPECT_GE(fin.height(), 24);
  EXPECT_GE(fin.width(), 26);
  EXPECT_EQ(draggedMount(overlap, {0, 235}, centre), std::nullopt);
  const auto nose = draggedMount(overlap, area, {2000, 117.5});
  ASSERT_TRUE(nose);
  overlap.moveModule(0, nose->first, nose->second);
  EXPECT_EQ(overlap.modules[0].z, 1) << "dragged past the nose, it stops on the front edge";
}

TEST(RallyGarageMaths, LabelsAndTexts) {
  struct Case {
    double roll;
    const char* rarity;
  };
  for (const Case c : {Case{0.8, "Uncommon"}, Case{0.800001, "Rare"}, Case{0.45, "Common"}, Case{0.450001, "Uncommon"}})
    EXPECT_EQ(rarity(c.roll), QString::fromLatin1(c.rarity)) << c.roll;
  EXPECT_EQ(slotLabel(RallyPartSlot::suspension), QStringLiteral("Suspension"));
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(rallyParameterText(2.1, "m"), QStringLiteral("2.10 m"));
  EXPECT_EQ(rallyParameterText(24000, "N/m"), QStringLiteral("24,000 N/m"));
  EXPECT_EQ(rallyParameterText(24.637185190625402, "°"), QStringLiteral("25 °"));
  EXPECT_EQ(rallyParameterText(2.5, "×"), QStringLiteral("2.50 ×"));
  RallySetup one;
  one.axles = 1;
  one.trackWidth = 0.1;
  EXPECT_EQ(rallyWheelText(one), QStringLiteral("1 wheels · Single track"));
  EXPECT_EQ(rallyWheelText(RallySetup{}), QStringLiteral("4 wheels · Two tracks"));
}

TEST(RallyUsername, CleaningDropsControlAndFormatCharactersAndKeeps24Scalars) {
  using Rally::RallyProfile;
  EXPECT_EQ(RallyProfile::cleanedName(QStringLiteral("Dune\tFox\u200D\u202E!")), QStringLiteral("DuneFox!"));
  EXPECT_EQ(RallyProfile::cleanedName(QStringLiteral("abcdefghijklm\nnopqrstuvwxyzABCD")),
            QStringLiteral("abcdefghijklmnopqrstuvwx"));
  EXPECT_EQ(RallyProfile::cleanedName(QStringLiteral("  ")), QStringLiteral("  ")) << "spaces stay";
  // Flags are two scalars each: twelve of them fill the 24.
  QString flags;
  for (int i = 0; i < 25; ++i) flags += QStringLiteral("\U0001F1EB\U0001F1F7");
  EXPECT_EQ(RallyProfile::cleanedName(flags), flags.left(12 * 4));
  // A mark after 24 letters is a 25th scalar and goes; 24 one-scalar emoji stay whole.
  const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwx");
  EXPECT_EQ(RallyProfile::cleanedName(letters + QStringLiteral("\u0301")), letters);
  QString faces;
  for (int i = 0; i < 24; ++i) faces += QStringLiteral("\U0001F600");
  EXPECT_EQ(RallyProfile::cleanedName(faces), faces);
  // However many marks are stacked on one letter, the name stays within 24 scalars.
  QString stacked = QStringLiteral("e");
  for (int i = 0; i < 100; ++i) stacked += QStringLiteral("\u0301");
  EXPECT_EQ(RallyProfile::cleanedName(stacked).toUcs4().size(), 24);
  // A joined family loses its joiners (format characters) and so splits.
  EXPECT_EQ(RallyProfile::cleanedName(QStringLiteral("\U0001F468\u200D\U0001F469")), QStringLiteral("\U0001F468\U0001F469"));
}

TEST(RallyThumbnail, ANoisySixteenBitPictureStillMakesAValidProfile) {
  QImage noise(32, 32, QImage::Format_RGBA64);
  std::uint32_t state = 7319;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const auto next = [&] { return (state = state * 1664525u + 1013904223u) >> 16; };
      noise.setPixelColor(x, y, QColor::fromRgba64(quint16(next()), quint16(next()), quint16(next()), 65535));
    }
  QByteArray file;
  QBuffer out(&file);
  out.open(QIODevice::WriteOnly);
  ASSERT_TRUE(noise.save(&out, "PNG"));
  ASSERT_GT(file.size(), 6144);
  ASSERT_LE(file.size(), 16384);
  const auto stored = Rally::RallyProfile::normalizedThumbnail(file);
  ASSERT_TRUE(stored);
  EXPECT_LE(stored->size(), 6144);
  EXPECT_TRUE((Rally::RallyProfile{QStringLiteral("Dune Fox"), *stored}.isValid()));
}

TEST(RallyThumbnail, TheFileReaderTakesRegularFilesOnlyAndAtMostOneByteOverTheLimit) {
  QTemporaryDir folder;
  const QString big = folder.filePath(QStringLiteral("big.png"));
  QFile file(big);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(40000, 'x'));
  file.close();
  const auto read = Rally::RallyProfile::readThumbnailFile(big);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->size(), 16385);
  const QString fifo = folder.filePath(QStringLiteral("pipe.png"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  EXPECT_FALSE(Rally::RallyProfile::readThumbnailFile(fifo)) << "a FIFO is refused without waiting for a writer";
  EXPECT_FALSE(Rally::RallyProfile::readThumbnailFile(folder.path()));
  EXPECT_FALSE(Rally::RallyProfile::readThumbnailFile(folder.filePath(QStringLiteral("missing.png"))));
}

class RallyGarageViews : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home.isValid());
    defaults = std::move(*UserDefaults::open(QStringLiteral("rally"), home.path().toStdString()));
  }

  void storeLocker(const std::vector<RallyPart>& parts, const std::vector<RallyPart>& installed = {}) {
    auto list = nlohmann::ordered_json::array();
    for (const auto& part : parts) list.push_back(Rally::encodeJSON(part));
    (void)defaults->set(QStringLiteral("radaRozev.parts"), QByteArray::fromStdString(*KestrelwoodCore::writeJSON(list)));
    RallySetup setup;
    setup.parts = installed;
    (void)defaults->set(QStringLiteral("radaRozev.setup"),
                        QByteArray::fromStdString(*KestrelwoodCore::writeJSON(Rally::encodeJSON(setup))));
  }

  void makeSession() {
    session = std::make_unique<RallySession>(*defaults, RallySessionOptions{true, false}, clock, nullptr,
                                             [] { return std::int64_t{2026}; });
  }

  template <typename T>
  static T* named(QWidget& root, const QString& name) {
    auto* found = root.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
  }

  static std::vector<QWidget*> lockerRows(QWidget& locker) {
    std::vector<QWidget*> rows;
    // In the order they were made: top to bottom.
    for (auto* row : locker.findChildren<QWidget*>(QStringLiteral("rallyLockerRow"), Qt::FindDirectChildrenOnly))
      rows.push_back(row);
    return rows;
  }

  QTemporaryDir home;
  std::unique_ptr<UserDefaults> defaults;
  std::shared_ptr<OrvantaTest::ManualClock> clock = std::make_shared<OrvantaTest::ManualClock>();
  std::unique_ptr<RallySession> session;
};

RallyPart part(std::string id, RallyPartSlot slot, double roll, RallyPartModifier modifier) {
  return RallyPart{std::move(id), slot, roll, modifier, 0};
}

TEST_F(RallyGarageViews, LockerInstallsRemovesAndDiscardsNewestFirst) {
  const RallyPart older = part("crate-1", RallyPartSlot::engine, 0.9, RallyPartModifier::planted);
  const RallyPart newer = part("crate-2", RallyPartSlot::engine, 0.3, RallyPartModifier::supple);
  const RallyPart paint = part("crate-3", RallyPartSlot::paint, 0.5, RallyPartModifier::satin);
  storeLocker({older, newer, paint});
  makeSession();
  RallyPartsLocker locker(*session);
  locker.resize(600, 900);
  locker.show();
  const auto text = [](QWidget* row) {
    QStringList all;
    for (auto* label : row->findChildren<QLabel*>())
      if (label->isVisibleTo(row) && !label->text().isEmpty()) all << label->text();
    return all.join(QLatin1Char('|'));
  };
  auto rows = lockerRows(locker);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_TRUE(text(rows[0]).contains(QStringLiteral("Uncommon · Paint"))) << text(rows[0]).toStdString();
  EXPECT_TRUE(text(rows[0]).contains(QStringLiteral("cosmetic only")));
  EXPECT_TRUE(text(rows[2]).contains(QStringLiteral("Rare · Engine"))) << "the oldest last";
  EXPECT_EQ(named<QLabel>(locker, QStringLiteral("rallyLockerCount"))->text(), QStringLiteral("Collected: 3 / 60"));
  EXPECT_EQ(named<QLabel>(locker, QStringLiteral("rallySlotEngine"))->text(), QStringLiteral("Stock"));

  const auto button = [](QWidget* row, const QString& title) -> QPushButton* {
    for (auto* b : row->findChildren<QPushButton*>())
      if (b->text() == title) return b;
    return nullptr;
  };
  QTest::mouseClick(button(rows[2], QStringLiteral("Install")), Qt::LeftButton);
  EXPECT_EQ(session->setup().parts, std::vector<RallyPart>{older});
  EXPECT_EQ(named<QLabel>(locker, QStringLiteral("rallySlotEngine"))->text(),
            QString::fromStdString(older.handlingSummary()));
  EXPECT_FALSE(button(rows[2], QStringLiteral("Install"))->isVisibleTo(rows[2]));
  EXPECT_FALSE(button(rows[2], QStringLiteral("Discard"))->isEnabled()) << "an installed part stays";
  // A second engine part replaces the first; the first stays in the locker.
  QTest::mouseClick(button(rows[1], QStringLiteral("Install")), Qt::LeftButton);
  EXPECT_EQ(session->setup().parts, std::vector<RallyPart>{newer});
  EXPECT_TRUE(button(rows[2], QStringLiteral("Discard"))->isEnabled());
  QTest::mouseClick(button(rows[2], QStringLiteral("Discard")), Qt::LeftButton);
  EXPECT_EQ(session->inventory(), (std::vector<RallyPart>{newer, paint}));
  rows = lockerRows(locker);
  ASSERT_EQ(rows.size(), 2u);
  QTest::mouseClick(named<QPushButton>(locker, QStringLiteral("rallyRemoveEngine")), Qt::LeftButton);
  EXPECT_TRUE(session->setup().parts.empty());
  EXPECT_EQ(named<QLabel>(locker, QStringLiteral("rallySlotEngine"))->text(), QStringLiteral("Stock"));
  EXPECT_EQ(session->inventory().size(), 2u) << "removing leaves the part in the locker";
  // What the locker keeps is what reaches the disk.
  ASSERT_TRUE(defaults->synchronize().has_value());
  auto reopened = std::move(*UserDefaults::open(QStringLiteral("rally"), home.path().toStdString()));
  EXPECT_TRUE(reopened->data(QStringLiteral("radaRozev.parts")).value_or(QByteArray()).contains("crate-2"));
  EXPECT_FALSE(reopened->data(QStringLiteral("radaRozev.parts")).value_or(QByteArray()).contains("crate-1"));
}

TEST_F(RallyGarageViews, DiscardTakesEveryEntryOfTheIDButNeverAnInstalledPart) {
  // The second driver holds a part whose id a differing part shares;
  // discarding by that id must not touch the installed one.
  const RallyPart entry = part("crate-7", RallyPartSlot::tires, 0.6, RallyPartModifier::planted);
  storeLocker({entry});
  makeSession();
  session->discard(entry);
  EXPECT_TRUE(session->inventory().empty());
  const RallyPart kept = part("crate-8", RallyPartSlot::tires, 0.6, RallyPartModifier::planted);
  storeLocker({kept});
  makeSession();
  session->equip(kept, true);
  RallyPart twin = kept;
  twin.roll = 0.2;
  session->discard(twin);
  EXPECT_EQ(session->inventory(), std::vector<RallyPart>{kept}) << "an installed entry of the id stays";
  session->discard(kept);
  EXPECT_EQ(session->inventory(), std::vector<RallyPart>{kept}) << "an installed part is never discarded";
  // Discard goes by the part's id: an entry of that id goes even where its
  // other fields differ from the part named.
  const RallyPart stored = part("crate-9", RallyPartSlot::engine, 0.4, RallyPartModifier::planted);
  const RallyPart other = part("crate-10", RallyPartSlot::paint, 0.5, RallyPartModifier::satin);
  storeLocker({stored, other});
  makeSession();
  RallyPart sameID = stored;
  sameID.roll = 0.8;
  session->discard(sameID);
  EXPECT_EQ(session->inventory(), std::vector<RallyPart>{other});
  RallyPartsLocker empty(*session);
  EXPECT_FALSE(named<QWidget>(empty, QStringLiteral("rallyLockerCount"))->isHidden());
}

// The garage's texts in the platform's styles at their layout points: the
// callouts at 12, the captions at 10, the titles at their own sizes.
TEST_F(RallyGarageViews, TheGaragesTextsAreInTheirStylesSizes) {
  makeSession();
  RallyGarage garage(*session);
  RallyInviteView invite(*session);
  const auto fontOf = [&](const QString& start) -> QFont {
    for (QWidget* root : {static_cast<QWidget*>(&garage), static_cast<QWidget*>(&invite)})
      for (auto* label : root->findChildren<QLabel*>())
        if (label->text().startsWith(start)) return label->font();
    return {};
  };
  const struct {
    const char* text;
    double points;
    bool bold = false;
  } cases[] = {
      {"Drag a rectangle to shape your chassis.", 12},
      {"Choose a part, place it,", 12},
      {"Find golden parts crates", 12},
      {"Choose one axle and narrow the track", 10},
      {"One part per slot.", 10},
      {"THE GARAGE", 22},
      {"ASSEMBLY BAY", 17},
      {"Race with friends", 13, true},
  };
  for (const auto& c : cases) {
    QFont expected;
    setLayoutPointSize(expected, c.points);
    const QFont font = fontOf(QString::fromUtf8(c.text));
    EXPECT_DOUBLE_EQ(font.pointSizeF(), expected.pointSizeF()) << c.text;
    if (c.bold) EXPECT_EQ(font.weight(), QFont::Bold) << c.text;
  }
}

TEST_F(RallyGarageViews, SheetWritesTheEditedDriverAndChecksTheName) {
  makeSession();
  session->setMode(RallyMode::local);
  RallyGarage garage(*session);
  garage.show();
  EXPECT_EQ(RallyGarage::heightFor(700), 600);
  EXPECT_EQ(RallyGarage::heightFor(500), 520);
  EXPECT_EQ(RallyGarage::heightFor(1200), 800);
  EXPECT_EQ(RallyGarage::heightFor(std::nullopt), 800);

  auto* axles = named<QSpinBox>(garage, QStringLiteral("rallyAxles"));
  RallySetup big = session->setup();
  big.wheelRadius = 0.7;
  session->setSetup(big, false);
  axles->setValue(4);
  EXPECT_EQ(session->setup().axles, 4);
  EXPECT_NEAR(session->setup().wheelbase, 4.2, 1e-12) << "the axles' change fits the wheelbase";
  axles->setValue(2);
  EXPECT_NEAR(session->setup().wheelbase, 4.2, 1e-12) << "fewer axles leave it";

  auto* vehicle = named<QWidget>(garage, QStringLiteral("rallyVehicle"));
  EXPECT_TRUE(vehicle->isVisibleTo(&garage)) << "two drivers at one keyboard";
  auto* leaning = named<QCheckBox>(garage, QStringLiteral("rallyLeaningUnit"));
  leaning->setChecked(true);
  EXPECT_TRUE(session->setup().leaningUnit);
  garage.restoreDefaultSetup();
  EXPECT_EQ(session->setup(), RallySetup{});
  EXPECT_FALSE(leaning->isChecked()) << "the controls follow the restored setup";

  auto* name = named<QLineEdit>(garage, QStringLiteral("rallyUsername"));
  name->clear();
  QTest::keyClicks(name, QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
  EXPECT_EQ(session->profile().name, QStringLiteral("abcdefghijklmnopqrstuvwx"));
  EXPECT_EQ(name->text(), session->profile().name);
  auto* save = named<QPushButton>(garage, QStringLiteral("rallySaveGarage"));
  EXPECT_TRUE(save->isEnabled());
  name->selectAll();
  QTest::keyClicks(name, QStringLiteral("   "));
  EXPECT_FALSE(save->isEnabled()) << "a name of spaces cannot race";
  name->selectAll();
  QTest::keyClicks(name, QStringLiteral("Dune Fox"));
  QTest::mouseClick(save, Qt::LeftButton);
  EXPECT_FALSE(garage.isVisible()) << "saved, the sheet closes";
  ASSERT_TRUE(defaults->synchronize().has_value());
  auto reopened = std::move(*UserDefaults::open(QStringLiteral("rally"), home.path().toStdString()));
  EXPECT_TRUE(reopened->data(QStringLiteral("radaRozev.profile")).value_or(QByteArray()).contains("Dune Fox"));
}

TEST_F(RallyGarageViews, SecondDriverIsEditedAloneAndRestoredAlone) {
  makeSession();
  session->setMode(RallyMode::local);
  RallyGarage garage(*session);
  auto* vehicle = named<QComboBox>(garage, QStringLiteral("rallyVehicle"));
  vehicle->setCurrentIndex(1);
  Q_EMIT vehicle->activated(1);
  ASSERT_EQ(garage.player(), 1);
  named<QSpinBox>(garage, QStringLiteral("rallyAxles"))->setValue(3);
  EXPECT_EQ(session->secondSetup().axles, 3);
  EXPECT_EQ(session->setup().axles, 2);
  RallySetup first = session->setup();
  first.mass = 1200;
  session->setSetup(first, false);
  garage.restoreDefaultSetup();
  EXPECT_EQ(session->secondSetup(), RallySetup{});
  EXPECT_EQ(session->setup().mass, 1200) << "the other driver keeps its setup";
}

// The race distance slider moved by a key or a click beside its knob builds
// the race for the distance it shows; a drag builds it once, on release.
TEST_F(RallyGarageViews, TheDistanceSliderBuildsTheRaceItShows) {
  makeSession();
  session->setNPCCount(2);
  ASSERT_EQ(session->engine().bodies.size(), 3U);
  RallyWorkspace workspace(*session, QStringLiteral("RADA ROZEV"), clock, systemSceneEnvironment());
  QSlider* slider = nullptr;
  for (auto* found : workspace.findChildren<QSlider*>())
    if (found->accessibleName() == QStringLiteral("Race distance")) slider = found;
  ASSERT_TRUE(slider);
  const double before = session->engine().distance;
  QTest::keyClick(slider, Qt::Key_Right);
  EXPECT_EQ(session->distance(), before + 500);
  EXPECT_EQ(session->engine().distance, before + 500) << "the race is built for the distance shown";

  slider->setSliderDown(true);
  slider->setValue(slider->value() + 2);
  EXPECT_EQ(session->distance(), before + 1500);
  EXPECT_EQ(session->engine().distance, before + 500) << "not rebuilt while the knob is held";
  slider->setSliderDown(false);
  EXPECT_EQ(session->engine().distance, before + 1500);
}

// A pointer passing down the garage's page scrolls it: no slider, stepper or
// picker of either section takes a wheel notch it was not clicked for (the
// steering angle once moved 25° to 18° this way).
TEST_F(RallyGarageViews, TheWheelScrollsTheGarageAndLeavesItsControls) {
  makeSession();
  session->setMode(RallyMode::local);
  RallyGarage garage(*session);
  garage.show();
  garage.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&garage));
  auto* scroll = garage.findChild<QScrollArea*>();
  ASSERT_TRUE(scroll);
  const std::string before = *KestrelwoodCore::writeJSON(Rally::encodeJSON(session->setup()));

  QSlider* steering = nullptr;
  for (auto* slider : garage.findChildren<QSlider*>())
    if (slider->accessibleName() == QStringLiteral("Maximum steering angle")) steering = slider;
  ASSERT_TRUE(steering);
  scroll->verticalScrollBar()->setValue(0);
  OrvantaTest::turnWheelOver(steering, false);
  EXPECT_GT(scroll->verticalScrollBar()->value(), 0) << "the page scrolls under the pointer";

  auto* sections = named<QWidget>(garage, QStringLiteral("rallyGarageSection"));
  for (int section = 0; section < 2; ++section) {
    QTest::mouseClick(sections->findChildren<QAbstractButton*>()[section], Qt::LeftButton);
    int turned = 0;
    const QStringList moved = OrvantaTest::controlsTheWheelMoved(scroll->widget(), turned);
    EXPECT_EQ(moved.join(u", ").toStdString(), "") << section;
    EXPECT_GT(turned, 0) << section;
  }
  EXPECT_EQ(*KestrelwoodCore::writeJSON(Rally::encodeJSON(session->setup())), before);

  // Clicked, the slider is the user's: the wheel moves it.
  steering->setFocus(Qt::MouseFocusReason);
  const int value = steering->value();
  OrvantaTest::turnWheelOver(steering);
  EXPECT_NE(steering->value(), value);
}

TEST(RallyAssemblyBayView, PlacesReplacesRemovesAndKeepsTheSelection) {
  RallySetup setup;
  RallyAssemblyBay bay({[&] { return setup; }, [&](const RallySetup& s) { setup = s; }}, [] { return Rally::RallyProfile{}; });
  auto* hardware = bay.findChild<QComboBox*>(QStringLiteral("rallyHardware"));
  auto* place = bay.findChild<QPushButton*>(QStringLiteral("rallyPlacePart"));
  auto* summary = bay.findChild<QLabel*>(QStringLiteral("rallyMountSummary"));
  ASSERT_TRUE(hardware && place && summary);
  const auto choose = [&](RallyModuleKind kind) { hardware->setCurrentIndex(int(kind)); };
  choose(RallyModuleKind::booster);
  QTest::mouseClick(place, Qt::LeftButton);
  QTest::mouseClick(place, Qt::LeftButton);
  EXPECT_EQ(bay.selected(), 2) << "placing selects the new mount";
  EXPECT_FALSE(place->isEnabled()) << "two boosters at most";
  EXPECT_EQ(summary->text(), QStringLiteral("3/6 mounts · 920 kg total"));
  choose(RallyModuleKind::wing);
  for (int i = 0; i < 3; ++i) {
    if (!place->isEnabled()) break;
    QTest::mouseClick(place, Qt::LeftButton);
    choose(i == 0 ? RallyModuleKind::fin : RallyModuleKind::splitter);
  }
  ASSERT_EQ(setup.modules.size(), 6u);
  EXPECT_FALSE(place->isEnabled()) << "six mounts: no other part";
  choose(RallyModuleKind::torque);
  EXPECT_EQ(place->text(), QStringLiteral("Replace engine"));
  EXPECT_TRUE(place->isEnabled()) << "an engine swap stays possible";
  QTest::mouseClick(place, Qt::LeftButton);
  EXPECT_EQ(setup.modules[0].kind, RallyModuleKind::torque);
  EXPECT_EQ(bay.selected(), 0);
  QTest::mouseClick(bay.findChild<QPushButton*>(QStringLiteral("rallyRemovePart")), Qt::LeftButton);
  EXPECT_EQ(setup.engineDriveFactor(), 0);
  EXPECT_EQ(bay.selected(), setup.modules.front().id) << "the first remaining mount";
  choose(RallyModuleKind::compact);
  EXPECT_EQ(place->text(), QStringLiteral("Place part"));
  // Another writer empties the modules: no selection is left.
  setup.modules.clear();
  bay.refresh();
  EXPECT_EQ(bay.selected(), std::nullopt);
  EXPECT_TRUE(place->isEnabled());
}

// The selected mount's button reads in cyan, every other one in gray, also
// one the bay has just made.
TEST(RallyAssemblyBayView, TheSelectedMountsButtonIsCyanTheOthersGray) {
  RallySetup setup;
  RallyAssemblyBay bay({[&] { return setup; }, [&](const RallySetup& s) { setup = s; }}, [] { return Rally::RallyProfile{}; });
  bay.findChild<QComboBox*>(QStringLiteral("rallyHardware"))->setCurrentIndex(int(RallyModuleKind::booster));
  QTest::mouseClick(bay.findChild<QPushButton*>(QStringLiteral("rallyPlacePart")), Qt::LeftButton);
  using Rally::RallyArt::SystemColor;
  const auto ink = [&](int number) {
    return bay.findChild<QPushButton*>(QStringLiteral("rallyMount%1").arg(number))->palette().color(QPalette::ButtonText);
  };
  EXPECT_EQ(ink(1), Rally::RallyArt::systemColor(SystemColor::gray));
  EXPECT_EQ(ink(2), Rally::RallyArt::systemColor(SystemColor::cyan));
  QTest::mouseClick(bay.findChild<QPushButton*>(QStringLiteral("rallyMount1")), Qt::LeftButton);
  EXPECT_EQ(ink(1), Rally::RallyArt::systemColor(SystemColor::cyan));
  EXPECT_EQ(ink(2), Rally::RallyArt::systemColor(SystemColor::gray));
}

// Every mount is an accessible element of its own over its drawn marker;
// the plan itself names and describes nothing.
TEST(RallyAssemblyBayView, EveryMountIsAnAccessibleElementAtItsMarker) {
  RallySetup setup;
  setup.modules.push_back({1, RallyModuleKind::wing, 0.4, -0.6});
  RallyAssemblyBay bay({[&] { return setup; }, [&](const RallySetup& s) { setup = s; }}, [] { return Rally::RallyProfile{}; });
  bay.resize(520, 900);
  bay.show();
  auto* plan = const_cast<RallyAssemblyPlan*>(bay.plan());
  ASSERT_TRUE(plan);
  EXPECT_TRUE(plan->accessibleName().isEmpty());
  EXPECT_TRUE(plan->accessibleDescription().isEmpty());
  const auto elements = [&] {
    std::vector<std::pair<QString, QRect>> found;
    QAccessibleInterface* surface = QAccessible::queryAccessibleInterface(plan);
    for (int i = 0; surface && i < surface->childCount(); ++i) {
      QAccessibleInterface* child = surface->child(i);
      found.emplace_back(child->text(QAccessible::Name), child->rect().translated(-plan->mapToGlobal(QPoint())));
    }
    return found;
  };
  auto shown = elements();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].first, QStringLiteral("Mount 1, Balanced engine. Use placement sliders to move."));
  EXPECT_EQ(shown[1].first, QStringLiteral("Mount 2, Downforce wing. Use placement sliders to move."));
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const QRectF marker = RallyGarageGeometry::markerRect(setup, setup.modules[i], plan->size());
    EXPECT_EQ(shown[i].second, marker.toAlignedRect()) << i;
  }
  setup.modules.erase(setup.modules.begin());
  bay.refresh();
  shown = elements();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].first, QStringLiteral("Mount 2, Downforce wing. Use placement sliders to move."));
}

TEST_F(RallyGarageViews, InvitationAcceptWaitsForTextAndMailCarriesTheLink) {
  makeSession();
  RallyInviteView view(*session);
  auto* accept = named<QPushButton>(view, QStringLiteral("rallyAcceptInvitation"));
  EXPECT_FALSE(accept->isEnabled());
  QTest::keyClicks(named<QLineEdit>(view, QStringLiteral("rallyInvitationField")), QStringLiteral("h"));
  EXPECT_TRUE(accept->isEnabled());
  const QUrl mail = RallyInviteView::mailURL(QStringLiteral("https://relay.example/r/1?t=a&b=c"));
  EXPECT_EQ(mail.scheme(), QStringLiteral("mailto"));
  EXPECT_EQ(QUrlQuery(mail).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
            QStringLiteral("https://relay.example/r/1?t=a&b=c"));
}

// Text in the invitation field that is no invitation leaves a running race
// and the mode alone; an accepted link shows the room's "Leave race" from
// the moment it is accepted, before the relay lets this side in.
TEST_F(RallyGarageViews, OnlyAnInvitationLeavesTheRaceAndTheRoomShowsFromTheAcceptedLink) {
  OrvantaTest::RallyRoom room;
  auto owned = room.link("guest-1", false);
  auto* link = owned.get();
  link->connected = false;
  link->ready = false;
  session = std::make_unique<RallySession>(*defaults, RallySessionOptions{false, true}, clock, std::move(owned));
  session->setAudioFactory({});
  RallyInviteView view(*session);
  view.show();
  auto* field = named<QLineEdit>(view, QStringLiteral("rallyInvitationField"));
  auto* accept = named<QPushButton>(view, QStringLiteral("rallyAcceptInvitation"));
  auto* leave = named<QPushButton>(view, QStringLiteral("rallyLeaveRoom"));
  session->startCountdown();
  ASSERT_TRUE(session->running());
  QTest::keyClicks(field, QStringLiteral("see you at the track"));
  QTest::mouseClick(accept, Qt::LeftButton);
  EXPECT_TRUE(session->running());
  EXPECT_EQ(session->mode(), RallyMode::computer);
  EXPECT_FALSE(leave->isVisibleTo(&view));
  field->setText(QStringLiteral("https://relay.example/join/00000000-0000-4000-8000-000000000000"));
  QTest::mouseClick(accept, Qt::LeftButton);
  EXPECT_FALSE(session->running());
  EXPECT_EQ(session->mode(), RallyMode::friendRace);
  EXPECT_FALSE(link->isConnected()) << "the relay's ready has not come";
  EXPECT_TRUE(leave->isVisibleTo(&view));
  EXPECT_FALSE(accept->isVisibleTo(&view));
}

// A host and a guest in one in-process room, the guest joined and placed
// second on the grid; `prepareGuest` runs on the guest's store before its
// session reads it.
struct JoinedFriendRace {
  explicit JoinedFriendRace(bool guestPersists = false, const std::function<void(UserDefaults&)>& prepareGuest = {}) {
    hostDefaults = std::move(*UserDefaults::open(QStringLiteral("host"), home.path().toStdString()));
    guestDefaults = std::move(*UserDefaults::open(QStringLiteral("guest"), home.path().toStdString()));
    if (prepareGuest) prepareGuest(*guestDefaults);
    auto hostLink = room.link("relay-host", true);
    auto guestLink = room.link("guest-1", false);
    hostEnd = hostLink.get();
    guestEnd = guestLink.get();
    host = std::make_unique<RallySession>(*hostDefaults, RallySessionOptions{.persistsSettings = false}, clock,
                                          std::move(hostLink));
    guest = std::make_unique<RallySession>(*guestDefaults, RallySessionOptions{.persistsSettings = guestPersists},
                                           clock, std::move(guestLink));
    host->setAudioFactory({});
    guest->setAudioFactory({});
    host->hostFriendRace();
    guest->joinFriendRace(QStringLiteral("https://relay.example/join/00000000-0000-4000-8000-000000000000"));
    hostEnd->joined("guest-1");
    room.pump();
  }
  // The host's snapshot of a finished race with these bodies, as the guest receives it.
  void deliverFinish(const std::vector<Rally::RallyBody>& bodies) {
    const Rally::RallyFrame frame{guest->race(), bodies, 20, 0, false, true, 0, {}, {}};
    guestEnd->deliver("relay-host", "snapshot", *KestrelwoodCore::writeJSON(Rally::encodeJSON(frame)));
  }
  ~JoinedFriendRace() { room.drop(); }

  QTemporaryDir home;
  std::unique_ptr<UserDefaults> hostDefaults, guestDefaults;
  std::shared_ptr<OrvantaTest::ManualClock> clock = std::make_shared<OrvantaTest::ManualClock>();
  OrvantaTest::RallyRoom room;
  OrvantaTest::RallyRoom::Link* hostEnd = nullptr;
  OrvantaTest::RallyRoom::Link* guestEnd = nullptr;
  std::unique_ptr<RallySession> host, guest;
};

// A locker whose damaged bytes could not be set aside is written again once
// a part is won: the part is there after a restart.
TEST(RallyLockerStore, APartWonOverAnUnreadableLockerIsSaved) {
  // A registered value is no stored one: it cannot be set aside.
  JoinedFriendRace race(true, [](UserDefaults& store) {
    store.registerDefaults({{QStringLiteral("radaRozev.parts"), DefaultsValue(QByteArray("[{\"id\":"))}});
  });
  RallySession& guest = *race.guest;
  ASSERT_EQ(guest.localRacerIndex(), 1);
  auto bodies = guest.engine().bodies;
  bodies[1].salvage = std::vector<int>{4};
  race.deliverFinish(bodies);
  ASSERT_EQ(guest.inventory().size(), 1u);
  const std::string won = guest.inventory().front().id;
  ASSERT_TRUE(race.guestDefaults->synchronize().has_value());
  auto reopened = std::move(*UserDefaults::open(QStringLiteral("guest"), race.home.path().toStdString()));
  EXPECT_TRUE(reopened->data(QStringLiteral("radaRozev.parts")).value_or(QByteArray()).contains(QByteArray::fromStdString(won)));
}

// A finished race leaves "Race" disabled until the race is replaced, and the
// disabled button does not wear the enabled one's paint.
TEST_F(RallyGarageViews, TheRaceButtonLooksAsDisabledAsItIs) {
  makeSession();
  RallyWorkspace workspace(*session, QStringLiteral("RADA ROZEV"), clock, systemSceneEnvironment());
  auto* race = named<QPushButton>(workspace, QStringLiteral("rallyRace"));
  const QPalette colours = race->palette();
  EXPECT_NE(colours.color(QPalette::Disabled, QPalette::ButtonText), colours.color(QPalette::Active, QPalette::ButtonText));
  EXPECT_NE(colours.color(QPalette::Disabled, QPalette::Button), colours.color(QPalette::Active, QPalette::Button));
}

// Once a race has begun the stage picker is disabled and its face dimmed,
// on the light and the dark desktop alike, also after the look switched in
// place, as in a workspace built in that look.
TEST_F(RallyGarageViews, TheDisabledStagePickerIsDimmedInEitherLook) {
  makeSession();
  const auto luminance = [](const QColor& colour) {
    const auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
  };
  const auto ratio = [&](const QColor& a, const QColor& b) {
    const double one = luminance(a), other = luminance(b);
    return (std::max(one, other) + 0.05) / (std::min(one, other) + 0.05);
  };
  // How strongly the picker's title stands out from its face, as drawn
  // (inside its frame).
  const auto drawnContrast = [&](QComboBox& picker) {
    picker.resize(picker.sizeHint());
    const QImage picture = picker.grab().toImage().copy(picker.rect().adjusted(4, 4, -20, -4));
    std::map<QRgb, int> counts;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) ++counts[picture.pixel(x, y)];
    const QColor face(std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                        return a.second < b.second;
                      })->first);
    double strongest = 1;
    for (const auto& [colour, count] : counts) strongest = std::max(strongest, ratio(QColor(colour), face));
    return strongest;
  };
  const auto inkHost = [](QWidget& host, bool dark) {
    QPalette colours = host.palette();
    colours.setColor(QPalette::WindowText, DesktopDashboardPalette::forDarkAppearance(dark).ink);
    host.setPalette(colours);
  };
  session->startCountdown();
  for (int i = 0; i < 10; ++i) session->step({});
  ASSERT_TRUE(session->running());
  session->stop();
  QWidget switched;
  inkHost(switched, false);
  auto* live = new RallyWorkspace(*session, QStringLiteral("RADA ROZEV"), clock, systemSceneEnvironment(), &switched);
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    inkHost(switched, dark);
    QWidget fresh;
    inkHost(fresh, dark);
    RallyWorkspace built(*session, QStringLiteral("RADA ROZEV"), clock, systemSceneEnvironment(), &fresh);
    auto* picker = named<QComboBox>(*live, QStringLiteral("rallyStage"));
    ASSERT_FALSE(picker->isEnabled());
    const QPalette colours = picker->palette();
    // Full ink stands out over 9 to 1; dimmed, under 6.
    EXPECT_LT(drawnContrast(*picker), 6);
    EXPECT_EQ(colours.color(QPalette::Active, QPalette::Button).lightnessF() < 0.5, dark);
    const QPalette fromScratch = named<QComboBox>(built, QStringLiteral("rallyStage"))->palette();
    for (const auto role : {QPalette::Button, QPalette::ButtonText, QPalette::Text, QPalette::WindowText})
      for (const auto group : {QPalette::Active, QPalette::Disabled})
        EXPECT_EQ(colours.color(group, role), fromScratch.color(group, role)) << int(group) << " " << int(role);
  }
}

// The garage sheet's buttons, the locker's among them, wear the controls of
// the desktop it covers: a dark face on the dark desktop, a disabled Discard
// dimmer than an enabled one, the chosen section marked, also for rows made after the look switched in
// place, as in a sheet built in that look.
TEST_F(RallyGarageViews, TheLockersButtonsWearTheLookOfTheDesktopTheGarageCovers) {
  const RallyPart installed = part("crate-1", RallyPartSlot::engine, 0.9, RallyPartModifier::planted);
  storeLocker({installed, part("crate-2", RallyPartSlot::tires, 0.5, RallyPartModifier::supple),
               part("crate-3", RallyPartSlot::paint, 0.2, RallyPartModifier::satin),
               part("crate-4", RallyPartSlot::trim, 0.7, RallyPartModifier::numbered)},
              {installed});
  makeSession();
  const auto inkHost = [](QWidget& host, bool dark) {
    QPalette colours = host.palette();
    colours.setColor(QPalette::WindowText, DesktopDashboardPalette::forDarkAppearance(dark).ink);
    host.setPalette(colours);
  };
  // The Discard buttons, the installed part's (disabled) first.
  const auto discards = [](QWidget& garage) {
    std::vector<QPushButton*> found;
    for (auto* button : garage.findChildren<QPushButton*>())
      if (button->text() == QStringLiteral("Discard")) found.push_back(button);
    std::ranges::stable_partition(found, [](QPushButton* button) { return !button->isEnabled(); });
    return found;
  };
  QWidget switched;
  inkHost(switched, false);
  auto* live = new RallyGarage(*session, &switched);
  live->show();
  live->findChild<RallyPartsLocker*>()->show();
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    inkHost(switched, dark);
    // A discard after the switch makes the locker's rows anew.
    session->discard(session->inventory().back());
    const auto shown = discards(*live);
    ASSERT_GE(shown.size(), 2u);
    ASSERT_FALSE(shown[0]->isEnabled());
    ASSERT_TRUE(shown[1]->isEnabled());
    const QPalette off = shown[0]->palette(), on = shown[1]->palette();
    EXPECT_EQ(on.color(QPalette::Active, QPalette::Button).lightnessF() < 0.5, dark);
    EXPECT_EQ(off.color(QPalette::Disabled, QPalette::Button).lightnessF() < 0.5, dark);
    EXPECT_NE(off.color(QPalette::Disabled, QPalette::ButtonText), on.color(QPalette::Active, QPalette::ButtonText));
    // The chosen section stands out from the others.
    RallySegments* sections = nullptr;
    for (auto* segments : live->findChildren<RallySegments*>())
      if (segments->accessibleName() == QStringLiteral("Garage section")) sections = segments;
    ASSERT_NE(sections, nullptr);
    const auto face = [&](int index) { return sections->segment(index)->palette().color(QPalette::Button); };
    EXPECT_GT(std::abs(face(sections->current()).lightnessF() - face((sections->current() + 1) % 3).lightnessF()), 0.1);
    QWidget fresh;
    inkHost(fresh, dark);
    RallyGarage built(*session, &fresh);
    const auto fromScratch = discards(built);
    ASSERT_EQ(fromScratch.size(), shown.size());
    for (const auto role : {QPalette::Button, QPalette::ButtonText})
      for (const auto group : {QPalette::Active, QPalette::Disabled})
        for (std::size_t i = 0; i < 2; ++i)
          EXPECT_EQ(shown[i]->palette().color(group, role), fromScratch[i]->palette().color(group, role))
              << i << " " << int(group) << " " << int(role);
  }
}

// The notice beside the controls keeps to two lines: a long one ends in an
// ellipsis, a short one stands as it is.
TEST_F(RallyGarageViews, TheNoticeTakesAtMostTwoLines) {
  makeSession();
  RallyWorkspace workspace(*session, QStringLiteral("RADA ROZEV"), clock, systemSceneEnvironment());
  auto* notice = named<QLabel>(workspace, QStringLiteral("rallyNotice"));
  // Two lines held whole, no room for a third.
  EXPECT_GE(notice->maximumHeight(), 2 * notice->fontMetrics().height());
  EXPECT_LT(notice->maximumHeight(), 3 * notice->fontMetrics().lineSpacing());
  const qreal width = notice->maximumWidth();
  const auto linesOf = [&](const QString& text) {
    QTextLayout layout(text, notice->font());
    layout.beginLayout();
    int count = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine(), ++count)
      line.setLineWidth(width);
    layout.endLayout();
    return count;
  };
  QString longNotice;
  for (int i = 0; i < 30; ++i) longNotice += QStringLiteral("waiting for the host ");
  const QString cut = rallyTextWithinLines(notice->font(), longNotice, width, 2);
  EXPECT_EQ(linesOf(cut), 2);
  EXPECT_TRUE(cut.endsWith(QChar(0x2026)));
  EXPECT_TRUE(longNotice.startsWith(cut.chopped(1).trimmed()));
  const QString shortNotice = QStringLiteral("Ready · waiting for host");
  EXPECT_EQ(rallyTextWithinLines(notice->font(), shortNotice, width, 2), shortNotice);
  EXPECT_EQ(notice->text(), rallyTextWithinLines(notice->font(), session->notice(), width, 2));
}

// A begun race that stands still (paused, or halted when its view lost the
// window) shows a pause sign over the still picture; a running or an unbegun
// race shows none.
TEST_F(RallyGarageViews, ABegunRaceStandingStillShowsThePauseSign) {
  makeSession();
  {
    RallyWorkspace fresh(*session, QStringLiteral("RADA ROZEV"), clock, systemSceneEnvironment());
    fresh.show();
    EXPECT_FALSE(named<QWidget>(fresh, QStringLiteral("rallyPausedSign"))->isVisibleTo(&fresh)) << "nothing begun";
  }
  session->startCountdown();
  for (int i = 0; i < 10; ++i) session->step({});
  ASSERT_TRUE(session->running());
  session->stop();
  RallyWorkspace workspace(*session, QStringLiteral("RADA ROZEV"), clock, systemSceneEnvironment());
  workspace.resize(700, 600);
  workspace.show();
  auto* sign = named<QWidget>(workspace, QStringLiteral("rallyPausedSign"));
  EXPECT_TRUE(sign->isVisibleTo(&workspace));
  auto* area = named<QWidget>(workspace, QStringLiteral("rallyRaceArea"));
  EXPECT_TRUE(area->rect().contains(sign->geometry()));
  QTest::mouseClick(named<QPushButton>(workspace, QStringLiteral("rallyNewRace")), Qt::LeftButton);
  EXPECT_FALSE(sign->isVisibleTo(&workspace)) << "a new race has not begun";
}

// The sound button, in the row's default button style, switches the race's
// sounds and shows which way they stand.
TEST_F(RallyGarageViews, TheSoundButtonSwitchesTheRacesSounds) {
  makeSession();
  RallyWorkspace workspace(*session, QStringLiteral("RADA ROZEV"), clock, systemSceneEnvironment());
  workspace.show();
  auto* sound = named<QPushButton>(workspace, QStringLiteral("rallySound"));
  ASSERT_FALSE(session->muted());
  EXPECT_EQ(sound->toolTip(), QStringLiteral("Toggle race sounds"));
  const qint64 playing = sound->icon().cacheKey();
  QTest::mouseClick(sound, Qt::LeftButton);
  EXPECT_TRUE(session->muted());
  EXPECT_NE(sound->icon().cacheKey(), playing);
  QTest::mouseClick(sound, Qt::LeftButton);
  EXPECT_FALSE(session->muted());
}

// The view a workspace stands in, at a text size and in an appearance's ink.
struct RallyHost {
  RallyHost(RallySession& session, std::shared_ptr<OrvantaTest::ManualClock> clock, AppFontSize size, bool dark,
            bool garage = true) {
    look(size, dark);
    workspace = new RallyWorkspace(session, QStringLiteral("RADA ROZEV"), std::move(clock), systemSceneEnvironment(), &widget);
    widget.resize(900, 900);
    widget.show();
    workspace->resize(900, 900);
    if (garage) workspace->openGarage();
  }
  void look(AppFontSize size, bool dark) {
    applyingAppFontSize(widget, size);
    QPalette colours = widget.palette();
    colours.setColor(QPalette::WindowText, dark ? QColor(245, 245, 245) : QColor(20, 20, 20));
    widget.setPalette(colours);
  }
  RallyGarage& garage() { return *workspace->garage(); }
  QWidget widget;
  RallyWorkspace* workspace = nullptr;
};

// The garage is a window of its own over the workspace: it takes the text
// size and the look of the view it covers, and a switch while it is open
// leaves it as one opened in the new state.
TEST_F(RallyGarageViews, TheSheetFollowsTheTextSizeAndLookOfTheViewItCovers) {
  makeSession();
  RallyHost live(*session, clock, AppFontSize::standard, false);
  ASSERT_NE(live.workspace->garage(), nullptr);
  const auto fontOf = [](QWidget& root, const QString& name) { return root.findChild<QWidget*>(name)->font().pointSizeF(); };
  const auto labelFont = [](QWidget& root, const QString& text) {
    for (auto* label : root.findChildren<QLabel*>())
      if (label->text() == text) return label->font().pointSizeF();
    return 0.0;
  };
  const QStringList controls{QStringLiteral("rallyLeaningUnit"), QStringLiteral("rallyTires"),
                             QStringLiteral("rallyAxles"),       QStringLiteral("rallySaveGarage"),
                             QStringLiteral("rallyUsername"),    QStringLiteral("rallyGarageTitle"),
                             QStringLiteral("rallyLockerTitle"), QStringLiteral("rallyLockerCount"),
                             QStringLiteral("rallyLockerEmpty"), QStringLiteral("rallyAssemblyTitle")};
  std::map<QString, double> standard;
  for (const auto& name : controls) standard[name] = fontOf(live.garage(), name);
  const double tiresAtStandard = labelFont(live.garage(), QStringLiteral("Tires"));

  live.look(AppFontSize::extraLarge, true);
  RallyHost fresh(*session, clock, AppFontSize::extraLarge, true);
  for (const auto& name : controls) {
    SCOPED_TRACE(name.toStdString());
    EXPECT_GT(fontOf(live.garage(), name), standard[name]);
    EXPECT_DOUBLE_EQ(fontOf(live.garage(), name), fontOf(fresh.garage(), name));
  }
  EXPECT_GT(labelFont(live.garage(), QStringLiteral("Tires")), tiresAtStandard);
  QFont headline;
  setLayoutPointSize(headline, 13 * scale(AppFontSize::extraLarge));
  EXPECT_DOUBLE_EQ(fontOf(live.garage(), QStringLiteral("rallyLockerTitle")), headline.pointSizeF());
  for (auto* host : {&live, &fresh}) {
    SCOPED_TRACE(host == &live ? "switched" : "fresh");
    RallyGarage& garage = host->garage();
    EXPECT_LT(garage.palette().color(QPalette::Window).lightnessF(), 0.5) << "a dark sheet under light ink";
    auto* notice = named<QLabel>(garage, QStringLiteral("rallyGarageNotice"));
    EXPECT_GT(notice->palette().color(QPalette::WindowText).lightnessF(), 0.5);
    // The symbol beside the title stands as tall as its text.
    EXPECT_EQ(named<QWidget>(garage, QStringLiteral("rallyGarageSymbol"))->sizeHint().height(),
              std::lround(20 * scale(AppFontSize::extraLarge)));
    // No parameter's label is cut: its column widens to the longest.
    garage.layout()->activate();
    for (const auto& row : RallySetup::parameters()) {
      const QString text = QString::fromUtf8(row.label.data(), qsizetype(row.label.size()));
      for (auto* label : garage.findChildren<QLabel*>())
        if (label->text() == text) {
          label->parentWidget()->layout()->activate();
          EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(text)) << text.toStdString();
        }
    }
  }
}

// The invitation is a popup window of its own: it takes the look and the
// text size of the workspace it opens from, also when they switch while it
// is open, so its secondary texts never stand light on a light ground.
TEST_F(RallyGarageViews, TheInvitationTakesTheLookOfTheWorkspace) {
  makeSession();
  RallyHost host(*session, clock, AppFontSize::standard, false, false);
  host.workspace->openInvitations();
  RallyInviteView* invite = host.workspace->invitations();
  ASSERT_TRUE(invite);
  const auto disclosure = [&] {
    for (auto* label : invite->findChildren<QLabel*>())
      if (label->text().startsWith(QStringLiteral("Uses the"))) return label;
    return static_cast<QLabel*>(nullptr);
  };
  ASSERT_TRUE(disclosure());
  const auto contrast = [&] {
    return std::abs(disclosure()->palette().color(QPalette::WindowText).lightnessF() -
                    invite->palette().color(QPalette::Window).lightnessF());
  };
  EXPECT_GT(invite->palette().color(QPalette::Window).lightnessF(), 0.5);
  const double standardTitle = named<QPushButton>(*invite, QStringLiteral("rallyInviteFriend"))->font().pointSizeF();
  host.look(AppFontSize::extraLarge, true);
  EXPECT_LT(invite->palette().color(QPalette::Window).lightnessF(), 0.5) << "a dark ground under light ink";
  EXPECT_GT(contrast(), 0.4);
  EXPECT_GT(named<QPushButton>(*invite, QStringLiteral("rallyInviteFriend"))->font().pointSizeF(), standardTitle);
}

// The sheet has no cancel: Escape and the window's close leave it open, and
// only a save that succeeds closes it.
TEST_F(RallyGarageViews, OnlyASuccessfulSaveClosesTheSheet) {
  makeSession();
  RallyHost host(*session, clock, AppFontSize::standard, false);
  QPointer<RallyGarage> garage = host.workspace->garage();
  ASSERT_TRUE(garage && garage->isVisible());
  QTest::keyClick(garage, Qt::Key_Escape);
  EXPECT_TRUE(garage->isVisible()) << "Escape";
  garage->close();
  EXPECT_TRUE(garage->isVisible()) << "the window's close";
  session->setProfileName(QStringLiteral("   "));
  garage->saveAndReturn();
  EXPECT_TRUE(garage->isVisible()) << "a name of spaces cannot race";
  session->setProfileName(QStringLiteral("Dune Fox"));
  garage->saveAndReturn();
  EXPECT_TRUE(!garage || !garage->isVisible());
}

// The header's flag, the starting grid's marks and the spectating chevrons
// stand as tall as the text beside them at every text size; the lobby lies
// on a rounded ground.
TEST(RallyWorkspaceLook, SymbolsFollowTheTextSizeAndTheLobbyHasItsGround) {
  JoinedFriendRace race;
  race.host->setNPCCount(1);
  race.room.pump();
  RallyHost host(*race.host, race.clock, AppFontSize::standard, false, false);
  auto* flag = host.workspace->findChild<RallySymbol*>(QStringLiteral("rallyFlag"));
  ASSERT_NE(flag, nullptr);
  EXPECT_EQ(flag->symbol(), QStringLiteral("flag.checkered"));
  auto* lobby = host.workspace->findChild<QWidget*>(QStringLiteral("rallyLobby"));
  ASSERT_TRUE(lobby && lobby->isVisibleTo(host.workspace));
  const auto marks = [&] {
    QStringList names;
    for (auto* mark : lobby->findChildren<RallySymbol*>())
      if (mark->isVisibleTo(lobby)) names << mark->symbol();
    return names;
  };
  EXPECT_EQ(marks(), (QStringList{QStringLiteral("circle"), QStringLiteral("circle"), QStringLiteral("checkmark.circle.fill")}))
      << "host and guest in the garage, the computer ready";
  const int flagAtStandard = flag->sizeHint().height();
  const int markAtStandard = lobby->findChild<RallySymbol*>()->sizeHint().height();
  EXPECT_EQ(flagAtStandard, 22);

  host.look(AppFontSize::extraLarge, true);
  EXPECT_EQ(flag->sizeHint().height(), std::lround(22 * scale(AppFontSize::extraLarge)));
  EXPECT_GT(lobby->findChild<RallySymbol*>()->sizeHint().height(), markAtStandard);

  lobby->resize(400, 120);
  const QImage picture = lobby->grab().toImage();
  // The corner stands outside the rounded ground, the padding on it.
  EXPECT_NE(picture.pixel(5, picture.height() / 2), picture.pixel(0, 0));
  EXPECT_EQ(picture.pixel(picture.width() - 5, picture.height() / 2), picture.pixel(5, picture.height() / 2));
}

// The lobby's waiting marks and the empty locker's box stand in the host's
// ink at six tenths, drawn so, in either appearance and after a switch.
TEST(RallyWorkspaceLook, WaitingMarksAndTheEmptyLockerTakeTheHostsSecondaryInk) {
  JoinedFriendRace race;
  race.room.pump();
  RallyHost host(*race.host, race.clock, AppFontSize::standard, false);
  auto* lobby = host.workspace->findChild<QWidget*>(QStringLiteral("rallyLobby"));
  ASSERT_NE(lobby, nullptr);
  std::vector<RallySymbol*> marks;
  for (auto* mark : lobby->findChildren<RallySymbol*>())
    if (mark->isVisibleTo(lobby) && mark->symbol() == QStringLiteral("circle")) marks.push_back(mark);
  ASSERT_FALSE(marks.empty()) << "a driver waiting in the garage";
  for (auto* mark : host.garage().findChildren<RallySymbol*>())
    if (mark->symbol() == QStringLiteral("shippingbox")) marks.push_back(mark);
  ASSERT_EQ(marks.back()->symbol(), QStringLiteral("shippingbox"));
  // The most opaque pixel of the symbol drawn alone (the locker's box at
  // its own size while its page is not shown).
  const auto drawnInk = [](RallySymbol& mark) {
    if (mark.size().isEmpty()) mark.resize(mark.sizeHint());
    QImage alone(mark.size(), QImage::Format_ARGB32);
    alone.fill(Qt::transparent);
    mark.render(&alone, {}, {}, QWidget::DrawChildren);
    QColor inkiest(Qt::transparent);
    for (int y = 0; y < alone.height(); ++y)
      for (int x = 0; x < alone.width(); ++x)
        if (alone.pixelColor(x, y).alpha() > inkiest.alpha()) inkiest = alone.pixelColor(x, y);
    return inkiest;
  };
  for (const bool dark : {false, true, false}) {
    host.look(AppFontSize::standard, dark);
    QColor wanted = dark ? QColor(245, 245, 245) : QColor(20, 20, 20);
    wanted.setAlphaF(0.6F);
    for (auto* mark : marks) {
      SCOPED_TRACE(mark->symbol().toStdString() + (dark ? " dark" : " light"));
      EXPECT_TRUE(QTest::qWaitFor([&] { return mark->tint() == wanted; }, 5000)) << mark->tint().name(QColor::HexArgb).toStdString();
      const QColor drawn = drawnInk(*mark);
      EXPECT_NEAR(drawn.alpha(), wanted.alpha(), 2);
      EXPECT_NEAR(drawn.red(), wanted.red(), 3);
    }
  }
}

// The words over the race (the crate notice, the countdown, the finish
// panel) follow the text size: a switch while shown paints as a fresh build
// at the new size, and a larger size takes more room.
TEST(RallyHeadsUpLook, TheNoticesOverTheRaceFollowTheTextSize) {
  RallyHeadsUpState state;
  state.centre.stage = QStringLiteral("Desert Ridge");
  state.centre.figures = QStringLiteral("0 / 200 m");
  state.crateNotice = QStringLiteral("Found: Planted Airbox");
  state.countdown = 2;
  state.finished = true;
  state.finishTitle = QStringLiteral("Dune Fox wins the duel");
  state.finishLine = QStringLiteral("The finish is yours.");
  struct Shown {
    explicit Shown(AppFontSize size, const RallyHeadsUpState& state) : overlay(new RallyHeadsUpOverlay(&host)) {
      applyingAppFontSize(host, size);
      host.resize(900, 560);
      overlay->setGeometry(host.rect());
      overlay->setState(state);
    }
    QImage picture() const { return overlay->grab().toImage(); }
    // The finish panel's width along the area's middle row.
    int panelWidth() const {
      const QImage image = picture();
      const QRgb outside = image.pixel(2, image.height() / 2);
      int width = 0;
      for (int x = 0; x < image.width(); ++x) width += image.pixel(x, image.height() / 2) != outside;
      return width;
    }
    QWidget host;
    RallyHeadsUpOverlay* overlay;
  };
  Shown live(AppFontSize::standard, state);
  const int standardWidth = live.panelWidth();
  applyingAppFontSize(live.host, AppFontSize::extraLarge);
  const Shown fresh(AppFontSize::extraLarge, state);
  EXPECT_GT(fresh.panelWidth(), standardWidth);
  EXPECT_EQ(live.picture(), fresh.picture());
}

// The finished race's line names who fell: the guest's own car, or a rival.
TEST(RallyHeadsUpFall, TheLineSaysWhoFell) {
  JoinedFriendRace race;
  RallySession& guest = *race.guest;
  ASSERT_EQ(guest.localRacerIndex(), 1);
  struct Case {
    std::vector<bool> fallen;
    const char* line;
  } cases[] = {
      {{false, true}, "You fell from the course."},
      {{true, false}, "A rival fell from the course."},
      {{false, false}, "The finish is yours."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto bodies = guest.engine().bodies;
    for (std::size_t i = 0; i < bodies.size(); ++i) bodies[i].fallen = c.fallen[i];
    race.deliverFinish(bodies);
    ASSERT_TRUE(guest.engine().finished);
    EXPECT_EQ(rallyHeadsUp(guest).finishLine, QString::fromUtf8(c.line));
  }
}

}  // namespace
