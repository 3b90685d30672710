#include "app/info/documents/views/DocumentTransmissionDisclosure.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/kit/controls/AccessibilityHidden.h"
#include "app/kit/controls/RoundedGround.h"
#include "app/kit/controls/DesktopPaintedControls.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/windows/RelativeTextSize.h"

namespace Orvanta {

namespace {

constexpr int sheetWidth = 640;

// `scale` is a text style's factor of the sheet's body text, not a size in points.
QLabel* textLabel(const QString& text, QWidget* parent, double scale = 1.0, bool bold = false) {
  QLabel* label = plainLabel(parent, text);
  label->setWordWrap(true);
  if (bold) {
    // Only the weight: the size stays the sheet's, which follows the text size.
    QFont font;
    font.setBold(true);
    label->setFont(font);
  }
  if (scale != 1.0) setRelativeTextSize(*label, scale);
  return label;
}

}  // namespace

QString DocumentTransmissionDisclosure::explanation(const DocumentRequestReview& review) {
  return tr("This sends extracted text and form-field information from ") + review.record.filename +
         (review.filling ? tr(", plus the personal facts listed below") : QString()) +
         tr(". Documents themselves may contain private financial, health, identity, or contact information. "
            "Orvanta’s AI service providers process submitted content under their handling and retention policies. "
            "You cannot recall information already sent by disabling this feature.");
}

DocumentTransmissionDisclosure::DocumentTransmissionDisclosure(const DocumentRequestReview& review, QWidget* parent,
                                                               std::optional<QColor> accent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("documentDisclosure"));
  // The view's text size reaches the sheet at every switch, as at its opening.
  setAttribute(Qt::WA_WindowPropagation);
  setWindowTitle(tr("Review before sending"));
  setFixedWidth(sheetWidth);
  const QString recipient = documentRecipientName(review.connection);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 24, 24, 24);
  layout->setSpacing(14);
  auto* title = new QHBoxLayout();
  auto* shield = new QLabel(this);
  shield->setPixmap(symbolIcon(QStringLiteral("exclamationmark.shield.fill"), systemOrange(), 22).pixmap(22, 22));
  // The heading beside it says what it warns of.
  hideFromAccessibility(*shield);
  title->addWidget(shield);
  heading_ = textLabel(tr("Information will be sent outside your computer"), this, 1.35, true);
  colourHeading();
  title->addWidget(heading_, 1);
  layout->addLayout(title);
  QLabel* recipientLine = textLabel(tr("Recipient: ") + recipient, this, 1.1, true);
  recipientLine->setObjectName(QStringLiteral("disclosureRecipient"));
  layout->addWidget(recipientLine);
  QLabel* paragraph = textLabel(explanation(review), this);
  paragraph->setObjectName(QStringLiteral("disclosureExplanation"));
  layout->addWidget(paragraph);
  QLabel* notice = textLabel(review.extraction.notice, this, 0.85);
  notice->setForegroundRole(QPalette::PlaceholderText);
  layout->addWidget(notice);
  layout->addWidget(textLabel(tr("Only the request below is sent. Your other documents, Chat history, and unselected "
                                 "personal facts are excluded. Original files and images are not uploaded."),
                              this, 0.85));
  // The ground behind the request and its margin: the text's colour at the
  // quaternary strength, in a rounded rectangle of radius 8.
  auto* ground = new RoundedGround(8, [](const QWidget& widget) {
    QColor fill = widget.palette().color(QPalette::WindowText);
    fill.setAlphaF(0.1f);
    return fill;
  }, this);
  ground->setObjectName(QStringLiteral("disclosureRequestGround"));
  auto* margin = new QVBoxLayout(ground);
  margin->setContentsMargins(8, 8, 8, 8);
  auto* request = new QPlainTextEdit(review.requestText(), ground);
  request->setObjectName(QStringLiteral("disclosureRequest"));
  request->setReadOnly(true);
  request->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // Monospaced in the caption style of the sheet's body text.
  QFont mono;
  mono.setFamilies(QFontDatabase::systemFont(QFontDatabase::FixedFont).families());
  mono.setStyleHint(QFont::Monospace);
  request->setFont(mono);
  setRelativeTextSize(*request, 0.85);
  request->setFixedHeight(240);
  request->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The ground shows through the request's own frame and page.
  request->setFrameShape(QFrame::NoFrame);
  request->viewport()->setAutoFillBackground(false);
  request->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
  margin->addWidget(request);
  layout->addWidget(ground);
  auto* understood = new QCheckBox(tr("I understand and approve sending this information"), this);
  understood->setObjectName(QStringLiteral("disclosureUnderstood"));
  layout->addWidget(understood);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  auto* keep = new QPushButton(tr("Keep local"), this);
  keep->setObjectName(QStringLiteral("keepDocumentLocal"));
  auto* send = new QPushButton(tr("Send to ") + recipient, this);
  send->setObjectName(QStringLiteral("sendDocumentRequest"));
  send->setEnabled(false);
  tintProminent(send, accent);
  // Return does not send: only the ticked box and a click do.
  keep->setAutoDefault(false);
  send->setAutoDefault(false);
  buttons->addWidget(keep);
  buttons->addWidget(send);
  layout->addLayout(buttons);
  connect(understood, &QCheckBox::toggled, send, &QPushButton::setEnabled);
  connect(keep, &QPushButton::clicked, this, &QDialog::reject);
  connect(send, &QPushButton::clicked, this, [this, understood] {
    if (understood->isChecked()) accept();
  });
}

bool DocumentTransmissionDisclosure::event(QEvent* event) {
  const bool handled = QDialog::event(event);
  // The wrapped texts' height at the sheet's width, which the layout's own
  // least height falls short of: the request's ground keeps all its room.
  if (event->type() == QEvent::LayoutRequest && layout() != nullptr) {
    const int needed = std::max(layout()->totalHeightForWidth(sheetWidth), layout()->totalMinimumSize().height());
    if (needed > 0 && needed != minimumHeight()) setFixedHeight(needed);
  }
  return handled;
}

void DocumentTransmissionDisclosure::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) colourHeading();
}

// The orange, deepened over a light sheet until the heading reads.
void DocumentTransmissionDisclosure::colourHeading() {
  if (heading_ == nullptr) return;
  const QPalette& colours = palette();
  setLabelColor(heading_, readableTint(systemOrange(), colours.color(QPalette::Window).toRgb(),
                                       colours.color(QPalette::WindowText).toRgb()));
}

}  // namespace Orvanta
