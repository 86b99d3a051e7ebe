// The bytes panel messages hold inside the server on one path, per stream and
// in all: on the way in from a stream's read to the end of its dispatch, or on
// the way out from AsyncSendData through the sender's queue and the stream's
// backlog to the end of its write. Every byte is charged when the message is
// queued and given back when its last copy is gone, so a panel that sends
// without end, or one that never reads, cannot make the server grow without
// bound, however many streams it opens.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

class ClientStream;
class ImeParamsBody;

class StreamBudget {
public:
    // The bytes of one message, charged to one stream; given back when destroyed.
    class Charge {
    public:
        Charge() = default;
        Charge(Charge&& other) noexcept { *this = std::move(other); }
        Charge& operator=(Charge&& other) noexcept;
        Charge(const Charge&) = delete;
        Charge& operator=(const Charge&) = delete;
        ~Charge() { release(); }

        void release();
        size_t bytes() const { return bytes_; }
        uint64_t stream() const { return stream_; }

    private:
        friend class StreamBudget;
        StreamBudget* budget_ = nullptr;
        uint64_t stream_ = 0;
        size_t bytes_ = 0;
    };

    // `name` is only for the log.
    StreamBudget(const char* name, size_t perStream, size_t total);
    StreamBudget(const StreamBudget&) = delete;
    StreamBudget& operator=(const StreamBudget&) = delete;

    // The way out. 0 and `charge` holds the bytes; 1 the stream no longer takes
    // messages; -1 refused, the stream's own share being full (or the stream ended
    // to make room). When the total would pass its bound, the stream holding the
    // most is ended first: its backlog is dropped at once. Bytes that ended
    // streams still hold while the sender drops them count only towards a hard
    // bound of twice the total. A message always fits an empty stream and an
    // empty budget, however large it is.
    int reserve(const std::shared_ptr<ClientStream>& stream, size_t bytes, Charge* charge);
    // The way in: waits until the stream's share and the total leave room, which
    // the dispatch threads make as they finish. False, with nothing charged, when
    // `stop` turns true first (the stream was ended).
    bool reserveWaiting(const std::shared_ptr<ClientStream>& stream, size_t bytes, Charge* charge,
                        const std::function<bool()>& stop);
    // The message now waits for another stream (its name logged in again).
    void transfer(Charge* charge, const std::shared_ptr<ClientStream>& to);

    size_t total();
    size_t heldBy(const ClientStream& stream);
    // The most ever held at once.
    size_t peak();

    // What a body costs: its texts and a fixed share for the objects around them.
    static size_t sizeOf(const ImeParamsBody& body);

    // Once the budget empties after holding this much, freed memory is handed
    // back to the system (the allocator would keep it for the process).
    static constexpr size_t kTrimAfterBytes = 8u << 20;

private:
    struct Holder {
        std::weak_ptr<ClientStream> stream;
        size_t bytes = 0;
        bool ended = false;  // being ended to make room: never chosen again
    };

    // `out` holds nothing yet.
    void take(Holder& holder, uint64_t id, size_t bytes, Charge* out);
    void give(uint64_t stream, size_t bytes);
    bool fits(const Holder& holder, size_t bytes) const;
    // Takes bytes off a holder, forgetting it once it holds nothing.
    void drop(std::map<uint64_t, Holder>::iterator holder, size_t bytes);
    // The holder of the most bytes that is not being ended yet, or null.
    Holder* largest(uint64_t* id);

    const char* name_;
    const size_t perStream_;
    const size_t total_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::map<uint64_t, Holder> holders_;  // streams holding bytes, by id
    size_t held_ = 0;
    size_t endedBytes_ = 0;  // the part of held_ that ended streams hold
    size_t peak_ = 0;
    size_t sinceTrim_ = 0;  // the most held since memory was last handed back
};
