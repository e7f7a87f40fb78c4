// A SIGBUS handler (a vectored exception handler on Windows), installed once, that
// knows the copy the faulting thread is making.
// A fault inside that copy's map replaces the map with zero pages (the same address
// range, so the copy continues) and notes it; any other SIGBUS goes to the handler that
// was there before, or ends the process as it would have.
#include "standin/guarded_map_copy.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <mutex>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace standin {

constinit thread_local ActiveMapCopy activeMapCopy;

#if defined(_WIN32)

// Windows refuses to cut short a file that has a view in this machine, but not a file
// on a share that another machine cuts short (nor one under Wine that a Linux process
// cuts short): a read from the view then raises an in-page error or an access
// violation, which a vectored handler turns into zero pages in the same way.
namespace {

LONG WINAPI onPageFault(EXCEPTION_POINTERS* exception) {
  const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
  if (record.ExceptionCode != EXCEPTION_IN_PAGE_ERROR && record.ExceptionCode != EXCEPTION_ACCESS_VIOLATION)
    return EXCEPTION_CONTINUE_SEARCH;
  ActiveMapCopy& copy = activeMapCopy;
  const auto* address = reinterpret_cast<const std::uint8_t*>(record.ExceptionInformation[1]);
  if (copy.mapBegin == nullptr || address < copy.mapBegin || address >= copy.mapBegin + copy.mapSize)
    return EXCEPTION_CONTINUE_SEARCH;
  void* at = const_cast<std::uint8_t*>(copy.mapBegin);
  if (!UnmapViewOfFile(at)) return EXCEPTION_CONTINUE_SEARCH;
  if (VirtualAlloc(at, copy.mapSize, MEM_RESERVE | MEM_COMMIT, PAGE_READONLY) != at) return EXCEPTION_CONTINUE_SEARCH;
  copy.faulted = 1;
  return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

void prepareGuardedMapCopies() {
  static std::once_flag installed;
  std::call_once(installed, [] { AddVectoredExceptionHandler(1, onPageFault); });
}

#else

namespace {

struct sigaction previousAction;

void onBusError(int signal, siginfo_t* info, void* context) {
  ActiveMapCopy& copy = activeMapCopy;
  const auto* address = static_cast<const std::uint8_t*>(info->si_addr);
  // Only a fault of this thread's copy at a page that lost its file: a signal sent by
  // kill (si_code SI_USER and the like) carries no address of ours.
  if (info->si_code == BUS_ADRERR && copy.mapBegin != nullptr && address >= copy.mapBegin &&
      address < copy.mapBegin + copy.mapSize) {
    void* zeros = ::mmap(const_cast<std::uint8_t*>(copy.mapBegin), copy.mapSize, PROT_READ,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (zeros != MAP_FAILED) {
      copy.faulted = 1;
      return;  // the faulting read runs again and finds a zero page
    }
  }
  if (previousAction.sa_flags & SA_SIGINFO) {
    previousAction.sa_sigaction(signal, info, context);
    return;
  }
  if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN) {
    previousAction.sa_handler(signal);
    return;
  }
  if (previousAction.sa_handler == SIG_IGN && info->si_code <= 0) return;  // a sent signal, ignored before us
  // Not ours and nobody else's: with the default action back, a faulting read runs
  // again and ends the process as it would have without us; a sent signal is sent
  // again, and arrives when this handler returns.
  ::sigaction(SIGBUS, &previousAction, nullptr);
  if (info->si_code <= 0) ::raise(SIGBUS);
}

void installHandler() {
  struct sigaction action {};
  action.sa_sigaction = onBusError;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGBUS, &action, &previousAction);
}

}  // namespace

void prepareGuardedMapCopies() {
  static std::once_flag installed;
  std::call_once(installed, installHandler);
}

#endif

}  // namespace standin
