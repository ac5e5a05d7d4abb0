// Making a ledger and opening one: the setup kept in its meta table and its blocks.
#include "ledger/ledger.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <utility>

#include "core/quoted_text.h"
#include "ledger/block_units.h"
#include "ledger/journal.h"
#include "ledger/schema.h"
#include "ledger/sql_values.h"

namespace macbatch::ledger {
namespace {

std::string keyText(const std::array<std::uint64_t, 4>& key) {
  std::string text;
  for (const std::uint64_t word : key) {
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(word));
    text += buffer;
  }
  return text;
}

std::array<std::uint64_t, 4> keyOf(const std::string& text) {
  std::array<std::uint64_t, 4> key{};
  if (text.size() != 16 * key.size()) throw damaged("its key is not 64 hexadecimal digits");
  for (std::size_t i = 0; i < key.size(); ++i) {
    const char* first = text.data() + 16 * i;
    const auto [end, error] = std::from_chars(first, first + 16, key[i], 16);
    if (error != std::errc{} || end != first + 16) throw damaged("its key is not 64 hexadecimal digits");
  }
  return key;
}

// Present in ledgers whose blocks keep counts of their imports.
constexpr const char* importCountsName = "import_counts";

// Far beyond what a quarantine needs, and within what the calendar can count.
constexpr std::uint64_t longestQuarantineDays = 1'000'000;
constexpr std::uint64_t largestStep = std::uint64_t{1} << 48;

std::uint64_t numberIn(const std::string& name, const std::string& value, std::uint64_t least,
                       std::uint64_t most) {
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (value.empty() || error != std::errc{} || end != value.data() + value.size() || number < least ||
      number > most) {
    throw damaged("its " + name + " is " + quotedInput(value));
  }
  return number;
}

// Why a setup cannot make a ledger, if it cannot.
std::optional<std::string> setupFault(const LedgerSetup& setup) {
  if (setup.step < 1 || setup.step > largestStep) return "a unit's step is " + std::to_string(setup.step);
  if (setup.blocks.empty()) return "a ledger needs at least one block";
  for (std::size_t i = 0; i < setup.blocks.size(); ++i) {
    const MacBlock& block = setup.blocks[i];
    if (block.first > block.last || block.last > macAddressMask) return "a block holds no addresses";
    for (std::size_t j = 0; j < i; ++j) {
      if (block.overlaps(setup.blocks[j])) {
        return "the blocks " + formatMacBlock(setup.blocks[j]) + " and " + formatMacBlock(block) + " overlap";
      }
    }
    if (BlockUnits(1, block, setup).unitCount() == 0) {
      return "the block " + formatMacBlock(block) + " holds no whole unit of " + std::to_string(setup.step) +
             " aligned addresses";
    }
  }
  return std::nullopt;
}

LedgerSetup setupOf(SqlSession& session) {
  LedgerSetup setup;
  std::optional<std::string> order, step, key;
  for (const SqlRow& row : session.run("SELECT name, value FROM ledger_meta")) {
    const std::string name = textOf(row[0]), value = textOf(row[1]);
    if (name == "order") order = value;
    if (name == "step") step = value;
    if (name == "key") key = value;
    if (name == "reuse_after_days") {
      setup.reuseAfterDays = numberIn("quarantine", value, 0, longestQuarantineDays);
    }
  }
  if (!order || !step) throw damaged("its setup is missing");
  if (*order != "random" && *order != "sequential") throw damaged("its order is " + quotedInput(*order));
  setup.order = *order == "random" ? Order::random : Order::sequential;
  setup.step = numberIn("step", *step, 1, largestStep);
  if (key) {
    setup.key = keyOf(*key);
  } else if (setup.order == Order::random) {
    throw damaged("the key of its random order is missing");
  }
  std::int64_t expectedId = 1;
  for (const SqlRow& row :
       session.run("SELECT id, first_address, last_address FROM ledger_blocks ORDER BY id")) {
    if (integerOf(row[0]) != expectedId++) throw damaged("its blocks are not numbered 1, 2, 3 ...");
    setup.blocks.push_back(
        {unsignedOf(row[1], "a block's first address"), unsignedOf(row[2], "a block's last address")});
  }
  if (const std::optional<std::string> fault = setupFault(setup)) throw damaged(*fault);
  return setup;
}

}  // namespace

Ledger Ledger::create(Store& store, const LedgerSetup& setup, const Actor& actor) {
  const int version = store.schemaVersion();
  if (version != 0)
    throw LedgerError("there is already something in " + store.name() + "; a ledger needs its own");
  if (const std::optional<std::string> fault = setupFault(setup)) throw LedgerError(*fault);
  store.write([&](SqlSession& session) {
    createTables(session);
    const std::pair<const char*, std::string> meta[] = {
        {"order", setup.order == Order::random ? "random" : "sequential"},
        {"step", std::to_string(setup.step)},
        {"key", keyText(setup.key)},
        {"reuse_after_days", setup.reuseAfterDays ? std::to_string(*setup.reuseAfterDays) : ""},
        {importCountsName, "kept"},
    };
    for (const auto& [name, value] : meta) {
      if (value.empty()) continue;
      const Parameters parameters = {std::string(name), value};
      session.run("INSERT INTO ledger_meta (name, value) VALUES ($1, $2)", parameters);
    }
    std::int64_t id = 1;
    for (const MacBlock& block : setup.blocks) {
      const Parameters parameters = {id++, integer(block.first), integer(block.last)};
      session.run(
          "INSERT INTO ledger_blocks (id, first_address, last_address, cursor, skipped) VALUES ($1, $2, $3, "
          "0, 0)",
          parameters);
    }
    appendLog(session, actor);
    store.setSchemaVersion(session, ledgerSchemaVersion);
  });
  return Ledger(store, setup, true);
}

Ledger Ledger::open(Store& store) {
  const int version = store.schemaVersion();
  if (version > ledgerSchemaVersion) {
    throw LedgerError(store.name() + " was made by a newer macbatch-cli (ledger version " +
                      std::to_string(version) + "; this one knows up to " +
                      std::to_string(ledgerSchemaVersion) + ")");
  }
  if (version <= 0) throw LedgerError(store.name() + " is not a ledger");
  LedgerSetup setup;
  bool importCountsKept = false;
  store.read([&](SqlSession& session) {
    setup = setupOf(session);
    const Parameters name = {std::string(importCountsName)};
    importCountsKept = !session.run("SELECT 1 FROM ledger_meta WHERE name = $1", name).empty();
  });
  return Ledger(store, std::move(setup), importCountsKept);
}

}  // namespace macbatch::ledger
