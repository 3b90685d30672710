#include "app/kit/cards/CreatedModuleDesktopCard.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "app/kit/DesktopDashboardPalette.h"
#include "app/kit/DesktopModuleTitle.h"
#include "app/kit/cards/ModuleCard.h"
#include "app/kit/SeeThroughScrollArea.h"
#include "app/model/AppModel.h"
#include "app/model/ModuleMenu.h"
#include "app/model/settings-store/AppFontSize.h"

namespace Orvanta {

namespace {
constexpr double cardHeight = 210;
}  // namespace

QString createdModuleSymbol(const ModuleRecipe& recipe) {
  const bool crawler = std::any_of(recipe.components.cbegin(), recipe.components.cend(),
                                   [](const auto& c) { return c.kind == ModuleComponentKind::terrainCrawler; });
  return crawler ? QStringLiteral("car.side") : QStringLiteral("square.stack.3d.up");
}

CreatedModuleDesktopCard::CreatedModuleDesktopCard(AppModel& model, CreatedModule module, QWidget* parent)
    : QFrame(parent), model_(model), module_(std::move(module)) {
  setObjectName(QStringLiteral("createdModuleCard.") + module_.id.toString(QUuid::WithoutBraces).toUpper());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 4, 12, 10);
  layout->setSpacing(8);
  title_ = new DesktopModuleTitle(module_.recipe.name, createdModuleSymbol(module_.recipe), std::nullopt, this);
  title_->setElidesTitle(true);
  layout->addWidget(title_);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  preview_ = new QLabel(scroll);
  preview_->setObjectName(QStringLiteral("createdModulePreview"));
  // Recipe texts come from outside: never rich text.
  preview_->setTextFormat(Qt::PlainText);
  preview_->setWordWrap(true);
  preview_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  preview_->setText(previewText());
  scroll->setWidget(preview_);
  makeSeeThrough(*scroll);
  layout->addWidget(scroll, 1);
  setAccessibleName(module_.recipe.name);
  connect(&model, &AppModel::usesDarkDesktopAppearanceChanged, this, &CreatedModuleDesktopCard::applyAppearance);
  connect(&model, &AppModel::desktopBackdropIsDarkChanged, this, qOverload<>(&QWidget::update));
  connect(&model, &AppModel::appFontSizeChanged, this, &CreatedModuleDesktopCard::applyAppearance);
  applyAppearance();
}

void CreatedModuleDesktopCard::setModule(CreatedModule module) {
  module_ = std::move(module);
  title_->setTitle(module_.recipe.name, createdModuleSymbol(module_.recipe));
  setAccessibleName(module_.recipe.name);
  preview_->setText(previewText());
}

QString CreatedModuleDesktopCard::entryID() const { return createdModuleIdentifier(module_.id); }

QString CreatedModuleDesktopCard::previewText() const {
  QStringList lines;
  if (!module_.recipe.summary.isEmpty()) lines.append(module_.recipe.summary);
  for (const auto& component : module_.recipe.components) {
    QString line = QStringLiteral("• ") + component.title;
    if (component.kind == ModuleComponentKind::checklist) {
      for (const auto& item : component.items)
        line += QStringLiteral("\n   ") + (item.completed ? QStringLiteral("☑ ") : QStringLiteral("☐ ")) + item.label;
    } else if (component.kind == ModuleComponentKind::counter) {
      line += QStringLiteral(": %1 / %2").arg(component.value).arg(component.maximum);
    } else if (!component.text.isEmpty()) {
      line += QStringLiteral(": ") + component.text;
    }
    lines.append(line);
  }
  return lines.join(QLatin1Char('\n'));
}

void CreatedModuleDesktopCard::applyAppearance() {
  const auto& palette = DesktopDashboardPalette::forDarkAppearance(model_.usesDarkDesktopAppearance());
  title_->setAppearance(palette, model_.appFontSize());
  const double scale = Orvanta::scale(model_.appFontSize());
  QFont font = preview_->font();
  font.setPointSizeF(11 * scale);
  preview_->setFont(font);
  QPalette colors = preview_->palette();
  colors.setColor(QPalette::WindowText, palette.ink);
  preview_->setPalette(colors);
  setFixedHeight(static_cast<int>(cardHeight * std::max(scale, 1.0)));
  update();
}

void CreatedModuleDesktopCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintModuleCardSurface(painter, rect(), model_);
}

}  // namespace Orvanta
