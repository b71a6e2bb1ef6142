#include "tools/lcmethod/markdown_page.h"

#include <vector>

#include "tools/lcmethod/command_line.h"
#include "tools/lcmethod/command_table.h"
#include "host/text/value_text.h"

using velmaris::IntText;

namespace {

// A usage line as code; a backquote inside one would end it early, and the
// table holds none, but a doubled fence keeps any text whole.
std::string Code(const std::string& text) {
  const bool has_tick = text.find('`') != std::string::npos;
  return has_tick ? "`` " + text + " ``" : "`" + text + "`";
}

void Paragraphs(const std::string& text, std::string* out) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\n\n", start);
    if (end == std::string::npos) end = text.size();
    *out += MarkdownPage::Escape(text.substr(start, end - start)) + "\n\n";
    start = end + 2;
  }
}

void Arguments(const std::vector<CommandArgument>& arguments, std::string* out) {
  if (arguments.empty()) return;
  for (const CommandArgument& argument : arguments) {
    std::string name = argument.m_Names;
    switch (argument.m_Kind) {
      case CommandArgument::Kind::kFlag:
        break;
      case CommandArgument::Kind::kOption: {
        std::string value = argument.m_ValueName;
        for (const std::string& choice : argument.m_Choices) {
          value += (value.empty() ? "" : "|") + choice;
        }
        name += " " + (value.empty() ? std::string("TEXT") : value);
        break;
      }
      case CommandArgument::Kind::kPositional:
        break;
      case CommandArgument::Kind::kPositionals:
        name += "...";
        break;
    }
    std::string help = argument.m_Help;
    if (!argument.m_Default.empty()) help += " (default: " + argument.m_Default + ")";
    *out += "- " + Code(name) + ": " + MarkdownPage::Escape(help) + "\n";
  }
  *out += "\n";
}

}  // namespace

std::string MarkdownPage::Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': case '`': case '*': case '_': case '[': case ']':
      case '<': case '>': case '|':
        out += '\\';
        break;
      default:
        break;
    }
    out += c == '\n' ? ' ' : c;
  }
  return out;
}

std::string MarkdownPage::Text() {
  std::string out;
  out += "<!-- Made by lcmethod generate markdown from its command table; "
         "do not edit. -->\n";
  out += "# lcmethod\n\n";
  Paragraphs(CommandLine::Description(), &out);
  Paragraphs("Without a command, lcmethod prints the report of a new default "
             "method. Every command takes --help; the same text is the man "
             "page, lcmethod(1).", &out);
  std::string global_usage;
  for (const CommandArgument& argument : GlobalArguments()) {
    global_usage += "[" + argument.m_Names +
                    (argument.m_ValueName.empty() ? "" : " " + argument.m_ValueName) + "] ";
  }
  out += "    lcmethod " + global_usage + "[COMMAND] [ARGS]\n";
  out += "    lcmethod COMMAND --help\n";
  out += "    lcmethod --version\n\n";
  out += "## Options\n\n";
  Arguments(GlobalArguments(), &out);
  out.insert(out.size() - 1, "- `--version`: Print the version and exit.\n"
                             "- `-h,--help`: Print the help of lcmethod or of a "
                             "command and exit.\n");
  out += "## Commands\n\n";
  for (const CommandEntry& entry : Commands()) {
    if (entry.m_Hidden || entry.m_Handler == nullptr) continue;
    out += "### " + entry.m_Name + "\n\n";
    const std::string usage = UsageText(entry);
    out += "    lcmethod " + entry.m_Name + (usage.empty() ? "" : " " + usage) + "\n\n";
    Paragraphs(entry.m_Summary + ".", &out);
    if (!entry.m_Description.empty()) Paragraphs(entry.m_Description, &out);
    Arguments(entry.m_Arguments, &out);
  }
  out += "## Environment\n\n";
  out += "- `VELMARIS_REGISTRY`: " +
         Escape("The configuration file to run on when --registry is not given; "
                "without either, an embedded default that describes the whole line.") +
         "\n\n";
  out += "## Exit status\n\n";
  out += "| status | meaning |\n|---|---|\n";
  for (const ExitStatus& status : ExitStatuses()) {
    out += "| " + IntText(status.m_Status) + " | " + Escape(status.m_Meaning) + " |\n";
  }
  return out;
}
