// The module's wrapper around the handwriting-recognition library. It owns the
// bytes of every file handed to the library (the library reads them in place),
// so an HwrEngine lives as long as the recognizer is in use.
#pragma once

#include <string>
#include <vector>

#include "glyphkit/glyphkit.h"

class HwrEngine {
public:
    // The five dictionary files, in the order the library takes them.
    struct ResourcePathSet {
        std::string syllableTable;
        std::string symbolMap;
        std::string mainDict;
        std::string nocommonDict;
        std::string tradSimple;
    };

    // The model and the five dictionaries below `imeDir` (".../res/ime").
    static std::string ModelPath(const std::string& imeDir);
    static ResourcePathSet ResourcePaths(const std::string& imeDir);

    // Results are the library's codes (0 = success) unless stated.
    int Init(std::string path);  // -1 when the model file cannot be read
    int LoadResource(ResourcePathSet paths);
    int SetParam();
    int SetRecogManner(int manner);
    int Start();
    int Stop();
    int ProcessPoints(Glyr_POINT_T* points, int count);
    int GetResults(std::vector<std::string>& results);  // -1 on a negative count
    int SetRect(Glyr_POINT_T* points, int count);
    int SetRect(Glyr_RECT* rect);
    int Recognize(Glyr_POINT_T* points, int count, Glyr_RECT* rect, std::vector<std::string>& results);
    int UnloadResource();
    int Release();

    // 0, -2 when the file cannot be opened, -1 when it cannot be read whole.
    static int ReadFile(std::string path, std::string& buffer);
    // The zero-ended UCS-2 candidates of the first `count` units of `units`;
    // an empty candidate ends the list, units after the last zero are ignored.
    static void SplitCandidates(const uint16_t* units, int count, std::vector<std::string>& results);
    // The writing area of the points, stroke ends (-1, -1) left out.
    static Glyr_RECT BoundingRect(const Glyr_POINT_T* points, int count);

    std::string hwrData_;
    std::string syllableTableData_;
    std::string symbolMapData_;
    std::string mainDictData_;
    std::string nocommonDictData_;
    std::string tradSimpleData_;
};
