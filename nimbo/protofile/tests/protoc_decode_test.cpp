// The stated byte layouts, decoded by an independent decoder: the protoc program
// reading the schema files themselves, not the generated code.
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <memory>
#include <string>

#include "schema_test_util.h"
#include "test_support.h"
#include "wire_examples.h"

using google::protobuf::Message;
using google::protobuf::util::MessageDifferencer;

namespace {

struct ProtocRun {
    int status = -1;
    std::string output;
};

// Every piece of the command line is fixed by the build or by the table, and the
// paths are quoted; no outside text reaches the shell.
ProtocRun protocDecode(const std::string& message, const std::string& file, const std::string& input,
                       const std::string& output) {
    const std::string cmd = std::string("'") + NIMBO_PROTOC + "' -I '" + NIMBO_PROTO_DIR +
                            "' --decode=" + message + " " + file + " < '" + input + "' > '" + output +
                            "' 2>/dev/null";
    ProtocRun run;
    run.status = std::system(cmd.c_str());
    run.output = testsupport::readFile(output);
    return run;
}

class ProtocDecode : public ::testing::TestWithParam<schematest::WireExample> {};

TEST_P(ProtocDecode, ProtocReadsTheStatedBytesAsTheStatedMessage) {
    const auto& ex = GetParam();
    std::unique_ptr<Message> expected = schematest::newMessage(ex.message);
    ASSERT_NE(expected, nullptr) << ex.message;
    ASSERT_TRUE(schematest::fromText(ex.text, expected.get()));

    testsupport::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    testsupport::writeFile(dir.file("body.bin"), schematest::fromHex(ex.hex));
    const ProtocRun run = protocDecode(ex.message, expected->GetDescriptor()->file()->name(),
                                       dir.file("body.bin"), dir.file("body.txt"));
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << "protoc failed for " << ex.message;

    std::unique_ptr<Message> decoded = schematest::newMessage(ex.message);
    ASSERT_TRUE(schematest::fromText(run.output, decoded.get())) << run.output;
    EXPECT_TRUE(MessageDifferencer::Equals(*decoded, *expected)) << "protoc read:\n" << run.output;
}

INSTANTIATE_TEST_SUITE_P(Stated, ProtocDecode, ::testing::ValuesIn(schematest::kWireExamples),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
