/*
 * Shows the field and result rows of a directory search without running the search itself. Typing
 * goes out through queryEdited, and text can be pushed back in with setQuery(). The catcher's
 * signals lead to refresh(), which throws away the rows and builds them anew from the catcher's
 * state and the field's text. An ADD runs as a coroutine that may outlast the panel, so it holds
 * guarded pointers and emits added() only when the catcher reports no error.
 */
#include "app/info/podcasts/views/PodcastSearchPanel.h"

#include <algorithm>

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QVBoxLayout>

#include "app/info/podcasts/PodcastCatcherModel.h"
#include "app/info/podcasts/views/PodcastViewStyle.h"
#include "app/kit/controls/AccessibilityHidden.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/text/LineLimitedText.h"
#include "app/kit/text/ModuleText.h"

namespace Orvanta {

namespace {

// Takes its arguments by value: the coroutine's frame needs its own copies once the click handler
// has returned and a refresh has deleted the row.
QCoro::Task<void> addResult(QPointer<PodcastSearchPanel> panel, QPointer<PodcastCatcherModel> catcher,
                            PodcastSearchResult result) {
  co_await catcher->addSearchResult(std::move(result));
  // Either object may be destroyed during the wait, which leaves its QPointer null. After a failed
  // add nothing is emitted; refresh() shows the catcher's error instead.
  if (!panel || !catcher) co_return;
  if (!catcher->errorMessage()) emit panel->added();
}

}  // namespace

PodcastSearchPanel::PodcastSearchPanel(PodcastCatcherModel& catcher, const DesktopDashboardPalette& palette,
                                       double fontScale, QWidget* parent)
    : QWidget(parent), catcher_(&catcher), palette_(palette), fontScale_(fontScale) {
  setObjectName(QStringLiteral("podcastSearchPanel"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);
  auto* heading = plainTextLabel(tr("FIND A PODCAST"), moduleTextFont(10, QFont::Bold, fontScale_, 0.9),
                               withAlpha(palette_.ink, 0.58), this);
  layout->addWidget(heading);

  auto* fieldRow = new QFrame(this);
  fieldRow->setObjectName(QStringLiteral("podcastSearchFieldRow"));
  fieldRow->setFixedHeight(24);
  // The selector by object name keeps this ground off the child widgets, which a bare rule would
  // style too.
  fieldRow->setStyleSheet(QStringLiteral("#podcastSearchFieldRow { background: %1; border-radius: 7px; }")
                              .arg(withAlpha(palette_.ink, 0.055).name(QColor::HexArgb)));
  auto* row = new QHBoxLayout(fieldRow);
  row->setContentsMargins(7, 0, 7, 0);
  row->setSpacing(6);
  // The magnifier only marks the field, which is read out by its placeholder.
  auto* magnifier = podcastSymbol(QStringLiteral("magnifyingglass"), {.fixed = withAlpha(palette_.ink, 0.42)},
                                  static_cast<int>(9 * fontScale_) + 2, fieldRow);
  hideNewWidgetFromAccessibility(*magnifier);
  row->addWidget(magnifier);
  field_ = new QLineEdit(fieldRow);
  field_->setObjectName(QStringLiteral("podcastSearchField"));
  field_->setPlaceholderText(tr("Search podcasts"));
  field_->setAccessibleName(field_->placeholderText());
  field_->setFrame(false);
  field_->setFont(moduleTextFont(10, QFont::Normal, fontScale_));
  field_->setStyleSheet(QStringLiteral("background: transparent;"));
  // The typed text in the popover's ink (0.72), its placeholder quieter: Qt's own
  // are black and grey, lost on the dark scheme's ground.
  {
    QPalette colours = field_->palette();
    colours.setColor(QPalette::Text, withAlpha(palette_.ink, 0.72));
    colours.setColor(QPalette::PlaceholderText, withAlpha(palette_.ink, 0.35));
    field_->setPalette(colours);
  }
  row->addWidget(field_, 1);
  // The spinner and the clear button share the end of the field; refresh() shows at most one of
  // them.
  spinner_ = podcastSpinner(fieldRow);
  row->addWidget(spinner_);
  clear_ = new HoverButton(QString(), fieldRow);
  clear_->setObjectName(QStringLiteral("podcastClearSearch"));
  clear_->setLeadingSymbol(QStringLiteral("xmark.circle.fill"));
  clear_->setHoverColor(QColor(Qt::red));
  clear_->setAccessibleName(tr("Clear search"));
  clear_->setLightInk(palette_.isForDarkWallpaper);
  row->addWidget(clear_);
  layout->addWidget(fieldRow);

  results_ = new QWidget(this);
  resultRows_ = new QVBoxLayout(results_);
  resultRows_->setContentsMargins(0, 0, 0, 0);
  resultRows_->setSpacing(2);
  layout->addWidget(results_);
  layout->addStretch(1);

  // textEdited fires for the user's typing but not for setText(), so a query pushed in by
  // setQuery() is not echoed back out.
  connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) {
    emit queryEdited(text);
    refresh();
  });
  connect(clear_, &QAbstractButton::clicked, this, [this] {
    // clear() changes the text without firing textEdited, so the empty query has to be emitted by
    // hand.
    field_->clear();
    emit queryEdited(QString());
    if (catcher_) catcher_->clearSearch();
    refresh();
  });
  // One loop can connect all four because the signals have the same signature; a signal with an
  // argument would not fit in this list.
  for (auto signal : {&PodcastCatcherModel::searchResultsChanged, &PodcastCatcherModel::isSearchingChanged,
                      &PodcastCatcherModel::errorMessageChanged, &PodcastCatcherModel::isLoadingFeedChanged}) {
    connect(&catcher, signal, this, &PodcastSearchPanel::refresh);
  }
  refresh();
}

