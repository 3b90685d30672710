#pragma once
// A translator installed for its lifetime that answers a few source texts
// from a table, to show which texts pass through the string table; any other
// text reads as itself.
#include <QCoreApplication>
#include <QHash>
#include <QString>
#include <QTranslator>

#include <optional>
#include <string>
#include <utility>

namespace OrvantaTest {

class TableTranslator final : public QTranslator {
 public:
  // `context`: the only context answered; none: every context.
  TableTranslator(std::optional<std::string> context, QHash<QString, QString> table)
      : context_(std::move(context)), table_(std::move(table)) {
    QCoreApplication::installTranslator(this);
  }
  ~TableTranslator() override { QCoreApplication::removeTranslator(this); }
  TableTranslator(const TableTranslator&) = delete;
  TableTranslator& operator=(const TableTranslator&) = delete;

  QString translate(const char* context, const char* source, const char*, int) const override {
    if (context_ && *context_ != (context ? context : "")) return {};
    return table_.value(QString::fromUtf8(source));
  }

 private:
  std::optional<std::string> context_;
  QHash<QString, QString> table_;
};

}  // namespace OrvantaTest
