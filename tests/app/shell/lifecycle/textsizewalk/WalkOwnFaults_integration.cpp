// The walk's own checks on a small view with one planted fault each: a
// label whose font is set once, a style sheet that fixes a font, a label
// coloured once and scrolled below a fold, a push button clipped by its
// padding, a gauge painted in a colour read once, a text set black before
// a dark palette, a symbol drawn black, a white label on a tinted
// button's light face, a disabled button that keeps its ink, a light
// scroll bar on a dark card, a thin bar's light handle over its see-through
// groove on a dark card, a light-faced button on a dark card, a light
// check box on a dark card (its mark as light as its box), a scroll bar that takes the height of the row it scrolls, a title cut
// beside room, a wrapped label with room for one line, a button without its hover look (in a popover too), and a motion
// that reads the reduce-motion setting only when shown. Each must be
// reported after a live switch to the dark appearance at Extra Large with
// motion reduced, or in a fresh build in that state, and the same view
// without a fault must pass (its faint backdrop, drawn elsewhere by each
// build as an animation is, included), so that a change to the walk that
// stops seeing one of them, or starts seeing that backdrop, fails here.
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "app/kit/controls/AccessibleValue.h"
#include "app/kit/controls/DesktopPaintedControls.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/text/ModuleText.h"
#include "app/platform/desktop/DesktopPictureSettings.h"
#include "app/model/settings-store/AppFontSize.h"
#include "app/support/EventWait.h"
#include "app/support/TextSizeWalk.h"

using namespace Orvanta;
using OrvantaTest::TextSizeWalk;
using OrvantaTest::ViewLook;

namespace {

enum class PlantedFault {
  none,
  fontSetOnce,
  styleSheetFont,
  colouredOnceBelowFold,
  buttonClippedByPadding,
  paintedOnce,
  textBlackBeforeDarkPalette,
  symbolDrawnBlack,
  whiteOnLightTint,
  disabledKeepsItsInk,
  lightScrollBar,
  lightHandleOnSeeThroughBar,
  lightFaceOnDarkCard,
  lightCheckBoxOnDarkCard,
  scrollBarTakesTheRow,
  titleCutBesideRoom,
  wrappedBesideRoom,
  buttonWithoutHoverLook,
  popoverButtonWithoutHoverLook,
  motionReadOnlyWhenShown,
};

struct WalkedState {
  bool dark;
  AppFontSize size;
  bool reducesMotion = false;
};

QFont textFont(const WalkedState& state) {
  QFont font;
  font.setPointSizeF(11 * scale(state.size));
  return font;
}

// A bar painted in its palette's text colour, or in one it was given once.
class Gauge : public QWidget {
 public:
  explicit Gauge(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tideGauge"));
    setFixedHeight(6);
  }
  void keep(const QColor& colour) { kept_ = colour; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), kept_.isValid() ? kept_ : palette().color(QPalette::WindowText));
  }

 private:
  QColor kept_;
};

// A highlight that sweeps on a loop unless the desktop reduces motion: it
// follows the setting while shown, or reads it only when shown.
class Glint : public QWidget {
 public:
  Glint(QWidget* parent, bool followsChanges) : QWidget(parent) {
    setObjectName(QStringLiteral("glint"));
    setFixedHeight(4);
    sweep_ = new QVariantAnimation(this);
    sweep_->setStartValue(0.0);
    sweep_->setEndValue(1.0);
    sweep_->setDuration(1600);
    sweep_->setLoopCount(-1);
    if (followsChanges) watch_ = watchDesktopInterfaceAnimations([this](bool reduces) { follow(reduces); });
  }

 protected:
  void showEvent(QShowEvent*) override { follow(desktopInterfaceDisablesAnimations()); }
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), palette().color(QPalette::Mid)); }

 private:
  void follow(bool reduces) {
    if (reduces) {
      sweep_->stop();
    } else if (sweep_->state() != QAbstractAnimation::Running) {
      sweep_->start();
    }
  }
  QVariantAnimation* sweep_ = nullptr;
  std::unique_ptr<DesktopAnimationsWatch> watch_;
};

