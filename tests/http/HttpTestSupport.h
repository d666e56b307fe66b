#pragma once
// Around the HTTP tests: a running service on a loopback port with a test plugin, other programs
// run as children (curl, python), and files made for serving.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <corvane/core/config/CorvaneConfig.h>
#include <corvane/http/client/HttpConfigExtensions.h>
#include <corvane/http/helpers/HttpExtensions.h>
#include <corvane/http/service/DefaultHttpServicePlugin.h>
#include <corvane/http/service/HttpService.h>
#include <corvane/sockets/adapters/NormalDataHandlingAdapter.h>

namespace Corvane::Testing {

inline std::string SourceDir() {
  return std::filesystem::path(__FILE__).parent_path().parent_path().string();
}

/// Runs a shell command; its standard output, and the exit status in `status`.
inline std::string RunCommand(const std::string& command, int* status = nullptr) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  std::array<char, 4096> buffer{};
  size_t count = 0;
  while ((count = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), count);
  const int result = pclose(pipe);
  if (status != nullptr) *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
  return output;
}

/// A child process whose first output line is a port; killed by its pid when dropped.
class PortChild {
 public:
  explicit PortChild(const std::vector<std::string>& arguments) {
    int fds[2];
    if (pipe(fds) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      dup2(fds[1], STDOUT_FILENO);
      close(fds[0]);
      close(fds[1]);
      std::vector<char*> argv;
      for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    close(fds[1]);
    std::string line;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') line.push_back(c);
    close(fds[0]);
    m_port = line.empty() ? 0 : std::stoi(line);
  }
  ~PortChild() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
    }
  }
  PortChild(const PortChild&) = delete;
  PortChild& operator=(const PortChild&) = delete;
  int Port() const { return m_port; }

 private:
  pid_t m_pid = -1;
  int m_port = 0;
};

inline std::string PeersScript() {
  return SourceDir() + "/support/http_peers.py";
}

