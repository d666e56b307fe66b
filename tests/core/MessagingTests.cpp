/*
 * Drives AppMessenger through its token registry: receivers come from marked methods of an object,
 * from a type with static methods or from plain callables, and a message sent by token calls the
 * receivers under that token. Listener, LoudListener and Statics describe their methods through
 * TypeBuilder, and Register picks the methods whose description carries AppMessageAttribute.
 * Receivers write to a Journal, so a test can compare both who ran and in what order. Sends return
 * tasks, which the tests wait on before they read the journal. The messenger holds objects weakly,
 * so a test must keep its shared_ptr for as long as the receiver should run.
 */
#include <corvane/core/messaging/AppMessenger.h>
#include <corvane/core/messaging/AppMessengerExtensions.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ExceptionSupport.h"

using namespace Corvane;
using namespace std::chrono_literals;

namespace {

// What receivers saw, in order, from any thread.
class Journal {
 public:
  void Add(std::string entry) {
    std::lock_guard lock(m_mutex);
    m_entries.push_back(std::move(entry));
  }
  // Returns a copy made under the lock, so the caller can compare it while receivers go on adding.
  std::vector<std::string> Entries() {
    std::lock_guard lock(m_mutex);
    return m_entries;
  }

 private:
  std::mutex m_mutex;
  std::vector<std::string> m_entries;
};

// Registering an instance yields two tokens, OnHello and Ping. Number and Unmarked are described
// without the attribute, so they stay out of that, but a test can still find Number by name and
// register it by hand.
struct Listener : IMessageObject {
  explicit Listener(Journal& journal, std::string name = "listener")
      : journal(journal), name(std::move(name)) {}

  void OnHello(std::string text) { journal.Add(name + ":" + text); }
  void Pinged() { journal.Add(name + ":ping"); }
  int32_t Number() { return 1; }
  int32_t Unmarked() { return 0; }

  static void Describe(TypeBuilder<Listener>& type) {
    type.Name("Listener");
    // An attribute without a token makes the method's name the token, here "OnHello".
    type.Method("OnHello", &Listener::OnHello).With(AppMessageAttribute());
    // A token given in the attribute replaces the method's name: the message is "Ping", not
    // "Pinged".
    type.Method("Pinged", &Listener::Pinged).With(AppMessageAttribute("Ping"));
    type.Method("Number", &Listener::Number);
    type.Method("Unmarked", &Listener::Unmarked);
  }

  // Held by reference, so the journal must outlive the listener. The tests declare the journal
  // before the listeners for this reason.
  Journal& journal;
  std::string name;
};

struct LoudListener : Listener {
  using Listener::Listener;
  void Shout() { journal.Add(name + ":shout"); }
  static void Describe(TypeBuilder<LoudListener>& type) {
    // Base links to Listener's description, which is how registering a LoudListener also finds
    // OnHello and Ping.
    type.Name("LoudListener").Base<Listener>();
    type.Method("Shout", &LoudListener::Shout).With(AppMessageAttribute("Shout"));
  }
};

// The static receivers have no instance that could carry a journal, so they share this one.
// Nothing empties it, and a comparison of its whole content counts on no earlier use in the
// process.
Journal& StaticJournal() {
  static Journal journal;
  return journal;
}

struct Statics {
  static void Announce(int32_t value) { StaticJournal().Add("announce:" + std::to_string(value)); }
  static void Twice() { StaticJournal().Add("twice"); }
  static void Describe(TypeBuilder<Statics>& type) {
    type.Name("Statics").Static();
    type.Method("Announce", &Statics::Announce).With(AppMessageAttribute("Announce"));
    // Two attributes on one method give two tokens, and a send to either calls it once.
    type.Method("Twice", &Statics::Twice).With(AppMessageAttribute("One")).With(AppMessageAttribute("Two"));
  }
};

// Get rethrows the failure held by the task, so the text returned here is that of the exception
// the sender would see.
std::string NotFoundText(AppMessenger& messenger, const std::string& token) {
  return Testing::MessageOf<MessageNotFoundException>([&] { messenger.SendAsync(token).Get(); });
}

}  // namespace

TEST(AppMessenger, ReceiversOfATokenRunInRegistrationOrderWhenMultipleAreAllowed) {
  AppMessenger messenger;
  Journal journal;
  auto first = std::make_shared<Listener>(journal, "first");
  auto second = std::make_shared<Listener>(journal, "second");
  Register(messenger, first);
  // Several receivers for one token are refused by default. The refusal leaves nothing of the
  // second listener behind: after the later successful call it answers each message once, not
  // twice.
  EXPECT_THROW(Register(messenger, second), MessageRegisteredException);
  // Registering the same object again counts as a second receiver too. The text names OnHello, the
  // first token that clashes.
  EXPECT_EQ(Testing::MessageOf<MessageRegisteredException>([&] { Register(messenger, first); }),
            "Token消息为‘OnHello’的已注册。");

  messenger.SetAllowMultiple(true);
  Register(messenger, second);
  messenger.SendAsync("OnHello", {std::string("hi")}).Get();
  messenger.SendAsync("Ping").Get();
  EXPECT_EQ(journal.Entries(),
            (std::vector<std::string>{"first:hi", "second:hi", "first:ping", "second:ping"}));
  EXPECT_EQ(messenger.GetAllMessage(), (std::vector<std::string>{"OnHello", "Ping"}));
}

