#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <corvane/core/TypeBuilder.h>
#include <corvane/core/Value.h>

namespace Corvane {

struct DataColumn {
  std::string ColumnName;
  /// The type of the column's values; a description lives for the process.
  const TypeInfo* DataType = nullptr;
};

/// A table of named, typed columns and rows holding one boxed value per column (null where a row
/// has no value). Only the built-in JSON codec knows its form; to the other serializers it is an
/// object without members. A value: not thread-safe.
struct DataTable {
  std::string TableName;
  std::vector<DataColumn> Columns;
  std::vector<std::vector<Value>> Rows;

  /// The position of the column of that name, or -1.
  int32_t IndexOf(std::string_view columnName) const {
    for (size_t i = 0; i < Columns.size(); ++i) {
      if (Columns[i].ColumnName == columnName) return static_cast<int32_t>(i);
    }
    return -1;
  }

  static void Describe(TypeBuilder<DataTable>& type) { type.Name("DataTable").Namespace("System.Data"); }
};

}  // namespace Corvane
