/*
 * Lays out the full desktop page: a header row above the expanded documents workspace, on a ground
 * it paints itself. Appearance and theme changes both lead to one method that rebuilds the
 * palette, from which the child widgets inherit their colours.
 */
#include "app/info/documents/views/FullDesktopDocumentsView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/info/documents/views/DesktopDocumentsModule.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/kit/cards/ModulePresentationControls.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

// Shared by the palette and the painting, so the Window colour that children see matches the
// ground behind them.
QColor windowBackground(bool dark) { return dark ? QColor(30, 30, 32) : QColor(236, 236, 236); }

}  // namespace

FullDesktopDocumentsView::FullDesktopDocumentsView(AppModel& model, DocumentsModel* documents, QWidget* parent)
    : QWidget(parent), model_(model) {
  setObjectName(QStringLiteral("fullDesktopDocuments"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 20, 20, 20);
  // Nothing else of the screen is left to close it or go back to the panel.
  auto* header = new QHBoxLayout;
  header->setSpacing(10);
  header->addWidget(new ModulePresentationControls(model, DesktopModule::documents, false, this));
  auto* title = new QLabel(tr("Documents"), this);
  title->setObjectName(QStringLiteral("documentsFullDesktopTitle"));
  // Run once now and again at each font size change; the title is the connection's context, so the
  // connection ends with it.
  const auto titleFont = [title, &model] { title->setFont(scaledFont(17, model.appFontSize(), QFont::DemiBold)); };
  titleFont();
  connect(&model, &AppModel::appFontSizeChanged, title, titleFont);
  header->addWidget(title);
  header->addStretch(1);
  layout->addLayout(header);
  // Built before the header is complete, because its buttons can be asked for only once it exists;
  // adding them to the header moves them out of the workspace into this page.
  auto* workspace = new DesktopDocumentsModule(model, documents, true, this, true);
  // One header row: the options, the title, then the workspace's buttons.
  if (QWidget* controls = expandedTitleAccessory(workspace)) header->addWidget(controls);
  layout->addWidget(workspace, 1);
  connect(&model, &AppModel::usesDarkDesktopAppearanceChanged, this, &FullDesktopDocumentsView::applyAppearance);
  connect(&model, &AppModel::tessarineThemeColorChanged, this, &FullDesktopDocumentsView::applyAppearance);
  // The signals report only later changes, so the first colours are set here.
  applyAppearance();
}

void FullDesktopDocumentsView::applyAppearance() {
  const bool dark = model_.usesDarkDesktopAppearance();
  const TessarineThemeColor theme = model_.tessarineThemeColor();
  // Starts from the present palette, so roles not named below keep their colours. Each setColor()
  // without a group covers active, inactive and disabled widgets alike.
  QPalette colours = palette();
  const QColor text = dark ? QColor(235, 235, 235) : QColor(28, 28, 30);
  colours.setColor(QPalette::Window, windowBackground(dark));
  colours.setColor(QPalette::WindowText, text);
  colours.setColor(QPalette::Text, text);
  colours.setColor(QPalette::ButtonText, text);
  colours.setColor(QPalette::Base, dark ? QColor(44, 44, 46) : QColor(255, 255, 255));
  colours.setColor(QPalette::Button, dark ? QColor(58, 58, 60) : QColor(250, 250, 250));
  // The theme colour is the tint: selections, focus and checked controls.
  const QColor tint = QColor::fromRgbF(static_cast<float>(theme.red), static_cast<float>(theme.green),
                                       static_cast<float>(theme.blue), 1.0f);
  colours.setColor(QPalette::Highlight, tint);
  setPalette(colours);
  update();
}

// A plain child widget does not fill its own background, so the whole rectangle is painted here.
void FullDesktopDocumentsView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), windowBackground(model_.usesDarkDesktopAppearance()));
}

}  // namespace Orvanta
