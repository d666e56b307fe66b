/*
 * Describes a plain coordinate pair as a value type whose properties are read through member
 * pointers and written through setters, so code that has only the description can fill it.
 */
#pragma once

#include <cstdint>

#include <corvane/core/TypeBuilder.h>

namespace Corvane {

/// A point of two int32 coordinates.
struct Point {
  int32_t X = 0;
  int32_t Y = 0;

  friend bool operator==(const Point&, const Point&) = default;

  static void Describe(TypeBuilder<Point>& type) {
    type.Name("Point").Namespace("System.Drawing").ValueType();
    type.Property("X", &Point::X, [](Point& p, int32_t value) { p.X = value; });
    type.Property("Y", &Point::Y, [](Point& p, int32_t value) { p.Y = value; });
  }
};

}  // namespace Corvane
