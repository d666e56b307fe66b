/*
 * Checks the helper functions and small classes of the core library: text formatting and
 * conversion, bits, queues, dates, endpoints, id generation and console commands. Most tests
 * compare literal inputs with exact outputs, including the edge inputs that are refused and the
 * exception type or message that results. Conversions write into a Value, which is null after a
 * failure. The id test alone starts threads, and it joins them before it reads what they produced.
 */
#include <corvane/core/TypeBuilder.h>
#include <corvane/core/queues/IntelligentConcurrentQueue.h>
#include <corvane/core/queues/IntelligentDataQueue.h>
#include <corvane/core/utility/ConsoleAction.h>
#include <corvane/core/utility/CorvaneCoreUtility.h>
#include <corvane/core/utility/DateExtensions.h>
#include <corvane/core/utility/DescriptionAttribute.h>
#include <corvane/core/utility/SequenceIDGenerator.h>
#include <corvane/core/utility/StringExtension.h>
#include <corvane/core/utility/SystemExtensions.h>
#include <corvane/core/utility/SystemNetExtension.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace Corvane;
using namespace std::chrono_literals;

namespace {

// The negative member and the signed 16-bit base make the conversions below carry a sign.
enum class Mood : int16_t { Calm = 1, Angry = -2 };

// Only Calm gets a description, so that the attribute test can also meet a declared member without
// one.
void Describe(TypeBuilder<Mood>& type) {
  type.Name("Mood")
      .Enumerator("Calm", Mood::Calm, DescriptionAttribute("平静"))
      .Enumerator("Angry", Mood::Angry);
}

// The least a queue needs for Clear.
struct SizedItem : IQueueData {
  explicit SizedItem(int32_t size) : size(size) {}
  int32_t Size() const override { return size; }
  int32_t size;
};

std::vector<int32_t> Ints(const Value& value) {
  return value.As<std::vector<int32_t>>();
}

}  // namespace

// Filling is all or nothing: a malformed text or a missing argument returns the whole input
// unchanged.
TEST(StringExtension, FormatFillsPlaceholdersOrLeavesTheTextAsItWas) {
  struct Case {
    std::string Text;
    std::vector<FormatArg> Args;
    std::string Expected;
  };
  // "{0}{1}" with one argument stays whole instead of becoming "only{1}". Doubled braces become
  // single ones, and null or an empty optional becomes empty text. Inserted text is not scanned
  // again, so an argument "{1}{{" comes out as it went in. A uint8_t prints as a number, not as a
  // character.
  const std::vector<Case> cases{
      {"ID为{0}的客户端", {7}, "ID为7的客户端"},
      {"{1}-{0}", {"a", "b"}, "b-a"},
      {"{0}", {}, "{0}"},
      {"{0}{1}", {"only"}, "{0}{1}"},
      {"{{0}} {0}", {"x"}, "{0} x"},
      {"<{0}>", {nullptr}, "<>"},
      {"<{0}>", {std::optional<std::string>()}, "<>"},
      {"{0}", {"{1}{{"}, "{1}{{"},
      {"{0", {"x"}, "{0"},
      {"}", {"x"}, "}"},
      {"{0}|{1}|{2}|{3}", {true, 2.5, int64_t{-9}, uint8_t{200}}, "True|2.5|-9|200"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Format(c.Text, std::span<const FormatArg>(c.Args)), c.Expected) << c.Text;
  }
}

TEST(StringExtension, BlanksIncludeUnicodeSpaces) {
  EXPECT_TRUE(IsNullOrEmpty(""));
  EXPECT_TRUE(IsNullOrEmpty(std::optional<std::string>()));
  EXPECT_FALSE(IsNullOrEmpty(" "));
  EXPECT_TRUE(IsNullOrWhiteSpace(" \t\r\n"));
  // These blanks take two or three bytes in UTF-8, so a test of single bytes would miss them.
  EXPECT_TRUE(IsNullOrWhiteSpace("\u3000\u00A0\u2028"));
  EXPECT_FALSE(HasValue("\u3000 "));
  EXPECT_FALSE(HasValue(std::optional<std::string>()));
  EXPECT_TRUE(HasValue(std::optional<std::string>("a")));
  EXPECT_TRUE(HasValue("\u3000x"));
  EXPECT_EQ(Trim("\u3000 中文 \u00A0"), "中文");
  // A lead byte of a blank followed by something else is not a blank.
  EXPECT_EQ(Trim("\xE3\x81\x82"), "\xE3\x81\x82");
  // A text that ends after the lead byte must stay as it is, and the check for a blank must not
  // run past its end.
  EXPECT_EQ(Trim("\xE3"), "\xE3");
}

