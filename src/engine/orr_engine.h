// The module's one binding to the conversion engine: binds the library, creates
// the engine on a resource folder, loads and unloads resources (owning their
// names and bytes while the engine reads them), creates input instances, sets
// their parameters and offers the one-shot services of the panel dispatcher.
// It also keeps the user dictionary and the custom phrases in step with their
// files (user_resource.cpp).
//
// Every operation enters the engine under orrEngineMutex(), so the threads that
// share the global engine enter it one at a time. The one exception is the
// reload of a user file that another program replaced, and the bytes of a
// user dictionary's save: they run on threads of their own and rely on the
// engine library serialising its entry points itself, which it does while
// parsing or serialising nothing under its lock. A reload's record is made
// under the mutex by the next check (user_file_reload.cpp).
#pragma once

#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine_inst.h"
#include "kestime_cfg.h"
#include "known_file.h"
#include "latest_job_thread.h"
#include "orrery/orr_sdk.h"
#include "userdict_writer.h"

// A resource to load: the name the engine knows it by (a cloud dictionary's
// full path), the file to read and its ResType.
struct OrrResource {
    std::string name;
    std::string path;
    int id = 0;
};

class Engine {
public:
    static constexpr int PER_COUNT = 5;  // the user dictionary is written every fifth learned word
    // How long the reset's look at the user dictionary serves the save of the
    // word committed right after; a key as slow or slower looks again.
    static constexpr std::chrono::milliseconds kLookServes{500};
    // Far above any dictionary of the catalogue; a larger file is refused unread.
    static constexpr size_t kMaxCloudDictBytes = 64u << 20;

    ~Engine();

    // Binds ORR_LIBRARY_PATH; 0, or -1 when it does not open or a name is missing.
    static int LoadLibrary();
    // The same for another copy of the library (the build tree's, in tests).
    static int LoadLibrary(const char* path);
    static int UnloadLibrary();

    int Init(const char* resourceDir);
    int Release();

    // Loads in order; 0, or the first failure's code. A failure stops the list,
    // except for the user's own files: a damaged one is set aside and the
    // resource starts empty, and the items after it are loaded in any case.
    // `goOn` (when given) is asked before each item and after each piece of a
    // file read: false begins no further item and ends the read under way
    // (fcitx ending during start). Each call tells the caller that the
    // loading goes on, however slowly the files are read.
    int LoadResource(const OrrResource* list, int count, const std::function<bool()>& goOn = nullptr);
    // Each cloud dictionary in its own call, so that one bad file keeps no other
    // from loading. 0, or the first failure's code. `goOn` as for LoadResource.
    int LoadCloudDictionaries(const std::vector<std::string>& paths,
                              const std::function<bool()>& goOn = nullptr);
    // Reads a cloud dictionary's file: a regular file of at most
    // kMaxCloudDictBytes, no symbolic link, read without waiting on it (a FIFO or
    // a device is refused unopened). 0, or sp::read_regular_file's errno;
    // `goOn` as for sp::read_regular_file.
    static int ReadCloudDictionary(const std::string& path, std::string* bytes,
                                   const std::function<bool()>& goOn = nullptr);
    // Loads a resource whose bytes the caller has read: the engine lock, which
    // typing waits for, is never held while a file is read. 0, -2 when it holds
    // too few bytes to be one, else the engine's code.
    int LoadResourceBytes(const OrrResource& res, const std::string& bytes);
    // One type (the first loaded resource of it), or -1 for all.
    int UnloadResource(int type);
    // A cloud dictionary by path; 0 also when it is not loaded.
    int UnloadThesaurusResource(const std::string& path);

    EngineInst* NewEngineInst();
    int DeleteEngineInst(EngineInst* inst);
    int SetParam(EngineInst* inst, const char* key, int value);

    int TradToSimple(const std::string& src, std::string& out);
    int WordToPinyin(const std::string& word, std::string& pinyin);
    // 0, -1 (no engine), -2 (no instance); `count` is the engine's count.
    int WordAssociation(const std::string& word, std::vector<std::string>& words, int& count);

    int findIndex(int type) const;
    int unLoadRes(int type, const char* name);

