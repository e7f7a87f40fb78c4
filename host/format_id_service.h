// IFormatIdService: turns a format name into the host's format id.
#pragma once

#include "host/component.h"
#include "host/records.h"

namespace wavread {

class IFormatIdService : public IComponent {
 public:
  // Fills spec->formatId for the zero-terminated format name `name`.
  virtual Status WAVR_CALL LookupFormatId(const char* name, StreamFormatSpec* spec) = 0;

 protected:
  ~IFormatIdService() = default;
};

}  // namespace wavread
