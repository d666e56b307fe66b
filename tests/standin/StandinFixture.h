#pragma once
// A stand-in player in this process, on a loopback port of the system's choice, in a fresh
// folder, with a connected client.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <corvane/buffers/serialization/FileContent.h>
#include <corvane/rpc/config/CorvaneRpcConfigExtensions.h>
#include <corvane/rpc/tcp/TcpCorvaneRpcClient.h>
#include <corvane/sockets/config/CorvaneConfigExtension.h>
#include <standin/StandinPlayer.h>

#include <app/support/TempFolder.h>

namespace Castwell::Testing {

inline constexpr char kTestPassword[] = "stand-in-password";

inline std::shared_ptr<Corvane::TcpCorvaneRpcClient> ConnectTo(uint16_t port, const std::string& password) {
  auto client = std::make_shared<Corvane::TcpCorvaneRpcClient>();
  auto config = std::make_shared<Corvane::CorvaneConfig>();
  Corvane::SetRemoteIPHost(*config, "127.0.0.1:" + std::to_string(port));
  Corvane::SetVerifyToken(*config, password);
  client->Setup(config);
  client->Connect(std::chrono::milliseconds(3000));
  return client;
}

class StandinTest : public ::testing::Test {
 protected:
  void StartPlayer(const std::string& edition) {
    m_player =
        std::make_unique<Standin::StandinPlayer>(Standin::StandinPlayer::Options{.Edition = edition,
                                                                                 .Port = 0,
                                                                                 .Name = "测试",
                                                                                 .Folder = m_folder.Path(),
                                                                                 .Password = kTestPassword,
                                                                                 .UseBeacon = false});
    m_player->Start();
    m_client = ConnectTo(m_player->Port(), kTestPassword);
  }
  void TearDown() override {
    if (m_client) m_client->Dispose();
    if (m_player) m_player->Stop();
  }
  std::filesystem::path InFolder(const std::string& name) const { return m_folder.Path() / name; }

  TempFolder m_folder;
  std::unique_ptr<Standin::StandinPlayer> m_player;
  std::shared_ptr<Corvane::TcpCorvaneRpcClient> m_client;
};

}  // namespace Castwell::Testing
