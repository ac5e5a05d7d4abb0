#include "check/first_places.h"

#include <algorithm>

namespace macbatch {
namespace {

constexpr int lineBits = 40;
constexpr std::uint64_t lineMask = (std::uint64_t{1} << lineBits) - 1;

std::uint64_t packed(Place place) {
  // A line past 2^40 (a terabyte of addresses) keeps the last line number that fits.
  return (std::uint64_t{place.source} << lineBits) | std::min(place.line, lineMask);
}

Place unpacked(std::uint64_t value) {
  return Place{static_cast<std::uint32_t>(value >> lineBits), value & lineMask};
}

}  // namespace

std::size_t FirstPlaces::home(std::uint64_t key) const {
  // Fibonacci hashing: the upper bits of the product spread neighbouring addresses apart.
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_);
}

std::optional<Place> FirstPlaces::seen(MacAddress address, Place place) {
  const std::uint64_t key = (address & macAddressMask) + 1;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = home(key);; at = (at + 1) & mask) {
    Slot& slot = slots_[at];
    if (slot.key == key) return unpacked(slot.place);
    if (slot.key != 0) continue;
    slot = Slot{key, packed(place)};
    if (++used_ * 10 > slots_.size() * 7) grow();
    return std::nullopt;
  }
}

void FirstPlaces::grow() {
  std::vector<Slot> old(slots_.size() * 2);
  old.swap(slots_);
  --shift_;
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.key == 0) continue;
    std::size_t at = home(slot.key);
    while (slots_[at].key != 0) at = (at + 1) & mask;
    slots_[at] = slot;
  }
}

}  // namespace macbatch
