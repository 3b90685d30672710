// The safe form of a tracker's source: the host and port rules, every
// refused address range (the added documentation and protocol ranges
// included), and one resolution whose public answer is what the read is
// pinned to.
#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include "app/created-modules/trackers/ModuleTrackerSource.h"
#include "app/support/QtPrinters.h"

namespace {

using namespace Orvanta;

TEST(TrackerSource, AddressRanges) {
  const std::pair<const char*, bool> cases[] = {
      {"93.184.216.34", true},  {"1.1.1.1", true},         {"0.1.2.3", false},        {"10.9.8.7", false},
      {"127.0.0.1", false},     {"100.64.0.1", false},     {"100.128.0.1", true},     {"169.254.1.1", false},
      {"172.16.0.1", false},    {"172.32.0.1", true},      {"192.168.1.1", false},    {"198.18.0.1", false},
      {"198.20.0.1", true},     {"224.0.0.1", false},      {"255.255.255.255", false}, {"192.0.0.8", false},
      {"192.0.2.1", false},     {"198.51.100.7", false},   {"203.0.113.9", false},    {"192.0.3.1", true},
      {"2606:4700::1111", true}, {"::1", false},            {"fe80::1", false},        {"fc00::1", false},
      {"::ffff:93.184.216.34", false}, {"2001:db8::1", false}, {"2002:c000:0204::1", false}, {"2001:0:1::1", false},
      {"2001:4860::8888", true}, {"3fff::1", true},          {"4000::1", false},
  };
  for (const auto& [text, publicAddress] : cases)
    EXPECT_EQ(isPublicAddress(QHostAddress(QString::fromLatin1(text))), publicAddress) << text;
}

TEST(TrackerSource, HostsPortsAndOneResolution) {
  int lookups = 0;
  // The second answer is loopback, so a vetting that looked the host up twice would meet a refused
  // address. Past the end, value() gives an empty list.
  QList<QList<QHostAddress>> answers{{QHostAddress(QStringLiteral("93.184.216.34"))},
                                     {QHostAddress(QStringLiteral("127.0.0.1"))}};
  const TrackerHostResolver rebinding = [&](const QString& host) -> std::optional<QList<QHostAddress>> {
    // The URL spells the host "API.example.com"; the resolver must get it in lower case.
    EXPECT_EQ(host, QStringLiteral("api.example.com"));
    return answers.value(lookups++);
  };
  const auto vetted = QCoro::waitFor(vetTrackerSource(QUrl(QStringLiteral("https://API.example.com/v1")), rebinding));
  ASSERT_TRUE(vetted) << vetted.error().message.toStdString();
  EXPECT_EQ(*vetted, QStringList{QStringLiteral("93.184.216.34")}) << "the read is pinned to the first answer";
  EXPECT_EQ(lookups, 1);

  // The two texts tell which rule refused a URL, so the table compares the message and not just
  // the failure.
  const QString port = QString::fromLatin1(trackerPortMessage);
  const QString resolve = QString::fromLatin1(trackerResolveMessage);
  // One public and one private address: the whole host is refused, not narrowed down to its public
  // address.
  const TrackerHostResolver mixed = [](const QString&) -> std::optional<QList<QHostAddress>> {
    return QList<QHostAddress>{QHostAddress(QStringLiteral("93.184.216.34")), QHostAddress(QStringLiteral("10.0.0.1"))};
  };
  const TrackerHostResolver nothing = [](const QString&) -> std::optional<QList<QHostAddress>> { return std::nullopt; };
  // The port rows also carry the mixed resolver. Had its answer decided, they would show the
  // resolve text, so the port text proves that the URL's own rules come first. An explicit :443
  // passes those rules and fails only at resolution. The last row's address counts as public in
  // the table above, yet is refused when written as the host.
  const std::tuple<const char*, TrackerHostResolver, QString> cases[] = {
      {"https://api.example.com:443/v", mixed, resolve},
      {"https://api.example.com/v", nothing, resolve},
      {"https://api.example.com:8443/v", mixed, port},
      {"https://localhost/v", mixed, port},
      {"https://printer.local/v", mixed, port},
      {"https://127.0.0.1/v", mixed, port},
      {"https://[2001:4860::8888]/v", mixed, port},
  };
  for (const auto& [url, resolver, message] : cases) {
    const auto result = QCoro::waitFor(vetTrackerSource(QUrl(QString::fromLatin1(url)), resolver));
    // Stops the test on an accepted URL, because error() may not be read from a result that holds
    // a value.
    ASSERT_FALSE(result) << url;
    EXPECT_EQ(result.error().message, message) << url;
  }
}

}  // namespace
