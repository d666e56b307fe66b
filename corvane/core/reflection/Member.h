#pragma once

namespace Corvane {

/// Base of the member wrappers (Property).
class Member {
 public:
  virtual ~Member() = default;

 protected:
  Member() = default;
  Member(const Member&) = default;
  Member& operator=(const Member&) = default;
};

}  // namespace Corvane
