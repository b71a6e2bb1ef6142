// lcmethod: the command-line tool a lab uses on method files. Parses the
// command line and runs one command (commands.h); every failure ends as one
// line on stderr and an exit status (tool_error.h).
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/lcmethod/commands.h"
#include "tools/lcmethod/console.h"
#include "tools/lcmethod/tool_error.h"
#include "tools/lcmethod/value_text.h"

#ifndef LCMETHOD_VERSION
#define LCMETHOD_VERSION "unknown"
#endif

namespace {

const char kSections[] = "PUMP|AUTOSAMPLER|UVDETECTOR|ALL";

int Run(int argc, char** argv) {
  CLI::App app{
      "lcmethod: create, edit, compare, check and print the instrument "
      "methods of the VelMaris LC line (pump, Tavik autosampler, UV "
      "detector).\nWithout a command: the report of a new default method.",
      "lcmethod"};
  app.set_version_flag("--version", std::string("lcmethod ") + LCMETHOD_VERSION);
  app.fallthrough();
  app.require_subcommand(0, 1);

  GlobalOptions options;
  app.add_option("--registry", options.m_Registry,
                 "Configuration file (.reg) to run on; default: "
                 "VELMARIS_REGISTRY, else the embedded default")
      ->type_name("FILE");

  bool raw = false;
  bool force = false;
  bool json = false;
  std::string file;
  std::string second;
  std::string section = "ALL";
  std::string out;
  std::string action;
  std::vector<std::string> files;
  std::vector<std::string> arguments;

  CLI::App* demo = app.add_subcommand(
      "demo", "Print the report of a new default method (the main job)");
  demo->add_flag("--raw", raw, "Host code page bytes instead of UTF-8");

  CLI::App* make = app.add_subcommand(
      "new", "Save a method with all defaults under the configuration");
  make->add_option("FILE", file, "Method file to create")->required();
  make->add_flag("--force", force, "Replace an existing file");

  CLI::App* report = app.add_subcommand("report", "Print the method report");
  report->add_option("FILE", files, "Method files")->required();
  report->add_flag("--raw", raw, "Host code page bytes instead of UTF-8");

  CLI::App* exporting = app.add_subcommand(
      "export", "Write the export record, bytes exactly as the library makes them");
  exporting->add_option("FILE", file, "Method file")->required();
  exporting->add_option("--section", section, "PUMP, AUTOSAMPLER, UVDETECTOR or ALL")
      ->check(CLI::IsMember({"PUMP", "AUTOSAMPLER", "UVDETECTOR", "ALL"}))
      ->type_name(kSections);
  exporting->add_option("-o,--output", out, "Write to OUT instead of standard output");
  exporting->add_flag("--force", force, "Replace an existing OUT");

  CLI::App* show = app.add_subcommand(
      "show", "Every stored value under its component and field name");
  show->add_option("FILE", file, "Method file")->required();
  show->add_flag("--json", json, "As JSON (floats in shortest round-trip form)");

  CLI::App* import = app.add_subcommand(
      "import", "Make a method file from the JSON of show --json");
  import->add_option("JSON", file, "JSON file, - for standard input")->required();
  import->add_option("OUT", second, "Method file to create")->required();
  import->add_flag("--force", force, "Replace an existing OUT");

  CLI::App* diff = app.add_subcommand(
      "diff", "The values that differ; exit 0 when equal, 1 when not");
  diff->add_option("A", file, "Old method file")->required();
  diff->add_option("B", second, "New method file")->required();

  CLI::App* set = app.add_subcommand(
      "set", "Change stored values, all or nothing, e.g. "
             "\"VelMarisUVDetectorMethod/Maximum Output Voltage=12\"");
  set->add_option("FILE", file, "Method file")->required();
  set->add_option("NAME=VALUE", arguments,
                  "Component/field=value; \\/ \\= \\t \\\\ \\xHH escape in names")
      ->required();
  set->add_flag("--force", force,
                "Rewrite a file stored by another version (drops fields this "
                "version does not know)");

  CLI::App* gradient = app.add_subcommand(
      "gradient",
      "The gradient timetable: FILE list | FILE add time=T [A=..] [B=..] "
      "[C=..] [D=..] [flow=..] [eventA=..] [eventB=..] | FILE delete TIME");
  gradient->add_option("FILE", file, "Method file")->required();
  gradient->add_option("ACTION", action, "list, add or delete")->required();
  gradient->add_option("ARGS", arguments,
                       "add: KEY=VALUE (time required; A defaults to "
                       "100-B-C-D, the rest to a new row's defaults; also "
                       "loadingFlow, event3, event6, event7, event8); "
                       "delete: TIME or index=N");
  gradient->add_flag("--force", force,
                     "add, delete: rewrite a file stored by another version "
                     "(drops fields this version does not know)");

  CLI::App* check = app.add_subcommand(
      "check", "Load each file (every file below a folder) and say ok or why not");
  check->add_option("FILE", files, "Method files or folders")->required();

  CLI::App* config = app.add_subcommand("config", "The configuration the tool runs on");
  config->require_subcommand(1);
  CLI::App* config_show = config->add_subcommand("show", "Print the configuration");
  CLI::App* config_init = config->add_subcommand(
      "init", "Write the embedded default as a .reg file (to FILE, the "
              "--registry file, or standard output)");
  config_init->add_option("FILE", file, "Configuration file to create");
  config_init->add_flag("--force", force, "Replace an existing file");
  CLI::App* config_set = config->add_subcommand(
      "set", "Store a value in the configuration file (KEY: \"Gradient\", "
             "\"Sampler Type\", \"Column\\CRP\" or a full path below "
             "HKEY_LOCAL_MACHINE)");
  config_set->add_option("KEY", file, "Value path")->required();
  config_set->add_option("VALUE", second, "The value")->required();

  // CLI11 takes C strings; these stay alive for the whole run.
  const std::vector<std::string> utf8 = Utf8Arguments(argc, argv);
  std::vector<char*> pointers;
  for (const std::string& argument : utf8) {
    pointers.push_back(const_cast<char*>(argument.c_str()));
  }
  try {
    app.parse(static_cast<int>(pointers.size()), pointers.data());
  } catch (const CLI::CallForHelp& e) {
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

  if (make->parsed()) return CommandNew(options, file, force);
  if (report->parsed()) return CommandReport(options, files, raw);
  if (exporting->parsed()) return CommandExport(options, file, section, out, force);
  if (show->parsed()) return CommandShow(options, file, json);
  if (import->parsed()) return CommandImport(options, file, second, force);
  if (diff->parsed()) return CommandDiff(options, file, second);
  if (set->parsed()) return CommandSet(options, file, arguments, force);
  if (gradient->parsed()) return CommandGradient(options, file, action, arguments, force);
  if (check->parsed()) return CommandCheck(options, files);
  if (config_show->parsed()) return CommandConfigShow(options);
  if (config_init->parsed()) return CommandConfigInit(options, file, force);
  if (config_set->parsed()) return CommandConfigSet(options, file, second);
  return CommandDemo(options, raw);
}

}  // namespace

int main(int argc, char** argv) {
  PrepareStandardStreams();
  try {
    return Run(argc, argv);
  } catch (const ToolError& error) {
    std::cerr << "lcmethod: " << error.what() << "\n";
    return error.Status();
  } catch (const std::bad_alloc&) {
    std::cerr << "lcmethod: out of memory\n";
    return ToolError::kFile;
  } catch (const std::exception& error) {
    std::cerr << "lcmethod: " << OneLine(error.what()) << "\n";
    return ToolError::kFile;
  }
}
