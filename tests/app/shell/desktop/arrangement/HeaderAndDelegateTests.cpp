// The column header's arrangement and preset controls, and the drop
// delegate every drop area shares.
#include <QApplication>
#include <QLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QAbstractButton>

#include <gtest/gtest.h>

#include "app/shell/desktop/arrangement/ArrangementFixture.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/text/ModuleText.h"
#include "app/support/PointerHover.h"

using namespace Orvanta;
using namespace OrvantaTest;
using Position = DesktopModuleDrop::Position;

namespace {

TEST(ArrangementDropDelegate, TakesOnlyTheRecordedDragAndClearsItWithTheDrop) {
  std::vector<std::optional<Position>> updates;
  std::vector<std::pair<QString, Position>> performed;
  DesktopArrangementDropDelegate delegate{40, [&](auto position) { updates.push_back(position); },
                                          [&](const QString& dragged, Position position) {
                                            performed.emplace_back(dragged, position);
                                            return true;
                                          }};
  std::unique_ptr<QMimeData> data(beginArrangementDrag("moon"));
  EXPECT_TRUE(delegate.validateDrop(data.get()));
  delegate.dropEntered(10);
  delegate.dropUpdated(30);
  delegate.dropExited();
  EXPECT_EQ(updates, (std::vector<std::optional<Position>>{Position::above, Position::below, std::nullopt}));

  EXPECT_TRUE(delegate.performDrop(20));
  ASSERT_EQ(performed.size(), 1u);
  EXPECT_EQ(performed.front(), std::make_pair(QString("moon"), Position::centerBelow));
  EXPECT_EQ(updates.back(), std::nullopt);
  // Until a new drag starts, nothing is accepted and a drop does nothing.
  EXPECT_FALSE(delegate.validateDrop(data.get()));
  updates.clear();
  EXPECT_FALSE(delegate.performDrop(20));
  EXPECT_EQ(performed.size(), 1u);
  EXPECT_EQ(updates, (std::vector<std::optional<Position>>{std::nullopt}));
}

class ColumnHeader : public ArrangementFixture {
 protected:
  QAbstractButton* button(DesktopDashboardView& view, const char* name) { return view.findChild<QAbstractButton*>(name); }
};

TEST_F(ColumnHeader, TheControlsStayInTheColumnWhereArrangingBegan) {
  // Nothing built in on the right: the controls lead the left column.
  showModules({{DesktopModule::clock, DesktopSide::left}});
  auto left = column(DesktopSide::left);
  auto right = column(DesktopSide::right);
  EXPECT_EQ(left->controlSide(), DesktopSide::left);
  EXPECT_TRUE(button(*left, "arrangeButton")->isVisibleTo(left.get()));
  EXPECT_FALSE(button(*right, "arrangeButton")->isVisibleTo(right.get()));
  EXPECT_TRUE(left->findChild<QWidget*>("presetDots")->isVisibleTo(left.get()));
  EXPECT_EQ(button(*left, "arrangeButton")->toolTip(), "Arrange desktop modules");

  left->toggleArrangement();
  EXPECT_TRUE(model().isReorderingDesktopModules());
  EXPECT_EQ(button(*left, "arrangeButton")->toolTip(), "Finish arranging desktop modules");
  // A drop that fills the right stack leaves them where they are.
  EXPECT_TRUE(right->performDrop({"clock"}, std::nullopt, Position::above));
  EXPECT_EQ(model().side(DesktopModule::clock), DesktopSide::right);
  EXPECT_EQ(left->controlSide(), DesktopSide::left);
  EXPECT_EQ(right->controlSide(), DesktopSide::left);

  right->toggleArrangement();
  EXPECT_FALSE(model().isReorderingDesktopModules());
  EXPECT_FALSE(model().desktopReorderingControlSide().has_value());
  EXPECT_EQ(left->controlSide(), DesktopSide::right);
  EXPECT_TRUE(button(*right, "arrangeButton")->isVisibleTo(right.get()));
}

// Outside arranging, the controls go where the right stack's modules say,
// as soon as the columns are laid out again after a module came or went.
TEST_F(ColumnHeader, TheControlsFollowTheRightStackOutsideArranging) {
  showModules({{DesktopModule::clock, DesktopSide::left}});
  auto left = column(DesktopSide::left);
  auto right = column(DesktopSide::right);
  const auto controlsIn = [&](DesktopDashboardView& view) {
    return button(view, "arrangeButton")->isVisibleTo(&view) &&
           view.findChild<QWidget*>("presetDots")->isVisibleTo(&view);
  };
  EXPECT_TRUE(controlsIn(*left));
  for (const bool shown : {true, false}) {
    SCOPED_TRACE(shown ? "a module joins the right stack" : "the right stack empties");
    if (shown) {
      ASSERT_TRUE(model().placeModule(DesktopModule::calendar, DesktopSide::right, DesktopDisplayContext::primary));
    } else {
      ASSERT_TRUE(model().setModule(DesktopModule::calendar, false, DesktopDisplayContext::primary));
    }
    // The columns' layout pass.
    left->reload();
    right->reload();
    EXPECT_EQ(controlsIn(*right), shown);
    EXPECT_EQ(controlsIn(*left), !shown);
  }
}

TEST_F(ColumnHeader, PresetNamesAreRenamedCutAndFallBack) {
  showModules({{DesktopModule::clock, DesktopSide::right}});
  model().selectDesktopPreset(1, DesktopDisplayContext::primary);
  auto right = column(DesktopSide::right);
  auto* title = button(*right, "presetNameButton");
  // Unnamed: the product name, and the dot's help numbers the preset.
  EXPECT_EQ(title->text(), "ORVANTA");
  EXPECT_EQ(button(*right, "presetDot1")->toolTip(), "Select Preset 2");

  right->beginPresetRename();
  EXPECT_TRUE(right->isEditingPresetName());
  EXPECT_EQ(right->presetNameDraft(), "");
  right->setPresetNameDraft(QString(30, QChar('n')));
  right->commitPresetRename();
  EXPECT_FALSE(right->isEditingPresetName());
  EXPECT_EQ(model().storedDesktopPresetName(1), QString(24, QChar('n')));
  EXPECT_EQ(title->text(), QString(24, QChar('n')));

  // Escape ends without a rename.
  right->beginPresetRename();
  right->setPresetNameDraft("Gone");
  right->cancelPresetRename();
  EXPECT_EQ(model().storedDesktopPresetName(1), QString(24, QChar('n')));

  // A dot first stores the name being typed, then switches.
  right->beginPresetRename();
  right->setPresetNameDraft("Focus");
  button(*right, "presetDot2")->click();
  EXPECT_EQ(model().storedDesktopPresetName(1), "Focus");
  EXPECT_EQ(model().desktopPresetIndex(DesktopDisplayContext::primary), 2);
  EXPECT_FALSE(right->isEditingPresetName());
  EXPECT_EQ(button(*right, "presetDot1")->toolTip(), "Select Focus");
}

// The preset name is a plain hover button: the header's ink at rest, the
// full ink under the pointer, in either appearance.
TEST_F(ColumnHeader, ThePresetNameTakesTheFullInkUnderThePointer) {
  showModules({{DesktopModule::clock, DesktopSide::right}});
  auto right = column(DesktopSide::right);
  right->show();
  auto* title = qobject_cast<HoverButton*>(button(*right, "presetNameButton"));
  ASSERT_NE(title, nullptr);
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    model().setUsesDarkDesktopAppearance(dark);
    const QColor ink = DesktopDashboardPalette::forDarkAppearance(model().desktopChromeIsOnDark()).ink;
    EXPECT_EQ(title->titleColor(), withAlpha(ink, 0.62));
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(title, &enter);
    EXPECT_EQ(title->titleColor(), ink);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(title, &leave);
    EXPECT_EQ(title->titleColor(), withAlpha(ink, 0.62));
  }
}

