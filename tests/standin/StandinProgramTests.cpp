#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include <app/discovery/Probe.h>
#include <app/proxy/PlayerState.h>
#include <app/support/WaitFor.h>
#include <support/FreePorts.h>

#include "StandinFixture.h"

extern char** environ;

namespace Castwell::Testing {
namespace {

using namespace std::chrono_literals;

/// The stand-in program, run with these arguments and environment additions; its stdout and
/// stderr are read together.
class Program {
 public:
  Program(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<std::string> argv = {STANDIN_PLAYER_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> args;
    for (auto& argument : argv) args.push_back(argument.data());
    args.push_back(nullptr);
    std::vector<std::string> env = environment;
    for (char** entry = environ; *entry != nullptr; ++entry) env.emplace_back(*entry);
    std::vector<char*> envp;
    for (auto& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    int failed = posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    m_output = fds[0];
    if (failed != 0) throw std::runtime_error("posix_spawn");
  }
  ~Program() {
    if (m_pid > 0) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
    }
    ::close(m_output);
  }

  /// Everything it wrote until `line` appeared or it ended or 10 s passed.
  std::string ReadUntil(const std::string& line) {
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (m_text.find(line + "\n") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd ready{m_output, POLLIN, 0};
      if (::poll(&ready, 1, 100) <= 0) continue;
      char buffer[512];
      auto count = ::read(m_output, buffer, sizeof(buffer));
      if (count <= 0) break;
      m_text.append(buffer, static_cast<size_t>(count));
    }
    return m_text;
  }

  /// Sends SIGTERM and returns the exit status.
  int Terminate() {
    ::kill(m_pid, SIGTERM);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  int Wait() {
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t m_pid = -1;
  int m_output = -1;
  std::string m_text;
};

TEST(StandinProgramTest, AnnouncesItselfServesRpcAndEndsOnSigterm) {
  TempFolder folder;
  auto beaconPort = std::to_string(Corvane::Testing::FreeUdpPort());
  Program program({"--edition", "tapwellplayer", "--port", "0", "--name", "会议室", "--dir",
                   folder.Path().string(), "--beacon-port", beaconPort},
                  {"PLAYER_PASSWORD=from-environment"});
  std::string output = program.ReadUntil("ready");
  std::smatch match;
  ASSERT_TRUE(std::regex_search(output, match, std::regex("listening on 127\\.0\\.0\\.1:([0-9]+)")))
      << output;
  auto port = static_cast<uint16_t>(std::stoi(match[1]));

  auto client = ConnectTo(port, "from-environment");
  EXPECT_EQ(RpcProxy::GetPlayerType(*client), "tapwellplayer");
  client->Dispose();

  Lanfind::Probe::Options options;
  options.DiscoveryPort = static_cast<uint16_t>(std::stoi(beaconPort));
  options.Interval = 100ms;
  Lanfind::Probe probe("orvixplayer", "127.0.0.1", options);
  probe.Start();
  ASSERT_TRUE(WaitFor([&] { return !probe.CurrentBeacons().empty(); }));
  auto found = probe.CurrentBeacons().front();
  EXPECT_EQ(found.Data, "会议室");
  EXPECT_EQ(found.Address.Port, port);
  probe.Dispose();

  EXPECT_EQ(program.Terminate(), 0);
  EXPECT_TRUE(std::filesystem::exists(folder.Path() / "PlayerConfig.json"));
}

TEST(StandinProgramTest, RefusesIncompleteOrUnknownArguments) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--edition", "orvixplayer", "--dir", "/tmp"},
        std::vector<std::string>{"--edition", "otherplayer", "--port", "0", "--dir", "/tmp"},
        std::vector<std::string>{"--edition", "orvixplayer", "--port", "70000", "--dir", "/tmp"},
        std::vector<std::string>{"--edition", "orvixplayer", "--port", "0", "--dir", "/tmp", "--extra"}}) {
    Program program(arguments, {});
    EXPECT_NE(program.Wait(), 0);
    EXPECT_NE(program.ReadUntil("never").find("usage:"), std::string::npos);
  }
}

}  // namespace
}  // namespace Castwell::Testing
