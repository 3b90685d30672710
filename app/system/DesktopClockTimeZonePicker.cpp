/*
 * Shows a searchable list of time zones and reports the one clicked. Any change to the search
 * field, typed or set by code, runs refresh(), which queries the catalogue and rebuilds the rows,
 * or shows a message when nothing matches. Each row carries its identifier and selected state in
 * item roles, which the delegate reads to paint it. A click only calls the owner's callback; the
 * check mark moves when setSelectedIdentifier() is called. Colours and fonts are applied
 * separately, so a new look leaves the query and rows alone.
 */
#include "app/system/DesktopClockTimeZonePicker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "app/interfaces/system/ClockSettingsTypes.h"
#include "app/kit/controls/AccessibilityHidden.h"
#include "app/kit/controls/DesktopPaintedControls.h"
#include "app/kit/controls/ValuedRowList.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/system/DesktopClockTimeZoneCatalog.h"
#include "app/kit/text/UtilityModuleStyle.h"

namespace Orvanta {

namespace {

// The picker writes these roles and the delegate reads them. The display role holds the localized
// text, so the identifier needs a role of its own.
constexpr int identifierRole = Qt::UserRole;
constexpr int selectedRole = Qt::UserRole + 1;

}  // namespace

// One zone per row: display text, the identifier under it, a check mark on
// the selected row over a faint rounded background.
class ZoneRowDelegate : public QStyledItemDelegate {
 public:
  ZoneRowDelegate(const DesktopDashboardPalette& palette, AppFontSize fontSize, QObject* parent)
      : QStyledItemDelegate(parent), palette_(palette), fontSize_(fontSize) {}

  // Only stores the values; the caller has to have the list measured and painted again, as
  // applyLook() does.
  void setLook(const DesktopDashboardPalette& palette, AppFontSize fontSize) {
    palette_ = palette;
    fontSize_ = fontSize;
  }

  // At least 36 points, taller only where the two lines need it; the rows
  // stand 2 points apart (a point above and below each).
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    // The 1 is the gap between the two lines. Line heights of 13 and 11 need 25, so the minimum of
    // 36 holds and the row is 38 high; lines needing 40.2 round up to 41 and give 43. The index is
    // ignored, which the list's uniform item sizes depend on.
    const double lines = QFontMetricsF(titleFont()).height() + 1 + QFontMetricsF(identifierFont()).height();
    return {280, static_cast<int>(std::ceil(std::max(36.0, lines))) + 2};
  }

  // Lays out both lines from the font metrics that sizeHint() uses, so the text fits the measured
  // height at each font size.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The view paints its other rows with the same painter, so its pen, font and hints are
    // restored at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Takes off the point above and below that sizeHint() added, leaving the gap between
    // neighbouring grounds.
    const QRectF row = QRectF(option.rect).adjusted(0, 1, 0, -1);
    const bool selected = index.data(selectedRole).toBool();
    const bool hovered = option.state & QStyle::State_MouseOver;
    // Only the selected row has a ground; under the pointer only the inks change.
    if (selected) {
      QPainterPath shape;
      shape.addRoundedRect(row, 6, 6);
      painter->fillPath(shape, withOpacity(palette_.ink, 0.08));
    }
    const QColor ink = hoverTinted(0.76, hovered);
    const QRectF text = row.adjusted(8, 0, -8, 0);
    const QFont titleFont = this->titleFont();
    const QFont idFont = identifierFont();
    const double titleHeight = QFontMetricsF(titleFont).height();
    const double idHeight = QFontMetricsF(idFont).height();
    // Centres the two lines as one block: with heights of 13 and 11 the block is 25, so it starts
    // 12.5 above the middle and the second line begins 14 below the first.
    const double top = text.center().y() - (titleHeight + 1 + idHeight) / 2;
    const int checkSide = scaledSymbolSide(9, scale(fontSize_));
    // Only the selected row gives up width for the mark and a gap of 6, so its long names are cut
    // short before they reach it.
    const double checkWidth = selected ? checkSide + 6 : 0;
    painter->setFont(titleFont);
    painter->setPen(ink);
    const QString title = index.data(Qt::DisplayRole).toString();
    painter->drawText(QRectF(text.left(), top, text.width() - checkWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetricsF(titleFont).elidedText(title, Qt::ElideRight, text.width() - checkWidth));
    painter->setFont(idFont);
    painter->setPen(hoverTinted(0.44, hovered));
    const QString identifier = index.data(identifierRole).toString();
    painter->drawText(QRectF(text.left(), top + titleHeight + 1, text.width() - checkWidth, idHeight),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetricsF(idFont).elidedText(identifier, Qt::ElideRight, text.width() - checkWidth));
    if (selected) {
      // Sits flush with the right edge of the text area, inside the width reserved above, and is
      // centred over both lines.
      const QRectF mark(text.right() - checkSide, text.center().y() - checkSide / 2.0, checkSide, checkSide);
      drawSymbol(*painter, QStringLiteral("checkmark"), mark, ink, QFont::DemiBold);
    }
    painter->restore();
  }

