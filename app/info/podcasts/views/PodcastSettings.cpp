/*
 * Builds the podcast settings page from two independent ways to follow a show. In the search view,
 * a text change cancels the running search and restarts a timer, the timer starts the next search,
 * and the catcher's signals rebuild the result list. In the address row, typing is stored in the
 * draft, a submit starts a coroutine, and its outcome goes into the draft, from which the widgets
 * are updated. Both parts share one catcher, so a feed loading for one disables the add buttons of
 * the other.
 */
#include "app/info/podcasts/views/PodcastSettings.h"

#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <stop_token>

#include "app/info/podcasts/PodcastCatcherModel.h"
#include "app/info/podcasts/views/PodcastArtworkThumbnail.h"
#include "app/info/podcasts/views/PodcastViewStyle.h"
#include "app/platform/text/GraphemeText.h"
#include "app/kit/controls/RoundedGround.h"
#include "app/kit/controls/DesktopPaintedControls.h"
#include "app/kit/text/ModuleText.h"
#include "app/kit/symbols/PaletteSymbols.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/windows/RelativeTextSize.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

// Counted from the last change of the text, not from the first.
constexpr int settingsSearchDebounceMs = 350;
constexpr int settingsShownResults = 8;

constexpr double captionScale = 0.85;

// The settings window's caption: a step of the window's text styles, not a
// size of the desktop's, in the secondary colour.
QLabel* settingsCaption(const QString& text, QWidget* parent, bool oneLine = false) {
  auto* label = oneLine ? new ElidedLineLabel(parent) : new QLabel(parent);
  // Authors and error messages come from outside; as plain text, any markup in them is shown
  // literally and not rendered.
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setWordWrap(!oneLine);
  setRelativeTextSize(*label, captionScale);
  // A palette role rather than a fixed colour, so the caption follows a change of the window's
  // palette.
  label->setForegroundRole(QPalette::PlaceholderText);
  return label;
}

// A caption led by a symbol in the caption's colour and size.
QWidget* symbolCaption(const QString& systemName, QLabel* caption, QWidget* parent) {
  return podcastTextSizedSymbolLine(systemName, {QPalette::PlaceholderText}, captionScale, caption, parent);
}

