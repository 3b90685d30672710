/*
 * Turns a recipe into a column of widgets: the summary, then a titled section per component, cut
 * short with a note in compact mode. The setters store a changed value and call rebuild, which
 * makes the plain sections anew but keeps hosted ones in hosted_, keyed by component id, while
 * their identity holds. Clicks on counters and checklists do not alter the recipe here; they go
 * out through options_.action, and the result shows once the host passes a changed recipe to
 * setRecipe.
 */
#include "app/created-modules/creator/views/ModuleRecipeView.h"

#include <QCheckBox>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QHBoxLayout>
#include <QTimeZone>
#include <QVBoxLayout>

#include "app/kit/text/ModuleContentStyle.h"
#include "app/created-modules/creator/ModuleRecipeRules.h"
#include "app/created-modules/creator/views/CreatedModuleCard.h"
#include "app/created-modules/creator/views/ModuleCreatorDisclosure.h"
#include "app/created-modules/creator/views/ModuleHostedComponents.h"
#include "app/created-modules/creator/views/ModuleLineChart.h"
#include "app/platform/text/LiteralMnemonicText.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/palette/DesktopDashboardPalette.h"

namespace Orvanta {

namespace {

constexpr double secondaryOpacity = 0.6;

// A checklist box shows the stored mark only: a click is reported and the
// host's changed recipe sets the box again. Its label ends in "…" where the
// column is too narrow, so a long item never pushes the card wider.
class RecipeChecklistBox : public QCheckBox {
 public:
  // label_ keeps the full, unescaped text, because paintEvent shortens it afresh for whatever
  // width the box has.
  RecipeChecklistBox(const QString& label, QWidget* parent)
      : QCheckBox(literalMnemonicText(label), parent), label_(label) {
    // A button's own policy keeps it at least as wide as its whole text.
    setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
  }

  // Lets a layout shrink the box down to its indicator: the width is measured with the text
  // cleared, while the height still comes from the base class with the text in place.
  QSize minimumSizeHint() const override {
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    const QSize box = style()->sizeFromContents(QStyle::CT_CheckBox, &option, QSize(), this);
    return {box.width(), QCheckBox::minimumSizeHint().height()};
  }

 protected:
  // A click on a QCheckBox calls this to flip the mark. Doing nothing here leaves the mark as
  // stored, while the clicked signal is still emitted and reaches send.
  void nextCheckState() override {}

  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect room = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
    // The plain label is shortened first and made literal last, so the cut falls in the label's
    // own text and an ampersand in it is still not taken for a shortcut.
    option.text = literalMnemonicText(fontMetrics().elidedText(label_, Qt::ElideRight, room.width()));
    painter.drawControl(QStyle::CE_CheckBox, option);
  }

 private:
  QString label_;
};

// The button has no text, so the label serves as both its accessible name and its tooltip. Ink
// with a lightness above 0.5 counts as light: white is 1, black is 0.
HoverButton* recipeSymbolButton(const QString& symbol, const QString& label, const QColor& ink, QWidget* parent) {
  auto* button = new HoverButton(QString(), parent);
  button->setLeadingSymbol(symbol);
  button->setSymbolSize(16);
  button->setLightInk(ink.lightnessF() > 0.5);
  button->setAccessibleName(label);
  button->setToolTip(label);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

}  // namespace

// Counts calendar days from today to the date, read in the system time zone. A date three days
// ahead gives "3 days · " and then the recipe's own date text; the day itself gives 0, and a past
// day a negative count such as -2. When countdownDate yields nothing the result is empty, and
// countdown() then shows its refresh button alone.
std::optional<QString> countdownText(const QString& date, const QDate& today) {
  const auto day = countdownDate(date, QTimeZone::systemTimeZone());
  if (!day) return std::nullopt;
  const qint64 days = today.daysTo(day->date());
  return QString::asprintf("%lld", static_cast<long long>(days)) + ModuleRecipeView::tr(" days · ") + date;
}

ModuleRecipeView::ModuleRecipeView(ModuleRecipe recipe, ModuleRecipeViewOptions options, QWidget* parent)
    : QWidget(parent),
      recipe_(std::move(recipe)),
      options_(std::move(options)),
      today_(QDate::currentDate()),
      layout_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("moduleRecipeView"));
  setAttribute(Qt::WA_TranslucentBackground);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(12);
  // Has to be settled before the connect and the first rebuild, as both dereference
  // options_.contrast.
  if (!options_.contrast) options_.contrast = systemDesktopContrast();
  // Hosted programs take a new contrast in place.
  connect(options_.contrast.get(), &DesktopContrast::contrastChanged, this, &ModuleRecipeView::rebuild);
  // The rows keep to the left at their own width (addRow); the trailing
  // stretch keeps them at the top.
  rebuild();
}

