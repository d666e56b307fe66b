/*
 * Holds a version number as four integers, compares two of them part by part, and hands a
 * TypeBuilder one named getter per part.
 */
#pragma once

#include <cstdint>
#include <string>

#include <corvane/core/TypeBuilder.h>

namespace Corvane {

/// A four-part version number. An undefined build or revision part is -1.
struct Version {
  int32_t Major = 0;
  int32_t Minor = 0;
  int32_t Build = -1;
  int32_t Revision = -1;

  // An undefined part equals only another undefined one: 1.2 (Build -1) differs from 1.2.0 (Build
  // 0).
  friend bool operator==(const Version&, const Version&) = default;

  static void Describe(TypeBuilder<Version>& type) {
    type.Name("Version").Namespace("System");
    type.Property("Major", [](const Version& v) { return v.Major; });
    type.Property("Minor", [](const Version& v) { return v.Minor; });
    type.Property("Build", [](const Version& v) { return v.Build; });
    type.Property("Revision", [](const Version& v) { return v.Revision; });
  }
};

}  // namespace Corvane