// The dots are plain hover buttons: a dot drawn in the ink turns the ink's
// hover colour under the pointer (white on light ink, black on dark), the
// active dot keeps the accent colour; leaving gives back the resting face.
TEST_F(ColumnHeader, TheDotsDrawnInTheInkTakeTheHoverColourUnderThePointer) {
  showModules({{DesktopModule::clock, DesktopSide::right}});
  auto right = column(DesktopSide::right);
  right->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(right.get()));
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    model().setUsesDarkDesktopAppearance(dark);
    const QColor ink = DesktopDashboardPalette::forDarkAppearance(model().desktopChromeIsOnDark()).ink;
    const QColor hover = ink.lightnessF() >= 0.5 ? QColor(Qt::white) : QColor(Qt::black);
    for (const int index : {1, 0}) {
      const QByteArray name = "presetDot" + QByteArray::number(index);
      SCOPED_TRACE(name.constData());
      const bool active = index == model().desktopPresetIndex(DesktopDisplayContext::primary);
      QAbstractButton* dot = button(*right, name.constData());
      const QImage resting = dot->grab().toImage();
      pointerEnters(*dot);
      const QImage hovered = dot->grab().toImage();
      if (active) {
        EXPECT_EQ(hovered, resting) << "the accent took the ink's hover colour";
      } else {
        EXPECT_EQ(hovered.pixelColor(hovered.rect().center()), hover);
      }
      pointerLeaves(*dot);
      EXPECT_EQ(dot->grab().toImage(), resting);
    }
  }
}

