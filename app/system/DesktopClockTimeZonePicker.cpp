#include "app/system/DesktopClockTimeZonePicker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/interfaces/system/ClockSettingsTypes.h"
#include "app/kit/controls/ValuedRowList.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/system/DesktopClockTimeZoneCatalog.h"
#include "app/kit/text/UtilityModuleStyle.h"

namespace Orvanta {

namespace {

constexpr int identifierRole = Qt::UserRole;
constexpr int selectedRole = Qt::UserRole + 1;

// One zone per row: display text, the identifier under it, a check mark on
// the selected row over a faint rounded background.
class ZoneRowDelegate : public QStyledItemDelegate {
 public:
  ZoneRowDelegate(const DesktopDashboardPalette& palette, AppFontSize fontSize, QObject* parent)
      : QStyledItemDelegate(parent), palette_(palette), fontSize_(fontSize) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return {280, static_cast<int>(std::max(36.0, 36 * scale(fontSize_))) + 2};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF row = QRectF(option.rect).adjusted(0, 1, 0, -1);
    const bool selected = index.data(selectedRole).toBool();
    const bool hovered = option.state & QStyle::State_MouseOver;
    if (selected || hovered) {
      QPainterPath shape;
      shape.addRoundedRect(row, 6, 6);
      painter->fillPath(shape, withOpacity(palette_.ink, selected ? 0.08 : 0.04));
    }
    const QColor ink = hovered ? palette_.ink : withOpacity(palette_.ink, 0.76);
    const QRectF text = row.adjusted(8, 0, -8, 0);
    const QFont titleFont = appScaledFont(10, QFont::Medium, fontSize_);
    const QFont idFont = appScaledFont(8, QFont::Normal, fontSize_);
    const double titleHeight = QFontMetricsF(titleFont).height();
    const double idHeight = QFontMetricsF(idFont).height();
    const double top = text.center().y() - (titleHeight + 1 + idHeight) / 2;
    const double checkWidth = selected ? 20 : 0;
    painter->setFont(titleFont);
    painter->setPen(ink);
    const QString title = index.data(Qt::DisplayRole).toString();
    painter->drawText(QRectF(text.left(), top, text.width() - checkWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetricsF(titleFont).elidedText(title, Qt::ElideRight, text.width() - checkWidth));
    painter->setFont(idFont);
    // Under the pointer the whole row turns to full ink, identifier included.
    painter->setPen(hovered ? palette_.ink : withOpacity(palette_.ink, 0.44));
    const QString identifier = index.data(identifierRole).toString();
    painter->drawText(QRectF(text.left(), top + titleHeight + 1, text.width() - checkWidth, idHeight),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetricsF(idFont).elidedText(identifier, Qt::ElideRight, text.width() - checkWidth));
    if (selected) {
      const int size = static_cast<int>(std::lround(12 * scale(fontSize_)));
      const QRect mark(static_cast<int>(text.right()) - size, static_cast<int>(text.center().y()) - size / 2, size, size);
      symbolIcon(QStringLiteral("checkmark"), ink, size).paint(painter, mark);
    }
    painter->restore();
  }

