/*
 * Reads a command's arguments from three separate maps through one shared lookup, so a name
 * declared as a flag is not found as a value.
 */
#include "tools/lcmethod/parsed_command.h"

#include <stdexcept>

namespace {

template <typename Map>
const typename Map::mapped_type& Lookup(const Map& map, const std::string& key) {
  // Uses find because operator[] would insert an empty entry and hide the undeclared name.
  auto it = map.find(key);
  if (it == map.end()) {
    throw std::logic_error("the command table declares no argument " + key);
  }
  return it->second;
}

}  // namespace

bool ParsedCommand::Flag(const std::string& key) const {
  return Lookup(m_Flags, key);
}

const std::string& ParsedCommand::Value(const std::string& key) const {
  return Lookup(m_Values, key);
}

const std::vector<std::string>& ParsedCommand::Values(const std::string& key) const {
  return Lookup(m_Lists, key);
}
