/*
 * Builds the forecast panels as trees of widgets, from a forecast and one WeatherPanelInputs that
 * carries the palette, scale, current time, zone, interval and callbacks. jmaForecastPanel and
 * appleForecastPanel stack a header, today's strip, the day chips and, on request, a detail row
 * for each day. Both draw on the same helpers for cells, chips and section titles, while the
 * functions that choose periods, labels, symbols and colours touch no widget. The texts hold what
 * was read when they were built, so a new forecast, time or interval needs a new panel. A click on
 * a day chip leaves through selectDay.
 */
#include "app/info/weather/views/WeatherForecastPanels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

#include "app/info/weather/views/WeatherDayDetail.h"
#include "app/info/weather/views/WeatherViewText.h"
#include "app/kit/controls/AccessibilityHidden.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/text/ModuleTextStyle.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/system/ClockTexts.h"

namespace Orvanta {

namespace {

// The limit for today's strip: five 3-hour cells span 12 hours from the first to the last, five
// hourly ones span 4.
constexpr int maximumStripCells = 5;
// A period stays in the strip for half an hour after its start: at 12:20 the 12:00 cell is still
// shown, at 12:40 it is gone.
constexpr qint64 stripGraceSeconds = 1800;

QLabel* panelText(const QString& text, const QColor& colour, double size, QFont::Weight weight, double scale,
                  QWidget* parent, double tracking = 0) {
  auto* label = moduleTextLabel(text, colour, size, weight, scale, parent);
  if (tracking > 0) label->setFont(withTracking(label->font(), tracking));
  return label;
}

// A capsule over the whole widget: its ends round at any height.
void paintCapsule(QWidget& widget, const QColor& fill) {
  QPainter painter(&widget);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  const QRectF bounds = QRectF(widget.rect());
  painter.drawRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
}

// A short text on a filled capsule, padded 6 by 3.
class CapsuleBadge : public QLabel {
 public:
  CapsuleBadge(const QColor& fill, QWidget* parent) : QLabel(parent), fill_(fill) {
    setTextFormat(Qt::PlainText);
    setContentsMargins(6, 3, 6, 3);
    setAlignment(Qt::AlignCenter);
  }
  QColor fill() const { return fill_; }

 protected:
  void paintEvent(QPaintEvent* event) override {
    // The capsule goes first, or it would cover the text that QLabel paints.
    paintCapsule(*this, fill_);
    QLabel::paintEvent(event);
  }

