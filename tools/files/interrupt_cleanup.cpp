// The names live in fixed slots, written before the slot is marked used, so that the
// handler needs no allocation and no lock: it only removes the files and re-raises.
#include "tools/files/interrupt_cleanup.h"

#include <atomic>
#include <csignal>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>

#include "common/wide_names.h"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace wavhost {
namespace {

constexpr int kSlots = 4;
#if defined(_WIN32)
using NativeChar = wchar_t;
constexpr std::size_t kLongestName = 32768;
#else
using NativeChar = char;
// The count includes the ending zero, so the longest name that fits has 4095 bytes.
constexpr std::size_t kLongestName = 4096;
#endif

struct Slot {
  volatile std::sig_atomic_t used = 0;
#if !defined(_WIN32)
  int folder = AT_FDCWD;  // the name is taken relative to it
#endif
  NativeChar name[kLongestName];
  std::string utf8;  // for forgetOnInterrupt; never read by the handler
};
Slot slots[kSlots];

// Slots stay marked, and a failed removal is passed over: a name may be registered before its file
// exists.
void removeAll() {
  for (Slot& slot : slots) {
    if (slot.used == 0) continue;
#if defined(_WIN32)
    DeleteFileW(slot.name);
#else
    ::unlinkat(slot.folder, slot.name, 0);
#endif
  }
}

#if defined(_WIN32)

BOOL WINAPI onConsoleEvent(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT ||
      event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
    removeAll();
  return FALSE;  // the default handler ends the process
}

void installHandlers() { SetConsoleCtrlHandler(onConsoleEvent, TRUE); }

#else

void onSignal(int signal) {
  removeAll();
  // The default action must be back before the raise, or the signal would enter this handler again
  // instead of ending the process. The signal is blocked while its handler runs, so the raised one
  // takes effect on return.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void installHandlers() {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction action {};
    ::sigaction(signal, nullptr, &action);
    if (action.sa_handler == SIG_IGN) continue;  // as under nohup: stays ignored
    action.sa_handler = onSignal;
    action.sa_flags = 0;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
}

#endif

}  // namespace

namespace {

#if defined(_WIN32)
constexpr int kCurrentFolder = 0;
#else
constexpr int kCurrentFolder = AT_FDCWD;
#endif

bool remember(int folder, const std::string& path) {
  // Runs once, at the first registration; a process that registers nothing keeps its signal
  // handling as it was.
  static const bool installed = (installHandlers(), true);
  (void)installed;
#if defined(_WIN32)
  (void)folder;
  const std::wstring native = common::wideName(path);
#else
  const std::string& native = path;
#endif
  if (native.size() >= kLongestName) return false;
  for (Slot& slot : slots) {
    if (slot.used != 0) continue;
    std::memcpy(slot.name, native.c_str(), (native.size() + 1) * sizeof(NativeChar));
#if !defined(_WIN32)
    slot.folder = folder;
#endif
    slot.utf8 = path;
    // Keeps the compiler from moving the writes of the name below the mark; a signal in between
    // would otherwise find a used slot with half a name.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slot.used = 1;
    return true;
  }
  // With four names held, a fifth is not registered.
  return false;
}

void forget(int folder, const std::string& path) {
  (void)folder;
  for (Slot& slot : slots) {
#if !defined(_WIN32)
    if (slot.folder != folder) continue;
#endif
    // The loop goes on after a match, so one call also frees a name registered twice. Only the
    // mark is cleared; the old text stays until the slot is reused, hence the test of `used`.
    if (slot.used != 0 && slot.utf8 == path) slot.used = 0;
  }
}

}  // namespace

bool removeOnInterrupt(const std::string& path) { return remember(kCurrentFolder, path); }
void forgetOnInterrupt(const std::string& path) { forget(kCurrentFolder, path); }

#if !defined(_WIN32)
// `folder` is kept as a number, not duplicated, so it must stay open until the name is forgotten.
bool removeOnInterrupt(int folder, const std::string& name) { return remember(folder, name); }
void forgetOnInterrupt(int folder, const std::string& name) { forget(folder, name); }
#endif

}  // namespace wavhost
