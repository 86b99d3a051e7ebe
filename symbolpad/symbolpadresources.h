// Registers the panel's pictures drawn at build time. A static library's
// resources are dropped by the linker unless something calls into them.
#pragma once

void initSymbolpadResources();