TEST(StringExtension, SplitsAtTheFirstOrLastSeparator) {
  using Parts = std::vector<std::string>;
  EXPECT_EQ(SplitFirst("a=b=c", '='), (Parts{"a", "b=c"}));
  EXPECT_EQ(SplitLast("a=b=c", '='), (Parts{"a=b", "c"}));
  // Both parts are trimmed, and the ideographic space after the colon counts as a blank.
  EXPECT_EQ(SplitFirst(" Host :\u3000example.com ", ':'), (Parts{"Host", "example.com"}));
  // An empty left part gives no parts at all, the same result as a missing separator.
  EXPECT_EQ(SplitFirst("=a", '='), Parts{});
  EXPECT_EQ(SplitFirst("abc", '='), Parts{});
  EXPECT_EQ(SplitLast("=abc", '='), Parts{});
  // The separator is a regular expression, so a run of digits such as "22" is a single cut. An
  // empty last part is kept, and an invalid pattern raises ArgumentException.
  EXPECT_EQ(Split("a1b22c", "[0-9]+"), (Parts{"a", "b", "c"}));
  EXPECT_EQ(Split("a,b,", ","), (Parts{"a", "b", ""}));
  EXPECT_THROW(Split("a", "("), ArgumentException);
}

TEST(StringExtension, CountsNonOverlappingHits) {
  // The search goes on behind each hit: "aaaa" holds "aa" at 0 and 2, while the overlapping one at
  // 1 is not counted.
  EXPECT_EQ(HitStringCount("aaaa", "aa"), 2);
  EXPECT_EQ(HitStringCount("fe80::1::2", "::"), 2);
  EXPECT_EQ(HitStringCount("abc", "x"), 0);
  // An empty search text counts as no hit, although it would match at every position.
  EXPECT_EQ(HitStringCount("abc", ""), 0);
}

TEST(StringExtension, ConvertsTextToDescribedTypes) {
  Value value;
  EXPECT_TRUE(ConvertSimpleType("42", TypeOf<int32_t>(), value));
  EXPECT_EQ(value.As<int32_t>(), 42);
  EXPECT_TRUE(ConvertSimpleType(" +7 ", TypeOf<int64_t>(), value));
  EXPECT_EQ(value.As<int64_t>(), 7);
  EXPECT_TRUE(ConvertSimpleType("255", TypeOf<uint8_t>(), value));
  EXPECT_EQ(value.As<uint8_t>(), 255);
  EXPECT_TRUE(ConvertSimpleType("TRUE", TypeOf<bool>(), value));
  EXPECT_TRUE(value.As<bool>());
  EXPECT_TRUE(ConvertSimpleType("中", TypeOf<char16_t>(), value));
  EXPECT_EQ(value.As<char16_t>(), u'中');
  // Member names match without regard to case, and the underlying number is accepted as well, as
  // the "1" for Calm shows.
  EXPECT_TRUE(ConvertSimpleType("angry", TypeOf<Mood>(), value));
  EXPECT_EQ(value.As<Mood>(), Mood::Angry);
  EXPECT_TRUE(ConvertSimpleType("1", TypeOf<Mood>(), value));
  EXPECT_EQ(value.As<Mood>(), Mood::Calm);
  EXPECT_TRUE(ConvertSimpleType("5", TypeOf<std::optional<int32_t>>(), value));
  EXPECT_EQ(value.As<std::optional<int32_t>>(), 5);
  EXPECT_TRUE(ConvertSimpleType("text", TypeOf<std::string>(), value));
  EXPECT_EQ(value.As<std::string>(), "text");
  // Empty text is a success with a null Value, so a caller must check for null before calling As.
  EXPECT_TRUE(ConvertSimpleType("", TypeOf<int32_t>(), value));
  EXPECT_TRUE(value.IsNull());

  // Each text fails for one reason: 256 is one above the largest uint8_t, 2147483648 one above the
  // largest int32_t, and -1 does not fit an unsigned type. The others have trailing characters, an
  // unknown word or name, too many characters, or a target type without a conversion from text.
  for (auto [text, type] : std::vector<std::pair<std::string, const TypeInfo*>>{
           {"256", &TypeOf<uint8_t>()},
           {"-1", &TypeOf<uint16_t>()},
           {"2147483648", &TypeOf<int32_t>()},
           {"1x", &TypeOf<int32_t>()},
           {"yes", &TypeOf<bool>()},
           {"ab", &TypeOf<char16_t>()},
           {"Sad", &TypeOf<Mood>()},
           {"1", &TypeOf<DateTime>()},
       }) {
    EXPECT_FALSE(ConvertSimpleType(text, *type, value)) << text;
    EXPECT_TRUE(value.IsNull());
  }
}