// Rings at a few levels of alpha, at a place each build draws anew, as a
// moving backdrop is caught at another moment.
class FaintBackdrop : public QWidget {
 public:
  explicit FaintBackdrop(QWidget* parent) : QWidget(parent), phase_(builds_++) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(255, 255, 255, 6), 2));
    for (int ring = 1; ring <= 8; ++ring)
      painter.drawEllipse(QPointF(width() / 2.0, height() / 2.0), 18.0 * ring + 6 * (phase_ % 3), 14.0 * ring);
  }

 private:
  static inline int builds_ = 0;
  const int phase_;
};

// A see-through window with a faint backdrop around a panel of texts over
// a scroll view whose last row lies below the fold; `follow` switches it
// live, but for its planted fault.
class PlantedView : public QWidget {
 public:
  PlantedView(PlantedFault fault, const WalkedState& state) : fault_(fault) {
    setObjectName(QStringLiteral("plantedView"));
    setAttribute(Qt::WA_TranslucentBackground);
    resize(300, 420);
    backdrop_ = new FaintBackdrop(this);
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("panel"));
    panel->setAutoFillBackground(true);
    (new QVBoxLayout(this))->addWidget(panel);
    auto* layout = new QVBoxLayout(panel);
    title_ = new QLabel(QStringLiteral("Harbour tides"), panel);
    title_->setObjectName(QStringLiteral("title"));
    layout->addWidget(title_);
    button_ = new QPushButton(QStringLiteral("Refresh"), panel);
    button_->setObjectName(QStringLiteral("refresh"));
    layout->addWidget(button_, 0, Qt::AlignLeft);
    gauge_ = new Gauge(panel);
    layout->addWidget(gauge_);
    note_ = new QLabel(QStringLiteral("Moorings free"), panel);
    note_->setObjectName(QStringLiteral("note"));
    if (fault_ == PlantedFault::textBlackBeforeDarkPalette) {
      QPalette black = note_->palette();
      black.setColor(QPalette::WindowText, Qt::black);
      note_->setPalette(black);
    }
    layout->addWidget(note_);
    symbol_ = new QLabel(panel);
    symbol_->setObjectName(QStringLiteral("anchorSymbol"));
    layout->addWidget(symbol_);
    // A tinted button: its face a gradient inside a grey frame.
    auto* sail = new QPushButton(QStringLiteral("Set sail"), panel);
    sail->setObjectName(QStringLiteral("sail"));
    tintProminent(sail, QColor(61, 185, 220));
    if (fault_ == PlantedFault::whiteOnLightTint) {
      QPalette white = sail->palette();
      for (const auto group : {QPalette::Active, QPalette::Inactive}) white.setColor(group, QPalette::ButtonText, Qt::white);
      sail->setPalette(white);
    }
    layout->addWidget(sail, 0, Qt::AlignLeft);
    remove_ = new QPushButton(QStringLiteral("Remove"), panel);
    remove_->setObjectName(QStringLiteral("remove"));
    remove_->setEnabled(false);
    layout->addWidget(remove_, 0, Qt::AlignLeft);
    // Switches, checked: their marks show.
    auto* switches = new QHBoxLayout;
    lines_ = new QCheckBox(QStringLiteral("Lines"), panel);
    lines_->setObjectName(QStringLiteral("lines"));
    tide_ = new QRadioButton(QStringLiteral("Spring"), panel);
    tide_->setObjectName(QStringLiteral("spring"));
    for (QAbstractButton* toggle : {static_cast<QAbstractButton*>(lines_), static_cast<QAbstractButton*>(tide_)}) {
      toggle->setChecked(true);
      switches->addWidget(toggle);
    }
    switches->addStretch(1);
    layout->addLayout(switches);
    // A row of pads that scrolls sideways, as tall as its pads and its bar.
    pads_ = new QScrollArea(panel);
    pads_->setObjectName(QStringLiteral("pads"));
    pads_->setFrameShape(QFrame::NoFrame);
    pads_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* padRow = new QWidget;
    auto* padLine = new QHBoxLayout(padRow);
    padLine->setContentsMargins(0, 0, 0, 0);
    // A long row for the thin bar: its handle short, its groove most of the bar.
    const int pads = fault_ == PlantedFault::lightHandleOnSeeThroughBar ? 60 : 12;
    for (int pad = 0; pad < pads; ++pad) {
      auto* square = new QWidget(padRow);
      square->setFixedSize(36, 28);
      padLine->addWidget(square);
    }
    padRow->setAutoFillBackground(false);
    pads_->viewport()->setAutoFillBackground(false);
    pads_->setWidgetResizable(true);
    pads_->setWidget(padRow);
    const int barHeight = pads_->horizontalScrollBar()->sizeHint().height();
    pads_->setFixedHeight(padRow->minimumSizeHint().height() +
                          (fault_ == PlantedFault::scrollBarTakesTheRow ? 0 : barHeight));
    layout->addWidget(pads_);
    auto* titleRow = new QHBoxLayout;
    logTitle_ = new ElidedLineLabel(QStringLiteral("Harbour master's log"), panel);
    logTitle_->setObjectName(QStringLiteral("logTitle"));
    if (fault_ == PlantedFault::titleCutBesideRoom) logTitle_->setMaximumWidth(60);
    titleRow->addWidget(logTitle_);
    titleRow->addStretch(1);
    layout->addLayout(titleRow);
    auto* hintRow = new QHBoxLayout;
    hint_ = new QLabel(QStringLiteral("Drag to shape"), panel);
    hint_->setObjectName(QStringLiteral("shapeHint"));
    hint_->setWordWrap(true);
    hintRow->addWidget(hint_);
    hintRow->addStretch(1);
    layout->addLayout(hintRow);
    if (fault_ == PlantedFault::buttonWithoutHoverLook) {
      auto* flat = new QPushButton(QStringLiteral("Done"), panel);
      flat->setFlat(true);
      flat->setStyleSheet(QStringLiteral("color: #808080; border: none;"));
      done_ = flat;
    } else {
      hoverDone_ = new HoverButton(QStringLiteral("Done"), panel);
      done_ = hoverDone_;
    }
    done_->setObjectName(QStringLiteral("done"));
    layout->addWidget(done_, 0, Qt::AlignLeft);
    layout->addWidget(new Glint(panel, fault_ != PlantedFault::motionReadOnlyWhenShown));
    auto* area = new QScrollArea(panel);
    auto* content = new QWidget;
    auto* rows = new QVBoxLayout(content);
    for (int row = 0; row < 12; ++row) rows->addWidget(new QLabel(QStringLiteral("High water %1:00").arg(row), content));
    below_ = new QLabel(QStringLiteral("Low water at dusk"), content);
    below_->setObjectName(QStringLiteral("belowTheFold"));
    rows->addWidget(below_);
    area->setWidgetResizable(true);
    area->setWidget(content);
    area->setFixedHeight(60);
    // The scroll area fills its content; the panel's ground shows through.
    content->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    layout->addWidget(area);
    if (fault_ == PlantedFault::fontSetOnce) title_->setFont(textFont(state));
    if (fault_ == PlantedFault::styleSheetFont)
      title_->setStyleSheet(QStringLiteral("font-size: %1pt;").arg(11 * scale(state.size)));
    if (fault_ == PlantedFault::colouredOnceBelowFold) {
      QPalette colours = below_->palette();
      colours.setColor(QPalette::WindowText, state.dark ? Qt::white : Qt::black);
      below_->setPalette(colours);
    }
    if (fault_ == PlantedFault::buttonClippedByPadding) {
      button_->setStyleSheet(QStringLiteral("padding: 2px 10px;"));
      button_->setFixedWidth(button_->fontMetrics().horizontalAdvance(button_->text()) + 8);
    }
    follow(state);
    if (fault_ == PlantedFault::paintedOnce) gauge_->keep(palette().color(QPalette::WindowText));
    // Two lines at the hint's width, beside room for one.
    if (fault_ == PlantedFault::wrappedBesideRoom)
      hint_->setMaximumWidth(hint_->fontMetrics().horizontalAdvance(hint_->text()) * 2 / 3);
  }

  void follow(const WalkedState& state) {
    QPalette colours = palette();
    colours.setColor(QPalette::Window, state.dark ? QColor(30, 30, 30) : QColor(246, 246, 246));
    colours.setColor(QPalette::WindowText, state.dark ? QColor(236, 236, 236) : QColor(20, 20, 20));
    colours.setColor(QPalette::ButtonText, colours.color(QPalette::WindowText));
    colours.setColor(QPalette::Button, state.dark ? QColor(58, 58, 58) : QColor(232, 232, 232));
    // A disabled control's ink at 0.4 of its strength.
    QColor dimmed = colours.color(QPalette::ButtonText);
    dimmed.setAlphaF(fault_ == PlantedFault::disabledKeepsItsInk ? 1 : 0.4f);
    colours.setColor(QPalette::Disabled, QPalette::ButtonText, dimmed);
    for (const auto role : {QPalette::Base, QPalette::Light, QPalette::Midlight, QPalette::Mid, QPalette::Dark})
      colours.setColor(role, colours.color(QPalette::Button));
    setPalette(colours);
    setFont(textFont(state));
    QPixmap anchor(16, 16);
    anchor.fill(Qt::transparent);
    QPainter(&anchor).fillRect(QRect(2, 2, 12, 12), fault_ == PlantedFault::symbolDrawnBlack
                                                         ? QColor(Qt::black)
                                                         : colours.color(QPalette::WindowText));
    symbol_->setPixmap(anchor);
    if (fault_ == PlantedFault::lightScrollBar) {
      QPalette light = pads_->horizontalScrollBar()->palette();
      for (const auto role : {QPalette::Window, QPalette::Button, QPalette::Base, QPalette::Light, QPalette::Midlight,
                              QPalette::Mid, QPalette::Dark})
        light.setColor(role, QColor(236, 236, 236));
      pads_->horizontalScrollBar()->setPalette(light);
    }
    if (fault_ == PlantedFault::lightHandleOnSeeThroughBar)
      makeThinScrollBar(*pads_->horizontalScrollBar(), QColor(236, 236, 236), 6, 24);
    if (fault_ == PlantedFault::lightFaceOnDarkCard) {
      QPalette light = button_->palette();
      for (const auto role : {QPalette::Button, QPalette::Light, QPalette::Midlight, QPalette::Mid, QPalette::Dark})
        light.setColor(role, QColor(245, 245, 245));
      light.setColor(QPalette::ButtonText, Qt::black);
      button_->setPalette(light);
    }
    if (hoverDone_) hoverDone_->setLightInk(state.dark);
    for (QAbstractButton* toggle : {static_cast<QAbstractButton*>(lines_), static_cast<QAbstractButton*>(tide_)})
      takeDesktopControlsLook(*toggle, state.dark);
    if (fault_ == PlantedFault::lightCheckBoxOnDarkCard) {
      // The box left in the light look, its mark in a dark card's white ink.
      QPalette light = lines_->palette();
      light.setColor(QPalette::Base, Qt::white);
      light.setColor(QPalette::Text, Qt::white);
      lines_->setPalette(light);
    }
  }

 protected:
  void resizeEvent(QResizeEvent*) override { backdrop_->setGeometry(rect()); }

 private:
  PlantedFault fault_;
  QLabel* title_ = nullptr;
  QPushButton* button_ = nullptr;
  QLabel* below_ = nullptr;
  Gauge* gauge_ = nullptr;
  QLabel* note_ = nullptr;
  QLabel* symbol_ = nullptr;
  QPushButton* remove_ = nullptr;
  QCheckBox* lines_ = nullptr;
  QRadioButton* tide_ = nullptr;
  QScrollArea* pads_ = nullptr;
  ElidedLineLabel* logTitle_ = nullptr;
  QLabel* hint_ = nullptr;
  QAbstractButton* done_ = nullptr;
  HoverButton* hoverDone_ = nullptr;
  FaintBackdrop* backdrop_ = nullptr;
};

