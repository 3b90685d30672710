// The data-source disclosure names the forecast service this build reaches
// outside Japan and links its sources page beside the other three, every
// link within the sheet's fixed width.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollBar>
#include <QToolButton>

#include "app/shell/settings/AboutSettingsPage.h"

using namespace Orvanta;

TEST(DataSourcesDisclosure, NamesTheForecastServiceAndFitsItsFourLinks) {
  const QList<APIUsageRow> rows = apiUsageRows();
  ASSERT_FALSE(rows.isEmpty());
  EXPECT_EQ(QString::fromUtf8(rows.front().provider), QStringLiteral("JMA in Japan · Apple Weather elsewhere"));
  EXPECT_TRUE(rows.front().detail.contains(QStringLiteral("WeatherKit key"))) << rows.front().detail.toStdString();

  APIUsageDisclosureView sheet;
  sheet.show();
  QApplication::processEvents();
  QStringList labels;
  for (QToolButton* link : sheet.findChildren<QToolButton*>()) {
    labels.append(link->text());
    const int left = link->mapTo(&sheet, QPoint(0, 0)).x();
    EXPECT_TRUE(left >= 0 && left + link->width() <= sheet.width()) << link->text().toStdString();
    EXPECT_GE(link->width(), link->sizeHint().width()) << link->text().toStdString();
  }
  EXPECT_EQ(labels, (QStringList{QStringLiteral("View JMA terms"), QStringLiteral("View Apple Weather sources"),
                                 QStringLiteral("View NOAA services"), QStringLiteral("View X developer terms")}));
  // Nothing in the list is wider than the sheet: it scrolls only downwards.
  for (QAbstractScrollArea* area : sheet.findChildren<QAbstractScrollArea*>()) {
    EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0);
  }
}
