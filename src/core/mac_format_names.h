#pragma once
// The names by which every front (command line, page) asks for one of the four printed forms.

#include <array>
#include <optional>
#include <string_view>

#include "core/mac_address.h"

namespace macbatch {

struct MacFormatName {
  std::string_view name;
  MacFormat format;
};

inline constexpr std::array<MacFormatName, 4> macFormatNames{{{"colon", MacFormat::colon},
                                                              {"hyphen", MacFormat::hyphen},
                                                              {"dot", MacFormat::dot},
                                                              {"bare", MacFormat::bare}}};

// Exactly as listed: no other case, no spaces.
std::optional<MacFormat> macFormatNamed(std::string_view name);

// "colon, hyphen, dot or bare": the names above, for messages that list the choices.
std::string_view macFormatChoices();

}  // namespace macbatch
