#pragma once
// Case folding for searches in names: "PRÜFTECHNIK" finds "Prüftechnik".

#include <string>
#include <string_view>

namespace macbatch {

// `text` with the capital letters of Latin (Basic, Latin-1, Extended-A and
// the Vietnamese letters of Extended Additional), Greek and Cyrillic made
// small, and final sigma and long s taken as σ and s. One code point maps to
// one, so that folding keeps a text's characters in step; others pass unchanged.
std::string foldCase(std::string_view text);

// Whether `text` holds `part` when both are folded; an empty part is in every text.
bool containsFolded(std::string_view text, std::string_view part);

}  // namespace macbatch
