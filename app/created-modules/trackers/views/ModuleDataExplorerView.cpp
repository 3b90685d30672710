/*
 * Shows one record out of a set, with its readings, a graphic of one reading and a comparison of
 * the matches. The constructor makes the rows that last (state line, search field, tracker
 * controls) and an empty body; rebuild empties that body and fills it from sourceRecords, narrowed
 * by matchingRecords and brought down to one record by selectedIndex. A changed query, a pick, a
 * runtime signal, a locale change and a new appearance lead to rebuild. What must survive it is
 * therefore kept outside the body: query_, comparing_, and the pick, which sits in the runtime or,
 * without one, in localSelection_.
 */
#include "app/created-modules/trackers/views/ModuleDataExplorerView.h"
#include "app/kit/controls/AccessibleValue.h"
#include "app/kit/controls/DesktopPaintedControls.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/controls/ScrollPanelSliders.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTextBoundaryFinder>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "app/created-modules/creator/views/ModuleCreatorDisclosure.h"
#include "app/created-modules/creator/views/ModuleCreatorViewTasks.h"
#include "app/created-modules/trackers/ModuleTrackerLive.h"
#include "app/created-modules/trackers/views/ModuleConnectionWidgets.h"
#include "app/created-modules/trackers/views/ModuleDataGraphic.h"
#include "app/created-modules/trackers/views/ModuleTrackerView.h"

namespace Orvanta {

namespace {

// Lowering follows the locale's own rules; the folding after it joins letters that lowering leaves
// apart, such as the Greek final sigma and the ordinary one. Query and label must both pass
// through here to be comparable.
QString localeFolded(const QLocale& locale, const QString& text) { return locale.toLower(text).toCaseFolded(); }

}  // namespace

ModuleDataExplorerView::ModuleDataExplorerView(ModuleDataExplorer definition,
                                               std::shared_ptr<ModuleTrackerLive> runtime,
                                               ModuleDataExplorerViewOptions options, QWidget* parent)
    : QWidget(parent),
      definition_(std::move(definition)),
      runtime_(std::move(runtime)),
      options_(std::move(options)) {
  setObjectName(QStringLiteral("moduleDataExplorerView"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  // A live view with a runtime gets no state line, so state_ stays null there and later code has
  // to test it.
  if (!options_.live || !runtime_) {
    state_ = plainTextLabel(options_.live ? tr("Live data preview · connect after installation")
                                          : tr("Sample data · offline"),
                            font(10), options_.ink, this);
    state_->setObjectName(QStringLiteral("dataState"));
    column->addWidget(state_);
  }
  if (!options_.compact) {
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("dataSearch"));
    search_->setPlaceholderText(tr("Search records"));
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
      const QString kept = limitedQuery(text);
      if (kept != text) {
        // setText sends textChanged again before it returns. That inner call finds the text within
        // the limit and does the update, so the outer one stops here. The recursion ends because
        // cutting an already cut text changes nothing.
        search_->setText(kept);
        return;
      }
      // Typing past the limit brings back the text already searched for, and the rows can stay as
      // they are.
      if (query_ == kept) return;
      query_ = kept;
      rebuild();
    });
    column->addWidget(search_);
  }
  body_ = new QWidget(this);
  bodyLayout_ = new QVBoxLayout(body_);
  bodyLayout_->setContentsMargins(0, 0, 0, 0);
  bodyLayout_->setSpacing(8);
  column->addWidget(body_);
  if (runtime_) {
    tracker_ = new ModuleTrackerView(
        runtime_, {.tokens = options_.tokens, .showsValue = false, .ink = options_.ink, .fontScale = options_.fontScale},
        this);
    column->addWidget(tracker_);
    // Both signals are connected before the load below starts, so a change announced during the
    // load already reaches rebuild. With this view as the context object, the connections end when
    // the view goes, even if the runtime lives on.
    for (auto signal : {&ModuleTrackerLive::cacheChanged, &ModuleTrackerLive::selectedRecordChanged})
      connect(runtime_.get(), signal, this, &ModuleDataExplorerView::rebuild);
    // The cached records show at once, before any refresh is due.
    startCreatorOperation(runtime_->ensureLoaded());
  }
  styleFixedRows();
  // Has to come last: rebuild uses body_ and bodyLayout_ without testing them.
  rebuild();
}

void ModuleDataExplorerView::setAppearance(const QColor& ink, double fontScale) {
  // Unchanged values return early, since a rebuild would replace the picker and the comparison for
  // nothing.
  if (options_.ink == ink && options_.fontScale == fontScale) return;
  options_.ink = ink;
  options_.fontScale = fontScale;
  styleFixedRows();
  if (tracker_) tracker_->setAppearance(ink, fontScale);
  rebuild();
}

