// The file a command reads: a regular file named on the command line, or "-" for
// standard input. Anything else (a FIFO, a device, a folder) is refused at once, without
// opening it, so that nothing blocks (ReadOnlyFile::open). The file is opened once; every reader (the
// module's streams, the tool's own walk of the chunks, the size checks) reads that open
// file, never the name again. Standard input is read first into a temporary file of
// the tool's own, unnamed where the system allows (else removed at the end and on
// interruption), which is then read the same way.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "host/status.h"
#include "tools/files/native_file.h"
#include "tools/report/failure.h"

namespace wavhost {

class InputFile {
 public:
  explicit InputFile(std::string name);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens the named file or, for "-", reads standard input. A failure is
  // failureFor(the file-access status).
  Outcome open();
  const std::string& name() const { return name_; }
  bool isStandardInput() const { return name_ == "-"; }
  // The named file's facts at open() (nothing for standard input).
  const std::optional<FileFacts>& facts() const { return facts_; }
  // The file opened, or standard input's copy.
  const ReadOnlyFile& file() const { return file_; }
  // Its size now, or nothing when it cannot be told.
  std::optional<std::uint64_t> size() const;

  // Whether the named file is now shorter than at open(): cut short while it was read,
  // also before the module's stream opened it (which then saw a file cut short).
  bool shrank() const;

  // The failure of reading it that `status` says: the status in words, with the
  // reason when the file could not be opened or read (refused, missing, cut short
  // meanwhile), and the status itself.
  Failure failureFor(wavread::Status status) const;

 private:
  std::string accessReason() const;
  bool readStandardInput();
  int createSpill();
  bool keepSpill(int spill);

  std::string name_;
  ReadOnlyFile file_;
  std::optional<FileFacts> facts_;
  std::string refusal_;
  std::string spillPath_;  // standard input's copy while it has a name
};

}  // namespace wavhost