// The name field opens at its full width of 170 beside the dots: a long
// name that fits it shows whole, its first letter at the field's start with
// the cursor after its last; one wider than that scrolls within it.
TEST_F(ColumnHeader, ThePresetNameFieldShowsAKeptNameWholeWithinItsWidth) {
  showModules({{DesktopModule::clock, DesktopSide::right}});
  auto right = column(DesktopSide::right);
  right->show();
  for (const auto& [name, whole] : {std::pair{QStringLiteral("Writing in the afternoon"), true},
                                    std::pair{QString(24, QChar('W')), false}}) {
    SCOPED_TRACE(name.toStdString());
    model().renameDesktopPreset(0, name);
    QTest::mouseClick(button(*right, "presetNameButton"), Qt::LeftButton);
    auto* editor = right->findChild<QLineEdit*>("presetNameEditor");
    ASSERT_NE(editor, nullptr);
    editor->parentWidget()->layout()->activate();
    EXPECT_EQ(editor->width(), 170);
    EXPECT_LT(editor->geometry().right(), right->findChild<QWidget*>("presetDots")->geometry().left());
    editor->end(false);
    // The field scrolls to the cursor as it draws.
    (void)editor->grab();
    const int first = editor->cursorPositionAt(QPoint(editor->contentsRect().left() + 3, editor->height() / 2));
    EXPECT_EQ(first == 0, whole) << "the field starts at character " << first;
    right->cancelPresetRename();
  }
}

