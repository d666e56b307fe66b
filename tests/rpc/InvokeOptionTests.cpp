#include <gtest/gtest.h>

#include <corvane/rpc/invoke/InvokeOption.h>

namespace Corvane {
namespace {

using std::chrono::milliseconds;

TEST(InvokeOption, TimeoutsBelowOneSecondReadAsFiveSeconds) {
  const std::pair<int, int> cases[] = {{0, 5000},   {-1, 5000},   {1, 5000},     {500, 5000},
                                       {999, 5000}, {1000, 1000}, {60000, 60000}};
  for (auto [stored, read] : cases) {
    EXPECT_EQ(InvokeOption{milliseconds(stored)}.Timeout(), milliseconds(read)) << stored;
    InvokeOption option;
    option.SetTimeout(milliseconds(stored));
    EXPECT_EQ(option.Timeout(), milliseconds(read)) << stored;
  }
}

TEST(InvokeOption, PresetsAreFiveSecondFastBinaryValues) {
  const std::pair<const InvokeOption*, FeedbackType> presets[] = {
      {&InvokeOption::OnlySend, FeedbackType::OnlySend},
      {&InvokeOption::WaitSend, FeedbackType::WaitSend},
      {&InvokeOption::WaitInvoke, FeedbackType::WaitInvoke}};
  for (auto [preset, feedback] : presets) {
    EXPECT_EQ(preset->Timeout(), milliseconds(5000));
    EXPECT_EQ(preset->FeedbackType(), feedback);
    EXPECT_EQ(preset->SerializationType(), SerializationType::FastBinary);
    EXPECT_FALSE(preset->Token().stop_possible());
  }
  InvokeOption defaults;
  EXPECT_EQ(defaults.FeedbackType(), FeedbackType::WaitInvoke);
  EXPECT_EQ(defaults.Timeout(), milliseconds(5000));

  // A caller changes its own copy; the preset stays as it was.
  std::stop_source source;
  InvokeOption mine = InvokeOption::WaitInvoke;
  mine.SetToken(source.get_token());
  mine.SetTimeout(milliseconds(60000));
  mine.SetSerializationType(SerializationType::Json);
  EXPECT_TRUE(mine.Token().stop_possible());
  EXPECT_FALSE(InvokeOption::WaitInvoke.Token().stop_possible());
  EXPECT_EQ(InvokeOption::WaitInvoke.Timeout(), milliseconds(5000));
  EXPECT_EQ(InvokeOption::WaitInvoke.SerializationType(), SerializationType::FastBinary);

  InvokeOption withToken(milliseconds(2000), FeedbackType::WaitSend, SerializationType::Json,
                         source.get_token());
  source.request_stop();
  EXPECT_TRUE(withToken.Token().stop_requested());
}

}  // namespace
}  // namespace Corvane