/// A file of `size` bytes whose byte i is i % 251, in a fresh folder.
inline std::string MakeFile(const std::string& name, size_t size) {
  const auto folder = std::filesystem::temp_directory_path() / ("corvane-http-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const auto path = folder / name;
  std::ofstream out(path, std::ios::binary);
  for (size_t i = 0; i < size; ++i) out.put(static_cast<char>(i % 251));
  return path.string();
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// Records what reaches it after an upgrade.
class CaptureAdapter : public NormalDataHandlingAdapter {
 public:
  std::string Received() {
    std::lock_guard lock(m_mutex);
    return m_received;
  }

 protected:
  void PreviewReceived(ByteBlock& block) override {
    std::lock_guard lock(m_mutex);
    m_received.append(reinterpret_cast<const char*>(block.Buffer()), static_cast<size_t>(block.Len()));
  }

 private:
  std::mutex m_mutex;
  std::string m_received;
};

/// The test pages: GET /chunks and /fixed (streamed, with what the writes threw in Notes),
/// CORVANERPC (answered 200, then the connection switches to a CaptureAdapter), GET /hello, GET and HEAD
/// /file (FromFile, ranges), POST /echo (the body back), POST /upload (one line per multipart part), GET
/// /silent (never answered).
class TestPagePlugin : public HttpPluginBase<HttpSocketClient> {
 public:
  explicit TestPagePlugin(std::string filePath) : m_filePath(std::move(filePath)) {}

  using HttpPluginBase<HttpSocketClient>::OnGet;
  using HttpPluginBase<HttpSocketClient>::OnPost;
  using HttpPluginBase<HttpSocketClient>::OnReceivedOtherHttpRequest;

  void OnGet(HttpSocketClient& client, HttpContextEventArgs& e) override {
    const auto& request = e.Context->Request();
    auto response = e.Context->Response();
    if (UrlEquals(*request, "/hello")) {
      FromText(SetStatus(*response), "hi").Answer();
    } else if (UrlEquals(*request, "/file")) {
      ServeFile(*request, *response);
    } else if (UrlEquals(*request, "/chunks")) {
      response->SetIsChunk(true);
      SetStatus(*response);
      response->WriteContent(std::vector<uint8_t>());
      response->WriteContent(std::vector<uint8_t>(5, 'a'));
      response->WriteContent(std::vector<uint8_t>(300, 'b'));
      response->Complete();
      response->Complete();
    } else if (UrlEquals(*request, "/fixed")) {
      SetStatus(*response).SetContentLength(10);
      response->WriteContent(std::vector<uint8_t>(6, 'c'));
      Note([&] { response->WriteContent(std::vector<uint8_t>(6, 'd')); });
      response->WriteContent(std::vector<uint8_t>(4, 'e'));
      Note([&] { response->WriteContent(std::vector<uint8_t>(1, 'f')); });
      response->Answer();
    } else if (UrlEquals(*request, "/short")) {
      SetStatus(*response).SetContentLength(10);
      response->WriteContent(std::vector<uint8_t>(3, 'g'));
      response->Complete();
    } else if (UrlEquals(*request, "/unhandled")) {
      // Answered without Handled: the default plugin runs too and must not answer again.
      FromText(SetStatus(*response), "once").Answer();
      return;
    } else if (UrlEquals(*request, "/silent")) {
      std::lock_guard lock(m_mutex);
      m_silent.push_back(e.Context);
    } else {
      HttpPluginBase<HttpSocketClient>::OnGet(client, e);
      return;
    }
    e.Handled = true;
  }

  void OnReceivedOtherHttpRequest(HttpSocketClient& client, HttpContextEventArgs& e) override {
    const auto& request = e.Context->Request();
    if (request->Method() == "CORVANERPC") {
      SetStatus(*e.Context->Response()).Answer();
      auto capture = std::make_shared<CaptureAdapter>();
      client.SetDataHandlingAdapter(capture);
      std::lock_guard lock(m_mutex);
      Upgraded = capture;
      e.Handled = true;
      return;
    }
    if (request->Method() == "HEAD" && UrlEquals(*request, "/file")) {
      ServeFile(*request, *e.Context->Response());
      e.Handled = true;
      return;
    }
    HttpPluginBase<HttpSocketClient>::OnReceivedOtherHttpRequest(client, e);
  }

  void OnPost(HttpSocketClient& client, HttpContextEventArgs& e) override {
    const auto& request = e.Context->Request();
    auto response = e.Context->Response();
    if (UrlEquals(*request, "/echo")) {
      FromText(SetStatus(*response), GetBody(*request)).Answer();
    } else if (UrlEquals(*request, "/upload")) {
      std::string lines;
      for (const auto& file : GetMultifileCollection(request)->Files())
        lines += file->Name() + ":" + file->FileName() + ":" + std::to_string(file->Length()) + "\n";
      FromText(SetStatus(*response), lines).Answer();
    } else {
      HttpPluginBase<HttpSocketClient>::OnPost(client, e);
      return;
    }
    e.Handled = true;
  }

  std::vector<std::string> Notes() {
    std::lock_guard lock(m_mutex);
    return m_notes;
  }
  std::shared_ptr<CaptureAdapter> UpgradedAdapter() {
    std::lock_guard lock(m_mutex);
    return Upgraded;
  }

 private:
  template <class F>
  void Note(F&& write) {
    try {
      write();
      Add("no error");
    } catch (const std::exception& e) {
      Add(e.what());
    }
  }
  void Add(std::string note) {
    std::lock_guard lock(m_mutex);
    m_notes.push_back(std::move(note));
  }
  void ServeFile(const HttpRequest& request, HttpResponse& response) {
    FromFile(response, m_filePath, &request);
    if (!response.Responsed()) response.Answer();
  }

  std::string m_filePath;
  std::mutex m_mutex;
  std::vector<std::shared_ptr<HttpContext>> m_silent;  // kept unanswered
  std::vector<std::string> m_notes;
  std::shared_ptr<CaptureAdapter> Upgraded;
};

/// An HTTP service on 127.0.0.1 with the test pages and the default plugin.
struct RunningHttpService {
  explicit RunningHttpService(const std::string& filePath, std::function<void(CorvaneConfig&)> configure = {})
      : Pages(std::make_shared<TestPagePlugin>(filePath)) {
    SetListenIPHosts(*Config, {IPHost("127.0.0.1", 0)});
    Config->PluginsManager()->Add(Pages);
    UseDefaultHttpServicePlugin(*Config->PluginsManager());
    if (configure) configure(*Config);
    Service = BuildWithHttpService(Config);
    Port = Service->Monitors().front().EndPoint().Port;
  }
  ~RunningHttpService() { Service->Dispose(); }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(Port) + path; }

  std::shared_ptr<TestPagePlugin> Pages;
  std::shared_ptr<CorvaneConfig> Config = std::make_shared<CorvaneConfig>();
  std::shared_ptr<HttpService> Service;
  int Port = 0;
};

}  // namespace Corvane::Testing
