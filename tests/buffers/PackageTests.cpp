/*
 * Pins the exact bytes that packages and metadata are written as, then reads such bytes back. The
 * literal arrays catch a change of field order, width or null marking even when writer and reader
 * still agree with each other. Reads run over a ByteBlock that wraps ready bytes or was rewound
 * after writing.
 */
#include <corvane/buffers/packages/Metadata.h>
#include <corvane/buffers/packages/RouterPackage.h>
#include <corvane/buffers/serialization/FastBinaryFormatter.h>

#include <gtest/gtest.h>

using namespace Corvane;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Packed(const IPackage& package) {
  return PackageAsBytes(package);
}

}  // namespace

TEST(Packages, RouterHeaderAndMessageBodiesHaveTheWireLayout) {
  RouterPackage router;
  router.SetSourceId("a");
  // The route flag takes one byte; an id is a four-byte little-endian length and its text. An
  // unset id is length -1, four 0xFF bytes.
  EXPECT_EQ(Packed(router), (Bytes{0, 1, 0, 0, 0, 0x61, 0xFF, 0xFF, 0xFF, 0xFF}));

  MsgRouterPackage message;
  message.SetRoute(true);
  message.SetMessage("x");
  EXPECT_EQ(Packed(message), (Bytes{1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0x78}));

  // The flag byte is 5 rather than 1 and must still read as true.
  Bytes route5{5, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0x62};
  ByteBlock block{std::span<uint8_t>(route5)};
  RouterPackage read;
  read.Unpackage(block);
  EXPECT_TRUE(read.Route());
  EXPECT_EQ(read.TargetId(), "b");
  // The swap carries the null along: source null and target "b" become source "b" and target null.
  read.SwitchId();
  EXPECT_EQ(read.SourceId(), "b");
  EXPECT_EQ(read.TargetId(), std::nullopt);
  read.SwitchId();
  EXPECT_EQ(read.TargetId(), "b");
}

TEST(Packages, WaitRecordsPutSignAndStatusInTheirOwnOrders) {
  WaitRouterPackage defaults;
  Bytes expected{0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                 0xFF, 0xFF, 0,    0,    0,    0,    0,    0,    0,    0,    0};
  EXPECT_EQ(Packed(defaults), expected);

  WaitPackage wait;
  wait.SetSign(1);
  wait.SetStatus(1);
  EXPECT_EQ(Packed(wait), (Bytes{1, 0, 0, 0, 0, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF}));

  // The routed record puts the message before sign and status; WaitPackage ends with it. The 9
  // skipped bytes are the flag and two null ids, 1 + 4 + 4.
  WaitRouterPackage routed;
  routed.SetSign(1);
  routed.SetStatus(1);
  Bytes body = Packed(routed);
  EXPECT_EQ(Bytes(body.begin() + 9, body.end()), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0, 1}));

  ByteBlock block{std::span<uint8_t>(body)};
  WaitRouterPackage back;
  back.Unpackage(block);
  EXPECT_EQ(back.Sign(), 1);
  EXPECT_EQ(back.Status(), 1);
  EXPECT_EQ(back.Message(), std::nullopt);
}

TEST(Packages, FramingMarksAbsentRecords) {
  ByteBlock block(64);
  block.WritePackage(static_cast<const RouterPackage*>(nullptr));
  MsgRouterPackage message;
  message.SetMessage("hi");
  block.WritePackage(message);
  // A 2 marks neither a null nor a present package, so the third read has to throw.
  block.Write(uint8_t{2});
  block.SeekToStart();
  EXPECT_EQ(block.ReadPackage<MsgRouterPackage>(), nullptr);
  EXPECT_EQ(block.ReadPackage<MsgRouterPackage>()->Message(), "hi");
  EXPECT_THROW(block.ReadPackage<MsgRouterPackage>(), FormatException);
}

TEST(Packages, MetadataJoinsValuesOfOneKeyWhateverTheirCase) {
  Metadata metadata;
  metadata.Add("k", "a").Add("K", "b");
  EXPECT_EQ(Packed(metadata), (Bytes{1, 0, 0, 0, 1, 0, 0, 0, 0x6B, 3, 0, 0, 0, 0x61, 0x2C, 0x62}));
  EXPECT_EQ(Packed(Metadata()), (Bytes{0, 0, 0, 0}));

  Bytes wire = Packed(metadata);
  ByteBlock block{std::span<uint8_t>(wire)};
  Metadata back;
  // Unpackaging adds to what is already there: "z" joined with the incoming "a,b" gives "z,a,b".
  back.Add("k", "z");
  back.Unpackage(block);
  EXPECT_EQ(back.Count(), 1);
  EXPECT_EQ(back.Get("K"), "z,a,b");

  // A count of -1 reads as no entries and uses up just its own four bytes.
  Bytes negative{0xFF, 0xFF, 0xFF, 0xFF};
  ByteBlock empty{std::span<uint8_t>(negative)};
  Metadata none;
  none.Unpackage(empty);
  EXPECT_EQ(none.Count(), 0);
  EXPECT_EQ(empty.Position(), 4);
}

TEST(Packages, MetadataTravelsInFastBinaryWithoutACount) {
  Metadata metadata;
  metadata.Add("k", "v");
  ByteBlock block(64);
  FastBinaryFormatter::Serialize(block, metadata);
  // The body length is 10: 4 + 1 for the key and 4 + 1 for the value.
  EXPECT_EQ(block.ToArray(), (Bytes{1, 0x0A, 0, 0, 0, 1, 0, 0, 0, 0x6B, 1, 0, 0, 0, 0x76}));
  Metadata back = FastBinaryFormatter::Deserialize<Metadata>(block.Span());
  EXPECT_EQ(back.Get("k"), "v");
}
