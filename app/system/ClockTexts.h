#pragma once
// The texts of one clock at one instant, formatted with ICU in the user's
// locale and its calendar: the time ("HH:mm", or the locale's "jmm" for the
// 12-hour setting), the date ("EEE MMM d"), the analog caption and the
// converter's caption, plus the fonts the clock draws with.
// Main thread (the formatters are cached per thread); never fails: an
// unknown zone formats as GMT.
#include <QDateTime>
#include <QFont>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include "app/interfaces/system/ClockSettingsTypes.h"

namespace Orvanta {

// Formats `date` in `zone` with the locale's best pattern for `skeleton`
// ("jmm", "EEE MMM d", ...).
QString formatDateTemplate(const QDateTime& date, const QTimeZone& zone, const QString& skeleton,
                           const QLocale& locale = QLocale());
// Formats `date` in `zone` with a fixed pattern ("HH:mm").
QString formatDatePattern(const QDateTime& date, const QTimeZone& zone, const QString& pattern,
                          const QLocale& locale = QLocale());

QString clockTimeText(const QDateTime& date, const QTimeZone& zone, DesktopClockFormat format,
                      const QLocale& locale = QLocale());
QString clockDateText(const QDateTime& date, const QTimeZone& zone, const QLocale& locale = QLocale());
// "New York | PM": the city and the Gregorian half of the day, never localized.
QString analogClockCaption(const QDateTime& date, const QTimeZone& zone);
// The weekday and time of the first clock ("EEE HHmm" or "EEE hmma").
QString converterCaptionText(const QDateTime& date, const QTimeZone& zone, DesktopClockFormat format,
                             const QLocale& locale = QLocale());

// The clock face's font: the system families for the four designs, the
// named family (or the nearest installed one) for the others.
QFont clockFont(DesktopClockFontDesign design, double pointSize, DesktopClockFontWeight weight);
QFont::Weight qtFontWeight(DesktopClockFontWeight weight);

}  // namespace Orvanta
