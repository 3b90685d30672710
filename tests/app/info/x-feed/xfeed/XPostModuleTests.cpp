#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTextBrowser>

#include <functional>
#include <vector>

#include "app/info/x-feed/views/DesktopXPostModule.h"
#include "app/info/x-feed/views/XFeedSettings.h"
#include "app/info/x-feed/views/XFeedViewText.h"
#include "app/kit/cards/ModuleDiscoveryViews.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/module-views/DesktopModuleTitle.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/text/ModuleText.h"
#include "app/model/AppModel.h"
#include "app/support/LaterTurn.h"
#include "app/support/ManualClock.h"
#include "app/support/ModelFixture.h"
#include "app/support/AppearanceSwitch.h"
#include "app/support/PointerHover.h"
#include "app/support/RecordedReplyServer.h"
#include "app/support/WidgetLayoutFaults.h"

namespace Orvanta {
namespace {

using OrvantaTest::CannedResponse;
using OrvantaTest::RecordedReplyServer;

// A keyring that always holds the one token, as bytes; its text is read as
// the keyring's library reads it, with replacement characters.
class OneTokenKeyring final : public KeychainStore {
 public:
  QByteArray token = "token";
  QCoro::Task<std::expected<std::optional<QString>, KeychainError>> readSecretAsync(KeychainItem) override {
    co_return std::optional<QString>(QString::fromUtf8(token));
  }
  QCoro::Task<std::expected<std::optional<std::string>, KeychainError>> readSecretBytesAsync(KeychainItem) override {
    co_return std::optional<std::string>(token.toStdString());
  }
  QCoro::Task<std::expected<void, KeychainError>> saveSecretAsync(KeychainItem, QString) override { co_return {}; }
  QCoro::Task<std::expected<void, KeychainError>> deleteSecretAsync(KeychainItem) override { co_return {}; }
};

QByteArray postsFor(const char* text) {
  return QByteArray(R"({"data":[{"id":"9","text":")") + text +
         R"(","author_id":"u","created_at":"2024-05-01T12:00:00Z"}],"includes":{"users":[{"id":"u","name":"Ada","username":"ada"}]}})";
}

class XPostModuleTest : public OrvantaTest::ModelFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.start());
    store().set(serviceHostSettingsKey(ServiceHost::xAPI), server_.origin());
    model().setHasXAPIToken(true);
    model().setXFeedHashtag(QStringLiteral("aurora"));
    client_ = std::make_shared<XPostClient>(&session_, ServiceHosts::fromSettings(store()),
                                            keyring_, AppModel::xAPITokenStore());
    view_ = std::make_unique<DesktopXPostModule>(model(), client_, clock_);
    view_->resize(320, 300);
    view_->show();
  }
  void TearDown() override {
    view_.reset();
    ModelFixture::TearDown();
  }
  QString shownTerms() const { return view_->findChild<QLabel*>(QStringLiteral("xFeedTerms"))->text(); }
  QLabel* captionText() const { return view_->findChild<QLabel*>(QStringLiteral("xFeedCaption")); }
  // Shows the card again over a fresh cached feed of "aurora" holding `posts`.
  bool showCached(std::vector<XPost> posts) {
    model().saveCachedXPostFeed(XPostFeed{{QStringLiteral("aurora"), {}}, clock_->wallNow(), std::move(posts)});
    view_->hide();
    view_->show();
    clock_->advance(DesktopXPostModule::startDelaySeconds);
    const bool loaded = QTest::qWaitFor([&] { return view_->state().phase == DesktopXPostModule::Phase::loaded; }, 5000);
    QCoreApplication::processEvents();
    return loaded;
  }

  RecordedReplyServer server_;
  QNetworkAccessManager session_;
  std::shared_ptr<OrvantaTest::ManualClock> clock_ = std::make_shared<OrvantaTest::ManualClock>();
  std::shared_ptr<OneTokenKeyring> keyring_ = std::make_shared<OneTokenKeyring>();
  std::shared_ptr<XPostClient> client_;
  std::unique_ptr<DesktopXPostModule> view_;
};

