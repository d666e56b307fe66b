/*
 * Serves a scripted player to the app and keeps a record of what the app asked of it. One
 * PlayerRecord is shared by the test, the RPC server and the file service, and since calls arrive
 * on the framework's threads, handlers and tests lock its mutex first. A test changes the record,
 * lets the app talk to the address, then checks what was received; the constructor starts the
 * service and the destructor stops it.
 */
#pragma once
// A player for the app's tests: a CorvaneRpc TCP service on a loopback port of the system's
// choosing that answers the PlayerState operations from state the test can read and change,
// takes pushed files into a folder of its own, and can misbehave on request.

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <corvane/core/TypeBuilder.h>
#include <corvane/core/config/CorvaneConfig.h>
#include <corvane/rpc/attributes/CorvaneRpcAttribute.h>
#include <corvane/rpc/config/CorvaneRpcConfigExtensions.h>
#include <corvane/rpc/config/RpcConfigExtensions.h>
#include <corvane/rpc/registry/RpcStoreExtensions.h>
#include <corvane/rpc/servers/RpcServer.h>
#include <corvane/rpc/tcp/TcpCorvaneRpcBuilders.h>
#include <corvane/rpc/transfer/FileOperationEventArgs.h>
#include <corvane/sockets/config/CorvaneConfigExtension.h>
#include <corvane/sockets/interfaces/ClientExtension.h>

namespace Castwell::Testing {

/// What the player does and has been told. Guarded by its mutex.
struct PlayerRecord {
  std::mutex Mutex;
  std::string Type = "orvixplayer";
  std::string DeviceState = "片头.mp4\n正在播放\n循环状态：列表循环\n音量大小：35";
  // When not empty, sent as the media list as it stands; otherwise the list is built from Config.
  std::string MediaList;
  nlohmann::ordered_json Config;
  std::vector<std::string> Messages;
  std::vector<std::string> Deleted;
  std::vector<std::string> ConfigsReceived;
  int UpdateModes = 0;
  /// Every answer is nonsense: a media list and configuration that do not parse, a state of one line.
  bool Rubbish = false;
  /// The connection is cut when a file push begins.
  bool DieOnPush = false;
};

struct PlayerStateServer : Corvane::RpcServer {
  // Must be set before the server is registered: each operation dereferences it without a check.
  std::shared_ptr<PlayerRecord> Record;

  std::string GetPlayerType() {
    std::lock_guard lock(Record->Mutex);
    return Record->Type;
  }
  // Rubbish wins over a text set by the test, which wins over the configuration. Building the list
  // from Config means that entries the app sends with SetPlayerConfig turn up in the next answer;
  // without a MediaInfoList the answer is [].
  std::string GetMediaList() {
    std::lock_guard lock(Record->Mutex);
    if (Record->Rubbish) return "{not json";
    if (!Record->MediaList.empty()) return Record->MediaList;
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& entry : Record->Config.value("MediaInfoList", nlohmann::ordered_json::array()))
      list.push_back(entry);
    return list.dump();
  }
  std::string GetDeviceState() {
    std::lock_guard lock(Record->Mutex);
    return Record->Rubbish ? "\x01\x02<b>rubbish</b>" : Record->DeviceState;
  }
  std::string GetPlayerConfig() {
    std::lock_guard lock(Record->Mutex);
    return Record->Rubbish ? "[1, 2" : Record->Config.dump();
  }
  // The text is recorded before it is parsed, so a test can see one that does not parse; Config
  // then keeps its old value. An empty text is recorded too, but leaves Config alone.
  std::string SetPlayerConfig(std::string json) {
    std::lock_guard lock(Record->Mutex);
    Record->ConfigsReceived.push_back(json);
    if (!json.empty()) Record->Config = nlohmann::ordered_json::parse(json);
    return "";
  }
  void SetMessageToPlayer(std::string message) {
    std::lock_guard lock(Record->Mutex);
    Record->Messages.push_back(message);
  }
  void EnterUpdateMode() {
    std::lock_guard lock(Record->Mutex);
    ++Record->UpdateModes;
  }
  // Only notes the name: no file is removed and Config keeps its entries.
  std::string DeleteFileByFileName(std::string fileName) {
    std::lock_guard lock(Record->Mutex);
    Record->Deleted.push_back(fileName);
    return "";
  }

