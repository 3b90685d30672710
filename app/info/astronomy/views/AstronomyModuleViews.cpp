#include "app/info/astronomy/views/AstronomyModuleViews.h"

#include <QPainter>

#include <algorithm>

#include "app/info/astronomy/AstronomyWorkspaceModel.h"
#include "app/info/astronomy/views/AstronomyAtlasView.h"
#include "app/info/astronomy/views/MoonDashboardView.h"
#include "app/info/astronomy/views/MoonExpandedView.h"
#include "app/kit/ModuleViewFactory.h"
#include "app/kit/SymbolIcons.h"
#include "app/model/AppModel.h"
#include "app/kit/panels/DesktopExpandedModuleRoot.h"
#include "app/kit/panels/DesktopFullDesktopRoot.h"

namespace Orvanta {

namespace {

// A lens with a handle, and a minus or a plus in it: the star map's zoom.
void registerMagnifier(const QString& name, bool plus) {
  registerSymbolPainter(name, [plus](QPainter& painter, const QRectF& bounds, const QColor& tint) {
    const double w = bounds.width();
    const QPointF centre = bounds.topLeft() + QPointF(w * 0.42, w * 0.42);
    const double r = w * 0.3;
    painter.setPen(QPen(tint, std::max(1.0, w / 10), Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, r, r);
    painter.drawLine(centre + QPointF(r * 0.72, r * 0.72), bounds.topLeft() + QPointF(w * 0.9, w * 0.9));
    painter.drawLine(centre - QPointF(r * 0.5, 0), centre + QPointF(r * 0.5, 0));
    if (plus) painter.drawLine(centre - QPointF(0, r * 0.5), centre + QPointF(0, r * 0.5));
  });
}

}  // namespace

void installAstronomyViews(TideFetch tides, QPointer<JMAForecastAreaNotices> areaNotices) {
  // The star map inspector's sky condition and zoom.
  registerGlyphSymbol(QStringLiteral("sun.max"), QStringLiteral("\u2600"));
  registerGlyphSymbol(QStringLiteral("moon.stars"), QStringLiteral("\u263E"));
  registerMagnifier(QStringLiteral("minus.magnifyingglass"), false);
  registerMagnifier(QStringLiteral("plus.magnifyingglass"), true);
  registerModuleView(DesktopModule::moon,
                     [](AppModel& model, QWidget* parent) -> QWidget* { return new MoonDashboardView(model, parent); });
  registerModuleView(DesktopModule::tides, [tides, areaNotices](AppModel& model, QWidget* parent) -> QWidget* {
    // A website capture run shows the cached forecast or the loading state:
    // the variable's presence alone, even empty, keeps the card from fetching.
    const bool refreshes = tides && !qEnvironmentVariableIsSet("TESSARINE_WEBSITE_CAPTURE_DIR");
    auto* card = new TideDashboardView(model, tides, model.clock(), refreshes, parent);
    if (areaNotices) {
      QObject::connect(areaNotices, &JMAForecastAreaNotices::arrived, card, &TideDashboardView::chooseSourceAgain);
    }
    return card;
  });
  registerExpandedModuleView(DesktopModule::moon,
                             [](AppModel& model, QWidget* parent) -> QWidget* { return new MoonExpandedView(model, parent); });
  registerFullDesktopModuleView(DesktopModule::moon, [](AppModel& model, QWidget* parent) -> QWidget* {
    auto* workspace = dynamic_cast<AstronomyWorkspaceModel*>(model.astronomyWorkspace());
    // Without the workspace (a test's model) Rado Redozuz shows its frame.
    if (!workspace) return new GenericFullDesktopModuleView(model, DesktopModule::moon, parent);
    return new AstronomyAtlasView(model, *workspace, parent);
  });
}

}  // namespace Orvanta
