/*
 * Builds a hairline, a header with dot, title and status, and a detail row with end time and two
 * symbols, then keeps them in step with the model. The constructor creates the widgets once and
 * ties the model's signals to refresh, which rereads everything on each call. No session state is
 * kept here; the accessors read back what the labels show.
 */
#include "app/system/KeepAwakeSessionSection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/symbols/PaletteSymbols.h"
#include "app/kit/symbols/SymbolIcons.h"

namespace Orvanta {

namespace {
// A new pixmap has undefined contents, so it is cleared to transparent before the circle is drawn;
// the corners then let the background through.
QPixmap dotPixmap(const QColor& colour) {
  QPixmap pixmap(6, 6);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  painter.drawEllipse(QRectF(0, 0, 6, 6));
  return pixmap;
}
}  // namespace

KeepAwakeSessionSection::KeepAwakeSessionSection(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setObjectName(QStringLiteral("keepAwakeSessionSection"));
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(4);
  hairline_ = new QWidget(this);
  hairline_->setFixedHeight(1);
  // The line is only this widget's background, painted from the Window colour that refresh sets;
  // without auto-fill it would not show.
  hairline_->setAutoFillBackground(true);
  stack->addWidget(hairline_);

  auto* header = new QHBoxLayout;
  header->setSpacing(7);
  dot_ = plainLabel(this);
  dot_->setFixedSize(6, 6);
  title_ = plainLabel(this, tr("KEEP-AWAKE SESSION"));
  status_ = plainLabel(this);
  header->addWidget(dot_, 0, Qt::AlignVCenter);
  header->addWidget(title_);
  header->addStretch(1);
  header->addSpacing(8);
  header->addWidget(status_);
  stack->addLayout(header);

  auto* details = new QHBoxLayout;
  details->setSpacing(7);
  endTime_ = plainLabel(this);
  closedLid_ = plainLabel(this);
  displaySleep_ = plainLabel(this);
  details->addWidget(endTime_);
  details->addStretch(1);
  details->addSpacing(4);
  details->addWidget(closedLid_);
  details->addWidget(displaySleep_);
  stack->addLayout(details);

  connect(&model, &AppModel::sessionChanged, this, &KeepAwakeSessionSection::refresh);
  connect(&model, &AppModel::isStartingKeepAwakeSessionChanged, this, &KeepAwakeSessionSection::refresh);
  connect(&model, &AppModel::isEndingKeepAwakeSessionChanged, this, &KeepAwakeSessionSection::refresh);
  // The status and end time can depend on the clock, so each change of the model's time refreshes
  // them too.
  connect(&model, &AppModel::nowChanged, this, &KeepAwakeSessionSection::refresh);
  connect(&model, &AppModel::tessarineThemeColorChanged, this, &KeepAwakeSessionSection::refresh);
  connect(&model, &AppModel::usesDarkDesktopAppearanceChanged, this, &KeepAwakeSessionSection::refresh);
  connect(&model, &AppModel::appFontSizeChanged, this, &KeepAwakeSessionSection::refresh);
  refresh();
}

// Can run at any time and as often as needed, as it derives everything from the model. The header
// is always filled in; the parts that describe a session are hidden when there is none.
void KeepAwakeSessionSection::refresh() {
  const AppFontSize size = model_.appFontSize();
  QPalette line = hairline_->palette();
  line.setColor(QPalette::Window, inkColor(model_, 0.13));
  hairline_->setPalette(line);

  const auto& theme = model_.tessarineThemeColor();
  dot_->setPixmap(dotPixmap(QColor::fromRgbF(theme.red, theme.green, theme.blue, 1)));
  title_->setFont(withTracking(scaledFont(8, size, QFont::DemiBold), 0.55));
  setLabelColor(title_, inkColor(model_, 0.54));
  status_->setFont(scaledFont(11, size, QFont::DemiBold, FontDesign::standard, true));
  setLabelColor(status_, inkColor(model_, 0.82));
  const QString status = model_.sessionStatusText();
  // Refreshes also come from clock and appearance changes, so the label's text is replaced only
  // when it differs.
  if (status_->text() != status) status_->setText(status);

  endTime_->setFont(scaledFont(8, size, QFont::Normal));
  setLabelColor(endTime_, inkColor(model_, 0.45));
  // Without an end time the label is hidden and its text emptied, so endTimeText returns an empty
  // string rather than an old time.
  const auto end = model_.sessionEndTimeText();
  endTime_->setVisible(end.has_value());
  const QString endText = end ? tr("Ends at %1").arg(*end) : QString();
  if (endTime_->text() != endText) endTime_->setText(endText);

  const auto& session = model_.session();
  closedLid_->setVisible(session.has_value());
  displaySleep_->setVisible(session.has_value());
  // Nothing below may read the session without this check. The hidden symbols keep the pictures
  // and tips of the last session until a new one replaces them.
  if (!session) return;
  const QColor on = withOpacity(systemGreen(), 0.72);
  const QColor off = inkColor(model_, 0.25);
  const bool closedLid = session->closedLidEnabled;
  const bool displaySleep = session->allowsDisplaySleep;
  // The symbols stand in the detail row's text and grow with it.
  const int side = textSymbolSide(endTime_->font());
  closedLid_->setPixmap(symbolIcon(QStringLiteral("laptopcomputer"), closedLid ? on : off, side).pixmap(side, side));
  closedLid_->setToolTip(closedLid ? tr("Closed-lid mode enabled") : tr("Closed-lid mode disabled"));
  // The label shows only a picture, so the tip's wording also serves as its name for screen
  // readers.
  closedLid_->setAccessibleName(closedLid_->toolTip());
  displaySleep_->setPixmap(symbolIcon(QStringLiteral("display"), displaySleep ? on : off, side).pixmap(side, side));
  displaySleep_->setToolTip(displaySleep ? tr("Display sleep allowed") : tr("Display sleep not allowed"));
  displaySleep_->setAccessibleName(displaySleep_->toolTip());
}

QString KeepAwakeSessionSection::statusText() const { return status_->text(); }
QString KeepAwakeSessionSection::endTimeText() const { return endTime_->text(); }
// Empty until a first session has been shown, and afterwards the tip of the latest one, even once
// that session is over. The display sleep tip behaves the same way.
QString KeepAwakeSessionSection::closedLidToolTip() const { return closedLid_->toolTip(); }
QString KeepAwakeSessionSection::displaySleepToolTip() const { return displaySleep_->toolTip(); }

}  // namespace Orvanta
