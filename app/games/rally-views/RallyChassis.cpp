/*
 * Draws the buggy from above and builds the controls for its running gear, with one setup binding
 * as the shared state. An edit reads the current setup through the binding, changes its own fields
 * and writes the whole setup back, so a change made elsewhere in between isn't lost. The way back
 * is refresh(), which copies the bound setup into the picture or the controls. Neither widget
 * watches the setup itself, so the owner has to call refresh() after a change. Both are built
 * ready to show, with the setup already read.
 */
#include "app/games/rally-views/RallyChassis.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/controls/ScrollPanelSliders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/games/rally-scene/RallyArt.h"
#include "app/games/rally-views/RallyGarageControls.h"

namespace Orvanta {

namespace {

using Rally::RallySetup;

// The fields the drawing shows.
bool sameDrawing(const RallySetup& a, const RallySetup& b) {
  // Exact comparison is enough here: the values are copied between setups, not recalculated, so a
  // field nobody edited compares equal. A change to some other field, such as the tires, causes no
  // repaint of the top view.
  return a.bodyLength == b.bodyLength && a.bodyWidth == b.bodyWidth && a.bodyHeight == b.bodyHeight &&
         a.trackWidth == b.trackWidth && a.wheelbase == b.wheelbase && a.wheelRadius == b.wheelRadius &&
         a.wheelWidth == b.wheelWidth && a.axles == b.axles;
}

// Both lists are indexed by the tire's enum value and the combo box row, so their order has to
// match that of Rally::allRallyTires. A new tire needs an entry in each of the three.
constexpr std::array tireItems{"All-terrain", "Sand paddles", "Trail knobbies", "Ice studs"};
constexpr std::array tireTexts{"Consistent grip on every stage.",
                               "+10% desert/canyon grip; \u22126% forest/grass, \u221214% snow.",
                               "+10% forest/grass grip; \u22123% sand, \u22126% snow.",
                               "+12% snow grip; \u22123% forest, \u221211% sand/grass."};

}  // namespace

QString rallyParameterText(double value, std::string_view unit) {
  // The unit has to match in full: "m" gets two decimals, so 2.1 reads "2.10 m", while "N/m" isn't
  // "m" and 24000 is written with none.
  const bool fine = unit == "m" || unit == "×";
  return QLocale().toString(value, 'f', fine ? 2 : 0) + QLatin1Char(' ') + rallyText(unit);
}

QString rallyWheelText(const Rally::RallySetup& setup) {
  // The test is strict. A track of 0.2 with wheels 0.3 wide counts as a single track; a track
  // exactly as wide as the wheel still counts as two.
  const bool single = setup.trackWidth < setup.wheelWidth;
  return QStringLiteral("%1 wheels · %2")
      .arg(setup.wheelCount())
      .arg(single ? QStringLiteral("Single track") : QStringLiteral("Two tracks"));
}

// Top view ------------------------------------------------------------------

RallyTopView::RallyTopView(RallySetupBinding setup, QWidget* parent) : QWidget(parent), setup_(std::move(setup)) {
  setObjectName(QStringLiteral("rallyTopView"));
  setAccessibleName(QStringLiteral("Vehicle body drawing area. Body length and width can also be adjusted with sliders."));
  setFixedHeight(200);
  // Starts the comparison in refresh() from the real setup, so a first refresh() with nothing
  // changed asks for no repaint.
  drawn_ = setup_.get();
}

void RallyTopView::setPlayer(int player) {
  if (player_ == player) return;
  player_ = player;
  update();
}

void RallyTopView::refresh() {
  const RallySetup now = setup_.get();
  // The owner may call this for a change to something this view doesn't show, so the repaint is
  // skipped unless a drawn field differs.
  if (sameDrawing(now, drawn_)) return;
  drawn_ = now;
  update();
}

void RallyTopView::paintEvent(QPaintEvent*) {
  using namespace RallyGarageGeometry;
  const RallySetup s = setup_.get();
  // A repaint can also come from a resize or from uncovering the widget. Noting what is painted
  // here keeps the next refresh() from repainting the same picture.
  drawn_ = s;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QSizeF area = size();
  const double scale = topViewScale(area);
  // The car lies on its side in this view: its length runs across the widget and its width runs
  // down it.
  const auto at = [&](double x, double z) { return topViewPoint(area, scale, x, z); };
  QPainterPath panel;
  panel.addRoundedRect(QRectF(rect()), 10, 10);
  painter.fillPath(panel, QColor::fromRgbF(0.06f, 0.12f, 0.15f));
  QPainterPath grid;
  // Both ends are included, so 24 columns take 25 lines and 8 rows take 9. At the fixed height of
  // 200 the rows are 25 pixels apart.
  for (int i = 0; i <= 24; ++i) {
    grid.moveTo(area.width() * i / 24, 0);
    grid.lineTo(area.width() * i / 24, area.height());
  }
  for (int j = 0; j <= 8; ++j) {
    grid.moveTo(0, area.height() * j / 8);
    grid.lineTo(area.width(), area.height() * j / 8);
  }
  painter.strokePath(grid, QPen(QColor::fromRgbF(1, 1, 1, 0.08f), 0.5));
  const auto wheels = s.wheelMounts();
  QPainterPath links;
  for (std::size_t i = 0; i < wheels.size(); ++i) {
    const auto mounts = s.suspensionMounts(int(i));
    const QPointF hub = at(wheels[i].x, wheels[i].z);
    // Two links run from the body to each hub, using mounts 1 and 2; mount 0 isn't drawn. They are
    // stroked before the body, whose 0.7 opacity lets their inner ends show through.
    for (int m : {1, 2}) {
      links.moveTo(at(mounts[std::size_t(m)].x, mounts[std::size_t(m)].z));
      links.lineTo(hub);
    }
  }
  QColor gray(Qt::gray);
  gray.setAlphaF(0.8f);
  painter.strokePath(links, QPen(gray, 2));
  // Centred on the widget. At a scale of 50 in a view 600 wide, a body 3 long starts at 300 - 75 =
  // 225 and is 150 pixels across.
  const QRectF body(area.width() / 2 - scale * s.bodyLength / 2, area.height() / 2 - scale * s.bodyWidth / 2,
                    scale * s.bodyLength, scale * s.bodyWidth);
  // The clamp keeps the index within the first six paint colours whatever player number was set.
  QColor paint = Rally::RallyArt::paintColors()[std::size_t(std::clamp(player_, 0, 5))];
  paint.setAlphaF(0.7f);
  painter.setPen(Qt::NoPen);
  painter.setBrush(paint);
  painter.drawRoundedRect(body, 2, 2);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor::fromRgbF(0.96f, 0.91f, 0.80f), 1.5));
  painter.drawRect(body);
  for (const auto& wheel : wheels) {
    const QPointF centre = at(wheel.x, wheel.z);
    // Seen from above, a wheel shows its diameter along the car and its width across it: radius
    // 0.4 and width 0.3 at a scale of 50 give 40 by 15 pixels. Wheels are painted after the body,
    // so they lie on top where the two overlap.
    const QSizeF extent(2 * s.wheelRadius * scale, s.wheelWidth * scale);
    const QRectF tyre(centre - QPointF(extent.width() / 2, extent.height() / 2), extent);
    painter.setBrush(Qt::gray);
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.7f), 1));
    painter.drawRoundedRect(tyre, 3, 3);
  }
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  setLayoutPointSize(mono, 10);
  painter.setFont(mono);
  painter.setPen(QColor::fromRgbF(1, 1, 1, 0.7f));
  const QLocale locale;
  painter.drawText(QRectF(rect()).adjusted(10, 10, -10, -10), Qt::AlignBottom | Qt::AlignHCenter,
                   QStringLiteral("TOP VIEW · %1 × %2 m")
                       .arg(locale.toString(s.bodyLength, 'f', 1), locale.toString(s.bodyWidth, 'f', 1)));
}

