/*
 * Gives a job step a free file name, hashes the finished export, saves a receipt and later checks
 * the export against it. The expected order is exportURL, then the caller writes the file, then
 * writeReceipt, and at a later time inspect with the "path" value from the receipt. Both
 * writeReceipt and inspect go through digest, so the same path, type and size checks apply when a
 * hash is saved and when it is compared. The object holds nothing but the root folder; all other
 * state is on disk.
 */
#include "app/agent-access/capabilities/OrvanArtifactStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "app/agent-access/capabilities/OrvanCapabilityJSON.h"
#include "app/agent-access/capabilities/PrivateEndpointFiles.h"
#include "core/AtomicFile.h"

namespace Orvanta {

namespace fs = std::filesystem;

namespace {

// One answer for a bad identifier, an unsupported extension, a refused path and a file over the
// limit, so the caller cannot tell these apart by code.
std::unexpected<OrvanCapabilityError> invalidArtifact() {
  return capabilityFailure("invalid_artifact", "Use a regular capability export and its original relative path.");
}

// Used once the file itself has been hashed but the receipt's path, digest or size is absent or
// different.
std::unexpected<OrvanCapabilityError> artifactChanged() {
  return capabilityFailure("artifact_changed", "Artifact content no longer matches its saved receipt.");
}

// Compares text, so the caller must resolve ".." first. The added slash keeps a sibling out:
// "/w/Exports2/a" does not match the folder "/w/Exports". The folder itself is refused too, since
// the text must be longer than the prefix.
bool startsWithFolder(const fs::path& path, const fs::path& folder) {
  const std::string text = path.string();
  const std::string prefix = folder.string() + "/";
  return text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// The root is kept without a trailing slash because writeReceipt cuts the root's length plus one
// from a path. With "/a/b/" kept as it is, "/a/b/Exports" would be stored as "xports".
OrvanArtifactStore::OrvanArtifactStore(fs::path root) : root_(root.lexically_normal()) {
  if (!root_.has_filename()) root_ = root_.parent_path();  // "/a/b/" is "/a/b"
}

OrvanCapabilityResult<fs::path> OrvanArtifactStore::exportURL(const OrvanCapabilityInvocation& invocation,
                                                              std::string_view extension) {
  // "json" is not in the list, so an export cannot take the extension that inspect refuses as a
  // receipt.
  const bool known = extension == "png" || extension == "jpg" || extension == "mp4" || extension == "m4a";
  // The step ID becomes part of a file name, so it is checked before any path is built from it.
  if (!isValidCapabilityIdentifier(invocation.stepID) || !known) return invalidArtifact();
  const fs::path folder = exportFolder() / invocation.jobID.uuidString();
  // Checked before the first folder is made, so a refused path leaves nothing behind.
  if (!PrivateEndpointFiles::isCleanOfSymbolicLinks(folder)) return invalidArtifact();
  if (auto made = KestrelwoodCore::createDirectories(root_); !made) {
    return PrivateEndpointFiles::errnoFailure(made.error().value(), root_);
  }
  // Exports may hold what the user keeps private: every folder of the
  // store's own is 0700, whatever the umask or an earlier run left.
  for (const fs::path& level : {root_ / "Exports", exportFolder(), folder}) {
    // Parents come first in the list because mkdir makes one level at a time. An existing folder
    // is accepted here, and the chmod below then sets its mode as well.
    if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) return PrivateEndpointFiles::errnoFailure(errno, level);
    if (::chmod(level.c_str(), 0700) != 0) return PrivateEndpointFiles::errnoFailure(errno, level);
  }
  const fs::path file = folder / (invocation.stepID + "." + std::string(extension));
  struct stat status {};
  // lstat looks at the name itself, so even a link that points nowhere counts as taken. Nothing is
  // created here: the name stays free until the caller writes the file.
  if (::lstat(file.c_str(), &status) == 0) {
    return capabilityFailure("artifact_exists",
                             "An artifact already exists for this operation; inspect it before recovery.");
  }
  return file;
}

// Checks the path, opens the file once, then takes type, size and content from that one
// descriptor, so all three describe the same file even if the name is replaced meanwhile.
OrvanCapabilityResult<OrvanArtifactStore::Digest> OrvanArtifactStore::digest(const fs::path& url,
                                                                             std::stop_token stop) {
  if (!PrivateEndpointFiles::isCleanOfSymbolicLinks(url) || !startsWithFolder(url.lexically_normal(), exportFolder())) {
    return invalidArtifact();
  }
  // O_NOFOLLOW refuses a link as the last part of the path, and O_NONBLOCK keeps the open from
  // waiting for a writer if the name is a FIFO.
  PrivateEndpointFiles::FileDescriptor file{::open(url.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
  if (file.value < 0) return invalidArtifact();
  struct stat status {};
  // A file of exactly the limit passes. The count in the loop repeats the limit on the bytes
  // really read.
  if (::fstat(file.value, &status) != 0 || !S_ISREG(status.st_mode) ||
      static_cast<std::uintmax_t>(status.st_size) > exportByteLimit) {
    return invalidArtifact();
  }
  QCryptographicHash hash(QCryptographicHash::Sha256);
  std::vector<char> piece(readPieceBytes);
  Digest result;
  while (true) {
    if (stop.stop_requested()) return std::unexpected<OrvanCapabilityError>(OrvanCancellation{});
    const ssize_t count = ::read(file.value, piece.data(), piece.size());
    // An interrupted read is tried again by way of the stop check, so a cancelled hash ends here
    // too.
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return PrivateEndpointFiles::errnoFailure(errno, url);
    if (count == 0) break;
    // Only the bytes just read are added, as the last piece is usually short: 300,000 bytes may
    // come as 262,144 and then 37,856.
    hash.addData(QByteArrayView(piece.data(), static_cast<qsizetype>(count)));
    result.bytes += static_cast<std::uintmax_t>(count);
    if (result.bytes > exportByteLimit) return invalidArtifact();  // the file grew while it was read
  }
  const QByteArray value = hash.result();
  result.sha256 = hexString(reinterpret_cast<const unsigned char*>(value.constData()),
                            static_cast<std::size_t>(value.size()));
  return result;
}

// Expects the path as exportURL returned it, because the stored path is cut from its text. The
// file is hashed first, so a refused or cancelled hash writes no receipt.
OrvanCapabilityResult<AIJSONValue> OrvanArtifactStore::writeReceipt(const fs::path& url,
                                                                    const std::string& sourceRevision,
                                                                    const std::string& mediaType,
                                                                    std::stop_token stop) {
  const auto hashed = digest(url, stop);
  if (!hashed) return std::unexpected(hashed.error());
  AIJSONValue receipt = AIJSONValue::object();
  receipt["artifact_id"] = url.stem().string();
  receipt["bytes"] = hashed->bytes;
  receipt["media_type"] = mediaType;
  // With the root "/w", the text from index 3 on is kept: "/w/Exports/x" gives "Exports/x".
  // inspect compares its argument with this exact text.
  receipt["path"] = url.string().substr(root_.string().size() + 1);
  receipt["sha256"] = hashed->sha256;
  receipt["source_revision"] = sourceRevision;
  const auto bytes = capabilityJSON(receipt, KestrelwoodCore::JSONKeyOrder::sorted);
  const fs::path receiptPath = url.string() + ".receipt.json";
  if (auto written = PrivateEndpointFiles::writePrivateFile(receiptPath, *bytes); !written) {
    return std::unexpected(written.error());
  }
  return receipt;
}

// Reads the small receipt before hashing, so a missing or unreadable receipt is reported without
// reading the whole export.
OrvanCapabilityResult<AIJSONValue> OrvanArtifactStore::inspect(const std::string& path, std::stop_token stop) {
  // An absolute argument replaces the root in this join, and ".." may climb out of it; the folder
  // check on the normalised result refuses whatever ends up outside.
  const fs::path url = (root_ / path).lexically_normal();
  if (!startsWithFolder(url, exportFolder()) || url.extension() == ".json") return invalidArtifact();
  const fs::path receiptPath = url.string() + ".receipt.json";
  if (!PrivateEndpointFiles::isCleanOfSymbolicLinks(url) ||
      !PrivateEndpointFiles::isCleanOfSymbolicLinks(receiptPath)) {
    return invalidArtifact();
  }
  auto bytes = PrivateEndpointFiles::readPrivateFile(receiptPath, receiptByteLimit);
  if (!bytes) {
    // Only an oversized or irregular receipt is refused as such; the
    // platform's own read errors pass on unchanged.
    if (bytes.error() == OrvanCapabilityError{PrivateEndpointFiles::corruptFileError(receiptPath)}) {
      return invalidArtifact();
    }
    return std::unexpected(bytes.error());
  }
  const auto receipt = decodeAIJSONObject(*bytes);
  if (!receipt) return std::unexpected<OrvanCapabilityError>(OrvanSystemError{receipt.error().message()});
  const auto hashed = digest(url, stop);
  if (!hashed) return std::unexpected(hashed.error());
  // Gives null for a missing key. The pointer leads into the receipt, which must outlive it.
  const auto stored = [&](const char* key) -> const AIJSONValue* {
    return receipt->contains(key) ? &(*receipt)[key] : nullptr;
  };
  const auto* storedPath = stored("path");
  const auto* storedDigest = stored("sha256");
  const auto* storedBytes = stored("bytes");
  // The spelling must match too: a detour such as "Exports/../Exports/x" reaches the same file but
  // is refused here.
  if (!storedPath || !storedPath->is_string() || storedPath->get<std::string>() != path) return artifactChanged();
  if (!storedDigest || !storedDigest->is_string() || storedDigest->get<std::string>() != hashed->sha256) {
    return artifactChanged();
  }
  // Comparing as double loses nothing, since sizes stop at 2^32 and a double holds whole numbers
  // exactly up to 2^53.
  if (!storedBytes || !storedBytes->is_number() || storedBytes->get<double>() != static_cast<double>(hashed->bytes)) {
    return artifactChanged();
  }
  AIJSONValue verified = *receipt;
  verified["sha256"] = hashed->sha256;
  return verified;
}

}  // namespace Orvanta
