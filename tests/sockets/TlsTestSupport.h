#pragma once
// What the TLS tests need around the sessions: certificates made at run time, loopback TCP
// sockets and child processes (the openssl tool).

#include <sys/types.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include <corvane/sockets/tls/Certificate.h>

#include "core/FileTestSupport.h"

namespace Corvane::Testing {

/// A certificate authority made in memory, with its own fresh key.
class TestAuthority {
 public:
  explicit TestAuthority(const std::string& commonName);
  ~TestAuthority();
  TestAuthority(const TestAuthority&) = delete;
  TestAuthority& operator=(const TestAuthority&) = delete;

  /// The authority's own certificate, with its key.
  const Certificate& Root() const { return m_root; }
  /// A certificate for servers and clients, with its key. `altNames` as in "IP:127.0.0.1,DNS:localhost".
  Certificate Issue(const std::string& commonName, const std::string& altNames, long serial) const;
  /// A revocation list of this authority (PEM) naming the given serial numbers.
  std::string RevocationList(const std::vector<long>& revokedSerials) const;

 private:
  struct Keys;
  Keys* m_keys;
  Certificate m_root;
};

/// The certificates shared by the tests, made once.
struct TestPki {
  static constexpr long kServerSerial = 2;

  TestAuthority Ca{"Corvane Test CA"};
  TestAuthority OtherCa{"Other Test CA"};
  Certificate Server = Ca.Issue("localhost", "IP:127.0.0.1,DNS:localhost", kServerSerial);
  Certificate Client = Ca.Issue("corvane client", "DNS:client.test", 3);
  Certificate OtherClient = OtherCa.Issue("other client", "DNS:client.test", 4);

  static const TestPki& Get();
};

/// An owned descriptor.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : m_fd(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : m_fd(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  ~UniqueFd();

  int Get() const { return m_fd; }
  int Release() { return std::exchange(m_fd, -1); }
  void Reset();

 private:
  int m_fd = -1;
};

/// A TCP listener on 127.0.0.1 at a port the system chose.
class LoopbackListener {
 public:
  LoopbackListener();
  int Port() const { return m_port; }
  /// The next accepted connection, non-blocking.
  UniqueFd Accept() const;

 private:
  UniqueFd m_fd;
  int m_port = 0;
};

/// A non-blocking TCP connection to 127.0.0.1:port.
UniqueFd ConnectLoopback(int port);

/// A child process with pipes on its standard input and output; its errors go to `errorFile`.
/// Ended by its id and reaped when dropped.
class ChildProcess {
 public:
  ChildProcess(const std::vector<std::string>& arguments, const std::string& errorFile);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  void WriteInput(const std::string& text) const;
  void CloseInput();
  /// The first whole output line that contains `wanted`, with its newline; empty when none came in time.
  std::string ReadLineWith(const std::string& wanted, std::chrono::milliseconds timeout);

 private:
  pid_t m_pid = -1;
  UniqueFd m_input;
  UniqueFd m_output;
  std::string m_pending;
};

/// The test PKI in files, for the openssl tool.
struct PkiFiles {
  TempFolder Folder;
  std::string Ca = Write("ca.pem", TestPki::Get().Ca.Root().Pem());
  std::string Server = Write("server.pem", TestPki::Get().Server.Pem());
  std::string ServerKey = Write("server.key", TestPki::Get().Server.PrivateKeyPem());
  std::string Client = Write("client.pem", TestPki::Get().Client.Pem());
  std::string ClientKey = Write("client.key", TestPki::Get().Client.PrivateKeyPem());
  std::string Errors = (Folder / "errors.txt").string();

  std::string Write(const std::string& name, const std::string& text) {
    WriteText(Folder / name, text);
    return (Folder / name).string();
  }
};

}  // namespace Corvane::Testing
