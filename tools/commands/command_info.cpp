// wavhost info: has the module describe each file without delivering its sound, and
// shows the description beside the tool's own reading of the file: the format's name,
// duration, size, tags, cue points, warnings, and for a file the module refuses, the
// refusal with its reason beside what the file holds. Each file's record is made
// first and then printed; with --jobs several files are made at once on worker
// threads and printed in the order of the arguments.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/cli/command.h"
#include "tools/commands/command_list.h"
#include "tools/commands/file_jobs.h"
#include "tools/commands/info_output.h"
#include "tools/commands/info_record.h"
#include "tools/report/duration_text.h"
#include "tools/report/exit_codes.h"
#include "tools/report/failure.h"
#include "tools/session/module_session.h"

namespace wavhost {
namespace {

// The record of one file; a file that needs more memory than there is fails alone
// (the jobs of --jobs run this on threads of their own, where nothing may escape).
InfoRecord recordWithin(standin::StandinHost& host, const std::string& path, bool md5) {
  try {
    return infoRecord(host, path, md5);
  } catch (const std::bad_alloc&) {
    return failedRecord(path, statusFailure(path, wavread::kErrOutOfMemory, "not enough memory to read the file"));
  }
}

// The total line of several files: how many were described (by the module, or from
// the tool's own reading where the module refuses a WAVE file) and their duration
// together.
std::string totalLine(std::size_t files, std::size_t described, double seconds) {
  std::string text = "\ntotal            ";
  text += described == files ? std::to_string(files) + " files"
                             : std::to_string(described) + " of " + std::to_string(files) + " files described";
  return text + ", " + secondsText(seconds) + " s (" + clockDuration(seconds) + ")\n";
}

std::string fieldNamesText() {
  std::string text;
  for (const std::string_view name : infoFieldNames()) {
    if (!text.empty()) text += ", ";
    text += name;
  }
  return text;
}

int runInfo(const Invocation& invocation) {
  const ParsedArguments& arguments = invocation.arguments;
  const Expected<std::unique_ptr<FileLister>> listed = filesToWork(arguments, "info");
  if (!listed) return listed.failure().report();
  const Expected<unsigned> jobs = jobCount(arguments, "info");
  if (!jobs) return jobs.failure().report();
  const bool json = arguments.has("--json");
  const std::optional<std::string> field = arguments.value("--field");
  if (field && field->empty()) return usageFailure("info", "--field needs a field name (those of --json)").report();
  if (field && json) return usageFailure("info", "--field prints one value per file; leave out --json").report();
  if (field) {
    if (!infoFieldNamed(*field)) return usageFailure("info", "there is no field " + *field + "; the fields are " + fieldNamesText()).report();
  }
  // The hash needs the sound delivered: asked for by --md5, or by --field soundMd5.
  const bool md5 = arguments.has("--md5") || (field && infoFieldNamed(*field) == InfoField::SoundMd5);
  standin::StandinHost host;
  if (const Outcome loaded = loadModule(host, invocation.modulePath); !loaded) return loaded.failure().report();

  int exitCode = kExitSuccess;
  bool first = true;
  std::size_t described = 0;
  double seconds = 0;
  // What one file prints, made by its worker, so that the delivering thread only
  // writes it: the text of a record is most of a small file's cost.
  struct Printed {
    bool failed = false;
    bool described = false;  // by the module or by wavhost's own reading
    double seconds = 0;
    std::string err;
    std::string out;
  };
  // The workers share the host (its allocator and callback); each file gets an
  // instance, a source and a receptor of its own.
  std::vector<Printed> printed(jobWindow(*jobs));
  const auto work = [&](std::size_t slot, const ListedFile& file) {
    const InfoRecord record =
        file.failure ? failedRecord(file.name, *file.failure) : recordWithin(host, file.name, md5);
    Printed& p = printed[slot];
    p.failed = record.failed();
    p.described = record.module || record.own;
    p.seconds = p.described ? record.seconds() : 0;
    p.err.clear();
    if (p.failed) p.err = infoFailureLine(record);
    if (field) {
      // One line per file, so that line N tells of file N: a failed file's fields as its
      // JSON object has them, empty where there is no value.
      p.out = infoField(record, *field).value_or("") + "\n";
    } else if (json) {
      // With --json the object says it all, and stderr stays for what is not about one file.
      p.err.clear();
      p.out = infoJson(record);
    } else {
      p.out = infoText(record);
    }
  };
  const std::size_t files = runFileJobs(**listed, *jobs, work, [&](std::size_t slot, const ListedFile&) {
    const Printed& p = printed[slot];
    if (p.failed) exitCode = kExitFileFailed;
    if (p.described) {
      ++described;
      seconds += p.seconds;
    }
    if (!p.err.empty()) std::fputs(p.err.c_str(), stderr);
    if (p.out.empty()) return;
    // Text reports are set apart by an empty line.
    if (!json && !field && !first) std::fputs("\n", stdout);
    std::fputs(p.out.c_str(), stdout);
    first = false;
  });
  if (!json && !field && files > 1) std::fputs(totalLine(files, described, seconds).c_str(), stdout);
  return exitCode;
}

}  // namespace

const Command& infoCommand() {
  static const Command command{
      "info",
      "FILE...",
      "describe WAV files: format, rate, channels, duration, tags, warnings",
      "Describes each FILE as the module reads it, without delivering its sound, beside\n"
      "what wavhost's own reading of the file adds (format name, duration, tags, cue\n"
      "points, file size, warnings). A refused file is named on stderr with the reason,\n"
      "and a WAVE file the module refuses (RIFX, RF64, a rate it does not read) is still\n"
      "described from wavhost's own reading, with the refusal beside it (exit 1); the\n"
      "others are still read. FILE is a WAV file, a folder (its .wav files, sorted by\n"
      "name) or - for standard input. With several files a total line ends the list.\n",
      {{"--json", nullptr, nullptr, "one JSON object per file and line (the manual lists the fields under\n"
        "JSON FIELDS); a refused file has error and reason, and nothing goes to stderr"},
       {"--field", nullptr, "NAME", "only the value of one JSON field (such as presentSeconds, the\n"
        "duration of the sound the file holds), one line per file, empty where the file has none"},
       {"--md5", nullptr, nullptr, "also the MD5 of the sample data, as extract writes it (soundMd5):\n"
        "the module delivers the sound, so info reads the whole file"},
       fileListOptions()[0],
       fileListOptions()[1],
       {"--jobs", "-j", "N", "read N files at once on N threads (1 to 256, default 1); the output\n"
        "stays in the order of the files"}},
      "Example:\n"
      "  wavhost info tone.wav\n"
      "  wavhost info -r --field presentSeconds music/\n",
      runInfo,
  };
  return command;
}

}  // namespace wavhost
