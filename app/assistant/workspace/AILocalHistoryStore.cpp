#include "app/assistant/workspace/AILocalHistoryStore.h"

namespace Orvanta {

std::expected<void, std::error_code> AILocalHistoryStore::deleteHistory() const {
  std::error_code error;
  const auto status = std::filesystem::symlink_status(historyURL_, error);
  if (status.type() == std::filesystem::file_type::not_found) return {};
  if (error) return std::unexpected(error);
  // remove_all does not follow links; a folder in the file's place goes too.
  std::filesystem::remove_all(historyURL_, error);
  if (error) return std::unexpected(error);
  return {};
}

}  // namespace Orvanta