 private:
  QColor fill_;
};

// A symbol's box is 1.2 times its text size, rounded: at scale 1, size 14 gives 16.8 and so 17,
// and size 10 gives 12. The lower bound of 1 keeps a tiny scale from asking for an empty pixmap.
// dayChip calls this too, so its label and the side it hands to addSymbol agree.
int panelSymbolSide(double size, double scale) { return std::max(1, static_cast<int>(std::lround(size * scale * 1.2))); }

QLabel* symbolLabel(const QString& symbol, const QColor& colour, double size, double scale, QWidget* parent) {
  auto* label = new QLabel(parent);
  const int side = panelSymbolSide(size, scale);
  label->setPixmap(symbolIcon(symbol, colour, side).pixmap(side, side));
  label->setAlignment(Qt::AlignCenter);
  return label;
}

// Passing the owner to the constructor installs the layout on it, and a widget takes one layout:
// call either this or columnLayout, once for each widget.
QHBoxLayout* rowLayout(QWidget* owner, int spacing) {
  auto* row = new QHBoxLayout(owner);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(spacing);
  return row;
}

QVBoxLayout* columnLayout(QWidget* owner, int spacing) {
  auto* column = new QVBoxLayout(owner);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(spacing);
  return column;
}

// A strip cell: hour, symbol, temperature and chance on a rounded fill.
QWidget* stripCell(const WeatherPanelInputs& in, const QString& hour, const QString& symbol, const QColor& symbolColour,
                   const QString& temperature, const QString& chance, const QString& help, QWidget* parent) {
  auto* cell = new QWidget(parent);
  cell->setObjectName(QStringLiteral("weatherStripCell"));
  cell->setAttribute(Qt::WA_StyledBackground);
  // The id selector keeps the fill off the child labels, which a bare rule would also reach.
  // HexArgb writes the alpha into the colour; the default form of name() would drop it and paint
  // solid ink.
  cell->setStyleSheet(QStringLiteral("#weatherStripCell { background: %1; border-radius: 7px; }")
                          .arg(withAlpha(in.palette.ink, 0.06).name(QColor::HexArgb)));
  cell->setToolTip(help);
  // One element for all its parts, the chance of precipitation included.
  cell->setAccessibleName(QStringList{hour, help, temperature, chance}.join(QStringLiteral(", ")));
  // Its parts say nothing beyond that name.
  const auto part = [](QWidget* widget) {
    hideFromAccessibility(*widget);
    return widget;
  };
  auto* column = columnLayout(cell, 2);
  column->setContentsMargins(0, 3, 0, 3);
  const QColor ink = in.palette.ink;
  column->addWidget(part(panelText(hour, withAlpha(ink, 0.76), 7, QFont::DemiBold, in.scale, cell)), 0,
                    Qt::AlignHCenter);
  column->addWidget(part(symbolLabel(symbol, symbolColour, 14, in.scale, cell)), 0, Qt::AlignHCenter);
  auto* figures = part(new QWidget(cell));
  auto* row = rowLayout(figures, 3);
  row->addStretch();
  row->addWidget(panelText(temperature, withAlpha(ink, 0.76), 7, QFont::Medium, in.scale, figures));
  row->addWidget(panelText(chance, in.palette.precipitationAccent, 6, QFont::Normal, in.scale, figures));
  row->addStretch();
  column->addWidget(figures);
  return cell;
}

QWidget* sectionHeader(const WeatherPanelInputs& in, const QString& title, QWidget* trailing, double tracking,
                       QWidget* parent) {
  auto* header = new QWidget(parent);
  auto* row = rowLayout(header, 6);
  auto* heading = panelText(title, withAlpha(in.palette.ink, 0.46), 7, QFont::DemiBold, in.scale, header, tracking);
  heading->setObjectName(QStringLiteral("weatherSectionTitle"));
  row->addWidget(heading);
  row->addStretch();
  if (trailing) {
    // Both callers make the trailing widget without a parent; from here the header owns it.
    trailing->setParent(header);
    // The whole line is tracked, its trailing texts with the title.
    QList<QLabel*> texts = trailing->findChildren<QLabel*>();
    // findChildren returns descendants only, so a trailing widget that is itself a label has to be
    // added.
    if (auto* text = qobject_cast<QLabel*>(trailing)) texts.append(text);
    for (QLabel* text : texts) {
      // Symbols are labels too, with a pixmap and no text, and are passed over.
      if (!text->text().isEmpty()) text->setFont(withTracking(text->font(), tracking));
    }
    row->addWidget(trailing);
  }
  return header;
}

QWidget* threeHourSection(const JMAForecast& forecast, const WeatherPanelInputs& in, QWidget* parent) {
  auto* section = new QWidget(parent);
  section->setObjectName(QStringLiteral("weatherThreeHourSection"));
  auto* column = columnLayout(section, 4);
  QWidget* trailing = nullptr;
  // An optional notice: the title row shows it with a symbol, or the plain source name when there
  // is none.
  const auto notice = weatherCategory(forecast, in.now);
  if (notice) {
    trailing = new QWidget;
    auto* row = rowLayout(trailing, 3);
    const QColor accent = withAlpha(in.palette.precipitationAccent, 0.82);
    const bool thunder = *notice == JMAWeatherCategory::thunderstorms;
    row->addWidget(symbolLabel(weatherSymbolName(*notice), accent, 8, in.scale, trailing));
    row->addWidget(panelText(weatherText(thunder ? "THUNDERSTORMS POSSIBLE" : "RAIN POSSIBLE"), accent, 7,
                             QFont::DemiBold, in.scale, trailing));
  } else {
    trailing = panelText(QStringLiteral("JMA"), withAlpha(in.palette.ink, 0.46), 7, QFont::DemiBold, in.scale, nullptr);
  }
  column->addWidget(sectionHeader(in, weatherText("TODAY · 3-HOUR FORECAST"), trailing, 0.45, section));
  const auto periods = todayThreeHourPeriods(forecast, in.now);
  // Late in the day nothing may be left: at 21:40 a last period of 21:00 is past its grace, and a
  // message of fixed height takes the strip's place.
  if (periods.empty()) {
    column->addWidget(weatherStatusRow(weatherText("3-hour forecast unavailable"), QStringLiteral("clock.badge.xmark"),
                                       in.palette, 54, section));
    return section;
  }
  auto* strip = new QWidget(section);
  auto* row = rowLayout(strip, 4);
  for (const auto& period : periods) {
    const auto category = weatherCategoryForText(period.weatherText);
    // The stretch of 1 on each cell shares out the strip's width evenly, whether there are two
    // cells or five.
    row->addWidget(stripCell(in, weatherHourLabel(period.date, jmaForecastTimeZone()), weatherSymbolName(category),
                             weatherSymbolColor(category, in.palette), formattedTemperature(period.temperatureCelsius),
                             weatherPrecipitationText(period.precipitationProbability), period.weatherText, strip),
                   1);
  }
  column->addWidget(strip);
  return section;
}

// Serves both panels: today's strip of an Apple Weather place, and the hourly strip of a JMA one.
// Title and cells both take the interval from the inputs, so they follow the same choice, and the
// hours are read in the place's zone.
QWidget* hourlySection(const AppleWeatherForecast& forecast, const WeatherPanelInputs& in, QWidget* parent) {
  auto* section = new QWidget(parent);
  section->setObjectName(QStringLiteral("weatherHourlySection"));
  auto* column = columnLayout(section, 4);
  const bool hourly = in.interval == WeatherForecastInterval::hourly;
  auto* condition = panelText(forecast.currentCondition, withAlpha(in.palette.ink, 0.46), 7, QFont::DemiBold, in.scale,
                              nullptr);
  column->addWidget(sectionHeader(
      in, weatherText(hourly ? "TODAY · HOURLY FORECAST" : "TODAY · 3-HOUR FORECAST"), condition, 0.35, section));
  auto* strip = new QWidget(section);
  auto* row = rowLayout(strip, 4);
  for (const auto& period : todayHourlyPeriods(forecast, in.now, in.placeZone, in.interval)) {
    row->addWidget(stripCell(in, weatherHourLabel(period.date, in.placeZone), period.symbolName,
                             withAlpha(in.palette.ink, 0.76), formattedTemperature(period.temperatureCelsius),
                             weatherPrecipitationText(period.precipitationProbability), period.condition, strip),
                   1);
  }
  column->addWidget(strip);
  return section;
}

// Sets how a chip differs by source: whether its day label is tracked, and whether its symbol and
// temperatures join in the hover colour.
enum class DayChipKind { jma, appleWeather };

// `meaning` says what the symbol shows, for the chip's one accessible element.
HoverButton* dayChip(const WeatherPanelInputs& in, DayChipKind kind, const QDateTime& date, const QString& symbol,
                     const QColor& symbolColour, const QString& meaning, const QString& label,
                     const QString& temperatures, QWidget* parent) {
  // A plain hover button on a capsule of ink at 0.035: its ink-coloured
  // parts take the hover colour under the pointer.
  auto* chip = new HoverLabelsButton(QString(), parent);
  chip->setGround(withAlpha(in.palette.ink, 0.035));
  chip->setLightInk(in.palette.isForDarkWallpaper);
  chip->setObjectName(QStringLiteral("weatherDayChip"));
  chip->setProperty("chipDate", date);
  chip->setCursor(Qt::PointingHandCursor);
  chip->setToolTip(weatherText("Show forecast for this date"));
  QStringList parts{label, meaning};
  if (!temperatures.isEmpty()) parts.append(temperatures);
  // An empty label or meaning is dropped, so that the spoken name has no stray commas.
  parts.removeAll(QString());
  chip->setAccessibleName(parts.join(QStringLiteral(", ")));
  chip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* row = rowLayout(chip, 3);
  row->setContentsMargins(4, 4, 4, 4);
  row->addStretch();
  auto* symbolPart = symbolLabel(symbol, symbolColour, 10, in.scale, chip);
  hideFromAccessibility(*symbolPart);
  row->addWidget(symbolPart);
  // JMA's symbol keeps its kind's colour.
  chip->addSymbol(symbolPart, symbol, symbolColour, panelSymbolSide(10, in.scale), QFont::Normal,
                  kind == DayChipKind::appleWeather);
  auto* texts = new QWidget(chip);
  // The texts cover part of the chip; with this, the mouse over them counts as over the chip, and
  // presses reach the button.
  texts->setAttribute(Qt::WA_TransparentForMouseEvents);
  hideFromAccessibility(*texts);
  auto* column = columnLayout(texts, 0);
  // Only JMA's day label is tracked.
  const QColor labelColour = withAlpha(in.palette.ink, 0.62);
  auto* day = panelText(label, labelColour, 7, QFont::DemiBold, in.scale, texts, kind == DayChipKind::jma ? 0.2 : 0);
  column->addWidget(day);
  chip->addText(day, labelColour);
  // JMA chips pass no temperatures and so get a single line of text.
  if (!temperatures.isEmpty()) {
    const QColor temperatureColour = withAlpha(in.palette.ink, 0.42);
    auto* figures = panelText(temperatures, temperatureColour, 6, QFont::Normal, in.scale, texts);
    column->addWidget(figures);
    if (kind == DayChipKind::appleWeather) chip->addText(figures, temperatureColour);
  }
  row->addWidget(texts);
  row->addStretch();
  // The texts' height plus the row's margins of 4 above and 4 below, so that the chip is not
  // squeezed lower than its lines.
  chip->setMinimumHeight(texts->sizeHint().height() + 8);
  // The handler holds copies, since the inputs are a reference that may be gone by the time of a
  // click.
  QObject::connect(chip, &QAbstractButton::clicked, chip, [select = in.selectDay, date] {
    if (select) select(date);
  });
  return chip;
}

// Wraps, as a day's text can be longer than the panel is wide.
QLabel* detailRow(const QString& text, const WeatherPanelInputs& in, QWidget* parent) {
  auto* label = panelText(text, withAlpha(in.palette.ink, 0.82), 12, QFont::Normal, in.scale, parent);
  label->setWordWrap(true);
  label->setObjectName(QStringLiteral("weatherDetailRow"));
  return label;
}

QString highLowText(const AppleWeatherDay& day) {
  return formattedTemperature(day.highTemperatureCelsius) + QStringLiteral(" / ") +
         formattedTemperature(day.lowTemperatureCelsius);
}

QWidget* panelTitle(const QString& text, const WeatherPanelInputs& in, QWidget* parent) {
  auto* label = panelText(text, withAlpha(in.palette.ink, 0.52), 7, QFont::Medium, in.scale, parent);
  label->setObjectName(QStringLiteral("weatherPanelTitle"));
  return label;
}

}  // namespace

// Keeps the forecast's own order and cuts from the end, so the cells are the earliest five only if
// the forecast is in time order. The date test is needed beside the grace: at 0:10 the grace
// reaches back to 23:40, and a period of the day before must not count as today's.
std::vector<JMAHourlyPeriod> todayThreeHourPeriods(const JMAForecast& forecast, const QDateTime& now) {
  const QTimeZone& zone = jmaForecastTimeZone();
  const QDate today = now.toTimeZone(zone).date();
  const QDateTime earliest = now.addSecs(-stripGraceSeconds);
  std::vector<JMAHourlyPeriod> kept;
  for (const auto& period : forecast.hourly) {
    if (period.date >= earliest && period.date.toTimeZone(zone).date() == today) kept.push_back(period);
  }
  if (kept.size() > maximumStripCells) kept.resize(maximumStripCells);
  return kept;
}

// Picks in up to two passes. The first wants today's periods on the step, with the grace. If it
// finds none, the second takes those on the step from the present moment on, of any day and
// without the grace. As in the JMA strip, the cut to five relies on the forecast's order.
std::vector<AppleWeatherPeriod> todayHourlyPeriods(const AppleWeatherForecast& forecast, const QDateTime& now,
                                                   const QTimeZone& zone, WeatherForecastInterval interval) {
  const int step = interval == WeatherForecastInterval::threeHourly ? 3 : 1;
  const QDate today = now.toTimeZone(zone).date();
  const QDateTime earliest = now.addSecs(-stripGraceSeconds);
  const auto onStep = [&](const AppleWeatherPeriod& period) {
    // The hour on the clock of the given zone decides, so 3-hour cells stand at 0, 3, 6 and so on
    // there, whatever the hour is in UTC.
    return period.date.toTimeZone(zone).time().hour() % step == 0;
  };
  std::vector<AppleWeatherPeriod> kept;
  for (const auto& period : forecast.hourly) {
    if (period.date >= earliest && period.date.toTimeZone(zone).date() == today && onStep(period)) {
      kept.push_back(period);
    }
  }
  // At 22:00 on the 3-hour interval the 21:00 period is past its grace and the day has no further
  // step, so the strip goes on with 0, 3, 6, 9 and 12 o'clock of the next day.
  if (kept.empty()) {
    for (const auto& period : forecast.hourly) {
      if (period.date >= now && onStep(period)) kept.push_back(period);
    }
  }
  if (kept.size() > maximumStripCells) kept.resize(maximumStripCells);
  return kept;
}

// The panels allow TODAY for the first chip and for no detail row. Both moments are turned into
// dates in the given zone, so the label changes at that zone's midnight. The first chip of a
// forecast that starts on another day shows its weekday, as the dates are compared and the
// position alone is not enough.
QString weatherDayLabel(const QDateTime& date, bool allowsToday, const QTimeZone& zone, const QDateTime& now) {
  if (allowsToday && date.toTimeZone(zone).date() == now.toTimeZone(zone).date()) return weatherText("TODAY");
  return formatDateTemplate(date, zone, QStringLiteral("EEE")).toUpper();
}

// The j in the template asks for the locale's own hour form, 12- or 24-hour, so no format is fixed
// here.
QString weatherHourLabel(const QDateTime& date, const QTimeZone& zone) {
  return formatDateTemplate(date, zone, QStringLiteral("j"));
}

// Only the first language counts, and a prefix is enough: ja and ja-JP both give areaName. A list
// of en, ja gives areaEnglishName, and so does an empty list.
QString localizedAreaName(const JMAForecast& forecast, const QStringList& preferredLanguages) {
  if (!preferredLanguages.isEmpty() && preferredLanguages.front().startsWith(u"ja")) return forecast.areaName;
  return forecast.areaEnglishName;
}

QString weatherSymbolName(JMAWeatherCategory category) {
  switch (category) {
    case JMAWeatherCategory::clear: return QStringLiteral("sun.max.fill");
    case JMAWeatherCategory::partlyCloudy: return QStringLiteral("cloud.sun.fill");
    case JMAWeatherCategory::overcast: return QStringLiteral("cloud.fill");
    case JMAWeatherCategory::rain: return QStringLiteral("cloud.rain.fill");
    case JMAWeatherCategory::snow: return QStringLiteral("cloud.snow.fill");
    case JMAWeatherCategory::thunderstorms: return QStringLiteral("cloud.bolt.rain.fill");
  }
  // Reached only by a value outside the enumerators. As the switch has no default label, the
  // compiler can warn when a new category is not handled.
  return QStringLiteral("cloud.fill");
}

QColor weatherSymbolColor(JMAWeatherCategory category, const DesktopDashboardPalette& palette) {
  switch (category) {
    case JMAWeatherCategory::clear:
    case JMAWeatherCategory::partlyCloudy: return withAlpha(palette.ink, 0.84);
    case JMAWeatherCategory::overcast: return withAlpha(palette.ink, 0.62);
    case JMAWeatherCategory::rain:
    case JMAWeatherCategory::thunderstorms: return withAlpha(palette.precipitationAccent, 0.86);
    case JMAWeatherCategory::snow: return withAlpha(palette.ink, 0.9);
  }
  return palette.ink;
}

// Precipitation named in the text outranks the code, so a day whose text speaks of rain shows rain
// even if its code says something drier. The code decides when the text names none.
JMAWeatherCategory jmaDayCategory(const JMAForecastPeriod& period) {
  return precipitationCategoryForText(period.weatherText).value_or(weatherCategoryForCode(period.weatherCode));
}

QWidget* weatherStatusRow(const QString& message, const QString& systemImage, const DesktopDashboardPalette& palette,
                          int height, QWidget* parent) {
  auto* status = new QWidget(parent);
  status->setObjectName(QStringLiteral("weatherStatusRow"));
  status->setAccessibleName(message);
  auto* row = rowLayout(status, 8);
  const QColor colour = withAlpha(palette.ink, 0.5);
  // The row takes a palette and not the whole inputs, so it has no scale to go by: symbol and text
  // are sized at 1.0.
  auto* symbol = symbolLabel(systemImage, colour, 10, 1.0, status);
  // The message beside it says what the symbol shows.
  hideFromAccessibility(*symbol);
  row->addWidget(symbol);
  auto* text = panelText(message, colour, 10, QFont::Normal, 1.0, status);
  text->setFont(fixedFont(10, QFont::Normal));
  row->addWidget(text);
  row->addStretch();
  status->setFixedHeight(height);
  return status;
}

// The interval and the state of the hourly fetch pick one of four bodies for today: the JMA strip,
// the Apple Weather strip, the JMA strip with a Retry notice, or a loading row. The day chips and
// the details below come from JMA in each case.
QWidget* jmaForecastPanel(const JMAForecast& forecast, const WeatherPanelInputs& in, QWidget* parent) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(QStringLiteral("jmaForecastPanel"));
  auto* column = columnLayout(panel, 6);
  const QColor ink = in.palette.ink;
  // True when Apple Weather data stands beside JMA's, so the header credits the second source just
  // then. It also guards the dereference of hourlyForecast in the header.
  const bool mixed = in.interval == WeatherForecastInterval::hourly && in.hourlyForecast.has_value();