TEST_F(XPostModuleTest, AHashtagChangeWhileARefreshHangsNeverShowsTheOldPosts) {
  CannedResponse hanging{200, "application/json", postsFor("old aurora post")};
  hanging.pause = std::chrono::milliseconds(400);
  server_.responses.append(hanging);
  server_.responses.append(CannedResponse{200, "application/json", postsFor("new borealis post")});
  clock_->advance(DesktopXPostModule::startDelaySeconds);
  ASSERT_TRUE(QTest::qWaitFor([&] { return server_.requests.size() == 1; }, 5000));
  EXPECT_TRUE(view_->isRefreshing());
  // The header's spinner stands in for the refresh button meanwhile.
  auto* spinner = view_->findChild<QProgressBar*>(QStringLiteral("xFeedRefreshing"));
  ASSERT_NE(spinner, nullptr);
  EXPECT_TRUE(spinner->isVisible());
  EXPECT_FALSE(view_->findChild<QWidget*>(QStringLiteral("xFeedRefresh"))->isVisible());

  model().setXFeedHashtag(QStringLiteral("borealis"));
  EXPECT_EQ(shownTerms(), QStringLiteral("#borealis"));
  clock_->advance(DesktopXPostModule::startDelaySeconds);
  ASSERT_TRUE(QTest::qWaitFor([&] { return view_->state().phase == DesktopXPostModule::Phase::loaded; }, 5000));
  ASSERT_EQ(server_.requests.size(), 2);
  EXPECT_TRUE(server_.requests[1].path.contains("%23borealis"));
  ASSERT_TRUE(view_->state().feed.has_value());
  EXPECT_EQ(view_->state().feed->selection.hashtag, QStringLiteral("borealis"));
  EXPECT_EQ(view_->state().feed->posts.front().text, QStringLiteral("new borealis post"));
  // The old reply's time passes; nothing of it shows.
  QTest::qWait(500);
  EXPECT_EQ(view_->state().feed->posts.front().text, QStringLiteral("new borealis post"));
  ASSERT_TRUE(model().cachedXPostFeed.has_value());
  EXPECT_EQ(model().cachedXPostFeed->selection.hashtag, QStringLiteral("borealis"));
}

// A stored token whose bytes are not UTF-8 is never sent with replacement
// characters: the flag at start reads no token and the card asks nothing.
TEST_F(XPostModuleTest, AStoredTokenThatIsNotTextIsNoToken) {
  for (const auto& [bytes, hasToken] : {std::pair{QByteArray("t\xc3\xa9"), true}, std::pair{QByteArray("t\xff"), false},
                                        std::pair{QByteArray("\xed\xa0\x80"), false}}) {
    keyring_->token = bytes;
    AppModelServices services;
    services.keychain = keyring_;
    // This keyring answers at once: the flag is read when the model is made.
    const AppModel started(store(), std::move(services));
    EXPECT_EQ(started.hasXAPIToken(), hasToken) << bytes.toHex().data();
  }

  clock_->advance(DesktopXPostModule::startDelaySeconds);
  ASSERT_TRUE(QTest::qWaitFor([&] { return view_->state().phase == DesktopXPostModule::Phase::failed; }, 5000));
  EXPECT_EQ(view_->state().failure, message(XPostServiceError::of(XPostServiceError::Kind::missingToken)));
  EXPECT_TRUE(server_.requests.isEmpty());
}

TEST_F(XPostModuleTest, AFreshCacheShowsWithoutARequestAndTheRefreshFollowsOnePeriodLater) {
  model().setXFeedRefreshInterval(XFeedRefreshInterval::fifteenMinutes);
  XPostFeed cached{{QStringLiteral("#Aurora"), {}}, clock_->wallNow() - KestrelwoodCore::TimeInterval(600), {}};
  model().saveCachedXPostFeed(cached);
  view_->hide();
  view_->show();
  // The start delay shows the spinner over its line.
  EXPECT_NE(view_->findChild<QProgressBar*>(QStringLiteral("xFeedLoadingSpinner")), nullptr);
  EXPECT_NE(view_->findChild<QLabel*>(QStringLiteral("xFeedLoading")), nullptr);
  // The header's "X" is hidden from a screen reader.
  auto* mark = view_->findChild<QWidget*>(QStringLiteral("xFeedMark"));
  ASSERT_NE(mark, nullptr);
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(mark)->text(QAccessible::Name).isEmpty());
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(mark)->state().invisible);
  clock_->advance(DesktopXPostModule::startDelaySeconds);
  QCoreApplication::processEvents();
  EXPECT_EQ(view_->state().phase, DesktopXPostModule::Phase::loaded);
  EXPECT_TRUE(server_.requests.isEmpty());
  EXPECT_TRUE(view_->findChild<QLabel*>(QStringLiteral("xFeedFooter"))->text().startsWith(QStringLiteral("Updated ")));
  server_.responses.append(CannedResponse{200, "application/json", postsFor("fresh")});
  clock_->advance(15 * 60);
  ASSERT_TRUE(QTest::qWaitFor([&] { return server_.requests.size() == 1; }, 5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !view_->isRefreshing(); }, 5000));
  EXPECT_EQ(view_->state().feed->posts.size(), 1u);
}