void RallyTopView::mousePressEvent(QMouseEvent* event) {
  // Other buttons go to the base class, which ignores the press and so lets it travel on to the
  // parent.
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  start_ = event->position();
  pressed_ = true;
  dragging_ = false;
  event->accept();
}

void RallyTopView::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed_) return;
  const QPointF delta = event->position() - start_;
  // A click with a slightly unsteady hand must not reshape the car: a move of (2, 2) is about 2.8
  // pixels and is dropped, while (3, 0) starts the drag. Once started, the drag goes on even if
  // the pointer comes back within 3 pixels.
  if (!dragging_ && std::hypot(delta.x(), delta.y()) < 3) return;
  dragging_ = true;
  // The body is worked out afresh from the press point and the current point, so nothing adds up
  // from one move to the next. The scale depends on the widget's size alone and doesn't shift
  // under the pointer as the body grows.
  const auto [length, width] =
      RallyGarageGeometry::draggedBody(start_, event->position(), RallyGarageGeometry::topViewScale(size()));
  RallySetup s = setup_.get();
  s.bodyLength = length;
  s.bodyWidth = width;
  // Nothing is repainted here; the new shape appears once refresh() sees the changed setup.
  setup_.set(s);
  event->accept();
}

void RallyTopView::mouseReleaseEvent(QMouseEvent* event) {
  pressed_ = dragging_ = false;
  event->accept();
}

