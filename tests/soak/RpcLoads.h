#pragma once
// The CorvaneRpc loads of a soak run: calls whose answers are checked, channels whose chunks are
// checked in order, and file pushes and pulls checked byte for byte. Each load owns its clients
// and makes new ones when the strain breaks them.
//
// Threads: one load runs on one thread; several loads run side by side.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include <corvane/rpc/tcp/TcpCorvaneRpcClient.h>

#include "Strain.h"

namespace Corvane::Soak {

/// One RPC client of a load, replaced by a new one after its connection broke.
class RpcLink {
 public:
  /// Clients of this link connect to `port` and keep their files in `root`, when given.
  RpcLink(Strain& strain, int port, std::optional<std::filesystem::path> root = std::nullopt);
  ~RpcLink() { Drop(); }
  RpcLink(const RpcLink&) = delete;
  RpcLink& operator=(const RpcLink&) = delete;

  /// The admitted client: the current one, or a new one when it broke. Throws when the connect or
  /// the handshake fails.
  TcpCorvaneRpcClient& Get();
  /// Disposes the current client; the next Get connects another.
  void Drop();

 private:
  Strain& m_strain;
  int m_port;
  std::optional<std::filesystem::path> m_root;
  std::shared_ptr<TcpCorvaneRpcClient> m_client;
};

/// Calls "soaktools.add" and "soaktools.echo" and checks every answer.
class RpcCalls {
 public:
  RpcCalls(Strain& strain, int port, uint32_t seed);
  Outcome Add();
  Outcome Echo();
  /// A random mix of both until the strain's end.
  void Run();

 private:
  Strain& m_strain;
  std::mt19937 m_random;
  RpcLink m_link;
};

/// Writes planned chunks on channels and checks that the reader gets each, in order, and that a
/// channel that says Completed had them all.
class ChannelLoad {
 public:
  ChannelLoad(Strain& strain, int port, uint32_t seed);
  /// From a client to its connection on the service.
  Outcome Direct();
  /// From one client to another, relayed by the service.
  Outcome Relayed();
  void Run();

 private:
  Outcome Carry(const std::string& operation, const std::shared_ptr<Channel>& writer,
                const std::function<std::shared_ptr<Channel>(int32_t id)>& subscribe);

  Strain& m_strain;
  std::mt19937 m_random;
  RpcLink m_writer;
  RpcLink m_reader;
};

/// Pushes fresh random files to the service and pulls its files, and checks that every transfer
/// reported Success left a file identical to its source.
class FileLoad {
 public:
  FileLoad(Strain& strain, int port, uint32_t seed, const std::string& name);
  Outcome Push();
  Outcome Pull();
  void Run();

 private:
  Strain& m_strain;
  std::mt19937 m_random;
  std::string m_name;
  std::filesystem::path m_root;
  RpcLink m_link;
  int64_t m_count = 0;
};

}  // namespace Corvane::Soak