    // User dictionary and custom phrases.
    // A file another program replaced (its modification time to the
    // nanosecond, size or inode differ from the file last read or written,
    // and so do its bytes) is read and loaded on a thread of its own, what the
    // engine held serving until then; a small file is done before the check
    // returns. Words learned meanwhile are added to the dictionary read. A
    // file that cannot be read (it exists) keeps what the engine holds, and
    // nothing is written over it until it has been read; a damaged one is set
    // aside only once it has stopped changing (a copy still being written).
    int CheckUserdictResource();
    int CheckUsercustomResource();
    // Both checks of an input reset, the two files looked at together.
    struct UserFilesChecked {
        int userdict = 0;
        int usercustom = 0;
    };
    UserFilesChecked CheckUserFiles();
    // Waits for the reloads under way and records them; the first one's
    // failure, or 0.
    int FinishUserFileReloads();
    int CommitUserWord(const std::u16string& code, int contextType);
    int ModifyUserdictResource(const std::u16string& code, int contextType);
    int ModifyUserdictResource(const std::string& word, int contextType);
    int SaveUserdictResource(int type);
    // Writes the user dictionary when learned words are not on disk yet, and
    // with `wait` waits for the write (and for a reload under way): before
    // everything is unloaded and when fcitx ends, so that no learned word is
    // lost at the end. A file another program replaced is not written over,
    // nor one that cannot be read: with `wait`, -1 and the words lost logged.
    int FlushUserdictResource(bool wait = true);
    // The user dictionary's file is not written while held: the one in place
    // may be an account's copy that a later repair of the user files takes
    // out of use (the repair failed). The words learned meanwhile are kept as
    // while the file is read again; let go (a repair succeeded), the file in
    // place is read again and they are added to what it holds. Nothing
    // stranded beside it is removed while held either.
    void HoldUserdictWrites();
    void ReleaseUserdictWrites();
    // Waits for the user dictionary's writes under way (they run on a thread
    // of their own); the last one's result: 0, -3 or -4 as for a save, or
    // UserdictWriter::kReplaced.
    int WaitUserdictWritten();

    // kLookServes for this engine: a test's keys then save the same way on a
    // busy machine (a long span), or always look again (zero).
    void setLookServes(std::chrono::milliseconds span) { lookServes_ = span; }

    // Read-only views of the state.
    const OrrInterface* pInterface() const { return pInterface_; }
    const std::vector<ResLoadParam>& vecIRes() const { return vecIRes_; }
    const std::vector<OrrResource>& vecORes() const { return vecORes_; }
    // The modification times (seconds) of the files last read or written.
    time_t userdictMT() const { return secondsOf(writer_.base()); }
    time_t usercustomMT() const { return secondsOf(usercustomKnown_.stamp); }
    int userwordCount() const { return userwordCount_; }
    // Learned words not on disk yet (a failed write's too).
    int unsavedWords() const { return unsavedWords_ + writer_.unwritten(); }

    // A replaced user file of at most this size (some ten thousand words or
    // phrases) is waited for, for at most kReloadWaitUs; a larger one is read
    // behind the keys at once.
    static constexpr long long kSmallUserFileBytes = 512 * 1024;
    static constexpr int kReloadWaitUs = 4000;
    // A damaged file is judged once its stamp held this long: a copy still
    // being written over it changes in between.
    static constexpr std::chrono::milliseconds kSettledDamaged{1000};

private:
    // A resource loaded into the engine, not yet in the records.
    struct LoadedFile {
        OrrResource res;
        ResLoadParam param{};  // the name and bytes the engine now reads
        KnownFile known;       // the file's stamp before it was read, and its bytes' digest
        int rc = 0;
        int readError = 0;       // errno of a file that is there but could not be read
        bool sameBytes = false;  // holds what the engine holds: nothing loaded
        KnownFile was;           // with sameBytes: the file known when it was looked at
    };
    // What a reload looks at besides the file.
    struct ReloadLook {
        KnownFile known;  // the file the engine's resource is in step with
        // The stamp of a damaged file at the first look, and when.
        KestimeCfg::FileStamp* damaged;
        std::chrono::steady_clock::time_point* damagedSince;
    };
    // A word learned while the user dictionary is read again, added to what is read.
    struct LearnedWord {
        std::u16string units;
        WordType type;
        int context;
    };
    // At most this many are kept for the dictionary being read (a replaced one
    // that cannot be read keeps them until it can).
    static constexpr size_t kMaxLearnedDuringReload = 10000;