void PodcastSearchPanel::setQuery(const QString& query) {
  // setText() moves the cursor to the end and drops the undo history, so a text that already
  // matches is left alone.
  if (field_->text() != query) field_->setText(query);
  refresh();
}

QString PodcastSearchPanel::query() const { return field_->text(); }

void PodcastSearchPanel::refresh() {
  if (!catcher_) return;
  const QString query = field_->text();
  spinner_->setVisible(catcher_->isSearching());
  // Tests the untrimmed text, so a field holding only spaces can still be cleared although it
  // counts as empty below.
  clear_->setVisible(!catcher_->isSearching() && !query.isEmpty());
  // takeAt() hands over the layout item but not its widget. Deleting the item alone would leave
  // the old row visible as a child of results_.
  while (QLayoutItem* item = resultRows_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const auto message = [this](const QString& text, const QString& name) {
    auto* label = plainTextLabel(text, moduleTextFont(9, QFont::Medium, fontScale_), withAlpha(palette_.ink, 0.42), results_);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumHeight(72);
    resultRows_->addWidget(label);
  };
  // The error comes first and ends the rebuild, so it shows even with an empty query and hides
  // older results.
  if (const auto error = catcher_->errorMessage()) {
    const QFont font = moduleTextFont(9, QFont::Medium, fontScale_);
    const QColor ink = withAlpha(palette_.ink, 0.58);
    // Its first three lines, the last ending in "…" where it goes on.
    auto* label = new FirstLinesLabel;
    styledPlainTextLabel(label, *error, font, ink);
    label->setObjectName(QStringLiteral("podcastSearchError"));
    label->setLineLimit(3);
    label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    const int side = QFontMetrics(font).height();
    // The label was made without a parent; the line adopts it, so the next rebuild deletes both
    // together. The symbol's side is one text line high.
    auto* line = podcastSymbolLine(QStringLiteral("exclamationmark.triangle"), {.fixed = ink}, side, label, results_);
    line->setMinimumHeight(72);
    resultRows_->addWidget(line);
    return;
  }
  if (query.trimmed().isEmpty()) {
    message(tr("Search Apple’s podcast directory"), QStringLiteral("podcastSearchPrompt"));
    return;
  }
  const auto& results = catcher_->searchResults();
  // The catcher may hold more hits than are shown: with 10 results, rows are built for indexes 0,
  // 1 and 2.
  for (std::size_t index = 0; index < results.size() && index < static_cast<std::size_t>(shownResults); ++index) {
    const PodcastSearchResult& result = results[index];
    auto* row = new QWidget(results_);
    row->setObjectName(QStringLiteral("podcastSearchResult"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    const QColor rowColour = withAlpha(palette_.ink, 0.7);
    // One line each, ending in "…" before the ADD button.
    auto* title = elidedPlainTextLabel(result.title, moduleTextFont(9, QFont::DemiBold, fontScale_), rowColour, row);
    title->setObjectName(QStringLiteral("podcastSearchResultTitle"));
    texts->addWidget(title);
    // The author's alpha is 0.55 of the title's 0.7, which is 0.385.
    auto* author = elidedPlainTextLabel(result.author, moduleTextFont(7, QFont::Normal, fontScale_),
                                        withAlpha(rowColour, 0.7 * 0.55), row);
    author->setObjectName(QStringLiteral("podcastSearchResultAuthor"));
    texts->addWidget(author);
    line->addLayout(texts, 1);
    auto* add = new HoverButton(tr("ADD"), row);
    add->setObjectName(QStringLiteral("podcastAddResult"));
    add->setFont(moduleTextFont(7, QFont::Bold, fontScale_, 0.35));
    add->setContentPadding(6, 3);
    add->setGround(withAlpha(palette_.ink, 0.08));
    add->setLightInk(palette_.isForDarkWallpaper);
    // No second ADD can be clicked while a feed loads; isLoadingFeedChanged rebuilds the rows and
    // so enables the buttons again.
    add->setEnabled(!catcher_->isLoadingFeed());
    // Captures a copy of the result, because the reference points into the catcher's list, which a
    // new search may replace.
    connect(add, &QAbstractButton::clicked, this, [this, result] {
      [[maybe_unused]] auto adding = addResult(this, catcher_, result);
    });
    line->addWidget(add);
    // 25 high; a larger text size's two lines take what they need.
    row->setFixedHeight(std::max(25, texts->sizeHint().height()));
    resultRows_->addWidget(row);
  }
  // During a search without results the area stays empty and only the spinner tells that something
  // is going on.
  if (results.empty() && !catcher_->isSearching()) message(tr("No podcasts found"), QStringLiteral("podcastSearchEmpty"));
}

}  // namespace Orvanta
