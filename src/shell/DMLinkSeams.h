#pragma once
// The aux-output notes the tune files carry: the accessor uses the link's member when the link has one of that name, and
// otherwise a stand-in kept by the data module (TDMLinkFallback), so the file code
// picks up the link's notes when they appear. A member that exists with a layout
// other than plain bytes is a build error, never a silent stand-in.

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>

namespace quillon::shell {

// Sizes of the blocks the tune files carry besides the link's core images.
inline constexpr size_t AuxNotesImageSize = 1040; // 16 notes of 65 bytes
inline constexpr size_t AuxNoteSize = 65;
inline constexpr size_t AuxNoteCount = 16;
inline constexpr size_t AutoTuneImageSize = 3072; // measured map then target map, 48 x 32 each
inline constexpr size_t CalibrationWorkTableSize = 42;

// Stand-ins for what the link does not hold (yet).
struct TDMLinkFallback
{
    std::array<uint8_t, AuxNotesImageSize> AuxNotesImage{};
};

namespace seam {

template <class> inline constexpr bool DependentFalse = false;

// A member that must be plain bytes of the stated size.
template <size_t N, class M>
std::span<uint8_t> Bytes(M &member)
{
    if constexpr (requires { std::span<uint8_t>(member); }) {
        std::span<uint8_t> s(member);
        return s.first(std::min(s.size(), N));
    } else {
        static_assert(DependentFalse<M>, "link image is not a plain byte array");
        return {};
    }
}

template <class P> std::span<uint8_t> AuxNotesImage(P &p, TDMLinkFallback &f)
{
    if constexpr (requires { p.AuxNotesImage; }) return Bytes<AuxNotesImageSize>(p.AuxNotesImage);
    else return f.AuxNotesImage;
}
} // namespace seam
} // namespace quillon::shell
