// The output of the logging engine: a log file written through a standard
// I/O stream, rotated by rename or by truncation.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

class DongleLog_Mutex;
class DongleLog_Cfg;

class DongleLog_IO {
public:
    virtual int open(const char* fn, DongleLog_Mutex* lock, int mode, void* rev) = 0;
    virtual int close() = 0;
    virtual int write(const char* text) = 0;
    virtual int write(const wchar_t* text) = 0;
    virtual int write(const void* data, int len) = 0;
    virtual int empty() = 0;
    virtual void flush() = 0;
    virtual size_t size() = 0;
    virtual int backup(const char* bname) = 0;
    virtual void* handle() = 0;
    virtual DongleLog_Mutex* mutex() = 0;
    virtual void mutex(DongleLog_Mutex* lock) = 0;
    virtual DongleLog_Cfg* config() = 0;
    virtual void config(DongleLog_Cfg* cfg) = 0;

protected:
    // Owners delete the concrete type.
    ~DongleLog_IO() = default;
};

class DongleLog_IO_FILE : public DongleLog_IO {
public:
    DongleLog_IO_FILE() = default;
    DongleLog_IO_FILE(const DongleLog_IO_FILE&) = delete;
    DongleLog_IO_FILE& operator=(const DongleLog_IO_FILE&) = delete;

    // Opens (creating with mode 0600) and appends; never truncates.
    // Mode 0 "a+t", 1 "a+b", 2 "wt", 3 "wb". 0 or the system error number.
    int open(const char* fn, DongleLog_Mutex* lock, int mode, void* rev) override;
    int close() override;
    int write(const char* text) override;
    int write(const wchar_t* text) override;
    int write(const void* data, int len) override;
    int empty() override;
    void flush() override;
    size_t size() override;
    // To the file's own name: empties it. Otherwise renames the file to
    // `bname` and opens a fresh one under the old name.
    int backup(const char* bname) override;
    void* handle() override { return file_; }
    DongleLog_Mutex* mutex() override { return lock_; }
    void mutex(DongleLog_Mutex* lock) override { lock_ = lock; }
    DongleLog_Cfg* config() override { return cfg_; }
    void config(DongleLog_Cfg* cfg) override { cfg_ = cfg; }
    virtual ~DongleLog_IO_FILE();

private:
    // Before a write, after one the disk refused: the file ends on a line
    // feed again. False while the disk refuses that too (the text is dropped:
    // it would go on the cut line).
    bool endCutLine();

    FILE* file_ = nullptr;
    // A write or flush failed, so the file may end inside a line.
    bool cut_ = false;
    // Bytes in the file, counted as they are written: asking the stream would
    // cost a seek on every line. Wide text has no byte count: -1 asks the stream.
    long size_ = 0;
    std::string fn_;
    DongleLog_Mutex* lock_ = nullptr;
    DongleLog_Cfg* cfg_ = nullptr;
};

// Makes a distinct type of T, so that each use of the output class is a type
// of its own.
template <typename T, typename E>
class DongleLog_Uni_Type : public T {
public:
    virtual ~DongleLog_Uni_Type() {}
    operator T&() { return *this; }
};

class __DONGLELOG_TOK_DongleLog_IO_FILE_sr_donglelogDongleLog_IO_FILE__ {};
