// The twelve resources the engine is given at start, in the order it loads them.
#pragma once

#include <string>
#include <vector>

#include "orr_engine.h"

// Installed tables are read from `imeDir`; the user's dictionary and custom
// phrases from the two paths given.
std::vector<OrrResource> fixedResourceTable(const std::string& imeDir, const std::string& userdict,
                                            const std::string& usercustom);
