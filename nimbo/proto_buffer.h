// Moving protocol-buffer messages in and out of raw bodies, shared by the businesses.
#pragma once

#include <google/protobuf/message_lite.h>

namespace nimbo {

// The message serialised into a zero-filled malloc buffer of exactly its size; null
// with `*length` 0 when it is empty or cannot be serialised.
void* serializeToMalloc(const google::protobuf::MessageLite& message, int* length);
// True when `data` parses completely as `message`; otherwise logs once under `where`
// and leaves `message` cleared.
bool parseReply(google::protobuf::MessageLite* message, const void* data, int length, const char* where);

}  // namespace nimbo
