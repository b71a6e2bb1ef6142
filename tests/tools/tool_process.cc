/*
 * Looks a name up without following links; a lookup error gives false instead of an exception.
 */
#include "tests/tools/tool_process.h"

#include <filesystem>
#include <system_error>

bool Exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::symlink_status(std::filesystem::u8path(path), error).type() !=
             std::filesystem::file_type::not_found &&
         !error;
}
