#include "python/python_arguments.h"

#include <optional>

#include "batch/request_text.h"
#include "core/quoted_text.h"

namespace py = pybind11;

namespace macbatch::python {
namespace {

// The UTF-8 of a str, a lone surrogate (which no UTF-8 holds) written as \udXXX.
std::string shownText(const py::handle& value) {
  const py::object bytes = py::reinterpret_steal<py::object>(
      PyUnicode_AsEncodedString(py::str(value).ptr(), "utf-8", "backslashreplace"));
  if (!bytes) throw py::error_already_set();
  return bytes.cast<std::string>();
}

// '3.0' (float): the value as Python prints it and its type.
std::string describedValue(const py::handle& value) {
  return quotedText(shownText(value)) + " (" + shownText(py::type::of(value).attr("__name__")) + ")";
}

}  // namespace

void refuse(std::string_view argument, const std::string& message) {
  throw py::value_error(std::string(argument) + ": " + message);
}

std::uint64_t wholeNumber(const py::handle& value, std::string_view argument, std::string_view what) {
  if (!py::isinstance<py::int_>(value) || py::isinstance<py::bool_>(value))
    refuse(argument, describedValue(value) + " is not " + std::string(what));
  const std::string text = shownText(value);
  const std::optional<std::uint64_t> number = parseWholeNumber(text);
  if (!number) refuse(argument, quotedText(text) + " is not " + std::string(what));
  return *number;
}

std::string text(const py::handle& value, std::string_view argument) {
  if (!py::isinstance<py::str>(value)) refuse(argument, describedValue(value) + " is not a text (str)");
  Py_ssize_t size = 0;
  const char* utf8 = PyUnicode_AsUTF8AndSize(value.ptr(), &size);
  if (!utf8) {
    PyErr_Clear();
    refuse(argument, quotedText(shownText(value)) + " holds a lone surrogate, which is no character");
  }
  return std::string(utf8, static_cast<std::size_t>(size));
}

}  // namespace macbatch::python
