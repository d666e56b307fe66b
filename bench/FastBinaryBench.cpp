// fastbinary: write and read back a list of 100 records, against nlohmann's MessagePack.

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <corvane/buffers/serialization/FastBinaryFormatter.h>

namespace {

using namespace Corvane;

struct Record {
  int32_t Id = 0;
  std::string Title;
  int32_t Count = 0;
  bool Active = false;
  std::string Code;

  // Registers the fields for FastBinaryFormatter, as to_json and from_json do by hand for the
  // baseline; a new field must be added to all three so that both cases carry the same data.
  static void Describe(TypeBuilder<Record>& type) {
    type.Name("Record");
    type.Field("Id", &Record::Id);
    type.Field("Title", &Record::Title);
    type.Field("Count", &Record::Count);
    type.Field("Active", &Record::Active);
    type.Field("Code", &Record::Code);
  }
};

void to_json(nlohmann::json& json, const Record& r) {
  json = nlohmann::json{
      {"Id", r.Id}, {"Title", r.Title}, {"Count", r.Count}, {"Active", r.Active}, {"Code", r.Code}};
}

void from_json(const nlohmann::json& json, Record& r) {
  // at() throws on a missing key, so these names must match those in to_json.
  json.at("Id").get_to(r.Id);
  json.at("Title").get_to(r.Title);
  json.at("Count").get_to(r.Count);
  json.at("Active").get_to(r.Active);
  json.at("Code").get_to(r.Code);
}

constexpr int kRecords = 100;

std::vector<Record> MakeRecords() {
  std::vector<Record> records;
  records.reserve(kRecords);
  for (int i = 0; i < kRecords; ++i) {
    // Values depend only on i, so both cases get identical records: i = 27 gives 34 times 'b',
    // Count 189, Active false and "CODE1027".
    records.push_back({i, std::string(34, static_cast<char>('a' + i % 26)), i * 7, i % 2 == 0,
                       "CODE" + std::to_string(1000 + i)});
  }
  return records;
}

void FastBinaryCorvane(benchmark::State& state) {
  auto records = MakeRecords();
  // One block serves all rounds, so its construction stays outside the timed loop.
  ByteBlock block(65536);
  for (auto _ : state) {
    FastBinaryFormatter::Serialize(block, records);
    auto back = FastBinaryFormatter::Deserialize<std::vector<Record>>(block.Span());
    benchmark::DoNotOptimize(back);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void FastBinaryBaseline(benchmark::State& state) {
  auto records = MakeRecords();
  for (auto _ : state) {
    // Each round pays for building the JSON tree through to_json as well as for packing it, and
    // reading back goes through a tree again.
    std::vector<uint8_t> bytes = nlohmann::json::to_msgpack(nlohmann::json(records));
    auto back = nlohmann::json::from_msgpack(bytes).get<std::vector<Record>>();
    benchmark::DoNotOptimize(back);
  }
  // Counts records, not lists: 50 rounds report 5000 items.
  state.SetItemsProcessed(state.iterations() * kRecords);
}

}  // namespace

BENCHMARK(FastBinaryCorvane)->Name("fastbinary/corvane")->UseRealTime();
BENCHMARK(FastBinaryBaseline)->Name("fastbinary/baseline")->UseRealTime();
