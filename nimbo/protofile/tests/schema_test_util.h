// Helpers shared by the schema tests: hex text, the generated message factory and
// messages described in protobuf text format.
#pragma once

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/text_format.h>

#include <memory>
#include <string>
#include <vector>

#include "Active.pb.h"
#include "AnonLogin.pb.h"
#include "AreaThesaurusCtg.pb.h"
#include "AreaThesaurusRes.pb.h"
#include "CheckVersion.pb.h"
#include "Common.pb.h"
#include "Feedback.pb.h"
#include "GetConfig.pb.h"
#include "GetTranslatedText.pb.h"
#include "Thesaurus.pb.h"
#include "Uplog.pb.h"

namespace schematest {

// The eleven schema files in the order the library registers them.
inline const char* const kSchemaFiles[] = {
    "Common.proto",       "AnonLogin.proto",         "Active.proto",           "Uplog.proto",
    "Thesaurus.proto",    "GetTranslatedText.proto", "AreaThesaurusCtg.proto", "AreaThesaurusRes.proto",
    "CheckVersion.proto", "Feedback.proto",          "GetConfig.proto",
};

// One message of each schema file, in the order of kSchemaFiles. Calling this from a
// test pulls every generated unit out of the static library, so lookups by name in
// the generated pool find all eleven files.
inline const std::vector<const google::protobuf::Descriptor*>& schemaAnchors() {
    static const std::vector<const google::protobuf::Descriptor*> anchors = {
        CommonRequest::descriptor(),           AnonLoginRequest::descriptor(),
        ActiveRequest::descriptor(),           UplogRequest::descriptor(),
        ThesaurusRequest::descriptor(),        ClientTranslationReq::descriptor(),
        AreaThesaurusCtgRequest::descriptor(), AreaThesaurusResRequest::descriptor(),
        VersionRequest::descriptor(),          FeedbackRequest::descriptor(),
        GetConfigRequest::descriptor(),
    };
    return anchors;
}

inline const google::protobuf::FileDescriptor* findFile(const std::string& name) {
    schemaAnchors();
    return google::protobuf::DescriptorPool::generated_pool()->FindFileByName(name);
}

// "0a 00 12" -> bytes; spaces are ignored.
inline std::string fromHex(const std::string& hex) {
    std::string out;
    std::string digits;
    for (char c : hex) {
        if (c != ' ') digits += c;
    }
    for (size_t i = 0; i + 1 < digits.size(); i += 2) {
        out += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    }
    return out;
}

inline std::string toHex(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += kDigits[c >> 4];
        out += kDigits[c & 0x0f];
    }
    return out;
}

inline const google::protobuf::Descriptor* findMessage(const std::string& fullName) {
    schemaAnchors();
    return google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(fullName);
}

// A fresh, empty instance of a generated message; null when the name is unknown.
inline std::unique_ptr<google::protobuf::Message> newMessage(const std::string& fullName) {
    const google::protobuf::Descriptor* desc = findMessage(fullName);
    if (!desc) return nullptr;
    const google::protobuf::Message* proto =
        google::protobuf::MessageFactory::generated_factory()->GetPrototype(desc);
    return std::unique_ptr<google::protobuf::Message>(proto ? proto->New() : nullptr);
}

// Fills a message from text format; missing required fields are allowed so that
// incomplete proto2 replies can be described too.
inline bool fromText(const std::string& text, google::protobuf::Message* msg) {
    google::protobuf::TextFormat::Parser parser;
    parser.AllowPartialMessage(true);
    return parser.ParseFromString(text, msg);
}

}  // namespace schematest