// Keeps the query, the timer and the add in progress as members, while everything under status_ is
// disposable and rebuilt by refresh(). The feedback line stands outside status_ and so survives a
// rebuild.
class PodcastSettingsSearchView final : public QWidget {
 public:
  PodcastSettingsSearchView(PodcastCatcherModel& catcher, QWidget* parent) : QWidget(parent), catcher_(&catcher) {
    setObjectName(QStringLiteral("podcastSettingsSearch"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new QLabel(tr("Search podcasts"), this));
    query_ = new QLineEdit(this);
    query_->setObjectName(QStringLiteral("podcastSettingsQuery"));
    query_->setPlaceholderText(tr("Search Apple’s podcast directory"));
    // A field titled by its placeholder.
    query_->setAccessibleName(query_->placeholderText());
    query_->setFixedWidth(300);
    row->addWidget(query_);
    spinner_ = podcastSpinner(this);
    row->addWidget(spinner_);
    // Plain: the red symbol alone, as large as the text, with no panel under the pointer.
    clear_ = new DesktopPaintedButton(this);
    clear_->setObjectName(QStringLiteral("podcastSettingsClear"));
    showTextSizedSymbol(*clear_, QStringLiteral("xmark.circle.fill"), {.fixed = systemRed()});
    clear_->setToolTip(tr("Clear search"));
    clear_->setAccessibleName(tr("Clear search"));
    row->addWidget(clear_);
    row->addStretch(1);
    layout->addLayout(row);
    status_ = new QWidget(this);
    statusRows_ = new QVBoxLayout(status_);
    statusRows_->setContentsMargins(0, 0, 0, 0);
    statusRows_->setSpacing(0);
    layout->addWidget(status_);
    // Made without a parent, since the symbol line on the next lines adopts it.
    feedback_ = settingsCaption({}, nullptr);
    feedback_->setObjectName(QStringLiteral("podcastSettingsFeedback"));
    feedbackLine_ = symbolCaption(QStringLiteral("checkmark.circle"), feedback_, this);
    feedbackLine_->setObjectName(QStringLiteral("podcastSettingsFeedbackLine"));
    feedbackLine_->hide();
    layout->addWidget(feedbackLine_);
    debounce_.setSingleShot(true);
    debounce_.setInterval(settingsSearchDebounceMs);
    connect(&debounce_, &QTimer::timeout, this, [this] { runSearch(); });
    // textChanged also fires for clear(), unlike textEdited, so the clear button passes through
    // this handler too.
    connect(query_, &QLineEdit::textChanged, this, [this] {
      // A stopped source stays stopped, so the next search needs a new one; without it runSearch()
      // would return at once. start() restarts a running timer: four keys at 0, 100, 200 and 300
      // ms give one search, at 650 ms.
      task_.request_stop();
      task_ = std::stop_source();
      debounce_.start();
      refresh();
    });
    connect(clear_, &QToolButton::clicked, this, [this] {
      query_->clear();
      setFeedback({});
      // Clears the catcher at once instead of waiting for the timer that clear() has just
      // restarted.
      if (catcher_) catcher_->clearSearch();
    });
    // subscriptionsChanged is included because a row's checkmark depends on the list of followed
    // shows.
    for (auto signal : {&PodcastCatcherModel::searchResultsChanged, &PodcastCatcherModel::isSearchingChanged,
                        &PodcastCatcherModel::errorMessageChanged, &PodcastCatcherModel::isLoadingFeedChanged,
                        &PodcastCatcherModel::subscriptionsChanged}) {
      connect(&catcher, signal, this, [this] { refresh(); });
    }
    // The field starts empty, so unless something is typed first this run ends in clearSearch(),
    // and hits left in the shared catcher by an earlier search do not linger here.
    debounce_.start();
    refresh();
  }
  // A search does not end with the view by itself; the stop request tells it that its result is no
  // longer wanted here.
  ~PodcastSettingsSearchView() override { task_.request_stop(); }

 private:
  // Searches from two graphemes on, after trimming: " a " counts as 1 and clears the search, "ab"
  // counts as 2 and starts one. A letter with a combining accent is one grapheme, although it is
  // two code points.
  void runSearch() {
    if (!catcher_ || task_.stop_requested()) return;
    const QString trimmed = query_->text().trimmed();
    setFeedback({});
    if (graphemeCount(trimmed) >= 2) {
      // The token belongs to the current text; the next change stops it through task_.
      [[maybe_unused]] auto searching = catcher_->search(trimmed, task_.get_token());
    } else {
      catcher_->clearSearch();
    }
  }

  // Static, with guarded pointers, so that nothing after the wait relies on a view that may have
  // been destroyed in the meantime.
  static QCoro::Task<void> add(QPointer<PodcastSettingsSearchView> view, QPointer<PodcastCatcherModel> catcher,
                               PodcastSearchResult result) {
    co_await catcher->addSearchResult(std::move(result));
    if (!view || !catcher) co_return;
    // Must be reset before refresh(), or the row would keep its spinner after a failed add. The
    // failure itself is shown by refresh() from the catcher's error.
    view->addingResultID_.reset();
    if (!catcher->errorMessage()) view->setFeedback(tr("Podcast added."));
    view->refresh();
  }

  void setFeedback(const QString& text) {
    feedback_->setText(text);
    // Hides the whole line, because the checkmark in front of an empty text would still suggest
    // success.
    feedbackLine_->setVisible(!text.isEmpty());
  }

  void refresh() {
    if (!catcher_) return;
    spinner_->setVisible(catcher_->isSearching());
    clear_->setVisible(!catcher_->isSearching() && !query_->text().isEmpty());
    // The layout gives up its item but does not delete the widget, so both are deleted here,
    // children included.
    while (QLayoutItem* item = statusRows_->takeAt(0)) {
      delete item->widget();
      delete item;
    }
    const QString trimmed = query_->text().trimmed();
    // The catcher has one error for searches and for added addresses. With an empty query it is
    // not shown here, so a failed RSS address does not appear under an unused search field.
    if (const auto error = catcher_->errorMessage(); error && !trimmed.isEmpty()) {
      auto* label = settingsCaption(*error, nullptr);
      label->setObjectName(QStringLiteral("podcastSettingsError"));
      statusRows_->addWidget(symbolCaption(QStringLiteral("exclamationmark.triangle"), label, status_));
      return;
    }
    const auto& results = catcher_->searchResults();
    if (results.empty()) {
      // A query too short to be searched gets no message, since nothing was looked up for it.
      if (graphemeCount(trimmed) >= 2 && !catcher_->isSearching()) {
        statusRows_->addWidget(settingsCaption(tr("No podcasts found"), status_));
      }
      return;
    }
    // The rows' ground: the quaternary fill at 0.35 in a rounded rectangle of radius 10.
    auto* list = new RoundedGround(10, [](const QWidget& widget) {
      // A window colour with lightness below 0.5 counts as dark. It is read inside the callback,
      // from the widget's current palette, so the fill is not tied to the appearance at build
      // time.
      QColor fill = quaternaryFill(widget.palette().color(QPalette::Window).lightnessF() < 0.5);
      fill.setAlphaF(fill.alphaF() * 0.35f);
      return fill;
    }, status_);
    list->setObjectName(QStringLiteral("podcastSettingsResults"));
    auto* listRows = new QVBoxLayout(list);
    // The rows and the dividers between them stand inside the same margins.
    listRows->setContentsMargins(10, 0, 10, 0);
    listRows->setSpacing(0);
    statusRows_->addWidget(list);
    // With 12 hits this is 8; the rows then have 7 dividers, as the last row gets none.
    const std::size_t shown = std::min(results.size(), static_cast<std::size_t>(settingsShownResults));
    for (std::size_t index = 0; index < shown; ++index) {
      const PodcastSearchResult& result = results[index];
      auto* row = new QWidget(list);
      row->setObjectName(QStringLiteral("podcastSettingsResult"));
      auto* line = new QHBoxLayout(row);
      line->setContentsMargins(0, 7, 0, 7);
      line->setSpacing(10);
      // The desktop palette is needed only to construct the thumbnail; followWindowColours() below
      // switches it to the window's colours.
      auto* artwork = new PodcastArtworkThumbnail(36, DesktopDashboardPalette::forDarkAppearance(false), row);
      artwork->setObjectName(QStringLiteral("podcastSettingsResultArtwork"));
      artwork->followWindowColours(7);
      artwork->setURL(result.artworkURL);
      line->addWidget(artwork);
      auto* texts = new QVBoxLayout;
      texts->setSpacing(2);
      // Title and author one line each.
      auto* title = new ElidedLineLabel(row);
      title->setObjectName(QStringLiteral("podcastSettingsResultTitle"));
      title->setTextFormat(Qt::PlainText);
      title->setText(result.title);
      QFont bold = title->font();
      bold.setWeight(QFont::DemiBold);
      title->setFont(bold);
      // The callout style of the window's body text.
      setRelativeTextSize(*title, 0.92);
      texts->addWidget(title);
      auto* author = settingsCaption(result.author, row, true);
      author->setObjectName(QStringLiteral("podcastSettingsResultAuthor"));
      texts->addWidget(author);
      line->addLayout(texts, 1);
      // Compared by feed address and not by directory id, so a show followed through the RSS field
      // is marked as well when the addresses are equal. This case is tested before the spinner, so
      // the checkmark wins as soon as the subscription exists.
      const bool subscribed = std::ranges::any_of(
          catcher_->subscriptions(), [&](const PodcastSubscription& each) { return each.feedURL == result.feedURL; });
      if (subscribed) {
        auto* mark = new QLabel(row);
        mark->setObjectName(QStringLiteral("podcastSettingsResultAdded"));
        showTextSizedSymbol(*mark, QStringLiteral("checkmark.circle.fill"), {QPalette::Highlight});
        mark->setToolTip(tr("Podcast added."));
        line->addWidget(mark);
      } else if (addingResultID_ == result.id) {
        auto* spinner = podcastSpinner(row);
        // podcastSpinner() hides the bar explicitly, so it would not appear along with its row.
        spinner->show();
        line->addWidget(spinner);
      } else {
        auto* button = new QPushButton(tr("Add Podcast"), row);
        button->setObjectName(QStringLiteral("podcastSettingsAddResult"));
        setSmallControlSize(*button);
        button->setEnabled(!catcher_->isLoadingFeed());
        connect(button, &QPushButton::clicked, this, [this, result] {
          // Set before add() starts, because the coroutine runs at once up to its first wait; if
          // it finished right away, a later assignment would undo its reset and leave the spinner
          // standing.
          addingResultID_ = result.id;
          setFeedback({});
          [[maybe_unused]] auto adding = add(this, catcher_, result);
          refresh();
        });
        line->addWidget(button);
      }
      listRows->addWidget(row);
      if (index + 1 < shown) {
        auto* divider = new QFrame(list);
        divider->setObjectName(QStringLiteral("podcastSettingsResultDivider"));
        divider->setFrameShape(QFrame::HLine);
        divider->setFrameShadow(QFrame::Plain);
        divider->setFixedHeight(1);
        divider->setForegroundRole(QPalette::Mid);
        listRows->addWidget(divider);
      }
    }
  }

  QPointer<PodcastCatcherModel> catcher_;
  QLineEdit* query_;
  QProgressBar* spinner_;
  QToolButton* clear_;
  QWidget* status_;
  QVBoxLayout* statusRows_;
  QLabel* feedback_;
  QWidget* feedbackLine_;
  QTimer debounce_;
  std::stop_source task_;
  // The result whose add is under way, empty otherwise; an empty optional equals no id. It is kept
  // here because the rows do not survive a refresh.
  std::optional<std::int64_t> addingResultID_;
};

// The address is taken by value so that it lasts through the wait. The draft is a plain pointer,
// and refresh uses plain pointers to children of the page; both are touched only after body is
// found alive, as the draft outlives it.
QCoro::Task<void> addRSSFeed(QPointer<PodcastCatcherModel> catcher, QPointer<QWidget> body, PodcastSettingsDraft* draft,
                             QString address, std::function<void()> refresh) {
  co_await catcher->addFeed(address);
  if (!catcher || !body) co_return;
  if (const auto error = catcher->errorMessage()) {
    // The typed address stays in the draft after a failure, so it can be corrected and submitted
    // again.
    draft->podcastRSSFeedback = *error;
  } else {
    draft->podcastRSSFeedURL.clear();
    draft->podcastRSSFeedback = QCoreApplication::translate("Orvanta", "Podcast added.");
  }
  refresh();
}

}  // namespace

