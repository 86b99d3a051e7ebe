/*
 * Keeps user words in 1024 hash buckets held by shared pointers, so a snapshot copies only the
 * pointers, and a later change copies just the bucket it touches, and only while a snapshot still
 * holds it. Every change goes through writable() and ends in refreshLeast(). refreshLeast() stores
 * each bucket's least used word, its rank and its position, so removeLeastUsed() chooses among the
 * 1024 bucket minima instead of every word. The word count and the exact byte length of the saved
 * form are updated on each change, so a snapshot knows its serialized size without a pass over the
 * words.
 */
#include "user_word_store.h"

#include <algorithm>

#include "byte_io.h"
#include "lexicon.h"
#include "syllable_inventory.h"

namespace orrery {
namespace {

// Some sixty words a bucket when full: a change copies that many at most.
constexpr size_t kBuckets = 1024;
// Rank given to a bucket with no words; removeLeastUsed skips every bucket ranked this.
constexpr uint64_t kEmpty = ~0ull;
// Magic, version, clock, count and the checksum after the entries.
constexpr size_t kFixedBytes = 20;

// Mixes each syllable id into the text's hash, so one text with different readings can land in
// different buckets; that is why removeText scans them all.
size_t bucketOf(const std::u16string& text, const std::vector<uint16_t>& syllables) {
    uint32_t h = textHash(text);
    for (uint16_t id : syllables) {
        h ^= id;
        h *= 16777619u;
    }
    return h % kBuckets;
}

// Saved size of one entry: 4 bytes of count, 4 of lastUsed, one length byte each for text and
// pinyin, then 2 per UTF-16 unit and the pinyin bytes. A two-unit word saved as "ni'hao" takes 10
// + 4 + 6 = 20.
size_t entryBytes(const UserWord& w) { return 10 + 2 * w.text.size() + savedPinyin(w.syllables).size(); }

// Uses go in the high half and the tick in the low half, so one comparison orders by uses and,
// among equal uses, puts the older tick first.
uint64_t rankOf(const UserWord& w) { return (static_cast<uint64_t>(w.count) << 32) | w.lastUsed; }

// Equal ranks fall back to text order, so a bucket's least used word is the same whatever order
// its words were added in.
bool usedLess(const UserWord& a, const UserWord& b) {
    const uint64_t ra = rankOf(a), rb = rankOf(b);
    return ra != rb ? ra < rb : userWordBefore(a, b);
}

bool sameWord(const UserWord& w, const std::u16string& text, const std::vector<uint16_t>& syllables) {
    return w.text == text && w.syllables == syllables;
}

}  // namespace

std::string savedPinyin(const std::vector<uint16_t>& syllables) {
    std::string out;
    for (uint16_t id : syllables) {
        if (!out.empty()) out += '\'';
        out += SyllableInventory::spelling(id);
    }
    return out;
}

bool userWordBefore(const UserWord& a, const UserWord& b) {
    return a.text != b.text ? a.text < b.text : a.syllables < b.syllables;
}

std::vector<const UserWord*> UserWordStore::Snapshot::sorted() const {
    std::vector<const UserWord*> words;
    words.reserve(size_);
    for (const auto& bucket : buckets_) {
        if (!bucket) continue;
        for (const UserWord& w : *bucket) words.push_back(&w);
    }
    std::sort(words.begin(), words.end(),
              [](const UserWord* a, const UserWord* b) { return userWordBefore(*a, *b); });
    return words;
}

std::string UserWordStore::Snapshot::serialize() const {
    ByteWriter w;
    w.reserve(bytes_);
    w.bytes("ORUD");
    w.u32(1);
    w.u32(clock_);
    w.u32(static_cast<uint32_t>(size_));
    // Entries are written in the order sorted() gives, so the file's order does not depend on
    // bucket layout.
    for (const UserWord* word : sorted()) {
        const std::string pinyin = savedPinyin(word->syllables);
        w.u32(word->count);
        w.u32(word->lastUsed);
        w.u8(static_cast<uint8_t>(word->text.size()));
        w.units(word->text);
        w.u8(static_cast<uint8_t>(pinyin.size()));
        w.bytes(pinyin);
    }
    // The checksum covers every byte written before it, header included.
    w.u32(checksum32(w.data()));
    return w.release();
}

UserWordStore::UserWordStore()
    : buckets_(kBuckets), leastRank_(kBuckets, kEmpty), leastAt_(kBuckets, 0), bytes_(kFixedBytes) {}

const UserWord* UserWordStore::find(const std::u16string& text,
                                    const std::vector<uint16_t>& syllables) const {
    const auto& bucket = buckets_[bucketOf(text, syllables)];
    if (!bucket) return nullptr;
    for (const UserWord& w : *bucket) {
        if (sameWord(w, text, syllables)) return &w;
    }
    return nullptr;
}

// A bucket a snapshot still shares is copied before it changes.
UserWordStore::Bucket& UserWordStore::writable(size_t bucket) {
    auto& p = buckets_[bucket];
    // A null bucket gets a new vector. A bucket whose use count shows another holder, such as a
    // snapshot, is copied so that holder keeps its words unchanged.
    if (!p)
        p = std::make_shared<Bucket>();
    else if (p.use_count() > 1)
        p = std::make_shared<Bucket>(*p);
    return *p;
}

UserWord& UserWordStore::place(const std::u16string& text, const std::vector<uint16_t>& syllables,
                               size_t* bucket) {
    *bucket = bucketOf(text, syllables);
    Bucket& words = writable(*bucket);
    for (UserWord& w : words) {
        if (sameWord(w, text, syllables)) return w;
    }
    // A new word starts with no uses and tick 0; use() and put() overwrite both straight after.
    words.push_back(UserWord{text, syllables, 0, 0});
    ++size_;
    bytes_ += entryBytes(words.back());
    // The reference points into the bucket's vector and holds only until that bucket next changes.
    return words.back();
}

void UserWordStore::use(const std::u16string& text, const std::vector<uint16_t>& syllables) {
    size_t bucket;
    UserWord& w = place(text, syllables, &bucket);
    ++w.count;
    // The clock advances before stamping, so the first use after a clock of 0 gets tick 1.
    w.lastUsed = ++clock_;
    refreshLeast(bucket);
}

void UserWordStore::put(UserWord word) {
    size_t bucket;
    UserWord& w = place(word.text, word.syllables, &bucket);
    // Count and tick are taken as given, not added to, and the store's clock is not moved.
    w.count = word.count;
    w.lastUsed = word.lastUsed;
    refreshLeast(bucket);
}

bool UserWordStore::removeText(const std::u16string& text) {
    bool removed = false;
    for (size_t b = 0; b < kBuckets; ++b) {
        if (!buckets_[b]) continue;
        const Bucket& shared = *buckets_[b];
        // Buckets without the text are skipped before writable(), so they are not copied away from
        // a snapshot that shares them.
        if (std::none_of(shared.begin(), shared.end(), [&](const UserWord& w) { return w.text == text; }))
            continue;
        Bucket& words = writable(b);
        // Walking down from the end lets each removal move the last word into slot i; that word
        // sat above i and was already checked.
        for (size_t i = words.size(); i-- > 0;) {
            if (words[i].text != text) continue;
            bytes_ -= entryBytes(words[i]);
            --size_;
            words[i] = std::move(words.back());
            words.pop_back();
        }
        // Removals move words around, so the least used word's position must be found again.
        refreshLeast(b);
        removed = true;
    }
    return removed;
}

bool UserWordStore::removeLeastUsed(UserWord* removed) {
    size_t victim = kBuckets;
    for (size_t b = 0; b < kBuckets; ++b) {
        if (leastRank_[b] == kEmpty) continue;
        // The lowest rank wins. Equal ranks go to the word first in text order, the same tie rule
        // usedLess applies inside a bucket.
        if (victim == kBuckets || leastRank_[b] < leastRank_[victim] ||
            (leastRank_[b] == leastRank_[victim] &&
             userWordBefore((*buckets_[b])[leastAt_[b]], (*buckets_[victim])[leastAt_[victim]]))) {
            victim = b;
        }
    }
    if (victim == kBuckets) return false;
    Bucket& words = writable(victim);
    // leastAt_ is current here because every change to a bucket ends in refreshLeast.
    UserWord& w = words[leastAt_[victim]];
    bytes_ -= entryBytes(w);
    --size_;
    *removed = std::move(w);
    // The last word fills the hole, then the bucket shrinks by one; order within a bucket carries
    // no meaning.
    w = std::move(words.back());
    words.pop_back();
    refreshLeast(victim);
    return true;
}

void UserWordStore::clear() {
    std::fill(buckets_.begin(), buckets_.end(), nullptr);
    // leastAt_ is left as it is, since a bucket ranked kEmpty is never looked up in it; the clock
    // is not reset either.
    std::fill(leastRank_.begin(), leastRank_.end(), kEmpty);
    size_ = 0;
    bytes_ = kFixedBytes;
}

void UserWordStore::refreshLeast(size_t bucket) {
    const Bucket* words = buckets_[bucket].get();
    if (!words || words->empty()) {
        leastRank_[bucket] = kEmpty;
        return;
    }
    uint32_t least = 0;
    for (uint32_t i = 1; i < words->size(); ++i) {
        // Starts at index 0 and replaces the candidate only when usedLess puts a word strictly
        // lower.
        if (usedLess((*words)[i], (*words)[least])) least = i;
    }
    leastAt_[bucket] = least;
    leastRank_[bucket] = rankOf((*words)[least]);
}

std::shared_ptr<const UserWordStore::Snapshot> UserWordStore::snapshot() const {
    auto s = std::make_shared<Snapshot>();
    // Copying the pointers raises each bucket's use count, which is what makes writable() copy a
    // bucket before its next change.
    s->buckets_.assign(buckets_.begin(), buckets_.end());
    s->clock_ = clock_;
    s->size_ = size_;
    s->bytes_ = bytes_;
    return s;
}

}  // namespace orrery
