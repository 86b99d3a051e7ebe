// Holds up the looks (stat) other threads take at one file, as a busy
// machine holds up the thread that reads the file again; linked into a test,
// it stands in for the C library's stat. The thread that holds looks on, and
// can have something done just before its own next look.
#pragma once

#include <functional>
#include <string>

namespace heldlook {

// From now on another thread's look at `path` waits until release() (or,
// lest a fault hang the test, ten seconds).
void hold(const std::string& path);
void release();
// Runs `before` once, at the holding thread's next look at the path.
void beforeOwnLook(std::function<void()> before);

}  // namespace heldlook
