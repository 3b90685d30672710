/*
 * Shows the moon as seen from the weather place on a small card: phase, next rise or set, four
 * figures and the next new and full moon. The constructor builds the widgets and layouts once;
 * refresh() then takes a snapshot for the model's current time and place, has moonCardTexts() word
 * it, and writes texts, colours and symbols into the same labels. Model signals lead back to
 * refresh(), or to refreshToggle() alone when only the expansion changes. fitIlluminationRow()
 * runs after the texts are set and on each resize, since both change what fits.
 */
#include "app/info/astronomy/views/MoonDashboardView.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/info/astronomy/views/AstronomyViewText.h"
#include "app/info/astronomy/views/PlaceNameLabel.h"
#include "app/info/astronomy/views/MoonPhaseGraphic.h"
#include "app/platform/settings/SettingsJSON.h"
#include "app/kit/windows/AppScenes.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/kit/text/ModuleTextStyle.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/model/AppModel.h"
#include "app/kit/controls/AccessibilityHidden.h"

namespace Orvanta {

// The phase's raw value doubles as its key in the Astronomy string table. The copy into a
// std::string supplies the ending null that translate() needs and a string_view does not promise;
// it lives until the call returns.
QString lunarPhaseName(KestrelwoodCore::LunarPhase phase) {
  const std::string_view name = KestrelwoodCore::rawValue(phase);
  return QCoreApplication::translate("Astronomy", std::string(name).c_str());
}

// Words one snapshot without touching a widget. When the snapshot has no horizon event,
// horizonEvent and horizonTime stay empty, and refresh() hides that block by testing horizonEvent.
MoonCardTexts moonCardTexts(const KestrelwoodCore::LunarSnapshot& snapshot, const QString& timeZoneIdentifier) {
  MoonCardTexts texts;
  texts.phase = lunarPhaseName(snapshot.phase);
  texts.illumination = illuminatedText(snapshot.illumination);
  const bool waning = KestrelwoodCore::lunarDirection(snapshot.phaseFraction) == KestrelwoodCore::LunarDirection::waning;
  texts.direction = waning ? astronomyText("Waning") : astronomyText("Waxing");
  if (snapshot.nextHorizonEvent) {
    texts.horizonEvent = snapshot.nextHorizonEvent->kind == KestrelwoodCore::LunarHorizonEventKind::rise
                             ? astronomyText("Moonrise")
                             : astronomyText("Moonset");
    texts.horizonTime = placeDateText(snapshot.nextHorizonEvent->date, timeZoneIdentifier, QStringLiteral("EEEjm"));
  }
  texts.age = ageText(snapshot.ageDays);
  texts.altitude = signedDegreesText(snapshot.altitudeDegrees);
  texts.azimuth = degreesText(snapshot.azimuthDegrees);
  texts.distance = thousandKilometresText(snapshot.distanceKilometers);
  texts.nextNewMoon = placeDateText(snapshot.nextNewMoon, timeZoneIdentifier, QStringLiteral("MMMd"));
  texts.nextFullMoon = placeDateText(snapshot.nextFullMoon, timeZoneIdentifier, QStringLiteral("MMMd"));
  return texts;
}

// The labels start without text; the refresh() at the end fills them, so it must stay after the
// last widget is created.
MoonDashboardView::MoonDashboardView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setObjectName(QStringLiteral("moonModule"));
  auto* layout = new QVBoxLayout(this);
  // The card draws its title row over the top.
  layout->setContentsMargins(12, 28, 12, 10);
  layout->setSpacing(7);

  // The card's title row: the title, then the place (which gives way to
  // the title), the expand toggle and the card's own Rado Redozuz button.
  const bool dark = model_.usesDarkDesktopAppearance();
  auto* header = new QWidget(this);
  header->setObjectName(QStringLiteral("moonHeader"));
  header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(0, 0, 0, 0);
  headerRow->setSpacing(7);
  place_ = new PlaceNameLabel(header);
  place_->setObjectName(QStringLiteral("moonPlace"));
  place_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Whatever width the title leaves, never more.
  place_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  headerRow->addWidget(place_, 1);
  // A plain hover button: its symbol rests in the header's ink and takes
  // the full ink under the pointer.
  expandToggle_ = new HoverButton(QString(), header);
  expandToggle_->setSymbolWeight(QFont::DemiBold);
  expandToggle_->setCentersContent(true);
  // Asks the model at the click, so the button keeps no state of its own; the new symbol and
  // tooltip come back through the expansion signal connected below.
  connect(expandToggle_, &QAbstractButton::clicked, this, [this] {
    if (model_.isModuleExpanded(DesktopModule::moon)) {
      model_.collapseModule(DesktopModule::moon);
    } else {
      model_.expandModule(DesktopModule::moon, false);
    }
  });
  expandToggle_->setObjectName(QStringLiteral("moonExpandToggle"));
  headerRow->addWidget(expandToggle_, 0, Qt::AlignVCenter);
  // White is only a starting ink: refreshToggle() replaces it with the palette's before the
  // constructor ends.
  fullDesktop_ = new DesktopIconButton(QStringLiteral("rectangle.inset.filled"),
                                       astronomyText("Open Moon & Solar System in Rado Redozuz"), Qt::white, dark,
                                       [this] { model_.showFullDesktop(DesktopModule::moon); }, header);
  fullDesktop_->setObjectName(QStringLiteral("moonFullDesktopButton"));
  fullDesktop_->setFixedSize(18, 18);
  headerRow->addWidget(fullDesktop_, 0, Qt::AlignVCenter);
  setModuleTitleAccessory(this, header);
  setModuleTitleAccessoryHoldsPresentation(this);
  // Where the name and the header do not fit one row, the header takes the
  // line below: the name reads whole and the place has room.
  setModuleTitleWholeBeforeAccessory(this);