// The first click on the title of a column that is not the active window:
// the press activates it, and the activation's focus comes to the title
// (its first Tab stop) while the button is still held. The click renames
// all the same, and the focus then goes where a click leaves it.
TEST_F(ColumnHeader, AClickThatActivatesTheColumnOpensTheNameField) {
  showModules({{DesktopModule::clock, DesktopSide::right}});
  auto right = column(DesktopSide::right);
  QWidget elsewhere;
  right->show();
  elsewhere.show();
  QApplication::setActiveWindow(&elsewhere);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
  auto* title = button(*right, "presetNameButton");
  QTest::mousePress(title, Qt::LeftButton);
  QApplication::setActiveWindow(right.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(right.get()));
  QTest::mouseRelease(title, Qt::LeftButton);
  EXPECT_TRUE(right->isEditingPresetName());
  auto* editor = right->findChild<QLineEdit*>("presetNameEditor");
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(QTest::qWaitFor([&] { return editor->hasFocus(); }, 2'000));
  right->cancelPresetRename();
}

// The preset name and the dots are stops of Tab in the header's order, show
// the keyboard's focus, and answer Space: a dot switches, the name renames.
TEST_F(ColumnHeader, TabReachesThePresetNameAndDotsAndSpaceUsesThem) {
  showModules({{DesktopModule::clock, DesktopSide::right}});
  auto right = column(DesktopSide::right);
  right->show();
  QApplication::setActiveWindow(right.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(right.get()));
  auto* title = button(*right, "presetNameButton");
  const QList<QAbstractButton*> order{title, button(*right, "presetDot0"), button(*right, "presetDot1"),
                                  button(*right, "presetDot2"), button(*right, "arrangeButton")};
  title->setFocus(Qt::TabFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), title);
  for (int index = 1; index < order.size(); ++index) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), order[index]) << index;
  }
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  auto* dot = order[2];
  ASSERT_EQ(QApplication::focusWidget(), dot);
  QTest::keyClick(dot, Qt::Key_Space);
  EXPECT_EQ(model().desktopPresetIndex(DesktopDisplayContext::primary), 1);
  const QImage focused = dot->grab().toImage();
  QTest::keyClick(dot, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_NE(dot->grab().toImage(), focused) << "the focused dot shows a ring";
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  ASSERT_EQ(QApplication::focusWidget(), title);
  QTest::keyClick(title, Qt::Key_Space);
  EXPECT_TRUE(right->isEditingPresetName());
  right->cancelPresetRename();
}

// The longest name a preset keeps gives way to the dots and the arrangement
// button, and is cut at its tail rather than drawn across them.
TEST_F(ColumnHeader, ALongPresetNameStaysClearOfTheDots) {
  showModules({{DesktopModule::clock, DesktopSide::right}});
  model().renameDesktopPreset(0, QString(24, QChar('W')));
  auto right = column(DesktopSide::right);
  right->layout()->activate();
  auto* title = button(*right, "presetNameButton");
  auto* dots = right->findChild<QWidget*>("presetDots");
  auto* arrange = button(*right, "arrangeButton");
  title->parentWidget()->layout()->activate();
  EXPECT_LT(title->geometry().right(), dots->geometry().left());
  EXPECT_LT(dots->geometry().right(), arrange->geometry().left());
  EXPECT_LE(arrange->geometry().right(), title->parentWidget()->width());
  EXPECT_EQ(title->text(), QString(24, QChar('W')));

  // Cut, not clipped: the title's last column is plain background.
  const QImage drawn = title->grab().toImage();
  ASSERT_FALSE(drawn.isNull());
  const int last = drawn.width() - 1;
  bool plain = true;
  for (int y = 1; y < drawn.height(); ++y) plain = plain && drawn.pixel(last, y) == drawn.pixel(last, 0);
  EXPECT_TRUE(plain);
}

