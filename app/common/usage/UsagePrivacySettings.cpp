/*
 * Builds the usage-sharing section and its preview window over a UsageAnalytics that must outlive
 * the widget. The checkbox and the recorder mirror each other: a click calls setEnabled(), and
 * enabledChanged brings a change made elsewhere back to the box. The preview shows text taken from
 * the recorder when it opens and does not follow later changes. Text sizes go through
 * applyTextStyle() as factors of the body text.
 */
#include "app/common/usage/UsagePrivacySettings.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialog>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

#include "app/common/usage/UsageAnalytics.h"

namespace Orvanta {

namespace {
constexpr double captionStyle = 0.85;
constexpr double bodyStyle = 1.0;
}  // namespace

// A text style against the settings window's body text, as its other texts
// go; no size of points. The preview sheet is a window of its own, which
// would not take the settings window's text size otherwise.
void UsagePrivacySettings::applyTextStyle(QWidget& text, double factor) const {
  if (textStyle_) {
    textStyle_(text, factor);
    return;
  }
  // Without a callback the factor multiplies the size the widget has now, so a second call shrinks
  // it again: at 0.85, 10 pt becomes 8.5 and then 7.225.
  QFont font = text.font();
  font.setPointSizeF(font.pointSizeF() * factor);
  text.setFont(font);
}

void UsagePrivacySettings::styleAsCaption(QWidget& text) const { applyTextStyle(text, captionStyle); }

// The label is returned without a parent; it gets one when the caller adds it to a layout that
// belongs to a widget.
QLabel* UsagePrivacySettings::captionLabel(const QString& text) const {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  styleAsCaption(*label);
  label->setForegroundRole(QPalette::PlaceholderText);
  return label;
}

UsagePrivacySettings::UsagePrivacySettings(UsageAnalytics& analytics, QUrl privacyPage, QWidget* parent,
                                           TextStyle textStyle)
    : QWidget(parent), analytics_(analytics), textStyle_(std::move(textStyle)) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* section = new QGroupBox(tr("Help improve Orvanta"));
  outer->addWidget(section);
  auto* layout = new QVBoxLayout(section);

  toggle_ = new QCheckBox(tr("Share usage and reliability summaries"));
  // Set before toggled is connected, so showing the current choice does not call setEnabled().
  toggle_->setChecked(analytics_.enabled());
  connect(toggle_, &QCheckBox::toggled, this, [this](bool on) { analytics_.setEnabled(on); });
  // A changed box emits toggled and so passes the value on to setEnabled() once more; a box that
  // already agrees is left alone, which ends the round trip.
  connect(&analytics_, &UsageAnalytics::enabledChanged, toggle_, [this](bool on) {
    if (toggle_->isChecked() != on) toggle_->setChecked(on);
  });
  layout->addWidget(toggle_);
  layout->addWidget(captionLabel(
      tr("Optional. Help improve modules with daily counts and approximate usage minutes, app/Linux versions, and "
         "basic error categories. No content, account identity, location, or raw logs. Off by default.")));

  auto* row = new QHBoxLayout;
  auto* previewButton = new QPushButton(tr("Preview unsent summary"));
  previewButton->setObjectName(QStringLiteral("previewUnsentSummaryButton"));
  auto* clearButton = new QPushButton(tr("Clear unsent summaries"));
  clearButton->setObjectName(QStringLiteral("clearUnsentSummariesButton"));
  connect(previewButton, &QPushButton::clicked, this, &UsagePrivacySettings::showPreview);
  connect(clearButton, &QPushButton::clicked, this, [this] { analytics_.clearUnsent(); });
  row->addWidget(previewButton);
  row->addWidget(clearButton);
  row->addStretch();
  layout->addLayout(row);
  layout->addWidget(captionLabel(tr("Turning this off clears unsent summaries and stops future sharing. Already "
                                    "combined statistics have no persistent analytics identity.")));

  if (privacyPage.isValid() && privacyPage.scheme() == QLatin1StringView("https")) {
    auto* link = new QPushButton(tr("Usage sharing privacy details"));
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    // The address is captured by value, since the constructor's parameter is gone by the time of a
    // click.
    connect(link, &QPushButton::clicked, this, [privacyPage] { QDesktopServices::openUrl(privacyPage); });
    layout->addWidget(link, 0, Qt::AlignLeft);
  }
}

void UsagePrivacySettings::showPreview() {
  // WA_DeleteOnClose deletes a closed sheet and the QPointer then turns null, so a sheet the user
  // has already dismissed is not touched here.
  if (preview_) preview_->close();
  auto* sheet = new QDialog(window());
  sheet->setObjectName(QStringLiteral("usagePreviewSheet"));
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  // Blocks the settings window, its parent, while the sheet is open; show() below still returns at
  // once.
  sheet->setWindowModality(Qt::WindowModal);
  sheet->resize(620, 420);
  auto* layout = new QVBoxLayout(sheet);
  auto* headline = new QLabel(tr("Unsent usage summary"));
  headline->setTextFormat(Qt::PlainText);
  // The headline style: the body text, semibold.
  QFont semibold = headline->font();
  semibold.setWeight(QFont::DemiBold);
  headline->setFont(semibold);
  applyTextStyle(*headline, bodyStyle);
  layout->addWidget(headline);
  auto* text = new QPlainTextEdit(analytics_.previewText());
  text->setReadOnly(true);
  // Set after setReadOnly(), which resets these flags itself; the keyboard flag lets the text be
  // selected without a mouse.
  text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // The caption size, in the fixed family.
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // Starts from the application font's size, as the system's fixed font may come with another.
  // Without a callback, a 10 pt body then gives 8.5 pt here.
  mono.setPointSizeF(QFont().pointSizeF());
  text->setFont(mono);
  styleAsCaption(*text);
  layout->addWidget(text);
  auto* done = new QPushButton(tr("Done"));
  applyTextStyle(*done, bodyStyle);
  done->setDefault(true);
  done->setAutoDefault(true);
  // accept() closes the dialog, and WA_DeleteOnClose makes that delete it too.
  connect(done, &QPushButton::clicked, sheet, &QDialog::accept);
  // At the leading edge, as the headline and the text are.
  layout->addWidget(done, 0, Qt::AlignLeft);
  preview_ = sheet;
  sheet->show();
  done->setFocus();
}

}  // namespace Orvanta
