#pragma once
// A CorvaneRpc TCP service and clients that take part in every file transfer inside their roots,
// for the transfer tests over loopback.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <corvane/rpc/messages/MessageBody.h>
#include <corvane/rpc/plugins/CorvaneRpcActionPlugin.h>
#include <corvane/rpc/routing/RouteType.h>
#include <corvane/rpc/transfer/FileOperationEventArgs.h>

#include "../TcpRpcFixture.h"
#include "TransferTesting.h"

namespace Corvane::Testing {

/// The outcomes that one end's "OnFileTransfered" reported, in order. Shared with the handlers,
/// so that an event still running when a test ends touches nothing gone.
class TransferLog {
 public:
  void Add(TransferType type, Result result) {
    std::lock_guard lock(m_mutex);
    m_entries.emplace_back(type, std::move(result));
  }
  std::vector<std::pair<TransferType, Result>> Entries() const {
    std::lock_guard lock(m_mutex);
    return m_entries;
  }
  size_t Count() const {
    std::lock_guard lock(m_mutex);
    return m_entries.size();
  }
  int Succeeded() const {
    std::lock_guard lock(m_mutex);
    int count = 0;
    for (const auto& entry : m_entries) count += IsSuccess(entry.second) ? 1 : 0;
    return count;
  }
  /// The last outcome; Default when none came.
  Result Last() const {
    std::lock_guard lock(m_mutex);
    return m_entries.empty() ? Result() : m_entries.back().second;
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<std::pair<TransferType, Result>> m_entries;
};

/// Takes and serves every file, and relays between its clients while Relays is set.
class FileService : public TcpCorvaneRpcService {
 public:
  std::atomic<bool> Relays{true};
  /// The MaxSpeed of the files this service sends to pullers.
  std::atomic<int32_t> SendMaxSpeed{FlowOperator::kUnlimitedSpeed};
  std::shared_ptr<TransferLog> Log = std::make_shared<TransferLog>();

  std::vector<std::string> RouteTypes() const {
    std::lock_guard lock(m_mutex);
    return m_routeTypes;
  }
  /// The operators of the transfers this service took part in, as its handler saw them.
  std::vector<std::shared_ptr<FileOperator>> Operators() const {
    std::lock_guard lock(m_mutex);
    return m_operators;
  }
  std::vector<TransferType> Served() const {
    std::vector<TransferType> served;
    for (const auto& [type, result] : Log->Entries())
      if (IsSuccess(result)) served.push_back(type);
    return served;
  }

 protected:
  void OnRouting(TcpCorvaneRpcSocketClient&, PackageRouterEventArgs& e) override {
    std::lock_guard lock(m_mutex);
    m_routeTypes.push_back(e.RouterType().Value());
    e.IsPermitOperation = Relays;
    if (!Relays) e.Message = "不转发";
  }
  void OnFileTransfering(TcpCorvaneRpcSocketClient&, FileOperationEventArgs& e) override {
    e.IsPermitOperation = true;
    if (!e.FileOperator()) return;
    e.FileOperator()->SetMaxSpeed(SendMaxSpeed);
    std::lock_guard lock(m_mutex);
    m_operators.push_back(e.FileOperator());
  }
  void OnFileTransfered(TcpCorvaneRpcSocketClient&, FileTransferStatusEventArgs& e) override {
    Log->Add(e.TransferType(), e.Result());
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<std::string> m_routeTypes;
  std::vector<std::shared_ptr<FileOperator>> m_operators;
};

/// Sees each message a client receives before its engine does (protocol number and payload).
using FrameTap = std::function<void(int16_t protocol, std::span<const uint8_t> payload)>;

/// A client whose plugin permits every file request inside its root, and logs what it served.
class FileClient {
 public:
  FileClient(const RpcServiceHost<FileService>& host, const fs::path& root, const std::string& id) {
    fs::create_directories(root);
    Plugin->SetFileTransfering(
        [](TcpCorvaneRpcClient&, FileOperationEventArgs& e) { e.IsPermitOperation = true; });
    Plugin->SetFileTransfered([log = Log](TcpCorvaneRpcClient&, FileTransferStatusEventArgs& e) {
      log->Add(e.TransferType(), e.Result());
    });
    Client = host.Connected([&](CorvaneConfig& config) {
      SetDefaultId(SetRootPath(config, root.string()), id);
      config.UsePlugin();
      config.PluginsManager()->Add(Plugin);
    });
  }

  int Served() const { return Log->Succeeded(); }

  /// Calls `tap` with every message this client receives from now on, on its receive path.
  void Tap(FrameTap tap) {
    Client->OnHandleReceivedData().Add([tap = std::move(tap)](ByteBlock* block, IRequestInfo*) {
      if (block && block->Len() >= 2) {
        MessageBody message = MessageBody::Parse(block->Span());
        tap(message.Protocol(), message.Payload());
      }
      return true;
    });
  }

  std::shared_ptr<TransferLog> Log = std::make_shared<TransferLog>();
  std::shared_ptr<CorvaneRpcActionPlugin<TcpCorvaneRpcClient>> Plugin =
      std::make_shared<CorvaneRpcActionPlugin<TcpCorvaneRpcClient>>();
  std::shared_ptr<TcpCorvaneRpcClient> Client;
};

}  // namespace Corvane::Testing
