/*
 * Fills the shared account form with the recovery texts and sends the recovery worker's result to
 * the form's on_register. The connection is queued, so the slot runs on the dialog's thread, not
 * the worker's.
 */
#include "lookforpwddialog.h"

namespace {

const AccountFormDialog::Texts kLookforTexts = {
    "LookforPwdDialog", "找回密码", "新密码", "确       定",  nullptr,
    "密码找回成功",     "13px",     "13px",   "密码找回失败", "重新找回",
    "操作超时",         1,          false};

}  // namespace

LookforPwdDialog::LookforPwdDialog(QWidget* parent) : AccountFormDialog(kLookforTexts, parent) {
    connect(&m_worker, &LookforThread::invoke_register, this, &AccountFormDialog::on_register,
            Qt::QueuedConnection);
    attachOperationWorker();
}

LookforPwdDialog::~LookforPwdDialog() = default;