TEST(AppMessenger, ReceiversOfAGoneObjectAreSkippedAndDroppedButTheTokenStays) {
  AppMessenger messenger;
  Journal journal;
  auto listener = std::make_shared<Listener>(journal);
  Register(messenger, listener);
  // Releases the last strong reference. If the messenger kept one of its own, the send below would
  // still reach the listener and fill the journal.
  listener.reset();
  messenger.SendAsync("OnHello", {std::string("hi")}).Get();
  EXPECT_TRUE(journal.Entries().empty());
  // The token outlives its receiver, which is why the send above ended quietly instead of failing
  // with MessageNotFoundException.
  EXPECT_TRUE(messenger.CanSendMessage("OnHello"));
  // A dead receiver holds no claim on its token.
  auto next = std::make_shared<Listener>(journal, "next");
  Register(messenger, next);
  messenger.SendAsync("OnHello", {std::string("again")}).Get();
  EXPECT_EQ(journal.Entries(), std::vector<std::string>{"next:again"});
}

TEST(AppMessenger, TypedSendGivesTheLastReceiversResultOrTheDefault) {
  struct Case {
    std::vector<std::function<int32_t()>> Receivers;
    int32_t Expected;
  };
  // The last receiver decides, even when it fails: 1 then 2 gives 2, and 1 then a throw gives 0,
  // the default, not the earlier 1. A throw followed by 3 gives 3, so an early failure does not
  // spoil a later result.
  const std::vector<Case> cases{
      {{[] { return 1; }, [] { return 2; }}, 2},
      {{[] { return 1; }, []() -> int32_t { throw std::runtime_error("second fails"); }}, 0},
      {{[]() -> int32_t { throw std::runtime_error("first fails"); }, [] { return 3; }}, 3},
  };
  for (const Case& c : cases) {
    // A new messenger for each case keeps receivers of the previous one from piling up under
    // "count".
    AppMessenger messenger;
    messenger.SetAllowMultiple(true);
    for (const auto& receiver : c.Receivers) Register(messenger, receiver, "count");
    EXPECT_EQ(messenger.SendAsync<int32_t>("count").Get(), c.Expected);
    // A result of another type reads as the default too.
    EXPECT_EQ(messenger.SendAsync<std::string>("count").Get(), "");
  }
}

TEST(AppMessenger, FailingOrMismatchedReceiversDoNotStopTheOthers) {
  AppMessenger messenger;
  messenger.SetAllowMultiple(true);
  Journal journal;
  RegisterDelegate(messenger, "t", [] { throw std::runtime_error("receiver failed"); });
  RegisterDelegate(messenger, "t", [&](int32_t value) { journal.Add("int:" + std::to_string(value)); });
  RegisterDelegate(messenger, "t", [&](std::string text) { journal.Add("text:" + text); });
  RegisterDelegate(messenger, "t", [&]() -> Task<void> {
    return Task<void>::FromException(std::make_exception_ptr(std::runtime_error("task failed")));
  });
  // One int32_t goes to four receivers. The first throws, the second takes it and records "int:7",
  // the third wants a string and is passed over, and the fourth returns a failed task.
  Task<void> sent = messenger.SendAsync("t", {int32_t{7}});
  sent.Wait();
  // Receiver failures stay with the messenger. A sender that must know about them cannot read them
  // from this task.
  EXPECT_FALSE(sent.IsFaulted());
  EXPECT_EQ(journal.Entries(), std::vector<std::string>{"int:7"});
}

TEST(AppMessenger, UnknownTokensFailTheTaskAndCallbacksNeedAToken) {
  AppMessenger messenger;
  EXPECT_EQ(NotFoundText(messenger, "missing"), "Token消息为‘missing’的未注册。");
  EXPECT_THROW(messenger.SendAsync<int32_t>("missing").Get(), MessageNotFoundException);
  // The empty token is refused before anything is stored, as the empty message list on the next
  // line shows.
  EXPECT_THROW(RegisterDelegate(messenger, "", [] {}), ArgumentException);
  EXPECT_TRUE(messenger.GetAllMessage().empty());

  RegisterDelegate(messenger, "named", [](int32_t a, int32_t b) { return a + b; });
  EXPECT_EQ(messenger.SendAsync<int32_t>("named", {int32_t{2}, int32_t{3}}).Get(), 5);
  messenger.Remove("named");
  EXPECT_FALSE(messenger.CanSendMessage("named"));
  // Removing an unknown token does nothing, so callers need not check first.
  messenger.Remove("never registered");
}

