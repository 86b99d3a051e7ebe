// The parameters of an input instance, as set through Orr_SetParam.
#pragma once

#include <cstdint>
#include <string>

namespace orrery {

enum class InputMethod { Pinyin, DoublePinyin, Wubi, Stroke };

struct SessionParams {
    InputMethod method = InputMethod::Pinyin;
    int doublePinyinScheme = 1;
    uint32_t fuzzyMask = 0;

    // 0, ORR_E_BAD_PARAM_KEY or ORR_E_BAD_PARAM_VALUE; nothing changes on failure.
    int set(const std::string& key, const std::string& value);
    int get(const std::string& key, std::string& value) const;
};

}  // namespace orrery
