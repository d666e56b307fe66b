#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <corvane/sockets/interfaces/SenderExtension.h>
#include <corvane/sockets/plugins/TcpPluginBase.h>
#include <corvane/sockets/tcp/TcpClientBase.h>

#include "TcpTestSupport.h"

namespace Corvane {
namespace {

using namespace Testing;

/// The events of one client, from its plugins and its own handlers, in the order they came.
class EventLog {
 public:
  void Add(std::string entry) {
    m_signal.Update([&] { m_entries.push_back(std::move(entry)); });
  }
  bool WaitFor(const std::string& entry) {
    return m_signal.WaitFor([&] { return std::ranges::find(m_entries, entry) != m_entries.end(); });
  }
  std::vector<std::string> Entries() {
    std::lock_guard lock(m_signal.Mutex());
    return m_entries;
  }

 private:
  Signal m_signal;
  std::vector<std::string> m_entries;
};

/// Logs every connection event it gets as "Name.Event", sets Handled on those in `Handles` and
/// refuses (IsPermitOperation false) those in `Refuses`.
class AnsweringPlugin : public TcpPluginBase<> {
 public:
  AnsweringPlugin(std::string name, int32_t order, std::shared_ptr<EventLog> log)
      : m_name(std::move(name)), m_log(std::move(log)) {
    SetOrder(order);
  }
  std::set<std::string> Handles;
  std::set<std::string> Refuses;

  void OnLoadingConfig(IPluginObject&, ConfigEventArgs& e) override { Note("OnLoadingConfig", e); }
  void OnLoadedConfig(IPluginObject&, ConfigEventArgs& e) override { Note("OnLoadedConfig", e); }
  void OnConnecting(ITcpClientBase&, OperationEventArgs& e) override { Note("OnConnecting", e); }
  void OnConnected(ITcpClientBase&, CorvaneEventArgs& e) override { Note("OnConnected", e); }
  void OnReceivingData(ITcpClientBase&, ByteBlockEventArgs& e) override { Note("OnReceivingData", e); }
  void OnReceivedData(ITcpClientBase&, ReceivedDataEventArgs& e) override { Note("OnReceivedData", e); }
  void OnSending(ITcpClientBase&, SendingEventArgs& e) override { Note("OnSendingData", e); }
  void OnDisconnecting(ITcpClientBase&, DisconnectEventArgs& e) override { Note("OnDisconnecting", e); }
  void OnDisconnected(ITcpClientBase&, DisconnectEventArgs& e) override { Note("OnDisconnected", e); }

 private:
  void Note(const std::string& event, CorvaneEventArgs& e) {
    m_log->Add(m_name + "." + event);
    if (Handles.count(event)) e.Handled = true;
    if (Refuses.count(event)) e.IsPermitOperation = false;
  }

  std::string m_name;
  std::shared_ptr<EventLog> m_log;
};

/// A client with two plugins, A (raised first) and B, whose own events log into the same log.
struct PluginClient {
  std::shared_ptr<EventLog> Log = std::make_shared<EventLog>();
  std::shared_ptr<AnsweringPlugin> A = std::make_shared<AnsweringPlugin>("A", 1, Log);
  std::shared_ptr<AnsweringPlugin> B = std::make_shared<AnsweringPlugin>("B", 0, Log);
  std::shared_ptr<TcpClient> Client = std::make_shared<TcpClient>();

