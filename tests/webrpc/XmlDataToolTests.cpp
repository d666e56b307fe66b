/*
 * Checks how values turn into XML-RPC text and back, without any network. The writing side is
 * mostly compared with exact text, while the reading side is also fed forms that other peers may
 * send. Two helpers join the directions: one reads a value element as a given C++ type, the other
 * writes a value and reads it again. Local types add an enum, a record with optional and list
 * fields, and a type that nests in itself.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <corvane/buffers/values/DateTimeFormat.h>
#include <corvane/core/DateTime.h>
#include <corvane/rpc/RpcException.h>
#include <corvane/webrpc/xmlrpc/XmlDataTool.h>

#include "WebRpcServers.h"

namespace Corvane::Testing {
namespace {

// The 16-bit base matters below: 300 does not fit a byte but is a valid Mood, while 70000 is too
// large and must be refused.
enum class Mood : int16_t { Calm = 1, Loud = 300 };
void Describe(TypeBuilder<Mood>& type) {
  type.Name("Mood").Enumerator("Calm", Mood::Calm).Enumerator("Loud", Mood::Loud);
}

// Mixes a number, a text, an optional and a list of other records; Describe fixes the order of the
// members in the XML.
struct Record {
  int32_t A = 0;
  std::string B;
  std::optional<std::string> C;
  std::vector<Point> Points;
  static void Describe(TypeBuilder<Record>& type) {
    type.Name("Record");
    type.Field("A", &Record::A);
    type.Field("B", &Record::B);
    type.Field("C", &Record::C);
    type.Field("Points", &Record::Points);
  }
};

// Points to its own type, so the depth of the XML depends on the data and not on the type.
struct Chain {
  std::shared_ptr<Chain> Next;
  static void Describe(TypeBuilder<Chain>& type) {
    type.Name("Chain");
    type.Field("Next", &Chain::Next);
  }
};

// Takes a complete value element. The target type is passed at run time to GetValue, and As then
// takes the result out as T.
template <class T>
T Read(const std::string& valueElement) {
  return XmlDataTool::GetValue(valueElement, TypeOf<T>()).template As<T>();
}

// CreateParam gives only what stands inside the value element, such as <i4>5</i4>, so the outer
// tags are added before reading.
template <class T>
T RoundTrip(const T& value) {
  return Read<T>("<value>" + XmlDataTool::CreateParam(Value(value)) + "</value>");
}

TEST(XmlDataTool, CallDocumentsHoldOneParamPerArgument) {
  // The last argument is a null Value, which is written as an empty value element and still keeps
  // its place in the list.
  std::vector<Value> arguments{Value(int32_t{5}), Value(true), Value(2.5),
                               Value(std::vector<std::string>{"a", "<b>"}), Value()};
  EXPECT_EQ(
      XmlDataTool::CreateCallDocument("calculator.add", arguments),
      "<?xml version=\"1.0\"?><methodCall><methodName>calculator.add</methodName><params>"
      "<param><value><i4>5</i4></value></param>"
      "<param><value><boolean>1</boolean></value></param>"
      "<param><value><double>2.5</double></value></param>"
      "<param><value><array><data><value><string>a</string></value><value><string>&lt;b&gt;</string></value>"
      "</data></array></value></param>"
      "<param><value/></param></params></methodCall>");
  // With no arguments the params element stays, but empty.
  EXPECT_EQ(XmlDataTool::CreateCallDocument("m", {}),
            "<?xml version=\"1.0\"?><methodCall><methodName>m</methodName><params/></methodCall>");
}

TEST(XmlDataTool, ResponsesAreIndentedAndAVoidResultIsAnEmptyValue) {
  // The carriage return is written as a character reference because an XML parser turns a bare one
  // into a line feed. Responses are indented, whereas call documents are not.
  EXPECT_EQ(
      XmlDataTool::CreateResponseDocument(Value(std::string(" x\r"))),
      "<?xml version=\"1.0\"?>\n<methodResponse>\n  <params>\n    <param>\n      <value>\n"
      "        <string> x&#13;</string>\n      </value>\n    </param>\n  </params>\n</methodResponse>\n");
  std::string empty = XmlDataTool::CreateResponseDocument(Value());
  EXPECT_NE(empty.find("<value />"), std::string::npos) << empty;
  // A void result read as a number gives the default 0 and does not throw.
  EXPECT_EQ(XmlDataTool::ReadResponse(empty, TypeOf<int32_t>()).As<int32_t>(), 0);
  // The indentation around the string element must not leak into the value, while the space inside
  // it must survive.
  EXPECT_EQ(XmlDataTool::ReadResponse(XmlDataTool::CreateResponseDocument(Value(std::string(" x\r"))),
                                      TypeOf<std::string>())
                .As<std::string>(),
            " x\r");
}

TEST(XmlDataTool, ScalarsKeepTheirValueInEveryWidth) {
  // 2 to the power 40 needs more than 32 bits and so goes out as i8, while the 16-bit number on
  // the next line is widened to i4.
  EXPECT_EQ(XmlDataTool::CreateParam(Value(int64_t{1} << 40)), "<i8>1099511627776</i8>");
  EXPECT_EQ(XmlDataTool::CreateParam(Value(int16_t{-7})), "<i4>-7</i4>");
  // An enum travels as its number, not its name.
  EXPECT_EQ(XmlDataTool::CreateParam(Value(Mood::Loud)), "<i4>300</i4>");
  EXPECT_EQ(XmlDataTool::CreateParam(Value(1.5f)), "<double>1.5</double>");
  EXPECT_EQ(XmlDataTool::CreateParam(Value(u'文')), "<string>文</string>");
  EXPECT_EQ(RoundTrip(int64_t{-(int64_t{1} << 50)}), -(int64_t{1} << 50));
  // 200 is above 127, so it would come back negative if the byte were treated as signed.
  EXPECT_EQ(RoundTrip(uint8_t{200}), 200);
  EXPECT_EQ(RoundTrip(Mood::Loud), Mood::Loud);
  EXPECT_EQ(RoundTrip(u'文'), u'文');
  // 0.1 has no exact binary form, so the text must carry enough digits to give back the very same
  // double.
  EXPECT_EQ(RoundTrip(0.1), 0.1);
  EXPECT_EQ(RoundTrip(std::string("")), "");
  std::vector<uint8_t> bytes{0, 1, 2, 250, 255};
  EXPECT_EQ(RoundTrip(bytes), bytes);
  // The sample has whole seconds, which is as fine as the written form goes, so the round trip can
  // be exact.
  DateTime date = *DateTimeFormat::TryParseExact("19980717T14:08:55", "yyyyMMdd'T'HH:mm:ss");
  EXPECT_EQ(XmlDataTool::CreateParam(Value(date)), "<dateTime.iso8601>19980717T14:08:55</dateTime.iso8601>");
  EXPECT_EQ(RoundTrip(date), date);
}

TEST(XmlDataTool, ReadsWhatOtherPeersWrite) {
  // Text without a type element counts as a string.
  EXPECT_EQ(Read<std::string>("<value>abc</value>"), "abc");
  EXPECT_EQ(Read<std::string>("<value><string> </string></value>"), " ");
  // Text and CDATA pieces are joined, and markup inside CDATA stays plain text.
  EXPECT_EQ(Read<std::string>("<value><string>a<![CDATA[<b>]]>c</string></value>"), "a<b>c");
  EXPECT_EQ(Read<int32_t>("<value></value>"), 0);
  // For a plain number nil becomes the default 0; for the optional on the next line it becomes an
  // empty optional.
  EXPECT_EQ(Read<int32_t>("<value><nil/></value>"), 0);
  EXPECT_FALSE(Read<std::optional<std::string>>("<value><nil/></value>").has_value());
  EXPECT_EQ(Read<std::optional<std::string>>("<value><string>x</string></value>"), "x");
  // Line breaks and spaces around the type element are ignored, and a leading plus sign is
  // accepted.
  EXPECT_EQ(Read<int32_t>("<value>\n  <int>+12</int>\n</value>"), 12);
  EXPECT_EQ(Read<double>("<value><double>1e+100</double></value>"), 1e100);
  // An integer element may be read as a double.
  EXPECT_EQ(Read<double>("<value><i4>3</i4></value>"), 3.0);
  for (const char* word : {"1", "true", "TRUE", "True"})
    EXPECT_TRUE(Read<bool>(std::string("<value><boolean>") + word + "</boolean></value>"));
  EXPECT_FALSE(Read<bool>("<value><boolean>false</boolean></value>"));
  // Line breaks within base64 text are skipped.
  EXPECT_EQ(Read<std::vector<uint8_t>>("<value><base64>AAEC\n+v8=\n</base64></value>"),
            (std::vector<uint8_t>{0, 1, 2, 250, 255}));
  EXPECT_EQ(Read<DateTime>("<value><dateTime.iso8601>1998-07-17T14:08:55</dateTime.iso8601></value>"),
            *DateTimeFormat::TryParseExact("19980717T14:08:55", "yyyyMMdd'T'HH:mm:ss"));
  const std::string ints =
      "<value><array><data><value><i4>1</i4></value><value><i4>2</i4></value></data></array></value>";
  EXPECT_EQ(Read<std::vector<int32_t>>(ints), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ((Read<std::array<int32_t, 2>>(ints)), (std::array<int32_t, 2>{1, 2}));
  // An array read as a single number gives 0 and does not throw.
  EXPECT_EQ(Read<int32_t>(ints), 0);
  // Only a list type gives an array its shape; the universal object type gets its default.
  Value any = XmlDataTool::GetValue(ints, TypeOf<Value>());
  // Either form of null will do: the outer Value itself, or a Value inside it.
  EXPECT_TRUE(any.IsNull() || any.As<Value>().IsNull());
  // With no record type to fill, a struct becomes a map from member name to Value.
  Value record = XmlDataTool::GetValue(
      "<value><struct><member><name>A</name><value><i4>4</i4></value></member></struct></value>",
      TypeOf<Value>());
  const auto& members = record.As<Value>().As<std::map<std::string, Value>>();
  EXPECT_EQ(members.at("A").As<Value>().As<int32_t>(), 4);
}

TEST(XmlDataTool, RecordsBecomeStructsAndBack) {
  // C is left empty on purpose: the XML below still lists the member, with an empty value, and it
  // reads back as no value.
  Record record{7, "b", std::nullopt, {{1, 2}, {3, 4}}};
  std::string xml = XmlDataTool::CreateParam(Value(record));
  EXPECT_EQ(xml,
            "<struct><member><name>A</name><value><i4>7</i4></value></member>"
            "<member><name>B</name><value><string>b</string></value></member>"
            "<member><name>C</name><value/></member>"
            "<member><name>Points</name><value><array><data>"
            "<value><struct><member><name>X</name><value><i4>1</i4></value></member><member><name>Y</"
            "name><value><i4>2</i4></value></member></struct></value>"
            "<value><struct><member><name>X</name><value><i4>3</i4></value></member><member><name>Y</"
            "name><value><i4>4</i4></value></member></struct></value>"
            "</data></array></value></member></struct>");
  Record back = RoundTrip(record);
  // Record has no equality operator, so its fields are compared one by one.
  EXPECT_EQ(back.A, 7);
  EXPECT_EQ(back.B, "b");
  EXPECT_FALSE(back.C);
  EXPECT_EQ(back.Points, record.Points);
  // A member the record does not have is an error and is not skipped.
  EXPECT_THROW(
      Read<Record>(
          "<value><struct><member><name>Z</name><value><i4>1</i4></value></member></struct></value>"),
      FormatException);
}

TEST(XmlDataTool, RefusesWhatHasNoFormOrDoesNotFit) {
  // A map has no written form, even though a struct can be read into one.
  EXPECT_THROW(XmlDataTool::CreateParam(Value(std::map<std::string, int32_t>{{"a", 1}})),
               NotSupportedException);
  EXPECT_THROW(XmlDataTool::CreateParam(Value(std::numeric_limits<double>::quiet_NaN())), FormatException);
  EXPECT_THROW(XmlDataTool::CreateParam(Value(std::numeric_limits<double>::infinity())), FormatException);
  // The length is given because the text would otherwise end at the zero character. XML 1.0 cannot
  // hold this character or the one below, even as a reference.
  EXPECT_THROW(XmlDataTool::CreateParam(Value(std::string("a\0b", 3))), FormatException);
  EXPECT_THROW(XmlDataTool::CreateParam(Value(std::string("\x01"))), FormatException);
  EXPECT_THROW(Read<int8_t>("<value><i4>300</i4></value>"), InvalidCastException);
  // This is 2 to the power 32, whose low 32 bits are all zero, so cutting it down would quietly
  // give 0. Numbers out of range raise InvalidCastException, while text that is no number raises
  // FormatException.
  EXPECT_THROW(Read<int32_t>("<value><i8>4294967296</i8></value>"), InvalidCastException);
  EXPECT_THROW(Read<Mood>("<value><i4>70000</i4></value>"), InvalidCastException);
  EXPECT_THROW(Read<int32_t>("<value><i4>1x</i4></value>"), FormatException);
  EXPECT_THROW(Read<bool>("<value><boolean>yes</boolean></value>"), FormatException);
  EXPECT_THROW(Read<std::vector<uint8_t>>("<value><base64>*</base64></value>"), std::exception);
  // The value element is not closed, so the text is not well-formed.
  EXPECT_THROW(Read<int32_t>("<value><i4>1</i4>"), FormatException);
}

TEST(XmlDataTool, NestingIsBoundedBothWays) {
  auto chain = std::make_shared<Chain>();
  Chain* at = chain.get();
  // Each step adds a link and moves to it, so 100 links hang below the first. The raw pointer only
  // walks along; the shared pointers own the chain.
  for (int i = 0; i < 100; ++i) at = (at->Next = std::make_shared<Chain>()).get();
  EXPECT_THROW(XmlDataTool::CreateParam(Value(*chain)), FormatException);
  std::string deep;
  for (int i = 0; i < 200; ++i) deep += "<value><struct><member><name>Next</name>";
  // These 200 levels are never closed, so the text is also malformed.
  EXPECT_THROW(Read<Chain>(deep + "<value/>" + std::string()), FormatException);
  std::string closed = deep + "<value/>";
  // Closing each level makes the text well-formed, which leaves depth as the reason for the
  // refusal.
  for (int i = 0; i < 200; ++i) closed += "</member></struct></value>";
  EXPECT_THROW(Read<Chain>(closed), FormatException);
}

TEST(XmlDataTool, AFaultOrAnotherDocumentIsNoResult) {
  const std::string fault =
      "<?xml version=\"1.0\"?><methodResponse><fault><value><struct>"
      "<member><name>faultCode</name><value><int>1</int></value></member>"
      "<member><name>faultString</name><value><string>bad thing</string></value></member>"
      "</struct></value></fault></methodResponse>";
  try {
    // A fault surfaces as an RpcException whose text is the faultString alone, without the code.
    XmlDataTool::ReadResponse(fault, TypeOf<int32_t>());
    ADD_FAILURE();
  } catch (const RpcException& e) {
    EXPECT_STREQ(e.what(), "bad thing");
  }
  // Well-formed XML with the wrong root fails in the same way as text that is no XML at all.
  EXPECT_THROW(XmlDataTool::ReadResponse("<methodCall/>", TypeOf<int32_t>()), FormatException);
  EXPECT_THROW(XmlDataTool::ReadResponse("not xml", TypeOf<int32_t>()), FormatException);
}

TEST(XmlDataTool, CallDocumentsAreReadParamByParam) {
  std::vector<Value> arguments{Value(int32_t{5}), Value(std::string("x"))};
  XmlRpcCallDocument call(XmlDataTool::CreateCallDocument("calculator.echo", arguments));
  EXPECT_EQ(call.MethodName(), "calculator.echo");
  // Stops the test here if the count is wrong, before parameters are read by index.
  ASSERT_EQ(call.ParamCount(), 2u);
  // The caller names the type of each parameter, so a service can look up the method by name first
  // and then read the arguments to match.
  EXPECT_EQ(call.ReadParam(0, TypeOf<int32_t>()).As<int32_t>(), 5);
  EXPECT_EQ(call.ReadParam(1, TypeOf<std::string>()).As<std::string>(), "x");
  // A missing method name can be tested for and does not throw, while malformed text throws from
  // the constructor.
  EXPECT_FALSE(XmlRpcCallDocument("<methodCall/>").MethodName());
  EXPECT_THROW(XmlRpcCallDocument("<methodCall>"), FormatException);
}

}  // namespace
}  // namespace Corvane::Testing
