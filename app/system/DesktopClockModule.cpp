/*
 * Builds and drives a card of one or more zone clocks, drawn as text or dials, with a converter
 * row below and two popups for choosing a zone and editing the clocks. Model changes that affect
 * which widgets exist or how they are styled end in rebuild, which replaces the whole body and
 * then calls refresh; changes of time, format or offset call refresh alone, which writes into the
 * existing widgets. User input goes into AppModel and comes back through its signals. The stored
 * child pointers belong to the current body, so rebuild clears them before it builds anything new.
 */
#include "app/system/DesktopClockModule.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <cmath>

#include "app/kit/controls/AccessibleValue.h"
#include "app/model/AppModel.h"
#include "app/kit/controls/DesktopPaintedControls.h"
#include "app/kit/desktop-panels/DesktopClickArea.h"
#include "app/platform/settings/SettingsJSON.h"
#include "app/kit/controls/SeeThroughScrollArea.h"
#include "app/kit/controls/ScrollPanelSliders.h"
#include "app/kit/symbols/PaletteSymbols.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/system/AnalogClockView.h"
#include "app/system/ClockSettingsControls.h"
#include "app/system/ClockTexts.h"
#include "app/system/DesktopClockTimeZonePicker.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/text/UtilityModuleStyle.h"

namespace Orvanta {

namespace {

// The card lays its title row over the top of the view.
constexpr int clockTitleInset = 26;
constexpr int clockSideMargin = 14;
constexpr int bottomMargin = 10;
// The slider counts in steps of 30 minutes and reaches 1440 minutes, one day, to either side of
// its middle. That makes 1440 / 30 = 48 steps each way.
constexpr int sliderStepMinutes = 30;
constexpr int sliderRangeMinutes = 1440;

struct SizeTable {
  double singleTime, rowHeight, rowTime;
};

// Point sizes and row height for each app font size. The rows are the standard one times 0.88,
// 1.18 and 1.36: a 34 high row becomes 34 * 1.18 = 40.12 at large. Keep the three columns in step
// when changing one.
SizeTable sizes(AppFontSize size) {
  switch (size) {
    case AppFontSize::small: return {44, 29.92, 22};
    case AppFontSize::standard: return {50, 34, 25};
    case AppFontSize::large: return {59, 40.12, 29.5};
    case AppFontSize::extraLarge: return {68, 46.24, 34};
  }
  // Reached only by a value outside the listed enumerators; it gets the standard sizes.
  return {50, 34, 25};
}

// Reads the appearance at the moment of the call. Widgets built with this colour keep it, which is
// why a change of appearance needs a rebuild and not just a refresh.
QColor ink(const AppModel& model, double opacity) {
  return withOpacity(DesktopDashboardPalette::forDarkAppearance(model.usesDarkDesktopAppearance()).ink, opacity);
}

// The label belongs to its parent and starts without text; refresh fills it. minimumScale is the
// smallest share of the font size it may shrink to, so 1.0 rules shrinking out.
FittingLabel* fittingLabel(QWidget* parent, const QFont& font, const QColor& color, double minimumScale,
                           Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* label = new FittingLabel(parent);
  label->setTextFont(font);
  label->setColor(color);
  label->setMinimumScale(minimumScale);
  label->setAlignment(alignment);
  return label;
}

// A button on a capsule: its box is its text and padding alone, and its
// ends stay round at every height.
class CapsuleButton final : public DesktopPaintedButton {
 public:
  // Past any half height: the box is drawn with round ends.
  static constexpr int capsuleRadius = 1 << 14;

  using DesktopPaintedButton::DesktopPaintedButton;
  // Replaces the tool button's own hint, which adds style margins. Measuring with TextShowMnemonic
  // leaves an ampersand marker out of the width. With padding 6, 2, 6, 2 the box is the text plus
  // 12 across and 4 down.
  QSize sizeHint() const override {
    const QMargins& padding = look().padding;
    return fontMetrics().size(Qt::TextShowMnemonic, text()) +
           QSize(padding.left() + padding.right(), padding.top() + padding.bottom());
  }
};

QString currentZoneIdentifier() { return QString::fromUtf8(QTimeZone::systemTimeZoneId()); }

// A popover: a frameless popup that reports when it closes, for any reason.
class Popover : public QFrame {
 public:
  // Closing also deletes the object, so an owner must not hold it by a plain pointer. The callback
  // runs at most once, however the popup ends.
  Popover(std::function<void()> closed, QWidget* parent) : QFrame(parent, Qt::Popup), closed_(std::move(closed)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
  }
  // Covers deletion of a popup that is still open: by the time the base destructor hides the
  // widget, the override of hideEvent below is no longer reached.
  ~Popover() override { report(); }