  explicit PluginClient(const std::string& host) {
    auto config = std::make_shared<CorvaneConfig>();
    SetRemoteIPHost(*config, host);
    config->UsePlugin();
    config->PluginsManager()->Add(B);
    config->PluginsManager()->Add(A);
    Client->Connecting().Add([log = Log](ITcpClient&, ConnectingEventArgs&) { log->Add("Connecting"); });
    Client->Connected().Add([log = Log](ITcpClient&, MsgEventArgs&) { log->Add("Connected"); });
    Client->Received().Add([log = Log](TcpClient&, ByteBlock*, IRequestInfo*) { log->Add("Received"); });
    Client->Disconnecting().Add(
        [log = Log](ITcpClientBase&, DisconnectEventArgs&) { log->Add("Disconnecting"); });
    Client->Disconnected().Add(
        [log = Log](ITcpClientBase&, DisconnectEventArgs&) { log->Add("Disconnected"); });
    Client->Setup(config);
  }
  ~PluginClient() { Client->Dispose(); }
};

const std::vector<std::string> kEveryEvent = {
    "A.OnLoadingConfig", "B.OnLoadingConfig", "A.OnLoadedConfig",  "B.OnLoadedConfig", "A.OnConnecting",
    "B.OnConnecting",    "Connecting",        "A.OnConnected",     "B.OnConnected",    "Connected",
    "raw hook",          "A.OnReceivingData", "B.OnReceivingData", "packet hook",      "A.OnReceivedData",
    "B.OnReceivedData",  "Received",          "A.OnSendingData",   "B.OnSendingData",  "A.OnDisconnecting",
    "B.OnDisconnecting", "Disconnecting",     "A.OnDisconnected",  "B.OnDisconnected", "Disconnected"};

struct AnswerCase {
  const char* Name;
  std::set<std::string> AHandles, BHandles, BRefuses;
  /// What the answer leaves out of kEveryEvent.
  std::set<std::string> Skipped;
  /// The answers of the last receive hooks; an earlier hook always refuses, and is overruled.
  bool KeepRaw = true, KeepPacket = true;
};

// Connects, receives "abc", sends "x" and closes, with one of the plugins or receive hooks
// answering. A Handled set by the last plugin counts like any other; each event is raised once.
TEST(TcpClientPluginTest, EachEventIsRaisedOnceAndItsAnswerTakesEffect) {
  const AnswerCase cases[] = {
      {"nobody answers", {}, {}, {}, {}},
      {"connecting handled", {}, {"OnConnecting"}, {}, {"Connecting"}},
      {"connected handled", {}, {"OnConnected"}, {}, {"Connected"}},
      {"receiving handled drops the buffer",
       {},
       {"OnReceivingData"},
       {},
       {"packet hook", "A.OnReceivedData", "B.OnReceivedData", "Received"}},
      {"received handled first stops the chain",
       {"OnReceivedData"},
       {},
       {},
       {"B.OnReceivedData", "Received"}},
      {"received handled last", {}, {"OnReceivedData"}, {}, {"Received"}},
      {"sending refused", {}, {}, {"OnSendingData"}, {}},
      {"disconnecting handled", {}, {"OnDisconnecting"}, {}, {"Disconnecting"}},
      {"disconnected handled", {}, {"OnDisconnected"}, {}, {"Disconnected"}},
      {"raw hook refuses",
       {},
       {},
       {},
       {"A.OnReceivingData", "B.OnReceivingData", "packet hook", "A.OnReceivedData", "B.OnReceivedData",
        "Received"},
       false},
      {"packet hook refuses", {}, {}, {}, {"A.OnReceivedData", "B.OnReceivedData", "Received"}, true, false},
  };
  PlainListener listener;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    PluginClient client(listener.Host());
    client.A->Handles = c.AHandles;
    client.B->Handles = c.BHandles;
    client.B->Refuses = c.BRefuses;
    auto log = client.Log;
    client.Client->OnHandleRawBuffer().Add([](ByteBlock&) { return false; });
    client.Client->OnHandleRawBuffer().Add([log, keep = c.KeepRaw](ByteBlock&) {
      log->Add("raw hook");
      return keep;
    });
    client.Client->OnHandleReceivedData().Add([](ByteBlock*, IRequestInfo*) { return false; });
    client.Client->OnHandleReceivedData().Add([log, keep = c.KeepPacket](ByteBlock*, IRequestInfo*) {
      log->Add("packet hook");
      return keep;
    });
    client.Client->Connect();
    auto peer = listener.Accept();
    ASSERT_TRUE(client.Log->WaitFor("B.OnConnected"));
    WriteAll(peer.Get(), TextBytes("abc"));
    // The receive path has run once its last entry that the answer leaves is there.
    std::string lastReceiving;
    for (const char* entry : {"raw hook", "A.OnReceivingData", "B.OnReceivingData", "packet hook",
                              "A.OnReceivedData", "B.OnReceivedData", "Received"}) {
      if (!c.Skipped.count(entry)) lastReceiving = entry;
    }
    ASSERT_TRUE(client.Log->WaitFor(lastReceiving));
    const bool refused = c.BRefuses.count("OnSendingData") > 0;
    auto sentBefore = client.Client->LastSendTime();
    Send(*client.Client, "x");
    if (refused) {
      EXPECT_EQ(client.Client->LastSendTime(), sentBefore);
    }
    client.Client->Close();

    std::vector<std::string> expected;
    std::ranges::copy_if(kEveryEvent, std::back_inserter(expected),
                         [&](const std::string& entry) { return !c.Skipped.count(entry); });
    EXPECT_EQ(client.Log->Entries(), expected);
    EXPECT_EQ(AsText(ReadExactly(peer.Get(), 2)), refused ? "" : "x");
  }
}

TEST(TcpClientPluginTest, ARefusedCloseKeepsTheConnectionAndDisposeLeavesThePluginsOut) {
  PlainListener listener;
  PluginClient client(listener.Host());
  client.B->Refuses = {"OnDisconnecting"};
  client.Client->Connect();
  auto peer = listener.Accept();
  client.Client->Close();
  EXPECT_TRUE(client.Client->Online());
  // Dispose asks too but cannot be refused, and clears the plugins before the break.
  client.Client->Dispose();
  EXPECT_FALSE(client.Client->Online());
  auto entries = client.Log->Entries();
  std::vector<std::string> closing(entries.begin() + 10, entries.end());
  EXPECT_EQ(closing, (std::vector<std::string>{"A.OnDisconnecting", "B.OnDisconnecting", "Disconnecting",
                                               "A.OnDisconnecting", "B.OnDisconnecting", "Disconnecting",
                                               "Disconnected"}));
}

}  // namespace
}  // namespace Corvane
