// The byte layouts the online-service messages must have: a message described in
// text format and the exact bytes it serialises to (and parses from).
#pragma once

#include <ostream>

namespace schematest {

struct WireExample {
    const char* name;
    const char* message;  // full name of the message type
    const char* text;     // the message in protobuf text format
    const char* hex;      // its serialised bytes
};

inline std::ostream& operator<<(std::ostream& os, const WireExample& e) { return os << e.name; }

inline const WireExample kWireExamples[] = {
    // A created but empty envelope is written as its key and a zero length;
    // one never created is not written at all.
    {"ActiveEmptyBase", "ActiveRequest", "base {}", "0a 00"},
    {"ActiveNoBase", "ActiveRequest", "serverTime: \"\"", ""},
    {"UplogEmptyBase", "UplogRequest", "base {}", "0a 00"},
    {"UplogNoBase", "UplogRequest", "", ""},
    {"TranslationEmptyStrings", "ClientTranslationReq", "content: \"\" from: \"\" to: \"\"", ""},
    {"TranslationEmptyBase", "ClientTranslationReq", "base {}", "0a 00"},
    // proto3 drops empty strings; proto2 writes every field that was set.
    {"AnonLoginEmptyInstalldf", "AnonLoginRequest", "installdf: \"\"", ""},
    {"ThesaurusListDefault", "ThesaurusRequest", "base {} moreId: \"\" size: \"\" catPath: \"9999\"",
     "0a 00 12 00 1a 00 22 04 39 39 39 39"},
    {"ThesaurusByIdNoIds", "ThesaurusResRequest", "base {}", "0a 00"},
    {"ThesaurusByIdTwice", "ThesaurusResRequest", "base {} resId: \"a\" resId: \"a\"",
     "0a 00 12 01 61 12 01 61"},
    {"AreaCtgRequest", "AreaThesaurusCtgRequest", "base {} ctgId: \"10\"", "0a 00 12 02 31 30"},
    {"AreaResRequestEmptyCategory", "AreaThesaurusResRequest", "base {} ctgId: \"10\" categoryId: \"\"",
     "0a 00 12 02 31 30 1a 00"},
    // int32 is a varint; a negative value takes ten bytes.
    {"VersionAutoOne", "VersionRequest", "isAuto: 1", "10 01"},
    {"VersionAutoZero", "VersionRequest", "isAuto: 0", ""},
    {"VersionAutoMinusOne", "VersionRequest", "isAuto: -1", "10 ff ff ff ff ff ff ff ff ff 01"},
    // Field 16 is the one key that takes two bytes.
    {"UpdateInfoField16", "UpdateInfo", "backupDownloadUrl: \"a\"", "82 01 01 61"},
    // Every element of a repeated field is written, an empty one too.
    {"FeedParamImages", "FeedParam",
     "voiceContent: \"\" appendImages: \"\" appendImages: \"x\" extralogs: \"\"", "32 00 32 01 78"},
    {"FeedbackEmptyParam", "FeedbackRequest", "param {}", "12 00"},
    {"GetConfigTwoRecords", "GetConfigResponse", "config {} config { key: \"k\" }", "22 00 22 03 1a 01 6b"},
    {"GetConfigParamType", "GetConfigRequest", "param { type: \"a\" }", "12 03 0a 01 61"},
    {"MimePartLength", "MimePart", "contentType: \"application/json\" contentLength: \"2\" data: \"{}\"",
     "0a 10 61 70 70 6c 69 63 61 74 69 6f 6e 2f 6a 73 6f 6e 12 01 32 1a 02 7b 7d"},
};

}  // namespace schematest
