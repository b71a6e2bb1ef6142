/*
 * Builds a bash script as one string: lists of names, a shell function with one case arm per
 * visible command, and fixed shell code that uses both. When the user completes a word, the fixed
 * code walks the words typed so far, calls _lcmethod_takes to load the _lc_ variables of the
 * command reached, and hands a kind word to _lcmethod_reply. The kind words and the variable names
 * therefore appear both in the C++ code and in the shell text, and have to be changed together.
 */
#include "tools/lcmethod/bash_completion.h"

#include "tools/lcmethod/command_table.h"

namespace {

// The words are the case labels of _lcmethod_reply. "none" matches no label, so the reply stays
// empty and bash falls back to its default completion. Files and folders share a word because
// compgen -f offers both.
const char* KindWord(Completion completion) {
  switch (completion) {
    case Completion::kNone: return "none";
    case Completion::kFile: return "file";
    case Completion::kFileOrFolder: return "file";
    case Completion::kChoices: return "choices";
    case Completion::kFieldAssignment: return "field";
    case Completion::kGradientAction: return "gradient";
    case Completion::kConfigurationKey: return "configkey";
  }
  return "none";
}

// Joins with single spaces and quotes nothing. The shell splits most of these lists at spaces
// again, so a word with a space in it would become two candidates.
std::string Words(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& word : words) out += (out.empty() ? "" : " ") + word;
  return out;
}

// Option names one by one: "-o,--output" is "-o" and "--output".
std::vector<std::string> OptionNames(const CommandArgument& argument) {
  std::vector<std::string> names;
  std::size_t start = 0;
  // For "-o,--output" the first comma is at 2, giving "-o" and start 3; the rest runs to the end
  // at 11, and start 12 ends the loop. An empty text yields one empty name.
  while (start <= argument.m_Names.size()) {
    std::size_t comma = argument.m_Names.find(',', start);
    if (comma == std::string::npos) comma = argument.m_Names.size();
    names.push_back(argument.m_Names.substr(start, comma - start));
    start = comma + 1;
  }
  return names;
}

// One case arm of _lcmethod_takes: what the command takes.
std::string TakesArm(const std::string& pattern,
                     const std::vector<CommandArgument>& arguments,
                     const std::vector<std::string>& subcommands) {
  std::vector<std::string> flags = {"--help"};
  std::vector<std::string> valued;
  std::vector<std::string> positionals;
  std::string rest = "none";
  std::string arms;
  for (const CommandArgument& argument : arguments) {
    switch (argument.m_Kind) {
      case CommandArgument::Kind::kFlag:
        for (const std::string& name : OptionNames(argument)) flags.push_back(name);
        break;
      case CommandArgument::Kind::kOption:
        for (const std::string& name : OptionNames(argument)) {
          valued.push_back(name);
          // Each spelling gets its own arm in the inner case, so "-o" and "--output" both set the
          // same kind and choices.
          arms += "      " + name + ") _lc_kind=" + KindWord(argument.m_Completion) +
                  " _lc_choices=" +
                  BashCompletion::Quote(Words(argument.m_Choices)) + " ;;\n";
        }
        break;
      case CommandArgument::Kind::kPositional:
        // One array element per position, the kind first and its words after a colon, as in
        // "choices:a b". The shell code splits at the first colon, and the order of the elements
        // is the order of the arguments.
        positionals.push_back(
            std::string(KindWord(argument.m_Completion)) +
            (argument.m_Choices.empty() ? "" : ":" + Words(argument.m_Choices)) +
            (argument.m_Suggestions.empty() ? "" : ":" + Words(argument.m_Suggestions)));
        break;
      case CommandArgument::Kind::kPositionals:
        rest = KindWord(argument.m_Completion);
        break;
    }
  }
  std::string out = "    " + pattern + ")\n";
  out += "      _lc_flags=" + BashCompletion::Quote(Words(flags)) + "\n";
  out += "      _lc_valued=" + BashCompletion::Quote(Words(valued)) + "\n";
  out += "      _lc_subcommands=" + BashCompletion::Quote(Words(subcommands)) + "\n";
  out += "      _lc_positionals=(";
  for (std::size_t i = 0; i < positionals.size(); ++i) {
    out += (i > 0 ? " " : "") + BashCompletion::Quote(positionals[i]);
  }
  out += ")\n      _lc_rest=" + rest + "\n";
  // Without an option "$2" is empty and no inner arm applies, so the kind stays "none" as set at
  // the top of the function.
  out += "      case \"$2\" in\n" + arms + "      esac ;;\n";
  return out;
}

}  // namespace

