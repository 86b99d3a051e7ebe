/*
 * Orrery conversion engine: the C interface of liborrery.so.
 *
 * Every entry point returns an int: ORR_OK (0) for success, otherwise one of
 * the small positive ORR_E_* codes below. Text crosses the interface as
 * UTF-16 code units (pyUInt16). Records are plain C records with the natural
 * alignment of the x86-64 ABI; their sizes are checked below.
 */
#ifndef ORRERY_ORR_SDK_H
#define ORRERY_ORR_SDK_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(ORRERY_BUILDING_LIBRARY)
#define ORR_API __attribute__((visibility("default")))
#else
#define ORR_API
#endif

typedef uint16_t pyUInt16;

/* Enumerations are 32-bit. C++ gets the fixed underlying type so that any
 * value a caller passes is a valid object of the type (and can be refused
 * with a result code rather than being undefined behaviour). */
#ifdef __cplusplus
#define ORR_ENUM(name) enum name : int32_t
#else
#define ORR_ENUM(name) enum name
#endif

typedef struct OrrInterface OrrInterface;   /* an engine */
typedef struct OrrInstHandle OrrInstHandle; /* an input instance of an engine */

/* Result codes. */
enum OrrResultCode {
    ORR_OK = 0,
    ORR_E_INVALID_ARG = 1,     /* null or unknown handle, null record, bad field */
    ORR_E_BAD_PARAM_KEY = 2,   /* Orr_SetParam / Orr_GetParam: unknown key */
    ORR_E_BAD_PARAM_VALUE = 3, /* value text not a number, or out of range */
    ORR_E_NO_MEMORY = 4,
    ORR_E_RES_FORMAT = 5,      /* resource bytes malformed */
    ORR_E_RES_UNSUPPORTED = 6, /* resource type or load/save type not served */
    ORR_E_RES_NOT_LOADED = 7,
    ORR_E_BUFFER_TOO_SMALL = 8,
    ORR_E_INDEX_RANGE = 9,  /* candidate index or edit position out of range */
    ORR_E_UNSUPPORTED = 10, /* control or result type not served */
    ORR_E_RES_DIR = 11,     /* resource directory missing */
    ORR_E_TOO_LONG = 12,    /* input would exceed ORR_MAX_INPUT keys */
    ORR_E_BAD_KEY = 13,     /* key not valid in the current input method */
    ORR_E_INTERNAL = 14
};

#define ORR_MAX_INPUT 63  /* keys one instance accepts */
#define ORR_WORD_UNITS 64 /* units of each ResultWord text array, zero included */

typedef ORR_ENUM(ResLoadType){RES_LOAD_BIN = 0, RES_LOAD_TXT = 1, RES_LOAD_TXT_UNICODE = 2} ResLoadType;
typedef ORR_ENUM(ResSaveType){RES_SAVE_BIN = 0, RES_SAVE_TXT = 1} ResSaveType;
typedef ORR_ENUM(ResModifyType){RES_ADD = 0, RES_DEL = 1, RES_CLEAR = 2} ResModifyType;

typedef ORR_ENUM(ControlType){CTRL_START = 0,
                              CTRL_START_PROCESSING = 1,
                              CTRL_EXPAND_UNCOMMON = 2,
                              CTRL_CHOOSE_WORD = 3,
                              CTRL_CHOOSE_PINYIN = 4,
                              CTRL_CHOOSE_ENGWORD = 5,
                              CTRL_SINGER_WORD_FILTER = 6,
                              CTRL_SET_CONTENT = 7,
                              CTRL_SET_RESERVED_STATE = 8,
                              CTRL_STOP_PROCESSING = 9,
                              CTRL_TIME_OUT = 10,
                              CTRL_STOP = 11} ControlType;

typedef ORR_ENUM(CodeCvtType){SIMPLE_TO_TRAD = 1, TRAD_TO_SIMPLE = 2} CodeCvtType;

typedef ORR_ENUM(GetResultType){GET_RLT_FILTERPY = 0, GET_RLT_WORD = 1, GET_RLT_WORDSCORE = 2,
                                GET_RLT_PINYINSTR = 3, GET_RLT_DISPLAYINFO = 4} GetResultType;

typedef ORR_ENUM(GetResultFlag){GET_ALL_COUNT = 0, GET_INDEX_RLT = 1, GET_CHOOSE_RLT = 2} GetResultFlag;

typedef ORR_ENUM(KeyParamType){KP_KEY = 0, KP_EDIT = 1} KeyParamType;

typedef ORR_ENUM(KeyFlag){KF_UNDEF = 0, KF_IS_SLIDE = 1, KF_UPPER = 2, KF_DETERMIN = 4} KeyFlag;