// A refresh the user asked for belongs to no task of the card: the card
// hidden, or the loading task restarted by a new interval, before the
// reply, its feed is still shown and stored.
TEST_F(XPostModuleTest, AButtonRefreshOutlivesTheCardAndARestartOfTheLoadingTask) {
  const std::vector<std::pair<const char*, std::function<void()>>> meanwhile{
      {"the card hides", [&] { view_->hide(); }},
      {"the interval changes", [&] { model().setXFeedRefreshInterval(XFeedRefreshInterval::thirtyMinutes); }},
  };
  for (const auto& [what, happen] : meanwhile) {
    SCOPED_TRACE(what);
    const QByteArray text = QByteArray("post while ") + what;
    model().clearCachedXPostFeed();
    view_->show();
    CannedResponse slow{200, "application/json", postsFor(text.constData())};
    slow.pause = std::chrono::milliseconds(300);
    server_.responses.append(slow);
    const qsizetype asked = server_.requests.size();
    view_->startRefresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server_.requests.size() == asked + 1; }, 5000));
    happen();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return model().cachedXPostFeed && model().cachedXPostFeed->posts.front().text == QString::fromUtf8(text); },
        5000));
    EXPECT_FALSE(view_->isRefreshing());
    ASSERT_TRUE(view_->state().feed.has_value());
    EXPECT_EQ(view_->state().feed->posts.front().text, QString::fromUtf8(text));
  }
}

// On the light card at its width: the caption stays whole and the terms
// give way; every button keeps dark ink, hovered too (white would vanish).
TEST_F(XPostModuleTest, OnTheLightCardTheHeaderFitsAndTheButtonsStayReadable) {
  model().setUsesDarkDesktopAppearance(false);
  model().setXFeedHashtag(QStringLiteral("eclipse"));
  model().setXFeedMentionUsername(QStringLiteral("observatory"));
  server_.responses.append(CannedResponse{401, "application/json", R"({"title":"Unauthorized"})"});
  view_ = std::make_unique<DesktopXPostModule>(model(), client_, clock_);
  view_->resize(320, 300);
  view_->show();
  clock_->advance(DesktopXPostModule::startDelaySeconds);
  ASSERT_TRUE(QTest::qWaitFor([&] { return view_->state().phase == DesktopXPostModule::Phase::failed; }, 5000));
  QCoreApplication::processEvents();
  // The header asks for no more than the card's width, where nothing is cut.
  EXPECT_LE(view_->minimumSizeHint().width(), 320);
  EXPECT_EQ(OrvantaTest::layoutFaults(*view_), QStringList());
  auto* caption = captionText();
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->text(), QStringLiteral("HASHTAGS + MENTIONS"));
  EXPECT_GE(caption->width(), caption->sizeHint().width());
  EXPECT_EQ(shownTerms(), QStringLiteral("#eclipse · @observatory"));

  for (const char* name : {"xFeedRefresh", "xFeedTryAgain"}) {
    SCOPED_TRACE(name);
    auto* button = view_->findChild<HoverButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr);
    EXPECT_LT(button->labelColor().lightnessF(), 0.5);
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(button, &enter);
    ASSERT_TRUE(button->isHovered());
    EXPECT_LT(button->labelColor().lightnessF(), 0.5);
  }
  // "Set up X feed" over "Try Again", both centred; its gear and title rest
  // in the block's ink and turn to the hover colour under the pointer.
  auto* setUp = view_->findChild<ModuleSettingsButton*>(QStringLiteral("xFeedSetUp"));
  auto* retry = view_->findChild<HoverButton*>(QStringLiteral("xFeedTryAgain"));
  ASSERT_NE(setUp, nullptr);
  auto* setUpButton = qobject_cast<HoverButton*>(setUp->button());
  ASSERT_NE(setUpButton, nullptr);
  EXPECT_EQ(setUpButton->leadingSymbol(), "gearshape");
  EXPECT_EQ(setUpButton->toolTip(), "Settings for X feed");
  const QColor resting = setUpButton->titleColor();
  EXPECT_NEAR(resting.alphaF(), 0.65, 0.01);
  OrvantaTest::pointerEnters(*setUpButton);
  EXPECT_EQ(setUpButton->titleColor(), QColor(Qt::black));
  EXPECT_EQ(setUpButton->leadingSymbolColor(), QColor(Qt::black));
  OrvantaTest::pointerLeaves(*setUpButton);
  EXPECT_EQ(setUpButton->titleColor(), resting);
  OrvantaTest::pointerLeaves(*retry);
  EXPECT_EQ(retry->titleColor(), resting);
  const QRect setUpBox(setUp->mapTo(view_.get(), QPoint(0, 0)), setUp->size());
  const QRect retryBox(retry->mapTo(view_.get(), QPoint(0, 0)), retry->size());
  EXPECT_LE(setUpBox.bottom(), retryBox.top());
  EXPECT_NEAR(setUpBox.center().x(), retryBox.center().x(), 2);
}

