#include <gtest/gtest.h>

#include <string>

#include <corvane/http/client/HttpClientBase.h>
#include <corvane/sockets/tls/SslOption.h>

#include "http/HttpTestSupport.h"

namespace Corvane::Testing {
namespace {

// A self-signed certificate for 127.0.0.1, made once with the openssl tool.
struct LoopbackCertificate {
  LoopbackCertificate() {
    const auto folder = std::filesystem::path(MakeFile("tls.marker", 0)).parent_path();
    CertFile = (folder / "cert.pem").string();
    KeyFile = (folder / "key.pem").string();
    int status = 0;
    RunCommand(
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -addext "
        "subjectAltName=IP:127.0.0.1 -keyout " +
            KeyFile + " -out " + CertFile + " 2>/dev/null",
        &status);
    Made = status == 0;
  }
  std::string CertFile;
  std::string KeyFile;
  bool Made = false;
};

const LoopbackCertificate& Pki() {
  static const LoopbackCertificate pki;
  return pki;
}

class HttpTlsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Pki().Made); }

  RunningHttpService m_https{MakeFile("tls.bin", 10), [](CorvaneConfig& config) {
                               auto option = std::make_shared<ServiceSslOption>();
                               option->Certificate = Certificate::FromFiles(Pki().CertFile, Pki().KeyFile);
                               config.SetValue(CorvaneConfigExtension::SslOptionProperty(),
                                               std::shared_ptr<const SslOption>(option));
                             }};
};

TEST_F(HttpTlsTest, CurlAndPythonOverTls) {
  const std::string url = "https://127.0.0.1:" + std::to_string(m_https.Port);
  EXPECT_EQ(
      RunCommand("curl -s --max-time 10 --cacert " + Pki().CertFile + " " + url + "/hello " + url + "/hello"),
      "hihi");
  const std::string script = MakeFile("tls.py", 0);
  std::ofstream(script) << "import http.client, ssl\n"
                        << "context = ssl.create_default_context(cafile='" << Pki().CertFile << "')\n"
                        << "c = http.client.HTTPSConnection('127.0.0.1', " << m_https.Port
                        << ", context=context)\n"
                        << "for body in [b'x' * 100000, b'y']:\n"
                        << "    c.request('POST', '/echo', body=body); print(len(c.getresponse().read()))\n";
  EXPECT_EQ(RunCommand("timeout 20 python3 " + script + " 2>&1"), "100000\n1\n");
}

TEST_F(HttpTlsTest, ClientStartsTlsInsideTheProxyTunnel) {
  PortChild proxy{{"python3", PeersScript(), "proxy"}};
  auto config = std::make_shared<CorvaneConfig>();
  SetRemoteIPHost(*config, "https://127.0.0.1:" + std::to_string(m_https.Port));
  auto option = std::make_shared<ClientSslOption>();
  option->TargetHost = "127.0.0.1";
  option->TrustedRoots.push_back(Certificate::FromFiles(Pki().CertFile, {}));
  config->SetValue(CorvaneConfigExtension::SslOptionProperty(), std::shared_ptr<const SslOption>(option));
  SetHttpProxy(*config, HttpProxy(IPHost("127.0.0.1", proxy.Port())));
  auto client = BuildWithHttpClient(config);
  HttpRequest request;
  InitHeaders(AsGet(request)).SetUrl("/hello");
  EXPECT_EQ(GetBody(*client->RequestContent(request)), "hi");
  EXPECT_TRUE(client->UseSsl());
}

}  // namespace
}  // namespace Corvane::Testing
