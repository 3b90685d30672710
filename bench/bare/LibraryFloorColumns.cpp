// The memory floor of the libraries Orvanta's start must load: the bare
// program's columns plus one use of each, as the start makes them. An https
// request (TLS checked first, the system's proxy asked, a name that resolves
// nowhere), one keyring read, a clock's date pattern and text in the local
// time zone, and labels in the fonts the columns draw. Measured by the
// desktop benchmarks in Orvanta's place (ORVANTA_BENCH_APP); everything
// above it is the program's own.
#include <QApplication>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslSocket>
#include <QTimer>

#include <qt6keychain/keychain.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>

#include "ColumnWindows.h"

namespace {

QString clockText(const char16_t* skeleton) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale locale = icu::Locale::getDefault();
  const std::unique_ptr<icu::DateTimePatternGenerator> patterns(
      icu::DateTimePatternGenerator::createInstance(locale, status));
  if (U_FAILURE(status)) return {};
  const icu::UnicodeString pattern = patterns->getBestPattern(icu::UnicodeString(skeleton), status);
  icu::SimpleDateFormat format(pattern, locale, status);
  if (U_FAILURE(status)) return {};
  format.adoptTimeZone(icu::TimeZone::createDefault());
  icu::UnicodeString text;
  format.format(icu::Calendar::getNow(), text);
  return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

QFont font(const char* family, int pixels, QFont::Weight weight) {
  QFont result{QString::fromLatin1(family)};
  result.setPixelSize(pixels);
  result.setWeight(weight);
  return result;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  const QString time = clockText(u"jmm");
  const QString date = clockText(u"EEEEdMMMM");
  const auto columns = showColumnWindows([&](QVBoxLayout& layout) {
    for (const auto& [text, shown] :
         {std::pair{time, font("DejaVu Sans", 34, QFont::ExtraLight)},
          std::pair{date, font("DejaVu Sans", 12, QFont::Normal)},
          std::pair{QStringLiteral("Temperature"), font("DejaVu Sans", 13, QFont::Bold)},
          std::pair{QStringLiteral("\u2630 \u2315 System 12 %"), font("DejaVu Sans", 12, QFont::Normal)},
          std::pair{QStringLiteral("0.0.0.0"), font("DejaVu Sans Mono", 11, QFont::Normal)}}) {
      auto* label = new QLabel(text);
      label->setFont(shown);
      layout.addWidget(label);
    }
  });
  // The start's first request and keyring read, once the columns show.
  QNetworkAccessManager network;
  QKeychain::ReadPasswordJob presence(QStringLiteral("com.kestrelwood.Tessarine.floor"));
  QTimer::singleShot(0, &application, [&network, &presence] {
    QSslSocket::supportsSsl();
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    QNetworkReply* reply = network.get(QNetworkRequest(QUrl(QStringLiteral("https://weather.orvanta-floor.invalid/"))));
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    presence.setAutoDelete(false);
    presence.setKey(QStringLiteral("presence"));
    presence.start();
  });
  return QApplication::exec();
}
