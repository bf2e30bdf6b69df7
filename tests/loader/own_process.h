// Runs a test's body in a forked child and fails the test when the body failed there. The
// loader's staging images outlive a load, so a case that measures uploads needs a process
// no earlier load has touched.
#pragma once

#include <functional>

namespace korvo::test {

void InOwnProcess(const std::function<void()> &body);

}  // namespace korvo::test
