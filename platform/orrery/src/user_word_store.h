// The user dictionary's words, kept in copy-on-write buckets. A snapshot
// shares the buckets, so taking one costs a copy of the bucket pointers, and
// a change after it copies only the bucket it touches: the snapshot can be
// serialised on another thread while words go on being learned. Each bucket
// knows its least used word, so the word to drop from a full dictionary is
// found among the buckets' without walking every word, whatever order the
// words were loaded in.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orrery {

struct UserWord {
    std::u16string text;
    std::vector<uint16_t> syllables;
    uint32_t count = 0;     // uses
    uint32_t lastUsed = 0;  // the store's clock at the last use
};

// Text order, then syllables: the order of the saved file.
bool userWordBefore(const UserWord& a, const UserWord& b);
// The syllables as saved: "ni'hao".
std::string savedPinyin(const std::vector<uint16_t>& syllables);

class UserWordStore {
public:
    using Bucket = std::vector<UserWord>;

    // The words at one moment. Never changed again: read on any thread.
    class Snapshot {
    public:
        size_t size() const { return size_; }
        // The words in text order.
        std::vector<const UserWord*> sorted() const;
        // The saved form ("ORUD", see user_dict.h) and its length, known
        // without serialising.
        std::string serialize() const;
        size_t serializedSize() const { return bytes_; }

    private:
        friend class UserWordStore;
        std::vector<std::shared_ptr<const Bucket>> buckets_;
        uint32_t clock_ = 0;
        size_t size_ = 0;
        size_t bytes_ = 0;
    };

    UserWordStore();

    size_t size() const { return size_; }
    uint32_t clock() const { return clock_; }
    void setClock(uint32_t clock) { clock_ = clock; }
    const UserWord* find(const std::u16string& text, const std::vector<uint16_t>& syllables) const;
    // One more use of the word (added with no use when new), stamped with
    // the next tick of the clock.
    void use(const std::u16string& text, const std::vector<uint16_t>& syllables);
    // Puts a word as read from a file, replacing an equal one.
    void put(UserWord word);
    // Removes every reading of the text; true when there was one.
    bool removeText(const std::u16string& text);
    // Removes the least used word, the oldest among equals (the first in text
    // order among words used as often at the same tick); false when empty.
    bool removeLeastUsed(UserWord* removed);
    void clear();
    std::shared_ptr<const Snapshot> snapshot() const;

private:
    Bucket& writable(size_t bucket);
    UserWord& place(const std::u16string& text, const std::vector<uint16_t>& syllables, size_t* bucket);
    void refreshLeast(size_t bucket);

    std::vector<std::shared_ptr<Bucket>> buckets_;  // null: empty
    std::vector<uint64_t> leastRank_;               // per bucket: its least used word's uses and tick
    std::vector<uint32_t> leastAt_;                 // and where it lies in the bucket
    uint32_t clock_ = 0;
    size_t size_ = 0;
    size_t bytes_;  // of the saved form
};

}  // namespace orrery
