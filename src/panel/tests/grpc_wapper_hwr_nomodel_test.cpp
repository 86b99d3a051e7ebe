// The handwriting panel's commands while the recognition model is missing:
// every message is dropped without a reply and retries the initialisation.
#include <gtest/gtest.h>

#include "grpc_wapper.h"
#include "imeipccommands.h"
#include "test_support.h"

class GrpcWapperHwrTest : public ::testing::Test {
protected:
    static void notify(GrpcWapper& w, const std::string& command) {
        ImeParamsBody msg(imeipc::kClientHwr, command, {{"recogManner", "4096"}}, "{\"points\": []}", false,
                          0, "", false);
        if (!w.hwrReady()) w.InitHwrEngine();
        w.onNotifyHwr(msg);
    }
};

TEST_F(GrpcWapperHwrTest, MissingModelDropsAndRetries) {
    GrpcWapper w;
    for (const char* cmd : {imeipc::kCmdProcess, imeipc::kCmdWordAssociation, imeipc::kCmdProcess}) {
        notify(w, cmd);
        EXPECT_FALSE(w.hwrReady()) << cmd;
    }
    EXPECT_EQ(-1, w.InitHwrEngine());
    // What the failed start-ups left behind goes with the release.
    w.releaseHwrEngine();
    EXPECT_EQ(nullptr, w.hwrEngine());
}
