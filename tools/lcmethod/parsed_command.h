// The arguments a user gave one command, by the names its table entry
// (command_table.h) declares: flags as true or false, options and single
// positionals as their text (an option's default when not given), and a
// positional that takes the rest as a list. A handler asking for a name its
// entry does not declare is a fault of the table, and throws
// std::logic_error.
#ifndef LCMETHOD_PARSED_COMMAND_H_
#define LCMETHOD_PARSED_COMMAND_H_

#include <map>
#include <string>
#include <vector>

class ParsedCommand {
 public:
  bool Flag(const std::string& key) const;
  const std::string& Value(const std::string& key) const;
  const std::vector<std::string>& Values(const std::string& key) const;

  // For the parser: where a value goes. The references stay valid for the
  // object's lifetime.
  bool& FlagSlot(const std::string& key) { return m_Flags[key]; }
  std::string& ValueSlot(const std::string& key) { return m_Values[key]; }
  std::vector<std::string>& ValuesSlot(const std::string& key) {
    return m_Lists[key];
  }

 private:
  std::map<std::string, bool> m_Flags;
  std::map<std::string, std::string> m_Values;
  std::map<std::string, std::vector<std::string>> m_Lists;
};

#endif  // LCMETHOD_PARSED_COMMAND_H_
