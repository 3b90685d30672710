/*
 * Shows a created module as a fixed-height card with a title above a scrolling column of
 * plain-text lines. The constructor and setModule() store the module, previewLines() turns its
 * recipe into lines, and showPreview() fits the existing row widgets to them. applyAppearance()
 * then hands font and ink to the title and rows whenever the theme or font size changes. Both
 * paths meet in paintRowSymbol(), which reads the row's stored check and the label's current font
 * and palette, so these must be set before it runs.
 */
#include "app/kit/cards/CreatedModuleDesktopCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/module-views/DesktopModuleTitle.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/cards/ModuleCard.h"
#include "app/kit/controls/SeeThroughScrollArea.h"
#include "app/kit/symbols/SymbolIcons.h"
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

// Rows are built before applyAppearance() runs at the end, since that call styles the rows that
// exist and sets the card's height.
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
  preview_ = new QWidget(scroll);
  preview_->setObjectName(QStringLiteral("createdModulePreview"));
  auto* lines = new QVBoxLayout(preview_);
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(2);
  // The stretch stays the last item of the column: showPreview() inserts rows in front of it,
  // which keeps a short preview at the top.
  lines->addStretch(1);
  scroll->setWidget(preview_);
  makeSeeThrough(*scroll);
  layout->addWidget(scroll, 1);
  setAccessibleName(module_.recipe.name);
  showPreview();
  connect(&model, &AppModel::usesDarkDesktopAppearanceChanged, this, &CreatedModuleDesktopCard::applyAppearance);
  // A change of backdrop needs just a repaint; qOverload<> picks the update() that takes no
  // arguments.
  connect(&model, &AppModel::desktopBackdropIsDarkChanged, this, qOverload<>(&QWidget::update));
  connect(&model, &AppModel::appFontSizeChanged, this, &CreatedModuleDesktopCard::applyAppearance);
  applyAppearance();
}

void CreatedModuleDesktopCard::setModule(CreatedModule module) {
  module_ = std::move(module);
  title_->setTitle(module_.recipe.name, createdModuleSymbol(module_.recipe));
  setAccessibleName(module_.recipe.name);
  showPreview();
}

QString CreatedModuleDesktopCard::entryID() const { return createdModuleIdentifier(module_.id); }

// The summary comes first if there is one, then a bulleted line per component in recipe order. A
// counter titled "Laps" with value 3 and maximum 10 gives "• Laps: 3 / 10"; other kinds append
// their text when it is not empty.
std::vector<CreatedModuleDesktopCard::PreviewLine> CreatedModuleDesktopCard::previewLines() const {
  std::vector<PreviewLine> lines;
  if (!module_.recipe.summary.isEmpty()) lines.push_back({module_.recipe.summary, std::nullopt});
  for (const auto& component : module_.recipe.components) {
    QString line = QStringLiteral("• ") + component.title;
    if (component.kind == ModuleComponentKind::counter) {
      line += QStringLiteral(": %1 / %2").arg(component.value).arg(component.maximum);
    } else if (component.kind != ModuleComponentKind::checklist && !component.text.isEmpty()) {
      line += QStringLiteral(": ") + component.text;
    }
    lines.push_back({line, std::nullopt});
    if (component.kind != ModuleComponentKind::checklist) continue;
    // Items get no bullet. Their check is set even when false, and that is what marks a line as a
    // checklist item for the rows.
    for (const auto& item : component.items) lines.push_back({item.label, item.completed});
  }
  return lines;
}

// Matches the row count to the lines first, then updates the contents by index. Going from 5 lines
// to 3 deletes the last two rows and reuses the first three, whatever component they showed
// before.
void CreatedModuleDesktopCard::showPreview() {
  const auto lines = previewLines();
  auto* column = static_cast<QVBoxLayout*>(preview_->layout());
  while (rows_.size() > lines.size()) {
    // Deleting the row also deletes its two labels, which are its children, and Qt takes it out of
    // the layout.
    delete rows_.back().row;
    rows_.pop_back();
  }
  while (rows_.size() < lines.size()) {
    auto* row = new QWidget(preview_);
    auto* across = new QHBoxLayout(row);
    across->setContentsMargins(0, 0, 0, 0);
    across->setSpacing(5);
    auto* symbol = new QLabel(row);
    symbol->setObjectName(QStringLiteral("createdModulePreviewCheck"));
    // Hidden to agree with the empty check a new row starts with: a line without a box then needs
    // no call to paintRowSymbol().
    symbol->hide();
    auto* text = new QLabel(row);
    text->setObjectName(QStringLiteral("createdModulePreviewLine"));
    // Recipe texts come from outside: never rich text.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    across->addWidget(symbol, 0, Qt::AlignTop);
    across->addWidget(text, 1);
    // With n rows present, index n is the place just before the trailing stretch.
    column->insertWidget(static_cast<int>(rows_.size()), row);
    rows_.push_back({row, symbol, text, std::nullopt});
  }
  for (std::size_t index = 0; index < lines.size(); ++index) {
    auto& shown = rows_[index];
    if (shown.text->text() != lines[index].text) shown.text->setText(lines[index].text);
    // std::exchange stores the new check and returns the old one, so the symbol is redrawn just
    // when they differ. No check and an unticked one count as different, so a reused row gains or
    // loses its box correctly.
    if (std::exchange(shown.checked, lines[index].checked) != lines[index].checked) paintRowSymbol(shown);
  }
}

// Handles three states: no check hides the symbol and clears the indent, while false and true draw
// an empty or a ticked box.
void CreatedModuleDesktopCard::paintRowSymbol(const PreviewRow& row) {
  const auto& checked = row.checked;
  row.symbol->setVisible(checked.has_value());
  // An item sits under its list's title, its box where the title's bullet is.
  row.row->layout()->setContentsMargins(checked ? 10 : 0, 0, 0, 0);
  if (!checked) return;
  const QString name = *checked ? QStringLiteral("checkmark.square") : QStringLiteral("square");
  // The box is as high as a line of the row's text, so it grows with the font.
  const int side = row.text->fontMetrics().height();
  row.symbol->setFixedSize(side, side);
  // Keeps the symbol's name readable on the label, since a pixmap does not carry it.
  row.symbol->setProperty("symbolName", name);
  row.symbol->setPixmap(symbolIcon(name, row.text->palette().color(QPalette::WindowText), side).pixmap(side, side));
}

void CreatedModuleDesktopCard::applyAppearance() {
  const auto& palette = DesktopDashboardPalette::forDarkAppearance(model_.usesDarkDesktopAppearance());
  title_->setAppearance(palette, model_.appFontSize());
  const double scale = Orvanta::scale(model_.appFontSize());
  const QFont font = scaledFont(11, model_.appFontSize(), QFont::Normal);
  // Font and ink go on the container too, so that rows created later by showPreview() inherit
  // them.
  preview_->setFont(font);
  QPalette colors = preview_->palette();
  colors.setColor(QPalette::WindowText, palette.ink);
  preview_->setPalette(colors);
  // The checks follow the text's size and ink.
  for (const auto& row : rows_) {
    row.text->setFont(font);
    row.text->setPalette(colors);
    paintRowSymbol(row);
  }
  // The card grows with the font scale but never goes below its base height: a scale of 1.5 gives
  // 315, and 0.8 still gives 210.
  setFixedHeight(static_cast<int>(cardHeight * std::max(scale, 1.0)));
  update();
}

void CreatedModuleDesktopCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintModuleCardSurface(painter, rect(), model_);
}

}  // namespace Orvanta
