// Shared by the Qt tests: a capture of Qt's debug lines. Each test runs in its
// own process, so HOME may change before QSettings first resolves its paths.
#pragma once

#include "qt_message_capture.h"
#include "test_support.h"

namespace appcommontest {

using testsupport::MessageCapture;

}  // namespace appcommontest
