#include "app/kit/symbols/ApplicationStyle.h"

#include <QApplication>
#include <QProxyStyle>
#include <QWidget>

#include "app/kit/symbols/SymbolIcons.h"

namespace Orvanta {

namespace {

class SymbolOverflowStyle final : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;

  QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override {
    const QColor ink = (widget ? widget->palette() : QApplication::palette()).color(QPalette::ButtonText);
    switch (which) {
      case SP_ToolBarHorizontalExtensionButton: return symbolIcon(QStringLiteral("chevron.right"), ink);
      case SP_ToolBarVerticalExtensionButton: return symbolIcon(QStringLiteral("chevron.down"), ink);
      default: return QProxyStyle::standardIcon(which, option, widget);
    }
  }
};

}  // namespace

void installApplicationStyle() {
  // Over the style the toolkit would choose (a -style argument included).
  QApplication::setStyle(new SymbolOverflowStyle(QApplication::style()->name()));
}

}  // namespace Orvanta
