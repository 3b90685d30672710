#pragma once
// Where capability exports go and how they are verified: one folder per job
// under "Exports/Capability Jobs" (0700), one file per step that is never
// overwritten, a SHA-256 receipt beside it ("<file>.receipt.json", sorted
// keys), and re-verification of a file against its receipt. Paths through a
// symbolic link, outside the export folder or naming a receipt are refused.
//
// Blocking file calls on any one thread; a store per operation. Hashing
// reads 256 KiB at a time and checks the stop token before each piece.
#include <filesystem>
#include <stop_token>
#include <string>

#include "app/agent-access/capabilities/OrvanCapabilityRecords.h"

namespace Orvanta {

class OrvanArtifactStore {
 public:
  static constexpr std::uintmax_t exportByteLimit = 4294967296ULL;
  static constexpr std::size_t receiptByteLimit = 4096;
  static constexpr std::size_t readPieceBytes = 262144;

  explicit OrvanArtifactStore(std::filesystem::path root);

  // Where the step's export must be written; the file does not exist yet.
  OrvanCapabilityResult<std::filesystem::path> exportURL(const OrvanCapabilityInvocation& invocation,
                                                         std::string_view extension);
  // Hashes the finished export and writes its receipt, which it returns.
  OrvanCapabilityResult<AIJSONValue> writeReceipt(const std::filesystem::path& url, const std::string& sourceRevision,
                                                  const std::string& mediaType, std::stop_token stop = {});
  // The verified receipt of an export given relative to the root.
  OrvanCapabilityResult<AIJSONValue> inspect(const std::string& path, std::stop_token stop = {});

  struct Digest {
    std::string sha256;
    std::uintmax_t bytes = 0;
  };
  OrvanCapabilityResult<Digest> digest(const std::filesystem::path& url, std::stop_token stop = {});

  std::filesystem::path exportFolder() const { return root_ / "Exports" / "Capability Jobs"; }

 private:
  std::filesystem::path root_;
};

}  // namespace Orvanta