  auto* header = new QWidget(panel);
  auto* headerRow = rowLayout(header, 6);
  auto* titles = new QWidget(header);
  auto* titleColumn = columnLayout(titles, 1);
  titleColumn->addWidget(panelText(localizedAreaName(forecast, in.preferredLanguages).toUpper(), withAlpha(ink, 0.52),
                                   9, QFont::DemiBold, in.scale, titles, 0.7));
  const QString issued = formatDateTemplate(forecast.issuedAt, QTimeZone::systemTimeZone(), QStringLiteral("MMMdjmm"));
  titleColumn->addWidget(
      panelText(weatherText("Issued %1").arg(issued), withAlpha(ink, 0.52), 7, QFont::Normal, in.scale, titles));
  headerRow->addWidget(titles);
  headerRow->addStretch();
  if (mixed) headerRow->addWidget(new AppleWeatherAttributionView(*in.hourlyForecast, in.palette, in.attributionLoader, header));
  auto* badge = new CapsuleBadge(withAlpha(ink, 0.1), header);
  badge->setText(QStringLiteral("JMA"));
  setModuleTextStyle(badge, withAlpha(ink, 0.68), 8, QFont::Bold, in.scale);
  badge->setObjectName(QStringLiteral("weatherSourceBadge"));
  headerRow->addWidget(badge);
  column->addWidget(header);

