/*
 * Moves protocol-buffer messages to and from raw bodies. Requests go out in a malloc buffer that
 * the caller releases with free. Replies come in through a parse that logs and clears the message
 * on failure.
 */
#include "proto_buffer.h"

#include <cstdlib>

#include "dongle_log.h"

namespace nimbo {

void* serializeToMalloc(const google::protobuf::MessageLite& message, int* length) {
    *length = 0;
    size_t size = message.ByteSizeLong();
    // The size is capped at INT32_MAX because the length is reported as an int.
    if (size == 0 || size > static_cast<size_t>(INT32_MAX)) return nullptr;
    void* buffer = calloc(size, 1);
    if (!buffer) return nullptr;
    if (!message.SerializeToArray(buffer, static_cast<int>(size))) {
        DONGLELOG_ERROR("nimbo::serializeToMalloc | %s does not serialise", message.GetTypeName().c_str());
        free(buffer);
        return nullptr;
    }
    *length = static_cast<int>(size);
    return buffer;
}

bool parseReply(google::protobuf::MessageLite* message, const void* data, int length, const char* where) {
    if (data && length > 0 && message->ParseFromArray(data, length)) return true;
    // Clearing drops whatever a partial parse had already filled in.
    message->Clear();
    DONGLELOG_ERROR("%s | reply of %d bytes does not parse as %s", where, length,
                    message->GetTypeName().c_str());
    return false;
}

}  // namespace nimbo