// The list scrolls down only: a post's long word, a long name or handle
// never widens it past the card, where every row would be cut at the edge.
TEST_F(XPostModuleTest, LongPostsWrapInsideTheCardAndTheListNeverScrollsSideways) {
  const QString longWord(90, QLatin1Char('a'));
  XPost wide{QStringLiteral("1"), QStringLiteral("See ") + longWord + QStringLiteral(" now"),
             clock_->wallNow() - KestrelwoodCore::TimeInterval(60), QStringLiteral("Observatory of the Very Long Name Institute"),
             QStringLiteral("observatory_with_a_long_handle"), std::nullopt};
  XPost plain{QStringLiteral("2"), QStringLiteral("Totality in four minutes, the corona is already visible over the bay"),
              clock_->wallNow() - KestrelwoodCore::TimeInterval(120), QStringLiteral("Ada"), QStringLiteral("ada"),
              std::nullopt};
  ASSERT_TRUE(showCached({wide, plain}));
  auto* list = view_->findChild<QScrollArea*>(QStringLiteral("xFeedPosts"));
  ASSERT_NE(list, nullptr);
  EXPECT_LE(view_->minimumSizeHint().width(), 320);
  EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
  // The vertical bar, when the rows need it, narrows the list a layout pass later.
  QTest::qWaitFor([&] { return list->widget()->width() <= list->viewport()->width(); }, 5000);
  EXPECT_LE(list->widget()->width(), list->viewport()->width());
  const auto texts = list->findChildren<QLabel*>(QStringLiteral("xPostText"));
  ASSERT_EQ(texts.size(), 2);
  for (const QLabel* text : texts) {
    EXPECT_LE(text->mapTo(list->widget(), QPoint(text->width(), 0)).x(), list->viewport()->width());
    // Wrapped, not cut: the label is as tall as its text needs at its width.
    EXPECT_GE(text->height(), text->heightForWidth(text->width()));
    EXPECT_GT(text->height(), text->fontMetrics().height());
  }
}

// The footer leads with the update time, or with the warning mark and the
// failed refresh's text while the posts stay; the source keeps the
// trailing end.
TEST_F(XPostModuleTest, AFailedRefreshShowsItsWarningInTheFooterBeforeTheSource) {
  ASSERT_TRUE(showCached({}));
  auto* footer = view_->findChild<QLabel*>(QStringLiteral("xFeedFooter"));
  auto* icon = view_->findChild<QLabel*>(QStringLiteral("xFeedFooterIcon"));
  auto* source = view_->findChild<QLabel*>(QStringLiteral("xFeedSource"));
  ASSERT_TRUE(footer && icon && source);
  EXPECT_TRUE(footer->text().startsWith(QStringLiteral("Updated ")));
  EXPECT_FALSE(icon->isVisible());
  EXPECT_EQ(source->text(), QStringLiteral("Source: X"));

  server_.responses.append(CannedResponse{503, "application/json", "{}"});
  view_->startRefresh();
  ASSERT_TRUE(QTest::qWaitFor([&] { return server_.requests.size() == 1 && !view_->isRefreshing(); }, 5000));
  QCoreApplication::processEvents();
  EXPECT_EQ(view_->state().phase, DesktopXPostModule::Phase::loaded);
  EXPECT_EQ(footer->text(), QStringLiteral("X API returned error 503."));
  EXPECT_TRUE(icon->isVisible());
  EXPECT_LT(icon->geometry().right(), footer->geometry().left());
  EXPECT_LT(footer->geometry().right(), source->geometry().left());
  EXPECT_EQ(source->geometry().right(), view_->contentsRect().right() - view_->layout()->contentsMargins().right());
}