TEST(StringExtension, TryParseToTypeSplitsArrays) {
  Value value;
  // Without a separator argument, a space and a semicolon both split the text, and so does the
  // slash used further down.
  EXPECT_TRUE(TryParseToType("1 2;3", &TypeOf<std::vector<int32_t>>(), value));
  EXPECT_EQ(Ints(value), (std::vector<int32_t>{1, 2, 3}));
  // The empty element between the commas is kept as 0, so later elements hold their positions.
  EXPECT_TRUE(TryParseToType("4,,5", &TypeOf<std::vector<int32_t>>(), value, ","));
  EXPECT_EQ(Ints(value), (std::vector<int32_t>{4, 0, 5}));
  EXPECT_TRUE(TryParseToType("1/2", &TypeOf<std::vector<uint8_t>>(), value));
  EXPECT_EQ(value.As<std::vector<uint8_t>>(), (std::vector<uint8_t>{1, 2}));
  // One bad element fails the whole array. The Value held {1, 2} from the call before, so the null
  // check shows that a failure clears it.
  EXPECT_FALSE(TryParseToType("1 x", &TypeOf<std::vector<int32_t>>(), value));
  EXPECT_TRUE(value.IsNull());
  // With no target type, the text itself is the result.
  EXPECT_TRUE(TryParseToType("as is", nullptr, value));
  EXPECT_EQ(value.As<std::string>(), "as is");
  EXPECT_TRUE(TryParseToType("", &TypeOf<int32_t>(), value));
  EXPECT_TRUE(value.IsNull());
}

TEST(StringExtension, ParseToTypeNamesWhatFailed) {
  EXPECT_EQ(ParseToType("12", TypeOf<int32_t>()).As<int32_t>(), 12);
  EXPECT_TRUE(ParseToType("", TypeOf<int32_t>()).IsNull());
  try {
    ParseToType("x", TypeOf<int32_t>());
    FAIL();
  } catch (const InvalidOperationException& error) {
    // A failed parse keeps its cause as the inner exception. The message starts with a space and
    // uses the short type name.
    EXPECT_STREQ(error.what(), " 类型转换出错：x==>Int32");
    EXPECT_NE(error.Inner(), nullptr);
  }
  try {
    ParseToType("x", TypeOf<DateTime>());
    FAIL();
  } catch (const InvalidOperationException& error) {
    // DateTime has no conversion from text, which gives a message different from that of a failed
    // parse.
    EXPECT_STREQ(error.what(), "无法转换成类型：x==>DateTime");
  }
}

TEST(StringExtension, HexAndBase64) {
  // The separator is removed before the digits are read in pairs, and letter case does not matter.
  // An odd number of digits or a character outside the hex alphabet raises FormatException.
  EXPECT_EQ(ByHexStringToBytes("0A-FF", "-"), (std::vector<uint8_t>{0x0A, 0xFF}));
  EXPECT_EQ(ByHexStringToBytes("0a ff", " "), (std::vector<uint8_t>{0x0A, 0xFF}));
  EXPECT_THROW(ByHexStringToBytes("ABC"), FormatException);
  EXPECT_THROW(ByHexStringToBytes("0G"), FormatException);

  EXPECT_EQ(ByHexStringToInt32(""), 0);
  EXPECT_EQ(ByHexStringToInt32("ff"), 255);
  EXPECT_EQ(ByHexStringToInt32(" 1A\r\n"), 26);
  // Eight digits are taken as the bit pattern of a signed number, so 80000000 is the smallest
  // int32_t and FFFFFFFF is -1. A minus sign or a 0x prefix is refused.
  EXPECT_EQ(ByHexStringToInt32("80000000"), INT32_MIN);
  EXPECT_EQ(ByHexStringToInt32("FFFFFFFF"), -1);
  EXPECT_THROW(ByHexStringToInt32("0x1A"), FormatException);
  EXPECT_THROW(ByHexStringToInt32("-1"), FormatException);
  // Valid digits that need more than 32 bits are an overflow, not a format error.
  EXPECT_THROW(ByHexStringToInt32("100000000"), OverflowException);

  EXPECT_EQ(ByBase64ToBytes("aGk="), (std::vector<uint8_t>{'h', 'i'}));
  EXPECT_EQ(ByBase64ToBytes(""), std::vector<uint8_t>{});
  // Padding is required: three characters without the final "=" are refused, as is a character
  // outside the alphabet.
  EXPECT_THROW(ByBase64ToBytes("aGk"), FormatException);
  EXPECT_THROW(ByBase64ToBytes("a*k="), FormatException);

  EXPECT_EQ(ToUTF8Bytes("中"), (std::vector<uint8_t>{0xE4, 0xB8, 0xAD}));
}

