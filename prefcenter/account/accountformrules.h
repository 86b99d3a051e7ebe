// What the registration and password-recovery forms accept, decided without a
// widget: the checks in their order, and how a code request's result reads.
#pragma once

#include <QString>

namespace prefcenter {

constexpr int kPhoneMaxLength = 16;
constexpr int kCodeMaxLength = 10;
constexpr int kPasswordMaxLength = 64;
// Validator patterns: the beginning of a mobile number; letters and digits.
extern const char kPhonePattern[];
extern const char kPasswordCharsPattern[];
// 6 to 30 letters and digits, neither all digits nor all letters.
extern const char kPasswordRulePattern[];

// "手机号不能为空", "手机号格式不正确", or empty for a valid number.
QString phoneError(const QString& phone);

// The verdict on the register (or confirm) button, before any service call.
// An empty text means that label is hidden.
struct AccountFormCheck {
    QString phoneError;
    QString codeError;
    QString passwordError;
    bool agreementError = false;
    // The form passed; the code still has to be the one sent to this phone.
    bool proceed = false;
};

// `needsAgreement`: the registration form's agreement box exists.
AccountFormCheck checkAccountForm(const QString& phone, const QString& code, const QString& password,
                                  const QString& confirmation, bool needsAgreement, bool agreed);

// A code request's result: the text shown under the phone field, or empty
// when the code counts as sent and the countdown starts. `flow` is the code's
// purpose (0 registration, 1 password recovery).
QString codeRequestError(int flow, int rc);

// The code button's text while counting down from `seconds`.
QString resendText(int seconds);

}  // namespace prefcenter