TEST(AppMessenger, RegisteringAnObjectOrATypeTakesTheMarkedMethods) {
  AppMessenger messenger;
  Journal journal;
  auto loud = std::make_shared<LoudListener>(journal, "loud");
  Register(messenger, loud);
  // The derived type's own methods come before those of its base.
  EXPECT_EQ(messenger.GetAllMessage(), (std::vector<std::string>{"Shout", "OnHello", "Ping"}));
  messenger.SendAsync("Shout").Get();
  messenger.SendAsync("OnHello", {std::string("base")}).Get();
  EXPECT_EQ(journal.Entries(), (std::vector<std::string>{"loud:shout", "loud:base"}));

  // No object is passed, because the marked methods of Statics are static and need none.
  Register<Statics>(messenger);
  messenger.SendAsync("Announce", {int32_t{4}}).Get();
  messenger.SendAsync("One").Get();
  messenger.SendAsync("Two").Get();
  EXPECT_EQ(StaticJournal().Entries(), (std::vector<std::string>{"announce:4", "twice", "twice"}));

  // A method registered by hand needs no attribute, and one found on the base type can be called
  // on a derived object.
  Register(messenger, loud, "Number", *TypeOf<Listener>().FindMethod("Number"));
  EXPECT_EQ(messenger.SendAsync<int32_t>("Number").Get(), 1);
}

TEST(AppMessenger, RemovingAnObjectTakesOnlyItsReceiversAndTheTokensItEmpties) {
  AppMessenger messenger;
  messenger.SetAllowMultiple(true);
  Journal journal;
  auto mine = std::make_shared<Listener>(journal, "mine");
  auto other = std::make_shared<Listener>(journal, "other");
  Register(messenger, mine);
  RegisterDelegate(messenger, "Ping", [&] { journal.Add("callback:ping"); });
  // Before the removal, OnHello has mine and other, Ping has mine and the callback, and Solo has
  // mine alone. Afterwards OnHello keeps other, Ping keeps the callback, and Solo is left empty
  // and disappears.
  Register(messenger, mine, "Solo", *TypeOf<Listener>().FindMethod("Pinged"));
  Register(messenger, other, "OnHello", *TypeOf<Listener>().FindMethod("OnHello"));
  Unregister(messenger, *mine);
  EXPECT_EQ(messenger.GetAllMessage(), (std::vector<std::string>{"OnHello", "Ping"}));
  messenger.SendAsync("OnHello", {std::string("x")}).Get();
  messenger.SendAsync("Ping").Get();
  EXPECT_EQ(journal.Entries(), (std::vector<std::string>{"other:x", "callback:ping"}));
  messenger.Clear();
  EXPECT_TRUE(messenger.GetAllMessage().empty());
}

TEST(AppMessenger, ReceiversMayRegisterAndRemoveWhileSendsRunAtOnce) {
  AppMessenger messenger;
  messenger.SetAllowMultiple(true);
  std::atomic<int> calls{0};
  // This receiver changes the registry in the middle of a send. A send that held a non-recursive
  // registry lock during the call would deadlock here.
  RegisterDelegate(messenger, "grow", [&] {
    calls.fetch_add(1);
    RegisterDelegate(messenger, "extra", [] {});
    // Sends that overlap may each add "extra", and one Remove then takes the token away. The later
    // Remove calls find nothing, which is allowed.
    messenger.Remove("extra");
  });
  Journal journal;
  std::vector<std::shared_ptr<Listener>> listeners;
  for (int i = 0; i < 8; ++i) listeners.push_back(std::make_shared<Listener>(journal));
  for (auto& listener : listeners)
    Register(messenger, listener, "grow", *TypeOf<Listener>().FindMethod("Pinged"));

  std::vector<Task<void>> sends;
  for (int i = 0; i < 64; ++i) {
    // Pops at i = 0, 8, 16 and so on up to 56, eight times in all, so the last listener is gone
    // before the last eight sends start.
    if (i % 8 == 0) listeners.pop_back();  // receivers die while sends walk them
    sends.push_back(messenger.SendAsync("grow"));
  }
  // The time limit turns a deadlock into a failed test instead of a hang.
  for (auto& send : sends) ASSERT_TRUE(send.WaitFor(10s));
  // The callback is owned by the messenger and runs once for each of the 64 sends. The number of
  // pings in the journal depends on timing, so it is not checked.
  EXPECT_EQ(calls.load(), 64);
  messenger.SendAsync("grow").Get();
  // The one receiver left returns nothing, so a typed send reads the default, 0.
  EXPECT_EQ(messenger.SendAsync<int32_t>("grow").Get(), 0);
}

TEST(AppMessenger, DefaultIsOneInstance) {
  EXPECT_EQ(&AppMessenger::Default(), &AppMessenger::Default());
}