TEST(StringExtension, Sha1MatchesTheWebSocketExample) {
  // The input joins a sample handshake key with the fixed GUID of the WebSocket protocol. The
  // digest is compared as 20 raw bytes.
  const auto digest = ToSha1("dGhlIHNhbXBsZSBub25jZQ==258EAFA5-E914-47DA-95CA-C5AB0DC85B11");
  const std::array<uint8_t, 20> expected{0xb3, 0x7a, 0x4f, 0x2c, 0xc0, 0x62, 0x4f, 0x16, 0x90, 0xf6,
                                         0x46, 0x06, 0xcf, 0x38, 0x59, 0x45, 0xb2, 0xbe, 0xc4, 0xea};
  EXPECT_EQ(digest, expected);
}

TEST(SystemExtensions, GetsAndSetsBits) {
  EXPECT_EQ(GetBit(0x80, 7), 1);
  EXPECT_EQ(GetBit(0x80, 6), 0);
  // Indexes outside 0 to 7 read as 0, and SetBit with such an index returns the byte unchanged.
  EXPECT_EQ(GetBit(0xFF, 8), 0);
  EXPECT_EQ(GetBit(0xFF, -1), 0);
  EXPECT_EQ(SetBit(0, 7, 1), 0x80);
  // A bit value of 2 clears the bit instead of setting it: 0xFF becomes 0xFE.
  EXPECT_EQ(SetBit(0xFF, 0, 2), 0xFE);
  EXPECT_EQ(SetBit(0x12, 9, 1), 0x12);
  EXPECT_EQ(SetBit(0x12, -1, 0), 0x12);
}

TEST(SystemExtensions, ReadsEnumerationMemberAttributes) {
  ASSERT_NE(GetAttribute<DescriptionAttribute>(Mood::Calm), nullptr);
  EXPECT_EQ(GetAttribute<DescriptionAttribute>(Mood::Calm)->Description, "平静");
  EXPECT_EQ(GetAttribute<DescriptionAttribute>(Mood::Angry), nullptr);
  // The cast gives a value that no member has; the lookup answers with null instead of throwing.
  EXPECT_EQ(GetAttribute<DescriptionAttribute>(static_cast<Mood>(9)), nullptr);
}

TEST(SystemExtensions, ClearsTheFrameworksQueues) {
  IntelligentConcurrentQueue<int> counted(10);
  for (int item : {1, 2, 3}) counted.Enqueue(item);
  std::vector<int> seen;
  // The callback receives each removed item in queue order.
  Clear(counted, [&](int item) { seen.push_back(item); });
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  counted.Enqueue(4);
  // An empty callback is allowed: the items are still removed, only without being reported.
  Clear(counted, std::function<void(int)>());
  EXPECT_EQ(counted.Count(), 0);
  counted.Enqueue(5);
  Clear(counted);
  EXPECT_EQ(counted.Count(), 0);

  IntelligentDataQueue<std::shared_ptr<SizedItem>> sized(100);
  sized.Enqueue(std::make_shared<SizedItem>(30));
  sized.Enqueue(std::make_shared<SizedItem>(40));
  int32_t total = 0;
  Clear(sized, [&](const std::shared_ptr<SizedItem>& item) { total += item->Size(); });
  // Both items reached the callback, 30 + 40 = 70, and the size the queue keeps for them has
  // dropped back to 0.
  EXPECT_EQ(total, 70);
  EXPECT_EQ(sized.ActualSize(), 0);
}

TEST(SystemExtensions, GmtStringIsUtcWithEnglishNames) {
  using namespace std::chrono;
  const auto time = sys_days{2030y / January / 1} + 10h;
  // Milliseconds are cut off, not rounded: 999 ms still prints as second 00.
  EXPECT_EQ(ToGMTString(time + 999ms), "Tue, 01 Jan 2030 10:00:00 GMT");
  // One second before the Unix epoch, where the count of seconds is negative, the date and weekday
  // must still be right.
  EXPECT_EQ(ToGMTString(sys_days{1969y / December / 31} + 23h + 59min + 59s),
            "Wed, 31 Dec 1969 23:59:59 GMT");
}

