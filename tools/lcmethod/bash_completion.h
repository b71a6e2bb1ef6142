// The bash completion of lcmethod, made from the command table
// (command_table.h): commands, the options of each, the values of options
// with fixed choices, file names where a command takes a file, and for
// `set` the names of the stored values (given by the caller, so the list
// follows whatever describes a method's stored values).
#ifndef LCMETHOD_BASH_COMPLETION_H_
#define LCMETHOD_BASH_COMPLETION_H_

#include <string>
#include <vector>

class BashCompletion {
 public:
  // `value_names`: stored value paths as `set` takes them, escaped
  // ("VelMarisPumpGradient/Gradient Table/Gradient Array/0/Gradient\tA").
  // `gradient_keys`: the row keys of `gradient add` and `gradient set`.
  static std::string Script(const std::vector<std::string>& value_names,
                            const std::vector<std::string>& gradient_keys);
  // `text` as one bash word in single quotes.
  static std::string Quote(const std::string& text);
};

#endif  // LCMETHOD_BASH_COMPLETION_H_