  auto* phaseRow = new QHBoxLayout;
  phaseRow->setSpacing(11);
  graphic_ = new MoonPhaseGraphic(this);
  graphic_->setObjectName(QStringLiteral("moonPhaseGraphic"));
  graphic_->setFixedSize(48, 48);
  // The phase's name and illumination say what the picture shows.
  hideFromAccessibility(*graphic_);
  phaseRow->addWidget(graphic_);
  auto* phaseTexts = new QVBoxLayout;
  phaseTexts->setSpacing(2);
  phase_ = text(QStringLiteral("moonPhase"));
  // At a large text size the phase's name wraps rather than run into the moonrise.
  phase_->setWordWrap(true);
  // Illumination, a fainter middle dot, then waxing or waning.
  auto* illuminationRow = new QHBoxLayout;
  // Kept because fitIlluminationRow() later turns this row into a column and back.
  illuminationRow_ = illuminationRow;
  illuminationRow->setSpacing(5);
  illumination_ = text(QStringLiteral("moonIllumination"));
  illuminationDot_ = text(QStringLiteral("moonIlluminationDot"));
  direction_ = text(QStringLiteral("moonDirection"));
  directionSymbol_ = text(QStringLiteral("moonDirectionSymbol"));
  // The direction beside it says what the symbol shows.
  hideFromAccessibility(*directionSymbol_);
  auto* direction = new QHBoxLayout;
  direction->setSpacing(2);
  direction->addWidget(directionSymbol_);
  direction->addWidget(direction_);
  // On a line of its own the direction keeps to the leading edge.
  direction->addStretch(1);
  illuminationRow->addWidget(illumination_);
  illuminationRow->addWidget(illuminationDot_);
  illuminationRow->addLayout(direction);
  illuminationRow->addStretch(1);
  phaseTexts->addWidget(phase_);
  phaseTexts->addLayout(illuminationRow);
  phaseRow->addLayout(phaseTexts);
  phaseRow->addStretch(1);
  auto* horizon = new QVBoxLayout;
  horizon->setSpacing(2);
  horizonTitle_ = text(QStringLiteral("moonHorizonEvent"));
  horizonTime_ = text(QStringLiteral("moonHorizonTime"));
  horizonTitle_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  horizonTime_->setAlignment(Qt::AlignRight);
  horizonSymbol_ = text(QStringLiteral("moonHorizonSymbol"));
  hideFromAccessibility(*horizonSymbol_);
  auto* horizonTitle = new QHBoxLayout;
  horizonTitle->setSpacing(2);
  horizonTitle->addStretch(1);
  horizonTitle->addWidget(horizonSymbol_);
  horizonTitle->addWidget(horizonTitle_);
  horizon->addLayout(horizonTitle);
  horizon->addWidget(horizonTime_);
  phaseRow->addLayout(horizon);
  layout->addLayout(phaseRow);

  auto* figures = new QGridLayout;
  figures->setHorizontalSpacing(8);
  figures->setVerticalSpacing(1);
  // Titles sit in row 0 and values in row 1, and the equal stretch shares spare width evenly. What
  // a column means is set in refresh(), whose arrays follow the same order.
  for (int column = 0; column < 4; ++column) {
    figureTitles_[column] = text({});
    figureValues_[column] = text(QStringLiteral("moonFigure%1").arg(column));
    figures->addWidget(figureTitles_[column], 0, column);
    figures->addWidget(figureValues_[column], 1, column);
    figures->setColumnStretch(column, 1);
  }
  layout->addLayout(figures);