// The host's answer to a reported click arrives here. An equal recipe is ignored, as in the other
// setters, because a rebuild replaces the plain sections' widgets and with them any keyboard focus
// they hold.
void ModuleRecipeView::setRecipe(ModuleRecipe recipe) {
  if (recipe == recipe_) return;
  recipe_ = std::move(recipe);
  rebuild();
}

void ModuleRecipeView::setInteractive(bool interactive) {
  if (options_.interactive == interactive) return;
  options_.interactive = interactive;
  rebuild();
}

void ModuleRecipeView::setInk(const QColor& ink) {
  if (options_.ink == ink) return;
  options_.ink = ink;
  rebuild();
}

void ModuleRecipeView::setAccent(const QColor& accent) {
  if (options_.accent == accent) return;
  options_.accent = accent;
  rebuild();
}

void ModuleRecipeView::setFontScale(double fontScale) {
  if (options_.fontScale == fontScale) return;
  options_.fontScale = fontScale;
  rebuild();
}

void ModuleRecipeView::setToday(QDate today) {
  if (today_ == today) return;
  today_ = today;
  rebuild();
}

// Catches a change of day that happened while the view was hidden. There is no timer here, so a
// view that stays on screen keeps its day until the refresh button is pressed or setToday is
// called. A day passed to setToday earlier is replaced by the current one on the next show.
void ModuleRecipeView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  setToday(QDate::currentDate());
}

// Applies the view's font scale, so 11 points at a scale of 1.5 become 16.5. It hides
// QWidget::font(), so code in this class that wants the widget's own font must name QWidget
// explicitly.
QFont ModuleRecipeView::font(double points, QFont::Weight weight) const {
  QFont scaled = QWidget::font();
  setLayoutPointSize(scaled, points * options_.fontScale);
  scaled.setWeight(weight);
  return scaled;
}

// The one way out for clicks. A counter sends its step, -1 or 1, without an item id; a checklist
// sends the item's id with the value 0. Without an action the click is dropped.
void ModuleRecipeView::send(const QString& componentID, const std::optional<QString>& itemID, double value) const {
  if (options_.action) options_.action(componentID, itemID, value);
}

// A row that wraps its text takes the whole width, which its height is
// measured at; any other keeps its own width at the left. (A layout aligned
// as a whole would measure wrapped rows at the width offered, then lay them
// out at their narrower preferred width, a line short.)
void ModuleRecipeView::addRow(QWidget* row) {
  if (!row) return;
  layout_->addWidget(row, 0, row->hasHeightForWidth() ? Qt::Alignment() : Qt::AlignLeft);
}

