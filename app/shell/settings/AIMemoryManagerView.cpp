/*
 * Shows what the assistant has remembered, as long-term facts and medium-term episodes, and lets
 * the user search, edit, pin and forget it. The session owns the data: buttons call it, and its
 * change signals bring the lists and the footer up to date. A list change discards the rows and
 * builds them anew, so whatever must outlast a row, such as the fact being edited, its draft and
 * the opened episodes, is kept in the dialog. Searching only changes which rows are visible. Each
 * showing of the dialog also starts a reload in the background.
 */
#include "app/kit/symbols/PaletteSymbols.h"
#include "app/shell/settings/AIMemoryManagerView.h"
#include "app/kit/controls/AccessibilityHidden.h"

#include <QAbstractTextDocumentLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTextDocument>
#include <QTimeZone>
#include <QToolButton>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cmath>

#include "app/assistant/chat/AIChatSessionModel.h"
#include "app/assistant/memory/AIMemoryEpisodes.h"
#include "app/assistant/memory/AIMemoryScreening.h"
#include "app/platform/text/GraphemeText.h"
#include "app/kit/dialogs/DestructiveMenuEntries.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/windows/RelativeTextSize.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/shell/settings/SettingsRows.h"
#include "app/system/ClockTexts.h"

namespace Orvanta {

namespace {

// The switch has no default, so compilers that check enumerations can point out a kind added
// without a symbol; a value outside the list gives an empty name.
QString kindSymbol(AIMemoryKind kind) {
  switch (kind) {
    case AIMemoryKind::profile: return QStringLiteral("person.crop.circle");
    case AIMemoryKind::preference: return QStringLiteral("slider.horizontal.3");
    case AIMemoryKind::project: return QStringLiteral("folder");
    case AIMemoryKind::decision: return QStringLiteral("checkmark.seal");
    case AIMemoryKind::commitment: return QStringLiteral("checklist");
  }
  return {};
}

// The template asks for year, short month and day. The day is the one in the system's time zone:
// 23:30 UTC on 1 March reads as 2 March where the clock is an hour ahead.
QString abbreviatedDate(const QDateTime& date) {
  return formatDateTemplate(date, QTimeZone::systemTimeZone(), QStringLiteral("yMMMd"));
}

QLabel* selectableText(const QString& text, QWidget* parent) {
  auto* label = plainLabel(text, parent);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

// Borderless: the symbol alone, as large as the text, with no panel under
// the pointer.
QToolButton* iconButton(const QString& symbol, const QString& help, QWidget* parent, SymbolInk ink = {}) {
  auto* button = new QToolButton(parent);
  button->setAutoRaise(true);
  drawWithoutPanel(*button);
  showTextSizedSymbol(*button, symbol, ink);
  button->setToolTip(help);
  // The button has no text, so the tooltip's words also name it for screen readers.
  button->setAccessibleName(help);
  return button;
}

// The fact's edit field: two lines high at first, growing with its text up
// to five, then scrolling.
class GrowingMemoryEditor final : public QPlainTextEdit {
 public:
  explicit GrowingMemoryEditor(QWidget* parent) : QPlainTextEdit(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A size change covers wrapping as well as typing, so the field also grows when the text needs
    // another line at the same length.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { fitLines(); });
    fitLines();
  }

 protected:
  void changeEvent(QEvent* event) override {
    QPlainTextEdit::changeEvent(event);
    // The height is computed from the line spacing, so a new font needs a new height even though
    // the text is unchanged.
    if (event->type() == QEvent::FontChange) fitLines();
  }

 private:
  void fitLines() {
    // The plain text layout measures the document in lines.
    const int lines = std::clamp(static_cast<int>(std::ceil(document()->size().height())), 2, 5);
    const QMargins margins = contentsMargins();
    // Line heights, the document's margin above and below, the frame's margins and two spare
    // pixels. Three lines of 16 with a document margin of 4 and frame margins of 1 give 48 + 8 + 2
    // + 2 = 60.
    const int height = lines * fontMetrics().lineSpacing() + 2 * static_cast<int>(document()->documentMargin()) +
                       margins.top() + margins.bottom() + 2;
    // An unchanged height is not set again, which spares a layout pass. The second test covers a
    // field that happens to have the right height but isn't fixed to it yet.
    if (height != this->height() || minimumHeight() != height) setFixedHeight(height);
  }
};

QLabel* sectionTitle(const QString& text, QWidget* parent) {
  auto* label = plainLabel(text, parent);
  // Only the weight: the size stays the sheet's, which follows the text size.
  QFont font;
  font.setWeight(QFont::DemiBold);
  label->setFont(font);
  return label;
}

// Awaits the facts, then the episodes; the sheet follows the session's signals.
QCoro::Task<void> reloadMemory(QPointer<AIChatSessionModel> session) {
  // The pointer is a guarded copy held by the coroutine. The session can be destroyed during any
  // of the waits, so it is tested again after each one before its next use.
  if (!session) co_return;
  // Pending work is waited for first, so that the lists fetched afterwards can include its result.
  auto pending = session->awaitPendingMemoryWork();
  co_await pending;
  if (!session) co_return;
  auto state = session->refreshMemoryState();
  co_await state;
  if (!session) co_return;
  auto episodes = session->refreshMemoryEpisodes();
  co_await episodes;
}

}  // namespace

// Keeps the order of the items. The query is trimmed, and an empty one keeps everything; " tea "
// finds "Green Tea".
QList<AIMemoryItem> filteredMemoryItems(const QList<AIMemoryItem>& items, const QString& searchText) {
  const QString query = searchText.trimmed();
  if (query.isEmpty()) return items;
  QList<AIMemoryItem> kept;
  for (const auto& item : items) {
    // The kind's displayed name counts as well, so searching for a kind lists its facts even when
    // their text doesn't mention it.
    if (item.value.contains(query, Qt::CaseInsensitive) || displayName(item.kind).contains(query, Qt::CaseInsensitive)) {
      kept.append(item);
    }
  }
  return kept;
}

QList<AIMemoryEpisode> filteredMemoryEpisodes(const QList<AIMemoryEpisode>& episodes, const QString& searchText) {
  if (searchText.isEmpty()) return episodes;
  QList<AIMemoryEpisode> kept;
  for (const auto& episode : episodes) {
    // The search reads the same text that an opened group shows, so what is found can also be seen
    // there.
    if (contextText(episode).contains(searchText, Qt::CaseInsensitive)) kept.append(episode);
  }
  return kept;
}

QString lastMemoryRequestText(const AIMemoryDiagnostics& diagnostics) {
  // Zero or a negative count gets the plain sentence, without a token figure.
  if (diagnostics.lastRetrievedCount < 1) return settingsText("No memories used by the last request");
  const QLocale locale;
  // Both numbers are filled in by one arg() call and written in the user's locale. In US English,
  // 3 memories and 1200 tokens give "Last request: 3 memories · ~1,200 tokens".
  return settingsText("Last request: %1 memories · ~%2 tokens")
      .arg(locale.toString(diagnostics.lastRetrievedCount), locale.toString(diagnostics.lastEstimatedTokens));
}

// Counted as the store counts a fact: in characters, not UTF-16 units.
bool canSaveMemoryDraft(const QString& draft) { return graphemeCount(draft.trimmed()) >= 3; }

// Builds the fixed parts once: header, the two body pages and footer. Rows are left to
// rebuildLists(), which needs the search field and the row layout, so it runs after they exist.
AIMemoryManagerView::AIMemoryManagerView(AIChatSessionModel& session, QWidget* parent)
    : QDialog(parent), session_(&session) {
  setObjectName(QStringLiteral("aiMemoryManager"));
  setWindowTitle(settingsText("AI Memory"));
  setFixedSize(620, 500);
  // The body text of the window it opens over, at its text size: the
  // sheet is a window of its own, which takes no font from its parent.
  setRelativeTextSize(*this, 1.0);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QWidget(this);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(16, 16, 16, 16);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(3);
  auto* title = plainLabel(settingsText("AI Memory"), header);
  // Text styles here (title, caption) go by the window's body text, as the
  // settings window's do, not by sizes of points.
  QFont titleFont = title->font();
  titleFont.setWeight(QFont::DemiBold);
  title->setFont(titleFont);
  setRelativeTextSize(*title, 1.35);
  titles->addWidget(title);
  titles->addWidget(captionLabel(
      settingsText("Recent messages stay in the chat. Review medium-term context and long-term facts here."), header));
  headerRow->addLayout(titles, 1);
  auto* done = new QPushButton(settingsText("Done"), header);
  done->setObjectName(QStringLiteral("doneButton"));
  done->setDefault(true);
  connect(done, &QPushButton::clicked, this, &QDialog::accept);
  headerRow->addWidget(done, 0, Qt::AlignTop);
  column->addWidget(header);
  column->addWidget(settingsDivider(this));

  // The order in which pages are added matters: rebuildLists() selects them by number, 0 for the
  // empty page and 1 for the list.
  body_ = new QStackedWidget(this);
  auto* empty = new QWidget(body_);
  empty->setObjectName(QStringLiteral("emptyMemories"));
  auto* emptyColumn = new QVBoxLayout(empty);
  emptyColumn->addStretch(1);
  auto* emptySymbol = new QLabel(empty);
  emptySymbol->setObjectName(QStringLiteral("emptyMemoriesSymbol"));
  emptySymbol->setProperty("symbolName", QStringLiteral("brain"));
  showPaletteSymbol(*emptySymbol, QStringLiteral("brain"), {QPalette::PlaceholderText}, 40);
  emptySymbol->setAlignment(Qt::AlignCenter);
  // The title below says what it shows.
  hideFromAccessibility(*emptySymbol);
  emptyColumn->addWidget(emptySymbol);
  auto* emptyTitle = sectionTitle(settingsText("No Saved Memories"), empty);
  emptyTitle->setAlignment(Qt::AlignCenter);
  emptyColumn->addWidget(emptyTitle);
  auto* emptyText =
      captionLabel(settingsText("Orvanta saves durable details only when local history and learning is enabled."), empty);
  emptyText->setAlignment(Qt::AlignCenter);
  emptyColumn->addWidget(emptyText);
  emptyColumn->addStretch(1);
  body_->addWidget(empty);

  auto* list = new QWidget(body_);
  auto* listColumn = new QVBoxLayout(list);
  listColumn->setContentsMargins(16, 10, 16, 0);
  search_ = new QLineEdit(list);
  search_->setObjectName(QStringLiteral("memorySearch"));
  search_->setPlaceholderText(settingsText("Search memories"));
  search_->setClearButtonEnabled(true);
  listColumn->addWidget(search_);
  auto* scroll = new QScrollArea(list);
  // The content follows the width of the scroll area, so that rows are laid out within it instead
  // of keeping a width of their own.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  listContent_ = new QWidget(scroll);
  listContent_->setObjectName(QStringLiteral("memoryList"));
  listRows_ = new QVBoxLayout(listContent_);
  listRows_->setContentsMargins(0, 6, 0, 6);
  scroll->setWidget(listContent_);
  listColumn->addWidget(scroll, 1);
  body_->addWidget(list);
  column->addWidget(body_, 1);
  column->addWidget(settingsDivider(this));

  auto* footer = new QWidget(this);
  footer->setObjectName(QStringLiteral("memoryFooter"));
  auto* footerRow = new QHBoxLayout(footer);
  footerRow->setContentsMargins(16, 10, 16, 10);
  footerRow->setSpacing(14);
  const auto footerLabel = [footer, footerRow](const char* name, const QString& symbol) {
    auto* item = symbolLabel({}, symbol, footer, QPalette::PlaceholderText);
    item->setObjectName(QString::fromLatin1(name));
    footerRow->addWidget(item);
    // The label inside is looked up by its object name, so this depends on symbolLabel() calling
    // it "text". The lambda returns this inner label because refreshFooter() sets the words on it
    // and leaves the symbol alone.
    auto* text = item->findChild<QLabel*>(QStringLiteral("text"));
    text->setWordWrap(false);
    // The caption style of the body text.
    setRelativeTextSize(*text, 0.85);
    return text;
  };
  activeCount_ = footerLabel("activeCount", QStringLiteral("brain"));
  pinnedCount_ = footerLabel("pinnedCount", QStringLiteral("pin"));
  databaseSize_ = footerLabel("databaseSize", QStringLiteral("internaldrive"));
  footerRow->addStretch(1);
  lastRequest_ = captionLabel({}, footer);
  lastRequest_->setObjectName(QStringLiteral("lastRequest"));
  lastRequest_->setWordWrap(false);
  footerRow->addWidget(lastRequest_);
  column->addWidget(footer);

  connect(search_, &QLineEdit::textChanged, this, &AIMemoryManagerView::applySearch);
  // Facts and episodes share one rebuild, since either list can decide between the empty page and
  // the list page.
  connect(&session, &AIChatSessionModel::memoryItemsChanged, this, &AIMemoryManagerView::rebuildLists);
  connect(&session, &AIChatSessionModel::memoryEpisodesChanged, this, &AIMemoryManagerView::rebuildLists);
  connect(&session, &AIChatSessionModel::memoryDiagnosticsChanged, this, &AIMemoryManagerView::refreshFooter);
  // The first fill uses what the session already holds, so the dialog has content before any
  // reload finishes.
  rebuildLists();
  refreshFooter();
}

void AIMemoryManagerView::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Each showing reloads; until then the session's last lists stand.
  if (!event->spontaneous()) {
    // The returned task is dropped on purpose: the QCoro coroutine has already started and runs on
    // without it. It uses the session and nothing of the dialog, so closing the dialog meanwhile
    // does no harm.
    [[maybe_unused]] auto reloading = reloadMemory(session_);
  }
}

void AIMemoryManagerView::refreshFooter() {
  if (!session_) return;
  const auto& diagnostics = session_->memoryDiagnostics();
  const QLocale locale;
  activeCount_->setText(settingsText("%1 memories").arg(locale.toString(diagnostics.activeCount)));
  pinnedCount_->setText(settingsText("%1 pinned").arg(locale.toString(diagnostics.pinnedCount)));
  // The SI format counts in thousands: 1,500,000 bytes read as 1.5 MB in English.
  databaseSize_->setText(locale.formattedDataSize(diagnostics.databaseBytes, 1, QLocale::DataSizeSIFormat));
  lastRequest_->setText(lastMemoryRequestText(diagnostics));
}

// Replaces every row with new ones from the session's current lists. It can run at any time, also
// during an edit, because factRow() restores the open editor from editingID_ and editDraft_.
void AIMemoryManagerView::rebuildLists() {
  if (!session_) return;
  const bool hasNothing = session_->memoryItems().isEmpty() && session_->memoryEpisodes().isEmpty();
  body_->setCurrentIndex(hasNothing ? 0 : 1);
  // The editor's owner goes away with the rows; its text lives in editDraft_.
  while (auto* item = listRows_->takeAt(0)) {
    if (auto* widget = item->widget()) {
      // This can be running inside a click on a button of the very row being removed, so the
      // widget is deleted later, from the event loop. Hiding it first keeps the old row from
      // showing beside the new ones until then.
      widget->hide();
      widget->deleteLater();
    }
    // takeAt() hands the layout item over to the caller. Spacers and stretches are items without a
    // widget, so the deletion stands outside the test.
    delete item;
  }
  // The row records are dropped with the rows, so that applySearch() doesn't go on switching
  // widgets that are about to be deleted.
  factRows_.clear();
  episodeRows_.clear();
  if (hasNothing) return;
  // Every fact and episode gets its row; the search only shows and hides them.
  listRows_->addWidget(sectionTitle(settingsText("Long-term facts"), listContent_));
  for (const auto& item : session_->memoryItems()) {
    auto* row = factRow(item, listContent_);
    factRows_.append({item.id, row});
    listRows_->addWidget(row);
  }
  listRows_->addSpacing(10);
  listRows_->addWidget(sectionTitle(settingsText("Medium-term context"), listContent_));
  listRows_->addWidget(captionLabel(
      settingsText("Older context expires after 90 days. Durable facts are kept separately."), listContent_));
  for (const auto& episode : session_->memoryEpisodes()) {
    auto* group = episodeGroup(episode, listContent_);
    episodeRows_.append({episode.id, group});
    listRows_->addWidget(group);
  }
  // The stretch takes the spare height, so a few rows stay at the top and aren't spread over the
  // page.
  listRows_->addStretch(1);
  // New rows know nothing of the search, so the text still in the field has to be applied to them.
  applySearch();
}

// Shows the rows whose ids pass the filters and hides the others. As nothing is rebuilt, typing a
// search leaves an open editor and opened episodes as they are.
void AIMemoryManagerView::applySearch() {
  if (!session_) return;
  std::set<QUuid> facts;
  for (const auto& item : filteredMemoryItems(session_->memoryItems(), search_->text())) facts.insert(item.id);
  std::set<QUuid> episodes;
  for (const auto& episode : filteredMemoryEpisodes(session_->memoryEpisodes(), search_->text())) {
    episodes.insert(episode.id);
  }
  for (const auto& [id, row] : factRows_) {
    // Rows are matched by id, not by position. A row whose widget is gone is skipped.
    if (row) row->setVisible(facts.contains(id));
  }
  for (const auto& [id, group] : episodeRows_) {
    if (group) group->setVisible(episodes.contains(id));
  }
}

// Builds a fact's row in one of two forms: the value with its date and the edit, pin and forget
// buttons, or the editor with Cancel and Save. The form is chosen once, here, so a switch between
// them takes a rebuild.
QWidget* AIMemoryManagerView::factRow(const AIMemoryItem& item, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("memoryRow"));
  row->setProperty("memoryID", item.id.toString(QUuid::WithoutBraces));
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 4, 0, 4);
  line->setSpacing(10);
  auto* symbol = new QLabel(row);
  symbol->setObjectName(QStringLiteral("memoryKindSymbol"));
  showTextSizedSymbol(*symbol, kindSymbol(item.kind), {QPalette::PlaceholderText});
  // An 18-point frame, wider where the text size makes the symbol so.
  symbol->setMinimumWidth(18);
  symbol->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  symbol->setAlignment(Qt::AlignCenter);
  line->addWidget(symbol, 0, Qt::AlignTop);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  auto* kindLine = new QHBoxLayout;
  kindLine->setSpacing(6);
  auto* kind = captionLabel(displayName(item.kind).toUpper(), row);
  QFont kindFont = kind->font();
  kindFont.setWeight(QFont::DemiBold);
  kind->setFont(kindFont);
  // The caption-2 style, a step below the caption it starts from.
  setRelativeTextSize(*kind, 0.9);
  kind->setWordWrap(false);
  kindLine->addWidget(kind);
  if (item.isPinned) {
    auto* pin = new QLabel(row);
    pin->setObjectName(QStringLiteral("pinnedMark"));
    // As large as the caption-2 label beside it.
    styleAsSecondCaption(*pin);
    showTextSizedSymbol(*pin, QStringLiteral("pin.fill"), {.fixed = systemOrange()});
    kindLine->addWidget(pin);
  }
  kindLine->addStretch(1);
  texts->addLayout(kindLine);

  // While nothing is being edited editingID_ is empty and equals no id. It holds one id, so a
  // single fact can be in edit at a time.
  const bool editing = editingID_ == item.id;
  if (editing) {
    auto* editor = new GrowingMemoryEditor(row);
    editor->setObjectName(QStringLiteral("memoryEditor"));
    editor->setPlaceholderText(settingsText("Memory"));
    // The text comes from the draft and not from the fact, so a rebuild in mid-edit keeps what was
    // typed. It is set before textChanged is connected, so filling the field doesn't run that
    // handler.
    editor->setPlainText(editDraft_);
    texts->addWidget(editor);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(settingsText("Cancel"), row);
    cancel->setObjectName(QStringLiteral("cancelEdit"));
    auto* save = new QPushButton(settingsText("Save"), row);
    save->setObjectName(QStringLiteral("saveEdit"));
    // Save has to start in the right state, since the handler below runs only on a change. The
    // draft "ab " counts as two characters and leaves it disabled; "tea" enables it.
    save->setEnabled(canSaveMemoryDraft(editDraft_));
    setSmallControlSize(*cancel);
    setSmallControlSize(*save);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    buttons->addStretch(1);
    texts->addLayout(buttons);
    connect(editor, &QPlainTextEdit::textChanged, this, [this, editor, save] {
      // Each change is copied out at once, because a session signal can remove this editor at any
      // moment.
      editDraft_ = editor->toPlainText();
      save->setEnabled(canSaveMemoryDraft(editDraft_));
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
      endEditing();
      rebuildLists();
    });
    // The id is copied because item is a reference to an entry of the session's list, which can
    // have been replaced by the time of the click.
    const QUuid id = item.id;
    connect(save, &QPushButton::clicked, this, [this, id] {
      // The draft must be passed on before endEditing() clears it. It goes as typed: the trimming
      // in canSaveMemoryDraft() is for the count alone.
      if (session_) session_->updateMemory(id, editDraft_);
      endEditing();
      // Ending the edit changes only the stored state, so the row keeps its editor until this
      // rebuild.
      rebuildLists();
    });
    // The row isn't in the list's layout yet, so the focus is asked for from the event loop, after
    // the rebuild is done. Queued on the editor, the request lapses if the editor is deleted
    // first.
    QMetaObject::invokeMethod(editor, qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
  } else {
    auto* value = selectableText(item.value, row);
    value->setObjectName(QStringLiteral("memoryValue"));
    texts->addWidget(value);
    auto* updated = captionLabel(settingsText("Updated %1").arg(abbreviatedDate(item.updatedAt)), row);
    // The caption-2 style, a step below the caption it starts from.
    setRelativeTextSize(*updated, 0.9);
    texts->addWidget(updated);
  }
  line->addLayout(texts, 1);
  line->addSpacing(8);

  if (!editing) {
    auto* edit = iconButton(QStringLiteral("pencil"), settingsText("Edit memory"), row);
    edit->setObjectName(QStringLiteral("editMemory"));
    // The handler needs the id and the value, and keeps its own copy so that it doesn't depend on
    // the session's list.
    const AIMemoryItem copy = item;
    connect(edit, &QToolButton::clicked, this, [this, copy] {
      beginEditing(copy);
      rebuildLists();
    });
    auto* pin = iconButton(item.isPinned ? QStringLiteral("pin.slash") : QStringLiteral("pin"),
                           item.isPinned ? settingsText("Unpin memory") : settingsText("Pin memory"), row);
    pin->setObjectName(QStringLiteral("pinMemory"));
    connect(pin, &QToolButton::clicked, this, [this, pinned = item.isPinned, id = item.id] {
      // The new state is the opposite of the one this row was built with. There is no rebuild
      // here: the row changes when the session reports new items.
      if (session_) session_->setMemoryPinned(!pinned, id);
    });
    auto* forget = iconButton(QStringLiteral("trash"), settingsText("Forget memory"), row, {QPalette::ButtonText});
    forget->setObjectName(QStringLiteral("forgetMemory"));
    markDestructive(*forget);
    connect(forget, &QToolButton::clicked, this, [this, id = item.id] {
      // As with pinning, the row stays until the session reports the change.
      if (session_) session_->deleteMemory(id);
    });
    for (auto* button : {edit, pin, forget}) line->addWidget(button, 0, Qt::AlignTop);
  }
  return row;
}

