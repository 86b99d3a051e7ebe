// Where dictation audio comes from: 16 kHz, 16-bit mono buffers handed to a
// sink on the source's own thread. The microphone (PortAudio) is the default;
// a WAV file source serves tests and sessions without a microphone.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class AudioSource {
public:
    // Receives one buffer; `len` in bytes.
    typedef std::function<void(const char* data, int len)> Sink;

    virtual ~AudioSource() {}
    // Starts delivering buffers to `sink`; a negative index means the default
    // device. false when capture could not start (nothing will be delivered).
    virtual bool start(int deviceIndex, Sink sink) = 0;
    // Stops delivering; returns once no delivery runs any more.
    virtual void stop() = 0;
};

// Microphone capture through PortAudio: 16,000 Hz, one channel, paInt16, 1,024
// frames (2,048 bytes) per buffer on PortAudio's callback thread.
class PortAudioSource : public AudioSource {
public:
    ~PortAudioSource() override;
    bool start(int deviceIndex, Sink sink) override;
    void stop() override;

private:
    static int onBuffer(const void* input, void* output, unsigned long frameCount, const void* timeInfo,
                        unsigned long statusFlags, void* userData);
    void* stream_ = nullptr;
    Sink sink_;
};

// Plays a 16 kHz, 16-bit mono WAV file as if spoken into a microphone: 2,048-byte
// buffers from its own thread, then silence until stopped, like a quiet room.
// `bufferPauseMs` is the pause between buffers (64 is real time).
class WavFileSource : public AudioSource {
public:
    explicit WavFileSource(std::string path, int bufferPauseMs = 64);
    ~WavFileSource() override;
    bool start(int deviceIndex, Sink sink) override;
    void stop() override;

    // The PCM bytes of a 16 kHz, 16-bit mono PCM WAV file; false (with a log
    // line) for anything else.
    static bool readWav(const std::string& path, std::string& pcm);

private:
    void run(std::string pcm, Sink sink);

    const std::string path_;
    const int bufferPauseMs_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
};

// The source the module uses: a WavFileSource when KESTIME_VOICE_WAV names a
// file (test sessions without a sound card), else the microphone.
std::unique_ptr<AudioSource> makeDefaultAudioSource();