// The title is caption 2 at every text size, switched while shown: the same
// line height and width for "ORVANTA" and the preset name, and each header
// keeps its parts apart, in order, inside the column.
TEST_F(ColumnHeader, TheTitleKeepsTheCaptionSizeAtEveryTextSize) {
  showModules({{DesktopModule::clock, DesktopSide::left}, {DesktopModule::moon, DesktopSide::right}});
  auto left = column(DesktopSide::left);
  auto right = column(DesktopSide::right);
  auto* product = left->findChild<QLabel*>("headerTitle");
  auto* preset = button(*right, "presetNameButton");
  ASSERT_TRUE(product && preset);
  const QFontMetrics caption(fixedFont(10, QFont::DemiBold));
  const auto inOrder = [](DesktopDashboardView& view, std::initializer_list<const char*> names) {
    const QWidget* header = nullptr;
    int edge = -1;
    for (const char* name : names) {
      const auto* part = view.findChild<QWidget*>(name);
      if (!part || !part->isVisibleTo(&view)) return testing::AssertionFailure() << name << " is not shown";
      if (part->geometry().left() <= edge) return testing::AssertionFailure() << name << " overlaps the part before";
      edge = part->geometry().right();
      header = part->parentWidget();
    }
    if (edge >= header->width()) return testing::AssertionFailure() << "the row reaches past the column";
    return testing::AssertionSuccess();
  };
  for (const auto size : {AppFontSize::extraLarge, AppFontSize::small, AppFontSize::standard}) {
    model().setAppFontSize(size);
    const std::string at = rawValueString(size).toStdString();
    for (QWidget* title : {static_cast<QWidget*>(product), static_cast<QWidget*>(preset)}) {
      EXPECT_EQ(QFontMetrics(title->font()).height(), caption.height()) << at;
      EXPECT_EQ(QFontInfo(title->font()).pixelSize(), 10) << at;
      EXPECT_EQ(title->font().weight(), QFont::DemiBold) << at;
      EXPECT_NEAR(title->font().letterSpacing(), 1.1, 0.01) << at;
    }
    left->findChild<QWidget*>("brandIcon")->parentWidget()->layout()->activate();
    preset->parentWidget()->layout()->activate();
    EXPECT_TRUE(inOrder(*left, {"brandIcon", "headerTitle", "desktopModuleSearch"})) << at;
    EXPECT_TRUE(inOrder(*right, {"brandIcon", "presetNameButton", "presetDots", "arrangeButton"})) << at;
    EXPECT_EQ(static_cast<ElidedLineLabel*>(product)->shownText(), "ORVANTA") << at;
    EXPECT_GE(preset->width(), preset->sizeHint().width()) << at;
  }
}

// A preset's name is the user's text: its "&" is drawn, not taken for a
// mnemonic that would underline the next letter and grab Alt with it.
TEST_F(ColumnHeader, APresetNameShowsItsAmpersand) {
  showModules({{DesktopModule::clock, DesktopSide::right}});
  model().renameDesktopPreset(0, "Rock &Roll");
  auto right = column(DesktopSide::right);
  auto* title = button(*right, "presetNameButton");
  EXPECT_TRUE(QKeySequence::mnemonic(title->text()).isEmpty());
  EXPECT_EQ(QString(title->text()).replace("&&", "&"), "Rock &Roll");
}

// The name's editor is made at the first rename, in the title's place.
TEST_F(ColumnHeader, ThePresetNameEditorIsMadeAtTheFirstRename) {
  showModules({{DesktopModule::clock, DesktopSide::right}});
  auto right = column(DesktopSide::right);
  right->show();
  EXPECT_EQ(right->findChild<QLineEdit*>("presetNameEditor"), nullptr);
  auto* title = button(*right, "presetNameButton");

  right->beginPresetRename();
  auto* editor = right->findChild<QLineEdit*>("presetNameEditor");
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->isVisibleTo(right.get()));
  EXPECT_FALSE(title->isVisibleTo(right.get()));
  auto* row = title->parentWidget()->layout();
  EXPECT_EQ(row->indexOf(editor), row->indexOf(title) + 1);
  EXPECT_EQ(editor->placeholderText(), title->text());
  EXPECT_EQ(editor->font(), title->font());
  right->setPresetNameDraft("Evening");
  EXPECT_EQ(editor->text(), "Evening");
  right->cancelPresetRename();
  EXPECT_FALSE(editor->isVisibleTo(right.get()));
  EXPECT_TRUE(title->isVisibleTo(right.get()));

  right->beginPresetRename();
  EXPECT_EQ(right->findChildren<QLineEdit*>("presetNameEditor").size(), 1);
}

}  // namespace