// Nothing is special inside single quotes except the quote itself, so the text is closed, an
// escaped quote added and the text reopened: it's becomes 'it'\''s'. An empty text gives ''.
std::string BashCompletion::Quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string BashCompletion::Script(const std::vector<std::string>& value_names,
                                   const std::vector<std::string>& gradient_keys) {
  std::string out;
  out += "# bash completion for lcmethod, made by `lcmethod generate "
         "bash-completion` from its command table.\n";
  out += "# Source it, or install it as "
         "share/bash-completion/completions/lcmethod.\n\n";

  out += "_lcmethod_values=(\n";
  // Each name is quoted as an array element of its own because the names can contain spaces. The
  // "=" lets the user go straight on to the value.
  for (const std::string& name : value_names) out += "  " + Quote(name + "=") + "\n";
  out += ")\n";
  std::vector<std::string> keys;
  for (const std::string& key : gradient_keys) keys.push_back(key + "=");
  out += "_lcmethod_gradient_keys=" + Quote(Words(keys)) + "\n";
  // Quoted twice on purpose: the outer quotes are used up by the assignment, the inner ones by the
  // eval in _lcmethod_reply, which keeps "Sampler Type" as one element.
  out += "_lcmethod_config_keys=" +
         Quote("Gradient 'Sampler Type' 'Column\\CRP' 'HKEY_LOCAL_MACHINE\\'") + "\n\n";

  // What each command takes: _lcmethod_takes COMMAND [OPTION] sets
  // _lc_flags, _lc_valued, _lc_subcommands, _lc_positionals, _lc_rest and,
  // for an option taking a value, _lc_kind and _lc_choices.
  std::vector<std::string> top;
  std::vector<CommandArgument> globals = GlobalArguments();
  out += "_lcmethod_takes() {\n  _lc_kind=none _lc_choices=\n  case \"$1\" in\n";
  for (const CommandEntry& entry : Commands()) {
    if (entry.m_Hidden) continue;
    std::vector<std::string> words = NameWords(entry);
    if (words.size() == 1) top.push_back(entry.m_Name);
    std::vector<std::string> children;
    // A child has exactly one word more and starts with this name and a space. So "gradient add"
    // gives "gradient" the word "add", while a name that merely begins with the same letters does
    // not match.
    for (const CommandEntry& child : Commands()) {
      std::vector<std::string> child_words = NameWords(child);
      if (!child.m_Hidden && child_words.size() == words.size() + 1 &&
          child.m_Name.compare(0, entry.m_Name.size() + 1, entry.m_Name + " ") == 0) {
        children.push_back(child_words.back());
      }
    }
    out += TakesArm(Quote(entry.m_Name), entry.m_Arguments, children);
  }
  // The arm for the empty command, in force until a command word is recognised. It offers the
  // global options, --version and the one-word commands.
  std::vector<CommandArgument> root = globals;
  CommandArgument version;
  version.m_Kind = CommandArgument::Kind::kFlag;
  version.m_Names = "--version";
  root.push_back(version);
  out += TakesArm("''", root, top);
  out += "  esac\n}\n\n";

  // The raw string needs its BASH delimiter because the shell text itself contains a parenthesis
  // followed by a quote. In _lcmethod an option that takes a value skips two words, a known
  // subcommand extends the command and reloads the variables, and any other word without a leading
  // dash counts as a positional. That count picks the kind, with _lc_rest once the listed
  // positions are used up.
  out += R"BASH(_lcmethod_reply() {
  # $1: what to complete, $2: its choices, $3: the word so far.
  local cur=$3 unquoted=${3#[\"\']} candidate
  COMPREPLY=()
  case "$1" in
    file) compopt -o filenames 2>/dev/null
          mapfile -t COMPREPLY < <(compgen -f -- "$cur") ;;
    choices) mapfile -t COMPREPLY < <(compgen -W "$2" -- "$cur") ;;
    field)
      compopt -o nospace 2>/dev/null
      for candidate in "${_lcmethod_values[@]}"; do
        [[ $candidate == "$unquoted"* ]] && COMPREPLY+=("$(printf '%q' "$candidate")")
      done ;;
    gradient)
      compopt -o nospace 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -W "$_lcmethod_gradient_keys" -- "$cur") ;;
    configkey)
      compopt -o nospace 2>/dev/null
      eval "local keys=($_lcmethod_config_keys)"
      for candidate in "${keys[@]}"; do
        [[ $candidate == "$unquoted"* ]] && COMPREPLY+=("$(printf '%q' "$candidate")")
      done ;;
  esac
}

_lcmethod() {
  local cur=${COMP_WORDS[COMP_CWORD]} command= word i=1 count=0 kind
  local _lc_flags _lc_valued _lc_subcommands _lc_positionals _lc_rest _lc_kind _lc_choices
  _lcmethod_takes ''
  while (( i < COMP_CWORD )); do
    word=${COMP_WORDS[i]}
    if [[ " $_lc_valued " == *" $word "* ]]; then
      (( i += 2 )); continue
    fi
    if [[ $word != -* ]]; then
      if [[ -n $_lc_subcommands && " $_lc_subcommands " == *" $word "* ]]; then
        command=${command:+$command }$word
        _lcmethod_takes "$command"
      else
        (( count += 1 ))
      fi
    fi
    (( i += 1 ))
  done
  if (( COMP_CWORD > 1 )) && [[ " $_lc_valued " == *" ${COMP_WORDS[COMP_CWORD-1]} "* ]]; then
    _lcmethod_takes "$command" "${COMP_WORDS[COMP_CWORD-1]}"
    _lcmethod_reply "$_lc_kind" "$_lc_choices" "$cur"
    return
  fi
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$_lc_flags $_lc_valued" -- "$cur")
    return
  fi
  if [[ -n $_lc_subcommands && $count == 0 ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$_lc_subcommands" -- "$cur")
    return
  fi
  if (( count < ${#_lc_positionals[@]} )); then
    kind=${_lc_positionals[count]}
  else
    kind=$_lc_rest
  fi
  _lcmethod_reply "${kind%%:*}" "${kind#*:}" "$cur"
}

complete -o bashdefault -o default -F _lcmethod lcmethod
)BASH";
  return out;
}
