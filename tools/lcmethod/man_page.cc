/*
 * Builds a roff manual page as one string, from the command table and a few fixed sections.
 * ManPage::Text writes the sections in order and leaves usage lines to Synopsis, prose to
 * Paragraphs and argument lists to Arguments. These helpers emit the roff requests and font
 * changes themselves and pass the table's text through ManPage::Escape. Escaping has to happen
 * exactly once, on plain text: a second pass would turn the backslashes of the markup into printed
 * ones.
 */
#include "tools/lcmethod/man_page.h"

#include "tools/lcmethod/command_line.h"
#include "tools/lcmethod/command_table.h"
#include "host/text/value_text.h"

using velmaris::IntText;

namespace {

// The right arrow U+2192 as its three UTF-8 bytes, which Escape replaces with a roff escape.
const char kArrowUtf8[] = "\xE2\x86\x92";

// Takes plain text and escapes it itself, so callers must not pass text that already holds roff
// markup.
std::string Bold(const std::string& text) { return "\\fB" + ManPage::Escape(text) + "\\fR"; }

// A usage text with the literal parts bold and the placeholders (words in
// capitals) italic, as man pages set them.
std::string Synopsis(const std::string& usage) {
  // For example "[--json] FILE..." becomes "[\fB\-\-json\fR] \fIFILE\fR...": brackets, spaces,
  // bars and dots end a word and are copied as they are, outside any font change.
  std::string out;
  std::string word;
  auto flush = [&]() {
    if (word.empty()) return;
    bool placeholder = false;
    for (char c : word) placeholder = placeholder || (c >= 'A' && c <= 'Z');
    // The leading dash is tested first, so an option stays bold even if it contains a capital
    // letter, as "-V" would.
    bool literal = word[0] == '-' || !placeholder;
    out += (literal ? "\\fB" : "\\fI") + ManPage::Escape(word) + "\\fR";
    word.clear();
  };
  for (char c : usage) {
    if (c == '[' || c == ']' || c == ' ' || c == '|' || c == '.') {
      flush();
      out += c;
    } else {
      word += c;
    }
  }
  // The loop flushes only at a separator; without this call a usage ending in a word, such as
  // "FILE", would lose it.
  flush();
  return out;
}

// Blank lines divide the text, and each piece gets its own .PP request. Empty text adds nothing.
void Paragraphs(const std::string& text, std::string* out) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\n\n", start);
    if (end == std::string::npos) end = text.size();
    *out += ".PP\n" + ManPage::Escape(text.substr(start, end - start)) + "\n";
    // Steps over the two newlines. After the last piece this lies past the end of the text, which
    // stops the loop.
    start = end + 2;
  }
}

// Each argument becomes a .TP entry: the tag must fill the one line after the request, and the
// help text follows as the indented body.
void Arguments(const std::vector<CommandArgument>& arguments, std::string* out) {
  for (const CommandArgument& argument : arguments) {
    *out += ".TP\n";
    switch (argument.m_Kind) {
      case CommandArgument::Kind::kFlag:
        *out += Bold(argument.m_Names) + "\n";
        break;
      case CommandArgument::Kind::kOption: {
        std::string value = argument.m_ValueName;
        // Choices are joined with bars: without a value name, "note", "warning" and "error" give
        // "note|warning|error". A value name, if set, comes first.
        for (const std::string& choice : argument.m_Choices) {
          value += (value.empty() ? "" : "|") + choice;
        }
        *out += Bold(argument.m_Names) + " \\fI" + ManPage::Escape(value) + "\\fR\n";
        break;
      }
      case CommandArgument::Kind::kPositional:
      case CommandArgument::Kind::kPositionals:
        *out += "\\fI" + ManPage::Escape(argument.m_Names) + "\\fR" +
                (argument.m_Kind == CommandArgument::Kind::kPositionals ? "..." : "") +
                "\n";
        break;
    }
    std::string help = argument.m_Help;
    if (!argument.m_Default.empty()) help += " (default: " + argument.m_Default + ")";
    *out += ManPage::Escape(help) + "\n";
  }
}

}  // namespace