  column->addWidget(
      panelTitle(mixed ? weatherText("Hourly: Apple Weather · Daily: JMA") : weatherText("Forecast: JMA"), in, panel));

  auto* sections = new QWidget(panel);
  auto* sectionColumn = columnLayout(sections, 4);
  // Tested first, so hourly data or a failure left from the other interval has no effect on the
  // 3-hour strip.
  if (in.interval == WeatherForecastInterval::threeHourly) {
    sectionColumn->addWidget(threeHourSection(forecast, in, sections));
  } else if (in.hourlyForecast) {
    sectionColumn->addWidget(hourlySection(*in.hourlyForecast, in, sections));
  } else if (in.hourlyFailed) {
    sectionColumn->addWidget(threeHourSection(forecast, in, sections));
    sectionColumn->addWidget(new HourlyForecastFallbackNotice(in.retryHourly, sections));
  } else {
    sectionColumn->addWidget(
        weatherStatusRow(weatherText("Loading hourly forecast…"), QStringLiteral("cloud.sun"), in.palette, 54, sections));
  }
  column->addWidget(sections);

  const auto days = firstDays(forecast.periods, in.forecastDays);
  auto* strip = new QWidget(panel);
  strip->setObjectName(QStringLiteral("weatherDayStrip"));
  auto* stripRow = rowLayout(strip, 4);
  // Counts with an index because the first day alone may be labelled TODAY.
  for (std::size_t i = 0; i < days.size(); ++i) {
    const auto category = jmaDayCategory(days[i]);
    stripRow->addWidget(dayChip(in, DayChipKind::jma, days[i].start, weatherSymbolName(category), weatherSymbolColor(category, in.palette),
                                localizedLabel(category), weatherDayLabel(days[i].start, i == 0, jmaForecastTimeZone(), in.now), {}, strip),
                        1);
  }
  column->addWidget(strip);