  auto* next = new QHBoxLayout;
  // Takes the label pointers by reference so that it can fill the members, which refresh() uses
  // later. The returned layout has no owner until addLayout() takes it.
  const auto nextEntry = [&](QLabel*& title, QLabel*& date, const QString& name) {
    auto* entry = new QHBoxLayout;
    entry->setSpacing(4);
    title = text(name + QStringLiteral("Title"));
    date = text(name);
    entry->addWidget(title);
    entry->addWidget(date);
    return entry;
  };
  next->addLayout(nextEntry(nextNewTitle_, nextNew_, QStringLiteral("moonNextNew")));
  next->addStretch(1);
  next->addLayout(nextEntry(nextFullTitle_, nextFull_, QStringLiteral("moonNextFull")));
  layout->addLayout(next);
  layout->addStretch(1);

  // Expanding changes no moon figure, so this signal skips the snapshot and the text work.
  connect(&model_, model_.moduleExpansionChangedSignal(DesktopModule::moon), this, &MoonDashboardView::refreshToggle);
  // Each of these can change a text, a colour or a size on the card, and refresh() works out the
  // whole card again rather than a part.
  for (auto signal : {&AppModel::nowChanged, &AppModel::weatherLocationNameChanged, &AppModel::weatherLatitudeChanged,
                      &AppModel::weatherLongitudeChanged, &AppModel::weatherTimeZoneIdentifierChanged,
                      &AppModel::usesDarkDesktopAppearanceChanged, &AppModel::appFontSizeChanged}) {
    connect(&model_, signal, this, &MoonDashboardView::refresh);
  }
  refresh();
}

// Plain text keeps Qt from reading markup into a translated or computed text. An empty name leaves
// the label unnamed, as the four figure titles are.
QLabel* MoonDashboardView::text(const QString& name) {
  auto* label = new QLabel(this);
  label->setTextFormat(Qt::PlainText);
  if (!name.isEmpty()) label->setObjectName(name);
  return label;
}

// None of the model signals reports a change of the card's width, so the fit is checked here too.
void MoonDashboardView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitIlluminationRow();
}

// Puts illumination and direction on one line if they fit beside the picture and the rise or set
// block, else one above the other. With a width of 300, side margins of 12, the 48 picture and a
// block 60 wide, room is 300 - 24 - 48 - 11 - 71 = 146: a line of 146 stays whole, one of 147 is
// stacked. The spacings written here repeat those of the constructor's layouts and must change
// with them.
void MoonDashboardView::fitIlluminationRow() {
  constexpr int rowSpacing = 11;
  const QMargins margins = layout()->contentsMargins();
  int horizon = 0;
  // isHidden() tells whether the label itself was hidden, as refresh() does without an event.
  // isVisible() would also be false while the card is not yet shown, and the block's width would
  // be missed.
  if (!horizonTime_->isHidden()) {
    horizon = std::max(horizonSymbol_->sizeHint().width() + 2 + horizonTitle_->sizeHint().width(),
                       horizonTime_->sizeHint().width()) + rowSpacing;
  }
  const int room = width() - margins.left() - margins.right() - graphic_->width() - rowSpacing - horizon;
  // The dot counts even while it is hidden, so the result does not depend on the present
  // arrangement and the row cannot flip back and forth at one width.
  const int oneLine = illumination_->sizeHint().width() + 5 + illuminationDot_->sizeHint().width() + 5 +
                      directionSymbol_->sizeHint().width() + 2 + direction_->sizeHint().width();
  const bool stacked = width() > 0 && oneLine > room;
  // Once the two texts are stacked, the dot has nothing left to separate.
  illuminationRow_->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
  illuminationRow_->setSpacing(stacked ? 2 : 5);
  illuminationDot_->setVisible(!stacked);
}

// Needs only the expansion state, the appearance and the text size, so it can run without a
// snapshot. It is also the first step of refresh(), so a new appearance reaches both header
// buttons.
void MoonDashboardView::refreshToggle() {
  const bool expanded = model_.isModuleExpanded(DesktopModule::moon);
  const bool dark = model_.usesDarkDesktopAppearance();
  const QColor ink = DesktopDashboardPalette::forDarkAppearance(dark).ink;
  const QString help = expanded ? astronomyText("Close expanded Moon view") : astronomyText("Expand Moon view");
  expandToggle_->setLeadingSymbol(expanded ? QStringLiteral("arrow.down.right.and.arrow.up.left")
                                           : QStringLiteral("arrow.up.left.and.arrow.down.right"));
  expandToggle_->setLeadingSymbolColor(withAlpha(ink, 0.48));
  expandToggle_->setLightInk(dark);
  expandToggle_->setSymbolSize(scaledSymbolSide(10, appFontScale(*this)));
  expandToggle_->setToolTip(help);
  expandToggle_->setAccessibleName(help);
  fullDesktop_->update(QStringLiteral("rectangle.inset.filled"),
                       astronomyText("Open Moon & Solar System in Rado Redozuz"), withAlpha(ink, 0.56), dark);
}

