// Cost constants of the pinyin decoder. Costs are negative log probabilities:
// lower is better; the penalties below are added for every syllable or word
// that needed the named allowance, so an exact full-spelling reading wins
// over an abbreviated, corrected or fuzzy one of similar frequency.
#pragma once

namespace orrery {

constexpr float kAbbreviationPenalty = 3.0f;    // a syllable given by its initial only
constexpr float kPartialPenalty = 1.0f;         // the unfinished syllable at the end of the input
constexpr float kFuzzyPenalty = 1.0f;           // a fuzzy-pair substitution
constexpr float kAliasPenalty = 0.1f;           // an accepted alternative spelling (lve for lue)
constexpr float kCorrectionPenalty = 2.0f;      // a common typing slip (ign for ing)
constexpr float kWordPenalty = 0.5f;            // every word of a sentence: fewer, longer words win
constexpr float kUserWordBoost = 4.0f;          // learned words beat their dictionary twins
constexpr double kUserBaseWeight = 20000.0;     // weight of a word learned once
constexpr double kCloudDefaultWeight = 2000.0;  // weight of a cloud word that carries none

}  // namespace orrery
