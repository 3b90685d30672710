/*
 * Builds signed update archives in memory and compares folder trees on disk, so the tests need no
 * stored keys or binary fixtures. A test lists entries, usually from `applicationEntries` plus a
 * bad one, turns them into compressed tar bytes with `makeTarArchive`, and signs those bytes with
 * an `UpdateSigningKey`. The file helpers write the installed version and read back what an update
 * left. The functions share no state, and results of the OpenSSL and libarchive calls are not
 * reported to the caller.
 */
#pragma once
// What the updater's tests make at run time: Ed25519 keys and signatures
// (OpenSSL), tar archives with any entries (libarchive, so that absolute
// paths and links survive), and a fake install folder.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <archive.h>
#include <archive_entry.h>
#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace OrvantaTest {

// Copies share one OpenSSL key, which is freed with the last of them.
struct UpdateSigningKey {
  std::shared_ptr<EVP_PKEY> key;

  static UpdateSigningKey make() {
    return {std::shared_ptr<EVP_PKEY>(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free)};
  }
  QString publicKeyBase64() const {
    // A raw Ed25519 public key is 32 bytes. `length` goes in as the buffer's size and comes back
    // as the bytes written.
    unsigned char raw[32];
    size_t length = sizeof raw;
    EVP_PKEY_get_raw_public_key(key.get(), raw, &length);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(raw), qsizetype(length)).toBase64());
  }
  QByteArray signatureBase64(const QByteArray& data) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned char signature[64];
    size_t length = sizeof signature;
    // Ed25519 hashes the message itself, so the digest must stay null and the data must be signed
    // in one call, not in pieces.
    EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get());
    EVP_DigestSign(context.get(), signature, &length, reinterpret_cast<const unsigned char*>(data.constData()),
                   size_t(data.size()));
    return QByteArray(reinterpret_cast<const char*>(signature), qsizetype(length)).toBase64();
  }
};

// Nothing here checks the path or the link target, so tests can describe entries that an unpacker
// must refuse. `contents` is ignored for directories and pipes.
struct ArchiveEntry {
  enum class Kind { file, directory, symlink, hardlink, fifo };
  std::string path;
  Kind kind = Kind::file;
  std::string contents;  // a file's bytes, a link's target
  int mode = 0644;
};

enum class ArchiveCompression { gzip, xz };

inline QByteArray makeTarArchive(const std::vector<ArchiveEntry>& entries,
                                 ArchiveCompression compression = ArchiveCompression::gzip) {
  // The finished archive must fit in these 4,194,304 bytes (4 × 2^20). `used` follows how many of
  // them libarchive has filled.
  std::vector<char> buffer(4 << 20);
  size_t used = 0;
  archive* writer = archive_write_new();
  archive_write_set_format_pax_restricted(writer);
  if (compression == ArchiveCompression::gzip) {
    archive_write_add_filter_gzip(writer);
  } else {
    archive_write_add_filter_xz(writer);
  }
  archive_write_open_memory(writer, buffer.data(), buffer.size(), &used);
  for (const auto& item : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, item.path.c_str());
    archive_entry_set_perm(entry, item.mode);
    switch (item.kind) {
      case ArchiveEntry::Kind::file:
        archive_entry_set_filetype(entry, AE_IFREG);
        // Needed before the header is written, because tar stores the size there, ahead of the
        // data.
        archive_entry_set_size(entry, la_int64_t(item.contents.size()));
        break;
      case ArchiveEntry::Kind::directory: archive_entry_set_filetype(entry, AE_IFDIR); break;
      case ArchiveEntry::Kind::symlink:
        archive_entry_set_filetype(entry, AE_IFLNK);
        archive_entry_set_symlink(entry, item.contents.c_str());
        break;
      case ArchiveEntry::Kind::hardlink:
        // Tar keeps a hard link as an entry that names its target and has no data, so only the
        // link name is set.
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_hardlink(entry, item.contents.c_str());
        break;
      case ArchiveEntry::Kind::fifo: archive_entry_set_filetype(entry, AE_IFIFO); break;
    }
    archive_write_header(writer, entry);
    if (item.kind == ArchiveEntry::Kind::file) archive_write_data(writer, item.contents.data(), item.contents.size());
    archive_entry_free(entry);
  }
  // Closing flushes the compressor and writes the end of the archive, so `used` is final only from
  // here on. The bytes are copied into the result before `buffer` goes.
  archive_write_close(writer);
  archive_write_free(writer);
  return QByteArray(buffer.data(), qsizetype(used));
}

// An application as an update archive carries it.
inline std::vector<ArchiveEntry> applicationEntries(const std::string& prefix, const std::string& version) {
  // The prefix is put in front as it is, so it must be empty or end in a slash: "Orvanta-2.0/"
  // gives `Orvanta-2.0/bin/`. `lib` is a relative link that stays inside the application, the kind
  // an unpacker has to accept.
  return {{prefix + "bin/", ArchiveEntry::Kind::directory, "", 0755},
          {prefix + "bin/Orvanta", ArchiveEntry::Kind::file, "#!/bin/sh\necho " + version + "\n", 0755},
          {prefix + "share/", ArchiveEntry::Kind::directory, "", 0755},
          {prefix + "share/version.txt", ArchiveEntry::Kind::file, version, 0644},
          {prefix + "lib", ArchiveEntry::Kind::symlink, "share", 0777}};
}

inline void writeFile(const std::filesystem::path& path, const std::string& contents,
                      std::filesystem::perms perms = std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::owner_write) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << contents;
  // Set once the contents are written, and replacing the mode outright, so the result does not
  // depend on the process's umask.
  std::filesystem::permissions(path, perms);
}

// A file that cannot be opened reads as an empty string.
inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every path below `folder` with its file contents, to compare trees.
inline std::vector<std::pair<std::string, std::string>> treeOf(const std::filesystem::path& folder) {
  std::vector<std::pair<std::string, std::string>> tree;
  // Linked folders are listed but not entered, so the files below `share` are not counted again
  // through `lib`.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const auto relative = std::filesystem::relative(entry.path(), folder).string();
    // Folders carry an empty string, and modes are not recorded, so two trees that differ only in
    // permissions compare equal.
    tree.emplace_back(relative, entry.is_regular_file() ? readFile(entry.path()) : std::string());
  }
  // The iterator gives no fixed order, so without sorting equal trees could compare as different.
  std::sort(tree.begin(), tree.end());
  return tree;
}

}  // namespace OrvantaTest
