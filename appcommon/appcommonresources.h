// Registers the pictures the common dialogs show (scheme keyboards, warning
// sign). A static library's resources are dropped by the linker unless
// something calls into them, so the dialogs register them themselves.
#pragma once

void initAppCommonResources();
