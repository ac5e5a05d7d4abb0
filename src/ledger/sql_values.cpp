#include "ledger/sql_values.h"

#include <charconv>

#include "core/quoted_text.h"

namespace macbatch::ledger {

LedgerError damaged(const std::string& what) { return LedgerError("the ledger is damaged: " + what); }

std::int64_t integerOf(const SqlValue& value) {
  if (const std::int64_t* number = std::get_if<std::int64_t>(&value)) return *number;
  if (const std::string* text = std::get_if<std::string>(&value)) {
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), number);
    if (error == std::errc{} && end == text->data() + text->size() && !text->empty()) return number;
    throw damaged(quotedInput(*text) + " stands where a number belongs");
  }
  return 0;
}

std::string textOf(const SqlValue& value) {
  if (const std::string* text = std::get_if<std::string>(&value)) return *text;
  if (const std::int64_t* number = std::get_if<std::int64_t>(&value)) return std::to_string(*number);
  return {};
}

std::uint64_t unsignedOf(const SqlValue& value, const char* what) {
  const std::int64_t number = integerOf(value);
  if (number < 0) throw damaged(std::string(what) + " " + std::to_string(number) + " is below zero");
  return static_cast<std::uint64_t>(number);
}

}  // namespace macbatch::ledger
