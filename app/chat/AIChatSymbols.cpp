/*
 * Registers a painter under one symbol name, which fills the path computed for the requested
 * bounds with the requested tint.
 */
#include "app/chat/AIChatSymbols.h"

#include <QPainter>

#include "app/chat/ModuleCreatorToggleIcon.h"
#include "app/kit/symbols/SymbolIcons.h"

namespace Orvanta {

void installAIChatSymbols() {
  registerSymbolPainter(QStringLiteral("moduleCreator.toggle"),
                        [](QPainter& painter, const QRectF& bounds, const QColor& tint) {
                          painter.setRenderHint(QPainter::Antialiasing);
                          // Without a pen the shape is only filled, so no outline widens it.
                          painter.setPen(Qt::NoPen);
                          painter.setBrush(tint);
                          painter.drawPath(ModuleCreatorToggleIcon::path(bounds));
                        });
}

}  // namespace Orvanta