typedef ORR_ENUM(WordType){WORD_OUTCODE = 0, WORD_INCODE = 1} WordType;

typedef ORR_ENUM(ResType){
    RESID_SYMBOL_MAP = 0,      RESID_SYLLABLE_TABLE = 1, RESID_STROKE = 2,     RESID_SEQUENCE_CORRECT = 3,
    RESID_MAIN_DICT = 4,       RESID_NONCOMMON_DICT = 5, RESID_BIG_DICT = 6,   RESID_ENG_DICT = 7,
    RESID_MAINENG_DICT = 8,    RESID_BIGDENG_DICT = 9,   RESID_HOT_DICT = 10,  RESID_POEM_DICT = 11,
    RESID_ERRPY_DICT = 12,     RESID_KENLM_DICT = 13,    RESID_USER_DICT = 14, RESID_UASS_DICT = 15,
    RESID_EMOJI = 16,          RESID_CUSTOM = 17,        RESID_BLACKLIST = 18, RESID_UNI_PINYIN = 19,
    RESID_TRAD_SIMPLE = 20,    RESID_CONTACT_NAME = 21,  RESID_RNN = 22,       RESID_CLASS_DICT = 23,
    RESID_MAX_CLASS_DICT = 87, RESID_COUNT = 88} ResType;

/* Values of the parameter "par_param_method". */
#define ORR_METHOD_WUBI 0x10104
#define ORR_METHOD_STROKE 2
#define ORR_METHOD_PINYIN 0x30109
#define ORR_METHOD_DOUBLE_PINYIN 0x30118

typedef struct ResLoadParam {
    ResType res_type_id;
    const char* res_str_id;
    const void* memory;
    uint64_t memorysize;
} ResLoadParam;

typedef struct ResUnLoadParam {
    ResType res_type_id;
    const char* res_str_id;
} ResUnLoadParam;

typedef struct ResSaveParam {
    ResType res_type_id;
    const char* res_str_id;
    void* memory;
    int32_t memorysize;
} ResSaveParam;

typedef struct ResModifyParam {
    ResType res_type_id;
    int32_t ext_size; /* byte size of the record that follows the head */
} ResModifyParam;

typedef struct ModifyUserDictParam {
    const pyUInt16* word;
    int32_t word_len;
    WordType word_type;
    int32_t context_type;
} ModifyUserDictParam;

typedef struct ResModifyUserDictParam {
    ResModifyParam head;
    ModifyUserDictParam param;
} ResModifyUserDictParam;

/* Not used by the module; Orr_ResQuery reports whether a resource is loaded. */
typedef struct ResQueryParam {
    ResType res_type_id;
    const char* res_str_id;
    int32_t entry_count; /* out: entries the resource holds */
} ResQueryParam;

typedef struct KeyLabel {
    pyUInt16 label;
    int32_t xcoord;
    int32_t ycoord;
    int32_t label_flag;
} KeyLabel;

typedef struct KeyParam {
    KeyParamType key_type;
    uint16_t key_num;
    uint16_t edit_pos;
    KeyLabel* key_label;
} KeyParam;

typedef struct ControlParam {
    ControlType ctrl_type;
    int32_t select_pos;
    const pyUInt16* word;
    int32_t word_len;
} ControlParam;

typedef struct WordNode {
    uint32_t flaginfo;
    pyUInt16 context;
    pyUInt16 location;
    pyUInt16 uvalue;
    pyUInt16 pad;
} WordNode;

typedef struct ResultWord {
    GetResultFlag rltflag;
    int32_t index;
    pyUInt16 pinyin[ORR_WORD_UNITS];
    pyUInt16 intercode[ORR_WORD_UNITS];
    pyUInt16 unicode[ORR_WORD_UNITS];
    WordNode word_node;
} ResultWord;

typedef struct GetResultParam {
    GetResultType type;
    int32_t ext_size; /* sizeof(ResultWord) */
} GetResultParam;

typedef struct GetRltParWord {
    GetResultParam paramhead;
    ResultWord rltword;
} GetRltParWord;

typedef struct InWordParam {
    const pyUInt16* input;
    int32_t in_len;
} InWordParam;

typedef struct OutWordParam {
    pyUInt16* output;
    int32_t out_len; /* in: capacity in units (zero included); out: units written */
} OutWordParam;

typedef struct SimpleToTradParam {
    CodeCvtType cvt_type;
    const pyUInt16* input;
    int32_t in_len;
} SimpleToTradParam;

typedef struct WordAssociateParam {
    const pyUInt16* word;
    int32_t word_len;
    WordType word_type;
    int32_t prefix_len;
} WordAssociateParam;