// Styles the rows that rebuild leaves alone. Rows in the body take ink and font when they are
// made, so they need no restyling. Either row may be absent: state_ in a live view with a runtime,
// search_ in a compact one.
void ModuleDataExplorerView::styleFixedRows() {
  if (state_) {
    state_->setFont(font(10));
    setLabelColor(state_, options_.ink);
  }
  if (!search_) return;
  search_->setFont(font(11));
  // The field's text, hint and ground in the module's ink, so that they
  // stand out on the card in either appearance.
  QPalette colours = search_->palette();
  colours.setColor(QPalette::Text, options_.ink);
  colours.setColor(QPalette::PlaceholderText, withAlpha(options_.ink, 0.45));
  colours.setColor(QPalette::Base, withAlpha(options_.ink, 0.08));
  search_->setPalette(colours);
}

QFont ModuleDataExplorerView::font(double points) const {
  // Qualified because font(double) in this class hides the inherited font().
  QFont scaled = QWidget::font();
  setLayoutPointSize(scaled, points * options_.fontScale);
  return scaled;
}

bool ModuleDataExplorerView::event(QEvent* event) {
  // Number formats and case folding both depend on the locale, so matches and readings are worked
  // out again. The event can arrive before the constructor has made the body, hence the test of
  // bodyLayout_.
  if (event->type() == QEvent::LocaleChange && bodyLayout_) rebuild();
  return QWidget::event(event);
}

QString ModuleDataExplorerView::limitedQuery(const QString& text) {
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
  qsizetype count = 0;
  while (graphemes.toNextBoundary() >= 0) {
    // Cuts at the end of the 80th grapheme, so an emoji or accented letter made of several code
    // units counts once and is not split. A text of exactly 80 comes back whole, as that boundary
    // is its end.
    if (++count == queryLimit) return text.left(graphemes.position());
  }
  return text;
}

QList<ModuleDataRecord> ModuleDataExplorerView::matchingRecords(const QList<ModuleDataRecord>& records,
                                                                const QString& query, const QLocale& locale) {
  // The cut comes before the trim, so leading spaces use up part of the limit. A query of spaces
  // alone ends up empty and matches all records.
  const QString wanted = limitedQuery(query).trimmed();
  if (wanted.isEmpty()) return records;
  const QString folded = localeFolded(locale, wanted);
  QList<ModuleDataRecord> matching;
  for (const auto& record : records) {
    if (localeFolded(locale, record.label).contains(folded)) matching.append(record);
  }
  return matching;
}

std::optional<qsizetype> ModuleDataExplorerView::selectedIndex(const QList<ModuleDataRecord>& matching,
                                                               const QString& wantedID) {
  if (matching.isEmpty()) return std::nullopt;
  const auto found = std::find_if(matching.cbegin(), matching.cend(), [&](const auto& r) { return r.id == wantedID; });
  // The fallback to the first match is not stored as the pick. When a search hides the picked
  // record, the first match stands in for it, and the pick returns once the search lets it through
  // again.
  return found == matching.cend() ? 0 : found - matching.cbegin();
}

qsizetype ModuleDataExplorerView::visualFieldIndex(const ModuleDataExplorer& definition) {
  const auto& fields = definition.fields;
  const auto found = std::find_if(fields.cbegin(), fields.cend(),
                                  [&](const auto& field) { return field.id == definition.visualField; });
  // Without fields this is 0 too, which is then no valid index; callers compare it with the field
  // count before using it.
  return found == fields.cend() ? 0 : found - fields.cbegin();
}

double ModuleDataExplorerView::fraction(double value, const ModuleDataExplorer::Field& field) {
  // On a range of 20 to 120, a value of 45 gives 25 / 100 = 0.25. If minimum and maximum are
  // equal, the division yields an infinity or NaN; NaN fails the test below and becomes 0, as
  // negative places do, while positive infinity is cut to 1.
  const double place = (value - field.minimum) / (field.maximum - field.minimum);
  return place >= 0 ? std::min(place, 1.0) : 0.0;
}

std::optional<double> ModuleDataExplorerView::reading(const ModuleDataRecord& record, qsizetype field) {
  // A record cached under an older definition may hold fewer values.
  if (field < 0 || field >= record.values.size()) return std::nullopt;
  return record.values[field];
}