    int loadOne(const OrrResource& res, const std::function<bool()>& goOn);
    // The dictionaries stopped saves kept beside the user dictionary at
    // `path`, judged against the one just loaded (`loaded`: from its file)
    // and removed when they hold nothing to lose, else named in the log.
    void settleKeptDictionaries(const std::string& path, bool loaded);
    // Reads res.path and loads it; touches no record, so it also runs on the
    // reload thread. A damaged user dictionary is kept under another name and
    // starts empty; a phrase file the engine refuses is left in place (the
    // module never writes it): at start the seeded phrase serves, a reload
    // fails and the old phrases serve.
    // With `look` (a reload), a file holding the engine's bytes is not
    // loaded, and a damaged one is set aside only once settled. `goOn` as
    // for LoadResource's reads: a read it ends leaves readError ECANCELED.
    LoadedFile readAndLoad(const OrrResource& res, const ReloadLook* look,
                           const std::function<bool()>& goOn = nullptr) const;
    // A damaged user dictionary: set aside, or (a reload of a file still
    // changing) left alone for now.
    void damagedUserdict(LoadedFile& out, const ReloadLook* look) const;
    // Hands bytes (malloc'd, or null when missing or too short) to the engine,
    // which keeps them from then on.
    int callLoad(const OrrResource& res, void* data, uint64_t size, ResLoadParam* param) const;
    // Takes over a loaded resource's name and bytes, in place of the record of
    // the same resource or at the end; under the engine lock.
    void record(LoadedFile& loaded, bool atEnd = false);
    // callLoad() and record() for bytes the caller read.
    int loadRead(const OrrResource& res, void* data, uint64_t size);
    // A user file read again on a thread of its own.
    struct FileReload {
        KestimeCfg::FileStamp requested;  // the file's stamp when the thread was given it
        std::mutex mutex;                 // guards the three below, filled by the thread
        std::unique_ptr<LoadedFile> done;
        int rc = 0;
        // The last read's failure until one succeeds: the file is not the engine's.
        int failedWith = 0;
        // Filled on the thread only: the failure last logged, a damaged file's first look.
        KestimeCfg::FileStamp failedStamp;
        int failedRc = 0;
        KestimeCfg::FileStamp damaged;
        std::chrono::steady_clock::time_point damagedSince;
        LatestJobThread thread;  // last, so ended before what it fills
    };
    FileReload& reloadOf(int type) { return type == RESID_USER_DICT ? userdictReload_ : customReload_; }
    int checkUserFile(int type);
    // A check's first step, under the engine lock: the reload done is
    // recorded and the file's path taken.
    int prepareCheck(int type, std::string* path);
    // Its second: the file looked at with no lock held, then judged.
    int lookAndJudge(int type, const std::string& path);
    // The judgement of a look, which the save of the next word may take.
    int judgeLook(int type, const std::string& path, const KestimeCfg::FileStamp& file);
    // The check of the file at `path`, looked at (`file`) with no lock held.
    int judgeUserFile(int type, const std::string& path, const KestimeCfg::FileStamp& file);
    // What is known of the file the engine's resource of this type is in step with.
    KnownFile knownFile(int type) const;
    static time_t secondsOf(const KestimeCfg::FileStamp& stamp) { return stamp.exists ? stamp.sec : 0; }
    // A user file that is there but could not be read at start: the resource
    // starts empty (the seeded phrase) and is never written over the file
    // until a reset has read it.
    int loadUnreadUserFile(LoadedFile& loaded);
    void startReload(int type, const OrrResource& res, const KestimeCfg::FileStamp& stamp);
    // A check whose read goes on behind it: the last read's failure, or 0.
    int stillFailing(int type);
    // Logs a failed reload, once for one file and failure.
    void logReloadFailure(int type, const LoadedFile& loaded);
    void reloaded(int type, LoadedFile loaded);
    // Records a finished reload; its code, or 0 when none.
    int takeReload(int type);
    // Adds the words learned while the user dictionary was read to it.
    void replayLearnedWords();
    // Orr_ResModify RES_ADD of one word into the user dictionary.
    int addUserWord(const LearnedWord& word);
    int learnUserWord(LearnedWord word);
    // Drops reloads not yet started and records the one under way.
    int finishReloads();
    // The user dictionary is being read again, or could not be, or its writes
    // are held: what the engine holds must not be written over the file.
    bool userdictReloading();
    // The user dictionary's file could not be read (at start or at the last reload).
    bool userdictUnread();
    // The record of a resource of this type and name, or -1.
    int findRecord(int type, const std::string& name) const;
    // `seen`: the user dictionary's file as looked at with no lock held (null:
    // looked at here).
    int writeResource(int type, const KestimeCfg::FileStamp* seen = nullptr);
    // The user dictionary is written only over the file it is in step with:
    // true when it is (or our write under way decides, as the writer judges
    // every landing); otherwise the file is read first (theirs wins).
    bool userdictInStep(const std::string& path, const KestimeCfg::FileStamp& file);
    // The path of the loaded user dictionary, or "" (under the engine lock).
    std::string userdictPath() const;
    // Before the last flush: waits for the write and the reload under way,
    // and reads once more a file that could not be read.
    void finishUserdictForFlush();
    // What the engine saves of a resource, once it has answered the size.
    struct SavedResource {
        OrrInterface* engine;
        int type;
        std::string name;
        int32_t size;
    };
    // Under the engine lock: the engine takes a snapshot of the resource and
    // answers its size.
    int askSaveSize(int pos, int32_t* size);
    // That snapshot's bytes. For the user dictionary it runs on the writer's
    // thread, outside the engine lock: the engine library serialises its
    // entry points itself and makes these bytes outside its own lock.
    static int fetchSaved(const SavedResource& res, std::string* bytes);
    // Both under the engine lock: what the resource at `pos` saves, or the
    // loaded user dictionary; 0, -1 when none is loaded, or the engine's code.
    int savedBytes(int pos, std::string* bytes);
    int savedUserdict(std::string* bytes);
    void releaseRecord(size_t pos);
    void releaseAll();
    int convert(bool toPinyin, const std::string& src, std::string& out);

