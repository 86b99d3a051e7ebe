#include "syllable_lattice.h"

#include <cctype>

namespace orrery {

SyllableLattice::SyllableLattice(std::string input) : input_(std::move(input)), byFrom_(input_.size() + 1) {}

int SyllableLattice::nodeAfter(int pos) const {
    while (pos < size() && input_[pos] == '\'') ++pos;
    return pos;
}

void SyllableLattice::appendKey(char key) {
    const int end = size();
    for (int node = end > kMaxArcKeys ? end - kMaxArcKeys : 0; node < end; ++node) {
        std::vector<int>& list = byFrom_[node];
        if (!list.empty() && arcs_[list.back()].to == end) list.pop_back();
    }
    input_ += key;
    byFrom_.emplace_back();
}

bool SyllableLattice::reached(int node) const {
    if (node == 0) return true;
    for (int from = node > kMaxArcKeys ? node - kMaxArcKeys : 0; from < node; ++from) {
        for (int index : byFrom_[from]) {
            if (arcs_[index].to == node) return true;
        }
    }
    return false;
}

void SyllableLattice::addAlt(int from, int keyStart, int keyEnd, int id, float penalty) {
    const int to = nodeAfter(keyEnd);
    for (int index : byFrom_[from]) {
        SyllableArc& a = arcs_[index];
        if (a.to != to || a.keyStart != keyStart) continue;
        for (SyllableAlt& alt : a.alts) {
            if (alt.id == id) {
                if (penalty < alt.penalty) alt.penalty = penalty;
                return;
            }
        }
        a.alts.push_back({static_cast<uint16_t>(id), penalty});
        a.mark(static_cast<uint16_t>(id));
        return;
    }
    SyllableArc a;
    a.from = from;
    a.keyStart = keyStart;
    a.to = to;
    a.alts.push_back({static_cast<uint16_t>(id), penalty});
    a.mark(static_cast<uint16_t>(id));
    byFrom_[from].push_back(static_cast<int>(arcs_.size()));
    arcs_.push_back(std::move(a));
}

void SyllableLattice::addArc(int from, int keyStart, int keyEnd, const std::vector<SyllableAlt>& alts) {
    if (alts.empty()) return;
    SyllableArc a;
    a.from = from;
    a.keyStart = keyStart;
    a.to = nodeAfter(keyEnd);
    a.alts = alts;
    for (const SyllableAlt& alt : alts) a.mark(alt.id);
    byFrom_[from].push_back(static_cast<int>(arcs_.size()));
    arcs_.push_back(std::move(a));
}

std::string SyllableLattice::keySpace(const int* arcPath, size_t count) const {
    std::string out;
    for (size_t k = 0; k < count; ++k) {
        const SyllableArc& a = arcs_[arcPath[k]];
        for (int i = a.from; i < a.to; ++i) {
            const char c = input_[i];
            out += i == a.keyStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        }
    }
    return out;
}

}  // namespace orrery
