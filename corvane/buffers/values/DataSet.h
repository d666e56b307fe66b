#pragma once

#include <vector>

#include <corvane/buffers/values/DataTable.h>

namespace Corvane {

/// Named tables in order. Only the built-in JSON codec knows its form. A value: not thread-safe.
struct DataSet {
  std::vector<DataTable> Tables;

  static void Describe(TypeBuilder<DataSet>& type) { type.Name("DataSet").Namespace("System.Data"); }
};

}  // namespace Corvane
