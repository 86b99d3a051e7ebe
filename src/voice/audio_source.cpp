/*
 * Implements the two audio sources, each handing 2,048-byte buffers of 16 kHz, 16-bit mono audio
 * to a sink. The PortAudio source opens an input stream whose callback forwards each buffer. The
 * WAV source parses the whole file up front; a worker thread then feeds its PCM in fixed blocks,
 * followed by silence, and waits between blocks on a condition variable that stop() signals.
 * makeDefaultAudioSource picks between the two from the environment.
 */
#include "audio_source.h"

#include <portaudio.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "dongle_log.h"

namespace {
const double kSampleRate = 16000;
const unsigned long kFramesPerBuffer = 1024;
// kFramesPerBuffer frames of one 16-bit channel make kBufferBytes: 1,024 × 2 = 2,048.
const int kBufferBytes = 2048;

void printPaError(PaError err) {
    printf("An error occured while using the portaudio stream\n");
    printf("Error number: %d\n", err);
    printf("Error message: %s\n", Pa_GetErrorText(err));
}

// The caller must make sure four bytes exist at `at`; each char goes through uint8_t first, so
// bytes above 127 do not sign-extend.
uint32_t le32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

uint16_t le16(const std::string& b, size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }
}  // namespace

// ---- PortAudio ----

PortAudioSource::~PortAudioSource() { stop(); }

// Runs on PortAudio's callback thread; frameCount * 2 is the byte length of one-channel paInt16
// frames, so 1,024 frames give 2,048 bytes. Returning paContinue keeps the stream running.
int PortAudioSource::onBuffer(const void* input, void*, unsigned long frameCount, const void*, unsigned long,
                              void* userData) {
    PortAudioSource* self = static_cast<PortAudioSource*>(userData);
    if (input && self->sink_) self->sink_(static_cast<const char*>(input), static_cast<int>(frameCount * 2));
    return paContinue;
}

bool PortAudioSource::start(int deviceIndex, Sink sink) {
    // Stopping first releases any earlier stream and sink, so start may be called again on the
    // same object.
    stop();
    PaError err = Pa_Initialize();
    if (err != paNoError) {
        Pa_Terminate();
        printPaError(err);
        return false;
    }
    // A negative index picks the default input device, which is paNoDevice when there is none.
    PaDeviceIndex device = deviceIndex < 0 ? Pa_GetDefaultInputDevice() : deviceIndex;
    const PaDeviceInfo* info = device == paNoDevice ? nullptr : Pa_GetDeviceInfo(device);
    if (!info) {
        DONGLELOG_ERROR("PortAudioSource::start | no input device %d", device);
        return false;
    }
    PaStreamParameters in;
    in.device = device;
    in.channelCount = 1;
    in.sampleFormat = paInt16;
    in.suggestedLatency = info->defaultLowInputLatency;
    in.hostApiSpecificStreamInfo = nullptr;
    // The sink is set before the stream opens because the callback reads sink_ through `this`;
    // each failure path after this clears it again.
    sink_ = std::move(sink);
    PaStream* stream = nullptr;
    err = Pa_OpenStream(&stream, &in, nullptr, kSampleRate, kFramesPerBuffer, paNoFlag,
                        reinterpret_cast<PaStreamCallback*>(&PortAudioSource::onBuffer), this);
    if (err != paNoError) {
        printf("Pa_OpenStream intputParameters.device:%d, err:%d\n", in.device, err);
        sink_ = nullptr;
        return false;
    }
    // A stream that opened but does not run would look like a silent microphone.
    err = Pa_StartStream(stream);
    if (err != paNoError) {
        printPaError(err);
        Pa_CloseStream(stream);
        sink_ = nullptr;
        return false;
    }
    stream_ = stream;
    return true;
}

// With no stream running this returns at once, so a second stop or the destructor after stop does
// nothing.
void PortAudioSource::stop() {
    if (!stream_) return;
    // Closing aborts the stream and waits for a callback in progress.
    Pa_CloseStream(static_cast<PaStream*>(stream_));
    stream_ = nullptr;
    sink_ = nullptr;
}

// ---- WAV file ----

WavFileSource::WavFileSource(std::string path, int bufferPauseMs)
    : path_(std::move(path)), bufferPauseMs_(bufferPauseMs < 0 ? 0 : bufferPauseMs) {}

WavFileSource::~WavFileSource() { stop(); }

bool WavFileSource::readWav(const std::string& path, std::string& pcm) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
        DONGLELOG_ERROR("WavFileSource::readWav | not a WAV file: %s", path.c_str());
        return false;
    }
    bool formatOk = false;
    // Walks the chunks: each has a 4-byte id and a 4-byte little-endian size, then its body. A
    // chunk whose body runs past the end of the file stops the walk.
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const size_t size = le32(bytes, at + 4);
        const size_t body = at + 8;
        if (body + size > bytes.size()) break;
        // The fmt chunk must give PCM (format 1), one channel, 16000 Hz and 16 bits per sample; a
        // later fmt chunk replaces an earlier verdict.
        if (id == "fmt " && size >= 16) {
            formatOk = le16(bytes, body) == 1 && le16(bytes, body + 2) == 1 &&
                       le32(bytes, body + 4) == 16000 && le16(bytes, body + 14) == 16;
        } else if (id == "data") {
            if (!formatOk) break;
            pcm = bytes.substr(body, size);
            return true;
        }
        // Chunk bodies are padded to an even length: a 7-byte chunk at 12 is followed by the next
        // chunk at 12 + 8 + 7 + 1 = 28.
        at = body + size + (size & 1);
    }
    DONGLELOG_ERROR("WavFileSource::readWav | no 16 kHz 16-bit mono PCM data in %s", path.c_str());
    return false;
}

bool WavFileSource::start(int, Sink sink) {
    stop();
    std::string pcm;
    if (!readWav(path_, pcm)) return false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = false;
    }
    thread_ = std::thread(&WavFileSource::run, this, std::move(pcm), std::move(sink));
    return true;
}

void WavFileSource::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // The join is skipped when stop runs on the worker thread itself, for example from inside the
    // sink, because a thread cannot join itself.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void WavFileSource::run(std::string pcm, Sink sink) {
    const std::string silence(kBufferBytes, '\0');
    size_t at = 0;
    // Checks stopping_ before each buffer and calls the sink outside the lock. It then waits
    // bufferPauseMs_, or less if stop() wakes it.
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (stopping_) return;
        }
        if (at < pcm.size()) {
            // The last block is padded with zeros to full size: with 5,000 bytes of PCM, the third
            // block holds 904 bytes and 1,144 zeros.
            std::string block = pcm.substr(at, kBufferBytes);
            block.resize(kBufferBytes, '\0');
            at += kBufferBytes;
            sink(block.data(), kBufferBytes);
        } else {
            sink(silence.data(), kBufferBytes);
        }
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait_for(lock, std::chrono::milliseconds(bufferPauseMs_), [this] { return stopping_; });
    }
}

std::unique_ptr<AudioSource> makeDefaultAudioSource() {
    const char* wav = getenv("KESTIME_VOICE_WAV");
    if (wav && *wav) {
        DONGLELOG_INFO("makeDefaultAudioSource | audio from %s", wav);
        return std::unique_ptr<AudioSource>(new WavFileSource(wav));
    }
    return std::unique_ptr<AudioSource>(new PortAudioSource());
}