// Works as mark and sweep over hosted_: each entry is first marked unused, hostedSection marks
// those it keeps or makes, and what is still unmarked at the end is removed. The order matters,
// since a hosted section still in the layout when it is emptied would go with the plain rows.
void ModuleRecipeView::rebuild() {
  // Hosted sections leave the layout first, so emptying it spares them.
  for (auto& [id, hosted] : hosted_) {
    hosted.used = false;
    if (hosted.section) layout_->removeWidget(hosted.section);
  }
  emptyLayout(layout_);
  const QColor secondary = withAlpha(options_.ink, secondaryOpacity);
  auto* summary = plainTextLabel(recipe_.summary, font(11), secondary, this);
  summary->setObjectName(QStringLiteral("recipeSummary"));
  addRow(summary);
  const qsizetype shown = options_.compact ? std::min(recipe_.components.size(), compactComponentLimit)
                                           : recipe_.components.size();
  for (qsizetype i = 0; i < shown; ++i) addRow(section(recipe_.components[i]));
  // A recipe with exactly the limit shows in full and gets no note.
  if (options_.compact && recipe_.components.size() > compactComponentLimit) {
    auto* note = plainTextLabel(tr("Expand to see all components"), font(10), secondary, this);
    note->setObjectName(QStringLiteral("expandNote"));
    addRow(note);
  }
  // Drops the hosted sections this pass did not ask for: those of components that left the recipe,
  // moved past the compact limit or no longer have a hosted view. erase returns the next iterator,
  // so the loop advances only in the kept case.
  for (auto it = hosted_.begin(); it != hosted_.end();) {
    if (it->second.used && it->second.section) {
      ++it;
      continue;
    }
    // Deletion waits for the event loop, so a rebuild started by a signal from inside the section
    // does not destroy the sender while it is still running.
    if (it->second.section) it->second.section->deleteLater();
    it = hosted_.erase(it);
  }
  // Takes the spare height without making the view grow in its host's layout.
  layout_->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum));
  // Stretch is set by index, so this must directly follow adding the spacer, and the spacer must
  // stay the last item for the rows to remain at the top.
  layout_->setStretch(layout_->count() - 1, 1);
}

// The context refers to the component instead of copying it. It is good only for the calls made
// during this rebuild, so a hosted view must copy what it needs later, as setRecipe replaces the
// components.
HostedComponentContext ModuleRecipeView::hostedContext(const ModuleRecipe::Component& component) const {
  HostedComponentContext context{component};
  context.compact = options_.compact;
  context.interactive = options_.interactive;
  context.accent = options_.accent;
  context.ink = options_.ink;
  context.contrast = options_.contrast->contrast();
  context.fontScale = options_.fontScale;
  context.app = options_.crawlerApp;
  context.installedModuleID = options_.installedModuleID;
  context.creator = options_.crawlerApp ? createdModuleCreator(*options_.crawlerApp) : nullptr;
  return context;
}

// Returns null when section() should draw the component itself, that is, when the kind has neither
// a view nor a fallback note. Otherwise it returns a section kept from the last rebuild or a new
// one. Hosted component ids must be unique within a recipe, since a second component with the same
// id would reuse or replace the first one's entry.
QWidget* ModuleRecipeView::hostedSection(const ModuleRecipe::Component& component) {
  const auto view = hostedComponentView(component.kind);
  const auto context = hostedContext(component);
  // A section made in this branch is not entered in hosted_, so it is built again on each rebuild.
  if (!view) {
    // Nobody draws this kind here: its title, and a note where it has one.
    auto* fallback = hostedComponentFallback(context, this);
    if (!fallback) return nullptr;
    auto* section = new QWidget(this);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    column->addWidget(plainTextLabel(component.title, font(11, QFont::DemiBold), options_.ink, section));
    fallback->setParent(section);
    column->addWidget(fallback);
    section->setObjectName(QStringLiteral("component.") + component.id);
    return section;
  }
  const QString identity = view->identity ? view->identity(context) : QString();
  // A note in place of a view is drawn in one ink and text size: another look makes it anew.
  const auto keepsItsLook = [&](const QWidget* content) {
    // Only a fallback note carries this property. A real view, or a section with no content, has
    // none and passes, leaving the decision to the identity alone.
    const QVariant look = content ? content->property("hostedFallbackLook") : QVariant();
    return !look.isValid() || look.toString() == hostedFallbackLook(context);
  };
  if (auto found = hosted_.find(component.id);
      found != hosted_.end() && found->second.section && found->second.identity == identity &&
      keepsItsLook(found->second.content)) {
    // Without this mark the sweep at the end of rebuild would delete the section just returned.
    found->second.used = true;
    // A kept section's title takes the text size and ink a new one gets.
    if (QLabel* title = found->second.title) {
      title->setText(component.title);
      title->setFont(font(11, QFont::DemiBold));
      QPalette colours = title->palette();
      colours.setColor(QPalette::WindowText, options_.ink);
      title->setPalette(colours);
    }
    // The identity may leave out state such as whether the view is interactive, so a kept view has
    // to be told about it here; make is not called again.
    if (view->update && found->second.content) view->update(context, found->second.content);
    return found->second.section;
  }
  auto* section = new QWidget(this);
  section->setObjectName(QStringLiteral("component.") + component.id);
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(5);
  auto* title = plainTextLabel(component.title, font(11, QFont::DemiBold), options_.ink, section);
  column->addWidget(title);
  // When make is absent or returns null, the fallback note takes its place, and without a note the
  // title stands alone. That outcome is stored too: make is not tried again until the identity
  // changes or a note needs another look.
  QWidget* content = view->make ? view->make(context, section) : nullptr;
  if (!content) content = hostedComponentFallback(context, section);
  if (content) column->addWidget(content);
  // The id is already taken when the identity or the note's look changed. The old section left the
  // layout at the start of rebuild, so it only needs deleting before its entry is overwritten.
  if (auto old = hosted_.find(component.id); old != hosted_.end() && old->second.section)
    old->second.section->deleteLater();
  hosted_[component.id] = HostedSection{identity, section, title, content, true};
  return section;
}