 private:
  QFont titleFont() const { return appScaledFont(10, QFont::Medium, fontSize_); }
  QFont identifierFont() const { return appScaledFont(8, QFont::Normal, fontSize_); }
  // The row is a hover button: its neutral inks turn full under the pointer.
  QColor hoverTinted(double opacity, bool hovered) const {
    return hoverForegroundColor(withOpacity(palette_.ink, opacity), true, hovered, true, palette_.isForDarkWallpaper);
  }

  DesktopDashboardPalette palette_;
  AppFontSize fontSize_;
};

// Creates every child first, then applies the look, then fills the list. applyLook() and refresh()
// use the children without null checks, so both must stay at the end.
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

  header_ = new QLabel(tr("CHANGE TIME ZONE"), this);
  header_->setTextFormat(Qt::PlainText);
  layout->addWidget(header_);

  searchRow_ = new QFrame(this);
  // The style sheet set in applyLook() selects the row by this name; renaming it here alone would
  // lose the rounded ground.
  searchRow_->setObjectName(QStringLiteral("searchRow"));
  searchRow_->setFixedHeight(28);
  auto* row = new QHBoxLayout(searchRow_);
  row->setContentsMargins(9, 0, 9, 0);
  row->setSpacing(6);
  magnifier_ = new QLabel(searchRow_);
  magnifier_->setObjectName(QStringLiteral("timeZoneSearchSymbol"));
  // The field beside it says what it is for.
  hideFromAccessibility(*magnifier_);
  row->addWidget(magnifier_);
  search_ = new QLineEdit(searchRow_);
  search_->setObjectName(QStringLiteral("timeZoneSearch"));
  search_->setFrame(false);
  search_->setPlaceholderText(tr("Search city or time zone"));
  search_->setAccessibleName(search_->placeholderText());
  row->addWidget(search_, 1);
  // Grey at rest, red under the pointer, as the desktop's other clear buttons.
  clear_ = new DesktopIconButton(QStringLiteral("xmark.circle.fill"), tr("Clear search"),
                                 withOpacity(palette.ink, 0.4), palette.isForDarkWallpaper,
                                 [this] { search_->clear(); }, searchRow_);
  clear_->setObjectName(QStringLiteral("clearTimeZoneSearch"));
  clear_->setFixedSize(16, 16);
  clear_->setIconSize(QSize(12, 12));
  row->addWidget(clear_);
  layout->addWidget(searchRow_);

  results_ = new QStackedWidget(this);
  list_ = new ValuedRowList(results_);
  list_->setObjectName(QStringLiteral("timeZoneList"));
  list_->setFrameShape(QFrame::NoFrame);
  list_->setMouseTracking(true);
  // The list measures one row and uses its size for the rest, which spares measuring the entire
  // catalogue. This holds only while the delegate's size is independent of the row's content.
  list_->setUniformItemSizes(true);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The view doesn't take ownership of a delegate, so the list is made its parent to have it
  // deleted along with it.
  rows_ = new ZoneRowDelegate(palette, fontSize, list_);
  list_->setItemDelegate(rows_);
  list_->setStyleSheet(QStringLiteral("QListWidget { background: transparent; }"));
  list_->viewport()->setAutoFillBackground(false);
  empty_ = new QLabel(tr("No time zones found"), results_);
  empty_->setAlignment(Qt::AlignCenter);
  // The page on show is also the record of whether anything was found: shownIdentifiers() and
  // showsNoResults() read it instead of a separate flag.
  results_->addWidget(list_);
  results_->addWidget(empty_);
  layout->addWidget(results_, 1);

  // The clear button and setSearchQuery() only change the field's text and rely on this connection
  // to update the rows.
  connect(search_, &QLineEdit::textChanged, this, [this] { refresh(); });
  connect(list_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { activate(item->data(identifierRole).toString()); });
  applyLook();
  refresh();
}

// The rows' data doesn't depend on the look, so there is no new search and the query stays as it
// is.
void DesktopClockTimeZonePicker::setLook(const DesktopDashboardPalette& palette, AppFontSize fontSize) {
  palette_ = palette;
  fontSize_ = fontSize;
  applyLook();
}

