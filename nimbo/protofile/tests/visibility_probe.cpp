// A stand-in for libnimbo: a shared object that links the schema library whole and
// exports a single function. The visibility test loads it and checks that no
// generated class escapes.
#include <google/protobuf/descriptor.h>

#include "Common.pb.h"

namespace {
const char* const kFiles[] = {
    "Common.proto",       "AnonLogin.proto",         "Active.proto",           "Uplog.proto",
    "Thesaurus.proto",    "GetTranslatedText.proto", "AreaThesaurusCtg.proto", "AreaThesaurusRes.proto",
    "CheckVersion.proto", "Feedback.proto",          "GetConfig.proto",
};
}  // namespace

// Number of the eleven schema files registered in this process, after building one
// envelope so the object is really used.
extern "C" __attribute__((visibility("default"))) int nimboProbeRegisteredSchemas() {
    CommonRequest req;
    req.set_appid("probe");
    if (req.ByteSizeLong() == 0) return -1;
    int found = 0;
    for (const char* name : kFiles) {
        if (google::protobuf::DescriptorPool::generated_pool()->FindFileByName(name)) ++found;
    }
    return found;
}
