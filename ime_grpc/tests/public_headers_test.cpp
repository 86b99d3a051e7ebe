// A Qt program's view of the panel IPC client: the public headers compile with
// Qt alone, pull in neither gRPC nor protobuf, and the implementation folders
// and the generated classes are not on the include path.
#include <gtest/gtest.h>

#include <QObject>
#include <QString>
#include <string>

#include "imeconfmgr.h"
#include "imegrpcclientmgri.h"
#include "imeipccommands.h"
#include "imeparamsbody.h"

#if defined(GRPCPP_GRPCPP_H) || defined(GRPC_SUPPORT_PORT_PLATFORM_H) || \
    defined(GRPC_IMPL_CODEGEN_PORT_PLATFORM_H)
#error "the public panel IPC headers include gRPC"
#endif
#if defined(GOOGLE_PROTOBUF_VERSION)
#error "the public panel IPC headers include protobuf"
#endif

#if __has_include("ime.pb.h") || __has_include("ime.grpc.pb.h") || __has_include("imeparamconvert.h")
#error "the generated classes or the schema folder are on the include path"
#endif
#if __has_include("imegrpcclient.h") || __has_include("timewheel.h") || __has_include("imegrpcservermgri.h")
#error "an implementation folder of the panel IPC is on the include path"
#endif

namespace {

// The shape a panel gives its listener: a QObject that turns messages into signals.
class PanelListener : public QObject, public GrpcClient::GrpcClientNotify {
public:
    void onNotify(ImeParamsBody& body) override { lastCommand = QString::fromStdString(body.command); }
    void onResponse(ImeParamsBody& body) override { lastCommand = QString::fromStdString(body.command); }
    QString lastCommand;
};

TEST(ImeGrpcPublicHeadersTest, ClientObjectIsOneAndTheSame) {
    GrpcClient::ImeGrpcClientMgrI* client = GrpcClient::GetImeGrpcClientMgrI();
    ASSERT_NE(nullptr, client);
    EXPECT_EQ(client, GrpcClient::GetImeGrpcClientMgrI());
}

TEST(ImeGrpcPublicHeadersTest, ListenerTakesBodiesBuiltFromTheConstants) {
    PanelListener listener;
    ImeParamsBody body(imeipc::kClientSymbolPad, imeipc::kCmdCommit, {{imeipc::kParamStr, "\xe4\xbd\xa0"}},
                       "", false, imeipc::kRetOk, imeipc::kErrSuccess, false);
    GrpcClient::GrpcClientNotify& notify = listener;
    notify.onNotify(body);
    EXPECT_EQ(QStringLiteral("commit"), listener.lastCommand);
    EXPECT_EQ(QString::fromUtf8("\xe4\xbd\xa0"), QString::fromStdString(body.params.at("str")));
}

TEST(ImeGrpcPublicHeadersTest, PortFileRoundTrip) {
    // gui_test_main gives this process its own HOME.
    EXPECT_EQ(0, ImeConfMgr::instance().saveLocalPort(45678));
    EXPECT_EQ(45678, ImeConfMgr::instance().loadLocalPort());
}

}  // namespace