/* WordNode.context of a candidate: where the word came from. */
enum OrrWordSource {
    ORR_SRC_MAIN = 1,
    ORR_SRC_USER = 2,
    ORR_SRC_CLOUD = 3,
    ORR_SRC_CUSTOM = 4,
    ORR_SRC_UNCOMMON = 5,
    ORR_SRC_SENTENCE = 6,
    ORR_SRC_CODE_TABLE = 7,
    ORR_SRC_SYMBOL = 8,
    ORR_SRC_RAW = 9,
    ORR_SRC_ASSOCIATION = 10
};

ORR_API int Orr_Create(OrrInterface** engine, const char* resource_dir);
ORR_API int Orr_Destory(OrrInterface* engine);
ORR_API int Orr_ResLoad(OrrInterface* engine, ResLoadParam* param, ResLoadType type);
ORR_API int Orr_ResUnLoad(OrrInterface* engine, ResUnLoadParam* param);
ORR_API int Orr_ResSave(OrrInterface* engine, ResSaveParam* param, ResSaveType type);
ORR_API int Orr_ResModify(OrrInterface* engine, ResModifyUserDictParam* param, ResModifyType type);
ORR_API int Orr_ResQuery(OrrInterface* engine, ResQueryParam* param);
ORR_API int Orr_SetParam(OrrInterface* engine, OrrInstHandle* inst, const char* key, const char* value);
ORR_API int Orr_GetParam(OrrInterface* engine, OrrInstHandle* inst, const char* key, char* value,
                         int32_t value_size);
ORR_API int Orr_CreateInst(OrrInterface* engine, OrrInstHandle** inst);
ORR_API int Orr_DestoryInst(OrrInterface* engine, OrrInstHandle* inst);
ORR_API int Orr_Control(OrrInstHandle* inst, ControlParam* param, int32_t* status);
ORR_API int Orr_ProcessKeys(OrrInstHandle* inst, KeyParam* param, int32_t* status);
ORR_API int Orr_GetResult(OrrInstHandle* inst, GetRltParWord* param);
ORR_API int Orr_WordAssociation(OrrInstHandle* inst, WordAssociateParam* param);
ORR_API int Orr_PhoneNotation(OrrInterface* engine, InWordParam* in, OutWordParam* out);
ORR_API int Orr_UtilSimpleToTrad(OrrInterface* engine, SimpleToTradParam* in, OutWordParam* out);
ORR_API int Orr_UtilWordToPinyin(OrrInterface* engine, InWordParam* in, OutWordParam* out);

#ifdef __cplusplus
} /* extern "C" */
#endif

/* The layout is part of the interface: a change here breaks every caller. */
#ifdef __cplusplus
#define ORR_STATIC_ASSERT static_assert
#else
#define ORR_STATIC_ASSERT _Static_assert
#endif
ORR_STATIC_ASSERT(sizeof(ResLoadParam) == 32, "ResLoadParam layout");
ORR_STATIC_ASSERT(sizeof(ResUnLoadParam) == 16, "ResUnLoadParam layout");
ORR_STATIC_ASSERT(sizeof(ResSaveParam) == 32, "ResSaveParam layout");
ORR_STATIC_ASSERT(sizeof(ResModifyParam) == 8, "ResModifyParam layout");
ORR_STATIC_ASSERT(sizeof(ModifyUserDictParam) == 24, "ModifyUserDictParam layout");
ORR_STATIC_ASSERT(sizeof(ResModifyUserDictParam) == 32, "ResModifyUserDictParam layout");
ORR_STATIC_ASSERT(sizeof(KeyLabel) == 16, "KeyLabel layout");
ORR_STATIC_ASSERT(sizeof(KeyParam) == 16, "KeyParam layout");
ORR_STATIC_ASSERT(sizeof(ControlParam) == 24, "ControlParam layout");
ORR_STATIC_ASSERT(sizeof(WordNode) == 12, "WordNode layout");
ORR_STATIC_ASSERT(sizeof(ResultWord) == 404, "ResultWord layout");
ORR_STATIC_ASSERT(sizeof(GetResultParam) == 8, "GetResultParam layout");
ORR_STATIC_ASSERT(sizeof(GetRltParWord) == 412, "GetRltParWord layout");
ORR_STATIC_ASSERT(sizeof(InWordParam) == 16, "InWordParam layout");
ORR_STATIC_ASSERT(sizeof(OutWordParam) == 16, "OutWordParam layout");
ORR_STATIC_ASSERT(sizeof(SimpleToTradParam) == 24, "SimpleToTradParam layout");
ORR_STATIC_ASSERT(sizeof(WordAssociateParam) == 24, "WordAssociateParam layout");
ORR_STATIC_ASSERT(sizeof(ResType) == 4 && sizeof(ControlType) == 4, "enums are 32-bit");

#endif /* ORRERY_ORR_SDK_H */
