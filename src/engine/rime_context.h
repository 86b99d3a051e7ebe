// The record into which the key session renders what fcitx shows: the
// preedit line with its cursor, one page of candidates and the text a commit
// would produce. Texts are UTF-8 and belong to the session that filled them.
#pragma once

// Xlib spells Bool as a macro; only define it where nobody did.
#ifndef Bool
typedef int Bool;
#endif

typedef struct rime_composition_t {
    int length;      // bytes of the preedit
    int cursor_pos;  // byte positions in the preedit
    int sel_start;
    int sel_end;
    char* preedit;
} RimeComposition;

typedef struct rime_candidate_t {
    char* text;
    char* comment;
    void* reserved;
} RimeCandidate;

typedef struct rime_menu_t {
    int page_size;
    int page_no;
    Bool is_last_page;
    int highlighted_candidate_index;
    int num_candidates;
    RimeCandidate* candidates;
    char* select_keys;
} RimeMenu;

typedef struct rime_context_t {
    int data_size;
    RimeComposition composition;
    RimeMenu menu;
    char* commit_text_preview;
} RimeContext;
