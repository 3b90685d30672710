/*
 * Builds a button whose popup offers the visualizer modes and, in a submenu, the abstract
 * expressions. The menu holds no choice of its own: a picked entry is written to the service as an
 * enum value, and the service's change signals lead back to refresh(), which sets the label, the
 * check marks, the accessible text and the submenu's visibility from what the service now says. A
 * change made elsewhere therefore shows here in the same way as a pick in the menu. Title tables,
 * action order and enum values share one numbering, and much of the code rests on that.
 */
#include "app/synth/instrument-editor/SynthVisualizerMenu.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QStyle>

#include <array>

#include "app/kit/controls/AccessibleValue.h"
#include "app/synth/service/SynthesizerService.h"

namespace Orvanta {

namespace {

// An entry's position is the enum value it stands for, in both directions: titles are looked up by
// value and picks are cast back from the index. Reorder or insert only together with the enum. The
// macro merely marks the text for extraction; translation happens on use.
constexpr std::array<const char*, 3> visualizerTitles{QT_TRANSLATE_NOOP("SynthVisualizerMenu", "Terrain"),
                                                      QT_TRANSLATE_NOOP("SynthVisualizerMenu", "Abstract"),
                                                      QT_TRANSLATE_NOOP("SynthVisualizerMenu", "Off")};
// Follows the same rule as the mode titles: position is value, so the second entry, index 1, is
// both the title of expression 1 and what picking it sends.
constexpr std::array<const char*, 9> expressionTitles{
    QT_TRANSLATE_NOOP("SynthVisualizerMenu", "Sound-driven"),
    QT_TRANSLATE_NOOP("SynthVisualizerMenu", "Spectral ribbons"),
    QT_TRANSLATE_NOOP("SynthVisualizerMenu", "Orbital bloom"),
    QT_TRANSLATE_NOOP("SynthVisualizerMenu", "Glass lattice"),
    QT_TRANSLATE_NOOP("SynthVisualizerMenu", "Resonant rings"),
    QT_TRANSLATE_NOOP("SynthVisualizerMenu", "Phase knots"),
    QT_TRANSLATE_NOOP("SynthVisualizerMenu", "Harmonic rain"),
    QT_TRANSLATE_NOOP("SynthVisualizerMenu", "Constellations"),
    QT_TRANSLATE_NOOP("SynthVisualizerMenu", "Contour veil")};

// The context given here has to equal the one in the marking macros above, or the lookup finds no
// translation and returns the source text.
QString translated(const char* text) { return QCoreApplication::translate("SynthVisualizerMenu", text); }

}  // namespace

QString synthVisualizerTitle(SynthGeneratedVisualizer visualizer) {
  // at() checks the range, so an enum value without a title throws instead of reading past the
  // table.
  return translated(visualizerTitles.at(static_cast<std::size_t>(visualizer)));
}

QString synthExpressionTitle(SynthAbstractExpression expression) {
  return translated(expressionTitles.at(static_cast<std::size_t>(expression)));
}

SynthVisualizerMenu::SynthVisualizerMenu(SynthesizerService& synthesizer, QWidget* parent)
    : HoverButton(QString(), parent), synthesizer_(synthesizer) {
  setObjectName(QStringLiteral("synthVisualizerMenu"));
  markGivesAccessibleValue(*this);
  setLeadingSymbol(QStringLiteral("sparkles.rectangle.stack"));
  setTrailingSymbol(QStringLiteral("chevron.down"));
  setContentPadding(4, 3);
  setToolTip(tr("Choose terrain or abstract visuals. Sound-driven follows the generated recipe; expressions can "
                "also be selected manually."));
  menu_ = new QMenu(this);
  menu_->setToolTipsVisible(true);
  const QString section = tr("Generated sound visualizer");
  menu_->addSection(section);
  {
    // A section's title has no say in the menu's width: room for it whole,
    // in the bold it is drawn in, with the item margins either side.
    QFont bold = menu_->font();
    bold.setBold(true);
    const int margins = 2 * (menu_->style()->pixelMetric(QStyle::PM_MenuHMargin, nullptr, menu_) +
                             menu_->style()->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, menu_)) + 24;
    menu_->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(section) + margins);
  }
  // An action group is exclusive by default: checking one action unchecks the others, which is why
  // refresh() only ever checks and never clears.
  modes_ = new QActionGroup(menu_);
  for (std::size_t index = 0; index < visualizerTitles.size(); ++index) {
    auto* action = menu_->addAction(translated(visualizerTitles[index]));
    action->setCheckable(true);
    modes_->addAction(action);
    // triggered comes from a user's pick, not from setChecked(), so refresh() can move the check
    // mark without writing back to the service.
    connect(action, &QAction::triggered, this, [this, index] {
      synthesizer_.setGeneratedVisualizer(static_cast<SynthGeneratedVisualizer>(index));
    });
  }
  expressionMenu_ = menu_->addMenu(tr("Abstract expression"));
  expressions_ = new QActionGroup(expressionMenu_);
  for (std::size_t index = 0; index < expressionTitles.size(); ++index) {
    auto* action = expressionMenu_->addAction(translated(expressionTitles[index]));
    action->setCheckable(true);
    expressions_->addAction(action);
    connect(action, &QAction::triggered, this, [this, index] {
      synthesizer_.setAbstractExpression(static_cast<SynthAbstractExpression>(index));
    });
  }
  // popup() returns at once, unlike exec(), so no nested event loop runs while the menu is open.
  connect(this, &QAbstractButton::clicked, this, [this] { menu_->popup(mapToGlobal(rect().bottomLeft())); });
  connect(&synthesizer_, &SynthesizerService::generatedVisualizerChanged, this, &SynthVisualizerMenu::refresh);
  connect(&synthesizer_, &SynthesizerService::abstractExpressionChanged, this, &SynthVisualizerMenu::refresh);
  followPalette();
  // The signals above report changes only, so the first label and check marks have to be set by
  // hand.
  refresh();
}

void SynthVisualizerMenu::changeEvent(QEvent* event) {
  HoverButton::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) followPalette();
}

void SynthVisualizerMenu::followPalette() {
  const QColor ink = palette().color(QPalette::ButtonText);
  // Lightness runs from 0 to 1: white text gives 1.0 and counts as light ink, black gives 0.0 and
  // does not.
  setLightInk(ink.lightnessF() > 0.5);
  setTitleColor(ink);
  setTrailingSymbolColor(ink);
}

void SynthVisualizerMenu::refresh() {
  const auto mode = synthesizer_.generatedVisualizer();
  const auto expression = synthesizer_.abstractExpression();
  setText(synthVisualizerTitle(mode));
  setAccessibleName(tr("Generated sound visualizer"));
  // Reads, for example, "Abstract, Glass lattice". The expression is spoken in the other modes
  // too, although its submenu is hidden then.
  setAccessibleValue(*this, synthVisualizerTitle(mode) + QStringLiteral(", ") + synthExpressionTitle(expression));
  modes_->actions().at(static_cast<qsizetype>(mode))->setChecked(true);
  expressions_->actions().at(static_cast<qsizetype>(expression))->setChecked(true);
  // A submenu's entry in its parent is its menuAction(); hiding that removes the entry while the
  // expression's check mark stays up to date.
  expressionMenu_->menuAction()->setVisible(mode == SynthGeneratedVisualizer::abstract);
}

}  // namespace Orvanta
