/*
 * Builds the ordered list of default settings rows from two fixed tables and splices the optional
 * auto-sync switch between them. appConfigDefaults returns 41 rows, or 42 when withAutoSync is
 * set. Rows come from the two helpers below, so each row carries exactly one kind of default. A
 * flag row leaves its text as "", and a text row leaves its flag false.
 */
#include "appconfigdefaults.h"

namespace {

// A text row's value() yields its string, while a flag row's value() yields a bool, chosen by
// isBool.
AppConfigDefault text(const char* key, const char* value) { return {key, false, value, false}; }
AppConfigDefault flag(const char* key, bool value) { return {key, true, "", value}; }

// 29 rows, from the common keys through the speech keys; the auto-sync row, when present, must
// follow the last of them.
std::vector<AppConfigDefault> leadingRows() {
    return {
        text("common/input_mode", "1"),
        text("common/preliminary_word_num", "5"),
        text("common/status_bar_display", "1"),
        text("common/oneself_mode", "0"),
        text("common/conflict_name",
             "sogou-qimpanel-watchdog;sogou-qimpanel;sogouImeService;sogouImeService-watchdog"),
        flag("celldict/auto_update_celldict", false),
        text("five_stroke/five_stroke_enter_function", "1"),
        text("five_stroke/five_stroke_habit_decklink", "1"),
        text("five_stroke/five_stroke_habit_remind", "1"),
        text("five_stroke/input_style", "2"),
        text("phonetic/double_phonetic_plan", "1"),
        text("phonetic/full_phonetic_initials", "0"),
        text("phonetic/fuzzy_syllables", "000000000"),
        text("phonetic/phonetic_habit", "1"),
        text("shortcut/chinese_english_exchange", "1"),
        text("shortcut/exchange_handle", "1"),
        text("shortcut/page_turning_shortcut", "111"),
        flag("shortcut/speech_shortcut_enable", true),
        text("shortcut/speech_shortcut_value", "Ctrl+Alt+Z"),
        flag("shortcut/input_engine_enable", true),
        text("shortcut/input_engine_value", "Ctrl+Alt+X"),
        flag("shortcut/chinese_english_punctuation_enable", true),
        text("shortcut/chinese_english_punctuation_value", "Ctrl+Alt+C"),
        flag("shortcut/simplified_traditional_enable", true),
        text("shortcut/simplified_traditional_value", "Ctrl+Alt+M"),
        flag("shortcut/full_half_angle_enable", true),
        text("shortcut/full_half_angle_value", "Ctrl+Alt+N"),
        text("speech/speech_language", "1"),
        text("speech/speech_operate_style", "1"),
    };
}

// 12 rows that always come after the speech keys and the optional auto-sync row.
std::vector<AppConfigDefault> trailingRows() {
    return {
        flag("user_info/upload_data_userdict", true),
        flag("user_info/upload_data_defined", true),
        flag("user_info/upload_data_config", true),
        flag("user_info/download_data_userdict", true),
        flag("user_info/download_data_defined", true),
        flag("user_info/download_data_config", true),
        text("user_info/upload_last_time", ""),
        text("user_info/download_last_time", ""),
        text("handwriting/paint_color", "1"),
        text("handwriting/paint_width", "0"),
        flag("handwriting/pen_lifting_screen_enable", false),
        text("handwriting/pen_lifting_screen_time", "2"),
    };
}

}  // namespace

// Order is kept because the rows are written in this order. With withAutoSync true, indexes 0 to
// 28 are the leading rows, 29 is the auto-sync switch and 30 to 41 the trailing rows.
std::vector<AppConfigDefault> appConfigDefaults(bool withAutoSync) {
    std::vector<AppConfigDefault> rows = leadingRows();
    if (withAutoSync) {
        rows.push_back(flag("user_info/auto_sync_userdict_enable", false));
    }
    const std::vector<AppConfigDefault> tail = trailingRows();
    // Appends the trailing rows after whatever the vector already holds, so the switch stays
    // between the two tables.
    rows.insert(rows.end(), tail.begin(), tail.end());
    return rows;
}