QString ModuleDataExplorerView::number(double value, int digits, const QLocale& locale) {
  // What rounds to zero reads "0", never "-0".
  if (std::abs(value) < 0.5 * std::pow(10.0, -digits)) value = 0;
  QString text = locale.toString(value, 'f', digits);
  const QString point = locale.decimalPoint();
  // Trailing zeros go only when there is a decimal point, or 100 would shrink to 1. With two
  // digits in an English locale, 12.50 becomes 12.5, and 3.00 loses its zeros and then the bare
  // point to read 3. Zero and point come from the locale, as its digits may not be ASCII.
  if (digits > 0 && text.contains(point)) {
    const QString zero = locale.zeroDigit();
    while (text.endsWith(zero)) text.chop(zero.size());
    if (text.endsWith(point)) text.chop(point.size());
  }
  return text;
}

QList<ModuleDataRecord> ModuleDataExplorerView::sourceRecords() const {
  // The live option decides, not the presence of a runtime: a view that is not live shows the
  // definition's records even with a runtime. A live one without a result yet gets an empty list.
  if (!options_.live) return definition_.records;
  if (!runtime_ || !runtime_->state().result || !runtime_->state().result->records) return {};
  return *runtime_->state().result->records;
}

void ModuleDataExplorerView::rebuild() {
  // Read before the column is cleared, because the focused picker is about to be replaced and
  // keyboard users would lose their place.
  const bool pickerFocused = body_->findChild<QComboBox*>() && body_->findChild<QComboBox*>()->hasFocus();
  clearModuleColumn(bodyLayout_);
  const auto records = sourceRecords();
  const auto matching = matchingRecords(records, query_, locale());
  const auto selected = selectedIndex(matching, runtime_ ? runtime_->selectedRecordID() : localSelection_);
  if (selected) {
    addRecord(matching[*selected], matching);
    // addRecord has just made a picker, so this finds one. It is the new one: clearModuleColumn
    // has already taken the old picker out of body_, though its deletion is still pending.
    if (pickerFocused) body_->findChild<QComboBox*>()->setFocus();
  } else {
    auto* empty = plainTextLabel(records.isEmpty() ? tr("No records available") : tr("No matching records"), font(11),
                                 options_.ink, body_);
    empty->setObjectName(QStringLiteral("dataEmpty"));
    bodyLayout_->addWidget(empty);
  }
  if (runtime_) {
    const auto& state = runtime_->state();
    if (state.result && (state.failure || state.paused)) {
      auto* stale = plainTextLabel(tr("Last known data · updates paused or delayed"), font(10), options_.ink, body_);
      stale->setObjectName(QStringLiteral("dataStale"));
      bodyLayout_->addWidget(stale);
    }
  }
}

// Called from the picker's own signal, while the rebuild it causes removes that picker. This works
// because clearModuleColumn defers the deletion until the signal has returned.
void ModuleDataExplorerView::pick(const QString& id) {
  if (runtime_) {
    runtime_->setSelectedRecordID(id);  // the runtime's signal rebuilds
    return;
  }
  localSelection_ = id;
  rebuild();
}

void ModuleDataExplorerView::addRecord(const ModuleDataRecord& record, const QList<ModuleDataRecord>& matching) {
  const QLocale here = locale();
  auto* pickerRow = new QWidget(body_);
  auto* pickerLayout = new QHBoxLayout(pickerRow);
  pickerLayout->setContentsMargins(0, 0, 0, 0);
  pickerLayout->addWidget(plainTextLabel(tr("Select record"), font(11), options_.ink, pickerRow));
  auto* picker = new QComboBox(pickerRow);
  keepWheelForScrolling(picker);
  picker->setObjectName(QStringLiteral("dataPicker"));
  picker->setAccessibleName(tr("Select record"));
  picker->setFont(font(11));
  for (const auto& match : matching) picker->addItem(match.label, match.id);
  // Selecting in code does not send activated, which reports user choices, so filling the picker
  // does not call pick and start another rebuild.
  picker->setCurrentIndex(picker->findData(record.id));
  connect(picker, &QComboBox::activated, this, [this, picker](int index) { pick(picker->itemData(index).toString()); });
  pickerLayout->addWidget(picker, 1);
  bodyLayout_->addWidget(pickerRow);

  for (qsizetype i = 0; i < definition_.fields.size(); ++i) {
    const auto& field = definition_.fields[i];
    auto* row = new QWidget(body_);
    row->setObjectName(QStringLiteral("field.") + field.id);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(plainTextLabel(field.label, font(11), options_.ink, row));
    line->addStretch(1);
    // Values carry no field id; they belong to fields by position, so the order of the
    // definition's fields matters.
    const auto value = reading(record, i);
    auto* shown = plainTextLabel(value ? number(*value, 2, here) + u' ' + field.unit : tr("Not reported"), font(11),
                                 options_.ink, row);
    shown->setObjectName(QStringLiteral("fieldValue"));
    shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(shown);
    bodyLayout_->addWidget(row);
  }

  auto* time = plainTextLabel(record.updatedAt.isEmpty() ? tr("Source report time unavailable")
                                                         : tr("Source reported: ") + record.updatedAt,
                              font(10), options_.ink, body_);
  time->setObjectName(QStringLiteral("dataSourceTime"));
  bodyLayout_->addWidget(time);

  const qsizetype visual = visualFieldIndex(definition_);
  // Fails when the definition has no fields. A record without this reading gets no graphic at all,
  // rather than one drawn at zero.
  if (visual < definition_.fields.size()) {
    const auto& field = definition_.fields[visual];
    if (const auto value = reading(record, visual)) {
      auto* graphic = new ModuleDataGraphic(definition_.visual, fraction(*value, field), options_.ink, body_);
      graphic->setFixedHeight(options_.compact ? 50 : 100);
      graphic->setAccessibleName(field.label);
      markGivesAccessibleValue(*graphic);
      setAccessibleValue(*graphic, number(*value, 3, here) + u' ' + field.unit);
      bodyLayout_->addWidget(graphic);
    }
  }
  if (!options_.compact) addComparison(matching);
}

