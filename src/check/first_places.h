#pragma once
// Where each distinct address of the lists was first seen: an open-addressing table of 16 bytes a
// slot, so that memory grows with the distinct addresses alone, never with the lines.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/mac_address.h"

namespace macbatch {

struct Place {
  std::uint32_t source = 0;  // which input, in the order read
  std::uint64_t line = 0;    // from 1
  friend bool operator==(const Place&, const Place&) = default;
};

class FirstPlaces {
 public:
  // The first place of an address seen before; else none, and `place` becomes its first.
  std::optional<Place> seen(MacAddress address, Place place);
  std::uint64_t size() const { return used_; }

 private:
  struct Slot {
    std::uint64_t key = 0;    // the address plus one; 0 is an empty slot
    std::uint64_t place = 0;  // the source above bit 40, the line below
  };
  void grow();
  std::size_t home(std::uint64_t key) const;

  std::vector<Slot> slots_ = std::vector<Slot>(1024);
  std::uint64_t used_ = 0;
  int shift_ = 64 - 10;
};

}  // namespace macbatch
