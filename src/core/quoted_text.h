#pragma once
// The one way user text (file names, tags, lines of a file, arguments) is
// shown in messages and on terminals: control characters, the marks that turn
// the direction of text, characters that show nothing (\uFEFF) and bytes that
// start no UTF-8 character come out as escapes (\x1B, \u202E), so that nothing
// typed or stored can move the cursor, retitle the window, forge a line or hide
// why a line was refused.

#include <string>
#include <string_view>

namespace macbatch {

// `text` escaped, whole, without quotes: for a value printed in its place,
// such as a tag in a listing shown on a terminal.
std::string escapedText(std::string_view text);

// `text` escaped, whole, in single quotes: for a name a message gives back.
std::string quotedText(std::string_view text);

// `text` escaped in single quotes, a backslash doubled, and cut short between
// characters after 40 of them: for an input line that a message rejects, which
// may be any length and whose every byte matters.
std::string quotedInput(std::string_view text);

}  // namespace macbatch
