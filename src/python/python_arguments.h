#pragma once
// Python arguments checked as the command line checks its options: what is wrong becomes a
// ValueError naming the argument, never pybind11's cast error.

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace macbatch::python {

[[noreturn]] void refuse(std::string_view argument, const std::string& message);

// A whole number from Python, below 2^64; any other value (a bool too) is refused with `what`
// ("a count").
std::uint64_t wholeNumber(const pybind11::handle& value, std::string_view argument, std::string_view what);

// A str, as UTF-8; anything else (bytes too), or a str with a lone surrogate, is refused.
std::string text(const pybind11::handle& value, std::string_view argument);

}  // namespace macbatch::python