void MoonDashboardView::refresh() {
  refreshToggle();
  const auto snapshot =
      KestrelwoodCore::LunarCalculator::snapshot(model_.now(), model_.weatherLatitude(), model_.weatherLongitude());
  const MoonCardTexts texts = moonCardTexts(snapshot, model_.weatherTimeZoneIdentifier());
  const QColor ink = DesktopDashboardPalette::forDarkAppearance(model_.usesDarkDesktopAppearance()).ink;
  const double scale = appFontScale(*this);
  setAccessibleName(astronomyText("Lunar details for %1").arg(model_.weatherLocationName()));

  setModuleTextStyle(place_, withAlpha(ink, 0.48), 8, QFont::Medium, scale);
  place_->setText(model_.weatherLocationName().toUpper());
  graphic_->setPhase(snapshot.illumination, KestrelwoodCore::lunarDirection(snapshot.phaseFraction), ink);
  // The phase's name and the texts beside it are the system's subheadline,
  // caption and caption 2: the same at every text size.
  setModuleTextStyle(phase_, ink, 11, QFont::Medium, 1);
  phase_->setText(texts.phase);
  setModuleTextStyle(illumination_, withAlpha(ink, 0.5), 10, QFont::Normal, 1);
  setModuleTextStyle(illuminationDot_, withAlpha(ink, 0.3), 10, QFont::Normal, 1);
  setModuleTextStyle(direction_, withAlpha(ink, 0.5), 10, QFont::Normal, 1);
  // The same test as in moonCardTexts(), so the arrow and the word beside it agree: waxing points
  // up, waning down.
  const bool waning = KestrelwoodCore::lunarDirection(snapshot.phaseFraction) == KestrelwoodCore::LunarDirection::waning;
  illumination_->setText(texts.illumination);
  illuminationDot_->setText(astronomyText("·"));
  direction_->setText(texts.direction);
  constexpr int symbolSide = 10;
  const auto showSymbol = [&](QLabel* label, bool up, const QColor& tint) {
    const QString name = up ? QStringLiteral("arrow.up.right") : QStringLiteral("arrow.down.right");
    label->setPixmap(symbolIcon(name, tint, symbolSide).pixmap(symbolSide, symbolSide));
  };
  showSymbol(directionSymbol_, !waning, withAlpha(ink, 0.5));
  // Without an event this is false and the down arrow is drawn, but the symbol is hidden just
  // below.
  const bool rises = snapshot.nextHorizonEvent &&
                     snapshot.nextHorizonEvent->kind == KestrelwoodCore::LunarHorizonEventKind::rise;
  setModuleTextStyle(horizonTitle_, withAlpha(ink, 0.65), 10, QFont::Medium, 1);
  setModuleTextStyle(horizonTime_, withAlpha(ink, 0.65), 10, QFont::Normal, 1);
  horizonTitle_->setText(texts.horizonEvent.isEmpty()
                             ? QString()
                             : texts.horizonEvent);
  showSymbol(horizonSymbol_, rises, withAlpha(ink, 0.65));
  // Symbol, title and time share one condition, because fitIlluminationRow() asks only
  // horizonTime_ whether the block takes room.
  horizonSymbol_->setVisible(!texts.horizonEvent.isEmpty());
  horizonTime_->setText(texts.horizonTime);
  horizonTitle_->setVisible(!texts.horizonEvent.isEmpty());
  horizonTime_->setVisible(!texts.horizonEvent.isEmpty());

  // The two arrays pair up by index, so a figure moved in one must move in the other. The English
  // titles are table keys and are upper-cased only after translation.
  const std::array<const char*, 4> titles{"Age", "Altitude", "Azimuth", "Distance"};
  const std::array<QString, 4> values{texts.age, texts.altitude, texts.azimuth, texts.distance};
  for (std::size_t i = 0; i < 4; ++i) {
    setModuleTextStyle(figureTitles_[i], withAlpha(ink, 0.38), 7, QFont::DemiBold, scale);
    figureTitles_[i]->setText(astronomyText(titles[i]).toUpper());
    setModuleTextStyle(figureValues_[i], withAlpha(ink, 0.68), 9, QFont::Normal, scale);
    figureValues_[i]->setText(values[i]);
  }
  for (QLabel* label : {nextNewTitle_, nextNew_, nextFullTitle_, nextFull_}) {
    setModuleTextStyle(label, withAlpha(ink, 0.48), 8, QFont::Medium, scale);
  }
  nextNewTitle_->setText(astronomyText("Next New Moon"));
  nextNew_->setText(texts.nextNewMoon);
  nextFullTitle_->setText(astronomyText("Next Full Moon"));
  nextFull_->setText(texts.nextFullMoon);
  // Comes last because it measures the texts, styles and visibility set above; new texts may need
  // more room at an unchanged width, where no resize event comes.
  fitIlluminationRow();
}

}  // namespace Orvanta
