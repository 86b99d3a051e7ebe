// The seven pages of the settings window: navigation captions, the names the
// search knows them by, and the start-up argument that opens the account page.
#pragma once

#include <QString>
#include <QStringList>

namespace prefcenter {

constexpr int kPageCount = 7;
enum Page { BasicPage = 0, DictionaryPage, ShortcutPage, SpeechPage, PinyinPage, WubiPage, AccountPage };

struct PageEntry {
    const char* label;        // navigation label object name
    const char* caption;      // navigation text
    const char* widget;       // page widget object name
    const char* searchTitle;  // the page's name in the search
};

const PageEntry& pageEntry(int index);  // index 0..6

// The page a search result row names: the text before the first "-->"
// matched exactly against the search titles; -1 when none matches.
int pageOfSearchText(const QString& text);

// Exactly one argument after the program name, whose first five characters
// are "login", opens the account page and its login action.
bool startsWithLogin(const QStringList& arguments);

}  // namespace prefcenter
