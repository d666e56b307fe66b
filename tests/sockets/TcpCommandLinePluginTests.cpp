#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include <corvane/sockets/plugins/TcpCommandLinePlugin.h>

#include "ServiceTestSupport.h"

namespace Corvane {
namespace {

using namespace std::chrono_literals;
using Testing::RecordingLog;
using Testing::RunningService;
using Testing::UniqueFd;

class Calculator : public TcpCommandLinePlugin {
 public:
  explicit Calculator(std::shared_ptr<ILog> logger) : TcpCommandLinePlugin(std::move(logger)) {
    AddCommand("SumCommand", &Calculator::SumCommand);
    AddCommand("WhoCommand", &Calculator::WhoCommand);
    AddCommand("FailCommand", &Calculator::FailCommand);
    AddCommand("TwiceCommand", &Calculator::TwiceCommand);
    AddCommand("NoteCommand", &Calculator::NoteCommand);
  }

  int32_t SumCommand(int32_t a, int32_t b) { return a + b; }
  std::string WhoCommand(std::string prefix, ITcpClientBase& client, std::string suffix) {
    return prefix + (client.IsClient() ? "client" : "service") + suffix;
  }
  bool FailCommand() {
    Notes->Add("fail");
    throw InvalidOperationException("算不了");
  }
  Task<int32_t> TwiceCommand(int32_t a) { return Task<int32_t>::FromResult(a * 2); }
  void NoteCommand(std::string text) { Notes->Add(std::move(text)); }

  std::shared_ptr<Testing::Lines> Notes = std::make_shared<Testing::Lines>();
};

struct CommandHost {
  explicit CommandHost(bool returnException = true)
      : Host([&](CorvaneConfig& config) {
          config.UsePlugin();
          Plugin = std::make_shared<Calculator>(Log);
          if (!returnException) Plugin->NoReturnException();
          config.PluginsManager()->Add(Plugin);
        }),
        Peer(Testing::ConnectRaw(false, Host.Port())) {}

  /// Sends a line and reads a reply of this length.
  std::string Ask(const std::string& line, size_t replyLength) {
    Testing::WriteAll(Peer.Get(), Testing::TextBytes(line));
    return Testing::ReadWithin(Peer.Get(), replyLength);
  }

  std::shared_ptr<RecordingLog> Log = std::make_shared<RecordingLog>();
  std::shared_ptr<Calculator> Plugin;
  RunningService<> Host;
  UniqueFd Peer;
};

TEST(TcpCommandLinePlugin, RunsACommandAndSendsItsResultBack) {
  CommandHost host;
  struct Case {
    const char* Line;
    std::string Reply;
  };
  for (const Case& command : {Case{"Sum 2 3", "5"}, Case{"Who < >", "<service>"}, Case{"Who  x", "servicex"},
                              Case{"Twice 21", "42"}, Case{"Fail", "算不了"}}) {
    EXPECT_EQ(host.Ask(command.Line, command.Reply.size()), command.Reply) << command.Line;
  }
  host.Ask("Note 中文", 0);
  EXPECT_TRUE(host.Plugin->Notes->WaitFor("中文"));
  EXPECT_EQ(host.Ask("Sum -1 1", 1), "0");  // nothing was sent for the command without a result
  EXPECT_TRUE(host.Log->Errors().empty());
}

TEST(TcpCommandLinePlugin, PassesOnWhatIsNoCommandOrDoesNotFit) {
  CommandHost host;
  struct Case {
    const char* Line;
    std::string Error;  // empty: no command at all
  };
  for (const Case& text : {Case{"sum 2 3", ""}, Case{"Summe 2 3", ""}, Case{"Sum 2", "命令的参数不足。"},
                           Case{"Sum x 3", "x无法转换为System.Int32类型。"}}) {
    Testing::WriteAll(host.Peer.Get(), Testing::TextBytes(text.Line));
    EXPECT_TRUE(host.Host.Events->WaitFor("received 1 " + std::string(text.Line)));
    if (!text.Error.empty()) {
      EXPECT_TRUE(host.Log->Has(LogType::Error, text.Error, text.Error)) << text.Line;
    }
  }
  EXPECT_EQ(host.Log->Errors().size(), 2u) << testing::PrintToString(host.Log->Errors());
}

TEST(TcpCommandLinePlugin, KeepsFailuresToItselfWhenAsked) {
  CommandHost host(/*returnException=*/false);
  EXPECT_FALSE(host.Plugin->ReturnException());
  Testing::WriteAll(host.Peer.Get(), Testing::TextBytes("Fail"));
  ASSERT_TRUE(host.Plugin->Notes->WaitFor("fail"));
  EXPECT_EQ(host.Ask("Sum 1 1", 1), "2");
}

class Misnamed : public TcpCommandLinePlugin {
 public:
  Misnamed(std::shared_ptr<ILog> logger, const char* first, const char* second)
      : TcpCommandLinePlugin(std::move(logger)) {
    AddCommand(first, &Misnamed::Run);
    AddCommand(second, &Misnamed::Run);
  }
  void Run() {}
};

TEST(TcpCommandLinePlugin, RefusesABadSetUp) {
  auto log = std::make_shared<RecordingLog>();
  try {
    Misnamed(log, "AddCommand", "CommandAddCommand");
    ADD_FAILURE();
  } catch (const ArgumentException& e) {
    EXPECT_STREQ(e.what(), "命令Add已存在。");
  }
  EXPECT_THROW(Misnamed(log, "AddCommand", "Remove"), ArgumentException);
  try {
    Misnamed(nullptr, "AddCommand", "RemoveCommand");
    ADD_FAILURE();
  } catch (const ArgumentNullException& e) {
    EXPECT_EQ(e.ParamName(), "logger");
  }
}

}  // namespace
}  // namespace Corvane
