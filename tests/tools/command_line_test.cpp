// The command line: the tool's own options around the command name, the command's
// options by its table, and the synopses made from the tables, which the manual
// (docs/wavhost.md) must show word for word.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/cli/command.h"
#include "tools/commands/command_list.h"
#include "tools/commands/manual_page.h"
#include "tools/wav/info_fields.h"
#include "tools/cli/tool_help.h"

namespace wavtools_test {
namespace {

using wavhost::CommandLine;

// The cases give the words after the program name and what the parser must make of them. A null
// command or module means that none is expected.
TEST(CommandLine, ToolOptionsStandAroundTheCommandAndTheRestGoesToItsTable) {
  const struct {
    std::vector<std::string> args;
    CommandLine::Ask ask;
    const char* command;
    std::vector<std::string> operands;
    const char* module;
  } cases[] = {
      {{"info", "a.wav", "--json"}, CommandLine::Ask::Run, "info", {"a.wav"}, nullptr},
      {{"--module", "m.so", "info", "a.wav"}, CommandLine::Ask::Run, "info", {"a.wav"}, "m.so"},
      {{"info", "a.wav", "--module=m.so"}, CommandLine::Ask::Run, "info", {"a.wav"}, "m.so"},
      // -o takes the word after the tool's own option.
      {{"extract", "-o", "--module", "m.so", "out.raw", "a.wav"}, CommandLine::Ask::Run, "extract", {"a.wav"}, "m.so"},
      {{"--", "info", "-x.wav"}, CommandLine::Ask::Run, "info", {"-x.wav"}, nullptr},
      {{"extract", "-o", "out.raw", "--", "-x.wav", "--help"}, CommandLine::Ask::Run, "extract", {"-x.wav", "--help"},
       nullptr},
      {{"info", "-", "--jobs=2"}, CommandLine::Ask::Run, "info", {"-"}, nullptr},
      {{"--help"}, CommandLine::Ask::ToolHelp, nullptr, {}, nullptr},
      {{"help"}, CommandLine::Ask::ToolHelp, nullptr, {}, nullptr},
      {{"help", "plot"}, CommandLine::Ask::CommandHelp, "plot", {}, nullptr},
      // Help wins over what the command would refuse.
      {{"info", "--bogus", "-h"}, CommandLine::Ask::CommandHelp, "info", {}, nullptr},
      {{"--version"}, CommandLine::Ask::Version, nullptr, {}, nullptr},
  };
  for (const auto& c : cases) {
    // The trace prints the case's words with a failure, which is how a failing row of the table is
    // found.
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const wavhost::Expected<CommandLine> line = wavhost::parseCommandLine(c.args, wavhost::allCommands());
    // The checks below read through the result, so a refused line has to end the test here, with
    // the parser's own message.
    ASSERT_TRUE(line) << line.failure().message();
    EXPECT_EQ(line->ask, c.ask);
    // Null becomes an empty string on both sides, because a std::string must not be built from a
    // null pointer. A case without a command thus fails if the parser finds a named one.
    EXPECT_EQ(line->command != nullptr ? std::string(line->command->name) : "", c.command != nullptr ? c.command : "");
    EXPECT_EQ(line->arguments.operands, c.operands);
    EXPECT_EQ(line->modulePath.value_or(""), c.module != nullptr ? c.module : "");
  }
  // The option stands after the command name, yet it belongs to the tool: it must set the line's
  // own flag and leave only the file among the operands.
  const wavhost::Expected<CommandLine> checked =
      wavhost::parseCommandLine({"info", "--check", "a.wav"}, wavhost::allCommands());
  ASSERT_TRUE(checked);
  EXPECT_TRUE(checked->check);
  EXPECT_EQ(checked->arguments.operands, std::vector<std::string>{"a.wav"});
  // -j is --jobs, -r --recursive.
  const wavhost::Expected<CommandLine> jobs =
      wavhost::parseCommandLine({"info", "-j", "3", "-r", "music"}, wavhost::allCommands());
  ASSERT_TRUE(jobs) << jobs.failure().message();
  // The value is looked up by the long name although the short one was typed, so the parser has to
  // store both spellings under one key.
  EXPECT_EQ(jobs->arguments.value("--jobs").value_or(""), "3");
  EXPECT_TRUE(jobs->arguments.has("--recursive"));
  EXPECT_EQ(jobs->arguments.operands, std::vector<std::string>{"music"});
  // Short options group, and one with a value takes the rest of the word or the next.
  for (const auto& grouped : {std::vector<std::string>{"info", "-rj4", "music"}, {"info", "-r", "-j4", "music"},
                              {"info", "-rj", "4", "music"}}) {
    // The three spellings must give the same result: the value joined to a group, the value joined
    // to its own option, and the value as the next word after a group.
    SCOPED_TRACE(::testing::PrintToString(grouped));
    const wavhost::Expected<CommandLine> line = wavhost::parseCommandLine(grouped, wavhost::allCommands());
    ASSERT_TRUE(line) << line.failure().message();
    EXPECT_EQ(line->arguments.value("--jobs").value_or(""), "4");
    EXPECT_TRUE(line->arguments.has("--recursive"));
    EXPECT_EQ(line->arguments.operands, std::vector<std::string>{"music"});
  }
  // Here the options follow the operand, and the last letter of the group takes the next word.
  // Without that, out.raw would turn up as a second operand.
  const wavhost::Expected<CommandLine> quietOut =
      wavhost::parseCommandLine({"extract", "a.wav", "-qo", "out.raw"}, wavhost::allCommands());
  ASSERT_TRUE(quietOut) << quietOut.failure().message();
  EXPECT_TRUE(quietOut->arguments.has("--quiet"));
  EXPECT_EQ(quietOut->arguments.value("--output").value_or(""), "out.raw");
  EXPECT_EQ(quietOut->arguments.operands, std::vector<std::string>{"a.wav"});
  // This line mixes the two ways to give a long option its value, after an equals sign and as the
  // next word, with a short flag at the end.
  const wavhost::Expected<CommandLine> extract =
      wavhost::parseCommandLine({"extract", "a.wav", "--output=o", "--piece", "4", "-q"}, wavhost::allCommands());
  ASSERT_TRUE(extract);
  EXPECT_EQ(extract->arguments.value("--output"), "o");
  EXPECT_EQ(extract->arguments.value("--piece"), "4");
  EXPECT_TRUE(extract->arguments.has("--quiet"));
}

TEST(CommandLine, UsageErrorsNameTheProblemAndTheCommand) {
  // The subject tells at which level the line was refused: "wavhost" for the tool's own words and
  // options, "wavhost info" and the like for what a command's table refuses. The words are
  // compared whole, so rewording a message means changing its row here. An option the table knows
  // is reported by its long name even when it was typed short: "-o" without a value gives "option
  // --output needs a value".
  const struct {
    std::vector<std::string> args;
    const char* subject;
    const char* words;
  } cases[] = {
      {{}, "wavhost", "no command given"},
      {{"frobnicate"}, "wavhost", "unknown command frobnicate"},
      {{"help", "frobnicate"}, "wavhost", "unknown command frobnicate"},
      {{"--module"}, "wavhost", "option --module needs a value"},
      {{"--module=", "info"}, "wavhost", "option --module needs a file name"},
      {{"--module", "a", "info", "--module", "b"}, "wavhost", "option --module given twice"},
      {{"--version", "info"}, "wavhost", "--version takes no command"},
      {{"--check", "info", "a.wav", "--check"}, "wavhost", "option --check given twice"},
      {{"info", "--jsn"}, "wavhost info", "unknown option --jsn"},
      {{"info", "--json=yes"}, "wavhost info", "option --json takes no value"},
      {{"extract", "a.wav", "-o"}, "wavhost extract", "option --output needs a value"},
      {{"extract", "--output=a", "-o", "b"}, "wavhost extract", "option --output given twice"},
      {{"info", "--version"}, "wavhost info", "unknown option --version"},
      {{"info", "-rx"}, "wavhost info", "unknown option -x in -rx"},
      {{"info", "-x.wav"}, "wavhost info", "unknown option -x"},
      {{"info", "-rr"}, "wavhost info", "option --recursive given twice"},
      {{"info", "-rj"}, "wavhost info", "option --jobs needs a value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const wavhost::Expected<CommandLine> line = wavhost::parseCommandLine(c.args, wavhost::allCommands());
    // Only a refused line has a failure to look at, so a line that parses after all ends the test
    // before the checks below.
    ASSERT_FALSE(line);
    EXPECT_EQ(line.failure().exitCode, wavhost::kExitUsage);
    EXPECT_EQ(line.failure().subject, c.subject);
    EXPECT_EQ(line.failure().words, c.words);
  }
}

TEST(CommandHelp, TheSynopsisAndTheOptionListComeFromTheTable) {
  // The strings are written out by hand, not built from the table, so that adding, renaming or
  // reordering an option shows up here. Brackets mark what may be left out: plot's -o stands
  // without them, unlike extract's.
  EXPECT_EQ(wavhost::synopsis(wavhost::extractCommand()),
            "extract FILE... [-o OUT] [--into DIR] [--start POS] [--end POS] [--frames N] [--wav] [--decode] "
            "[--whole-file] [--keep-metadata] [--stream] [--piece BYTES] [-r] [--files-from LIST] [-q]");
  EXPECT_EQ(wavhost::synopsis(wavhost::infoCommand()), "info FILE... [--json] [--field NAME] [--md5] [-r] [--files-from LIST] [-j N]");
  EXPECT_EQ(wavhost::synopsis(wavhost::plotCommand()), "plot FILE -o wave.png|wave.svg|- [--format png|svg] [--width W] [--height H]");
  EXPECT_EQ(wavhost::synopsis(wavhost::catalogueCommand()), "catalogue [--json]");
  const std::string help = wavhost::optionHelp(wavhost::extractCommand().options);
  // This cuts out the first two lines of the help: the inner search finds the end of line one, the
  // outer one starts just after it and finds the end of line two, and the last + 1 keeps that line
  // end.
  EXPECT_EQ(help.substr(0, help.find('\n', help.find('\n') + 1) + 1),
            "  -o, --output OUT   the file to write; - writes to standard output (the summary\n"
            "                     then goes to stderr); a name ending in / is a folder, as --into\n");
  // Every option of every table is in its command's help, and every option its help
  // lists is in the table.
  for (const wavhost::Command* command : wavhost::allCommands()) {
    SCOPED_TRACE(command->name);
    const std::string text = wavhost::commandHelp(*command);
    // Sets are compared, so the order of the options and a name listed twice do not matter here,
    // only which names occur.
    std::set<std::string> listed;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      // "  --json   ..." or "  -o, --output OUT  ..."
      if (line.rfind("  -", 0) != 0) continue;
      // In "  -o, --output OUT" the long name starts at column 6 and runs to the next space, which
      // gives "--output". The search relies on a long name in the line: without one, substr would
      // throw.
      const std::size_t name = line.find("--");
      listed.insert(line.substr(name, line.find_first_of(" =", name) - name));
    }
    std::set<std::string> table;
    for (const wavhost::OptionSpec& spec : command->options) table.insert(spec.name);
    // Equality checks both directions at once: an option left out of the help and one that only
    // the help knows both fail.
    EXPECT_EQ(listed, table);
  }
}

// A function that returns a value cannot use gtest's ASSERT macros, so an unreadable file is
// recorded as a failure and the test goes on with the text that was read. Binary mode keeps the
// line ends as they are in the file, which matters because callers compare the text exactly.
std::string fileText(const char* path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string manual() { return fileText(WAVTOOLS_MANUAL); }

// The manual's synopsis block lists each command as its table makes it, no more and
// no other options; so does every synopsis it quotes further down.
TEST(CommandHelp, TheManualShowsTheSynopsesTheTablesMake) {
  const std::string text = manual();
  std::set<std::string> expected;
  for (const wavhost::Command* command : wavhost::allCommands())
    expected.insert("wavhost [--module PATH] " + wavhost::synopsis(*command));
  // This synopsis is expected without the "wavhost [--module PATH]" in front that the commands in
  // the loop get.
  expected.insert(wavhost::synopsis(wavhost::toneCommand()));
  expected.insert("wavhost [--module PATH] [--check] COMMAND ...");  // the tool's own options

  // The block is found by position: it starts after the first three backticks with a line end
  // right behind them, 4 characters in all, and runs to the next three backticks. A block of that
  // kind placed earlier in the manual would be read instead.
  const std::size_t blockStart = text.find("```\n");
  ASSERT_NE(blockStart, std::string::npos);
  const std::size_t blockEnd = text.find("```", blockStart + 4);
  std::istringstream block(text.substr(blockStart + 4, blockEnd - blockStart - 4));
  std::set<std::string> shown;
  // Lines that mention --version are left out of the comparison. The others must match a synopsis
  // exactly, so even a blank line inside the block makes the sets differ.
  for (std::string line; std::getline(block, line);)
    if (line.find("--version") == std::string::npos) shown.insert(line);
  EXPECT_EQ(shown, expected);

  // `wavhost chunks FILE... [--json]` and the like in the text: every quoted call of a
  // command that shows an option in brackets.
  int quotes = 0;
  for (std::size_t at = text.find("`wavhost "); at != std::string::npos; at = text.find("`wavhost ", at + 1)) {
    const std::size_t end = text.find('`', at + 1);
    // Both backticks are dropped: at is the opening one, end the closing one.
    const std::string quoted = text.substr(at + 1, end - at - 1);
    // A quote without a bracketed option is an example call rather than a synopsis, and one with
    // the module option in brackets has the tool's general form, which differs from the string
    // compared below.
    if (quoted.find(" [") == std::string::npos || quoted.find("[--module PATH]") != std::string::npos) continue;
    // The 8 is the length of "wavhost ". In "wavhost chunks FILE... [--json]" the next space is at
    // 14, so the 6 characters from 8 on give "chunks".
    const std::string name = quoted.substr(8, quoted.find(' ', 8) - 8);
    for (const wavhost::Command* command : wavhost::allCommands())
      if (name == command->name) {
        EXPECT_EQ(quoted, "wavhost " + wavhost::synopsis(*command));
        ++quotes;
      }
  }
  // The loop would pass without a single check if the manual's quoting changed and nothing
  // matched; this lower bound keeps it from doing so.
  EXPECT_GE(quotes, 2);
}

// The manual page is the one the tables make, and what it makes shows every command,
// every option of each table, and every exit status.
TEST(CommandHelp, TheManPageIsMadeFromTheTables) {
  const std::string page = wavhost::manualPage(WAVREAD_VERSION);
  // The committed page must equal the generated one to the byte, so a change to a table also needs
  // the page made again with the command in the message.
  EXPECT_EQ(fileText(WAVTOOLS_MAN_PAGE), page)
      << "docs/man/wavhost.1 is not the page the tables make: run wavhost_manual > docs/man/wavhost.1";
  // The page writes hyphens as "\-", so text from the tables has to be escaped the same way before
  // it is searched for: "--json" becomes "\-\-json".
  const auto roff = [](const std::string& text) {
    std::string out;
    for (const char c : text) out += c == '-' ? std::string("\\-") : std::string(1, c);
    return out;
  };
  for (const wavhost::Command* command : wavhost::allCommands()) {
    SCOPED_TRACE(command->name);
    // The line end belongs to the search text, so that a command whose name merely begins with
    // this one is not found in its place.
    const std::size_t section = page.find(".SS " + std::string(command->name) + "\n");
    ASSERT_NE(section, std::string::npos);
    // The search starts 4 characters on, past this heading's own ".SS ", or it would find the same
    // section again. The last section has no successor and runs to the end of the page.
    const std::size_t next = page.find(".SS ", section + 4);
    const std::string text = page.substr(section, next == std::string::npos ? std::string::npos : next - section);
    EXPECT_NE(text.find(roff("[--module PATH] " + wavhost::synopsis(*command))), std::string::npos);
    for (const wavhost::OptionSpec& option : command->options) {
      // The font codes on both sides mark where the name begins and ends, so a longer option that
      // contains this one does not satisfy the check.
      EXPECT_NE(text.find("\\fB" + roff(option.name) + "\\fR"), std::string::npos) << option.name;
      // An option without a short name has null here. Where there is one, the comma after it shows
      // that it stands in front of the long name.
      if (option.shortName != nullptr)
        EXPECT_NE(text.find("\\fB" + roff(option.shortName) + "\\fR, "), std::string::npos) << option.shortName;
    }
  }
  for (const char* status : {"0", "1", "2", "3", "4"})
    EXPECT_NE(page.find(".TP\n.B " + std::string(status) + "\n"), std::string::npos) << "exit status " << status;
  // This option is the tool's own, so the loop over the commands' tables does not look for it.
  EXPECT_NE(page.find("\\fB\\-\\-check\\fR"), std::string::npos);
}


// docs/wavhost.md's table of info's fields and its list of environment variables are
// the ones the tables make, and the manual page names each field and variable.
TEST(CommandHelp, TheManualListsTheFieldsAndVariablesTheTablesHold) {
  const std::string text = manual();
  const std::string fields = wavhost::fieldsMarkdown();
  EXPECT_NE(text.find("### Info's fields\n"), std::string::npos);
  // The line end in front makes the table start on a line of its own.
  EXPECT_NE(text.find("\n" + fields), std::string::npos)
      << "docs/wavhost.md's table of fields is not the one the table makes: run wavhost_manual --fields";
  EXPECT_NE(text.find("\n\n" + wavhost::refusalsMarkdown() + "\n"), std::string::npos)
      << "docs/wavhost.md's list of refusals is not the table's: run wavhost_manual --refusals";
  const std::size_t environment = text.find("## Environment\n\n");
  ASSERT_NE(environment, std::string::npos);
  // The 16 is the length of the heading with its two line ends. Comparing at that place, not
  // searching, requires the list to follow the heading directly; what comes after it is left open.
  EXPECT_EQ(text.substr(environment + 16, wavhost::environmentMarkdown().size()), wavhost::environmentMarkdown())
      << "run wavhost_manual --environment";
  const std::string page = wavhost::manualPage(WAVREAD_VERSION);
  for (const wavhost::InfoFieldRow& row : wavhost::kInfoFields) {
    // The name must fill the whole line after .TP, so a mention in running text does not count.
    EXPECT_NE(page.find(".TP\n.B " + std::string(row.key) + "\n"), std::string::npos) << row.key;
    EXPECT_NE(fields.find("| `" + std::string(row.key) + "` |"), std::string::npos) << row.key;
  }
  for (const wavhost::EnvironmentVariable& variable : wavhost::kEnvironment)
    EXPECT_NE(page.find(".TP\n.B " + std::string(variable.name) + "\n"), std::string::npos) << variable.name;
  // Every variable the tool and the layer read is in the table.
  for (const char* name : {"WAVREAD_MODULE", "WAVREAD_CHECK_MODULE", "WAVREAD_CHECK_LOG", "WAVREAD_CHECK_TRACE", "TMPDIR"}) {
    // The names above are written out by hand, which checks the table itself: the loops before
    // this one only show that what the table holds is documented, and would not notice a variable
    // missing from it. The comparison goes through std::string to compare characters, not
    // pointers.
    bool listed = false;
    for (const wavhost::EnvironmentVariable& variable : wavhost::kEnvironment) listed = listed || std::string(variable.name) == name;
    EXPECT_TRUE(listed) << name;
  }
}

}  // namespace
}  // namespace wavtools_test
