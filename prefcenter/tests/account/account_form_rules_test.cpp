// The registration and password-recovery forms' checks, in their order, and
// how a code request's result reads, without a window.
#include <gtest/gtest.h>

#include "accountformrules.h"
#include "agreementlinks.h"
#include "test_support.h"

namespace {

// Inputs come first, then the expected result. An empty string means that field must show no
// error.
struct FormCase {
    const char* name;
    const char* phone;
    const char* code;
    const char* password;
    const char* confirmation;
    bool needsAgreement;
    bool agreed;
    const char* phoneError;
    const char* codeError;
    const char* passwordError;
    bool agreementError;
    bool proceed;
};

class AccountFormRules : public ::testing::TestWithParam<FormCase> {};

TEST_P(AccountFormRules, ChecksInOrder) {
    const FormCase& c = GetParam();
    // Each field's error is compared on its own, so one case can expect several messages at once.
    const prefcenter::AccountFormCheck check = prefcenter::checkAccountForm(
        QString::fromUtf8(c.phone), QString::fromUtf8(c.code), QString::fromUtf8(c.password),
        QString::fromUtf8(c.confirmation), c.needsAgreement, c.agreed);
    EXPECT_EQ(check.phoneError, QString::fromUtf8(c.phoneError));
    EXPECT_EQ(check.codeError, QString::fromUtf8(c.codeError));
    EXPECT_EQ(check.passwordError, QString::fromUtf8(c.passwordError));
    EXPECT_EQ(check.agreementError, c.agreementError);
    EXPECT_EQ(check.proceed, c.proceed);
}

// The phone needs exactly 11 digits, and a second digit of 2 is refused. For the code, these cases
// check only emptiness, so "1" passes. The password must mix letters and digits and have 6 to 30
// characters: FiveMixed (5) and ThirtyOneMixed (31) fail while ThirtyMixed (30) passes. An empty
// confirmation reads like an empty password. In these cases the agreement error appears only when
// every field passes and needsAgreement is set.
INSTANTIATE_TEST_SUITE_P(
    Cases, AccountFormRules,
    ::testing::Values(
        FormCase{"Valid", "13812345678", "424201", "abc123", "abc123", true, true, "", "", "", false, true},
        FormCase{"EmptyPhoneAndCodeBothShown", "", "", "abc123", "abc123", true, true, "手机号不能为空",
                 "验证码不能为空", "", false, false},
        FormCase{"TenDigits", "1381234567", "1", "abc123", "abc123", true, true, "手机号格式不正确", "", "",
                 false, false},
        FormCase{"SecondDigitTwo", "12812345678", "1", "abc123", "abc123", true, true, "手机号格式不正确", "",
                 "", false, false},
        FormCase{"EmptyPassword", "13812345678", "1", "", "abc123", true, true, "", "", "密码不能为空", false,
                 false},
        FormCase{"EmptyConfirmation", "13812345678", "1", "abc123", "", true, true, "", "", "密码不能为空",
                 false, false},
        FormCase{"Mismatch", "13812345678", "1", "abc123", "abc124", true, true, "", "", "两次密码输入不一致",
                 false, false},
        FormCase{"DigitsOnly", "13812345678", "1", "123456", "123456", true, true, "", "", "密码不符合规范",
                 false, false},
        FormCase{"LettersOnly", "13812345678", "1", "abcdef", "abcdef", true, true, "", "", "密码不符合规范",
                 false, false},
        FormCase{"FiveMixed", "13812345678", "1", "abc12", "abc12", true, true, "", "", "密码不符合规范",
                 false, false},
        FormCase{"ThirtyOneMixed", "13812345678", "1", "a123456789012345678901234567890",
                 "a123456789012345678901234567890", true, true, "", "", "密码不符合规范", false, false},
        FormCase{"ThirtyMixed", "13812345678", "1", "a12345678901234567890123456789",
                 "a12345678901234567890123456789", true, true, "", "", "", false, true},
        // A password error wins over the others' messages and the agreement.
        FormCase{"PasswordErrorWithEmptyPhone", "", "", "abc", "abd", true, false, "手机号不能为空",
                 "验证码不能为空", "两次密码输入不一致", false, false},
        FormCase{"NotAgreed", "13812345678", "1", "abc123", "abc123", true, false, "", "", "", true, false},
        FormCase{"FieldErrorHidesAgreement", "", "1", "abc123", "abc123", true, false, "手机号不能为空", "",
                 "", false, false},
        FormCase{"RecoveryHasNoAgreement", "13812345678", "1", "abc123", "abc123", false, false, "", "", "",
                 false, true}),
    [](const ::testing::TestParamInfo<FormCase>& info) { return std::string(info.param.name); });

// flow and rc go in; error is the expected text, empty for none.
struct CodeCase {
    int flow;
    int rc;
    const char* error;
};

TEST(AccountFormRules, CodeRequestResults) {
    // The same rc reads differently by flow: 100002 gives a message only in flow 0, and 6 only in
    // flow 1. -2 gives the same message in both flows. Every other listed rc, 0 included, gives an
    // empty string.
    const CodeCase cases[] = {
        {0, 100002, "此手机号已注册过"},
        {0, -2, "当前网络不可用"},
        {0, 0, ""},
        {0, -1, ""},
        {0, 6, ""},
        {1, 6, "此手机号未注册过"},
        {1, -2, "当前网络不可用"},
        {1, 0, ""},
        {1, 100002, ""},
        {1, 100107, ""},
    };
    for (const CodeCase& c : cases) {
        EXPECT_EQ(prefcenter::codeRequestError(c.flow, c.rc), QString::fromUtf8(c.error))
            << "flow " << c.flow << " rc " << c.rc;
    }
}

TEST(AccountFormRules, ResendText) {
    // The seconds appear unpadded inside the brackets, followed by s, for both 60 and 1.
    EXPECT_EQ(prefcenter::resendText(60), QString::fromUtf8("重新发送(60s)"));
    EXPECT_EQ(prefcenter::resendText(1), QString::fromUtf8("重新发送(1s)"));
}

struct HostCase {
    const char* setting;  // nullptr: unset
    const char* agreement;
};

TEST(AgreementLinks, HostIsASetting) {
    // A host, with or without a port, replaces the built-in host. A value with a path, query,
    // quote or space falls back to the built-in URL, as does an empty value, so a setting can
    // change only the host.
    const HostCase cases[] = {
        {nullptr, "https://www.kestime.invalid/linux/help/agreement.html"},
        {"help.example.test", "https://help.example.test/linux/help/agreement.html"},
        {"help.example.test:8443", "https://help.example.test:8443/linux/help/agreement.html"},
        // Not a host: the built-in one, never a changed path or scheme.
        {"evil.test/x?y=\"", "https://www.kestime.invalid/linux/help/agreement.html"},
        {"a b", "https://www.kestime.invalid/linux/help/agreement.html"},
        {"", "https://www.kestime.invalid/linux/help/agreement.html"},
    };
    for (const HostCase& c : cases) {
        // A null setting unsets the variable, and each ScopedEnv lasts one iteration, so cases do
        // not leak into each other.
        testsupport::ScopedEnv env("KESTIME_WEB_HOST", c.setting);
        EXPECT_EQ(prefcenter::agreementUrl().toString(), QString(c.agreement))
            << (c.setting ? c.setting : "-");
        // The privacy URL is expected to be the agreement URL with "agreement" replaced by
        // "private", so both follow the same host setting.
        QString privacy = QString(c.agreement).replace("agreement", "private");
        EXPECT_EQ(prefcenter::privacyUrl().toString(), privacy);
        const QString sentence = prefcenter::agreementSentence();
        EXPECT_TRUE(sentence.startsWith(QString::fromUtf8("我已阅读并接受<a href=\"") + c.agreement + "\">"))
            << sentence.toStdString();
        // The two links are joined by &amp;, the HTML-escaped ampersand, and each link text sits
        // in a font tag of the same colour.
        EXPECT_TRUE(
            sentence.contains(QString::fromUtf8("<font color='#1987F6'>用户协议</font></a>&amp;<a href=\"") +
                              privacy + "\"><font color='#1987F6'>隐私政策</font></a>"))
            << sentence.toStdString();
    }
}

}  // namespace