void ModuleDataExplorerView::addComparison(const QList<ModuleDataRecord>& matching) {
  const QLocale here = locale();
  auto* group = new ModuleCreatorDisclosure(tr("Compare records"), font(11), options_.ink, body_);
  group->setObjectName(QStringLiteral("dataCompare"));
  // The group is made anew on each rebuild, so its open state is carried over in comparing_.
  group->setExpanded(comparing_);
  connect(group->header(), &QToolButton::clicked, this, [this, group] { comparing_ = group->isExpanded(); });
  auto* content = group->content();
  auto* rows = group->contentLayout();
  const qsizetype visual = visualFieldIndex(definition_);
  // Null when the definition has no fields; the header is then empty and each row reads as not
  // reported.
  const auto* field = visual < definition_.fields.size() ? &definition_.fields[visual] : nullptr;
  auto* header = plainTextLabel(field ? field->label + QStringLiteral(" · ") + field->unit : QString(), font(10),
                                options_.ink, content);
  header->setObjectName(QStringLiteral("compareHeader"));
  rows->addWidget(header);
  for (qsizetype i = 0; i < std::min(matching.size(), compareLimit); ++i) {
    const auto& record = matching[i];
    auto* row = new QWidget(content);
    row->setObjectName(QStringLiteral("compareRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(row);
    // Labels are data, so any markup in them appears as typed.
    label->setTextFormat(Qt::PlainText);
    label->setText(record.label);
    label->setFont(font(10));
    label->setWordWrap(false);
    // One line that takes the width left and is cut at its end.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, options_.ink);
    label->setPalette(colours);
    line->addWidget(label, 1);
    const auto value = field ? reading(record, visual) : std::nullopt;
    if (value) {
      // A flat bar in the module's ink, so that it follows the appearance
      // as the rows beside it do; the filled share in the accent colour.
      auto* bar = new DesktopMeterBar(row);
      bar->setObjectName(QStringLiteral("compareBar"));
      bar->setRange(0, 1000);
      // The bar takes whole numbers, so the share is scaled to thousandths: 0.25 becomes 250.
      // field is not null here, since value is set only when there is a field.
      bar->setValue(static_cast<int>(std::lround(fraction(*value, *field) * 1000)));
      bar->setColours(withAlpha(options_.ink, 0.15), palette().color(QPalette::Highlight), 3);
      bar->setFixedSize(80, 6);
      line->addWidget(bar, 0, Qt::AlignVCenter);
      // The local variable hides the member function of the same name, even in its own
      // initialiser, hence the qualified call.
      auto* number = plainTextLabel(ModuleDataExplorerView::number(*value, 1, here), font(10), options_.ink, row);
      number->setObjectName(QStringLiteral("compareValue"));
      line->addWidget(number, 0, Qt::AlignVCenter);
    } else {
      auto* missing = plainTextLabel(tr("Not reported"), font(10), options_.ink, row);
      missing->setObjectName(QStringLiteral("compareValue"));
      line->addWidget(missing, 0, Qt::AlignVCenter);
    }
    rows->addWidget(row);
  }
  // With 40 matches there are 32 rows and this note. The text spells the number out, so it has to
  // change together with compareLimit.
  if (matching.size() > compareLimit) {
    auto* note = plainTextLabel(tr("Showing the first 32 matches. Search to narrow the comparison."), font(10),
                                options_.ink, content);
    note->setObjectName(QStringLiteral("compareNote"));
    rows->addWidget(note);
  }
  bodyLayout_->addWidget(group);
}

}  // namespace Orvanta
