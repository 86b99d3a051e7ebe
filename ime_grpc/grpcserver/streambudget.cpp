/*
 * Counts the bytes that queued panel messages hold, per stream in holders_ and in all in held_,
 * under one mutex. reserve and reserveWaiting charge a stream and fill a Charge. When the total
 * would pass its bound, reserve ends the stream holding the most and retries. A Charge gives its
 * bytes back through give when released or destroyed, which wakes reserveWaiting's waiters and can
 * hand freed memory back to the system. transfer moves a charge's bytes to another stream without
 * changing the total.
 */
#include "streambudget.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>

#include "clientstream.h"
#include "dongle_log.h"
#include "imeparamsbody.h"

// Gives the static constant storage, as C++ before 17 needs for a constant that is bound to a
// reference.
constexpr size_t StreamBudget::kTrimAfterBytes;

namespace {
// The body, its shared pointer, the queue slot and the wire message around the texts.
constexpr size_t kMessageOverhead = 256;
constexpr size_t kParamOverhead = 64;
}  // namespace

// Releases what this charge held before taking the other's, so assigning over a live charge gives
// its bytes back. The source is left empty, so its destructor gives nothing twice.
StreamBudget::Charge& StreamBudget::Charge::operator=(Charge&& other) noexcept {
    if (this != &other) {
        release();
        budget_ = other.budget_;
        stream_ = other.stream_;
        bytes_ = other.bytes_;
        other.budget_ = nullptr;
        other.bytes_ = 0;
    }
    return *this;
}

void StreamBudget::Charge::release() {
    if (budget_) budget_->give(stream_, bytes_);
    budget_ = nullptr;
    bytes_ = 0;
}

StreamBudget::StreamBudget(const char* name, size_t perStream, size_t total)
    : name_(name), perStream_(perStream), total_(total) {}

// For example, clientname and command of 5 bytes, data of 100, no errstr and one param "k"="v"
// cost 256 + 110 + 64 + 2 = 432.
size_t StreamBudget::sizeOf(const ImeParamsBody& body) {
    size_t bytes = kMessageOverhead + body.clientname.size() + body.command.size() + body.data.size() +
                   body.errstr.size();
    for (const auto& param : body.params) bytes += kParamOverhead + param.first.size() + param.second.size();
    return bytes;
}

bool StreamBudget::fits(const Holder& holder, size_t bytes) const {
    // An empty stream always passes its own share. The same goes for an empty budget below.
    const bool ownShare = holder.bytes == 0 || holder.bytes + bytes <= perStream_;
    // What ended streams still hold is on its way out (the sender drops their
    // queued messages as it comes to them): it does not count against the live
    // streams, up to a second total.
    const size_t live = held_ - endedBytes_;
    // With total_ 1000, held_ 1500 and endedBytes_ 900, live is 600, so 300 more fit: 900 <= 1000
    // and 1800 <= 2000.
    const bool inAll = held_ == 0 || (live + bytes <= total_ && held_ + bytes <= 2 * total_);
    return ownShare && inAll;
}

void StreamBudget::drop(std::map<uint64_t, Holder>::iterator holder, size_t bytes) {
    const size_t dropped = std::min(holder->second.bytes, bytes);
    holder->second.bytes -= dropped;
    // Bytes of an ended stream also leave endedBytes_. The min keeps it from wrapping below zero.
    if (holder->second.ended) endedBytes_ -= std::min(endedBytes_, dropped);
    if (holder->second.bytes == 0) holders_.erase(holder);
}

void StreamBudget::take(Holder& holder, uint64_t id, size_t bytes, Charge* out) {
    holder.bytes += bytes;
    held_ += bytes;
    peak_ = std::max(peak_, held_);
    sinceTrim_ = std::max(sinceTrim_, held_);
    out->budget_ = this;
    out->stream_ = id;
    out->bytes_ = bytes;
}

StreamBudget::Holder* StreamBudget::largest(uint64_t* id) {
    Holder* most = nullptr;
    for (auto& entry : holders_) {
        // Skipping ended holders means each stream is chosen as a victim at most once.
        if (entry.second.ended || entry.second.bytes == 0) continue;
        if (!most || entry.second.bytes > most->bytes) {
            most = &entry.second;
            *id = entry.first;
        }
    }
    return most;
}

