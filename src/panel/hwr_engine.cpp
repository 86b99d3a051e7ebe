/*
 * Wraps the handwriting library. Model and resource files are read into member strings, and the
 * library is given pointers into those buffers, so they must outlive its use until Release. The
 * required order is Init, LoadResource and SetParam once. Each session then runs SetRecogManner,
 * Start, one or more Recognize calls and Stop, and the engine ends with UnloadResource and
 * Release. Recognize sets the writing area, feeds the points and converts the library's
 * zero-separated UTF-16 candidate list into UTF-8 strings.
 */
#include "hwr_engine.h"

#include <fstream>

#include "orrery/orr_sdk.h"
#include "utf_convert.h"

namespace {
constexpr int RESULT_UNITS = 1024;
}  // namespace

std::string HwrEngine::ModelPath(const std::string& imeDir) { return imeDir + "/ihwr.dat"; }

HwrEngine::ResourcePathSet HwrEngine::ResourcePaths(const std::string& imeDir) {
    return {imeDir + "/pinyin.map", imeDir + "/pinyin.sym", imeDir + "/ime.lit",
            imeDir + "/ime.non-common.lit", imeDir + "/simple_trad.lit"};
}

// Returns -2 when the file cannot be opened and -1 when its size or contents cannot be read. An
// empty file yields an empty buffer and 0.
int HwrEngine::ReadFile(std::string path, std::string& buffer) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return -2;
    const std::streamoff size = in.tellg();
    if (size < 0) return -1;
    buffer.resize(static_cast<size_t>(size));
    in.seekg(0);
    if (size > 0 && !in.read(&buffer[0], size)) return -1;
    return 0;
}

int HwrEngine::Init(std::string path) {
    // The model stays in hwrData_ because the library keeps the pointer it is given.
    if (ReadFile(path, hwrData_) != 0) return -1;
    return Glyr_Init(hwrData_.data(), hwrData_.size());
}

int HwrEngine::LoadResource(ResourcePathSet paths) {
    std::string* const targets[] = {&syllableTableData_, &symbolMapData_, &mainDictData_, &nocommonDictData_,
                                    &tradSimpleData_};
    const std::string* const sources[] = {&paths.syllableTable, &paths.symbolMap, &paths.mainDict,
                                          &paths.nocommonDict, &paths.tradSimple};
    // Files are read in the order of the two arrays, and the first failure's code is returned;
    // buffers already filled stay filled.
    for (int i = 0; i < 5; ++i) {
        const int rc = ReadFile(*sources[i], *targets[i]);
        if (rc != 0) return rc;
    }
    GLYR_FST_PARAM param;
    param.p_syllable_table = syllableTableData_.data();
    param.n_syllable_table = syllableTableData_.size();
    param.p_symbol_map = symbolMapData_.data();
    param.n_symbol_map = symbolMapData_.size();
    param.p_main_dict = mainDictData_.data();
    param.n_main_dict = mainDictData_.size();
    param.p_nocommon_dict = nocommonDictData_.data();
    param.n_nocommon_dict = nocommonDictData_.size();
    param.p_trad_simple = tradSimpleData_.data();
    param.n_trad_simple = tradSimpleData_.size();
    return Glyr_LoadFSTMem(&param);
}

int HwrEngine::SetParam() {
    const int settings[][2] = {{0, static_cast<int>(0x8000010FU)}, {5, 10}, {1, 1}, {4, 2}};
    // Settings are applied in order, and the first non-zero code stops the rest.
    for (const auto& s : settings) {
        const int rc = Glyr_SetParam(s[0], s[1]);
        if (rc != 0) return rc;
    }
    return 0;
}

int HwrEngine::SetRecogManner(int manner) { return Glyr_SetParam(2, manner); }

int HwrEngine::Start() { return Glyr_InitRealTimeRecog(); }

int HwrEngine::Stop() { return Glyr_ExitRealTimeRecog(0); }

int HwrEngine::ProcessPoints(Glyr_POINT_T* points, int count) {
    const int rc = Glyr_ProcessPoints(points, count);
    if (rc != 0) return rc;
    char out[8] = {};
    return Glyr_UpdateRecogResult(4, out);
}

// Each candidate ends with a zero unit. For example, the units {a, b, 0, c, 0, 0} with count 6
// give "ab" and "c", and the second zero in a row ends the list. Units after the last zero are
// ignored. Each UTF-16 unit becomes at most 3 UTF-8 bytes, plus 1 for the terminator. A candidate
// whose conversion returns 0 or less is dropped.
void HwrEngine::SplitCandidates(const uint16_t* units, int count, std::vector<std::string>& results) {
    int start = 0;
    for (int i = 0; i < count; ++i) {
        if (units[i] != 0) continue;
        if (i == start) return;  // two zeros in a row end the list
        std::vector<pyUInt16> one(units + start, units + i);
        one.push_back(0);
        std::vector<char> utf8(static_cast<size_t>(i - start) * 3 + 1, '\0');
        if (ucs2utf8s_1(one.data(), utf8.data()) > 0) results.emplace_back(utf8.data());
        start = i + 1;
    }
}

int HwrEngine::GetResults(std::vector<std::string>& results) {
    uint16_t buffer[RESULT_UNITS] = {};
    char out[8] = {};
    const int n = Glyr_GetRecogResult(buffer, RESULT_UNITS, out, 0);
    // A negative count is an error. A count of 0 leaves results unchanged.
    if (n < 0) return -1;
    // A count beyond the buffer would be the library's fault; never read past it.
    SplitCandidates(buffer, n < RESULT_UNITS ? n : RESULT_UNITS, results);
    return 0;
}

Glyr_RECT HwrEngine::BoundingRect(const Glyr_POINT_T* points, int count) {
    // The starting values let the first kept point set all four sides. For example, points
    // (10,20), (-1,-1), (30,5) give left 10, top 5, right 30, bottom 20; the (-1,-1) pair is
    // skipped. With no kept points, the start values are returned.
    Glyr_RECT rect{65535, 65535, 0, 0};
    for (int i = 0; i < count; ++i) {
        const int x = points[i].x;
        const int y = points[i].y;
        if (x == -1 && y == -1) continue;
        if (x < rect.left) rect.left = x;
        if (y < rect.top) rect.top = y;
        if (x > rect.right) rect.right = x;
        if (y > rect.bottom) rect.bottom = y;
    }
    return rect;
}

int HwrEngine::SetRect(Glyr_POINT_T* points, int count) {
    Glyr_RECT rect = BoundingRect(points, count);
    return Glyr_SetWritingArea(&rect);
}

int HwrEngine::SetRect(Glyr_RECT* rect) { return Glyr_SetWritingArea(rect); }

int HwrEngine::Recognize(Glyr_POINT_T* points, int count, Glyr_RECT* rect,
                         std::vector<std::string>& results) {
    if (rect) {
        // A band's SetRect result is ignored, while a rectangle derived from the points must be
        // accepted before the points are fed.
        SetRect(rect);  // an unusable band only costs the library its hint
    } else {
        const int rc = SetRect(points, count);
        if (rc != 0) return rc;
    }
    const int rc = ProcessPoints(points, count);
    if (rc != 0) return rc;
    return GetResults(results);
}

int HwrEngine::UnloadResource() { return Glyr_UnLoadFSTMem(); }

int HwrEngine::Release() { return Glyr_Exit(); }