std::string ManPage::Escape(const std::string& text) {
  std::string out;
  bool line_start = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // A dot or quote opening a line would be taken as a roff request; the zero-width \& before it
    // makes it ordinary text. The start of the string counts as a line start too, as callers often
    // place it there.
    if (line_start && (c == '.' || c == '\'')) out += "\\&";
    line_start = false;
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      // A plain hyphen may be typeset as a different character; \- keeps option names such as
      // --help fit for copying.
      out += "\\-";
    } else if (c == '\n') {
      out += '\n';
      line_start = true;
    } else if (text.compare(i, 3, kArrowUtf8) == 0) {
      out += "\\(->";
      // Skips the arrow's other two bytes; the loop's own increment accounts for the first.
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// Requests work only at the start of a line, so every piece appended here ends with a newline
// before the next request.
std::string ManPage::Text(const std::string& version) {
  std::string out;
  out += ".\\\" Made by lcmethod generate man from its command table.\n";
  out += ".TH LCMETHOD 1 \"\" \"lcmethod " + Escape(version) + "\" \"User Commands\"\n";
  out += ".SH NAME\nlcmethod \\- create, edit, compare, check and print LC instrument methods\n";
  out += ".SH SYNOPSIS\n";
  std::string global_usage;
  for (const CommandArgument& argument : GlobalArguments()) {
    global_usage += "[" + argument.m_Names +
                    (argument.m_ValueName.empty() ? "" : " " + argument.m_ValueName) + "] ";
  }
  out += "\\fBlcmethod\\fR " + Synopsis(global_usage) + "[\\fICOMMAND\\fR] [\\fIARGS\\fR]\n";
  out += ".br\n\\fBlcmethod\\fR \\fICOMMAND\\fR \\fB\\-\\-help\\fR\n";
  out += ".br\n\\fBlcmethod\\fR \\fB\\-\\-version\\fR\n";
  out += ".SH DESCRIPTION\n";
  Paragraphs(CommandLine::Description(), &out);
  Paragraphs("Without a command, lcmethod prints the report of a new default "
             "method. Every command takes --help.", &out);
  out += ".SH OPTIONS\n";
  Arguments(GlobalArguments(), &out);
  // --version and --help are written by hand here, after the entries that come from
  // GlobalArguments().
  out += ".TP\n" + Bold("--version") + "\nPrint the version and exit.\n";
  out += ".TP\n" + Bold("-h,--help") + "\nPrint the help of lcmethod or of a command and exit.\n";
  out += ".SH COMMANDS\n";
  for (const CommandEntry& entry : Commands()) {
    // Hidden entries and those without a handler get no section.
    if (entry.m_Hidden || entry.m_Handler == nullptr) continue;
    out += ".SS \"\"\n";  // an empty subheading keeps the entries apart
    out += "\\fBlcmethod " + Escape(entry.m_Name) + "\\fR " + Synopsis(UsageText(entry)) + "\n";
    // Indents the entry's text and arguments beneath its usage line; the .RE after them must stay
    // paired with it, or each later command would be set deeper.
    out += ".RS\n";
    Paragraphs(entry.m_Summary + ".", &out);
    if (!entry.m_Description.empty()) Paragraphs(entry.m_Description, &out);
    Arguments(entry.m_Arguments, &out);
    out += ".RE\n";
  }
  out += ".SH ENVIRONMENT\n.TP\n.B VELMARIS_REGISTRY\n";
  out += Escape("The configuration file to run on when --registry is not given; "
                "without either, an embedded default that describes the whole line.") +
         "\n";
  out += ".SH EXIT STATUS\n";
  // One tagged entry per status, with the number as the bold tag and its meaning as the body.
  for (const ExitStatus& status : ExitStatuses()) {
    out += ".TP\n.B " + IntText(status.m_Status) + "\n" + Escape(status.m_Meaning) + "\n";
  }
  out += ".SH SEE ALSO\nThe README of the velmaris sources.\n";
  return out;
}
