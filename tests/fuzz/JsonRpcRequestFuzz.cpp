// Reads the input as what a JSON-RPC peer sends on TCP: cut into objects (in one piece and byte
// by byte, which must agree), each read as a request, bound to the parameters of typical methods
// and answered. Every failure must be a framework exception; no cut object may pass the limit.

#include <corvane/core/Exceptions.h>
#include <corvane/core/TypeBuilder.h>
#include <corvane/rpc/registry/ServerMethods.h>
#include <corvane/rpc/servers/RpcServer.h>
#include <corvane/webrpc/jsonrpc/JsonObjectCutter.h>
#include <corvane/webrpc/jsonrpc/JsonRpcAttribute.h>
#include <corvane/webrpc/jsonrpc/JsonRpcCallContext.h>
#include <corvane/webrpc/jsonrpc/JsonRpcMessages.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace Corvane;

constexpr size_t kLimit = 4096;

struct Shape {
  int32_t Id = 0;
  std::optional<std::string> Name;
  std::vector<double> Sizes;
  std::map<std::string, int64_t> Counts;
  std::vector<Shape> Parts;
  static void Describe(TypeBuilder<Shape>& type) {
    type.Name("Shape");
    type.Field("Id", &Shape::Id);
    type.Field("Name", &Shape::Name);
    type.Field("Sizes", &Shape::Sizes);
    type.Field("Counts", &Shape::Counts);
    type.Field("Parts", &Shape::Parts);
  }
};

struct Target : RpcServer {
  int32_t Add(int32_t a, int32_t b) { return a + b; }
  Shape Draw(Shape shape, std::string /*label*/, bool /*filled*/) { return shape; }
  int32_t Context(std::shared_ptr<IJsonRpcCallContext>, uint8_t small) { return small; }
  static void Describe(TypeBuilder<Target>& type) {
    type.Name("Target");
    type.Method("Add", &Target::Add, {"a", "b"}).With(JsonRpcAttribute{}).Default(1, int32_t{4});
    type.Method("Draw", &Target::Draw, {"shape", "label", "filled"}).With(JsonRpcAttribute{});
    JsonRpcAttribute withContext;
    withContext.MethodFlags = MethodFlags::IncludeCallContext;
    type.Method("Context", &Target::Context, {"context", "small"}).With(withContext);
  }
};

void Answer(const std::string& text) {
  std::optional<JsonRpcContext> request = JsonRpcCodec::ReadRequest(text);
  if (!request) return;
  static const auto methods = GetMethodInstances<Target>();
  auto context = std::make_shared<JsonRpcCallContext>(nullptr, JRPT::Tcp, text);
  for (const auto& method : methods) {
    InvokeResult result;
    try {
      std::vector<Value> arguments = JsonRpcCodec::BindParameters(*request, *method, context);
      result.Status = InvokeStatus::Success;
      result.Result = arguments.back();
    } catch (const CorvaneException& e) {
      result.Status = InvokeStatus::Exception;
      result.Message = e.what();
    }
    (void)JsonRpcCodec::WriteReply(result, *request);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> input(data, size);
  JsonObjectCutter whole(kLimit);
  JsonObjectCutter bytewise(kLimit);
  std::vector<std::string> texts = JsonObjectCutter::Cut(&whole, input).Items;
  std::vector<std::string> pieces;
  for (size_t at = 0; at < size; ++at) {
    for (auto& text : JsonObjectCutter::Cut(&bytewise, input.subspan(at, 1)).Items)
      pieces.push_back(std::move(text));
  }
  for (const auto& text : texts) {
    if (text.size() > kLimit && text.front() == '{') std::abort();
    Answer(text);
  }
  // What is no object goes on as it came (a lone blank too), so only the objects before the
  // first such text must be cut alike, byte by byte.
  std::vector<std::string> objects;
  for (const auto& piece : pieces)
    if (piece.front() == '{') objects.push_back(piece);
  for (size_t i = 0; i < texts.size() && texts[i].front() == '{'; ++i)
    if (i >= objects.size() || objects[i] != texts[i]) std::abort();
  (void)JsonRpcCodec::ReadResponse(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
