// Writes a small seed corpus for each fuzz target: corvane-fuzz-seeds DIR makes DIR/byteblock,
// DIR/fastbinary, DIR/gzip, DIR/systembinary, DIR/rpcrecords, DIR/rpcactor and DIR/framing.

#include <corvane/buffers/ByteBlock.h>
#include <corvane/buffers/checksums/GZip.h>
#include <corvane/buffers/packages/RouterPackage.h>
#include <corvane/buffers/serialization/FastBinaryFormatter.h>
#include <corvane/buffers/serialization/SystemBinaryFormatter.h>
#include <corvane/rpc/CorvaneRpcUtility.h>
#include <corvane/rpc/channels/ChannelPackage.h>
#include <corvane/rpc/channels/WaitCreateChannelPackage.h>
#include <corvane/rpc/invoke/CanceledPackage.h>
#include <corvane/rpc/invoke/CorvaneRpcPackage.h>
#include <corvane/rpc/invoke/DefaultSerializationSelector.h>
#include <corvane/rpc/messages/MessageBody.h>
#include <corvane/rpc/messages/PayloadReader.h>
#include <corvane/rpc/messages/WaitPingPackage.h>
#include <corvane/rpc/messages/WaitSetID.h>
#include <corvane/rpc/messages/WaitVerify.h>
#include <corvane/rpc/transfer/WaitFileInfoPackage.h>
#include <corvane/rpc/transfer/WaitSmallFilePackage.h>
#include <corvane/rpc/transfer/WaitStream.h>
#include <corvane/rpc/transfer/WaitTransferPackage.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BlockOps.h"
#include "FuzzTypes.h"

#include "../support/AdapterFramings.h"

