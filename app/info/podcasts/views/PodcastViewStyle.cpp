/*
 * Builds the small widgets that the podcast views share. The two line builders differ only in how
 * the symbol gets its size, fixed pixels or the window's text size, and both leave the layout to
 * symbolLine().
 */
#include "app/info/podcasts/views/PodcastViewStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

#include "app/kit/windows/RelativeTextSize.h"


namespace Orvanta {

QLabel* podcastSymbol(const QString& systemName, SymbolInk ink, int sizePx, QWidget* parent) {
  auto* label = new QLabel(parent);
  showPaletteSymbol(*label, systemName, ink, sizePx);
  label->setFixedSize(sizePx, sizePx);
  return label;
}

namespace {

// `line` holding `symbol` (already its child) before `text`.
QWidget* symbolLine(QWidget* line, QLabel* symbol, const QString& systemName, QLabel* text) {
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  symbol->setObjectName(QStringLiteral("podcastLineSymbol"));
  // Records which symbol is drawn, so it can be read back from the label.
  symbol->setProperty("symbol", systemName);
  // Aligned to the top, so the symbol stays beside the first line of a text that wraps.
  row->addWidget(symbol, 0, Qt::AlignTop);
  // Takes over the text label, so callers may create it without a parent.
  text->setParent(line);
  row->addWidget(text, 1);
  return line;
}

}  // namespace

QWidget* podcastSymbolLine(const QString& systemName, SymbolInk ink, int sizePx, QLabel* text, QWidget* parent) {
  auto* line = new QWidget(parent);
  return symbolLine(line, podcastSymbol(systemName, ink, sizePx, line), systemName, text);
}

QWidget* podcastTextSizedSymbolLine(const QString& systemName, SymbolInk ink, double scale, QLabel* text,
                                    QWidget* parent) {
  auto* line = new QWidget(parent);
  auto* symbol = new QLabel(line);
  setRelativeTextSize(*symbol, scale);
  showTextSizedSymbol(*symbol, systemName, ink);
  return symbolLine(line, symbol, systemName, text);
}

QProgressBar* podcastSpinner(QWidget* parent) {
  auto* spinner = new QProgressBar(parent);
  // An empty range puts a QProgressBar into its busy state, without a percentage.
  spinner->setRange(0, 0);
  spinner->setTextVisible(false);
  spinner->setFixedSize(28, 6);
  spinner->hide();
  return spinner;
}

}  // namespace Orvanta
