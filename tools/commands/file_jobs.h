// Work on many files with several threads and results in the order of the files:
// each file's work runs on one of the worker threads, and each file's result is
// handed on, on the calling thread, once it and all the files before it are done.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "tools/cli/command_line.h"
#include "tools/files/file_list.h"
#include "tools/report/failure.h"

namespace wavhost {

// Runs work(i) for every i from 0 to count - 1 on `jobs` threads (at least one; one
// means the calling thread alone), and deliver(i) on the calling thread in the order
// of i, as soon as work(i) and deliver(i - 1) have finished. work must touch only
// what belongs to its i or is safe to share between threads.
void runFileJobs(std::size_t count, unsigned jobs, const std::function<void(std::size_t)>& work,
                 const std::function<void(std::size_t)>& deliver);

// The options that choose many files, for a command's table: -r and --files-from.
std::vector<OptionSpec> fileListOptions();

// The files a command's operands, -r and --files-from name, in order; a usage error of
// `command` when there are none, or when standard input is asked for twice.
Expected<std::vector<ListedFile>> filesToWork(const ParsedArguments& arguments, const std::string& command);

// --jobs N (-j N) as a thread count: 1 when not given, a usage error of `command` when
// not 1 to kMostJobs.
Expected<unsigned> jobCount(const ParsedArguments& arguments, const std::string& command);

// The most worker threads that --jobs accepts.
inline constexpr unsigned kMostJobs = 256;

}  // namespace wavhost
