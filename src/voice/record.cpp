/*
 * Controls a capture source and forwards what it captures. Start and stop run under ojbMutex,
 * while each captured buffer reaches the receiver through AudioCBImpl under the separate cbMutex_,
 * so setting the receiver waits only for a delivery in progress.
 */
#include "record.h"

Record::Record() {}

Record::Record(std::unique_ptr<AudioSource> source) : in_stream(std::move(source)) {}

Record::~Record() { StopReord(); }

void Record::setSource(std::unique_ptr<AudioSource> source) {
    mutex_guard<thread_mutex> guard(ojbMutex);
    if (in_stream && recording_) in_stream->stop();
    recording_ = false;
    in_stream = std::move(source);
}

bool Record::StartReord(int deviceIndex) {
    mutex_guard<thread_mutex> guard(ojbMutex);
    if (!in_stream) in_stream = makeDefaultAudioSource();
    if (recording_) in_stream->stop();
    // The lambda keeps this. recording_ holds whether the source accepted the start, and stop is
    // called only on a source that did.
    recording_ = in_stream->start(deviceIndex, [this](const char* data, int len) { AudioCBImpl(data, len); });
    return recording_;
}

bool Record::StopReord() {
    mutex_guard<thread_mutex> guard(ojbMutex);
    if (in_stream && recording_) in_stream->stop();
    recording_ = false;
    return true;
}

bool Record::isRecording() {
    mutex_guard<thread_mutex> guard(ojbMutex);
    return recording_;
}

void Record::setAnsCb(AudioCB cb, void* user_data) {
    mutex_guard<thread_mutex> guard(cbMutex_);
    cb_ = cb;
    user_data_ = user_data;
}

void Record::AudioCBImpl(const char* data, int len) {
    mutex_guard<thread_mutex> guard(cbMutex_);
    if (cb_) cb_(data, len, user_data_);
}