namespace {

using namespace Corvane;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Makes the folder on demand, so the seed functions never create one. The stream opens in binary
// mode, which keeps a 0x0A byte from being translated on platforms that do so, and truncates what
// was there. A second seed of the same name in one folder would replace the first, so names must
// be unique within a folder.
void Save(const fs::path& folder, const std::string& name, const Bytes& bytes) {
  fs::create_directories(folder);
  std::ofstream(folder / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Gives the bare serialized bytes with nothing in front, because the FastBinary target
// deserializes its input from offset 0.
template <class T>
Bytes Frame(const T& value) {
  ByteBlock block(256);
  FastBinaryFormatter::Serialize(block, value);
  return block.ToArray();
}

// Writes the op byte and hands the block back so that the operand can be chained on. Every value
// passed is below Count, so the modulo in the target's RunOp gives back the same op.
ByteBlock& Op(ByteBlock& block, Fuzz::BlockOp op) {
  return block.Write(static_cast<uint8_t>(op));
}

// Each operand must be exactly what RunOp reads for its op. One byte too many or too few would
// make the target take operand bytes for the next op from there on.
void ByteBlockSeeds(const fs::path& folder) {
  ByteBlock block(256);
  Op(block, Fuzz::BlockOp::String).Write(std::string("你好, block"));
  Op(block, Fuzz::BlockOp::String).Write(std::optional<std::string>());
  Op(block, Fuzz::BlockOp::BytesPackage).WriteBytesPackage(Bytes{1, 2, 3});
  // RunOp only asks for the position and length here, then seeks past the two bytes itself to
  // reach the next op.
  Op(block, Fuzz::BlockOp::BytesPackageInfo).WriteBytesPackage(Bytes{4, 5});
  Op(block, Fuzz::BlockOp::IsNull).WriteNotNull();
  Op(block, Fuzz::BlockOp::Int32).Write(int32_t{-7});
  Op(block, Fuzz::BlockOp::Double).Write(2.5);
  Op(block, Fuzz::BlockOp::DateTime).Write(DateTime{637000000000000000, DateTimeKind::Local});
  // The leading 3 is the count byte that RunOp reads to size its target; the three bytes after it
  // fill that target.
  Op(block, Fuzz::BlockOp::ReadSpan).Write(uint8_t{3}).Write(Bytes{7, 8, 9});
  // RunOp casts the operand to int8_t, so 0xFE is -2 and the cursor goes back over bytes already
  // read. Such a seek can loop, which is why RunOps bounds its steps as well as its bytes.
  Op(block, Fuzz::BlockOp::SeekBy).Write(uint8_t{0xFE});
  // Offset 0 and length 4, in the order RunOp reads them as two int16 values; it then expects
  // ToArray to return 4 bytes.
  Op(block, Fuzz::BlockOp::CopyOut).Write(int16_t{0}).Write(int16_t{4});
  Save(folder, "mixed", block.ToArray());

  Bytes everyOp;
  // Every op gets the same 12 operand bytes: as little-endian int32 values 4 and 1, then the text
  // "abcd". Ops that read fewer than 12 leave the rest to be taken as further ops, so the run does
  // not stay in step with the 13-byte groups.
  for (uint8_t op = 0; op < static_cast<uint8_t>(Fuzz::BlockOp::Count); ++op) {
    everyOp.insert(everyOp.end(), {op, 4, 0, 0, 0, 1, 0, 0, 0, 0x61, 0x62, 0x63, 0x64});
  }
  Save(folder, "every-op", everyOp);

  // RunOp reads records only from a ByteBlock. With the value blocks these ops do nothing, and the
  // bytes of the record are then read as ops of their own.
  ByteBlock records(256);
  WaitRouterPackage wait;
  wait.SetRoute(true);
  wait.SetSourceId("source");
  wait.SetMessage("消息");
  wait.SetSign(-5);
  wait.SetStatus(1);
  Op(records, Fuzz::BlockOp::WaitRouterPackage);
  wait.Package(records);
  Metadata metadata;
  // Two keys that differ only in case, and a third that has no value.
  metadata.Add("Key", "one").Add("key", "two").Add("other", std::nullopt);
  Op(records, Fuzz::BlockOp::Metadata);
  metadata.Package(records);
  // Laid out by hand instead of through Package: an int64, one byte and a string. A change to the
  // wire order of WaitPackage has to be repeated here.
  Op(records, Fuzz::BlockOp::WaitPackage).Write(int64_t{7}).Write(uint8_t{2}).Write(std::string("done"));
  Save(folder, "records", records.ToArray());
}

// The target reads each input as all seven of its types in turn, so every seed here also serves as
// a mismatched frame for the other six.
void FastBinarySeeds(const fs::path& folder) {
  Fuzz::Record record;
  record.Tilt = -2;
  record.Letter = u'中';
  record.Title = "title";
  record.Blob = {1, 2, 3};
  record.When = DateTime{637000000000000000, DateTimeKind::Utc};
  record.Release = Version{1, 2, 3, 4};
  // One leaf with every member set beside one left at its defaults.
  record.Leaves = {Fuzz::Leaf{1, "one", true, 1.5, Fuzz::Mood::Busy}, Fuzz::Leaf{}};
  record.Groups = {{"", {1}}, {"g", {2, 3}}};
  record.ById = {{5, Fuzz::Leaf{5, "five"}}};
  record.Stamp = 99;
  // Points at a default leaf, so the pointer is present although its content is all defaults.
  record.Extra = std::make_shared<Fuzz::Leaf>();
  record.Any = Value(std::string("any"));
  record.Meta.Add("token", "abc").Add("", std::nullopt);
  record.hidden = 3;
  Save(folder, "record", Frame(record));

  Fuzz::Node node{"root"};
  node.Children = {Fuzz::Node{"a"}, Fuzz::Node{"b"}};
  node.Children[0].Children = {Fuzz::Node{"aa"}};
  node.Next = std::make_shared<Fuzz::Node>(Fuzz::Node{"next"});
  // The null under key 2 gives an entry that exists but has no node.
  node.Linked = {{1, std::make_shared<Fuzz::Node>(Fuzz::Node{"linked"})}, {2, nullptr}};
  Save(folder, "node", Frame(node));

  Save(folder, "int-list", Frame(Fuzz::IntList{1, -2, 3}));
  Save(folder, "text-list", Frame(Fuzz::TextList{"x", std::nullopt, "yz"}));
  Save(folder, "text-map", Frame(Fuzz::TextMap{{"", 0}, {"k", 1}}));
  Save(folder, "number-map", Frame(Fuzz::NumberMap{{1, "one"}, {2, ""}}));
  // Two outer items: the first holds {1, 2} and an empty list, the second is itself empty, so
  // emptiness occurs at two depths.
  Save(folder, "nested-list", Frame(Fuzz::NestedList{{{1, 2}, {}}, {}}));
}

void GZipSeeds(const fs::path& folder) {
  Bytes text(2000);
  // The literal has 20 characters before its terminating zero, so i % 20 never picks the zero;
  // 2000 bytes make 100 whole repeats, which compress well.
  for (size_t i = 0; i < text.size(); ++i) text[i] = "the quick brown fox "[i % 20];
  Save(folder, "text", GZip::Compress(text));
  Save(folder, "empty", GZip::Compress(Bytes{}));
  // The gzip format lets members follow one another in a stream, so this is two complete members
  // back to back, holding "a" and "bc".
  Bytes two = GZip::Compress(Bytes{'a'});
  Bytes second = GZip::Compress(Bytes{'b', 'c'});
  two.insert(two.end(), second.begin(), second.end());
  Save(folder, "two-members", two);
}

// A message body: the protocol number, then `record` as the engine writes it.
template <class TRecord>
Bytes Message(int16_t protocol, const TRecord& record) {
  return MessageBody(protocol, RecordBytes(record)).ToArray();
}

// One message of each record the engine reads, by name.
std::vector<std::pair<std::string, Bytes>> RpcMessages() {
  using U = CorvaneRpcUtility;
  // The names become file names and must differ. The order counts too, since RpcActorSeeds joins
  // the messages into one run in this order.
  std::vector<std::pair<std::string, Bytes>> messages;
  WaitVerify verify;
  verify.Token = "corv";
  // The metadata is absent until emplace creates it, so it has to come before Add.
  verify.Metadata.emplace().Add("app", "castwell");
  verify.ID = "a";
  verify.SetSign(1);
  messages.emplace_back("handshake", Message(U::P_0_Handshake_Request, verify));

  WaitSetID setId;
  setId.OldID = "a";
  setId.NewID = "b";
  setId.SetStatus(2);
  setId.SetMessage("ID重复");
  messages.emplace_back("reset-id", Message(U::P_1001_ResetID_Response, setId));

  WaitPingPackage ping;
  ping.SetRoute(true);
  ping.SetSourceId("a");
  ping.SetTargetId("b");
  messages.emplace_back("ping", Message(U::P_2_Ping_Request, ping));

  CanceledPackage cancel;
  cancel.SetSourceId("a");
  cancel.SetSign(3);
  messages.emplace_back("cancel", Message(U::P_204_CancelInvoke, cancel));

  const DefaultSerializationSelector selector;
  // The type set on the package must be the one the selector serialized with, as the two go out
  // together in one record.
  for (auto type : {SerializationType::FastBinary, SerializationType::Json}) {
    CorvaneRpcPackage request;
    request.SetSourceId("1");
    request.SetMethodName("calculator.add");
    request.SetSign(4);
    request.SetSerializationType(type);
    request.SetFeedback(FeedbackType::WaitInvoke);
    const Value arguments[] = {Value(int32_t{2}), Value(), Value(std::string("three"))};
    request.SetParametersBytes(selector.SerializeParameters(type, arguments));
    // A request that also carries return parameter bytes, so one record has both byte fields
    // filled.
    request.SetReturnParameterBytes(selector.SerializeParameter(type, Value(Fuzz::TextMap{{"k", 1}})));
    messages.emplace_back(type == SerializationType::Json ? "invoke-json" : "invoke",
                          Message(U::P_200_Invoke_Request, request));
  }
  CorvaneRpcPackage add;
  add.SetMethodName("calculator.add");
  add.SetSign(5);
  add.SetFeedback(FeedbackType::WaitSend);
  const Value operands[] = {Value(int32_t{2}), Value(int32_t{3})};
  add.SetParametersBytes(selector.SerializeParameters(SerializationType::FastBinary, operands));
  messages.emplace_back("invoke-add", Message(U::P_200_Invoke_Request, add));

  WaitPingPackage direct;
  // No route, source or target is set, unlike the ping above.
  direct.SetSign(6);
  messages.emplace_back("ping-direct", Message(U::P_2_Ping_Request, direct));

  // Records the actor target's service end relays to its other connection.
  WaitPingPackage relayed;
  relayed.SetRoute(true);
  relayed.SetSourceId("conn-1");
  relayed.SetTargetId("conn-2");
  relayed.SetSign(7);
  messages.emplace_back("ping-relayed", Message(U::P_2_Ping_Request, relayed));
  // Reuses the invoke-add record with a route added. The earlier message already holds its own
  // bytes, so these changes do not reach it.
  add.SetRoute(true);
  add.SetSourceId("conn-1");
  add.SetTargetId("conn-2");
  messages.emplace_back("invoke-relayed", Message(U::P_200_Invoke_Request, add));
  // Only the status and the protocol number change; the reply still carries the method name and
  // operands of the request.
  add.SetStatus(1);
  messages.emplace_back("reply-relayed", Message(U::P_1200_Invoke_Response, add));
  // A channel opened by the peer, then data, a pause and the end for it.
  WaitCreateChannelPackage create;
  create.SetSign(7);
  // The packages below repeat id 9, so they refer to the channel this message creates.
  create.SetChannelID(9);
  messages.emplace_back("create-channel", Message(U::P_100_CreateChannel_Request, create));
  ChannelPackage chunk;
  chunk.SetChannelId(9);
  chunk.SetData(Bytes{1, 2, 3});
  messages.emplace_back("channel-data", Message(U::P_101_ChannelPackage, chunk));
  // The pause comes first, so that in a joined run it arrives before the channel is completed.
  for (auto type : {ChannelDataType::QueuePause, ChannelDataType::CompleteOrder}) {
    ChannelPackage order;
    order.SetChannelId(9);
    order.SetRunNow(true);
    order.SetDataType(type);
    order.SetMessage("done");
    messages.emplace_back(type == ChannelDataType::QueuePause ? "channel-pause" : "channel-complete",
                          Message(U::P_101_ChannelPackage, order));
  }

  WaitSmallFilePackage smallPush;
  smallPush.SetSign(8);
  smallPush.SetPath("in/note.txt");
  smallPush.SetMetadata(Metadata().Add("k", "v"));
  RemoteFileInfo file;
  file.LastWriteTime = {638400000000001234, DateTimeKind::Utc};
  file.FullName = "/srv/note.txt";
  file.Name = "note.txt";
  // Matches the two data bytes set on the small push below.
  file.Length = 2;
  smallPush.SetFileInfo(file);
  smallPush.SetData(Bytes{'h', 'i'});
  messages.emplace_back("small-push", Message(U::P_518_PushSmallFile_Request, smallPush));
  WaitSmallFilePackage smallPull;
  smallPull.SetSign(9);
  smallPull.SetPath("../note.txt");
  messages.emplace_back("small-pull", Message(U::P_517_PullSmallFile_Request, smallPull));
  WaitFileInfoPackage push;
  push.SetSign(10);
  push.SetSavePath("clip.mp4");
  CorvaneRpcFileInfo resumed;
  // Assigns only the base part of the object, leaving the members that CorvaneRpcFileInfo adds,
  // such as Position, to be set separately.
  static_cast<RemoteFileInfo&>(resumed) = file;
  // One byte of the two is already there, which goes with the BreakpointResume flag below.
  resumed.Position = 1;
  push.SetFileInfo(resumed);
  push.SetFlags(TransferFlags::BreakpointResume);
  messages.emplace_back("file-push", Message(U::P_502_PushFile_Request, push));
  WaitTransferPackage begin;
  begin.SetSign(11);
  begin.SetChannelID(3);
  begin.SetPath("/srv/clip.mp4");
  begin.SetEventHashCode(12345);
  messages.emplace_back("file-begin", Message(U::P_501_BeginPullFile_Request, begin));
  WaitStream stream;
  stream.Size = 1048576;
  stream.StreamType = "Corvane.Stream";
  stream.Metadata.emplace().Add("name", "clip");
  stream.SetSign(13);
  messages.emplace_back("stream", Message(U::P_400_SendStreamToSocketClient_Request, stream));
  return messages;
}

// Each message is a file by itself with no length in front, unlike the actor seeds.
void RpcRecordSeeds(const fs::path& folder) {
  for (const auto& [name, bytes] : RpcMessages()) Save(folder, name, bytes);
}

// A run for the actor target: which end, then each message after its 2-byte length.
void RpcActorSeeds(const fs::path& folder) {
  const auto messages = RpcMessages();
  for (uint8_t end = 0; end < 3; ++end) {
    // Braces make a vector with the single byte `end`; parentheses would make `end` zero bytes
    // instead.
    Bytes all{end};
    for (const auto& [name, bytes] : messages) {
      Bytes one{end};
      for (Bytes* run : {&all, &one}) {
        // Low byte first: a message of 300 bytes gets 0x2C, 0x01. Two bytes hold lengths up to
        // 65535, so every message must stay within that.
        run->push_back(static_cast<uint8_t>(bytes.size()));
        run->push_back(static_cast<uint8_t>(bytes.size() >> 8));
        run->insert(run->end(), bytes.begin(), bytes.end());
      }
      Save(folder, name + "-" + std::to_string(end), one);
    }
    // Holds all messages for this end, so later ones can build on earlier ones, as channel data
    // does on the channel's creation.
    Save(folder, "all-" + std::to_string(end), all);
  }
}

// The seeds differ in their root: a class, a list of classes, a list of texts with a null, a list
// of numbers and a Value.
void SystemBinarySeeds(const fs::path& folder) {
  Fuzz::Member member;
  member.Name = "名字";
  member.Age = -3;
  member.Feeling = Fuzz::Mood::Busy;
  member.Stamp = 9;
  member.Blob = {1, 2};
  member.Notes = {"a", std::nullopt};
  member.Grid = {{1.5}, {}};
  member.Initials = {u'a', u'中'};
  member.When = DateTime{637000000000000000, DateTimeKind::Utc};
  member.Span = TimeSpan(-5);
  member.Any = Value(int32_t{4});
  member.Children = {Fuzz::Member{}, Fuzz::Member{}};
  member.Next = std::make_shared<Fuzz::Member>();
  Save(folder, "member", SystemBinaryFormatter::Serialize(member));
  Save(folder, "members", SystemBinaryFormatter::Serialize(std::vector<Fuzz::Member>{member, {}}));
  Save(folder, "texts",
       SystemBinaryFormatter::Serialize(std::vector<std::optional<std::string>>{"x", std::nullopt}));
  Save(folder, "ints", SystemBinaryFormatter::Serialize(std::vector<int32_t>{1, -1}));
  Save(folder, "boxed", SystemBinaryFormatter::Serialize(Value(2.5)));
}

// Writes two seeds per framing. "listed" has messages after their length bytes, the form the
// target's second half parses; "framed" has encoded frames, which its first half feeds straight to
// the adapter.
void FramingSeeds(const fs::path& folder) {
  const std::vector<Bytes> messages = {Bytes{'h', 'i'}, Bytes{}, Bytes(20, 'x'), Bytes{'\r', '<', '<'}};
  const auto framings = Testing::CuttingFramings();
  for (size_t index = 0; index < framings.size(); ++index) {
    // The target adds one, so the stream is cut into pieces of 7 bytes and the 20-byte message
    // always spans at least three.
    constexpr uint8_t kPiece = 6;
    Bytes listed = {static_cast<uint8_t>(index), kPiece};
    // Copied while `listed` holds only the two selector bytes, so both seeds start with the same
    // header.
    Bytes framed = listed;
    for (const auto& message : messages) {
      // The length is a single byte, so no message may be longer than 255 bytes.
      listed.push_back(static_cast<uint8_t>(message.size()));
      listed.insert(listed.end(), message.begin(), message.end());
      // Only the framed seed leaves the message out. The listed one keeps it, because the target
      // makes the same Valid check itself.
      if (!framings[index].Valid(message)) continue;
      const Bytes frame = framings[index].Encode(message);
      framed.insert(framed.end(), frame.begin(), frame.end());
    }
    Save(folder, "listed-" + std::to_string(index), listed);
    Save(folder, "framed-" + std::to_string(index), framed);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  fs::path root = argv[1];
  // Each target reads its input in its own form, so each gets a folder of its own.
  ByteBlockSeeds(root / "byteblock");
  FastBinarySeeds(root / "fastbinary");
  GZipSeeds(root / "gzip");
  SystemBinarySeeds(root / "systembinary");
  RpcRecordSeeds(root / "rpcrecords");
  RpcActorSeeds(root / "rpcactor");
  FramingSeeds(root / "framing");
  return 0;
}
