// The dictation microphone: starts and stops an audio source and hands each
// captured buffer to the receiver that is set.
#pragma once

#include <memory>

#include "audio_source.h"
#include "thread_mutex.h"

// Receives one captured buffer; `len` in bytes.
typedef void (*AudioCB)(const char* data, int len, void* user_data);

class Record {
public:
    Record();
    explicit Record(std::unique_ptr<AudioSource> source);
    ~Record();

    // Opens and starts capture; a negative index means the default device.
    bool StartReord(int deviceIndex);
    // Stops capture when it runs; always true.
    bool StopReord();
    // Sets or (null) clears the receiver; waits for a delivery in progress.
    void setAnsCb(AudioCB cb, void* user_data);
    void AudioCBImpl(const char* data, int len);
    bool isRecording();

    // Replaces the audio source (stopping the old one first).
    void setSource(std::unique_ptr<AudioSource> source);

    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;

private:
    std::unique_ptr<AudioSource> in_stream;
    bool recording_ = false;
    thread_mutex ojbMutex;
    AudioCB cb_ = nullptr;
    thread_mutex cbMutex_;
    void* user_data_ = nullptr;
};