// Running gear --------------------------------------------------------------

RallyRunningGear::RallyRunningGear(RallySetupBinding setup, QWidget* parent) : QWidget(parent), setup_(std::move(setup)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  // Handlers below capture this helper by value, because it is a local that is gone by the time
  // they run.
  const auto edit = [this](auto change) {
    RallySetup s = setup_.get();
    change(s);
    setup_.set(s);
  };

  auto* axleRow = new QHBoxLayout;
  axles_ = new QSpinBox(this);
  axles_->setObjectName(QStringLiteral("rallyAxles"));
  axles_->setAccessibleName(QStringLiteral("Axles"));
  axles_->setPrefix(QStringLiteral("Axles: "));
  // The range is set before valueChanged is connected. A new spin box holds 0, so the range moves
  // it to 1, and with the handler already in place that would write one axle into the setup.
  axles_->setRange(1, 4);
  keepWheelForScrolling(axles_);
  axleRow->addWidget(axles_);
  axleRow->addStretch(1);
  wheels_ = rallyCaption(this, {}, false);
  QFont bold = wheels_->font();
  bold.setBold(true);
  wheels_->setFont(bold);
  axleRow->addWidget(wheels_);
  column->addLayout(axleRow);
  connect(axles_, &QSpinBox::valueChanged, this, [edit](int axles) { edit([axles](RallySetup& s) { s.axles = axles; }); });
  auto* axleHelp = rallyCaption(this, QStringLiteral("Choose one axle and narrow the track below wheel width for a single "
                                                     "wheel. Narrow two-axle builds ride like motorcycles."));
  axleHelp->setWordWrap(true);
  column->addWidget(axleHelp);

  leaning_ = new QCheckBox(QStringLiteral("Leaning unit · 70 kg moving rider weight"), this);
  leaning_->setObjectName(QStringLiteral("rallyLeaningUnit"));
  column->addWidget(leaning_);
  connect(leaning_, &QCheckBox::toggled, this, [edit](bool on) { edit([on](RallySetup& s) { s.leaningUnit = on; }); });
  auto* leanHelp = rallyCaption(this, QStringLiteral("Automatically leans with steering and shifts to recover balance. "
                                                     "Recommended for one or two wheels; adds weight without adding engine power."));
  leanHelp->setWordWrap(true);
  column->addWidget(leanHelp);

  auto* tireRow = new QHBoxLayout;
  auto* tireLabel = new QLabel(QStringLiteral("Tires"), this);
  tireRow->addWidget(tireLabel);
  tires_ = new QComboBox(this);
  tires_->setObjectName(QStringLiteral("rallyTires"));
  tires_->setAccessibleName(QStringLiteral("Tires"));
  keepWheelForScrolling(tires_);
  for (const char* item : tireItems) tires_->addItem(QString::fromUtf8(item));
  tireLabel->setBuddy(tires_);
  tireRow->addWidget(tires_);
  tireRow->addStretch(1);
  column->addLayout(tireRow);
  // The signal activated comes from the user's choice only, not from setCurrentIndex(), so
  // refresh() can move the combo box without writing back.
  connect(tires_, &QComboBox::activated, this, [edit](int index) {
    if (index >= 0 && index < int(Rally::allRallyTires.size()))
      edit([index](RallySetup& s) { s.tire = Rally::allRallyTires[std::size_t(index)]; });
  });
  tireText_ = rallyCaption(this);
  column->addWidget(tireText_);

  drive_ = new RallySegments(QStringLiteral("Drive layout"),
                             {QStringLiteral("Front-wheel drive"), QStringLiteral("Rear-wheel drive"),
                              QStringLiteral("All-wheel drive")},
                             this);
  drive_->setObjectName(QStringLiteral("rallyDriveLayout"));
  column->addWidget(drive_);
  // The picked index goes straight into allRallyDriveLayouts, so the three labels above must keep
  // that list's order and number.
  connect(drive_, &RallySegments::picked, this, [edit](int index) {
    edit([index](RallySetup& s) { s.driveLayout = Rally::allRallyDriveLayouts[std::size_t(index)]; });
  });
  auto* steerHelp = rallyCaption(this, QStringLiteral("Steering sensitivity controls turn-in speed; maximum angle limits "
                                                      "wheel lock. All wheels still brake."));
  steerHelp->setWordWrap(true);
  column->addWidget(steerHelp);

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(6);
  QFont mono = font();
  setLayoutPointSize(mono, rallyCaptionPoints);
  mono.setStyleHint(QFont::Monospace);
  mono.setFamily(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
  const auto& table = RallySetup::parameters();
  // One row per table entry. The slider and label arrays have 12 places and are indexed by the
  // same row number, so a longer table needs larger arrays.
  for (std::size_t i = 0; i < table.size(); ++i) {
    const auto& row = table[i];
    // The label is passed with its length, so it doesn't have to end in a null character.
    auto* label = rallyCaption(this, QString::fromUtf8(row.label.data(), qsizetype(row.label.size())), false);
    // 170 points wide, more where a larger text size needs it.
    label->setMinimumWidth(170);
    grid->addWidget(label, int(i), 0);
    auto* slider = new RallyFineSlider(row.minimum, row.maximum, this);
    slider->setObjectName(QStringLiteral("rallyParameter%1").arg(i));
    slider->setAccessibleName(label->text());
    grid->addWidget(slider, int(i), 1);
    auto* value = rallyCaption(this, {}, false);
    value->setFont(mono);
    value->setMinimumWidth(100);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(value, int(i), 2);
    sliders_[i] = slider;
    values_[i] = value;
    // The handler keeps its own copy of the member pointer, as the loop's row is gone when the
    // slider moves.
    const auto field = row.field;
    connect(slider, &RallyFineSlider::moved, this, [edit, field](double v) { edit([&](RallySetup& s) { s.set(field, v); }); });
  }
  grid->setColumnStretch(1, 1);
  column->addLayout(grid);
  // Comes last, because refresh() uses every control created above.
  refresh();
}

void RallyRunningGear::refresh() {
  const RallySetup s = setup_.get();
  if (axles_->value() != s.axles) {
    // valueChanged fires for changes made in code too. Without the blocker, showing a setup would
    // write it back through the binding in the middle of a refresh; the same goes for toggled on
    // the check box below.
    const QSignalBlocker quiet(axles_);
    axles_->setValue(s.axles);
  }
  setRallyText(wheels_, rallyWheelText(s));
  if (leaning_->isChecked() != s.leaningUnit) {
    const QSignalBlocker quiet(leaning_);
    leaning_->setChecked(s.leaningUnit);
  }
  const int tire = int(s.tire);
  // This relies on the enum value being the row number in the combo box.
  if (tires_->currentIndex() != tire) tires_->setCurrentIndex(tire);
  setRallyText(tireText_, QString::fromUtf8(tireTexts[std::size_t(tire)]));
  drive_->setCurrent(int(s.driveLayout));
  const auto& table = RallySetup::parameters();
  for (std::size_t i = 0; i < table.size(); ++i) {
    const double value = s.*table[i].field;
    sliders_[i]->setFineValue(value);
    setRallyText(values_[i], rallyParameterText(value, table[i].unit));
    // With a single axle there is no distance between axles to set, so the wheelbase slider is
    // greyed out until a second axle is added.
    if (table[i].field == &RallySetup::wheelbase) sliders_[i]->setEnabled(s.axles != 1);
  }
}

}  // namespace Orvanta
