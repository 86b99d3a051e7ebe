// The names of the user files a login swaps for the account's copies and of
// what a swap or a cloud dictionary install leaves beside them while it runs.
// Free of Qt: the input method's module looks for work left with them at
// every start (workLeft) without loading the swap's own code.
#pragma once

namespace userfiles {

// The folder of the user files, under the home.
constexpr char kFolder[] = ".config/tavrin";
// The three files a login sets aside, in the order each step takes them.
constexpr const char* kFiles[] = {"usercustom.bin", "userdict.bin", "inputmethod.ini"};
constexpr int kFileCount = 3;
constexpr int kDictionaryFile = 1;  // "userdict.bin"
constexpr int kSettingsFile = 2;    // "inputmethod.ini"
// The swap's record, and the lock the programs keep each other out with.
constexpr char kJournal[] = "account-swap.journal";
constexpr char kLockFile[] = "account-swap.lock";
// Appended to a file's path: where a logout moves the account's copy of a
// file the user did not have, before it deletes it.
constexpr char kDropSuffix[] = ".logout";
// The cloud dictionaries, and beside them the staging folder of an install.
constexpr char kCellFolder[] = "celldcits";
constexpr char kCellStaging[] = "celldcits.install";

}  // namespace userfiles