// Hosted kinds are tried first, so a view registered for a kind takes precedence over the drawing
// below. A kind without a case here shows only its title.
QWidget* ModuleRecipeView::section(const ModuleRecipe::Component& component) {
  if (auto* hosted = hostedSection(component)) return hosted;
  auto* section = new QWidget(this);
  section->setObjectName(QStringLiteral("component.") + component.id);
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(5);
  column->addWidget(plainTextLabel(component.title, font(11, QFont::DemiBold), options_.ink, section));
  QWidget* preview = nullptr;
  switch (component.kind) {
    case ModuleComponentKind::text:
      preview = plainTextLabel(component.text, font(12), options_.ink, section);
      break;
    case ModuleComponentKind::metric: {
      preview = new QWidget(section);
      auto* row = new QHBoxLayout(preview);
      row->setContentsMargins(0, 0, 0, 0);
      auto* value =
          elidedPlainTextLabel(localizedRecipeNumber(component.value), font(22, QFont::Medium), options_.ink, preview);
      value->setObjectName(QStringLiteral("metricValue"));
      // Baseline alignment sets the 22-point number and its 11-point text on one line; the text
      // has the stretch and takes the remaining width.
      row->addWidget(value, 0, Qt::AlignBaseline);
      row->addWidget(plainTextLabel(component.text, font(11), options_.ink, preview), 1, Qt::AlignBaseline);
      break;
    }
    case ModuleComponentKind::counter: preview = counter(component); break;
    case ModuleComponentKind::checklist: preview = checklist(component); break;
    case ModuleComponentKind::chart: preview = chart(component); break;
    case ModuleComponentKind::countdown: preview = countdown(component); break;
    default: break;
  }
  if (preview) column->addWidget(preview);
  return section;
}

