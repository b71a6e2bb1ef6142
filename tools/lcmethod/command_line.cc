/*
 * Turns the program's arguments into one handler call. Run() builds a CLI11 parser from
 * GlobalArguments() and Commands(), and AddArgument() ties each argument to a slot of a
 * ParsedCommand, so parsing writes straight into the objects the handler later reads. After
 * parsing, the global values are settled first, then the deepest parsed table entry is chosen and
 * its handler is called with both. The slots must outlive the parse, and a group must come before
 * its commands in the table.
 */
#include "tools/lcmethod/command_line.h"

#include <iostream>
#include <map>
#include <memory>

#include <CLI/CLI.hpp>

#include "tools/lcmethod/command_table.h"
#include "tools/lcmethod/finding_text.h"
#include "tools/lcmethod/tool_error.h"
#include "host/text/value_text.h"

using velmaris::OneLine;

#ifndef LCMETHOD_VERSION
#define LCMETHOD_VERSION "unknown"
#endif

namespace {

// Where a group keeps the words that name none of its commands.
const char kUnknownCommand[] = "UNKNOWN";

// The key is the argument's last spelling, so "-o,--output" is stored under "--output". A new Kind
// needs its own case here, since option is used after the switch.
void AddArgument(CLI::App* app, const CommandArgument& argument,
                 ParsedCommand* parsed) {
  const std::string key = argument.Key();
  CLI::Option* option = nullptr;
  switch (argument.m_Kind) {
    case CommandArgument::Kind::kFlag:
      option = app->add_flag(argument.m_Names, parsed->FlagSlot(key), argument.m_Help);
      break;
    case CommandArgument::Kind::kOption:
    case CommandArgument::Kind::kPositional: {
      std::string& slot = parsed->ValueSlot(key);
      // The default goes in before parsing: CLI11 writes to the slot when the argument is given,
      // so an absent --section reads as ALL.
      slot = argument.m_Default;
      option = app->add_option(argument.m_Names, slot, argument.m_Help);
      break;
    }
    case CommandArgument::Kind::kPositionals:
      option = app->add_option(argument.m_Names, parsed->ValuesSlot(key),
                               argument.m_Help);
      break;
  }
  if (argument.m_Required) option->required();
  if (!argument.m_Choices.empty()) {
    option->check(CLI::IsMember(argument.m_Choices));
  }
  if (argument.m_Kind == CommandArgument::Kind::kOption) {
    std::string value_name = argument.m_ValueName;
    for (const std::string& choice : argument.m_Choices) {
      // Builds the placeholder from the choices, so --min-severity shows note|warning|error in the
      // help.
      value_name += (value_name.empty() ? "" : "|") + choice;
    }
    if (!value_name.empty()) option->type_name(value_name);
  }
}

// The table's entries as the parser's subcommands, each with the values
// its arguments fill.
struct Built {
  const CommandEntry* m_Entry;
  CLI::App* m_App;
  // CLI11 holds references into this object, so it lives on the heap, where its address stays the
  // same when the vector of Built grows.
  std::unique_ptr<ParsedCommand> m_Parsed;
};

// Only two-word names under the group count, so for config this gives "show, init, set".
std::string ChildNames(const std::vector<Built>& built, const CommandEntry& group) {
  std::string names;
  for (const Built& b : built) {
    if (b.m_Entry->m_Hidden) continue;
    const std::vector<std::string> words = NameWords(*b.m_Entry);
    if (words.size() == 2 && words[0] == group.m_Name) {
      names += (names.empty() ? "" : ", ") + words[1];
    }
  }
  return names;
}

}  // namespace

const char* CommandLine::Description() {
  return "lcmethod: create, edit, compare, check and print the instrument "
         "methods of the VelMaris LC line (pump, Tavik autosampler, UV "
         "detector).";
}