  // Places the popup beside `anchor`: trailing edge when there is room,
  // else below, kept on the anchor's screen.
  void present(QWidget* anchor, bool trailing) {
    // The size has to be settled first, because the position is worked out from width() and
    // height().
    adjustSize();
    const QRect bounds(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    QPoint origin = trailing ? QPoint(bounds.right() + 6, bounds.center().y() - height() / 2)
                             : QPoint(bounds.center().x() - width() / 2, bounds.bottom() + 6);
    if (const QScreen* screen = anchor->screen()) {
      const QRect area = screen->availableGeometry();
      // Flips to the leading side when the popup would run off the screen. With a screen ending at
      // 1439, an anchor from 1200 to 1399 and a popup 300 wide, 1405 + 300 is too far, so it
      // starts at 1200 - 6 - 300 = 894.
      if (trailing && origin.x() + width() > area.right()) origin.setX(bounds.left() - 6 - width());
      // The inner max keeps the upper bound from falling below the lower one, which std::clamp
      // does not allow. A popup wider or taller than the screen is thus held at the left or top
      // edge.
      origin.setX(std::clamp(origin.x(), area.left(), std::max(area.left(), area.right() - width())));
      origin.setY(std::clamp(origin.y(), area.top(), std::max(area.top(), area.bottom() - height())));
    }
    move(origin);
    show();
  }

 protected:
  // Closing passes through here at once, while the deletion that follows waits for the event loop,
  // so the owner learns of the close without that delay.
  void hideEvent(QHideEvent* event) override {
    QFrame::hideEvent(event);
    report();
  }

 private:
  // The callback is taken out and cleared before it runs. The hide and the later destructor both
  // come here, and a callback that closes or deletes the popup may come here again; the second
  // call finds nothing. The explicit nullptr is needed because a moved-from std::function has no
  // guaranteed state.
  void report() {
    if (!closed_) return;
    auto closed = std::move(closed_);
    closed_ = nullptr;
    closed();
  }
  std::function<void()> closed_;
};

}  // namespace

// The zones to show, in display order. A position in this list is also the position of the tile in
// clocks_ and the index handed to the picker. Identifiers that Qt does not know are dropped, so
// callers must cope with fewer zones than identifiers, even none.
QList<QTimeZone> clockTimeZones(const AppModel& model) {
  QList<QTimeZone> zones;
  for (const auto& identifier :
       DesktopClockTimeZones::sanitizedIdentifiers(model.clockTimeZoneIdentifiers(), currentZoneIdentifier())) {
    QTimeZone zone(identifier.toUtf8());
    if (zone.isValid()) zones.append(zone);
  }
  return zones;
}

// The instant that every clock shows. While converting it is the fixed anchor plus the offset, so
// the clocks stand still between slider moves: 90 minutes adds 90 * 60000 = 5400000 ms. Without an
// anchor, or with the converter off, it is the model's current time.
QDateTime clockDisplayDate(const AppModel& model) {
  if (model.isTimeZoneConverterActive() && model.timeZoneConverterAnchorDate()) {
    const double offsetMs = model.timeZoneConverterOffsetMinutes() * 60'000.0;
    return model.timeZoneConverterAnchorDate()->addMSecs(static_cast<qint64>(std::llround(offsetMs)));
  }
  return qtDateTime(model.now());
}

bool clockConverterAvailable(const AppModel& model) {
  // The assistant may switch the converter on over a single clock: NOW then
  // stays offered, so the clock is never held at a converted time.
  return model.showsTimeZoneConverter() && (clockTimeZones(model).size() >= 2 || model.isTimeZoneConverterActive());
}

// An active converter already meets the second half of the availability test, so the slider shows
// exactly when showsTimeZoneConverter and the active flag are both on, whatever the number of
// clocks.
bool clockConverterSliderShown(const AppModel& model) {
  return clockConverterAvailable(model) && model.isTimeZoneConverterActive();
}

// The converted time is given in the first clock's zone, or in the system zone when no clock is
// left. The same text serves as the slider's accessible value.
QString clockConverterCaption(const AppModel& model) {
  if (!model.isTimeZoneConverterActive()) return DesktopClockModule::tr("Current time");
  const auto zones = clockTimeZones(model);
  const QTimeZone zone = zones.isEmpty() ? QTimeZone::systemTimeZone() : zones.front();
  return converterCaptionText(clockDisplayDate(model), zone, model.clockFormat());
}

DesktopClockModule::DesktopClockModule(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setObjectName(QStringLiteral("moduleView.clock"));
  setAccessibleName(tr("Clock"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(clockSideMargin, clockTitleInset, clockSideMargin, bottomMargin);
  layout->setSpacing(0);

  // These decide which widgets exist or the fonts and colours they receive while being built. The
  // loop takes one element type, so a signal with different parameters needs its own connect.
  for (auto signal : {&AppModel::clockStyleChanged, &AppModel::analogClockFaceChanged,
                      &AppModel::clockFontDesignChanged, &AppModel::clockFontWeightChanged,
                      &AppModel::clockTimeZoneIdentifiersChanged, &AppModel::showsTimeZoneConverterChanged,
                      &AppModel::appFontSizeChanged,
                      &AppModel::usesDarkDesktopAppearanceChanged}) {
    connect(&model, signal, this, &DesktopClockModule::scheduleRebuild);
  }
  // Kept out of the rebuild list: a rebuild would put the slider in place at once, while this
  // handler can animate it.
  connect(&model, &AppModel::isTimeZoneConverterActiveChanged, this, &DesktopClockModule::converterSwitched);
  // Values only: the widgets stay and get new contents. nowChanged arrives here too, so refresh
  // has to stay cheap and must not create widgets.
  for (auto signal : {&AppModel::nowChanged, &AppModel::clockFormatChanged, &AppModel::timeZoneConverterAnchorDateChanged,
                      &AppModel::timeZoneConverterOffsetMinutesChanged}) {
    connect(&model, signal, this, &DesktopClockModule::refresh);
  }
  rebuild();
}

// As children the popups would also be deleted by QWidget, but only after this class's members are
// gone. Their closing callbacks write presentedIndex_ and showsEditor_, so they have to run while
// those still exist.
DesktopClockModule::~DesktopClockModule() {
  // The popovers are top-level windows; they go with the module.
  if (popover_) delete popover_.data();
  if (editor_) delete editor_.data();
}

void DesktopClockModule::scheduleRebuild() {
  // The slider or a button may be the sender: rebuild after it has returned.
  if (rebuildPending_) return;
  // Several changes in one turn of the event loop, such as style and font together, lead to a
  // single rebuild.
  rebuildPending_ = true;
  QTimer::singleShot(0, this, [this] {
    // Cleared before the work starts, so a change signalled during the rebuild schedules another
    // one instead of being lost.
    rebuildPending_ = false;
    rebuild();
  });
}

// Replaces body_ and everything in it. The pointers are dropped first because they point into the
// old body, which lives on until the event loop deletes it; from here on nothing may write to it
// through them.
void DesktopClockModule::rebuild() {
  clocks_.clear();
  caption_ = nullptr;
  toggle_ = nullptr;
  slider_ = nullptr;
  converterSection_ = nullptr;
  editButton_ = nullptr;
  if (body_) {
    // Hiding takes the old body out of the layout at once. Deletion is put off, so for a moment
    // both bodies are children of the card and only the new one takes up space.
    body_->hide();
    body_->deleteLater();
  }
  body_ = new QWidget(this);
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  buildClocks(column);
  buildConverterSection(column);
  static_cast<QVBoxLayout*>(layout())->addWidget(body_);
  // The builders create labels without text and indicators without a state; this call fills them
  // before the body is first painted.
  refresh();
  if (popover_) {
    // The list shrank under an open picker: its clock is gone.
    if (!presentedIndex_ || *presentedIndex_ >= static_cast<int>(clocks_.size())) {
      // The close runs popoverClosed straight away, which resets presentedIndex_ if it still names
      // that clock.
      popover_->close();
    } else if (auto* picker = timeZonePicker()) {
      // Restyled in place rather than reopened, so a font size or appearance change does not close
      // the picker under the user.
      picker->setLook(modulePalette(model_), model_.appFontSize());
    }
  }
  // A change of the clocks lays the desktop out again, which raises the
  // column panels over an open popover; put it back on top afterwards, the
  // picker beside its clock's new place.
  for (int delayMs : {0, 250}) {
    // Each pass looks everything up again when it fires, since by then the popup may have closed,
    // the clocks may be fewer, or another rebuild may have replaced the tiles.
    QTimer::singleShot(delayMs, this, [this] {
      if (auto* popover = static_cast<Popover*>(popover_.data()); popover && popover->isVisible() && presentedIndex_ &&
                                                                   *presentedIndex_ < static_cast<int>(clocks_.size()))
        popover->present(clocks_[static_cast<std::size_t>(*presentedIndex_)].tile, true);
      for (QWidget* open : {popover_.data(), editor_.data()}) {
        if (open && open->isVisible()) open->raise();
      }
    });
  }
}

// The click handler keeps the index and not the tile or zone, so index must equal the position the
// clock gets in clocks_. The tile is a child of body_ and goes with it at the next rebuild.
QWidget* DesktopClockModule::clockTile(int index, const QTimeZone& zone) {
  // The whole clock takes the click (also in a panel that is not active)
  // and reads as a button whose press opens its picker.
  return new DesktopClickArea(
      tr("Change the %1 time zone").arg(DesktopClockTimeZones::cityName(QString::fromUtf8(zone.id()))),
      [this, index] { presentTimeZonePicker(index); }, body_);
}

// One of three arrangements: a single large clock, a list of text rows, or a grid of dials. Each
// adds to clocks_ in zone order and fills only the members it uses; refresh tests the pointers, so
// leaving one null is how an arrangement does without that part.
void DesktopClockModule::buildClocks(QVBoxLayout* into) {
  const auto zones = clockTimeZones(model_);
  const auto size = sizes(model_.appFontSize());
  const AppFontSize fontSize = model_.appFontSize();
  const bool analog = model_.clockStyle() == DesktopClockStyle::analog;
  const auto& palette = DesktopDashboardPalette::forDarkAppearance(model_.usesDarkDesktopAppearance());
  // Takes everything but the time from the model at build time; refresh sets the time later
  // through setDate.
  const auto makeDial = [&](QWidget* parent, const QTimeZone& zone, int side) {
    auto* dial = new AnalogClockView(parent);
    dial->setFixedSize(side, side);
    dial->setTimeZone(zone);
    dial->setFace(model_.analogClockFace());
    dial->setNumeralFont(model_.clockFontDesign(), model_.clockFontWeight());
    dial->setDashboardPalette(palette);
    dial->setAppFontScale(scale(fontSize));
    return dial;
  };
  const QFont captionFont = appScaledFont(10, QFont::Medium, fontSize, 0.3);

  if (zones.size() == 1) {
    ClockWidgets clock;
    clock.zone = zones.front();
    clock.tile = clockTile(0, clock.zone);
    auto* stack = new QVBoxLayout(clock.tile);
    stack->setContentsMargins(0, 0, 0, 0);
    if (analog) {
      stack->setSpacing(5);
      clock.dial = makeDial(clock.tile, clock.zone, 138);
      stack->addWidget(clock.dial, 0, Qt::AlignHCenter);
    } else {
      stack->setSpacing(0);
      // At the standard size the time may shrink from 50 to 50 * 0.6 = 30 points before it is cut,
      // which leaves room for long formats.
      clock.time = fittingLabel(clock.tile,
                                clockFont(model_.clockFontDesign(), size.singleTime, model_.clockFontWeight()),
                                ink(model_, 0.9), 0.6);
      stack->addWidget(clock.time);
    }
    auto* caption = new QHBoxLayout;
    caption->setSpacing(6);
    // One line: the date shrinks as the city does before either is cut.
    clock.date = fittingLabel(clock.tile, captionFont, ink(model_, 0.58), 0.7);
    clock.city = fittingLabel(clock.tile, captionFont, ink(model_, 0.58), 0.7, Qt::AlignRight | Qt::AlignVCenter);
    caption->addWidget(clock.date);
    caption->addSpacing(4);
    caption->addStretch(1);
    caption->addWidget(clock.city);
    stack->addLayout(caption);
    // These two flags choose the text that refresh puts in the city label: analogClockCaption
    // under a dial, otherwise the city name in capitals. The text list sets neither and gets the
    // name as it is.
    clock.analogCaption = analog;
    clock.upperCaseCity = !analog;
    into->addWidget(clock.tile);
    clocks_.push_back(clock);
    return;
  }

  if (!analog) {
    auto* list = new QVBoxLayout;
    list->setSpacing(6);
    for (int index = 0; index < zones.size(); ++index) {
      ClockWidgets clock;
      clock.zone = zones[index];
      clock.tile = clockTile(index, clock.zone);
      // Rounded to whole pixels: 29.92 gives 30 and 46.24 gives 46.
      clock.tile->setFixedHeight(static_cast<int>(std::lround(size.rowHeight)));
      auto* row = new QHBoxLayout(clock.tile);
      row->setContentsMargins(0, 0, 0, 0);
      row->setSpacing(9);
      auto* names = new QVBoxLayout;
      names->setSpacing(1);
      auto* cityRow = new QHBoxLayout;
      cityRow->setSpacing(3);
      clock.city = fittingLabel(clock.tile, appScaledFont(9, QFont::DemiBold, fontSize, 0.5), ink(model_, 0.6), 1.0);
      // Built even while the converter is off and only hidden by refresh, so switching the
      // converter does not require new rows.
      clock.indicator = new QLabel(clock.tile);
      clock.indicator->setFont(appScaledFont(9, QFont::DemiBold, fontSize));
      cityRow->addWidget(clock.city);
      cityRow->addWidget(clock.indicator);
      cityRow->addStretch(1);
      // Pushes both name lines to the bottom of the row, level with the time, which is also
      // aligned to the bottom.
      names->addStretch(1);
      names->addLayout(cityRow);
      clock.date = fittingLabel(clock.tile, appScaledFont(7, QFont::Medium, fontSize), ink(model_, 0.42), 1.0);
      names->addWidget(clock.date);
      row->addLayout(names, 1);
      row->addSpacing(5);
      clock.time = fittingLabel(clock.tile, clockFont(model_.clockFontDesign(), size.rowTime, model_.clockFontWeight()),
                                ink(model_, 0.88), 0.7, Qt::AlignRight | Qt::AlignBottom);
      clock.time->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
      row->addWidget(clock.time, 0, Qt::AlignBottom);
      list->addWidget(clock.tile);
      clocks_.push_back(clock);
    }
    into->addLayout(list);
    return;
  }

  // Analog grid: two regular cells, or one row of four compact ones.
  const bool compact = zones.size() >= 3;
  // Three clocks use the four-column form as well; the last column then stays empty. Two clocks
  // get two columns with 94 pixel dials instead of 64.
  const int columns = compact ? 4 : 2;
  const int dialSide = compact ? 64 : 94;
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(4);
  grid->setVerticalSpacing(compact ? 4 : 8);
  // Equal stretch gives every column the same width, including one without a clock, so a long city
  // name does not push the dials out of line.
  for (int column = 0; column < columns; ++column) {
    grid->setColumnStretch(column, 1);
    grid->setColumnMinimumWidth(column, 10);
  }
  for (int index = 0; index < zones.size(); ++index) {
    ClockWidgets clock;
    clock.zone = zones[index];
    clock.tile = clockTile(index, clock.zone);
    auto* cell = new QVBoxLayout(clock.tile);
    cell->setContentsMargins(0, 0, 0, 0);
    cell->setSpacing(2);
    clock.dial = makeDial(clock.tile, clock.zone, dialSide);
    cell->addWidget(clock.dial, 0, Qt::AlignHCenter);
    auto* captionRow = new QHBoxLayout;
    captionRow->setSpacing(2);
    const QFont cellCaption = appScaledFont(compact ? 7 : 9, QFont::DemiBold, fontSize, compact ? 0.2 : 0.45);
    clock.city = fittingLabel(clock.tile, cellCaption, ink(model_, 0.66), 0.7, Qt::AlignCenter);
    clock.indicator = new QLabel(clock.tile);
    clock.indicator->setFont(cellCaption);
    // The stretch on both sides keeps city and indicator together in the middle. A hidden
    // indicator takes no space, so the city alone is centred then.
    captionRow->addStretch(1);
    captionRow->addWidget(clock.city);
    captionRow->addWidget(clock.indicator);
    captionRow->addStretch(1);
    cell->addLayout(captionRow);
    clock.date = fittingLabel(clock.tile, appScaledFont(compact ? 6 : 7, QFont::Medium, fontSize), ink(model_, 0.44), 0.7,
                              Qt::AlignCenter);
    cell->addWidget(clock.date);
    clock.analogCaption = true;
    // Fills row by row: with four columns, index 5 would land in row 1, column 1.
    grid->addWidget(clock.tile, index / columns, index % columns);
    clocks_.push_back(clock);
  }
  into->addLayout(grid);
}

// The row itself and its edit button are always built; symbol, caption and toggle only when the
// converter is available. Whether toggle_ is null therefore records the availability this body was
// built for, which converterSwitched relies on.
void DesktopClockModule::buildConverterSection(QVBoxLayout* into) {
  const AppFontSize fontSize = model_.appFontSize();
  auto* section = new QVBoxLayout;
  converterSection_ = section;
  section->setSpacing(0);
  auto* row = new QHBoxLayout;
  row->setSpacing(6);
  const QFont rowFont = appScaledFont(8, QFont::DemiBold, fontSize);
  if (clockConverterAvailable(model_)) {
    auto* symbol = new QLabel(body_);
    symbol->setObjectName(QStringLiteral("clockConverterSymbol"));
    const int side = scaledSymbolSide(8, scale(fontSize));
    symbol->setPixmap(symbolIcon(QStringLiteral("clock.arrow.2.circlepath"), ink(model_, 0.54), side, QFont::DemiBold)
                          .pixmap(side, side));
    row->addWidget(symbol);
    caption_ = fittingLabel(body_, rowFont, ink(model_, 0.54), 1.0);
    caption_->setObjectName(QStringLiteral("clockConverterCaption"));
    row->addWidget(caption_);
    row->addStretch(1);
    const bool on = model_.isTimeZoneConverterActive();
    toggle_ = new CapsuleButton(body_);
    toggle_->setText(on ? tr("NOW") : tr("CONVERT"));
    toggle_->setObjectName(QStringLiteral("clockConverterToggle"));
    toggle_->setToolTip(on ? tr("Return clocks to the current time") : tr("Show the time zone conversion slider"));
    toggle_->setFont(appScaledFont(7, QFont::Bold, fontSize, 0.35));
    toggle_->setCursor(Qt::PointingHandCursor);
    toggle_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The whole button at 0.72: its text and its capsule.
    PaintedBoxLook capsule;
    // The factor is multiplied into each colour, so the text ends at about 0.39 opacity and the
    // fill at about 0.06.
    capsule.text = ink(model_, 0.54 * 0.72);
    capsule.background = ink(model_, 0.08 * 0.72);
    capsule.radius = CapsuleButton::capsuleRadius;
    capsule.padding = QMargins(6, 2, 6, 2);
    toggle_->setLook(capsule);
    // Only the model is changed here. Label, slider and clocks follow through
    // isTimeZoneConverterActiveChanged, so a switch made elsewhere takes the same path.
    connect(toggle_, &QToolButton::clicked, this, [this] { model_.toggleTimeZoneConverter(); });
    row->addWidget(toggle_);
  } else {
    // Without a caption there is no other stretch in the row; this one keeps the edit button at
    // the trailing edge.
    row->addStretch(1);
  }
  // A plain button: the pencil keeps the row's ink under the pointer and
  // is as large as the row's text.
  editButton_ = new DesktopPaintedButton(body_);
  editButton_->setObjectName(QStringLiteral("editClocksButton"));
  editButton_->setToolTip(tr("Edit clocks"));
  editButton_->setAccessibleName(tr("Edit clocks"));
  editButton_->setFixedSize(18, 18);
  const int pencilSide = textSymbolSide(rowFont);
  editButton_->setIconSize(QSize(pencilSide, pencilSide));
  editButton_->setIcon(symbolIcon(QStringLiteral("pencil"), ink(model_, 0.54), pencilSide, QFont::DemiBold));
  editButton_->setLook({.text = ink(model_, 0.54)});
  connect(editButton_, &QToolButton::clicked, this, &DesktopClockModule::presentClockEditor);
  row->addWidget(editButton_);
  section->addLayout(row);

  // Not animated: a rebuild for another reason, such as a new font size, must not replay the
  // slider's entrance.
  if (clockConverterSliderShown(model_)) addConverterSlider(false);
  into->addLayout(section);
}

void DesktopClockModule::converterSwitched() {
  // A full rebuild is needed when the row's toggle no longer matches the availability. With one
  // clock and the converter off there is no toggle; once the converter is switched on from
  // elsewhere there has to be one. If a rebuild is already waiting, animating widgets it will
  // replace would be pointless.
  if (rebuildPending_ || (toggle_ != nullptr) != clockConverterAvailable(model_)) {
    scheduleRebuild();
    return;
  }
  if (toggle_) {
    const bool on = model_.isTimeZoneConverterActive();
    toggle_->setText(on ? tr("NOW") : tr("CONVERT"));
    toggle_->setToolTip(on ? tr("Return clocks to the current time") : tr("Show the time zone conversion slider"));
  }
  const bool shown = clockConverterSliderShown(model_);
  if (shown && !slider_) addConverterSlider(true);
  if (!shown && slider_) removeConverterSlider();
  // The clocks jump between current and converted time, and the call indicators appear or
  // disappear.
  refresh();
}

namespace {

// The slider's place under the row: it clips the slider, which comes down
// from the place's top edge as it fades in and goes back up as it fades out.
class ConverterSliderSlot final : public QWidget {
 public:
  // Takes the slider over as its child, so deleting the slot deletes the slider too. The fixed
  // height reserves the full space from the start; only the slider inside moves.
  ConverterSliderSlot(QSlider* slider, QWidget* parent) : QWidget(parent), slider_(slider) {
    slider_->setParent(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(slider_->sizeHint().height());
  }
  QSize sizeHint() const override { return slider_->sizeHint(); }
  QSize minimumSizeHint() const override { return slider_->minimumSizeHint(); }
  // 0: in its place; 1: wholly above the top edge.
  void setRaise(double raise) {
    raise_ = raise;
    place();
  }

 protected:
  // No layout manages the slider, so its width has to follow the slot by hand.
  void resizeEvent(QResizeEvent*) override { place(); }

 private:
  // Moves the slider up by a share of the slot's height: at height 20 and raise 0.25 it sits at y
  // = -5, and the part above 0 is clipped by the slot.
  void place() { slider_->setGeometry(0, -static_cast<int>(std::lround(raise_ * height())), width(), height()); }

  QSlider* slider_;
  double raise_ = 0;
};

// Draws one moment of the fade. Opacity scales both parts of the slider and sets its place: with a
// tint alpha of 0.48 and opacity 0.5 the groove gets 0.24, the handle 0.45, and the slider is
// raised by half its height.
void showConverterSlider(QSlider* slider, ConverterSliderSlot* slot, QColor tint, double opacity) {
  // Kept on the slider so that removeConverterSlider can start from the opacity last drawn.
  slider->setProperty(converterSliderOpacityProperty, opacity);
  slider->setStyleSheet(QStringLiteral("QSlider::groove:horizontal { height: 3px; background: rgba(%1,%2,%3,%4);"
                                       " border-radius: 1px; }"
                                       "QSlider::handle:horizontal { width: 12px; margin: -5px 0;"
                                       " border-radius: 6px; background: rgba(%1,%2,%3,%5); }")
                            .arg(tint.red())
                            .arg(tint.green())
                            .arg(tint.blue())
                            .arg(tint.alphaF() * opacity)
                            .arg(0.9 * opacity));
  slot->setRaise(1.0 - opacity);
}

// The toggle's 0.18 s ease.
QVariantAnimation* converterSliderMotion(QObject* owner, double from, double to) {
  auto* motion = new QVariantAnimation(owner);
  motion->setStartValue(from);
  motion->setEndValue(to);
  motion->setDuration(180);
  motion->setEasingCurve(QEasingCurve::InOutQuad);
  return motion;
}

}  // namespace

void DesktopClockModule::addConverterSlider(bool animated) {
  // Has no parent until the slot adopts it a few lines below.
  slider_ = new QSlider(Qt::Horizontal);
  slider_->setObjectName(QStringLiteral("clockConverterSlider"));
  markGivesAccessibleValue(*slider_);
  // Gives -48 to 48 steps. The page step of 2 is therefore one hour.
  slider_->setRange(-sliderRangeMinutes / sliderStepMinutes, sliderRangeMinutes / sliderStepMinutes);
  slider_->setSingleStep(1);
  slider_->setPageStep(2);
  slider_->setAccessibleName(tr("Time zone converter"));
  // The card stands in a scrolling column.
  keepWheelForScrolling(slider_);
  auto* slot = new ConverterSliderSlot(slider_, body_);
  slot->setObjectName(QStringLiteral("clockConverterSliderSlot"));
  const QColor tint = ink(model_, 0.48);
  // Switching the converter on while the card is up brings the slider in;
  // a build for any other reason shows it at once.
  if (animated) {
    // Set to fully faded before the slot is shown, so the slider does not flash at full strength
    // for a frame.
    showConverterSlider(slider_, slot, tint, 0);
    auto* motion = converterSliderMotion(slider_, 0.0, 1.0);
    // Captures the pointers themselves and not slider_, because that member is cleared on removal
    // and may name another slider while this motion still runs.
    connect(motion, &QVariantAnimation::valueChanged, slider_, [slider = slider_, slot, tint](const QVariant& value) {
      showConverterSlider(slider, slot, tint, value.toDouble());
    });
    motion->start(QAbstractAnimation::DeleteWhenStopped);
  } else {
    showConverterSlider(slider_, slot, tint, 1);
  }
  // Step 3 becomes 90 minutes and step -48 becomes -1440. The model's signal then leads to
  // refresh, which updates clocks, caption and handle.
  connect(slider_, &QSlider::valueChanged, this,
          [this](int steps) { model_.setTimeZoneConverterOffsetMinutes(steps * double(sliderStepMinutes)); });
  // The gap belongs to the slider; the removal takes it back once the slot is gone.
  converterSection_->setSpacing(2);
  converterSection_->addWidget(slot);
  slot->show();
}

// Must be called only with a slider present, as converterSwitched checks. The member is cleared
// first, so refresh and a new switch-on treat the slider as gone while the old one is still fading
// out through local pointers.
void DesktopClockModule::removeConverterSlider() {
  QSlider* slider = std::exchange(slider_, nullptr);
  // The cast holds because the slot's constructor makes itself the slider's parent.
  auto* slot = static_cast<ConverterSliderSlot*>(slider->parentWidget());
  // It goes out without changing the offset any more.
  disconnect(slider, &QSlider::valueChanged, this, nullptr);
  slider->setEnabled(false);
  const QColor tint = ink(model_, 0.48);
  // Below 1 when the converter is switched off before the entrance has finished.
  const double from = slider->property(converterSliderOpacityProperty).toDouble();
  auto* motion = converterSliderMotion(slider, from, 0.0);
  connect(motion, &QVariantAnimation::valueChanged, slider,
          [slider, slot, tint](const QVariant& value) { showConverterSlider(slider, slot, tint, value.toDouble()); });
  // The gap is closed only if the section is still the current one and no new slider has come in.
  // After a rebuild converterSection_ names another layout, and after a quick switch back on
  // slider_ is set again; in both cases the gap must stay.
  connect(motion, &QVariantAnimation::finished, slot, [this, slot, section = QPointer<QObject>(converterSection_)] {
    if (section && section.data() == converterSection_ && !slider_) converterSection_->setSpacing(0);
    // Deferred because the motion, whose signal is being handled, belongs to the slider inside
    // this slot and would otherwise be destroyed in the middle of its own call.
    slot->deleteLater();
  });
  motion->start(QAbstractAnimation::DeleteWhenStopped);
}

// Brings the shown widgets in line with the model without creating or removing one. A single
// instant is read at the start and used for all clocks, so they agree with each other.
void DesktopClockModule::refresh() {
  const QDateTime date = clockDisplayDate(model_);
  const bool indicators = model_.isTimeZoneConverterActive();
  for (auto& clock : clocks_) {
    const QString city = DesktopClockTimeZones::cityName(QString::fromUtf8(clock.zone.id()));
    if (clock.city) {
      clock.city->setText(clock.analogCaption ? analogClockCaption(date, clock.zone)
                                              : (clock.upperCaseCity ? city.toUpper() : city));
    }
    if (clock.time) clock.time->setText(clockTimeText(date, clock.zone, model_.clockFormat()));
    if (clock.date) clock.date->setText(clockDateText(date, clock.zone));
    if (clock.dial) clock.dial->setDate(date);
    if (clock.indicator) {
      clock.indicator->setVisible(indicators);
      if (indicators) {
        // Judged at the shown instant, not the present one, so the mark changes as the slider
        // moves.
        const bool good = DesktopClockTimeZones::isGoodTimeForCall(date, clock.zone);
        clock.indicator->setText(good ? tr(":)") : tr(":("));
        clock.indicator->setAccessibleName(good ? tr("Good time for a call") : tr("Poor time for a call"));
        QPalette colours = clock.indicator->palette();
        colours.setColor(QPalette::WindowText, good ? withOpacity(QColor(52, 199, 89), 0.86) : ink(model_, 0.7));
        clock.indicator->setPalette(colours);
        QFont mono = clock.indicator->font();
        // Only the family is replaced; the size and weight given at build time stay.
        mono.setFamilies({QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
        clock.indicator->setFont(mono);
      }
    }
  }
  if (caption_) caption_->setText(clockConverterCaption(model_));
  if (slider_) {
    // Keeps this update from being written back as if the user had moved the handle. An offset of
    // 40 minutes puts the handle at step 1, and without the blocker the model would be set to 30.
    const QSignalBlocker quiet(slider_);
    slider_->setValue(static_cast<int>(std::lround(model_.timeZoneConverterOffsetMinutes() / sliderStepMinutes)));
    // The bare step number would tell a listener nothing, so the slider reads out the caption.
    setAccessibleValue(*slider_, clockConverterCaption(model_));
  }
}

void DesktopClockModule::presentTimeZonePicker(int index) {
  // Closing the previous popover reports its own index first.
  if (popover_) delete popover_.data();
  // Has to come after the deletion above: when the same clock is opened again, the old popup's
  // report resets this very index.
  presentedIndex_ = index;
  if (index < 0 || index >= static_cast<int>(clocks_.size())) return;
  const ClockWidgets& clock = clocks_[static_cast<std::size_t>(index)];
  auto* popover = new Popover([this, index] { popoverClosed(index); }, this);
  auto* layout = new QVBoxLayout(popover);
  layout->setContentsMargins(0, 0, 0, 0);
  const QString selected = QString::fromUtf8(clock.zone.id());
  auto* picker = new DesktopClockTimeZonePicker(
      selected,
      [this, index](const QString& identifier) {
        // The resulting rebuild is deferred, so the tile and the picker making this call are still
        // in place when it returns.
        model_.setClockTimeZone(identifier, index);
        // Cleared before the close, so the popup's own report finds nothing left to reset. The
        // picker outlives this callback, since closing deletes the popup only from the event loop.
        presentedIndex_.reset();
        if (popover_) popover_->close();
      },
      DesktopDashboardPalette::forDarkAppearance(model_.usesDarkDesktopAppearance()), model_.appFontSize(), popover);
  layout->addWidget(picker);
  // Stored before the popup is shown, so anything that runs during present already sees it as the
  // open one.
  popover_ = popover;
  popover->present(clock.tile, true);
}

void DesktopClockModule::popoverClosed(int index) {
  // Another clock's popover may have replaced this one already.
  if (presentedIndex_ == index) presentedIndex_.reset();
}

// Looks the picker up among the popup's children instead of storing a second pointer that could
// outlast it. Null when no popup is open.
DesktopClockTimeZonePicker* DesktopClockModule::timeZonePicker() const {
  return popover_ ? popover_->findChild<DesktopClockTimeZonePicker*>() : nullptr;
}

void DesktopClockModule::presentClockEditor() {
  if (popover_) popover_->close();
  presentedIndex_.reset();
  showsEditor_ = true;
  // An existing editor is kept and no second one is made.
  if (editor_) return;
  auto* editor = new Popover(
      [this] {
        showsEditor_ = false;
      },
      this);
  editor->setObjectName(QStringLiteral("clockEditor"));
  editor->setFixedSize(420, 540);
  auto* layout = new QVBoxLayout(editor);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->setSpacing(12);
  auto* header = new QHBoxLayout;
  auto* title = new QLabel(tr("Edit clocks"), editor);
  // The headline: the body text at semibold.
  QFont headline = title->font();
  headline.setWeight(QFont::DemiBold);
  title->setFont(headline);
  header->addWidget(title);
  header->addStretch(1);
  auto* done = new QPushButton(tr("Done"), editor);
  done->setObjectName(QStringLiteral("clockEditorDone"));
  connect(done, &QPushButton::clicked, this, [this] { dismissClockEditor(); });
  header->addWidget(done);
  layout->addLayout(header);
  auto* scroll = new QScrollArea(editor);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // The controls work on the same model, so the clocks are rebuilt behind the open editor. It is
  // not a child of body_ and stays through that; rebuild only raises it again.
  scroll->setWidget(new ClockSettingsControls(model_, scroll));
  makeSeeThrough(*scroll);
  layout->addWidget(scroll, 1);
  editor_ = editor;
  // The button serves only to work out the position during this call, because the next rebuild
  // replaces it. The card itself is the anchor when there is no button.
  editor->present(editButton_ ? static_cast<QWidget*>(editButton_) : this, false);
}

// The flag is set here as well as in the popup's callback, so it is right even when no editor
// exists.
void DesktopClockModule::dismissClockEditor() {
  showsEditor_ = false;
  if (editor_) editor_->close();
}

// Reads back what the labels hold instead of working it out again, so it shows the state of the
// last refresh. Parts the current arrangement lacks are left at their defaults.
std::vector<DesktopClockModule::ClockTexts> DesktopClockModule::shownClockTexts() const {
  std::vector<ClockTexts> texts;
  for (const auto& clock : clocks_) {
    ClockTexts text;
    if (clock.city) text.city = clock.city->text();
    if (clock.time) text.time = clock.time->text();
    if (clock.date) text.date = clock.date->text();
    // isHidden tells whether refresh hid the indicator itself. isVisible would also be false
    // whenever the card is off screen, and the text would then go missing.
    if (clock.indicator && !clock.indicator->isHidden()) text.indicator = clock.indicator->text();
    texts.push_back(text);
  }
  return texts;
}

// Empty when the converter is not available, since no caption is built then.
QString DesktopClockModule::shownCaption() const { return caption_ ? caption_->text() : QString(); }

}  // namespace Orvanta