// The faults the walk reports once a view built light at Standard is
// switched live to dark at Extra Large with motion reduced: its text sizes
// and cuts, its looks wherever its texts lie, its buttons under the
// pointer, and its difference from a fresh build, whose looks are checked
// too.
QStringList walkedFaults(PlantedFault fault) {
  const WalkedState first{false, AppFontSize::standard}, then{true, AppFontSize::extraLarge, true};
  TextSizeWalk walk;
  PlantedView live(fault, first);
  live.show();
  EXPECT_TRUE(OrvantaTest::waitForPostedEvents());
  QStringList found = walk.faults({&live}, first.size) + TextSizeWalk::lookFaults({&live}, Qt::white);
  overrideDesktopInterfaceAnimations(then.reducesMotion);
  live.follow(then);
  EXPECT_TRUE(OrvantaTest::waitForPostedEvents());
  found << walk.faults({&live}, then.size) << TextSizeWalk::lookFaults({&live}, Qt::black)
        << TextSizeWalk::unchangedUnderThePointer({&live});
  // A popover beside it, with its one button.
  QWidget popover(nullptr, Qt::Popup);
  popover.setObjectName(QStringLiteral("plantedPopover"));
  auto* set = fault == PlantedFault::popoverButtonWithoutHoverLook
                  ? static_cast<QAbstractButton*>(new QPushButton(QStringLiteral("Set"), &popover))
                  : new HoverButton(QStringLiteral("Set"), &popover);
  set->setObjectName(QStringLiteral("set"));
  (new QVBoxLayout(&popover))->addWidget(set);
  popover.show();
  EXPECT_TRUE(OrvantaTest::waitForPostedEvents());
  found << TextSizeWalk::unchangedUnderThePointer({&popover});
  popover.close();
  const ViewLook switched(QStringLiteral("planted"), live);
  PlantedView fresh(fault, then);
  fresh.show();
  EXPECT_TRUE(OrvantaTest::waitForPostedEvents());
  found << ViewLook::differences(switched, ViewLook(QStringLiteral("planted"), fresh))
        << TextSizeWalk::lookFaults({&fresh}, Qt::black);
  overrideDesktopInterfaceAnimations(std::nullopt);
  return found;
}