TEST(DateExtensions, ConvertsToMillisecondsRoundedHalfToEven) {
  // A tick is 100 ns, so 10,000 ticks make one millisecond and 5,000 are exactly half. Only exact
  // halves go to the even neighbour; a single tick more, as in 25,001, rounds up to 3.
  constexpr int64_t kEpoch = DateTime::kUnixEpochTicks;
  EXPECT_EQ(ConvertTime(DateTime{kEpoch + 15'000}), 2u);  // 1.5 ms
  EXPECT_EQ(ConvertTime(DateTime{kEpoch + 25'000}), 2u);  // 2.5 ms
  EXPECT_EQ(ConvertTime(DateTime{kEpoch + 25'001}), 3u);
  // The result is an unsigned 32-bit number, so one millisecond before the epoch wraps to
  // 0xFFFFFFFF.
  EXPECT_EQ(ConvertTime(DateTime{kEpoch - 10'000}), 0xFFFFFFFFu);
  // Only the low 32 bits of the milliseconds remain: 0x100000005 becomes 5. The Local kind does
  // not shift the time.
  EXPECT_EQ(ConvertTime(DateTime{kEpoch + 10'000 * 0x1'0000'0005LL, DateTimeKind::Local}), 5u);
  using namespace std::chrono;
  EXPECT_EQ(ConvertTime(system_clock::time_point(milliseconds(1234))), 1234u);
}

TEST(SystemNetExtension, SplitsEndpointTexts) {
  EXPECT_EQ(GetIP("192.168.1.5:8890"), "192.168.1.5");
  EXPECT_EQ(GetPort("192.168.1.5:8890"), 8890);
  // The address contains colons itself, so the cut must come at the one before the port. The
  // brackets stay part of the result.
  EXPECT_EQ(GetIP("[::1]:80"), "[::1]");
  EXPECT_EQ(GetPort("[::1]:80"), 80);
  // A port that is not a number is a format error, while a text without any port is an argument
  // error.
  EXPECT_THROW(GetPort("host:http"), FormatException);
  EXPECT_THROW(GetIP("host"), ArgumentException);
}

TEST(SequenceIDGenerator, RefusesWorkerIdsOutOfRange) {
  // The two values just outside the accepted range of 0 to 15; the last check of the test accepts
  // 15 itself.
  for (int64_t workerId : {int64_t{16}, int64_t{-1}}) {
    try {
      SequenceIDGenerator generator(workerId);
      FAIL();
    } catch (const CorvaneException& error) {
      EXPECT_STREQ(error.what(), "worker Id can't be greater than 15 or less than 0 ");
    }
  }
  EXPECT_EQ(SequenceIDGenerator(15).WorkerId(), 15);
}

// Every generator of the process shares one sequence, so generators with the same worker id on
// several threads never repeat an id, and one millisecond never holds more than 1024 of them. Each
// generator keeps its own worker id.
TEST(SequenceIDGenerator, IdsAreUniqueAcrossGeneratorsAndThreads) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 5000;
  // Threads 0 and 2 use worker id 4, threads 1 and 3 use 9. Two generators thus share each id, and
  // only the common sequence can keep their results apart.
  constexpr auto WorkerOf = [](int thread) -> int64_t { return thread % 2 == 0 ? 4 : 9; };
  // Sized before the threads start, and each thread appends only to its own inner vector, so no
  // lock is needed.
  std::vector<std::vector<int64_t>> ids(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // `t` is captured by value because the loop goes on changing it while the threads run.
    threads.emplace_back([&ids, WorkerOf, t] {
      SequenceIDGenerator generator(WorkerOf(t));
      for (int i = 0; i < kPerThread; ++i) ids[t].push_back(generator.NextID());
    });
  }
  for (auto& thread : threads) thread.join();

  std::set<int64_t> all;
  std::map<int64_t, int> perMillisecond;
  for (int t = 0; t < kThreads; ++t) {
    const auto& list = ids[t];
    for (int64_t id : list) {
      // insert reports false in `second` if the id is already in the set, which exposes a repeat
      // from any thread.
      EXPECT_TRUE(all.insert(id).second);
      // The shift brings the worker id to the lowest bits, and the mask 15 keeps its four bits.
      EXPECT_EQ((id >> SequenceIDGenerator::WorkerIdShift) & 15, WorkerOf(t));
      ++perMillisecond[id >> SequenceIDGenerator::TimestampLeftShift];
    }
    // Ids of one generator must also rise in the order in which they were issued.
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
  }
  // Counts ids of all threads and both worker ids together. The 20,000 ids therefore spread over
  // at least 20 milliseconds, since 19 × 1024 is only 19,456.
  for (auto [millisecond, count] : perMillisecond) EXPECT_LE(count, 1024);

  const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  // The largest id holds the latest timestamp. Adding Epoch turns it back into Unix milliseconds,
  // which may differ from the clock by up to one minute.
  const int64_t stamped =
      (*all.rbegin() >> SequenceIDGenerator::TimestampLeftShift) + SequenceIDGenerator::Epoch;
  EXPECT_NEAR(static_cast<double>(stamped), static_cast<double>(now), 60'000.0);
}

TEST(CorvaneCoreUtility, SharesDescriptionsAndOneEmptyArray) {
  EXPECT_EQ(&CorvaneCoreUtility::IntType(), &TypeOf<int32_t>());
  EXPECT_EQ(CorvaneCoreUtility::BytesType().Kind(), TypeKind::Bytes);
  EXPECT_TRUE(CorvaneCoreUtility::ZeroBytes().empty());
  // Compares addresses: every call must return a reference to the same empty array.
  EXPECT_EQ(&CorvaneCoreUtility::ZeroBytes(), &CorvaneCoreUtility::ZeroBytes());
}

TEST(ConsoleAction, RunsCommandsByAnyAlias) {
  std::ostringstream output;
  ConsoleAction console("help", output);
  // The constructor already writes a hint that names the help command.
  EXPECT_NE(output.str().find("“help”"), std::string::npos);
  int runs = 0;
  // The bar separates aliases of one command. They match without regard to case, so "start" and
  // "S" run the same action.
  console.Add("Start|s", "启动", [&] { ++runs; });
  EXPECT_TRUE(console.Run("start"));
  EXPECT_TRUE(console.Run("S"));
  EXPECT_FALSE(console.Run("stop"));
  EXPECT_EQ(runs, 2);
  EXPECT_TRUE(console.RunAsync("START").Get());
  EXPECT_EQ(runs, 3);

  // The alias S is taken by the first command, which refuses the whole order, including the unused
  // name "go".
  EXPECT_THROW(console.Add("go|S", "重复", [] {}), ArgumentException);
  EXPECT_FALSE(console.Run("go"));  // nothing of a refused order is added
  EXPECT_THROW(console.Add("x", "无动作", nullptr), ArgumentNullException);

  // The twin adds at once and refuses at the call.
  console.AddAsync("go", "出发", [&] { runs += 10; }).Get();
  EXPECT_TRUE(console.Run("GO"));
  // The three earlier runs plus the 10 added by this action.
  EXPECT_EQ(runs, 13);
  EXPECT_THROW(console.AddAsync("again|start", "重复", [] {}), ArgumentException);
  EXPECT_THROW(console.AddAsync("y", "无动作", nullptr), ArgumentNullException);
  EXPECT_FALSE(console.Run("again"));
}

TEST(ConsoleAction, PassesActionFailuresToTheHandler) {
  std::ostringstream output;
  ConsoleAction console("help", output);
  console.Add("fail", "失败", [] { throw std::runtime_error("boom"); });
  EXPECT_TRUE(console.Run("fail"));  // dropped without a handler
  std::string seen;
  console.SetOnException([&](std::exception_ptr error) { seen = ExceptionMessage(error); });
  // The result tells whether a command was found, not whether its action succeeded, so it is true
  // despite the exception.
  EXPECT_TRUE(console.Run("fail"));
  EXPECT_EQ(seen, "boom");
}

TEST(ConsoleAction, ShowAllAlignsEachCommandOnce) {
  std::ostringstream output;
  ConsoleAction console("help", output);
  console.Add("Start|s", "启动", [] {});
  // Drops the hint written by the constructor, so that only the listing is compared.
  output.str("");
  console.ShowAll();
  // Dashes fill each name to 17 characters: "[help]" has 6 and gets 11, "[Start|s]" has 9 and gets
  // 8. A command with two aliases still takes one line.
  EXPECT_EQ(output.str(), "[help]-----------帮助信息\n[Start|s]--------启动\n");
}
