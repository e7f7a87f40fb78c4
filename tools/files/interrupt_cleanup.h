// Temporary files that must not outlive an interruption: SIGINT, SIGTERM and SIGHUP on
// POSIX, Ctrl-C, Ctrl-Break and closing the console on Windows. The process then
// removes them and ends as the interruption would have ended it.
#pragma once

#include <string>

namespace wavhost {

// Removes `path` if the process is interrupted, until forgetOnInterrupt(path). At
// most a few files at a time; returns false when there is no room.
bool removeOnInterrupt(const std::string& path);
void forgetOnInterrupt(const std::string& path);

#if !defined(_WIN32)
// The same for the entry `name` of the open folder `folder` (a descriptor), so that
// a name works however long the folder's own path is.
bool removeOnInterrupt(int folder, const std::string& name);
void forgetOnInterrupt(int folder, const std::string& name);
#endif

}  // namespace wavhost
