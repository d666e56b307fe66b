#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include <corvane/core/config/CorvaneConfig.h>
#include <corvane/http/client/HttpClientBase.h>
#include <corvane/http/client/HttpConfigExtensions.h>
#include <corvane/http/helpers/HttpExtensions.h>
#include <corvane/http/service/DefaultHttpServicePlugin.h>
#include <corvane/http/service/HttpService.h>
#include <corvane/http/static/HttpStaticPagePlugin.h>
#include <corvane/sockets/config/CorvaneConfigExtension.h>

#include "core/FileTestSupport.h"

namespace Corvane {
namespace {

struct PageCase {
  std::string Url;
  std::string Status;
  std::string Body;
  std::string ContentType;
};

TEST(HttpStaticPagePluginTests, ServesCachedFilesAndPassesEverythingElseOn) {
  Testing::TempFolder root;
  Testing::TempFolder secret;
  Testing::WriteText(root / "index.html", "<p>hi</p>");
  Testing::WriteText(root / "a+b.js", "js");
  Testing::WriteText(root / "empty.css", "");
  Testing::WriteText(secret / "key.txt", "secret");

  auto config = std::make_shared<CorvaneConfig>();
  SetListenIPHosts(*config, {IPHost("127.0.0.1", 0)});
  auto pages = std::make_shared<HttpStaticPagePlugin>();
  ASSERT_TRUE(pages->AddFolder(root.Path().string()));
  config->PluginsManager()->Add(pages);
  UseDefaultHttpServicePlugin(*config->PluginsManager());
  auto service = BuildWithHttpService(config);

  auto clientConfig = std::make_shared<CorvaneConfig>();
  SetRemoteIPHost(*clientConfig, "127.0.0.1:" + std::to_string(service->Monitors().front().EndPoint().Port));
  auto client = BuildWithHttpClient(clientConfig);
  const std::string escape = "/../" + secret.Path().filename().string() + "/key.txt";
  const std::vector<PageCase> cases = {
      {"/index.html", "200", "<p>hi</p>", "text/html"},
      {"/a+b.js", "200", "js", "text/javascript"},
      {"/empty.css", "200", "", "text/css"},
      {"/INDEX.HTML", "404", "", ""},
      {escape, "404", "", ""},
      {"/%2e%2e/" + secret.Path().filename().string() + "/key.txt", "404", "", ""},
  };
  for (const auto& c : cases) {
    HttpRequest request;
    InitHeaders(AsGet(request)).SetUrl(c.Url);
    auto response = client->RequestContent(request);
    ASSERT_TRUE(response) << c.Url;
    EXPECT_EQ(response->StatusCode(), c.Status) << c.Url;
    const auto body = GetBody(*response);
    if (c.Status == "200") {
      EXPECT_EQ(body, c.Body) << c.Url;
      EXPECT_EQ(response->ContentType().value_or(""), c.ContentType) << c.Url;
    } else {
      EXPECT_EQ(body.find("secret"), std::string::npos) << c.Url;
    }
  }

  // One keep-alive connection asks in turn, each answer whole before the next request.
  for (int i = 0; i < 50; ++i) {
    HttpRequest request;
    InitHeaders(AsGet(request)).SetUrl("/index.html");
    auto response = client->RequestContent(request);
    ASSERT_TRUE(response);
    ASSERT_EQ(GetBody(*response), "<p>hi</p>");
  }
  service->Dispose();
}

}  // namespace
}  // namespace Corvane