TEST(WalkOwnFaults, EachPlantedFaultIsReportedAndAViewWithoutOnePasses) {
  const QStringList clean = walkedFaults(PlantedFault::none);
  EXPECT_TRUE(clean.isEmpty()) << "the view without a planted fault:\n" << clean.join(QLatin1Char('\n')).toStdString();
  const struct {
    PlantedFault fault;
    const char* widget;  // as the faults name it
    const char* what;    // a part of one fault's text
  } cases[] = {
      {PlantedFault::fontSetOnce, "QLabel#title", "follows the text size"},
      {PlantedFault::fontSetOnce, "QLabel#title", "its font is"},
      {PlantedFault::styleSheetFont, "QLabel#title", "follows the text size"},
      {PlantedFault::styleSheetFont, "QLabel#title", "its style sheet is"},
      {PlantedFault::colouredOnceBelowFold, "QLabel#belowTheFold", "stands out"},
      {PlantedFault::colouredOnceBelowFold, "QLabel#belowTheFold", "its text colour is"},
      {PlantedFault::buttonClippedByPadding, "QPushButton#refresh", "for its label but its frame and padding leave"},
      {PlantedFault::paintedOnce, "QWidget#tideGauge", "its picture differs from a fresh build's"},
      {PlantedFault::textBlackBeforeDarkPalette, "QLabel#note", "stands out"},
      {PlantedFault::symbolDrawnBlack, "QLabel#anchorSymbol", "stands out"},
      {PlantedFault::whiteOnLightTint, "QPushButton#sail", "stands out"},
      {PlantedFault::disabledKeepsItsInk, "QPushButton#remove", "drawn as bright as an enabled control"},
      {PlantedFault::lightScrollBar, "QScrollBar", "another look"},
      {PlantedFault::lightHandleOnSeeThroughBar, "QScrollBar", "another look"},
      {PlantedFault::lightFaceOnDarkCard, "QPushButton#refresh", "drawn in the light look on the dark ground"},
      {PlantedFault::lightCheckBoxOnDarkCard, "QCheckBox#lines", "its box's face #ffffff is drawn in the light look"},
      {PlantedFault::lightCheckBoxOnDarkCard, "QCheckBox#lines", "its checked mark"},
      {PlantedFault::scrollBarTakesTheRow, "QScrollArea#pads", "its horizontal scroll bar leaves"},
      {PlantedFault::titleCutBesideRoom, "QLabel#logTitle", "free beside it"},
      {PlantedFault::wrappedBesideRoom, "QLabel#shapeHint", "would hold it on one"},
      {PlantedFault::buttonWithoutHoverLook, "QPushButton#done", "its foreground stays under the pointer"},
      {PlantedFault::popoverButtonWithoutHoverLook, "QPushButton#set", "its foreground stays under the pointer"},
      {PlantedFault::motionReadOnlyWhenShown, "QWidget#glint", "its motion is a looping animation runs"},
  };
  for (const auto& planted : cases) {
    SCOPED_TRACE(std::string(planted.widget) + ": " + planted.what);
    const QStringList found = walkedFaults(planted.fault);
    const bool reported = std::any_of(found.begin(), found.end(), [&](const QString& fault) {
      return fault.contains(QLatin1String(planted.widget)) && fault.contains(QLatin1String(planted.what));
    });
    EXPECT_TRUE(reported) << "reported instead:\n" << found.join(QLatin1Char('\n')).toStdString();
  }
}

