// The application's style: a menu bar's overflow button and an alert show
// kit symbols, and making the bar reads no picture file (the toolkit's reader
// would load every picture plugin on the GUI thread to ask which one reads it).
#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QStyle>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/symbols/ApplicationStyle.h"
#include "app/kit/symbols/SymbolIcons.h"

namespace {

bool picturePluginsLoaded() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
}

}  // namespace

TEST(ApplicationStyle, AMenuBarsOverflowButtonShowsASymbolAndLoadsNoPicturePlugin) {
  if (picturePluginsLoaded()) GTEST_SKIP() << "an earlier test of this process loaded the picture plugins";
  Orvanta::installApplicationStyle();
  QMenuBar bar;
  bar.addMenu(QStringLiteral("File"));
  EXPECT_FALSE(picturePluginsLoaded());
  const auto* overflow = bar.findChild<QToolButton*>();
  ASSERT_NE(overflow, nullptr);
  EXPECT_FALSE(overflow->icon().isNull());
}

// An alert shows the kit's symbol in a tint that reads on its ground, and its
// buttons carry their words without the icon theme's pictures.
TEST(ApplicationStyle, AnAlertShowsTheKitsSymbolAndButtonsWithoutPictures) {
  Orvanta::installApplicationStyle();
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Export Failed"), QStringLiteral("Export Failed"),
                  QMessageBox::Ok | QMessageBox::Cancel);
  box.ensurePolished();
  const auto* symbol = box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"));
  ASSERT_NE(symbol, nullptr);
  const QImage shown = symbol->pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const int side = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
  const QColor tint = Orvanta::readableTint(QColor(255, 204, 0), box.palette().color(QPalette::Window),
                                            box.palette().color(QPalette::WindowText));
  const QImage kits = Orvanta::symbolIcon(QStringLiteral("exclamationmark.triangle.fill"), tint, side)
                          .pixmap(side)
                          .toImage()
                          .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  EXPECT_TRUE(shown == kits) << "the alert shows a picture other than the kit's symbol";
  for (auto* button : box.buttons()) EXPECT_TRUE(button->icon().isNull()) << button->text().toStdString();
}
