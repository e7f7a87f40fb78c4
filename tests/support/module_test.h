// The fixture every module test starts from: a stand-in host with the built module
// loaded from beside the test executable, as the host application loads it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "host/host_services.h"
#include "tests/support/watched_host.h"

namespace wavread_test {

using namespace wavread;
using standin::Ref;

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(host.load(standin::moduleBesideExecutable(), &error)) << error;
  }

  // A new instance and one of its interfaces, through DllGetInterface.
  template <class T>
  Ref<T> makeInterface(const Guid& interfaceId) {
    Ref<T> object;
    EXPECT_EQ(instance->get(interfaceId, object), kStatusOk);
    return object;
  }

  void createInstance() { instance = host.createInstance(); }

  standin::WatchedHost host;
  Ref<standin::HostInstance> instance;
};

// The entry at `index` of an object's operation table, as a raw function pointer.
template <class Fn>
Fn tableEntry(const void* object, std::size_t index) {
  void* const* table = *static_cast<void* const* const*>(object);
  return reinterpret_cast<Fn>(table[index]);
}

}  // namespace wavread_test
