/*
 * Checks the account forms without touching any widget, so the dialogs only display the results.
 * checkAccountForm gathers every field error in a single pass and checks the agreement only after
 * all fields pass. phoneError and codeRequestError turn input or a service result code into the
 * text shown under the phone field.
 */
#include "accountformrules.h"

#include <QRegularExpression>

namespace prefcenter {

const char kPhonePattern[] = "1[3456789]\\d{9}";
const char kPasswordCharsPattern[] = "[0-9A-Za-z]+";
const char kPasswordRulePattern[] = "^(?![0-9]+$)(?![a-zA-Z]+$)[0-9A-Za-z]{6,30}$";

QString phoneError(const QString& phone) {
    if (phone.isEmpty()) {
        return QString::fromUtf8("手机号不能为空");
    }
    // A match must begin at the first character; the validator keeps the field
    // to at most eleven such characters.
    static const QRegularExpression pattern(kPhonePattern);
    const QRegularExpressionMatch match = pattern.match(phone);
    if (!match.hasMatch() || match.capturedStart() != 0) {
        return QString::fromUtf8("手机号格式不正确");
    }
    return QString();
}

AccountFormCheck checkAccountForm(const QString& phone, const QString& code, const QString& password,
                                  const QString& confirmation, bool needsAgreement, bool agreed) {
    AccountFormCheck check;
    check.phoneError = phoneError(phone);
    if (code.isEmpty()) {
        check.codeError = QString::fromUtf8("验证码不能为空");
    }
    // Password checks run in this order and only the first failure is kept: a missing field, then
    // a mismatch, then the rule. For example, "abc123" passes, and "123456" fails as all digits.
    static const QRegularExpression rule(kPasswordRulePattern);
    if (password.isEmpty() || confirmation.isEmpty()) {
        check.passwordError = QString::fromUtf8("密码不能为空");
    } else if (password != confirmation) {
        check.passwordError = QString::fromUtf8("两次密码输入不一致");
    } else if (!rule.match(password).hasMatch()) {
        check.passwordError = QString::fromUtf8("密码不符合规范");
    }
    // All three field errors are set before this return, so every faulty field is marked at once.
    if (!check.passwordError.isEmpty() || !check.phoneError.isEmpty() || !check.codeError.isEmpty()) {
        return check;
    }
    // The agreement is looked at only once the fields pass, so its error never shows alongside a
    // field error.
    if (needsAgreement && !agreed) {
        check.agreementError = true;
        return check;
    }
    check.proceed = true;
    return check;
}

QString codeRequestError(int flow, int rc) {
    if (rc == -2) {
        return QString::fromUtf8("当前网络不可用");
    }
    // The same code reads differently per flow: flow 0 with 100002 means the number is already
    // registered, and flow 1 with 6 means it is not. Any other code yields an empty text, which
    // counts as sent.
    if (flow == 0 && rc == 100002) {
        return QString::fromUtf8("此手机号已注册过");
    }
    if (flow == 1 && rc == 6) {
        return QString::fromUtf8("此手机号未注册过");
    }
    return QString();
}

// For example, resendText(59) gives "重新发送(59s)".
QString resendText(int seconds) { return QString::fromUtf8("重新发送(%1s)").arg(seconds); }

}  // namespace prefcenter
