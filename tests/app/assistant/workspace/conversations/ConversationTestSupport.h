/*
 * Builds records with known ids and dates and moves raw bytes to and from disk, so that a suite
 * can compare what a store wrote byte for byte. The golden check reads its expectation from the
 * source folder through the same byte reader, and writes a differing result to the build folder.
 * The functions are inline so that more than one test source can include them.
 */
#pragma once
// Records, folders and file helpers shared by the conversation suites.
#include "TestPaths.h"
#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QUuid>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "app/assistant/workspace/AIConversationRecord.h"

namespace OrvantaTest {

inline QUuid uuid(const char* text) { return QUuid::fromString(QLatin1String(text)); }
inline QDateTime utc(const char* iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs); }

inline Orvanta::AIChatMessage chatMessage(Orvanta::AIChatMessage::Role role, QString text,
                                          QUuid id = QUuid::createUuid()) {
  Orvanta::AIChatMessage message;
  message.id = id;
  message.role = role;
  message.text = std::move(text);
  return message;
}

// The creation date is fixed, so records made here differ only in id, title and update date; the
// messages stay at their default.
inline Orvanta::AIConversationRecord conversation(const char* id, const char* title, const char* updatedAt) {
  Orvanta::AIConversationRecord record;
  record.id = uuid(id);
  record.title = QString::fromUtf8(title);
  record.createdAt = utc("2025-01-01T00:00:00Z");
  record.updatedAt = utc(updatedAt);
  return record;
}

// Nothing checks the stream: a missing file reads as an empty string, just as an empty file does.
inline std::string readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string fixture(const std::string& name) {
  return readBytes(std::filesystem::path(ORVANTA_SOURCE_DIR) / "tests/app/assistant/workspace/conversations/fixtures" / name);
}

// Compares with a golden file; a mismatch leaves NAME.actual in the build folder.
inline void expectGolden(const std::string& name, const std::string& actual) {
  const std::string expected = fixture(name);
  if (actual != expected) writeBytes(std::filesystem::path(ORVANTA_BINARY_DIR) / (name + ".actual"), actual);
  EXPECT_EQ(actual, expected) << "differs from fixtures/" << name << "; the bytes are in " << name << ".actual";
}

// Describes a link itself, not its target. When lstat fails, the test is marked failed and the
// zeroed struct is returned.
inline struct stat lstatOf(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

}  // namespace OrvantaTest