// The avatar is the author's link: a click opens the profile, never the
// post under it; without a username, or while reordering, it is off.
TEST_F(XPostModuleTest, TheAvatarOpensTheAuthorsProfileNotThePost) {
  QTextBrowser opened;  // stands in for the browser: it keeps the last address
  QDesktopServices::setUrlHandler(QStringLiteral("https"), &opened, "setSource");
  XPost post{QStringLiteral("7"), QStringLiteral("Aurora tonight"), clock_->wallNow(), QStringLiteral("Ada"),
             QStringLiteral("ada"), std::nullopt};
  XPost anonymous{QStringLiteral("8"), QStringLiteral("No handle"), clock_->wallNow(), QStringLiteral("Bo"), QString(),
                  std::nullopt};
  ASSERT_TRUE(showCached({post, anonymous}));
  auto avatars = view_->findChildren<QAbstractButton*>(QStringLiteral("xPostAvatar"));
  ASSERT_EQ(avatars.size(), 2);
  EXPECT_TRUE(avatars[0]->isEnabled());
  EXPECT_FALSE(avatars[1]->isEnabled());
  QTest::mouseClick(avatars[0], Qt::LeftButton);
  EXPECT_EQ(opened.source(), *xPostAuthorURL(post));
  model().setIsReorderingDesktopModules(true);
  QCoreApplication::processEvents();
  avatars = view_->findChildren<QAbstractButton*>(QStringLiteral("xPostAvatar"));
  ASSERT_EQ(avatars.size(), 2);
  EXPECT_FALSE(avatars[0]->isEnabled());
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

// The pointer over a row turns its texts to the hover colour; the avatar's
// initial and the author line turn only under the pointer over their own
// button, and not at all while it is off. The name and "@username" are one
// link to the profile.
TEST_F(XPostModuleTest, ARowTurnsToTheHoverColourAndItsAuthorLinkHoldsTheUsername) {
  model().setUsesDarkDesktopAppearance(true);
  view_ = std::make_unique<DesktopXPostModule>(model(), client_, clock_);
  view_->resize(320, 300);
  view_->show();
  QTextBrowser opened;
  QDesktopServices::setUrlHandler(QStringLiteral("https"), &opened, "setSource");
  XPost post{QStringLiteral("7"), QStringLiteral("Aurora tonight"), clock_->wallNow(), QStringLiteral("Ada"),
             QStringLiteral("ada"), std::nullopt};
  XPost anonymous{QStringLiteral("8"), QStringLiteral("No handle"), clock_->wallNow(), QStringLiteral("Bo"), QString(),
                  std::nullopt};
  ASSERT_TRUE(showCached({post, anonymous}));
  const auto rows = view_->findChildren<QWidget*>(QStringLiteral("xPostRow"));
  ASSERT_EQ(rows.size(), 2);
  QWidget* row = rows[0];
  const auto ink = [&](const char* name) {
    return row->findChild<QLabel*>(QString::fromLatin1(name))->palette().color(QPalette::WindowText);
  };
  const QColor white = DesktopDashboardPalette::forDarkAppearance(true).ink;
  EXPECT_EQ(ink("xPostText"), withAlpha(white, 0.78));
  EXPECT_EQ(ink("xPostMeta"), withAlpha(white, 0.42));
  auto* author = row->findChild<QAbstractButton*>(QStringLiteral("xPostAuthor"));
  auto* avatar = row->findChild<QAbstractButton*>(QStringLiteral("xPostAvatar"));
  ASSERT_NE(author, nullptr);
  ASSERT_NE(avatar, nullptr);
  EXPECT_EQ(author->accessibleName(), QStringLiteral("Ada @ada"));
  for (const QLabel* label : row->findChildren<QLabel*>()) EXPECT_NE(label->text(), QStringLiteral("@ada"));
  const QImage authorResting = author->grab().toImage(), avatarResting = avatar->grab().toImage();

  OrvantaTest::pointerEnters(*row);
  EXPECT_EQ(ink("xPostText"), QColor(Qt::white));
  EXPECT_EQ(ink("xPostMeta"), QColor(Qt::white));
  EXPECT_EQ(author->grab().toImage(), authorResting);
  EXPECT_EQ(avatar->grab().toImage(), avatarResting);
  for (QAbstractButton* button : {author, avatar}) {
    const QImage resting = button->grab().toImage();
    OrvantaTest::pointerEnters(*button);
    EXPECT_NE(button->grab().toImage(), resting) << button->objectName().toStdString();
    OrvantaTest::pointerLeaves(*button);
    EXPECT_EQ(button->grab().toImage(), resting) << button->objectName().toStdString();
  }
  OrvantaTest::pointerLeaves(*row);
  EXPECT_EQ(ink("xPostText"), withAlpha(white, 0.78));

  // Without a username the avatar is off: the pointer leaves it as it is.
  auto* offAvatar = rows[1]->findChild<QAbstractButton*>(QStringLiteral("xPostAvatar"));
  ASSERT_NE(offAvatar, nullptr);
  ASSERT_FALSE(offAvatar->isEnabled());
  const QImage off = offAvatar->grab().toImage();
  OrvantaTest::pointerEnters(*rows[1]);
  OrvantaTest::pointerEnters(*offAvatar);
  EXPECT_EQ(offAvatar->grab().toImage(), off);

  // A click on the username's end of the link opens the profile.
  QTest::mouseClick(author, Qt::LeftButton, {}, QPoint(author->width() - 3, author->height() / 2));
  EXPECT_EQ(opened.source(), *xPostAuthorURL(post));
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

// The author line drawn at the width it asks for shows the name and the
// username whole, however their fractional advances round; a line narrower
// than that ends in "…".
TEST(XPostAuthorLineText, ALineGivenItsWidthIsWholeAndANarrowerOneIsCut) {
  const QStringList names{QStringLiteral("Ada Lovelace"), QStringLiteral("illiiil fff"), QStringLiteral("Wm. Yeats"),
                          QStringLiteral("Observatory of the Very Long Name Institute")};
  bool roundsDown = false;
  for (const double scale : {0.85, 1.0, 1.3}) {
    const QFont nameFont = moduleTextFont(10, QFont::DemiBold, scale);
    const QFont usernameFont = moduleTextFont(10, QFont::Normal, scale);
    for (const QString& name : names) {
      const QString username = u'@' + QString(name).remove(u' ').toLower();
      SCOPED_TRACE((name + u' ' + QString::number(scale)).toStdString());
      roundsDown = roundsDown || QFontMetrics(usernameFont).horizontalAdvance(username) <
                                     QFontMetricsF(usernameFont).horizontalAdvance(username);
      const int width = xPostAuthorLineWidth(name, username, nameFont, usernameFont, 5);
      const XPostAuthorLine whole = xPostAuthorLine(name, username, nameFont, usernameFont, 5, width);
      EXPECT_EQ(whole.name, name);
      EXPECT_EQ(whole.username, username);
      EXPECT_LE(whole.usernameLeft + QFontMetricsF(usernameFont).horizontalAdvance(username), width);
      const XPostAuthorLine cut = xPostAuthorLine(name, username, nameFont, usernameFont, 5, width - 3);
      EXPECT_EQ(cut.name, name);
      EXPECT_TRUE(cut.username.endsWith(QChar(0x2026))) << cut.username.toStdString();
    }
  }
  EXPECT_TRUE(roundsDown) << "no case whose whole-pixel advance falls short of its fractional one";
}

// In the card, an author line at the width it asks for draws as it does
// with room to spare: nothing of it is cut.
TEST_F(XPostModuleTest, AnAuthorLineThatFitsIsDrawnWhole) {
  for (const char* name : {"Ada Lovelace", "illiiil fff", "Wm. Yeats"}) {
    SCOPED_TRACE(name);
    const QString author = QString::fromUtf8(name);
    XPost post{QStringLiteral("7"), QStringLiteral("Aurora tonight"), clock_->wallNow(), author,
               QString(author).remove(u' ').toLower(), std::nullopt};
    ASSERT_TRUE(showCached({post}));
    auto* button = view_->findChild<QAbstractButton*>(QStringLiteral("xPostAuthor"));
    ASSERT_NE(button, nullptr);
    const QSize asked = button->sizeHint();
    button->resize(asked);
    const QImage fitted = button->grab().toImage();
    button->resize(asked.width() + 60, asked.height());
    const QImage roomy = button->grab().toImage().copy(QRect(QPoint(0, 0), fitted.size()));
    EXPECT_EQ(fitted.convertToFormat(QImage::Format_ARGB32), roomy.convertToFormat(QImage::Format_ARGB32));
  }
}

// The post list paints no ground of its own, built in the dark or switched
// to it: the rows' ink stands on the card's surface.
TEST_F(XPostModuleTest, ThePostListIsSeeThroughInTheDark) {
  for (const bool switched : {false, true}) {
    SCOPED_TRACE(switched ? "switched to dark" : "built dark");
    model().setUsesDarkDesktopAppearance(!switched);
    view_ = std::make_unique<DesktopXPostModule>(model(), client_, clock_);
    view_->resize(320, 300);
    view_->show();
    XPost post{QStringLiteral("7"), QStringLiteral("Aurora tonight"), clock_->wallNow(), QStringLiteral("Ada"),
               QStringLiteral("ada"), std::nullopt};
    ASSERT_TRUE(showCached({post, post}));
    if (switched) {
      model().setUsesDarkDesktopAppearance(true);
      ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
    }
    auto* list = view_->findChild<QScrollArea*>(QStringLiteral("xFeedPosts"));
    ASSERT_NE(list, nullptr);
    const auto rows = list->findChildren<QWidget*>(QStringLiteral("xPostRow"));
    ASSERT_EQ(rows.size(), 2);
    // Drawn without the area's own window background, as over the card.
    QImage drawn(list->size(), QImage::Format_ARGB32);
    drawn.fill(Qt::transparent);
    list->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    // The gap under the first row and the empty end of the list.
    const QPoint gap = rows[0]->mapTo(list, QPoint(rows[0]->width() / 2, rows[0]->height() + 2));
    const QPoint end(list->width() / 2, list->height() - 2);
    for (const QPoint point : {gap, end}) {
      ASSERT_TRUE(drawn.rect().contains(point));
      EXPECT_EQ(drawn.pixelColor(point).alpha(), 0) << point.x() << "," << point.y();
    }
  }
}

// The text size and the appearance change while the card is shown: the
// header's mark, caption and terms and the loading line follow in place.
TEST_F(XPostModuleTest, TheHeaderAndTheLoadingLineFollowTheTextSizeAndAppearance) {
  model().setUsesDarkDesktopAppearance(true);
  view_ = std::make_unique<DesktopXPostModule>(model(), client_, clock_);
  view_->resize(320, 300);
  view_->show();
  const auto font = [&](const char* name) { return view_->findChild<QWidget*>(QString::fromLatin1(name))->font(); };
  ASSERT_NE(view_->findChild<QLabel*>(QStringLiteral("xFeedLoading")), nullptr);
  const QFont caption = captionText()->font(), mark = font("xFeedMark"), loading = font("xFeedLoading");
  const QColor captionInk = captionText()->palette().color(QPalette::WindowText);
  // The caption reads as a module title: its font, tracking and ink.
  EXPECT_EQ(caption, moduleTitleFont(AppFontSize::standard));
  EXPECT_NEAR(caption.letterSpacing(), 0.7, 0.02);
  auto* markWidget = view_->findChild<QWidget*>(QStringLiteral("xFeedMark"));
  model().setAppFontSize(AppFontSize::extraLarge);
  EXPECT_GT(captionText()->font().pixelSize(), caption.pixelSize());
  EXPECT_GT(font("xFeedTerms").pixelSize(), caption.pixelSize() * 10 / 11);
  EXPECT_GT(font("xFeedMark").pixelSize(), mark.pixelSize());
  EXPECT_EQ(view_->findChild<QWidget*>(QStringLiteral("xFeedMark")), markWidget) << "the header was made again";
  ASSERT_NE(view_->findChild<QLabel*>(QStringLiteral("xFeedLoading")), nullptr);
  EXPECT_GT(font("xFeedLoading").pixelSize(), loading.pixelSize());
  model().setUsesDarkDesktopAppearance(false);
  EXPECT_NE(captionText()->palette().color(QPalette::WindowText), captionInk);
  EXPECT_EQ(captionText()->palette().color(QPalette::WindowText),
            withAlpha(DesktopDashboardPalette::forDarkAppearance(false).ink, 0.56));
  model().setAppFontSize(AppFontSize::standard);
  EXPECT_EQ(captionText()->font().pixelSize(), caption.pixelSize());
  EXPECT_EQ(captionText()->font(), moduleTitleFont(AppFontSize::standard));
}

// Without a keyring the token cannot be removed, and the settings say so.
using XFeedSettingsTest = OrvantaTest::ModelFixture;

TEST_F(XFeedSettingsTest, RemovingTheTokenWithoutAKeyringSaysWhy) {
  model().setHasXAPIToken(true);
  XFeedSettingsDraft draft;
  std::unique_ptr<QWidget> settings(xFeedSettings(model(), draft, nullptr));
  auto* remove = settings->findChild<QPushButton*>(QStringLiteral("xAPITokenRemove"));
  auto* feedback = settings->findChild<QLabel*>(QStringLiteral("xTokenFeedback"));
  ASSERT_TRUE(remove && feedback);
  remove->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !feedback->text().isEmpty(); }, 5000));
  EXPECT_TRUE(feedback->text().startsWith(QStringLiteral("Keyring error: "))) << feedback->text().toStdString();
  EXPECT_TRUE(model().hasXAPIToken());
}