    OrrInterface* pInterface_ = nullptr;
    std::vector<ResLoadParam> vecIRes_;
    std::vector<OrrResource> vecORes_;  // entry i describes vecIRes_[i]
    KnownFile usercustomKnown_;         // the user dictionary's is the writer's known()
    int userwordCount_ = 0;
    bool userdictWritesHeld_ = false;  // under the engine lock
    int unsavedWords_ = 0;             // learned since the user dictionary was last handed to the writer
    std::vector<LearnedWord> learnedDuringReload_;
    // The user dictionary's file as the last reset looked at it: the save of
    // the word committed right after takes it instead of looking again (the
    // writer's landing judges the file anyway).
    struct RecentLook {
        std::string path;
        KestimeCfg::FileStamp stamp;
        std::chrono::steady_clock::time_point at;
        int wordsBefore = 0;  // userwordCount_ when it was taken
    };
    RecentLook userdictLook_;
    std::chrono::milliseconds lookServes_ = kLookServes;
    // The reset's look, taken once: when it is of `path`, recent, and only
    // the word being saved was learned since.
    bool takeRecentLook(const std::string& path, KestimeCfg::FileStamp* stamp);

    // The stamps of the two user files, looked at together: the phrases' on
    // a thread kept for it while the caller looks at the dictionary's. On a
    // slow disk (a home on the network) the two looks then cost one; starting
    // a thread for each reset would cost more than the looks.
    void lookTogether(const std::string& dict, const std::string& custom, KestimeCfg::FileStamp* dictFile,
                      KestimeCfg::FileStamp* customFile);
    std::mutex pairedLookMutex_;  // one pair at a time
    LatestJobThread pairedLook_;

    // Declared last, so ended first: their work ends before the state it uses.
    FileReload userdictReload_;
    FileReload customReload_;
    UserdictWriter writer_;
};
