// Rendering the help texts as roff: text is escaped (backslash, minus, a line that
// would begin with a control character), wrapped lines are left to the formatter to
// fill, and indented lines (the examples) are kept as they stand.
#include "tools/commands/manual_page.h"

#include <sstream>
#include <vector>

#include "tools/cli/command.h"
#include "tools/cli/tool_help.h"
#include "tools/commands/command_list.h"
#include "tools/wav/info_fields.h"
#include "tools/wav/refusal_reason.h"

namespace wavhost {
namespace {

std::string escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
  }
  if (!out.empty() && (out.front() == '.' || out.front() == '\'')) out.insert(0, "\\&");
  return out;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Paragraphs apart at blank lines; runs of indented lines as unfilled blocks.
std::string prose(const std::string& text) {
  std::string out;
  bool inBlock = false;
  for (const std::string& line : linesOf(text)) {
    const bool indented = line.rfind("  ", 0) == 0;
    if (indented && !inBlock) {
      out += ".PP\n.RS 4\n.nf\n";
      inBlock = true;
    } else if (!indented && inBlock) {
      out += ".fi\n.RE\n";
      inBlock = false;
    }
    if (line.empty()) {
      out += ".PP\n";
    } else {
      out += escaped(indented ? line.substr(2) : line) + "\n";
    }
  }
  if (inBlock) out += ".fi\n.RE\n";
  return out;
}

std::string optionEntry(const OptionSpec& option) {
  std::string names = option.shortName != nullptr ? std::string("\\fB") + escaped(option.shortName) + "\\fR, " : "";
  names += std::string("\\fB") + escaped(option.name) + "\\fR";
  if (option.value != nullptr) names += std::string(" \\fI") + escaped(option.value) + "\\fR";
  return ".TP\n" + names + "\n" + prose(option.help);
}

std::string commandSection(const Command& command) {
  std::string out = ".SS " + std::string(command.name) + "\n";
  out += ".nf\n\\fBwavhost\\fR " + escaped("[--module PATH] " + synopsis(command)) + "\n.fi\n";
  out += ".PP\n" + escaped(std::string(command.summary)) + ".\n";
  out += ".PP\n" + prose(command.description);
  for (const OptionSpec& option : command.options) out += optionEntry(option);
  out += ".PP\n" + prose(command.epilogue);
  return out;
}

// "  0  success" lines as tagged paragraphs.
std::string exitStatuses() {
  std::string out;
  for (const std::string& line : linesOf(kExitHelp)) {
    if (line.rfind("  ", 0) != 0) continue;
    const std::size_t gap = line.find("  ", 2);
    out += ".TP\n.B " + line.substr(2, gap - 2) + "\n" + escaped(line.substr(gap + 2)) + "\n";
  }
  return out;
}

}  // namespace

std::string fieldsMarkdown() {
  std::string out = "| field | text line | chunk | what it holds |\n|---|---|---|---|\n";
  for (const InfoFieldRow& row : kInfoFields) {
    const std::string_view chunk = fieldChunkId(row.chunk);
    out += "| `" + std::string(row.key) + "` | " + (row.label.empty() ? std::string("") : std::string(row.label)) +
           " | " + (chunk.empty() ? std::string("") : "`" + std::string(chunk) + "`") + " | " + std::string(row.words) +
           " |\n";
  }
  return out;
}

std::string refusalsMarkdown() {
  std::string out;
  for (const RefusalRow& row : kRefusals) out += std::string("- ") + row.words + "\n";
  return out;
}

std::string environmentMarkdown() {
  std::string out;
  for (const EnvironmentVariable& variable : kEnvironment)
    out += "- `" + std::string(variable.name) + "`: " + variable.words + "\n";
  return out;
}

std::string manualPage(const std::string& version) {
  std::string page;
  page += ".\\\" Made from wavhost's command tables by wavhost_manual: do not edit by hand.\n";
  page += ".TH WAVHOST 1 \"\" \"WAVRead " + version + "\" \"User Commands\"\n";
  page += ".SH NAME\nwavhost \\- read WAV files through the WAVRead module\n";
  page += ".SH SYNOPSIS\n.nf\n";
  page += "\\fBwavhost\\fR " + escaped("[--module PATH] [--check] COMMAND [ARGUMENTS]") + "\n";
  for (const Command* command : allCommands()) page += "\\fBwavhost\\fR " + escaped("[--module PATH] " + synopsis(*command)) + "\n";
  page += "\\fBwavhost\\fR " + escaped("[--module PATH] --version") + "\n.fi\n";
  page += ".SH DESCRIPTION\n" + escaped(kToolSummary) + "\n.PP\n" + prose(kModuleHelp);
  page += ".PP\n" + escaped("wavhost COMMAND --help tells more about a command; docs/wavhost.md (installed with the "
                            "documentation) tells all.") + "\n";
  page += ".SH OPTIONS\n";
  page += ".TP\n\\fB\\-\\-module\\fR \\fIPATH\\fR\n" +
          escaped("the module to load, in place of the one beside wavhost (or WAVREAD_MODULE)") + "\n";
  page += ".TP\n\\fB\\-\\-check\\fR\n" +
          escaped("run the command through the checking layer WAVReadCheck beside the module; stderr then tells "
                  "each host mistake it found, or that it found none (exit status 4 when it found one)") + "\n";
  page += ".TP\n\\fB\\-h\\fR, \\fB\\-\\-help\\fR\n" + escaped("the tool's help, or with a command the command's") + "\n";
  page += ".TP\n\\fB\\-\\-version\\fR\n" + escaped("the version, and the module the system loads") + "\n";
  page += ".SH COMMANDS\n";
  for (const Command* command : allCommands()) page += commandSection(*command);
  page += ".SH \"JSON FIELDS\"\n" + escaped("info --json writes these members, in this order, where the file has them; "
                                                "--field NAME prints one of them.") + "\n";
  for (const InfoFieldRow& row : kInfoFields) {
    page += ".TP\n.B " + escaped(std::string(row.key)) + "\n" + escaped(std::string(row.words));
    const std::string_view chunk = fieldChunkId(row.chunk);
    if (!chunk.empty()) page += escaped(" (from the '" + std::string(chunk) + "' chunk)");
    page += "\n";
  }
  page += ".SH ENVIRONMENT\n";
  for (const EnvironmentVariable& variable : kEnvironment)
    page += ".TP\n.B " + std::string(variable.name) + "\n" + escaped(variable.words) + "\n";
  page += ".SH \"EXIT STATUS\"\n" + exitStatuses();
  page += ".SH \"SEE ALSO\"\n.BR wavtone (1)\n";
  return page;
}

}  // namespace wavhost