 private:
  DesktopDashboardPalette palette_;
  AppFontSize fontSize_;
};

}  // namespace

DesktopClockTimeZonePicker::DesktopClockTimeZonePicker(QString selectedIdentifier,
                                                       std::function<void(const QString&)> onSelect,
                                                       const DesktopDashboardPalette& palette, AppFontSize fontSize,
                                                       QWidget* parent)
    : QWidget(parent),
      selectedIdentifier_(std::move(selectedIdentifier)),
      onSelect_(std::move(onSelect)),
      palette_(palette),
      fontSize_(fontSize) {
  setObjectName(QStringLiteral("clockTimeZonePicker"));
  setFixedSize(310, 370);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->setSpacing(10);

  auto* header = new QLabel(tr("CHANGE TIME ZONE"), this);
  header->setTextFormat(Qt::PlainText);
  header->setFont(appScaledFont(9, QFont::Bold, fontSize, 0.8));
  QPalette colours = header->palette();
  colours.setColor(QPalette::WindowText, withOpacity(palette.ink, 0.58));
  header->setPalette(colours);
  layout->addWidget(header);

  auto* searchRow = new QFrame(this);
  searchRow->setObjectName(QStringLiteral("searchRow"));
  searchRow->setFixedHeight(28);
  const QColor field = withOpacity(palette.ink, 0.08);
  searchRow->setStyleSheet(QStringLiteral("#searchRow { background: rgba(%1,%2,%3,%4); border-radius: 7px; }")
                               .arg(field.red())
                               .arg(field.green())
                               .arg(field.blue())
                               .arg(field.alphaF()));
  auto* row = new QHBoxLayout(searchRow);
  row->setContentsMargins(9, 0, 9, 0);
  row->setSpacing(6);
  auto* magnifier = new QLabel(searchRow);
  magnifier->setPixmap(symbolIcon(QStringLiteral("magnifyingglass"), withOpacity(palette.ink, 0.48), 12).pixmap(12, 12));
  row->addWidget(magnifier);
  search_ = new QLineEdit(searchRow);
  search_->setObjectName(QStringLiteral("timeZoneSearch"));
  search_->setFrame(false);
  search_->setPlaceholderText(tr("Search city or time zone"));
  search_->setFont(appScaledFont(10, QFont::Normal, fontSize));
  const QColor ink = palette.ink;
  search_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: rgba(%1,%2,%3,0.9); }")
                             .arg(ink.red())
                             .arg(ink.green())
                             .arg(ink.blue()));
  row->addWidget(search_, 1);
  // Grey at rest, red under the pointer, as the desktop's other clear buttons.
  auto* clear = new DesktopIconButton(QStringLiteral("xmark.circle.fill"), tr("Clear search"),
                                      withOpacity(palette.ink, 0.4), palette.isForDarkWallpaper,
                                      [this] { search_->clear(); }, searchRow);
  clear->setObjectName(QStringLiteral("clearTimeZoneSearch"));
  clear->setFixedSize(16, 16);
  clear->setIconSize(QSize(12, 12));
  clear_ = clear;
  row->addWidget(clear_);
  layout->addWidget(searchRow);

  results_ = new QStackedWidget(this);
  list_ = new ValuedRowList(results_);
  list_->setObjectName(QStringLiteral("timeZoneList"));
  list_->setFrameShape(QFrame::NoFrame);
  list_->setMouseTracking(true);
  list_->setUniformItemSizes(true);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setItemDelegate(new ZoneRowDelegate(palette, fontSize, list_));
  list_->setStyleSheet(QStringLiteral("QListWidget { background: transparent; }"));
  list_->viewport()->setAutoFillBackground(false);
  empty_ = new QLabel(tr("No time zones found"), results_);
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setFont(appScaledFont(10, QFont::Normal, fontSize));
  QPalette emptyColours = empty_->palette();
  emptyColours.setColor(QPalette::WindowText, withOpacity(palette.ink, 0.5));
  empty_->setPalette(emptyColours);
  results_->addWidget(list_);
  results_->addWidget(empty_);
  layout->addWidget(results_, 1);

  connect(search_, &QLineEdit::textChanged, this, [this] { refresh(); });
  connect(list_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { activate(item->data(identifierRole).toString()); });
  refresh();
}

void DesktopClockTimeZonePicker::setSelectedIdentifier(const QString& identifier) {
  selectedIdentifier_ = identifier;
  for (int i = 0; i < list_->count(); ++i) {
    auto* item = list_->item(i);
    const bool selected = item->data(identifierRole).toString() == identifier;
    item->setData(selectedRole, selected);
    item->setData(ValuedRowList::accessibleValueRole, selected ? tr("Selected") : QString());
  }
}

void DesktopClockTimeZonePicker::setSearchQuery(const QString& query) { search_->setText(query); }

QString DesktopClockTimeZonePicker::searchQuery() const { return search_->text(); }

QStringList DesktopClockTimeZonePicker::shownIdentifiers() const {
  if (results_->currentWidget() != list_) return {};
  QStringList shown;
  for (int i = 0; i < list_->count(); ++i) shown.append(list_->item(i)->data(identifierRole).toString());
  return shown;
}

bool DesktopClockTimeZonePicker::showsNoResults() const { return results_->currentWidget() == empty_; }

bool DesktopClockTimeZonePicker::showsClearButton() const { return !clear_->isHidden(); }

void DesktopClockTimeZonePicker::activate(const QString& identifier) {
  if (onSelect_) onSelect_(identifier);
}

void DesktopClockTimeZonePicker::refresh() {
  clear_->setVisible(!search_->text().isEmpty());
  const QStringList found = DesktopClockTimeZones::identifiers(search_->text());
  list_->clear();
  for (const auto& identifier : found) {
    auto* item = new QListWidgetItem(DesktopClockTimeZones::displayName(identifier), list_);
    item->setData(identifierRole, identifier);
    item->setData(selectedRole, identifier == selectedIdentifier_);
    item->setData(Qt::AccessibleTextRole, item->text());
    item->setData(ValuedRowList::accessibleValueRole, identifier == selectedIdentifier_ ? tr("Selected") : QString());
  }
  results_->setCurrentWidget(found.isEmpty() ? static_cast<QWidget*>(empty_) : list_);
}

void DesktopClockTimeZonePicker::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Let the popover settle first, then let the user type at once.
  QTimer::singleShot(0, search_, [search = search_] { search->setFocus(Qt::OtherFocusReason); });
}

void DesktopClockTimeZonePicker::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), withOpacity(palette_.surface, 0.96));
}

}  // namespace Orvanta
