// Work on many files with several threads and results in the order of the files:
// each file's work runs on one of the worker threads, and each file's result is
// handed on, on the calling thread, once it and all the files before it are done;
// the files are listed as they are taken, and only a window of them is in hand.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "tools/cli/command_line.h"
#include "tools/files/file_list.h"
#include "tools/report/failure.h"

namespace wavhost {

// Runs work(slot, file) for every file that `files` gives, on `jobs` threads (at least
// one; one means the calling thread alone), and deliver(slot, file) on the calling
// thread in the order of the files, as soon as the file's work and the delivery of
// the file before it have finished. Only a window of jobWindow(jobs) files is in hand
// at once (taken, not yet delivered), so memory does not grow with the number of
// files: `slot` (below jobWindow(jobs)) names where the file's result is kept until
// it is delivered, and is used again after. work must touch only what belongs to its
// slot or is safe to share between threads. Returns how many files were delivered.
std::size_t runFileJobs(FileLister& files, unsigned jobs,
                        const std::function<void(std::size_t, const ListedFile&)>& work,
                        const std::function<void(std::size_t, const ListedFile&)>& deliver);

// The files in hand at once with `jobs` threads: the slots of runFileJobs.
std::size_t jobWindow(unsigned jobs);

// The options that choose many files, for a command's table: -r and --files-from.
std::vector<OptionSpec> fileListOptions();

// The files a command's operands, -r and --files-from name, in order; a usage error of
// `command` when there are none, or when standard input is asked for twice.
Expected<std::unique_ptr<FileLister>> filesToWork(const ParsedArguments& arguments, const std::string& command);

// --jobs N (-j N) as a thread count: 1 when not given, a usage error of `command` when
// not 1 to kMostJobs.
Expected<unsigned> jobCount(const ParsedArguments& arguments, const std::string& command);

// The most worker threads that --jobs accepts.
inline constexpr unsigned kMostJobs = 256;

}  // namespace wavhost
