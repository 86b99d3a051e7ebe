// Records of the cloud-dictionary catalogue: queries the caller fills and results the
// library fills. Plain values: the caller owns them, copies and destroys them.
#pragma once

#include <string>
#include <vector>

// Subject of a catalogue page; travels as its decimal value.
enum ZqThesaurusResType {
    RES_MEDICAL = 1,
    RES_ECONOMY = 2,
    RES_HUMAN = 3,
    RES_ENGINEER = 4,
    RES_SPORT = 5,
    RES_GAME = 6,
    RES_MOVIE = 7,
    RES_LIFE = 8,
    RES_LOCALISM = 9,
    RES_GEOGRAPHY = 10,
    RES_ART = 11,
    RES_RECOMMENDED = 12,
    RES_DEFAULT = 9999,
};

// One page of one subject.
struct ZqThesaurusRequest {
    std::string moreid;  // paging cursor, "0" for the first page; sent unchanged
    std::string size;    // dictionaries wanted, decimal text; sent unchanged
    ZqThesaurusResType resType = RES_DEFAULT;
};

// One cloud dictionary.
struct ZqThesaurusResInfo {
    std::string id;  // resource id: the stored file's name and the key of a lookup
    std::string name;
    std::string version;  // only a lookup by id fills it
    std::string wordCount;
    std::string linkUrl;
    std::string backupLinkUrl;
};

struct ZqThesaurusResponse {
    int isEnd = 0;  // 1 when no further page follows
    std::vector<ZqThesaurusResInfo> resVec;
};
typedef ZqThesaurusResponse ZqAreaThesaurusResResponse;

// One regional category.
struct ZqAreaThesaurusCtgInfo {
    std::string name;
    std::string ctgId;  // what ZqAreaThesaurusResRequest::ctgId takes
    int resSize = 0;    // dictionaries in the category
};

struct ZqAreaThesaurusCtgResponse {
    std::vector<ZqAreaThesaurusCtgInfo> ctgVec;
};

struct ZqAreaThesaurusResRequest {
    std::string ctgId;
};
