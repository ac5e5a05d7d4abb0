#include "python/python_arguments.h"

#include <optional>

#include "batch/request_text.h"
#include "core/quoted_text.h"

namespace py = pybind11;

namespace macbatch::python {
namespace {

// '3.0' (float): the value as Python prints it and its type.
std::string describedValue(const py::handle& value) {
  return quotedText(py::str(value).cast<std::string>()) + " (" +
         py::str(py::type::of(value).attr("__name__")).cast<std::string>() + ")";
}

}  // namespace

void refuse(std::string_view argument, const std::string& message) {
  throw py::value_error(std::string(argument) + ": " + message);
}

std::uint64_t wholeNumber(const py::handle& value, std::string_view argument, std::string_view what) {
  if (!py::isinstance<py::int_>(value) || py::isinstance<py::bool_>(value))
    refuse(argument, describedValue(value) + " is not " + std::string(what));
  const std::string text = py::str(value).cast<std::string>();
  const std::optional<std::uint64_t> number = parseWholeNumber(text);
  if (!number) refuse(argument, quotedText(text) + " is not " + std::string(what));
  return *number;
}

std::string text(const py::handle& value, std::string_view argument) {
  if (!py::isinstance<py::str>(value)) refuse(argument, describedValue(value) + " is not a text (str)");
  return value.cast<std::string>();
}

}  // namespace macbatch::python