// The notes, the token message and the whole token status row are in the
// caption size of the window's body text; a saved token's line is green and
// "Remove Token" is drawn as destructive.
TEST_F(XFeedSettingsTest, NotesAndTheTokenRowAreCaptionsTheSavedLineGreenAndRemovalRed) {
  model().setHasXAPIToken(true);
  XFeedSettingsDraft draft;
  draft.xTokenFeedback = QStringLiteral("X API token saved securely in the desktop's keyring.");
  std::unique_ptr<QWidget> settings(xFeedSettings(model(), draft, nullptr));
  const double caption = QApplication::font().pointSizeF() * 0.85;
  for (const char* name : {"xAPITokenStatus", "xTokenFeedback", "xAPITokenRemove", "xDeveloperConsole"}) {
    auto* widget = settings->findChild<QWidget*>(QString::fromLatin1(name));
    ASSERT_NE(widget, nullptr) << name;
    EXPECT_NEAR(widget->font().pointSizeF(), caption, 0.01) << name;
  }
  int notes = 0;
  for (auto* label : settings->findChildren<QLabel*>()) {
    if (!label->text().startsWith(QStringLiteral("Enter a hashtag")) &&
        !label->text().startsWith(QStringLiteral("Disabled by default")))
      continue;
    ++notes;
    EXPECT_NEAR(label->font().pointSizeF(), caption, 0.01) << label->text().toStdString();
  }
  EXPECT_EQ(notes, 2);
  auto* status = settings->findChild<QLabel*>(QStringLiteral("xAPITokenStatus"));
  EXPECT_EQ(status->palette().color(status->foregroundRole()), QColor(52, 199, 89));
  auto* remove = settings->findChild<QPushButton*>(QStringLiteral("xAPITokenRemove"));
  EXPECT_EQ(remove->palette().color(QPalette::ButtonText), systemRed());
}

