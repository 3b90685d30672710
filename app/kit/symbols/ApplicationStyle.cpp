#include "app/kit/symbols/ApplicationStyle.h"

#include <QApplication>
#include <QProxyStyle>
#include <QWidget>

#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/symbols/SymbolIcons.h"

namespace Orvanta {

namespace {

class SymbolOverflowStyle final : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;

  QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override {
    const QPalette& palette = widget ? widget->palette() : QApplication::palette();
    const QColor ink = palette.color(QPalette::ButtonText);
    const int alertSide = pixelMetric(PM_MessageBoxIconSize, option, widget);
    const auto alertTint = [&](const QColor& tint) {
      return readableTint(tint, palette.color(QPalette::Window), palette.color(QPalette::WindowText));
    };
    switch (which) {
      case SP_ToolBarHorizontalExtensionButton: return symbolIcon(QStringLiteral("chevron.right"), ink);
      case SP_ToolBarVerticalExtensionButton: return symbolIcon(QStringLiteral("chevron.down"), ink);
      // An alert's symbol is the kit's, not a picture of the desktop's icon theme.
      case SP_MessageBoxInformation:
        return symbolIcon(QStringLiteral("info.circle"), alertTint(palette.color(QPalette::Highlight)), alertSide);
      case SP_MessageBoxWarning:
        return symbolIcon(QStringLiteral("exclamationmark.triangle.fill"), alertTint(QColor(255, 204, 0)), alertSide);
      case SP_MessageBoxCritical:
        return symbolIcon(QStringLiteral("xmark.circle.fill"), alertTint(QColor(255, 59, 48)), alertSide);
      case SP_MessageBoxQuestion:
        return symbolIcon(QStringLiteral("questionmark.circle"), alertTint(palette.color(QPalette::Highlight)), alertSide);
      default: return QProxyStyle::standardIcon(which, option, widget);
    }
  }

  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returned) const override {
    // A dialog's OK or Cancel is its word alone: the theme's pictures would
    // stand beside it.
    if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returned);
  }
};

}  // namespace

void installApplicationStyle() {
  // Over the style the toolkit would choose (a -style argument included).
  QApplication::setStyle(new SymbolOverflowStyle(QApplication::style()->name()));
}

}  // namespace Orvanta
