#pragma once
// A set of up to eight enumeration values in one byte, bit n standing for the value of ordinal n, as the
// system's sets are stored.
#include <cstdint>
#include <initializer_list>

template <class E>
class TEnumSet {
 public:
  constexpr TEnumSet() = default;
  constexpr TEnumSet(std::initializer_list<E> aValues) {
    for (E v : aValues) Include(v);
  }
  static constexpr TEnumSet FromByte(uint8_t aBits) {
    TEnumSet s;
    s.FBits = aBits;
    return s;
  }

  constexpr bool Contains(E aValue) const { return (FBits & Bit(aValue)) != 0; }
  constexpr void Include(E aValue) { FBits = static_cast<uint8_t>(FBits | Bit(aValue)); }
  constexpr void Exclude(E aValue) { FBits = static_cast<uint8_t>(FBits & ~Bit(aValue)); }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr uint8_t Bits() const { return FBits; }

  friend constexpr bool operator==(TEnumSet a, TEnumSet b) { return a.FBits == b.FBits; }
  friend constexpr TEnumSet operator+(TEnumSet a, TEnumSet b) {
    return FromByte(static_cast<uint8_t>(a.FBits | b.FBits));
  }
  friend constexpr TEnumSet operator-(TEnumSet a, TEnumSet b) {
    return FromByte(static_cast<uint8_t>(a.FBits & ~b.FBits));
  }
  friend constexpr TEnumSet operator*(TEnumSet a, TEnumSet b) {
    return FromByte(static_cast<uint8_t>(a.FBits & b.FBits));
  }

 private:
  static constexpr uint8_t Bit(E aValue) { return static_cast<uint8_t>(1u << static_cast<unsigned>(aValue)); }
  uint8_t FBits = 0;
};