int StreamBudget::reserve(const std::shared_ptr<ClientStream>& stream, size_t bytes, Charge* charge) {
    if (!stream->accepting()) return 1;
    const uint64_t id = stream->id();
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // Looked up again on every pass because the map can change while the lock is dropped.
        // operator[] creates an empty holder for a new stream.
        Holder& holder = holders_[id];
        if (holder.stream.expired()) holder.stream = stream;
        if (holder.ended) return -1;
        if (holder.bytes > 0 && holder.bytes + bytes > perStream_) {
            DONGLELOG_ERROR("StreamBudget::reserve | %s, stream:%p holds %zu bytes, %zu more refused", name_,
                            static_cast<void*>(stream.get()), holder.bytes, bytes);
            return -1;
        }
        if (fits(holder, bytes)) {
            take(holder, id, bytes, charge);
            return 0;
        }
        uint64_t victimId = 0;
        Holder* victim = largest(&victimId);
        if (!victim) {
            // What is left is on its way out with streams already ended.
            DONGLELOG_ERROR("StreamBudget::reserve | %s, %zu bytes held in all, %zu more refused", name_,
                            held_, bytes);
            // Removes the empty holder that operator[] created, so refusals leave no entries
            // behind.
            if (holder.bytes == 0) holders_.erase(id);
            return -1;
        }
        victim->ended = true;
        endedBytes_ += victim->bytes;
        std::shared_ptr<ClientStream> ending = victim->stream.lock();
        DONGLELOG_WARN("StreamBudget::reserve | %s, %zu bytes held in all, ending stream:%p holding %zu",
                       name_, held_, static_cast<void*>(ending.get()), victim->bytes);
        // end() releases charges, whose give locks mutex_. Calling it under the lock would
        // deadlock.
        lock.unlock();
        // Drops its backlog, which gives its bytes back through their charges.
        if (ending) ending->end();
        lock.lock();
        // The caller's own stream was the largest and is now ended, so its message is refused.
        if (victimId == id) return -1;
    }
}

bool StreamBudget::reserveWaiting(const std::shared_ptr<ClientStream>& stream, size_t bytes, Charge* charge,
                                  const std::function<bool()>& stop) {
    const uint64_t id = stream->id();
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        Holder& holder = holders_[id];
        if (fits(holder, bytes)) {
            holder.stream = stream;
            take(holder, id, bytes, charge);
            return true;
        }
        // Removes the empty holder while waiting, so an idle waiter does not stay in holders_.
        if (holder.bytes == 0) holders_.erase(id);
        if (stop()) return false;
        // The stop condition has no signal of its own: look again now and then.
        freed_.wait_for(lock, std::chrono::milliseconds(100));
    }
}

void StreamBudget::transfer(Charge* charge, const std::shared_ptr<ClientStream>& to) {
    if (!charge->budget_ || charge->stream_ == to->id()) return;
    std::lock_guard<std::mutex> guard(mutex_);
    auto from = holders_.find(charge->stream_);
    if (from != holders_.end()) drop(from, charge->bytes_);
    Holder& holder = holders_[to->id()];
    holder.stream = to;
    holder.bytes += charge->bytes_;
    // Bytes moved onto an ended stream count as on their way out. held_ stays as it is, because
    // the bytes only change holder.
    if (holder.ended) endedBytes_ += charge->bytes_;
    charge->stream_ = to->id();
}

void StreamBudget::give(uint64_t stream, size_t bytes) {
    bool trim = false;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        auto holder = holders_.find(stream);
        if (holder != holders_.end()) drop(holder, bytes);
        // Trims at most once per fill of 8 MiB: the budget must empty again after held_ reached
        // kTrimAfterBytes.
        held_ -= std::min(held_, bytes);
        if (held_ == 0 && sinceTrim_ >= kTrimAfterBytes) {
            sinceTrim_ = 0;
            trim = true;
        }
    }
    // Notifies and trims outside the lock, so waiters and reservers are not held up by
    // malloc_trim.
    freed_.notify_all();
    if (trim) {
        DONGLELOG_INFO("StreamBudget::give | %s empty again, handing freed memory back", name_);
        malloc_trim(0);
    }
}

size_t StreamBudget::total() {
    std::lock_guard<std::mutex> guard(mutex_);
    return held_;
}

size_t StreamBudget::heldBy(const ClientStream& stream) {
    std::lock_guard<std::mutex> guard(mutex_);
    auto holder = holders_.find(stream.id());
    return holder == holders_.end() ? 0 : holder->second.bytes;
}

size_t StreamBudget::peak() {
    std::lock_guard<std::mutex> guard(mutex_);
    return peak_;
}
