// Start-up helpers of the input-method module: the library search path of the
// programs it starts, fcitx's simplified/traditional add-on configuration, two
// empty hooks, a test for another vendor's panel program, and thin wrappers over
// the string utilities used by the hotkey code.
#pragma once

#include <string>
#include <vector>

// Prepends "/usr/lib/kestime" to LD_LIBRARY_PATH (overwriting it), without ever
// leaving an empty element behind.
void set_LD_LIBRARY_PATH();

// Makes "~/.config/fcitx/conf/fcitx-chttrans.config" name the "Native" engine
// when it names "OpenCC" or nothing, and rewrites the file. A file that does not
// parse is left alone.
void setChttrans2Default();

// Hooks kept for the module's call sites; they do nothing.
void killsogouqimpnael();
void killkestimeqimpnael();

// Whether "/usr/bin/sogou-qimpanel" exists.
bool is_sogou_qimpanel_exist();

int split_str(const char* str, std::vector<std::string>& subs_array, const char* spliter, bool trim,
              bool ignore_blank, bool supp_quote, bool trim_quote, bool supp_quanjiao);
std::string str_replace(const char* str, const char* src, const char* dst, bool trim);
