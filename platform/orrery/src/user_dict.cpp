#include "user_dict.h"

#include <mutex>
#include <system_error>
#include <thread>

#include "byte_io.h"
#include "lexicon_format.h"
#include "orr_engine.h"
#include "orrery/orr_sdk.h"

namespace orrery {
namespace {

Lexicon lexiconOf(const UserWordStore::Snapshot& words) {
    Lexicon lex;
    for (const UserWord* w : words.sorted()) lex.add(w->text, w->syllables, w->count);
    lex.finish();
    return lex;
}

}  // namespace

// A rebuild of the settled index from a snapshot, on a thread of its own.
struct UserDict::IndexBuild {
    uint64_t upTo = 0;   // the change serial the snapshot holds
    size_t evicted = 0;  // words evicted before it
    std::mutex mutex;    // guards the three below
    bool done = false;
    bool ok = false;
    Lexicon lexicon;
    std::thread thread;

    ~IndexBuild() {
        if (thread.joinable()) thread.join();
    }
    void run(const UserWordStore::Snapshot& words) {
        Lexicon lex;
        bool built = true;
        try {
            lex = lexiconOf(words);
        } catch (...) {  // out of memory: the reader rebuilds it when it needs it
            built = false;
        }
        // What the words replaced since the last build left free (many of them
        // in the arena of the thread that parsed the file) goes back; before
        // the build is offered, so that taking it never waits for this.
        OrrEngine::releaseFreePages();
        std::lock_guard<std::mutex> hold(mutex);
        lexicon = std::move(lex);
        ok = built;
        done = true;
    }
};

UserDict::UserDict() = default;
UserDict::~UserDict() = default;
UserDict::UserDict(UserDict&&) = default;
UserDict& UserDict::operator=(UserDict&&) = default;

int UserDict::parse(const void* data, size_t size, UserDict& out) {
    UserDict dict;
    if (size == 0 || data == nullptr) {
        out = std::move(dict);
        return ORR_OK;
    }
    if (size < 20) return ORR_E_RES_FORMAT;
    ByteReader tail(static_cast<const uint8_t*>(data) + size - 4, 4);
    const uint32_t stored = tail.u32();
    if (checksum32(std::string(static_cast<const char*>(data), size - 4)) != stored) return ORR_E_RES_FORMAT;
    ByteReader r(data, size - 4);
    r.expectMagic("ORUD");
    const uint32_t version = r.u32();
    dict.words_.setClock(r.u32());
    const uint32_t count = r.u32();
    if (!r.ok() || version != 1 || count > kCapacity) return ORR_E_RES_FORMAT;
    std::vector<uint16_t> ids;
    for (uint32_t i = 0; i < count; ++i) {
        UserWord w;
        w.count = r.u32();
        w.lastUsed = r.u32();
        w.text = r.units(r.u8());
        const std::string pinyin = r.bytes(r.u8());
        if (!r.ok() || w.text.empty() || !parsePinyin(pinyin, ids)) return ORR_E_RES_FORMAT;
        w.syllables = ids;
        dict.words_.put(std::move(w));
    }
    if (!r.atEnd()) return ORR_E_RES_FORMAT;
    // Built with the parse, off the thread that types where the loader can
    // manage that, rather than at the first key.
    dict.refreshLexicons();
    out = std::move(dict);
    return ORR_OK;
}

std::shared_ptr<const UserDict::Snapshot> UserDict::saveSnapshot(bool sizeOnly) const {
    if (sizeOnly || !saving_) saving_ = words_.snapshot();
    return saving_;
}

void UserDict::saved(const Snapshot* snapshot) const {
    if (saving_.get() == snapshot) saving_.reset();
}

void UserDict::learn(const std::u16string& text, const std::vector<uint16_t>& syllables) {
    // The format keeps lengths in one byte; longer words are not worth learning.
    if (text.empty() || text.size() > 255 || syllables.empty() || savedPinyin(syllables).size() > 255) return;
    if (!words_.find(text, syllables) && words_.size() >= kCapacity) {
        UserWord dropped;
        if (words_.removeLeastUsed(&dropped)) {
            recentKeys_.erase(Key{std::move(dropped.text), std::move(dropped.syllables)});
            ++evictedSinceBuild_;
        }
    }
    words_.use(text, syllables);
    recentKeys_[Key{text, syllables}] = ++changes_;
    recentStale_ = true;
    takeIndexBuild(changedSinceBuild() > kRecentWaitLimit);
    if (!build_ && !settledStale_ && changedSinceBuild() > kRecentLimit) startIndexBuild();
}

bool UserDict::remove(const std::u16string& text) {
    if (!words_.removeText(text)) return false;
    build_.reset();
    settledStale_ = true;
    recentStale_ = true;
    return true;
}

void UserDict::clear() {
    words_.clear();
    build_.reset();
    settledStale_ = true;
    recentStale_ = true;
}

uint32_t UserDict::uses(const std::u16string& text, const std::vector<uint16_t>& syllables) const {
    const UserWord* w = words_.find(text, syllables);
    return w ? w->count : 0;
}

void UserDict::startIndexBuild() {
    auto build = std::make_unique<IndexBuild>();
    build->upTo = changes_;
    build->evicted = evictedSinceBuild_;
    IndexBuild* b = build.get();
    std::shared_ptr<const Snapshot> words = words_.snapshot();
    try {
        b->thread = std::thread([b, words] { b->run(*words); });
    } catch (const std::system_error&) {
        b->run(*words);  // no thread to be had: built here
    }
    build_ = std::move(build);
}

bool UserDict::takeIndexBuild(bool wait) {
    if (!build_) return false;
    if (!wait) {
        std::lock_guard<std::mutex> hold(build_->mutex);
        if (!build_->done) return false;
    }
    if (build_->thread.joinable()) build_->thread.join();
    std::unique_ptr<IndexBuild> build = std::move(build_);
    if (!build->ok) {
        settledStale_ = true;
        return true;
    }
    settled_ = std::move(build->lexicon);
    for (auto it = recentKeys_.begin(); it != recentKeys_.end();) {
        it = it->second <= build->upTo ? recentKeys_.erase(it) : std::next(it);
    }
    evictedSinceBuild_ -= build->evicted;
    recentStale_ = true;
    return true;
}

void UserDict::finishIndexBuild() { takeIndexBuild(true); }

void UserDict::refreshLexicons() const {
    if (settledStale_) {
        settled_ = lexiconOf(*words_.snapshot());
        recentKeys_.clear();
        evictedSinceBuild_ = 0;
        settledStale_ = false;
        recentStale_ = true;
    }
    if (recentStale_) {
        Lexicon lex;
        for (const auto& kv : recentKeys_) {
            if (const UserWord* w = words_.find(kv.first.first, kv.first.second))
                lex.add(w->text, w->syllables, w->count);
        }
        lex.finish();
        recent_ = std::move(lex);
        recentStale_ = false;
    }
}

const Lexicon& UserDict::settledLexicon() const {
    refreshLexicons();
    return settled_;
}

const Lexicon& UserDict::recentLexicon() const {
    refreshLexicons();
    return recent_;
}

}  // namespace orrery