// Switching the appearance while the settings are open redraws the token's
// status symbol and line in place: the missing token's in the secondary role
// of the new appearance, a saved one's in its own green in both.
TEST_F(XFeedSettingsTest, TheTokenStatusSymbolFollowsAnAppearanceSwitch) {
  XFeedSettingsDraft draft;
  std::unique_ptr<QWidget> settings(xFeedSettings(model(), draft, nullptr));
  settings->show();
  const auto* symbol = settings->findChild<QLabel*>(QStringLiteral("xAPITokenStatusSymbol"));
  const auto* status = settings->findChild<QLabel*>(QStringLiteral("xAPITokenStatus"));
  ASSERT_TRUE(symbol && status);
  struct Case {
    const char* what;
    bool saved;
    QColor fixed;  // else the secondary role
  };
  const std::vector<Case> cases{
      {"no token", false, {}},
      {"a saved token", true, QColor(52, 199, 89)},
      {"no token after a removal", false, {}},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.what);
    model().setHasXAPIToken(each.saved);
    ASSERT_TRUE(OrvantaTest::walkAppearances([&](bool dark) {
      const QColor secondary = QApplication::palette().color(QPalette::PlaceholderText);
      EXPECT_EQ(OrvantaTest::pictureInk(*symbol), each.fixed.isValid() ? each.fixed : secondary)
          << (dark ? "dark" : "light");
      EXPECT_EQ(OrvantaTest::textInk(*status), each.fixed.isValid() ? each.fixed : secondary)
          << (dark ? "dark" : "light");
    }));
  }
}

