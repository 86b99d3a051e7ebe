// An Engine bound to the build tree's engine library, created on the engine's
// fixture resources with the module's fixed resource list, and the user's
// settings and files in a private HOME.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orr_engine.h"
#include "orr_session.h"
#include "test_support.h"

namespace enginetest {

// "section/key" = value lines of "inputmethod.ini".
struct Setting {
    const char* key;
    const char* value;
};

// The fixture resources' folders.
std::string imeDir();
std::string wubiDir();

// The module's twelve fixed resources, with the user's two files in `home`.
std::vector<OrrResource> standardResources(const std::string& userdict, const std::string& usercustom);

// UTF-16LE with a byte-order mark, as "usercustom.bin" is stored.
std::string utf16leFile(const std::string& utf8);

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Rewrites "inputmethod.ini" with these values (defaults for the rest) and reloads it.
    void settings(const std::vector<Setting>& values);
    std::string userdictPath() const { return home.file("userdict.bin"); }
    std::string usercustomPath() const { return home.file("usercustom.bin"); }

    testsupport::TempDir home;
    Engine e;
};

// A key session on the engine; keys are typed one by one.
class SessionTest : public EngineTest {
protected:
    void TearDown() override;
    // The keys of keySequence(), each taken key followed by a context as fcitx
    // asks for one; returns the last key's result.
    ProcessKeyResult type(const std::string& keys);
    ProcessKeyResult key(OrrKeySym sym) { return sess.ProcessKey(&e, sym); }
    // A choice key as the module handles it: ProcessKey, then GetCommit on 0
    // (and a fresh context when nothing was committed).
    // Returns the committed text, or "" when nothing was committed.
    std::string choose(OrrKeySym sym);
    // Chooses the candidate showing `text` on the current page by its digit.
    std::string chooseShown(const std::string& text);
    // A fresh context (zeroed record); false when nothing is shown.
    bool context(rime_context_t& out);
    std::vector<std::string> page();

    OrrSession sess;
};

}  // namespace enginetest
