/*
 * Runs TLS sessions against each other over real loopback sockets and, in the last tests, against
 * the openssl tool. Option builders give a pair of settings that verify; a test alters its copy
 * and passes it to Handshake, which runs both ends at once and returns a session or a captured
 * exception for each. The data helpers then write and read through those sessions, either as short
 * texts or as a long computed byte pattern. Certificates come from one shared PKI, while sockets
 * and sessions are made afresh for each connection. Descriptors stay owned by the test, so it can
 * shut down or close a socket underneath a live session.
 */
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <cstring>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <corvane/sockets/config/CorvaneConfigExtension.h>

#include <gtest/gtest.h>

#include <corvane/core/Exceptions.h>
#include <corvane/sockets/tls/TlsExceptions.h>
#include <corvane/sockets/tls/TlsSession.h>

#include "TlsTestSupport.h"
#include "core/FileTestSupport.h"

namespace Corvane {
namespace {

using Testing::ChildProcess;
using Testing::ConnectLoopback;
using Testing::LoopbackListener;
using Testing::PkiFiles;
using Testing::TempFolder;
using Testing::TestPki;
using Testing::UniqueFd;
using namespace std::chrono_literals;

constexpr auto kHandshakeTime = 10s;
constexpr auto kChildTime = 10000ms;

// Gives an absolute time on the session's own clock, so several calls can share one limit instead
// of each starting its own.
TlsSession::Clock::time_point DeadlineIn(std::chrono::milliseconds time) {
  return TlsSession::Clock::now() + time;
}

// Sets no TargetHost, so the name to verify is the remote host given to Connect. The option is
// returned by value, and a test can alter it without touching other tests.
ClientSslOption TrustingClient() {
  ClientSslOption option;
  option.TrustedRoots = {TestPki::Get().Ca.Root()};
  return option;
}

// The trusted roots let a test demand a client certificate by setting ClientCertificateRequired
// alone.
ServiceSslOption TestService() {
  ServiceSslOption option;
  option.Certificate = TestPki::Get().Server;
  option.TrustedRoots = {TestPki::Get().Ca.Root()};
  return option;
}

/// One end's handshake: its session, or what it threw.
struct End {
  // Run fills one of the two: Session when the handshake returned, Error when it threw. Tests
  // check the pointer before using it.
  std::unique_ptr<TlsSession> Session;
  std::exception_ptr Error;
};

/// Both ends of one loopback connection after their handshakes, run at once.
struct Connection {
  // Sessions receive only the descriptor number, so these members own the sockets. They stand
  // before the ends because members are destroyed in reverse order: the sessions go first, while
  // their descriptors are still open.
  UniqueFd ClientFd;
  UniqueFd ServerFd;
  End Client;
  End Server;
};

// Turns a throw into a value, so that a refusal at one end does not unwind Handshake before the
// other end's result is collected. A test can then inspect both outcomes.
template <class Handshake>
End Run(Handshake handshake) {
  End end;
  try {
    end.Session = handshake();
  } catch (...) {
    end.Error = std::current_exception();
  }
  return end;
}

// Connecting before accepting works on one thread because the kernel completes a TCP connection to
// a listening socket by itself. The listener may go at the end, since the accepted connection has
// its own descriptor.
Connection Handshake(const ClientSslOption& client, const ServiceSslOption& service,
                     const std::string& remoteHost = "127.0.0.1") {
  LoopbackListener listener;
  Connection connection;
  connection.ClientFd = ConnectLoopback(listener.Port());
  connection.ServerFd = listener.Accept();
  auto deadline = DeadlineIn(kHandshakeTime);
  // The TLS handshake needs messages from both sides in turn, so the server runs on its own thread
  // while the client runs on this one. Run one after the other, the first would wait until the
  // deadline.
  auto server = std::async(std::launch::async, [&] {
    return Run([&] { return TlsSession::Accept(connection.ServerFd.Get(), service, deadline); });
  });
  connection.Client =
      Run([&] { return TlsSession::Connect(connection.ClientFd.Get(), client, remoteHost, deadline); });
  // The server task uses locals by reference, so it has to finish before they go out of scope.
  // Waiting here also means both ends are settled when the caller sees them.
  connection.Server = server.get();
  return connection;
}

// A null exception pointer is accepted, which lets assertions stream an end's error without
// checking it first.
std::string Describe(const std::exception_ptr& error) {
  return error ? ExceptionMessage(error) : "none";
}

// Only a view of the string. A temporary, as in Write(Bytes("ping")), lives until the end of that
// full expression, but a stored span would dangle.
std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Collects exactly `length` bytes, however the session splits them. A shorter result means the
// stream ended first.
std::string ReadText(TlsSession& session, size_t length) {
  std::string text;
  uint8_t buffer[256];
  while (text.size() < length) {
    // Asks for no more than is still missing, so later data stays in the session. For 300 bytes
    // the first request is for 256 and, if that is filled, the next for 44.
    size_t count = session.Read(std::span(buffer).first(std::min(sizeof buffer, length - text.size())));
    if (count == 0) break;
    text.append(reinterpret_cast<const char*>(buffer), count);
  }
  return text;
}

// The ASSERT lines leave only this helper, not the calling test. One thread can play both ends
// because four bytes fit in the socket buffers without a waiting reader.
void ExpectExchange(Connection& connection) {
  ASSERT_TRUE(connection.Client.Session) << Describe(connection.Client.Error);
  ASSERT_TRUE(connection.Server.Session) << Describe(connection.Server.Error);
  connection.Client.Session->Write(Bytes("ping"));
  EXPECT_EQ(ReadText(*connection.Server.Session, 4), "ping");
  connection.Server.Session->Write(Bytes("pong"));
  EXPECT_EQ(ReadText(*connection.Client.Session, 4), "pong");
}

/// A session whose peer refused it gets no data: the peer's alert or the end of the stream.
void ExpectNoData(const End& end) {
  // The refused end may hold a session all the same: in TLS 1.3 a client finishes its handshake
  // before the server has checked the client's certificate. Without a session there is nothing to
  // read.
  if (!end.Session) return;
  uint8_t byte;
  try {
    EXPECT_EQ(end.Session->Read(std::span(&byte, 1)), 0u);
  } catch (const TlsException&) {
  }
}

// index * 31 alone repeats every 256 bytes, so a lost or swapped block of that size would go
// unseen. The index / 251 term breaks the repeat: with seed 1, index 0 gives 1 and index 256 gives
// 2.
uint8_t PatternByte(size_t index, uint8_t seed) {
  return static_cast<uint8_t>(index * 31 + seed + index / 251);
}

void WritePattern(TlsSession& session, size_t total, uint8_t seed) {
  std::vector<uint8_t> chunk;
  // Write sizes run 1, 8, 57, 400, 2801, 19608, 37254 and so on, mixing tiny writes with ones
  // longer than a TLS record. The final + 1 keeps the step above zero, without which the loop
  // could stop advancing. The last chunk is cut to what remains.
  for (size_t sent = 0, step = 1; sent < total; sent += chunk.size(), step = step * 7 % 100003 + 1) {
    chunk.resize(std::min(total - sent, step));
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = PatternByte(sent + i, seed);
    session.Write(chunk);
  }
}

/// Reads `total` bytes of the pattern; the index of the first wrong byte, or `total`.
size_t ReadPattern(TlsSession& session, size_t total, uint8_t seed) {
  // Requests full buffers whatever remains, so use it only where the peer sends nothing beyond
  // `total`.
  std::vector<uint8_t> buffer(4000);
  size_t received = 0;
  while (received < total) {
    size_t count = session.Read(buffer);
    // An early end of stream gives a result below `total`, so the caller's single comparison
    // catches lost data as well as wrong data.
    if (count == 0) return received;
    for (size_t i = 0; i < count; ++i) {
      if (buffer[i] != PatternByte(received + i, seed)) return received + i;
    }
    received += count;
  }
  return received;
}

// Each direction has its own seed, so bytes handed back to their sender would not match. Every
// session is read and written by two threads at the same time.
TEST(TlsSessionTests, CarriesDataBothWaysAtOnce) {
  Connection connection = Handshake(TrustingClient(), TestService());
  ASSERT_TRUE(connection.Client.Session) << Describe(connection.Client.Error);
  ASSERT_TRUE(connection.Server.Session) << Describe(connection.Server.Error);
  TlsSession& client = *connection.Client.Session;
  TlsSession& server = *connection.Server.Session;
  // Far more than the socket buffers hold: neither end can finish writing unless both read meanwhile.
  constexpr size_t kTotal = 16 * 1024 * 1024;
  auto serverRead = std::async(std::launch::async, [&] { return ReadPattern(server, kTotal, 1); });
  auto clientRead = std::async(std::launch::async, [&] { return ReadPattern(client, kTotal, 2); });
  auto serverWrite = std::async(std::launch::async, [&] { WritePattern(server, kTotal, 2); });
  // The test's own thread is the fourth worker. Its write can finish only because serverRead is
  // already draining the other end.
  WritePattern(client, kTotal, 1);
  serverWrite.get();
  EXPECT_EQ(serverRead.get(), kTotal);
  EXPECT_EQ(clientRead.get(), kTotal);
}

// Each writer fills its messages with one letter, so a message broken up by another writer shows
// as a mixed block. The order of whole messages is left open.
TEST(TlsSessionTests, KeepsConcurrentWritesWhole) {
  Connection connection = Handshake(TrustingClient(), TestService());
  ASSERT_TRUE(connection.Client.Session) << Describe(connection.Client.Error);
  constexpr int kWriters = 4;
  constexpr int kMessages = 200;
  constexpr size_t kMessageSize = 3000;
  std::vector<std::thread> writers;
  for (int writer = 0; writer < kWriters; ++writer) {
    writers.emplace_back([&, writer] {
      std::vector<uint8_t> message(kMessageSize, static_cast<uint8_t>('a' + writer));
      for (int i = 0; i < kMessages; ++i) connection.Client.Session->Write(message);
    });
  }
  // Reads 4 * 200 * 3000 = 2,400,000 bytes while the writers run; joining them first could block
  // for good once the socket buffers are full.
  std::string received = ReadText(*connection.Server.Session, kWriters * kMessages * kMessageSize);
  // Joined before the next ASSERT, because a failed ASSERT returns from the test and destroying a
  // joinable std::thread terminates the process.
  for (std::thread& writer : writers) writer.join();
  ASSERT_EQ(received.size(), kWriters * kMessages * kMessageSize);
  std::map<char, int> messages;
  for (size_t start = 0; start < received.size(); start += kMessageSize) {
    // Each 3000-byte slot must consist of its own first letter throughout. The count per letter
    // then shows that no writer's message was lost or replaced by another's.
    ASSERT_EQ(received.compare(start, kMessageSize, std::string(kMessageSize, received[start])), 0) << start;
    ++messages[received[start]];
  }
  for (int writer = 0; writer < kWriters; ++writer)
    EXPECT_EQ(messages[static_cast<char>('a' + writer)], kMessages);
}

struct AcceptCase {
  const char* Name;
  ClientSslOption Client;
  ServiceSslOption Service;
};

TEST(TlsSessionTests, AcceptsPeersThatVerify) {
  const TestPki& pki = TestPki::Get();
  std::vector<AcceptCase> cases;
  cases.push_back({"target host is the remote address", TrustingClient(), TestService()});
  cases.push_back({"target host is a name", TrustingClient(), TestService()});
  cases.back().Client.TargetHost = "localhost";
  cases.push_back({"client certificate picked by its issuer", TrustingClient(), TestService()});
  // The unsuitable certificate comes first on purpose: the server trusts only Ca, so a client that
  // simply sent its first certificate would be refused.
  cases.back().Client.ClientCertificates = {pki.OtherClient, pki.Client};
  cases.back().Service.ClientCertificateRequired = true;
  cases.push_back({"revocation list without the certificate", TrustingClient(), TestService()});
  cases.back().Client.CheckCertificateRevocation = true;
  // The list comes from the right authority but names only serial 99, while the server certificate
  // has serial 2.
  cases.back().Client.RevocationLists = {pki.Ca.RevocationList({99})};
  cases.push_back({"TLS 1.2 only", TrustingClient(), TestService()});
  cases.back().Client.SslProtocols = SslProtocols::Tls12;
  cases.back().Service.SslProtocols = SslProtocols::Tls12;

  for (const AcceptCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Connection connection = Handshake(c.Client, c.Service);
    ExpectExchange(connection);
  }
}

struct RefuseCase {
  const char* Name;
  ClientSslOption Client;
  ServiceSslOption Service;
  bool ServerRefuses;  // else the client refuses
  SslPolicyErrors Errors;
};

// The refusing end must throw an AuthenticationException with exactly the expected flags, and the
// other end must get no application data.
TEST(TlsSessionTests, RefusesPeersThatDoNotVerify) {
  const TestPki& pki = TestPki::Get();
  std::vector<RefuseCase> cases;
  cases.push_back(
      {"wrong name", TrustingClient(), TestService(), false, SslPolicyErrors::RemoteCertificateNameMismatch});
  cases.back().Client.TargetHost = "wrong.test";
  cases.push_back({"untrusted issuer", ClientSslOption{}, TestService(), false,
                   SslPolicyErrors::RemoteCertificateChainErrors});
  cases.push_back({"missing required client certificate", TrustingClient(), TestService(), true,
                   SslPolicyErrors::RemoteCertificateNotAvailable});
  cases.back().Service.ClientCertificateRequired = true;
  cases.push_back({"client certificate of an untrusted issuer", TrustingClient(), TestService(), true,
                   SslPolicyErrors::RemoteCertificateChainErrors});
  // This is the only certificate on offer. Expecting chain errors rather than
  // RemoteCertificateNotAvailable means the client has to present it even though the server does
  // not trust its issuer.
  cases.back().Client.ClientCertificates = {pki.OtherClient};
  cases.back().Service.ClientCertificateRequired = true;
  cases.push_back({"no revocation list covers the certificate", TrustingClient(), TestService(), false,
                   SslPolicyErrors::RemoteCertificateChainErrors});
  // Revocation checking is on but no list is given: an unknown revocation state has to count as a
  // failure, not as a pass.
  cases.back().Client.CheckCertificateRevocation = true;
  cases.push_back({"revoked certificate", TrustingClient(), TestService(), false,
                   SslPolicyErrors::RemoteCertificateChainErrors});
  cases.back().Client.CheckCertificateRevocation = true;
  // Uses the constant the server certificate was issued with, so the list still hits that
  // certificate if the serial changes.
  cases.back().Client.RevocationLists = {pki.Ca.RevocationList({TestPki::kServerSerial})};
  // The handshake stops before a certificate is judged, hence no policy flags. Here `false` simply
  // selects the client's exception for the checks.
  cases.push_back(
      {"no common protocol version", TrustingClient(), TestService(), false, SslPolicyErrors::None});
  cases.back().Client.SslProtocols = SslProtocols::Tls12;
  cases.back().Service.SslProtocols = SslProtocols::Tls13;

  for (const RefuseCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Connection connection = Handshake(c.Client, c.Service);
    const End& refusing = c.ServerRefuses ? connection.Server : connection.Client;
    const End& refused = c.ServerRefuses ? connection.Client : connection.Server;
    // rethrow_exception must not be given a null pointer, so a handshake that wrongly succeeded
    // stops the test here.
    ASSERT_TRUE(refusing.Error);
    try {
      std::rethrow_exception(refusing.Error);
    } catch (const AuthenticationException& error) {
      EXPECT_EQ(error.PolicyErrors(), c.Errors) << error.what();
      // rfind with start position 0 can match only at the beginning, which makes this a prefix
      // test; the detail after the prefix may vary.
      EXPECT_EQ(std::string(error.what()).rfind("TLS身份验证失败，信息：", 0), 0u) << error.what();
    } catch (...) {
      ADD_FAILURE() << Describe(refusing.Error);
    }
    ExpectNoData(refused);
  }
}

// The callback has the last word both ways: returning true admits a server whose chain failed, and
// returning false refuses one that passed. Plain locals suffice for the recorded values, because
// the client's handshake runs on this thread.
TEST(TlsSessionTests, AsksTheValidationCallbackOnceForTheVerdict) {
  int calls = 0;
  SslPolicyErrors seen = SslPolicyErrors::None;
  std::string subject;
  size_t chainLength = 0;
  ClientSslOption lenient;  // trusts no test root, so the chain fails
  lenient.CertificateValidationCallback = [&](ITcpClientBase*, const Certificate& certificate,
                                              const std::vector<Certificate>& chain, SslPolicyErrors errors) {
    ++calls;
    seen = errors;
    subject = certificate.Subject();
    chainLength = chain.size();
    return true;
  };
  Connection accepted = Handshake(lenient, TestService());
  ExpectExchange(accepted);
  // One call for the whole chain, not one per certificate or per error.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen, SslPolicyErrors::RemoteCertificateChainErrors);
  EXPECT_EQ(subject, "CN=localhost");
  EXPECT_GE(chainLength, 1u);

  ClientSslOption strict = TrustingClient();
  strict.CertificateValidationCallback = [](ITcpClientBase*, const Certificate&,
                                            const std::vector<Certificate>&,
                                            SslPolicyErrors) { return false; };
  Connection refused = Handshake(strict, TestService());
  ASSERT_TRUE(refused.Client.Error);
  EXPECT_EQ(Describe(refused.Client.Error), "TLS身份验证失败，信息：证书验证回调拒绝了远程证书。");
}

TEST(TlsSessionTests, RefusesUnusableSettings) {
  LoopbackListener listener;
  // Nobody answers on this connection. Settings must be rejected before any waiting, or the calls
  // below would end in a timeout instead of the expected exception.
  UniqueFd fd = ConnectLoopback(listener.Port());
  EXPECT_THROW(TlsSession::Connect(fd.Get(), TrustingClient(), "", DeadlineIn(1000ms)),
               ArgumentNullException);
  // Cut at its NUL, this name would pass as the certificate's "localhost".
  ClientSslOption cutShort = TrustingClient();
  // The explicit length is needed: 9 characters, the NUL and 11 more make 21. Built from the
  // literal alone, the string would stop at the NUL and be a valid "localhost".
  cutShort.TargetHost = std::string("localhost\0.wrong.test", 21);
  EXPECT_THROW(TlsSession::Connect(fd.Get(), cutShort, "", DeadlineIn(1000ms)), ArgumentException);
  // The flag says whether a client context is wanted, and the option's type has to agree with it.
  EXPECT_THROW(TlsContext::ForOption(TestService(), true), InvalidCastException);
  EXPECT_THROW(TlsContext::ForOption(TrustingClient(), false), InvalidCastException);
  EXPECT_TRUE(TlsContext::ForOption(TrustingClient(), true)->IsClient());
  EXPECT_THROW(TlsContext::ForService(ServiceSslOption{}), ArgumentNullException);
  ServiceSslOption keyless;
  // Loaded without its key. A service needs both, and a certificate without a key gives a
  // different exception type from no certificate at all.
  keyless.Certificate = Certificate::FromPem(TestPki::Get().Server.Pem());
  EXPECT_THROW(TlsContext::ForService(keyless), ArgumentException);
  // Both parts are valid by themselves, but the key belongs to another certificate, so only
  // comparing the pair reveals the error.
  ServiceSslOption mismatched;
  mismatched.Certificate =
      Certificate::FromPem(TestPki::Get().Server.Pem(), TestPki::Get().Client.PrivateKeyPem());
  EXPECT_THROW(TlsContext::ForService(mismatched), ArgumentException);
  EXPECT_THROW(Certificate::FromPem("not a certificate"), ArgumentException);
}

TEST(TlsSessionTests, TellsACloseNotifyFromAnEndedStream) {
  Connection notified = Handshake(TrustingClient(), TestService());
  ASSERT_TRUE(notified.Client.Session && notified.Server.Session);
  EXPECT_TRUE(notified.Client.Session->Close(DeadlineIn(1000ms)));
  // Reading yields nothing in both halves of this test, so PeerSentCloseNotify is what tells a
  // deliberate close from a stream that just stopped.
  EXPECT_EQ(ReadText(*notified.Server.Session, 1), "");
  EXPECT_TRUE(notified.Server.Session->PeerSentCloseNotify());
  EXPECT_THROW(notified.Client.Session->Write(Bytes("late")), TlsException);

  // This time the socket is shut down beneath the session, so the server sees the TCP stream end
  // without a TLS close message. That must read as an end, not throw.
  Connection ended = Handshake(TrustingClient(), TestService());
  ASSERT_TRUE(ended.Client.Session && ended.Server.Session);
  ::shutdown(ended.ClientFd.Get(), SHUT_WR);
  EXPECT_EQ(ReadText(*ended.Server.Session, 1), "");
  EXPECT_FALSE(ended.Server.Session->PeerSentCloseNotify());
}

TEST(TlsSessionTests, ReportsPlaintextLeftOverFromARead) {
  Connection connection = Handshake(TrustingClient(), TestService());
  ASSERT_TRUE(connection.Client.Session && connection.Server.Session);
  TlsSession& client = *connection.Client.Session;
  const std::string message(100, 'x');
  connection.Server.Session->Write(Bytes(message));

  // Ten bytes against a message of 100, so the first read leaves most of the decrypted data inside
  // the session.
  uint8_t buffer[10];
  TlsSession::ReadResult first{TlsSession::ReadStatus::WouldBlock, 0};
  // A readable socket need not mean application data: a TLS 1.3 server may send session tickets
  // after the handshake, which leave TryRead with nothing to return. Hence the wait is repeated.
  while (first.Status == TlsSession::ReadStatus::WouldBlock) {
    pollfd entry{connection.ClientFd.Get(), POLLIN, 0};
    ASSERT_EQ(::poll(&entry, 1, 5000), 1);
    first = client.TryRead(buffer);
  }
  ASSERT_EQ(first.Status, TlsSession::ReadStatus::Data);
  size_t total = first.Count;
  // The rest is already decrypted or buffered: it comes without waiting for the socket.
  while (total < message.size()) {
    // poll would not report these bytes, as they may already have left the kernel's buffer. An
    // event loop has to ask the session before it waits on the socket again.
    ASSERT_TRUE(client.HasPendingPlaintext()) << total;
    TlsSession::ReadResult next = client.TryRead(buffer);
    ASSERT_EQ(next.Status, TlsSession::ReadStatus::Data) << total;
    total += next.Count;
  }
  EXPECT_FALSE(client.HasPendingPlaintext());
  // With everything consumed and the peer still connected, the answer is WouldBlock and not the
  // end of the stream.
  EXPECT_EQ(client.TryRead(buffer).Status, TlsSession::ReadStatus::WouldBlock);
}

TEST(TlsSessionTests, FailsWritesToAVanishedPeerWithoutSigpipe) {
  Connection connection = Handshake(TrustingClient(), TestService());
  ASSERT_TRUE(connection.Client.Session && connection.Server.Session);
  // The session is dropped before its descriptor is closed, so it does not outlive the socket it
  // uses.
  connection.Server.Session.reset();
  connection.ServerFd.Reset();
  const std::vector<uint8_t> chunk(64 * 1024, 7);
  bool failed = false;
  // The first writes may succeed, because the kernel accepts data until it learns that the peer is
  // gone. The limit of 1000 chunks, 62.5 MiB in all, keeps the loop finite. An unhandled SIGPIPE
  // would end the whole test process here.
  for (int i = 0; i < 1000 && !failed; ++i) {
    try {
      connection.Client.Session->Write(chunk);
    } catch (const TlsException&) {
      failed = true;
    }
  }
  EXPECT_TRUE(failed);
  // The failure is lasting: a further write must throw as well.
  EXPECT_THROW(connection.Client.Session->Write(chunk), TlsException);
}

TEST(TlsSessionTests, ShutdownWakesABlockedReaderAndWriter) {
  Connection connection = Handshake(TrustingClient(), TestService());
  ASSERT_TRUE(connection.Client.Session && connection.Server.Session);
  TlsSession& client = *connection.Client.Session;
  // Blocks because the server sends no data. Reader and writer use the same session, so neither
  // may keep the other from starting or from waking.
  auto reader = std::async(std::launch::async, [&] {
    uint8_t byte;
    return client.Read(std::span(&byte, 1));
  });
  // The server reads nothing, so this write fills the socket buffers and waits for room.
  auto writer =
      std::async(std::launch::async, [&] { client.Write(std::vector<uint8_t>(64 * 1024 * 1024, 1)); });
  // Still unfinished after 100 ms, which shows that the writer really is waiting when the shutdown
  // comes.
  EXPECT_EQ(writer.wait_for(100ms), std::future_status::timeout);
  ::shutdown(connection.ClientFd.Get(), SHUT_RDWR);
  // The reader sees an ordinary end of stream, while the writer must throw because its data was
  // not all sent. If the shutdown failed to wake them, these calls would hang.
  EXPECT_EQ(reader.get(), 0u);
  EXPECT_THROW(writer.get(), TlsException);
}

TEST(TlsSessionTests, GivesUpAHandshakeWithASilentPeerAtTheDeadline) {
  for (bool asClient : {true, false}) {
    SCOPED_TRACE(asClient ? "client" : "server");
    LoopbackListener listener;
    UniqueFd fd = ConnectLoopback(listener.Port());
    // Holding both descriptors keeps the TCP connection up while the far end says nothing, so only
    // the deadline can end the handshake.
    UniqueFd accepted = listener.Accept();
    int ownFd = asClient ? fd.Get() : accepted.Get();
    auto deadline = DeadlineIn(200ms);
    try {
      if (asClient) {
        TlsSession::Connect(ownFd, TrustingClient(), "127.0.0.1", deadline);
      } else {
        TlsSession::Accept(ownFd, TestService(), deadline);
      }
      ADD_FAILURE() << "handshake finished";
    } catch (const TimeoutException& error) {
      EXPECT_STREQ(error.what(), "操作超时");
      // Giving up early would be wrong too: the exception may come only once the deadline has been
      // reached.
      EXPECT_GE(TlsSession::Clock::now(), deadline);
    }
  }
}

TEST(TlsInteropTests, TalksToTheOpensslServer) {
  // Declared before the child so that the folder outlives the process that uses its files.
  PkiFiles files;
  // -rev answers each line reversed; -Verify refuses clients without a certificate of the CA.
  ChildProcess server({"openssl", "s_server", "-accept", "127.0.0.1:0", "-naccept", "1", "-rev", "-cert",
                       files.Server, "-key", files.ServerKey, "-Verify", "1", "-CAfile", files.Ca},
                      files.Errors);
  std::string banner = server.ReadLineWith("ACCEPT", kChildTime);
  size_t colon = banner.rfind(':');
  ASSERT_NE(colon, std::string::npos) << banner;
  int port = std::stoi(banner.substr(colon + 1));

  ClientSslOption option = TrustingClient();
  option.TargetHost = "localhost";
  option.ClientCertificates = {TestPki::Get().Client};
  UniqueFd fd = ConnectLoopback(port);
  auto session = TlsSession::Connect(fd.Get(), option, "127.0.0.1", DeadlineIn(kHandshakeTime));
  // The newline matters, as the server answers line by line. It stays at the end of the reversed
  // reply, which is therefore also 14 bytes long.
  session->Write(Bytes("hello corvane\n"));
  EXPECT_EQ(ReadText(*session, 14), "enavroc olleh\n");
  EXPECT_TRUE(session->Close(DeadlineIn(1000ms)));
}

TEST(TlsInteropTests, ServesTheOpensslClient) {
  PkiFiles files;
  LoopbackListener listener;
  // The listener has to exist first, since its port goes into the arguments. -quiet makes s_client
  // ignore the end of its input; -no_ign_eof undoes that, so CloseInput can end the connection
  // later.
  ChildProcess client({"openssl", "s_client", "-connect", "127.0.0.1:" + std::to_string(listener.Port()),
                       "-CAfile", files.Ca, "-verify_return_error", "-verify_hostname", "localhost", "-cert",
                       files.Client, "-key", files.ClientKey, "-quiet", "-no_ign_eof"},
                      files.Errors);
  UniqueFd fd = listener.Accept();
  ServiceSslOption option = TestService();
  option.ClientCertificateRequired = true;
  auto session = TlsSession::Accept(fd.Get(), option, DeadlineIn(kHandshakeTime));

  client.WriteInput("ping\n");
  EXPECT_EQ(ReadText(*session, 5), "ping\n");
  session->Write(Bytes("pong\n"));
  EXPECT_EQ(client.ReadLineWith("pong", kChildTime), "pong\n");
  client.CloseInput();
  // The closed input makes the tool leave, which the session sees as the end of the stream.
  EXPECT_EQ(ReadText(*session, 1), "");
}

// Setting an https URL is enough to get a client option whose TargetHost is the bare host, without
// port or path. The cast gives null if the stored option is of another kind.
TEST(SslOptionKey, ATlsUrlStoresAClientOptionForItsHost) {
  CorvaneConfig config;
  SetRemoteIPHost(config, "https://localhost:9443/path");
  auto option = std::dynamic_pointer_cast<const ClientSslOption>(
      config.GetValue(CorvaneConfigExtension::SslOptionProperty()));
  ASSERT_NE(option, nullptr);
  EXPECT_EQ(option->TargetHost, "localhost");
}

}  // namespace
}  // namespace Corvane