// A control marked where it is made as reading out a value: one whose value
// went into its description or its name instead is reported, a slider
// left with Qt's bare number too; one given its value passes.
TEST(WalkOwnFaults, AMarkedControlWithoutItsValueIsReported) {
  const struct {
    const char* name;
    std::function<void(QPushButton&, QSlider&)> give;
    bool reported;
  } cases[] = {
      {"values in the description and the name",
       [](QPushButton& chip, QSlider& slider) {
         chip.setAccessibleDescription(QStringLiteral("On"));
         slider.setAccessibleName(QStringLiteral("Gain, 40 percent"));
       },
       true},
      {"values given", [](QPushButton& chip, QSlider& slider) {
         setAccessibleValue(chip, QStringLiteral("On"));
         setAccessibleValue(slider, QStringLiteral("40 percent"));
       },
       false},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    QWidget view;
    auto* column = new QVBoxLayout(&view);
    auto* chip = new QPushButton(QStringLiteral("HP"), &view);
    chip->setObjectName(QStringLiteral("chip"));
    auto* slider = new QSlider(Qt::Horizontal, &view);
    slider->setObjectName(QStringLiteral("gain"));
    slider->setValue(40);
    column->addWidget(chip);
    column->addWidget(slider);
    markGivesAccessibleValue(*chip);
    markGivesAccessibleValue(*slider);
    each.give(*chip, *slider);
    view.show();
    ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
    const QStringList found = TextSizeWalk::missingAccessibilityValues({&view});
    const auto names = [&](const char* widget, const char* what) {
      return std::any_of(found.begin(), found.end(), [&](const QString& fault) {
        return fault.startsWith(QLatin1String(widget)) && fault.contains(QLatin1String(what));
      });
    };
    EXPECT_EQ(names("QPushButton#chip", "reads out no value"), each.reported) << found.join(u'\n').toStdString();
    EXPECT_EQ(names("QSlider#gain", "only its bare number"), each.reported) << found.join(u'\n').toStdString();
    if (!each.reported) EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
  }
}

}  // namespace
