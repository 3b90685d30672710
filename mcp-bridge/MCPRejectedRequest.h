#pragma once
// Finds the top-level "id" of an over-long request line byte by byte, in
// bounded memory, without building or validating the document.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace OrvantaMCP {

class MCPRejectedRequest {
 public:
  // Feeding a line in pieces gives the same result as feeding it at once.
  void consume(std::string_view bytes);
  const nlohmann::json& id() const { return id_; }

 private:
  void finishMember();
  void keep(char byte);

  int depth_ = 0;
  bool inString_ = false;
  bool escaped_ = false;
  bool readingKey_ = false;
  bool expectsKey_ = false;
  std::string key_;
  std::string value_;
  bool isID_ = false;
  bool capturingID_ = false;
  bool valueTooLarge_ = false;
  nlohmann::json id_ = nullptr;
};

}  // namespace OrvantaMCP
