#include "app/created-modules/creator/views/ModuleCreatorDisclosure.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/kit/controls/DesktopPaintedControls.h"
#include "app/model/AppModel.h"

namespace Orvanta {

QScrollArea* clearScrollArea(QWidget* parent, Qt::ScrollBarPolicy vertical) {
  auto* scroll = new QScrollArea(parent);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(vertical);
  // See-through by filling nothing, not by a style sheet or a transparent
  // palette: a sheet would style the whole content, which then keeps the
  // font it was polished with, and a palette would pass its clear colours on
  // to the content's check boxes and fields, which draw their boxes in them.
  scroll->viewport()->setAutoFillBackground(false);
  // A thin indicator over the desktop instead of the style's full scroll bar.
  scroll->verticalScrollBar()->setStyleSheet(QStringLiteral(
      "QScrollBar:vertical { width: 6px; background: transparent; margin: 0; }"
      "QScrollBar::handle:vertical { background: rgba(128, 128, 128, 140); border-radius: 3px; min-height: 24px; }"
      "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
      "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
  return scroll;
}

void setClearScrollContent(QScrollArea& scroll, QWidget* content) {
  scroll.setWidget(content);
  // The area makes its content fill itself with the window colour.
  content->setAutoFillBackground(false);
}

void emptyLayout(QLayout* layout) {
  while (auto* item = layout->takeAt(0)) {
    if (auto* widget = item->widget()) {
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
}

QColor appThemeColor(const AppModel& app) {
  const auto& theme = app.tessarineThemeColor();
  return QColor::fromRgbF(static_cast<float>(theme.red), static_cast<float>(theme.green),
                          static_cast<float>(theme.blue));
}

QLabel* plainTextLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent,
                       bool selectable) {
  auto* label = new QLabel(parent);
  // Recipe, model and server texts come from outside: never rich text.
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setWordWrap(true);
  label->setFont(font);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  if (colour.isValid()) {
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, colour);
    label->setPalette(colours);
  }
  if (selectable) label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

ModuleCreatorDisclosure::ModuleCreatorDisclosure(const QString& title, const QFont& font, const QColor& ink,
                                                 QWidget* parent)
    : QWidget(parent), header_(new PlainDisclosureHeader(this)), content_(new QWidget(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  header_->setObjectName(QStringLiteral("disclosureHeader"));
  header_->setText(title);
  header_->setAutoRaise(true);
  header_->setCheckable(true);
  header_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  header_->setArrowType(Qt::RightArrow);
  header_->setAccessibleName(title);
  setHeaderStyle(font, ink);
  layout->addWidget(header_, 0, Qt::AlignLeft);
  contentLayout_ = new QVBoxLayout(content_);
  contentLayout_->setContentsMargins(14, 0, 0, 0);
  content_->setVisible(false);
  layout->addWidget(content_);
  connect(header_, &QToolButton::toggled, this, &ModuleCreatorDisclosure::setExpanded);
}

void ModuleCreatorDisclosure::setHeaderStyle(const QFont& font, const QColor& ink) {
  header_->setFont(font);
  // The style draws the arrow in the window text, the title in the button text.
  QPalette colours = header_->palette();
  colours.setColor(QPalette::ButtonText, ink);
  colours.setColor(QPalette::WindowText, ink);
  header_->setPalette(colours);
}

bool ModuleCreatorDisclosure::isExpanded() const { return header_->isChecked(); }

void ModuleCreatorDisclosure::setExpanded(bool expanded) {
  header_->setChecked(expanded);
  header_->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
  content_->setVisible(expanded);
}

}  // namespace Orvanta
