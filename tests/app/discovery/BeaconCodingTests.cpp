/*
 * Checks the byte format of discovery packets and the comparison rules for the locations found
 * with them. A text travels as a two-byte big-endian count followed by its UTF-8 bytes; Encode
 * writes that form and Decode reads it back, refusing counts the packet cannot satisfy. HasPrefix
 * matches packets by their leading bytes, and the last test covers equality, hashing and endpoint
 * order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <app/discovery/Beacon.h>
#include <app/discovery/BeaconLocation.h>
#include <corvane/core/Exceptions.h>

namespace Lanfind {
namespace {

using Bytes = std::vector<uint8_t>;

// Turns the expected exception into its message so it can be compared. Any other exception passes
// through and fails the test.
std::string DecodeFailure(const Bytes& bytes) {
  try {
    Beacon::Decode(bytes);
  } catch (const Corvane::ArgumentException& error) {
    return error.what();
  }
  return "no failure";
}

TEST(BeaconCodingTest, EncodesACountedBigEndianText) {
  EXPECT_EQ(Beacon::Encode(""), (Bytes{0x00, 0x00}));
  Bytes probe = Beacon::Encode("orvixplayer");
  // Two count bytes plus eleven letters, hence 0x0B in the low byte.
  ASSERT_EQ(probe.size(), 13u);
  EXPECT_EQ(probe[0], 0x00);
  EXPECT_EQ(probe[1], 0x0B);
  EXPECT_EQ(std::string(probe.begin() + 2, probe.end()), "orvixplayer");
  // 300 is 0x012C, which needs both count bytes and so shows their order.
  EXPECT_EQ(Beacon::Encode(std::string(300, 'x'))[0], 0x01);
  EXPECT_EQ(Beacon::Encode(std::string(300, 'x'))[1], 0x2C);
}

TEST(BeaconCodingTest, EncodeRefusesTextsPastTheSignedCount) {
  EXPECT_EQ(Beacon::Encode(std::string(Beacon::kMaxCountedBytes, 'a')).size(), Beacon::kMaxCountedBytes + 2);
  EXPECT_THROW(Beacon::Encode(std::string(Beacon::kMaxCountedBytes + 1, 'a')),
               Corvane::ArgumentOutOfRangeException);
}

TEST(BeaconCodingTest, DecodeReadsTheCountAndIgnoresTheRest) {
  EXPECT_EQ(Beacon::Decode(Bytes{0x00, 0x00}), "");
  EXPECT_EQ(Beacon::Decode(Bytes{0x00, 0x02, 'h', 'i', 'x', 'y'}), "hi");
  EXPECT_EQ(Beacon::Decode(Beacon::Encode("客厅")), "客厅");
  // Ill-formed UTF-8 from the network is replaced, so later JSON or display cannot fail on it.
  EXPECT_EQ(Beacon::Decode(Bytes{0x00, 0x01, 0xFF}), "\xEF\xBF\xBD");
}

TEST(BeaconCodingTest, DecodeFailsOnShortAndNegativeCounts) {
  // In turn: no count, half a count, five bytes promised but two present, and two counts that are
  // negative when read as signed.
  for (const Bytes& bytes :
       {Bytes{}, Bytes{0x00}, Bytes{0x00, 0x05, 'a', 'b'}, Bytes{0x80, 0x00}, Bytes{0xFF, 0xFF, 'a'}}) {
    EXPECT_EQ(DecodeFailure(bytes), "Too few bytes in packet");
  }
}

TEST(BeaconCodingTest, HasPrefixComparesLeadingElements) {
  Bytes type = Beacon::Encode("orvixplayer");
  Bytes reply = type;
  reply.push_back(0x22);
  EXPECT_TRUE(Beacon::HasPrefix<uint8_t>(reply, type));
  EXPECT_TRUE(Beacon::HasPrefix<uint8_t>(type, type));
  // A packet one byte shorter than the prefix must not match, nor be read past its end.
  EXPECT_FALSE(Beacon::HasPrefix<uint8_t>(Bytes(type.begin(), type.end() - 1), type));
  EXPECT_FALSE(Beacon::HasPrefix<uint8_t>(Beacon::Encode("orvixplayes"), type));
}

TEST(BeaconLocationTest, EqualsByAddressAndOrdersEndpointsByTextThenHigherPort) {
  auto at = [](const char* address, int32_t port) { return Corvane::IPEndPoint::Create(address, port); };
  BeaconLocation a{at("10.0.0.2", 8890), "甲", {}};
  // Differs from a in name and time only, so it must be equal and hash alike.
  BeaconLocation b{at("10.0.0.2", 8890), "乙", std::chrono::steady_clock::now()};
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<BeaconLocation>{}(a), std::hash<BeaconLocation>{}(b));
  EXPECT_FALSE(a == (BeaconLocation{at("10.0.0.2", 8891), "甲", {}}));
  EXPECT_EQ(a.ToString(), "甲");

  const auto& order = IPEndPointComparer::Instance;
  EXPECT_TRUE(order(at("10.0.0.10", 1), at("10.0.0.2", 1)));  // text order, not numeric
  EXPECT_TRUE(order(at("10.0.0.2", 9000), at("10.0.0.2", 8000)));
  EXPECT_EQ(order.Compare(at("10.0.0.2", 1), at("10.0.0.2", 1)), 0);
}

}  // namespace
}  // namespace Lanfind
