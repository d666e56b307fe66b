/*
 * Builds throwaway certificates and revocation lists in memory, and wraps the descriptors,
 * loopback sockets and child processes that tests use with them. An authority signs itself once,
 * then uses the same key to sign each certificate and list it issues, handing them out as PEM text
 * or as certificates parsed from it. Setup steps that go through Check throw on failure, so a
 * broken environment shows up as an exception. Sockets and pipe ends are held by UniqueFd, which
 * closes them when it goes out of scope.
 */
#include "TlsTestSupport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <corvane/sockets/tls/OpenSsl.h>

#include "support/RawSockets.h"

extern char** environ;

namespace Corvane::Testing {

namespace {

constexpr long kValiditySeconds = 24 * 3600;

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test PKI: ") + what + " failed");
}

// The null cipher and password leave the key unencrypted, so it can be loaded without a prompt.
std::string KeyPem(EVP_PKEY* key) {
  detail::BioPtr bio(BIO_new(BIO_s_mem()));
  Check(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1, "key PEM");
  return detail::MemoryBioText(bio.get());
}

// The certificate's public key must be set before "hash" is used, and the issuer must already
// carry a subject key identifier before "keyid" can refer to it.
void AddExtension(X509* certificate, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  Check(extension != nullptr, "extension");
  // X509_add_ext stores a copy, so the local extension is still ours to free; -1 appends it.
  X509_add_ext(certificate, extension, -1);
  X509_EXTENSION_free(extension);
}

/// A certificate for `key` with `commonName`, signed by `issuer` (null: by itself).
detail::X509Ptr NewCertificate(const std::string& commonName, EVP_PKEY* key, long serial, X509* issuer) {
  detail::X509Ptr certificate(X509_new());
  X509* x = certificate.get();
  // Versions count from zero, so 2 means X.509 v3, which extensions require.
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), serial);
  // Starting an hour in the past keeps a small clock difference from making the certificate not
  // yet valid.
  X509_gmtime_adj(X509_getm_notBefore(x), -3600);
  X509_gmtime_adj(X509_getm_notAfter(x), kValiditySeconds);
  X509_set_pubkey(x, key);
  X509_NAME_add_entry_by_txt(X509_get_subject_name(x), "CN", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
  X509* signer = issuer == nullptr ? x : issuer;
  X509_set_issuer_name(x, X509_get_subject_name(signer));
  if (issuer == nullptr) {
    AddExtension(x, signer, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(x, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    AddExtension(x, signer, NID_subject_key_identifier, "hash");
  }
  return certificate;
}

void Sign(X509* certificate, EVP_PKEY* key) {
  // X509_sign returns the signature's size, not 1, hence the test for a positive value.
  Check(X509_sign(certificate, key, EVP_sha256()) > 0, "sign");
}

}  // namespace

struct TestAuthority::Keys {
  detail::PKeyPtr Key;
  detail::X509Ptr Certificate;
};

TestAuthority::TestAuthority(const std::string& commonName) : m_keys(new Keys) {
  m_keys->Key.reset(EVP_EC_gen("P-256"));
  Check(m_keys->Key != nullptr, "key");
  m_keys->Certificate = NewCertificate(commonName, m_keys->Key.get(), 1, nullptr);
  Sign(m_keys->Certificate.get(), m_keys->Key.get());
  m_root = Certificate::FromPem(detail::ToPem(m_keys->Certificate.get()), KeyPem(m_keys->Key.get()));
}

TestAuthority::~TestAuthority() {
  delete m_keys;
}

Certificate TestAuthority::Issue(const std::string& commonName, const std::string& altNames,
                                 long serial) const {
  detail::PKeyPtr key(EVP_EC_gen("P-256"));
  Check(key != nullptr, "key");
  X509* issuer = m_keys->Certificate.get();
  detail::X509Ptr certificate = NewCertificate(commonName, key.get(), serial, issuer);
  AddExtension(certificate.get(), issuer, NID_basic_constraints, "CA:FALSE");
  AddExtension(certificate.get(), issuer, NID_key_usage, "critical,digitalSignature");
  AddExtension(certificate.get(), issuer, NID_ext_key_usage, "serverAuth,clientAuth");
  AddExtension(certificate.get(), issuer, NID_subject_alt_name, altNames.c_str());
  AddExtension(certificate.get(), issuer, NID_authority_key_identifier, "keyid");
  Sign(certificate.get(), m_keys->Key.get());
  return Certificate::FromPem(detail::ToPem(certificate.get()), KeyPem(key.get()));
}

std::string TestAuthority::RevocationList(const std::vector<long>& revokedSerials) const {
  std::unique_ptr<X509_CRL, detail::OpenSslFree<X509_CRL_free>> list(X509_CRL_new());
  // As with certificates, 1 stands for version 2 of the CRL format.
  X509_CRL_set_version(list.get(), 1);
  X509_CRL_set_issuer_name(list.get(), X509_get_subject_name(m_keys->Certificate.get()));
  // A minute in the past, so that the list is already in force when it is used.
  std::unique_ptr<ASN1_TIME, detail::OpenSslFree<ASN1_TIME_free>> now(
      ASN1_TIME_adj(nullptr, std::time(nullptr), 0, -60));
  std::unique_ptr<ASN1_TIME, detail::OpenSslFree<ASN1_TIME_free>> next(
      ASN1_TIME_adj(nullptr, std::time(nullptr), 0, kValiditySeconds));
  X509_CRL_set1_lastUpdate(list.get(), now.get());
  X509_CRL_set1_nextUpdate(list.get(), next.get());
  for (long serial : revokedSerials) {
    X509_REVOKED* revoked = X509_REVOKED_new();
    std::unique_ptr<ASN1_INTEGER, detail::OpenSslFree<ASN1_INTEGER_free>> number(ASN1_INTEGER_new());
    ASN1_INTEGER_set(number.get(), serial);
    X509_REVOKED_set_serialNumber(revoked, number.get());
    X509_REVOKED_set_revocationDate(revoked, now.get());
    // The list takes ownership of the entry, so it is not freed here; the serial number was copied
    // into the entry and `number` frees its own.
    X509_CRL_add0_revoked(list.get(), revoked);
  }
  // Sorting changes the order of the entries, so it comes before signing. With no serials the list
  // is still signed, just empty.
  X509_CRL_sort(list.get());
  Check(X509_CRL_sign(list.get(), m_keys->Key.get(), EVP_sha256()) > 0, "CRL sign");
  detail::BioPtr bio(BIO_new(BIO_s_mem()));
  Check(PEM_write_bio_X509_CRL(bio.get(), list.get()) == 1, "CRL PEM");
  return detail::MemoryBioText(bio.get());
}

const TestPki& TestPki::Get() {
  // Built on first use and deliberately never deleted, so it stays usable during static
  // destruction at exit.
  static const auto* pki = new TestPki;
  return *pki;
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    Reset();
    m_fd = other.Release();
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  Reset();
}

void UniqueFd::Reset() {
  if (m_fd >= 0) ::close(m_fd);
  // Setting -1 makes a second Reset harmless and keeps a reused descriptor number from being
  // closed.
  m_fd = -1;
}

namespace {

using Corvane::Testing::Loopback;
using Corvane::Testing::SetNonBlocking;

}  // namespace

LoopbackListener::LoopbackListener() : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  sockaddr_in address = Loopback(0);
  Check(::bind(m_fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0, "bind");
  Check(::listen(m_fd.Get(), 16) == 0, "listen");
  // Binding to port 0 let the system choose, so the real port has to be read back.
  socklen_t length = sizeof address;
  ::getsockname(m_fd.Get(), reinterpret_cast<sockaddr*>(&address), &length);
  m_port = ntohs(address.sin_port);
}

UniqueFd LoopbackListener::Accept() const {
  UniqueFd accepted(::accept4(m_fd.Get(), nullptr, nullptr, SOCK_CLOEXEC));
  Check(accepted.Get() >= 0, "accept");
  SetNonBlocking(accepted.Get());
  return accepted;
}

UniqueFd ConnectLoopback(int port) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address = Loopback(port);
  // Connecting while the socket still blocks means the connection is established on return; a
  // non-blocking connect could report EINPROGRESS and fail the check.
  Check(::connect(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0, "connect");
  SetNonBlocking(fd.Get());
  return fd;
}

ChildProcess::ChildProcess(const std::vector<std::string>& arguments, const std::string& errorFile) {
  int input[2];
  int output[2];
  // Close-on-exec keeps the parent's pipe ends out of the child; otherwise the child would hold a
  // writer to its own input and never see it end after CloseInput. The dup2 copies lose the flag
  // and survive.
  Check(::pipe2(input, O_CLOEXEC) == 0 && ::pipe2(output, O_CLOEXEC) == 0, "pipe");
  m_input = UniqueFd(input[1]);
  m_output = UniqueFd(output[0]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  int spawned = ::posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
  // The child's ends are closed here even if the spawn failed. Keeping output[1] open would stop
  // ReadLineWith from seeing the end of the output.
  posix_spawn_file_actions_destroy(&actions);
  ::close(input[0]);
  ::close(output[1]);
  Check(spawned == 0, "spawn");
}

ChildProcess::~ChildProcess() {
  // A pid of 0 or below would make kill signal a whole group. Waiting afterwards reaps the child
  // and blocks until it has exited.
  if (m_pid > 0) {
    ::kill(m_pid, SIGTERM);
    ::waitpid(m_pid, nullptr, 0);
  }
}

void ChildProcess::WriteInput(const std::string& text) const {
  Check(::write(m_input.Get(), text.data(), text.size()) == static_cast<ssize_t>(text.size()),
        "write to child");
}

void ChildProcess::CloseInput() {
  m_input.Reset();
}

// Returns the first complete line containing `wanted`, newline included, or an empty string on
// timeout, end of output or error. Output is kept, so a later call can match earlier lines again.
std::string ChildProcess::ReadLineWith(const std::string& wanted, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    size_t found = m_pending.find(wanted);
    // A match whose line has no newline yet counts as not found, and reading goes on. With
    // "a\nready 5\nb" and "ready", found is 2, end is 9 and start is 2, giving "ready 5\n".
    size_t end = found == std::string::npos ? found : m_pending.find('\n', found);
    if (end != std::string::npos) {
      size_t start = m_pending.rfind('\n', found);
      start = start == std::string::npos ? 0 : start + 1;
      return m_pending.substr(start, end + 1 - start);
    }
    // Recomputed each round, so the timeout bounds the whole call, not each read.
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd entry{m_output.Get(), POLLIN, 0};
    if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0) return {};
    char chunk[4096];
    ssize_t count = ::read(m_output.Get(), chunk, sizeof chunk);
    if (count <= 0) return {};
    m_pending.append(chunk, static_cast<size_t>(count));
  }
}

}  // namespace Corvane::Testing