  static void Describe(Corvane::TypeBuilder<PlayerStateServer>& type) {
    using Corvane::CorvaneRpcAttribute;
    // The name the service is published under, in place of the C++ type's name.
    type.Name("PlayerState");
    type.Method("GetPlayerType", &PlayerStateServer::GetPlayerType, {}).With(CorvaneRpcAttribute{});
    type.Method("GetMediaList", &PlayerStateServer::GetMediaList, {}).With(CorvaneRpcAttribute{});
    type.Method("GetDeviceState", &PlayerStateServer::GetDeviceState, {})
        .With(CorvaneRpcAttribute{"GetDeviceState"});
    type.Method("GetPlayerConfig", &PlayerStateServer::GetPlayerConfig, {}).With(CorvaneRpcAttribute{});
    type.Method("SetPlayerConfig", &PlayerStateServer::SetPlayerConfig, {"json"}).With(CorvaneRpcAttribute{});
    type.Method("SetMessageToPlayer", &PlayerStateServer::SetMessageToPlayer, {"message"})
        .With(CorvaneRpcAttribute{});
    type.Method("EnterUpdateMode", &PlayerStateServer::EnterUpdateMode, {}).With(CorvaneRpcAttribute{});
    type.Method("DeleteFileByFileName", &PlayerStateServer::DeleteFileByFileName, {"fileName"})
        .With(CorvaneRpcAttribute{});
  }
};

class TestPlayerService : public Corvane::TcpCorvaneRpcServiceOf<Corvane::TcpCorvaneRpcSocketClient> {
 public:
  std::shared_ptr<PlayerRecord> Record;

 protected:
  // Permits every transfer, whatever its name or direction, unless DieOnPush is set; then the
  // client's connection is shut down and the permission is left as it was.
  void OnFileTransfering(Corvane::TcpCorvaneRpcSocketClient& client,
                         Corvane::FileOperationEventArgs& e) override {
    bool die = false;
    {
      // The flag is copied in a block of its own, so the mutex is free again before the connection
      // is shut down.
      std::lock_guard lock(Record->Mutex);
      die = Record->DieOnPush;
    }
    if (die) {
      Corvane::TryShutdown(client);
      return;
    }
    e.IsPermitOperation = true;
  }
};

class TestPlayer {
 public:
  TestPlayer(std::filesystem::path dir, std::string password)
      : m_record(std::make_shared<PlayerRecord>()), m_dir(std::move(dir)) {
    std::filesystem::create_directories(m_dir);
    // A raw string, so the doubled backslashes reach the JSON parser, which stores
    // D:\media\intro.mp4. ReceivePort is mere data here; the service listens on the port the
    // system gives it.
    m_record->Config = nlohmann::ordered_json::parse(R"({
      "PlayerInfo": {"SocketType": 1, "ReceivePort": "8890", "DefaultPlayPath": "D:\\media\\intro.mp4",
                     "Volume": 35, "CycleType": 2, "IsEnableKeyboardControl": true, "IsFill": 0,
                     "Vendor": "kept"},
      "WindowInfo": {"X": "0", "Y": "0", "W": "1920", "H": "1080"},
      "MediaInfoList": [
        {"Id": 1, "FilePath": "D:\\media\\intro.mp4", "MediaType": 0, "IsDefaultPlay": true, "Parameter": ""},
        {"Id": 2, "FilePath": "rtsp://camera/1", "MediaType": 3, "IsDefaultPlay": false, "Parameter": "live"}
      ]})");
    auto server = std::make_shared<PlayerStateServer>();
    server->Record = m_record;
    auto config = std::make_shared<Corvane::CorvaneConfig>();
    Corvane::SetListenIPHosts(*config, {Corvane::IPHost("127.0.0.1", 0)});
    Corvane::SetVerifyToken(*config, password);
    Corvane::SetRootPath(*config, m_dir.string());
    Corvane::ConfigureRpcStore(*config, [server](Corvane::RpcStore& store) {
      Corvane::RegisterServer<PlayerStateServer>(store, server);
    });
    m_service = std::make_shared<TestPlayerService>();
    // Set before Start, because a transfer can call OnFileTransfering as soon as the service
    // listens.
    m_service->Record = m_record;
    m_service->Setup(config);
    m_service->Start();
  }
  ~TestPlayer() { Stop(); }

  int Port() const { return m_service->Monitors().at(0).EndPoint().Port; }
  std::string Address() const { return "127.0.0.1:" + std::to_string(Port()); }
  const std::filesystem::path& Dir() const { return m_dir; }
  // Hands out the shared record unlocked; the caller must hold its Mutex while reading or changing
  // it.
  PlayerRecord& Record() { return *m_record; }
  void Stop() {
    if (m_service) m_service->Dispose();
  }

 private:
  std::shared_ptr<PlayerRecord> m_record;
  std::filesystem::path m_dir;
  std::shared_ptr<TestPlayerService> m_service;
};

}  // namespace Castwell::Testing