// Runs at construction and again for each new look, so each step replaces the earlier value
// instead of adding to it.
void DesktopClockTimeZonePicker::applyLook() {
  const QColor ink = palette_.ink;
  header_->setFont(appScaledFont(9, QFont::Bold, fontSize_, 0.8));
  QPalette colours = header_->palette();
  colours.setColor(QPalette::WindowText, withOpacity(ink, 0.58));
  header_->setPalette(colours);

  const QColor field = withOpacity(ink, 0.08);
  // The colour channels are written as 0 to 255 but the alpha as a fraction, here about 0.08.
  searchRow_->setStyleSheet(QStringLiteral("#searchRow { background: rgba(%1,%2,%3,%4); border-radius: 7px; }")
                                .arg(field.red())
                                .arg(field.green())
                                .arg(field.blue())
                                .arg(field.alphaF()));
  // A pixmap has its colour baked in and would keep the old ink, so it is made anew.
  magnifier_->setPixmap(symbolIcon(QStringLiteral("magnifyingglass"), withOpacity(ink, 0.48), 12).pixmap(12, 12));
  search_->setFont(appScaledFont(10, QFont::Normal, fontSize_));
  search_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: rgba(%1,%2,%3,0.9); }")
                             .arg(ink.red())
                             .arg(ink.green())
                             .arg(ink.blue()));
  // The symbol and label are the same as at construction; the ink and the wallpaper flag are what
  // may differ.
  clear_->update(QStringLiteral("xmark.circle.fill"), tr("Clear search"), withOpacity(ink, 0.4),
                 palette_.isForDarkWallpaper);

  // Has to come before the layout below, which asks the delegate for its size and would otherwise
  // measure with the old font.
  rows_->setLook(palette_, fontSize_);
  // The list's bar in the panel's ink, as the desktop's other scrolling views.
  makeThinScrollBar(*list_->verticalScrollBar(), withOpacity(ink, 0.25), 6, 24);
  // The rows' height is kept once measured: measure them again.
  list_->doItemsLayout();
  list_->viewport()->update();
  empty_->setFont(appScaledFont(10, QFont::Normal, fontSize_));
  QPalette emptyColours = empty_->palette();
  emptyColours.setColor(QPalette::WindowText, withOpacity(ink, 0.5));
  empty_->setPalette(emptyColours);
  // The panel's own ground is painted from the palette, so it needs repainting as well.
  update();
}

// Changes the marks on the existing rows without a rebuild, so the query and the rows stay in
// place. The callback isn't called. An identifier that the current search hides marks no row, but
// it is remembered and marked when a later refresh() lists it.
void DesktopClockTimeZonePicker::setSelectedIdentifier(const QString& identifier) {
  selectedIdentifier_ = identifier;
  for (int i = 0; i < list_->count(); ++i) {
    auto* item = list_->item(i);
    const bool selected = item->data(identifierRole).toString() == identifier;
    item->setData(selectedRole, selected);
    item->setData(ValuedRowList::accessibleValueRole, selected ? tr("Selected") : QString());
  }
}

// Setting the text already in the field emits no change, so the list isn't rebuilt then.
void DesktopClockTimeZonePicker::setSearchQuery(const QString& query) { search_->setText(query); }

QString DesktopClockTimeZonePicker::searchQuery() const { return search_->text(); }

// Returns nothing while the "No time zones found" page is up; otherwise the identifiers in the
// order of the rows.
QStringList DesktopClockTimeZonePicker::shownIdentifiers() const {
  if (results_->currentWidget() != list_) return {};
  QStringList shown;
  for (int i = 0; i < list_->count(); ++i) shown.append(list_->item(i)->data(identifierRole).toString());
  return shown;
}

bool DesktopClockTimeZonePicker::showsNoResults() const { return results_->currentWidget() == empty_; }

// Asks for the button's own hidden flag, since isVisible() would be false for as long as the
// picker itself isn't on screen.
bool DesktopClockTimeZonePicker::showsClearButton() const { return !clear_->isHidden(); }

// Leaves the selection untouched: the owner decides, and calls setSelectedIdentifier() if the mark
// should move. An empty callback makes a click do nothing.
void DesktopClockTimeZonePicker::activate(const QString& identifier) {
  if (onSelect_) onSelect_(identifier);
}

// Rebuilds all the rows from the current query. The search uses the present instant, so an
// abbreviation such as a daylight saving one matches only while it is in force.
void DesktopClockTimeZonePicker::refresh() {
  clear_->setVisible(!search_->text().isEmpty());
  const QStringList found = DesktopClockTimeZones::identifiers(search_->text());
  list_->clear();
  for (const auto& identifier : found) {
    // Passing the list as parent appends the item and hands over its ownership; the clear() above
    // deletes the previous ones, so no item pointer may be kept across a refresh.
    auto* item = new QListWidgetItem(DesktopClockTimeZones::displayName(identifier), list_);
    item->setData(identifierRole, identifier);
    // Compared with the stored selection, so the mark returns when a search that hid the zone is
    // cleared.
    item->setData(selectedRole, identifier == selectedIdentifier_);
    item->setData(Qt::AccessibleTextRole, item->text());
    // The painted check mark says nothing to assistive technology, so the state is given as a
    // value too.
    item->setData(ValuedRowList::accessibleValueRole, identifier == selectedIdentifier_ ? tr("Selected") : QString());
  }
  // The cast gives both branches a common pointer type.
  results_->setCurrentWidget(found.isEmpty() ? static_cast<QWidget*>(empty_) : list_);
}

// The zero timer delays the focus until control is back in the event loop. The field is the
// timer's context object, so the call is dropped if the picker is destroyed before then.
void DesktopClockTimeZonePicker::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Let the popover settle first, then let the user type at once.
  QTimer::singleShot(0, search_, [search = search_] { search->setFocus(Qt::OtherFocusReason); });
}

// The list and the field have transparent grounds, so this fill is what shows behind them.
void DesktopClockTimeZonePicker::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), withOpacity(palette_.surface, 0.96));
}

}  // namespace Orvanta
