// Walks the registered descriptors of the eleven schema files and compares them with
// the field tables the online service defines: names, numbers, types, labels, order.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "schema_test_util.h"

using google::protobuf::Descriptor;
using google::protobuf::DescriptorPool;
using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptor;
using google::protobuf::FileDescriptorProto;

namespace {

// One field as the comparison sees it. walk builds rows of this shape from the registered
// descriptors, and expectedFiles lists them by hand, so a whole file is compared with one vector
// equality.
struct FieldRow {
    std::string message;
    std::string field;
    int number;
    FieldDescriptor::Type type;
    FieldDescriptor::Label label;
    std::string typeName;  // full name of a message type, "" for scalars

    // All six members take part, so a difference in any one of them, including the type name of a
    // message field, fails the comparison.
    bool operator==(const FieldRow& o) const {
        return message == o.message && field == o.field && number == o.number && type == o.type &&
               label == o.label && typeName == o.typeName;
    }
};

// gtest prints differing vector elements with this. The label comes out as its numeric enum value,
// while the type is printed by name.
std::ostream& operator<<(std::ostream& os, const FieldRow& r) {
    return os << r.message << "." << r.field << " = " << r.number << " (" << FieldDescriptor::TypeName(r.type)
              << ", label " << r.label << ", " << r.typeName << ")";
}

// Short aliases keep each table row on a single readable line.
constexpr auto STR = FieldDescriptor::TYPE_STRING;
constexpr auto BYT = FieldDescriptor::TYPE_BYTES;
constexpr auto I32 = FieldDescriptor::TYPE_INT32;
constexpr auto MSG = FieldDescriptor::TYPE_MESSAGE;
constexpr auto OPT = FieldDescriptor::LABEL_OPTIONAL;  // also every proto3 singular field
constexpr auto REQ = FieldDescriptor::LABEL_REQUIRED;
constexpr auto REP = FieldDescriptor::LABEL_REPEATED;

// One expected schema file: its registered name, its syntax, and every field of every top-level
// message in declaration order.
struct FileRow {
    const char* file;
    FileDescriptor::Syntax syntax;
    std::vector<FieldRow> fields;  // messages and fields in declaration order
};

// Makes a failing parameter print as its file name.
std::ostream& operator<<(std::ostream& os, const FileRow& r) { return os << r.file; }

// The fourteen text fields shared by the three dictionary-record messages.
std::vector<FieldRow> dictionaryRecord(const std::string& message) {
    // The names are listed in field-number order: position i holds field i + 1, so resId is 1 and
    // backupLinkUrl is 14.
    const char* names[] = {"resId",   "clientId", "name",      "desc",         "linkUrl",
                           "version", "uptime",   "author",    "wordCount",    "example",
                           "keyWord", "showId",   "fileCheck", "backupLinkUrl"};
    std::vector<FieldRow> rows;
    // The loop bound must stay equal to the number of names above. Each record field is an
    // optional string with no type name.
    for (int i = 0; i < 14; ++i) rows.push_back({message, names[i], i + 1, STR, OPT, ""});
    return rows;
}

// The first list is taken by value and extended, so a braced list can be passed directly and the
// record rows always follow the file's own messages.
std::vector<FieldRow> concat(std::vector<FieldRow> a, const std::vector<FieldRow>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The vector is built once, on first call, and returned by reference, so the parameter generator
// and TableCoversEveryFile see the same data. Its order must match schematest::kSchemaFiles entry
// by entry.
const std::vector<FileRow>& expectedFiles() {
    // Message names in the rows are full names, which equal the bare names only because the files
    // declare no package, as NoPackageAndOnlyTheCommonImport checks. The three proto2 files get
    // their record message appended last by concat, so that message must be declared last in its
    // schema file.
    static const std::vector<FileRow> files = {
        {"Common.proto",
         FileDescriptor::SYNTAX_PROTO3,
         {
             {"CommonRequest", "appId", 1, STR, OPT, ""},
             {"CommonRequest", "appKey", 2, STR, OPT, ""},
             {"CommonRequest", "pkgName", 3, STR, OPT, ""},
             {"CommonRequest", "traceId", 4, STR, OPT, ""},
             {"CommonRequest", "uid", 5, STR, OPT, ""},
             {"CommonRequest", "imsi", 6, STR, OPT, ""},
             {"CommonRequest", "imei", 7, STR, OPT, ""},
             {"CommonRequest", "mac", 8, STR, OPT, ""},
             {"CommonRequest", "cpu", 9, STR, OPT, ""},
             {"CommonRequest", "androidId", 10, STR, OPT, ""},
             {"CommonRequest", "osid", 11, STR, OPT, ""},
             {"CommonRequest", "ua", 12, STR, OPT, ""},
             {"CommonRequest", "ap", 13, STR, OPT, ""},
             {"CommonRequest", "version", 14, STR, OPT, ""},
             {"CommonRequest", "df", 15, STR, OPT, ""},
             {"CommonRequest", "caller", 16, STR, OPT, ""},
             {"CommonRequest", "userId", 17, STR, OPT, ""},
             {"CommonRequest", "sid", 18, STR, OPT, ""},
             {"CommonRequest", "time", 19, STR, OPT, ""},
             {"CommonRequest", "extras", 20, MSG, REP, "Entry"},
             {"CommonRequest", "cellId", 21, STR, OPT, ""},
             {"CommonRequest", "state", 22, STR, OPT, ""},
             {"CommonRequest", "bundleInfo", 23, STR, OPT, ""},
             {"CommonRequest", "ip", 24, STR, OPT, ""},
             {"CommonRequest", "uuid", 25, STR, OPT, ""},
             {"CommonRequest", "callScene", 26, STR, OPT, ""},
             {"CommonRequest", "mimes", 100, MSG, REP, "MimePart"},
             {"CommonResponse", "retCode", 1, STR, OPT, ""},
             {"CommonResponse", "desc", 2, STR, OPT, ""},
             {"CommonResponse", "promptDesc", 3, STR, OPT, ""},
             {"CommonResponse", "extras", 4, MSG, REP, "Entry"},
             {"CommonResponse", "serverHosts", 5, MSG, REP, "Host"},
             {"CommonResponse", "mimes", 100, MSG, REP, "MimePart"},
             {"Entry", "key", 1, STR, OPT, ""},
             {"Entry", "value", 2, BYT, OPT, ""},
             {"Host", "domain", 1, STR, OPT, ""},
             {"Host", "ipList", 2, STR, OPT, ""},
             {"MimePart", "contentType", 1, STR, OPT, ""},
             {"MimePart", "contentLength", 2, STR, OPT, ""},
             {"MimePart", "data", 3, BYT, OPT, ""},
         }},
        {"AnonLogin.proto",
         FileDescriptor::SYNTAX_PROTO3,
         {
             {"AnonLoginRequest", "base", 1, MSG, OPT, "CommonRequest"},
             {"AnonLoginRequest", "installdf", 2, STR, OPT, ""},
             {"AnonLoginResponse", "base", 1, MSG, OPT, "CommonResponse"},
             {"AnonLoginResponse", "userInfo", 2, MSG, OPT, "UserInfo"},
             {"UserInfo", "caller", 1, STR, OPT, ""},
             {"UserInfo", "uid", 2, STR, OPT, ""},
             {"UserInfo", "sid", 3, STR, OPT, ""},
             {"UserInfo", "isnew", 4, STR, OPT, ""},
             {"UserInfo", "expire", 5, STR, OPT, ""},
         }},
        {"Active.proto",
         FileDescriptor::SYNTAX_PROTO3,
         {
             {"ActiveRequest", "base", 1, MSG, OPT, "CommonRequest"},
             {"ActiveRequest", "serverTime", 2, STR, OPT, ""},
             {"ActiveResponse", "base", 1, MSG, OPT, "CommonResponse"},
             {"ActiveResponse", "serverTime", 2, STR, OPT, ""},
             {"ActiveResponse", "config", 3, MSG, REP, "ParamConf"},
             {"ParamConf", "type", 1, STR, OPT, ""},
             {"ParamConf", "code", 2, STR, OPT, ""},
             {"ParamConf", "ctrls", 3, MSG, REP, "Entry"},
         }},
        {"Uplog.proto",
         FileDescriptor::SYNTAX_PROTO3,
         {
             {"UplogRequest", "base", 1, MSG, OPT, "CommonRequest"},
             {"UplogResponse", "base", 1, MSG, OPT, "CommonResponse"},
         }},
        {"Thesaurus.proto", FileDescriptor::SYNTAX_PROTO2,
         concat(
             {
                 {"ThesaurusRequest", "base", 1, MSG, REQ, "CommonRequest"},
                 {"ThesaurusRequest", "moreId", 2, STR, OPT, ""},
                 {"ThesaurusRequest", "size", 3, STR, OPT, ""},
                 {"ThesaurusRequest", "catPath", 4, STR, OPT, ""},
                 {"ThesaurusRequest", "isValidateIP", 5, STR, OPT, ""},
                 {"ThesaurusResponse", "base", 1, MSG, REQ, "CommonResponse"},
                 {"ThesaurusResponse", "statUrl", 2, STR, OPT, ""},
                 {"ThesaurusResponse", "isEnd", 3, I32, OPT, ""},
                 {"ThesaurusResponse", "cat", 4, MSG, REP, "ThesaurusCategory"},
                 {"ThesaurusResponse", "cityId", 5, STR, OPT, ""},
                 {"ThesaurusResponse", "cityName", 6, STR, OPT, ""},
                 {"ThesaurusCategory", "catId", 1, STR, OPT, ""},
                 {"ThesaurusCategory", "name", 2, STR, OPT, ""},
                 {"ThesaurusCategory", "desc", 3, STR, OPT, ""},
                 {"ThesaurusCategory", "res", 4, MSG, REP, "ThesaurusResItem"},
                 {"ThesaurusCategory", "subCat", 5, MSG, REP, "ThesaurusCategory"},
                 {"ThesaurusResRequest", "base", 1, MSG, REQ, "CommonRequest"},
                 {"ThesaurusResRequest", "resId", 2, STR, REP, ""},
                 {"ThesaurusResResponse", "base", 1, MSG, REQ, "CommonResponse"},
                 {"ThesaurusResResponse", "statUrl", 2, STR, OPT, ""},
                 {"ThesaurusResResponse", "res", 3, MSG, REP, "ThesaurusResItem"},
             },
             dictionaryRecord("ThesaurusResItem"))},
        {"GetTranslatedText.proto",
         FileDescriptor::SYNTAX_PROTO3,
         {
             {"ClientTranslationReq", "base", 1, MSG, OPT, "CommonRequest"},
             {"ClientTranslationReq", "content", 2, STR, OPT, ""},
             {"ClientTranslationReq", "from", 3, STR, OPT, ""},
             {"ClientTranslationReq", "to", 4, STR, OPT, ""},
             {"ClientTranslationResponse", "base", 1, MSG, OPT, "CommonResponse"},
             {"ClientTranslationResponse", "items", 2, MSG, OPT, "TranslationItem"},
             {"TranslationItem", "original", 1, STR, OPT, ""},
             {"TranslationItem", "original_lang", 2, STR, OPT, ""},
             {"TranslationItem", "translated", 3, STR, OPT, ""},
             {"TranslationItem", "translated_lang", 4, STR, OPT, ""},
             {"TranslationItem", "engine_type", 5, STR, OPT, ""},
             {"TranslationItem", "engine_name", 6, STR, OPT, ""},
         }},
        {"AreaThesaurusCtg.proto", FileDescriptor::SYNTAX_PROTO2,
         concat(
             {
                 {"AreaThesaurusCtgRequest", "base", 1, MSG, REQ, "CommonRequest"},
                 {"AreaThesaurusCtgRequest", "ctgId", 2, STR, REQ, ""},
                 {"AreaThesaurusCtgRequest", "cityId", 3, STR, OPT, ""},
                 {"AreaThesaurusCtgResponse", "base", 1, MSG, REQ, "CommonResponse"},
                 {"AreaThesaurusCtgResponse", "topRes", 2, MSG, OPT, "AreaThesaurusCtgRes"},
                 {"AreaThesaurusCtgResponse", "ctgs", 3, MSG, REP, "AreaThesaurusCtgCategory"},
                 {"AreaThesaurusCtgCategory", "ctgId", 1, STR, OPT, ""},
                 {"AreaThesaurusCtgCategory", "name", 2, STR, OPT, ""},
                 {"AreaThesaurusCtgCategory", "resSize", 3, I32, OPT, ""},
             },
             dictionaryRecord("AreaThesaurusCtgRes"))},
        {"AreaThesaurusRes.proto", FileDescriptor::SYNTAX_PROTO2,
         concat(
             {
                 {"AreaThesaurusResRequest", "base", 1, MSG, REQ, "CommonRequest"},
                 {"AreaThesaurusResRequest", "ctgId", 2, STR, REQ, ""},
                 {"AreaThesaurusResRequest", "categoryId", 3, STR, REQ, ""},
                 {"AreaThesaurusResResponse", "base", 1, MSG, REQ, "CommonResponse"},
                 {"AreaThesaurusResResponse", "ctg", 2, MSG, OPT, "AreaThesaurusResCtg"},
                 {"AreaThesaurusResCtg", "ctgId", 1, STR, OPT, ""},
                 {"AreaThesaurusResCtg", "reses", 2, MSG, REP, "AreaThesaurusRes"},
             },
             dictionaryRecord("AreaThesaurusRes"))},
        {"CheckVersion.proto",
         FileDescriptor::SYNTAX_PROTO3,
         {
             {"VersionRequest", "base", 1, MSG, OPT, "CommonRequest"},
             {"VersionRequest", "isAuto", 2, I32, OPT, ""},
             {"VersionResponse", "base", 1, MSG, OPT, "CommonResponse"},
             {"VersionResponse", "updateInfo", 2, MSG, OPT, "UpdateInfo"},
             {"UpdateInfo", "needUpdate", 1, STR, OPT, ""},
             {"UpdateInfo", "updateInfo", 2, STR, OPT, ""},
             {"UpdateInfo", "updateDetail", 3, STR, OPT, ""},
             {"UpdateInfo", "updateVersion", 4, STR, OPT, ""},
             {"UpdateInfo", "downloadUrl", 5, STR, OPT, ""},
             {"UpdateInfo", "thirdAssistant", 6, STR, OPT, ""},
             {"UpdateInfo", "assistantUrl", 7, STR, OPT, ""},
             {"UpdateInfo", "assistantVersion", 8, STR, OPT, ""},
             {"UpdateInfo", "showId", 9, STR, OPT, ""},
             {"UpdateInfo", "fileSize", 10, STR, OPT, ""},
             {"UpdateInfo", "fileCheck", 11, STR, OPT, ""},
             {"UpdateInfo", "downloadCtrl", 12, STR, OPT, ""},
             {"UpdateInfo", "noticeDesc", 13, STR, OPT, ""},
             {"UpdateInfo", "bdTimeWin", 14, STR, OPT, ""},
             {"UpdateInfo", "updateDf", 15, STR, OPT, ""},
             {"UpdateInfo", "backupDownloadUrl", 16, STR, OPT, ""},
         }},
        {"Feedback.proto",
         FileDescriptor::SYNTAX_PROTO3,
         {
             {"FeedbackRequest", "base", 1, MSG, OPT, "CommonRequest"},
             {"FeedbackRequest", "param", 2, MSG, OPT, "FeedParam"},
             {"FeedParam", "info", 1, STR, OPT, ""},
             {"FeedParam", "type", 2, STR, OPT, ""},
             {"FeedParam", "contact", 3, STR, OPT, ""},
             {"FeedParam", "mode", 4, STR, OPT, ""},
             {"FeedParam", "voiceContent", 5, BYT, OPT, ""},
             {"FeedParam", "appendImages", 6, BYT, REP, ""},
             {"FeedParam", "extralogs", 7, BYT, OPT, ""},
             {"FeedbackResponse", "base", 1, MSG, OPT, "CommonResponse"},
         }},
        {"GetConfig.proto",
         FileDescriptor::SYNTAX_PROTO3,
         {
             {"GetConfigRequest", "base", 1, MSG, OPT, "CommonRequest"},
             {"GetConfigRequest", "param", 2, MSG, OPT, "ConfigParam"},
             {"ConfigParam", "type", 1, STR, OPT, ""},
             {"ConfigParam", "childType", 2, STR, OPT, ""},
             {"GetConfigResponse", "base", 1, MSG, OPT, "CommonResponse"},
             {"GetConfigResponse", "uid", 2, STR, OPT, ""},
             {"GetConfigResponse", "caller", 3, STR, OPT, ""},
             {"GetConfigResponse", "config", 4, MSG, REP, "Config"},
             {"Config", "type", 1, STR, OPT, ""},
             {"Config", "childType", 2, STR, OPT, ""},
             {"Config", "key", 3, STR, OPT, ""},
             {"Config", "value", 4, STR, OPT, ""},
             {"Config", "url", 5, STR, OPT, ""},
             {"Config", "version", 6, STR, OPT, ""},
             {"Config", "desc", 7, STR, OPT, ""},
             {"Config", "content", 8, STR, OPT, ""},
         }},
    };
    return files;
}

using schematest::findFile;

// Flattens a file message by message and field by field, in declaration order, into the same row
// shape as the table. Nested messages are not visited, and NoEnumsNestingOptionsOrDefaults
// requires that there are none.
std::vector<FieldRow> walk(const FileDescriptor* file) {
    std::vector<FieldRow> rows;
    // Only top-level messages are read, in the order the schema declares them.
    for (int m = 0; m < file->message_type_count(); ++m) {
        const Descriptor* msg = file->message_type(m);
        for (int f = 0; f < msg->field_count(); ++f) {
            const FieldDescriptor* fd = msg->field(f);
            // Scalars get an empty type name and a message field gets its type's full name. A
            // field pointing at the wrong message therefore fails even with the right number and
            // label.
            rows.push_back({msg->full_name(), fd->name(), fd->number(), fd->type(), fd->label(),
                            fd->message_type() ? fd->message_type()->full_name() : ""});
        }
    }
    return rows;
}

// Parameterised over the rows of expectedFiles, with one instance per schema file.
class SchemaLayout : public ::testing::TestWithParam<FileRow> {};

// Comparing whole vectors catches missing, extra and reordered fields, not only wrong numbers,
// types or labels.
TEST_P(SchemaLayout, FieldsMatchTheTable) {
    const FileRow& row = GetParam();
    const FileDescriptor* file = findFile(row.file);
    // A null result stops this file's test with the "not registered" message rather than
    // dereferencing it.
    ASSERT_NE(file, nullptr) << row.file << " is not registered";
    // Syntax matters because proto2 and proto3 treat presence and empty strings differently on the
    // wire.
    EXPECT_EQ(file->syntax(), row.syntax);
    EXPECT_EQ(walk(file), row.fields);
}

// Each schema file must have no package and must depend on Common.proto alone; Common.proto itself
// imports nothing.
TEST_P(SchemaLayout, NoPackageAndOnlyTheCommonImport) {
    const FileDescriptor* file = findFile(GetParam().file);
    ASSERT_NE(file, nullptr);
    // An empty package keeps full names equal to the bare message names used by the table and by
    // the generated classes.
    EXPECT_EQ(file->package(), "");
    if (file->name() == "Common.proto") {
        // Common.proto is the base that every other file imports, so it must stand alone.
        EXPECT_EQ(file->dependency_count(), 0);
    } else {
        // ASSERT rather than EXPECT, so dependency(0) is never read on a file without imports.
        ASSERT_EQ(file->dependency_count(), 1);
        EXPECT_EQ(file->dependency(0)->name(), "Common.proto");
    }
}

// Plain messages only: the wire layout must not depend on anything but the tables.
TEST_P(SchemaLayout, NoEnumsNestingOptionsOrDefaults) {
    const FileDescriptor* file = findFile(GetParam().file);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->enum_type_count(), 0);
    EXPECT_EQ(file->service_count(), 0);
    // Services and extensions would add declarations that the tables do not list.
    EXPECT_EQ(file->extension_count(), 0);
    // An empty serialised options message means no file-level option is set at all.
    EXPECT_EQ(file->options().ByteSizeLong(), 0u);
    // Each top-level message is checked with its name on the trace, so a failure points at the
    // message and then the field.
    for (int m = 0; m < file->message_type_count(); ++m) {
        const Descriptor* msg = file->message_type(m);
        SCOPED_TRACE(msg->full_name());
        // Nested types, enums, oneofs, reserved ranges and extension ranges would all shape the
        // layout beyond what the rows describe.
        EXPECT_EQ(msg->nested_type_count(), 0);
        EXPECT_EQ(msg->enum_type_count(), 0);
        EXPECT_EQ(msg->oneof_decl_count(), 0);
        EXPECT_EQ(msg->reserved_range_count(), 0);
        EXPECT_EQ(msg->extension_range_count(), 0);
        // Message options, such as a map-entry marker or a deprecation flag, show up here as a
        // nonzero size.
        EXPECT_EQ(msg->options().ByteSizeLong(), 0u);
        for (int f = 0; f < msg->field_count(); ++f) {
            const FieldDescriptor* fd = msg->field(f);
            SCOPED_TRACE(fd->name());
            // Without explicit defaults, an absent proto2 field reads as its type's zero value, as
            // the accessor tests expect.
            EXPECT_FALSE(fd->has_default_value());
            // has_json_name reports an explicitly given JSON name, and none may be set.
            EXPECT_FALSE(fd->has_json_name());
            EXPECT_EQ(fd->options().ByteSizeLong(), 0u);
            // Only repeated numeric fields can be packed. Every repeated field in the tables is a
            // string, bytes or message, so this check holds as long as that stays so.
            EXPECT_FALSE(fd->is_packed());
        }
    }
}

// Each instance is named after its file up to the first dot, so Common.proto runs as
// AllFiles/SchemaLayout.FieldsMatchTheTable/Common.
INSTANTIATE_TEST_SUITE_P(AllFiles, SchemaLayout, ::testing::ValuesIn(expectedFiles()),
                         [](const ::testing::TestParamInfo<FileRow>& info) {
                             std::string name = info.param.file;
                             // Cutting at the first dot drops ".proto" and leaves a name of
                             // letters only, as gtest parameter names must be.
                             return name.substr(0, name.find('.'));
                         });

// Checks both count and order against kSchemaFiles. A schema file listed there without a table
// row, or a row out of order, fails here.
TEST(SchemaLayout, TableCoversEveryFile) {
    // std::size works on the array itself, so the count is the declared length of kSchemaFiles.
    ASSERT_EQ(expectedFiles().size(), std::size(schematest::kSchemaFiles));
    for (size_t i = 0; i < expectedFiles().size(); ++i) {
        EXPECT_STREQ(expectedFiles()[i].file, schematest::kSchemaFiles[i]);
    }
}

// The size of the serialised file descriptor pins down everything the tables do not
// list field by field (message order, names, types); it is also what the runtime
// registers at load.
struct DescriptorSize {
    // Registered name of the schema file.
    const char* file;
    // Expected ByteSizeLong of the FileDescriptorProto copied from the loaded descriptor.
    size_t bytes;
};

std::ostream& operator<<(std::ostream& os, const DescriptorSize& d) { return os << d.file << " " << d.bytes; }

class SchemaDescriptorSize : public ::testing::TestWithParam<DescriptorSize> {};

// CopyTo rebuilds the file's descriptor proto from the pool. An added or removed field, message or
// option, or a name of another length, shifts the serialised size.
TEST_P(SchemaDescriptorSize, SerialisedFileDescriptorHasTheStatedSize) {
    const FileDescriptor* file = findFile(GetParam().file);
    ASSERT_NE(file, nullptr);
    FileDescriptorProto proto;
    file->CopyTo(&proto);
    EXPECT_EQ(proto.ByteSizeLong(), GetParam().bytes);
}

// Only five of the schema files have a stated size; the rest are covered by the field tables
// alone.
INSTANTIATE_TEST_SUITE_P(Stated, SchemaDescriptorSize,
                         ::testing::Values(DescriptorSize{"AreaThesaurusCtg.proto", 601},
                                           DescriptorSize{"AreaThesaurusRes.proto", 555},
                                           DescriptorSize{"CheckVersion.proto", 541},
                                           DescriptorSize{"Feedback.proto", 301},
                                           DescriptorSize{"GetConfig.proto", 405}),
                         [](const ::testing::TestParamInfo<DescriptorSize>& info) {
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

// schemaAnchors supplies one descriptor per schema file, in kSchemaFiles order.
TEST(SchemaLayout, EveryFileIsRegisteredWithTheGeneratedPool) {
    const auto& anchors = schematest::schemaAnchors();
    ASSERT_EQ(anchors.size(), std::size(schematest::kSchemaFiles));
    for (size_t i = 0; i < anchors.size(); ++i) {
        EXPECT_EQ(anchors[i]->file()->name(), schematest::kSchemaFiles[i]);
        // Comparing pointers rather than names shows that lookup by name reaches the very file the
        // generated classes were built with.
        EXPECT_EQ(findFile(schematest::kSchemaFiles[i]), anchors[i]->file());
    }
}

}  // namespace
