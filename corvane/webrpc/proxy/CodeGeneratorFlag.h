#pragma once

#include <cstdint>

namespace Corvane {

/// Which forms of an RPC method the proxy generator writes (RpcAttribute::GeneratorFlag). Sync,
/// Async and the three Include flags change nothing; the default 1932 is every form below.
enum class CodeGeneratorFlag : int32_t {
  Sync = 1,
  Async = 2,
  ExtensionSync = 4,
  ExtensionAsync = 8,
  IncludeInterface = 16,
  IncludeInstance = 32,
  IncludeExtension = 64,
  InstanceSync = 128,
  InstanceAsync = 256,
  InterfaceSync = 512,
  InterfaceAsync = 1024,
};

constexpr bool HasFlag(int32_t flags, CodeGeneratorFlag flag) {
  return (flags & static_cast<int32_t>(flag)) != 0;
}

}  // namespace Corvane
