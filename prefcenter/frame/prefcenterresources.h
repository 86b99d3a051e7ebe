// Registers the settings window's pictures (":/res/..."), drawn at build time.
// A static library's resources are dropped by the linker unless called.
#pragma once

void initPrefcenterResources();