int CommandLine::Run(const std::vector<std::string>& arguments) {
  CLI::App app{std::string(Description()) +
                   "\nWithout a command: the report of a new default method.",
               "lcmethod"};
  app.set_version_flag("--version", std::string("lcmethod ") + LCMETHOD_VERSION);
  // Subcommands copy this setting when they are added, so it comes first; it lets a global option
  // such as --quiet stand after the command.
  app.fallthrough();
  app.require_subcommand(0, 1);

  ParsedCommand globals;
  for (const CommandArgument& argument : GlobalArguments()) {
    AddArgument(&app, argument, &globals);
  }

  std::vector<Built> built;
  std::map<std::string, CLI::App*> apps;
  for (const CommandEntry& entry : Commands()) {
    const std::vector<std::string> words = NameWords(entry);
    std::string parent_name;
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
      parent_name += (i > 0 ? " " : "") + words[i];
    }
    // apps.at() throws when the parent is not in the map yet, which is why "config" must precede
    // "config show" in the table.
    CLI::App* parent = parent_name.empty() ? &app : apps.at(parent_name);
    CLI::App* sub = parent->add_subcommand(words.back(), entry.m_Summary);
    if (entry.m_Hidden) sub->group("");
    if (!entry.m_Description.empty()) sub->footer(entry.m_Description);
    auto parsed = std::make_unique<ParsedCommand>();
    if (entry.m_Handler == nullptr) {
      // A group: a missing or unknown command is told in the group's own
      // words after parsing.
      sub->require_subcommand(0, 1);
      sub->add_option(kUnknownCommand, parsed->ValuesSlot(kUnknownCommand))
          ->group("");
    }
    apps[entry.m_Name] = sub;
    for (const CommandArgument& argument : entry.m_Arguments) {
      AddArgument(sub, argument, parsed.get());
    }
    built.push_back({&entry, sub, std::move(parsed)});
  }

  // CLI11 takes C strings; these stay alive for the whole run.
  std::vector<char*> pointers;
  for (const std::string& argument : arguments) {
    pointers.push_back(const_cast<char*>(argument.c_str()));
  }
  try {
    app.parse(static_cast<int>(pointers.size()), pointers.data());
  } catch (const CLI::CallForHelp& e) {
    // Help and version requests derive from ParseError in CLI11, so they are caught before it;
    // exit() prints the text and returns 0.
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "lcmethod: " << OneLine(e.what())
              << " (lcmethod --help shows the commands)\n";
    return ToolError::kUsage;
  }

  GlobalOptions options;
  options.m_Registry = globals.Value("--registry");
  options.m_Quiet = globals.Flag("--quiet");
  const std::string max_findings = globals.Value("--max-findings");
  // An empty text leaves the finding limit alone; 0 passes as a count and -1 is refused.
  if (!max_findings.empty()) {
    int limit = 0;
    std::string error;
    if (!velmaris::ParseIntText(max_findings, &limit, &error) || limit < 0) {
      std::cerr << "lcmethod: --max-findings: \"" << OneLine(max_findings)
                << "\" is not a count of 0 or more\n";
      return ToolError::kUsage;
    }
    SetFindingLimit(static_cast<std::size_t>(limit));
  }

  // The deepest parsed entry is the command; a parsed group with no
  // command below it is a usage error.
  const Built* chosen = nullptr;
  for (const Built& b : built) {
    if (!b.m_App->parsed()) continue;
    // For "audit start" both audit (one word) and audit start (two) count as parsed, and the
    // longer name wins.
    if (chosen == nullptr ||
        NameWords(*b.m_Entry).size() > NameWords(*chosen->m_Entry).size()) {
      chosen = &b;
    }
  }
  if (chosen == nullptr) return CommandDemo(options, false);
  const CommandEntry& entry = *chosen->m_Entry;
  if (entry.m_Handler == nullptr) {
    const std::vector<std::string>& extras =
        chosen->m_Parsed->Values(kUnknownCommand);
    // Words left in the group's slot matched none of its commands; the first is named in the
    // error.
    if (!extras.empty()) {
      throw ToolError(ToolError::kUsage,
                      "unknown " + entry.m_Topic + " command: " + extras[0] +
                          " (" + ChildNames(built, entry) + ")");
    }
    throw ToolError(ToolError::kUsage, entry.m_Name + ": a command is required (" +
                                           ChildNames(built, entry) + ")");
  }
  return entry.m_Handler(options, *chosen->m_Parsed);
}
