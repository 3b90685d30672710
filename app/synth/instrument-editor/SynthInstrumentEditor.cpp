#include "app/synth/instrument-editor/SynthInstrumentEditor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QVBoxLayout>

#include "app/shell/desktop/ControlHover.h"
#include "app/shell/desktop/DesktopDashboardPalette.h"
#include "app/synth/instrument-editor/SynthGeneratePage.h"
#include "app/synth/instrument-editor/SynthInstrumentEditorTexts.h"
#include "app/synth/service/SynthesizerService.h"
#include "app/system/ModuleContentStyle.h"

namespace Orvanta {

QStringList synthEditorPages() {
  // The Sound, Sample, Effects and Arp & Chords pages join as they are built.
  return {QStringLiteral("Generate")};
}

SynthInstrumentEditor::SynthInstrumentEditor(SynthesizerService& synthesizer, QWidget* parent)
    : QWidget(parent), synthesizer_(synthesizer), designer_(synthesizer.soundDesigner()) {
  setObjectName(QStringLiteral("synthInstrumentEditor"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(10, 10, 10, 10);
  column->setSpacing(8);

  auto* headerRow = new QHBoxLayout;
  header_ = new HoverButton(tr("Sound & Effects"), this);
  header_->setObjectName(QStringLiteral("synthSoundDrawerHeader"));
  QFont bold = header_->font();
  bold.setWeight(QFont::DemiBold);
  header_->setFont(bold);
  summary_ = plainLabel(this);
  summary_->setForegroundRole(QPalette::PlaceholderText);
  connect(header_, &QAbstractButton::clicked, this, [this] {
    designer_.expanded = !designer_.expanded;
    refreshExpansion();
  });
  headerRow->addWidget(header_);
  headerRow->addStretch(1);
  headerRow->addWidget(summary_);
  column->addLayout(headerRow);

  body_ = new QWidget(this);
  auto* body = new QVBoxLayout(body_);
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(8);
  pages_ = new QTabBar(body_);
  pages_->setAccessibleName(tr("Sound editor"));
  pages_->setDrawBase(false);
  pages_->setExpanding(false);
  for (const QString& page : synthEditorPages()) pages_->addTab(tr(page.toUtf8().constData()));
  body->addWidget(pages_);

  auto* scroll = new QScrollArea(body_);
  scroll->setFixedHeight(210);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  auto* area = new QWidget(scroll);
  auto* areaColumn = new QVBoxLayout(area);
  areaColumn->setContentsMargins(0, 0, 6, 0);
  areaColumn->setSpacing(10);
  generate_ = new SynthGeneratePage(designer_, synthesizer_, area);
  areaColumn->addWidget(generate_);
  message_ = plainLabel(area);
  message_->setObjectName(QStringLiteral("synthDesignerMessage"));
  message_->setWordWrap(true);
  message_->setForegroundRole(QPalette::PlaceholderText);
  areaColumn->addWidget(message_);
  areaColumn->addStretch(1);
  scroll->setWidget(area);
  area->setAutoFillBackground(false);
  body->addWidget(scroll);

  auto* commands = new QHBoxLayout;
  undo_ = new QPushButton(tr("Undo"), body_);
  compare_ = new QPushButton(tr("A/B"), body_);
  stop_ = new QPushButton(tr("Stop All Notes"), body_);
  connect(undo_, &QPushButton::clicked, this, [this] { designer_.undoLastChange(); });
  connect(compare_, &QPushButton::clicked, this, [this] { designer_.compareAlternate(); });
  connect(stop_, &QPushButton::clicked, this, &SynthInstrumentEditor::stopAllNotes);
  commands->addWidget(undo_);
  commands->addWidget(compare_);
  commands->addStretch(1);
  commands->addWidget(stop_);
  body->addLayout(commands);
  column->addWidget(body_);

  connect(&designer_, &SynthInstrumentDesigner::changed, this, &SynthInstrumentEditor::refresh);
  connect(&synthesizer_, &SynthesizerService::soundChanged, this, &SynthInstrumentEditor::refresh);
  refresh();
  refreshExpansion();
}

void SynthInstrumentEditor::setInk(const QColor& ink, bool dark) {
  QPalette colours = palette();
  for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) colours.setColor(role, ink);
  colours.setColor(QPalette::PlaceholderText, withAlpha(ink, 0.5));
  // Solid fills: the platform style draws buttons and fields opaque.
  colours.setColor(QPalette::Button, dark ? QColor(44, 44, 49) : QColor(228, 228, 232));
  colours.setColor(QPalette::Base, dark ? QColor(30, 30, 34) : QColor(246, 246, 248));
  colours.setColor(QPalette::Window, dark ? QColor(30, 30, 34) : QColor(246, 246, 248));
  setPalette(colours);
  header_->setLightInk(dark);
}

void SynthInstrumentEditor::stopAllNotes() {
  synthesizer_.clearPressedPreviewNotes();
  synthesizer_.stopPerformance();
}

void SynthInstrumentEditor::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  refresh();
}

void SynthInstrumentEditor::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(withAlpha(palette().color(QPalette::WindowText), 0.04));
  painter.drawRoundedRect(QRectF(rect()), 9, 9);
}

void SynthInstrumentEditor::refreshExpansion() {
  header_->setLeadingSymbol(designer_.expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"));
  header_->setAccessibleDescription(designer_.expanded ? tr("Expanded") : tr("Collapsed"));
  body_->setVisible(designer_.expanded);
}

void SynthInstrumentEditor::refresh() {
  const SynthSoundDesign design = designer_.currentDesign();
  summary_->setText(synthSoundSummary(designer_.host() ? designer_.liveEffects().size() : 0, design.performance));
  const bool locked = designer_.isLocked();
  undo_->setEnabled(!designer_.undoList().empty() && !locked);
  compare_->setEnabled(designer_.alternate().has_value() && !locked);
  generate_->setEnabled(!locked);
  generate_->refresh();
  const auto& message = designer_.message();
  message_->setVisible(message.has_value());
  message_->setText(message.value_or(QString()));
}

}  // namespace Orvanta