  if (in.showsDetails) {
    for (const auto& period : days) {
      column->addWidget(detailRow(weatherDayLabel(period.start, false, jmaForecastTimeZone(), in.now) +
                                      QStringLiteral(" · ") + period.weatherText,
                                  in, panel));
    }
  }

  auto* source = new QWidget(panel);
  auto* sourceRow = rowLayout(source, 4);
  const QColor sourceInk = withAlpha(ink, 0.36);
  // Calling front() on an empty list is undefined, so without periods the source text stands alone
  // in the row.
  if (!forecast.periods.empty()) {
    auto* first = panelText(forecast.periods.front().weatherText, sourceInk, 7, QFont::Normal, in.scale, source);
    // The label doesn't wrap, so the tooltip repeats its text for when the row is too narrow for
    // it.
    first->setToolTip(forecast.periods.front().weatherText);
    sourceRow->addWidget(first);
  }
  sourceRow->addStretch();
  sourceRow->addWidget(panelText(weatherText("Source: Japan Meteorological Agency · %1").arg(forecast.publishingOffice),
                                 sourceInk, 7, QFont::Normal, in.scale, source));
  column->addWidget(source);
  return panel;
}

// One source gives the hours, the days and the current weather, so this panel has no loading or
// failed state, and the interval changes only what hourlySection shows.
QWidget* appleForecastPanel(const AppleWeatherForecast& forecast, const WeatherPanelInputs& in, QWidget* parent) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(QStringLiteral("appleForecastPanel"));
  auto* column = columnLayout(panel, 6);
  const QColor ink = in.palette.ink;

  auto* header = new QWidget(panel);
  auto* headerRow = rowLayout(header, 6);
  headerRow->addWidget(panelText(in.locationName.toUpper(), withAlpha(ink, 0.58), 9, QFont::DemiBold, in.scale, header, 0.7));
  headerRow->addStretch();
  headerRow->addWidget(new AppleWeatherAttributionView(forecast, in.palette, in.attributionLoader, header));
  column->addWidget(header);
  column->addWidget(panelTitle(weatherText("Forecast: Apple Weather"), in, panel));
  column->addWidget(hourlySection(forecast, in, panel));

  const auto days = firstDays(forecast.daily, in.forecastDays);
  // With details on, they stand between today's strip and the day chips; in the JMA panel they
  // follow the chips.
  if (in.showsDetails) {
    column->addWidget(panelText(formattedTemperature(forecast.currentTemperatureCelsius) + QStringLiteral(" · ") +
                                    forecast.currentCondition,
                                withAlpha(ink, 0.82), 18, QFont::Medium, in.scale, panel));
    for (const auto& day : days) {
      column->addWidget(detailRow(weatherDayLabel(day.date, false, in.placeZone, in.now) + QStringLiteral(" · ") +
                                      day.condition + QStringLiteral(" · ") + highLowText(day),
                                  in, panel));
    }
  }

  auto* strip = new QWidget(panel);
  strip->setObjectName(QStringLiteral("weatherDayStrip"));
  auto* stripRow = rowLayout(strip, 4);
  for (std::size_t i = 0; i < days.size(); ++i) {
    // The condition goes in as the symbol's meaning, so the chip's spoken name holds it although
    // only the symbol is drawn.
    stripRow->addWidget(dayChip(in, DayChipKind::appleWeather, days[i].date, days[i].symbolName, withAlpha(ink, 0.62), days[i].condition,
                                weatherDayLabel(days[i].date, i == 0, in.placeZone, in.now), highLowText(days[i]), strip),
                        1);
  }
  column->addWidget(strip);
  return panel;
}

}  // namespace Orvanta