QWidget* podcastSettings(AppModel& model, PodcastSettingsDraft& draft, QWidget* parent) {
  auto* body = new QWidget(parent);
  body->setObjectName(QStringLiteral("podcastSettings"));
  auto* rows = new QVBoxLayout(body);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(10);
  auto* catcher = dynamic_cast<PodcastCatcherModel*>(model.podcastCatcher());
  // Without a catcher of this type the page is an empty widget, and the draft is left untouched.
  if (catcher == nullptr) return body;
  rows->addWidget(new PodcastSettingsSearchView(*catcher, body));
  auto* addressRow = new QHBoxLayout;
  addressRow->addWidget(new QLabel(QCoreApplication::translate("Orvanta", "RSS feed URL"), body));
  auto* address = new QLineEdit(body);
  // The row's label names the field.
  address->setAccessibleName(QCoreApplication::translate("Orvanta", "RSS feed URL"));
  address->setObjectName(QStringLiteral("podcastRSSFeedURL"));
  address->setPlaceholderText(QStringLiteral("https://example.com/podcast.xml"));
  address->setFixedWidth(300);
  address->setText(draft.podcastRSSFeedURL);
  addressRow->addWidget(address);
  addressRow->addStretch(1);
  rows->addLayout(addressRow);
  auto* actionRow = new QHBoxLayout;
  actionRow->setSpacing(10);
  auto* add = new QPushButton(QCoreApplication::translate("Orvanta", "Add Podcast"), body);
  add->setObjectName(QStringLiteral("podcastAddRSSFeed"));
  actionRow->addWidget(add);
  auto* spinner = podcastSpinner(body);
  actionRow->addWidget(spinner);
  auto* feedback = settingsCaption({}, body);
  feedback->setObjectName(QStringLiteral("podcastRSSFeedback"));
  actionRow->addWidget(feedback, 1);
  rows->addLayout(actionRow);
  rows->addWidget(settingsCaption(
      QCoreApplication::translate("Orvanta", "Search Apple’s podcast directory or add an RSS subscription here. "
                                             "Subscriptions stay on this computer; episode artwork and audio load "
                                             "directly from each publisher."),
      body));
  QPointer<PodcastCatcherModel> guarded(catcher);
  const auto refresh = [guarded, address, add, spinner, feedback, &draft] {
    if (!guarded) return;
    // While the user types, the draft already equals the field, so the text is not set and the
    // cursor stays in place. The two differ after a successful add, when the emptied draft clears
    // the field.
    if (address->text() != draft.podcastRSSFeedURL) address->setText(draft.podcastRSSFeedURL);
    add->setEnabled(!draft.podcastRSSFeedURL.trimmed().isEmpty() && !guarded->isLoadingFeed());
    spinner->setVisible(guarded->isLoadingFeed());
    feedback->setText(draft.podcastRSSFeedback.value_or(QString()));
  };
  // Shared by the button and the Return key. The button is disabled for a blank address, but
  // Return is not, hence the check.
  const auto submit = [guarded, body, &draft, refresh] {
    const QString trimmed = draft.podcastRSSFeedURL.trimmed();
    if (trimmed.isEmpty() || !guarded) return;
    // The previous outcome is removed before loading starts, so that it cannot be taken for the
    // new one.
    draft.podcastRSSFeedback.reset();
    refresh();
    [[maybe_unused]] auto adding = addRSSFeed(guarded, body, &draft, trimmed, refresh);
  };
  QObject::connect(address, &QLineEdit::textEdited, body, [&draft, refresh](const QString& text) {
    draft.podcastRSSFeedURL = text;
    refresh();
  });
  // With body as the context object these connections end with the page, so the captured widgets
  // are not used after it is gone.
  QObject::connect(address, &QLineEdit::returnPressed, body, submit);
  QObject::connect(add, &QPushButton::clicked, body, submit);
  QObject::connect(catcher, &PodcastCatcherModel::isLoadingFeedChanged, body, refresh);
  refresh();
  return body;
}

}  // namespace Orvanta
