// The walk's own checks on a small view with one planted fault each: a
// label whose font is set once, a style sheet that fixes a font, a label
// coloured once and scrolled below a fold, a push button clipped by its
// padding, a gauge painted in a colour read once. Each must be reported
// after a live switch to the dark appearance at Extra Large, and the same
// view without a fault must pass (its faint backdrop, drawn elsewhere by
// each build as an animation is, included), so that a change to the walk
// that stops seeing one of them, or starts seeing that backdrop, fails here.
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "app/kit/controls/AccessibleValue.h"
#include "app/model/settings-store/AppFontSize.h"
#include "app/support/EventWait.h"
#include "app/support/TextSizeWalk.h"

using namespace Orvanta;
using OrvantaTest::TextSizeWalk;
using OrvantaTest::ViewLook;

namespace {

enum class PlantedFault { none, fontSetOnce, styleSheetFont, colouredOnceBelowFold, buttonClippedByPadding, paintedOnce };

struct WalkedState {
  bool dark;
  AppFontSize size;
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
    resize(240, 180);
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
  }

  void follow(const WalkedState& state) {
    QPalette colours = palette();
    colours.setColor(QPalette::Window, state.dark ? QColor(30, 30, 30) : QColor(246, 246, 246));
    colours.setColor(QPalette::WindowText, state.dark ? QColor(236, 236, 236) : QColor(20, 20, 20));
    colours.setColor(QPalette::ButtonText, colours.color(QPalette::WindowText));
    colours.setColor(QPalette::Button, state.dark ? QColor(58, 58, 58) : QColor(232, 232, 232));
    setPalette(colours);
    setFont(textFont(state));
  }

 protected:
  void resizeEvent(QResizeEvent*) override { backdrop_->setGeometry(rect()); }

 private:
  PlantedFault fault_;
  QLabel* title_ = nullptr;
  QPushButton* button_ = nullptr;
  QLabel* below_ = nullptr;
  Gauge* gauge_ = nullptr;
  FaintBackdrop* backdrop_ = nullptr;
};

// The faults the walk reports once a view built light at Standard is
// switched live to dark at Extra Large: its text sizes and cuts, its
// contrast wherever its texts lie, and its difference from a fresh build.
QStringList walkedFaults(PlantedFault fault) {
  const WalkedState first{false, AppFontSize::standard}, then{true, AppFontSize::extraLarge};
  TextSizeWalk walk;
  PlantedView live(fault, first);
  live.show();
  EXPECT_TRUE(OrvantaTest::waitForPostedEvents());
  QStringList found = walk.faults({&live}, first.size);
  live.follow(then);
  EXPECT_TRUE(OrvantaTest::waitForPostedEvents());
  found << walk.faults({&live}, then.size) << TextSizeWalk::lowContrastTexts({&live}, Qt::black);
  const ViewLook switched(QStringLiteral("planted"), live);
  PlantedView fresh(fault, then);
  fresh.show();
  EXPECT_TRUE(OrvantaTest::waitForPostedEvents());
  found << ViewLook::differences(switched, ViewLook(QStringLiteral("planted"), fresh));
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
