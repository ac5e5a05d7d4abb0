// Making a ledger and opening one: the setup kept in its meta table and its blocks.
#include <cstdio>
#include <utility>

#include "ledger/block_units.h"
#include "ledger/journal.h"
#include "ledger/ledger.h"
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
  for (std::size_t i = 0; i < key.size() && text.size() >= 16 * (i + 1); ++i) {
    key[i] = std::stoull(text.substr(16 * i, 16), nullptr, 16);
  }
  return key;
}

}  // namespace

Ledger Ledger::create(Store& store, const LedgerSetup& setup, const Actor& actor) {
  const int version = store.schemaVersion();
  if (version != 0)
    throw LedgerError("there is already something in " + store.name() + "; a ledger needs its own");
  if (setup.blocks.empty()) throw LedgerError("a ledger needs at least one block");
  for (std::size_t i = 0; i < setup.blocks.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (setup.blocks[i].overlaps(setup.blocks[j])) {
        throw LedgerError("the blocks " + formatMacBlock(setup.blocks[j]) + " and " +
                          formatMacBlock(setup.blocks[i]) + " overlap");
      }
    }
    if (BlockUnits(1, setup.blocks[i], setup).unitCount() == 0) {
      throw LedgerError("the block " + formatMacBlock(setup.blocks[i]) + " holds no whole unit of " +
                        std::to_string(setup.step) + " aligned addresses");
    }
  }
  store.write([&](SqlSession& session) {
    createTables(session);
    const std::pair<const char*, std::string> meta[] = {
        {"order", setup.order == Order::random ? "random" : "sequential"},
        {"step", std::to_string(setup.step)},
        {"key", keyText(setup.key)},
        {"reuse_after_days", setup.reuseAfterDays ? std::to_string(*setup.reuseAfterDays) : ""},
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
  return Ledger(store, setup);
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
  store.read([&](SqlSession& session) {
    setup = {};
    for (const SqlRow& row : session.run("SELECT name, value FROM ledger_meta")) {
      const std::string name = textOf(row[0]), value = textOf(row[1]);
      if (name == "order") setup.order = value == "random" ? Order::random : Order::sequential;
      if (name == "step") setup.step = std::stoull(value);
      if (name == "key") setup.key = keyOf(value);
      if (name == "reuse_after_days") setup.reuseAfterDays = std::stoull(value);
    }
    for (const SqlRow& row :
         session.run("SELECT first_address, last_address FROM ledger_blocks ORDER BY id")) {
      setup.blocks.push_back(
          {static_cast<MacAddress>(integerOf(row[0])), static_cast<MacAddress>(integerOf(row[1]))});
    }
  });
  if (setup.step == 0 || setup.blocks.empty())
    throw LedgerError(store.name() + " is damaged: its setup is missing");
  return Ledger(store, std::move(setup));
}

}  // namespace macbatch::ledger