// A keyring whose saves and removals finish on a later turn of the event
// loop, as the desktop's does.
class LaterKeyring final : public KeychainStore {
 public:
  QCoro::Task<std::expected<std::optional<QString>, KeychainError>> readSecretAsync(KeychainItem) override {
    co_return secret;
  }
  QCoro::Task<std::expected<void, KeychainError>> saveSecretAsync(KeychainItem, QString value) override {
    co_await OrvantaTest::LaterTurn{};
    secret = value;
    co_return {};
  }
  QCoro::Task<std::expected<void, KeychainError>> deleteSecretAsync(KeychainItem) override {
    co_await OrvantaTest::LaterTurn{};
    secret.reset();
    co_return {};
  }
  std::optional<QString> secret;
};

class XFeedSettingsKeyringTest : public OrvantaTest::ModelFixture {
 protected:
  std::unique_ptr<AppModel> makeModel() override {
    AppModelServices services;
    services.keychain = keyring_;
    return std::make_unique<AppModel>(store(), std::move(services));
  }
  std::shared_ptr<LaterKeyring> keyring_ = std::make_shared<LaterKeyring>();
};

// Another writer (the assistant) changes the feed while its settings are
// shown: each control shows the model's value, and the user's edits still
// reach the model.
TEST_F(XFeedSettingsTest, TheFieldsFollowTheModelWhileShown) {
  XFeedSettingsDraft draft;
  std::unique_ptr<QWidget> settings(xFeedSettings(model(), draft, nullptr));
  settings->show();
  auto* hashtag = settings->findChild<QLineEdit*>(QStringLiteral("xFeedHashtag"));
  auto* mention = settings->findChild<QLineEdit*>(QStringLiteral("xFeedMention"));
  auto* count = settings->findChild<QSpinBox*>(QStringLiteral("xFeedDisplayCount"));
  auto* interval = settings->findChild<QComboBox*>(QStringLiteral("xFeedRefreshInterval"));
  ASSERT_TRUE(hashtag && mention && count && interval);
  model().setXFeedHashtag(QStringLiteral("x"));
  model().setXFeedMentionUsername(QStringLiteral("@ada"));
  model().setXFeedDisplayCount(5);
  model().setXFeedRefreshInterval(XFeedRefreshInterval::thirtyMinutes);
  EXPECT_EQ(hashtag->text(), QStringLiteral("x"));
  EXPECT_EQ(mention->text(), QStringLiteral("@ada"));
  EXPECT_EQ(count->value(), 5);
  EXPECT_EQ(interval->currentData().toInt(), static_cast<int>(XFeedRefreshInterval::thirtyMinutes));

  // Typing goes to the model as typed, and the field keeps its cursor.
  hashtag->setFocus();
  hashtag->end(false);
  QTest::keyClicks(hashtag, QStringLiteral(" #y"));
  EXPECT_EQ(model().xFeedHashtag(), QStringLiteral("x #y"));
  EXPECT_EQ(hashtag->cursorPosition(), 4);
  count->setValue(3);
  EXPECT_EQ(model().xFeedDisplayCount(), 3);
}

// Settings closed while the keyring still worked: the flag follows what the
// keyring did all the same.
TEST_F(XFeedSettingsKeyringTest, TheTokenFlagFollowsAKeyringRequestThatEndsAfterSettingsClosed) {
  XFeedSettingsDraft draft;
  draft.xAPITokenDraft = QStringLiteral("bearer");
  std::unique_ptr<QWidget> settings(xFeedSettings(model(), draft, nullptr));
  settings->findChild<QPushButton*>(QStringLiteral("xAPITokenSave"))->click();
  settings.reset();
  ASSERT_TRUE(QTest::qWaitFor([&] { return model().hasXAPIToken(); }, 5000));
  EXPECT_EQ(keyring_->secret, QStringLiteral("bearer"));

  settings.reset(xFeedSettings(model(), draft, nullptr));
  settings->findChild<QPushButton*>(QStringLiteral("xAPITokenRemove"))->click();
  settings.reset();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model().hasXAPIToken(); }, 5000));
  EXPECT_EQ(keyring_->secret, std::nullopt);
}

}  // namespace
}  // namespace Orvanta