// The buttons stop at the ends of the range 0 to maximum: at 3 / 5 both work, at 0 / 5 only plus
// and at 5 / 5 only minus. In a view that is not interactive both are disabled.
QWidget* ModuleRecipeView::counter(const ModuleRecipe::Component& component) {
  auto* row = new QWidget(this);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* minus = recipeSymbolButton(QStringLiteral("minus.circle"), tr("Decrease ") + component.title, options_.ink, row);
  minus->setObjectName(QStringLiteral("counterDecrease"));
  minus->setEnabled(options_.interactive && component.value > 0);
  auto* plus = recipeSymbolButton(QStringLiteral("plus.circle"), tr("Increase ") + component.title, options_.ink, row);
  plus->setObjectName(QStringLiteral("counterIncrease"));
  plus->setEnabled(options_.interactive && component.maximum > component.value);
  // The cast drops any fraction, so 2.7 reads as 2.
  const auto whole = [](double value) { return QString::asprintf("%lld", static_cast<long long>(value)); };
  auto* reading = elidedPlainTextLabel(whole(component.value) + QStringLiteral(" / ") + whole(component.maximum),
                                       QWidget::font(), options_.ink, row);
  reading->setObjectName(QStringLiteral("counterReading"));
  // The handlers copy the id because they outlive this call, and the component they would
  // otherwise refer to goes away when the recipe is replaced.
  const QString id = component.id;
  connect(minus, &QAbstractButton::clicked, this, [this, id] { send(id, std::nullopt, -1); });
  connect(plus, &QAbstractButton::clicked, this, [this, id] { send(id, std::nullopt, 1); });
  layout->addWidget(minus);
  layout->addWidget(reading);
  layout->addWidget(plus);
  layout->addStretch(1);
  return row;
}

QWidget* ModuleRecipeView::checklist(const ModuleRecipe::Component& component) {
  auto* column = new QWidget(this);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  for (const auto& item : component.items) {
    auto* box = new RecipeChecklistBox(item.label, column);
    box->setObjectName(QStringLiteral("item.") + item.id);
    box->setAccessibleName(item.label);
    box->setFont(font(12));
    box->setChecked(item.completed);
    box->setEnabled(options_.interactive);
    QPalette colours = box->palette();
    colours.setColor(QPalette::WindowText, options_.ink);
    box->setPalette(colours);
    // Uses clicked and not toggled: the mark never flips on a click, so toggled would not fire for
    // one.
    connect(box, &QAbstractButton::clicked, this,
            [this, componentID = component.id, itemID = item.id] { send(componentID, itemID, 0); });
    layout->addWidget(box);
  }
  return column;
}

QWidget* ModuleRecipeView::chart(const ModuleRecipe::Component& component) {
  auto* column = new QWidget(this);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* lineChart = new ModuleLineChart(component.points, column);
  // With the chart's 4-point insets this leaves 56 or 112 for the plot itself.
  lineChart->setFixedHeight(options_.compact ? 64 : 120);
  QPalette colours = lineChart->palette();
  // ModuleLineChart paints with its WindowText colour, so the ink reaches it through the palette.
  colours.setColor(QPalette::WindowText, options_.ink);
  lineChart->setPalette(colours);
  layout->addWidget(lineChart);
  if (!options_.compact) {
    auto* values = new ModuleCreatorDisclosure(tr("Chart values"), font(11), options_.ink, column);
    values->setObjectName(QStringLiteral("chartValues"));
    for (const auto& point : component.points) {
      auto* row = new QWidget(values->content());
      auto* rowLayout = new QHBoxLayout(row);
      rowLayout->setContentsMargins(0, 0, 0, 0);
      rowLayout->addWidget(plainTextLabel(point.label, font(11), options_.ink, row), 1);
      auto* value = elidedPlainTextLabel(localizedRecipeNumber(point.value), font(11), options_.ink, row);
      rowLayout->addWidget(value);
      values->contentLayout()->addWidget(row);
    }
    layout->addWidget(values);
  }
  return column;
}

QWidget* ModuleRecipeView::countdown(const ModuleRecipe::Component& component) {
  auto* row = new QWidget(this);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  if (const auto text = countdownText(component.date, today_)) {
    auto* days = elidedPlainTextLabel(*text, font(14), options_.ink, row);
    days->setObjectName(QStringLiteral("countdownDays"));
    layout->addWidget(days);
  }
  auto* refresh = recipeSymbolButton(QStringLiteral("arrow.clockwise"), tr("Refresh date"), options_.ink, row);
  refresh->setObjectName(QStringLiteral("countdownRefresh"));
  // On the same day setToday returns at once; on a new day it rebuilds the whole view, including
  // this row.
  connect(refresh, &QAbstractButton::clicked, this, [this] { setToday(QDate::currentDate()); });
  layout->addWidget(refresh);
  layout->addStretch(1);
  return row;
}

}  // namespace Orvanta
