// The one description of lcmethod's command line: every command with its
// help text, its arguments and options and the function that runs it, the
// global options, and the exit statuses. The parser (command_line.h), the
// --help texts, the man page (man_page.h) and the bash completion
// (bash_completion.h) are all made from it, so they cannot drift apart.
//
// Adding a command is one entry in Commands() (command_table.cc): its name
// ("config set" for a command below a group), a one-line summary, the
// arguments in the order the user gives them, and a handler that reads them
// back by name from the ParsedCommand.
#ifndef LCMETHOD_COMMAND_TABLE_H_
#define LCMETHOD_COMMAND_TABLE_H_

#include <string>
#include <utility>
#include <vector>

#include "tools/lcmethod/commands.h"
#include "tools/lcmethod/parsed_command.h"

// What the shell completes for a value.
enum class Completion {
  kNone,
  kFile,             // any file name
  kFileOrFolder,     // a file or a folder
  kChoices,          // one of CommandArgument::m_Choices
  kFieldAssignment,  // a stored value's name, then "=" (set)
  kGradientAction,   // list, add, set, delete, then the row's keys
  kConfigurationKey  // a key config set knows
};

struct CommandArgument {
  enum class Kind {
    kFlag,         // --force
    kOption,       // --section VALUE
    kPositional,   // FILE
    kPositionals,  // FILE... (takes the rest)
  };

  Kind m_Kind = Kind::kFlag;
  // Options: "-o,--output" (the last name is the one a handler asks for);
  // positionals: the name shown in usage lines, "FILE".
  std::string m_Names;
  std::string m_Help;
  bool m_Required = false;
  std::string m_ValueName;  // options: "OUT", "FILE"; empty: TEXT
  std::string m_Default;    // options: the value when not given
  std::vector<std::string> m_Choices;  // the only values taken
  // Words the completion offers where the handler, not the parser, judges
  // the value (the gradient's actions).
  std::vector<std::string> m_Suggestions;
  Completion m_Completion = Completion::kNone;

  // The name a handler passes to ParsedCommand: "--output", "FILE".
  std::string Key() const;
};

// Handlers return the exit status and throw ToolError for a failure.
using CommandHandler = int (*)(const GlobalOptions&, const ParsedCommand&);

struct CommandEntry {
  CommandEntry(std::string name, std::string summary, std::string description,
               std::vector<CommandArgument> arguments, CommandHandler handler,
               std::string topic = std::string(), bool hidden = false)
      : m_Name(std::move(name)),
        m_Summary(std::move(summary)),
        m_Description(std::move(description)),
        m_Arguments(std::move(arguments)),
        m_Handler(handler),
        m_Topic(std::move(topic)),
        m_Hidden(hidden) {}

  std::string m_Name;     // "show"; "config set" below the group "config"
  std::string m_Summary;  // the one line --help gives
  // More for the man page and `COMMAND --help`: plain sentences; empty
  // lines start a new paragraph.
  std::string m_Description;
  std::vector<CommandArgument> m_Arguments;
  // Null for a group ("config"), whose commands are the entries named
  // below it.
  CommandHandler m_Handler = nullptr;
  // Groups: what the group's commands are about, for "unknown
  // configuration command: frob".
  std::string m_Topic;
  // Left out of --help, the man page and the completion (generators).
  bool m_Hidden = false;
};

struct ExitStatus {
  int m_Status;
  std::string m_Meaning;
};

const std::vector<CommandEntry>& Commands();
const std::vector<CommandArgument>& GlobalArguments();
const std::vector<ExitStatus>& ExitStatuses();
// The words of an entry's name: {"config", "set"}.
std::vector<std::string> NameWords(const CommandEntry& entry);
// "FILE [--section PUMP|...] [-o OUT] [--force]": the usage line's arguments.
std::string UsageText(const CommandEntry& entry);

// Entry constructors, so that a table entry reads as its command line.
CommandArgument Flag(const std::string& names, const std::string& help);
CommandArgument Option(const std::string& names, const std::string& value_name,
                       const std::string& help,
                       Completion completion = Completion::kNone);
CommandArgument Choice(const std::string& names, const std::string& help,
                       const std::vector<std::string>& choices,
                       const std::string& default_value);
CommandArgument Positional(const std::string& name, const std::string& help,
                           Completion completion, bool required = true);
CommandArgument PositionalChoice(const std::string& name, const std::string& help,
                                 const std::vector<std::string>& choices);
CommandArgument Positionals(const std::string& name, const std::string& help,
                            Completion completion, bool required = true);

#endif  // LCMETHOD_COMMAND_TABLE_H_