// Makes a collapsible group titled by the episode. Its opened state is kept by id in
// openEpisodes_, outside the widget, because a rebuild replaces the widget.
QWidget* AIMemoryManagerView::episodeGroup(const AIMemoryEpisode& episode, QWidget* parent) {
  const QUuid id = episode.id;
  auto* group = new SettingsDisclosure(
      episode.title, QString(),
      [this, episode](QWidget* owner) {
        QVBoxLayout* rows = nullptr;
        auto* body = rowsColumn(owner, rows);
        rows->addWidget(selectableText(contextText(episode), body));
        rows->addWidget(captionLabel(abbreviatedDate(episode.createdAt), body));
        auto* forget = new QPushButton(settingsText("Forget context"), body);
        forget->setObjectName(QStringLiteral("forgetEpisode"));
        markDestructive(*forget);
        connect(forget, &QPushButton::clicked, this, [this, id = episode.id] {
          // The id is forgotten before the session is called, so the set keeps no entry for a
          // deleted episode, and a rebuild started by the deletion already sees it gone.
          openEpisodes_.erase(id);
          if (session_) session_->deleteMemoryEpisode(id);
        });
        rows->addWidget(forget, 0, Qt::AlignLeft);
        return body;
      },
      parent);
  group->setObjectName(QStringLiteral("episodeGroup"));
  // Brings back the state the group had before a rebuild; an id not in the set starts closed.
  group->setExpanded(openEpisodes_.contains(id));
  // Records the user's choice first and then applies it to the group, so that the widget and
  // openEpisodes_ agree.
  group->toggled = [this, group, id](bool open) {
    if (open) {
      openEpisodes_.insert(id);
    } else {
      openEpisodes_.erase(id);
    }
    group->setExpanded(open);
  };
  return group;
}

// Changes state only; the caller has to rebuild the lists for the editor to appear. Starting on
// another fact replaces an unsaved draft, as there is one draft for the whole dialog.
void AIMemoryManagerView::beginEditing(const AIMemoryItem& item) {
  editingID_ = item.id;
  editDraft_ = item.value;
}

// Clears the id and the draft together, so no later edit can start with text left from this one.
// Cancel and Save both end here, and both rebuild afterwards.
void AIMemoryManagerView::endEditing() {
  editingID_.reset();
  editDraft_.clear();
}

}  // namespace Orvanta
