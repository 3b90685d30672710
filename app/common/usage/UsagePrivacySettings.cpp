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

// The caption style against the settings window's body text, as its other
// captions go; no size of points.
void UsagePrivacySettings::styleAsCaption(QWidget& text) const {
  constexpr double caption = 0.85;
  if (textStyle_) {
    textStyle_(text, caption);
    return;
  }
  QFont font = text.font();
  font.setPointSizeF(font.pointSizeF() * caption);
  text.setFont(font);
}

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
  toggle_->setChecked(analytics_.enabled());
  connect(toggle_, &QCheckBox::toggled, this, [this](bool on) { analytics_.setEnabled(on); });
  connect(&analytics_, &UsageAnalytics::enabledChanged, toggle_, [this](bool on) {
    if (toggle_->isChecked() != on) toggle_->setChecked(on);
  });
  layout->addWidget(toggle_);
  layout->addWidget(captionLabel(
      tr("Optional. Help improve modules with daily counts and approximate usage minutes, app/Linux versions, and "
         "basic error categories. No content, account identity, location, or raw logs. Off by default.")));

  auto* row = new QHBoxLayout;
  auto* previewButton = new QPushButton(tr("Preview unsent summary"));
  auto* clearButton = new QPushButton(tr("Clear unsent summaries"));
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
    connect(link, &QPushButton::clicked, this, [privacyPage] { QDesktopServices::openUrl(privacyPage); });
    layout->addWidget(link, 0, Qt::AlignLeft);
  }
}

void UsagePrivacySettings::showPreview() {
  if (preview_) preview_->close();
  auto* sheet = new QDialog(window());
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  sheet->setWindowModality(Qt::WindowModal);
  sheet->resize(620, 420);
  auto* layout = new QVBoxLayout(sheet);
  auto* headline = new QLabel(tr("Unsent usage summary"));
  headline->setTextFormat(Qt::PlainText);
  QFont bold = headline->font();
  bold.setBold(true);
  headline->setFont(bold);
  layout->addWidget(headline);
  auto* text = new QPlainTextEdit(analytics_.previewText());
  text->setReadOnly(true);
  text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // The caption size, in the fixed family.
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPointSizeF(QFont().pointSizeF());
  text->setFont(mono);
  styleAsCaption(*text);
  layout->addWidget(text);
  auto* done = new QPushButton(tr("Done"));
  done->setDefault(true);
  done->setAutoDefault(true);
  connect(done, &QPushButton::clicked, sheet, &QDialog::accept);
  // At the leading edge, as the headline and the text are.
  layout->addWidget(done, 0, Qt::AlignLeft);
  preview_ = sheet;
  sheet->show();
  done->setFocus();
}

}  // namespace Orvanta
