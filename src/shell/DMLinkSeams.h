#pragma once
// How the data module reaches the parts of the ECU link it shares state with.
//
// The link grows in steps; some of the images and identity fields the tune files
// carry are not members of TVykComPort in every build. Each accessor below uses
// the link's own member when the link has it, and otherwise a stand-in kept by the
// data module (TDMLinkFallback), so the data module's file code is written once and
// picks up the link's members as they appear. A member that exists with a layout
// other than plain bytes is a build error, never a silent stand-in.

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>

namespace quillon::shell {

// Sizes of the blocks the tune files carry besides the link's core images.
inline constexpr size_t TranslationDataSize = 4096;
inline constexpr size_t TranslationDataOldSize = 3072;
inline constexpr size_t AuxNotesImageSize = 1040; // 16 notes of 65 bytes
inline constexpr size_t AuxNoteSize = 65;
inline constexpr size_t AuxNoteCount = 16;
inline constexpr size_t AutoTuneImageSize = 3072; // measured map then target map, 48 x 32 each
inline constexpr size_t CalibrationWorkTableSize = 42;

// Stand-ins for what the link does not hold (yet).
struct TDMLinkFallback
{
    std::array<uint8_t, TranslationDataSize> TranslationData{};
    std::array<uint8_t, TranslationDataOldSize> TranslationDataOld{};
    std::array<uint8_t, AuxNotesImageSize> AuxNotesImage{};
    std::array<uint8_t, AutoTuneImageSize> AutoTuneImage{};
    std::array<uint8_t, CalibrationWorkTableSize> CalibrationWorkTable{};
    uint8_t ImageModel = 0;   // model and version of the image as last read or loaded
    uint8_t ImageVersion = 0;
    uint16_t FileECUModel = 0;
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

template <class P> std::span<uint8_t> TranslationData(P &p, TDMLinkFallback &f)
{
    if constexpr (requires { p.TranslationData; }) return Bytes<TranslationDataSize>(p.TranslationData);
    else return f.TranslationData;
}
template <class P> std::span<uint8_t> TranslationDataOld(P &p, TDMLinkFallback &f)
{
    if constexpr (requires { p.TranslationDataOld; }) return Bytes<TranslationDataOldSize>(p.TranslationDataOld);
    else return f.TranslationDataOld;
}
template <class P> std::span<uint8_t> AuxNotesImage(P &p, TDMLinkFallback &f)
{
    if constexpr (requires { p.AuxNotesImage; }) return Bytes<AuxNotesImageSize>(p.AuxNotesImage);
    else return f.AuxNotesImage;
}
template <class P> std::span<uint8_t> AutoTuneImage(P &p, TDMLinkFallback &f)
{
    if constexpr (requires { p.AutoTuneImage; }) return Bytes<AutoTuneImageSize>(p.AutoTuneImage);
    else return f.AutoTuneImage;
}
template <class P> std::span<uint8_t> CalibrationWorkTable(P &p, TDMLinkFallback &f)
{
    if constexpr (requires { p.CalibrationWorkTable; })
        return Bytes<CalibrationWorkTableSize>(p.CalibrationWorkTable);
    else return f.CalibrationWorkTable;
}

// The ECU's restriction level (the link's FECUPELLAM, set from the calibration block).
template <class P> uint8_t RestrictionLevel(const P &p)
{
    return uint8_t(p.ECUPELLAM());
}

// The two bytes after the version block: the image's model and version.
template <class P> void SetImageModelVersion(P &p, TDMLinkFallback &f, uint8_t model, uint8_t version)
{
    if constexpr (requires { p.VersionBlockTail[1]; }) {
        p.VersionBlockTail[0] = model;
        p.VersionBlockTail[1] = version;
    } else if constexpr (std::tuple_size_v<std::remove_cvref_t<decltype(p.VersionBlockImage)>> >= 20) {
        p.VersionBlockImage[18] = model;
        p.VersionBlockImage[19] = version;
    } else {
        f.ImageModel = model;
        f.ImageVersion = version;
    }
}
template <class P> std::pair<uint8_t, uint8_t> ImageModelVersion(const P &p, const TDMLinkFallback &f)
{
    if constexpr (requires { p.VersionBlockTail[1]; }) {
        return {uint8_t(p.VersionBlockTail[0]), uint8_t(p.VersionBlockTail[1])};
    } else if constexpr (std::tuple_size_v<std::remove_cvref_t<decltype(p.VersionBlockImage)>> >= 20) {
        return {p.VersionBlockImage[18], p.VersionBlockImage[19]};
    } else {
        return {f.ImageModel, f.ImageVersion};
    }
}

template <class P> void SetFileECUModel(P &p, TDMLinkFallback &f, uint16_t v)
{
    if constexpr (requires { p.SetFileECUModel(v); }) p.SetFileECUModel(v);
    else f.FileECUModel = v;
}
template <class P> uint16_t FileECUModel(const P &p, const TDMLinkFallback &f)
{
    if constexpr (requires { p.FileECUModel(); }) return uint16_t(p.FileECUModel());
    else return f.FileECUModel;
}

// Zeroes the images before a tune is loaded: the parameter block, off-chip areas 1
// to 3 and, when asked, the configuration image.
template <class P> void ClearECUBuffer(P &p, bool ClearConfig)
{
    if constexpr (requires { p.ClearECUBuffer(ClearConfig); }) {
        p.ClearECUBuffer(ClearConfig);
    } else {
        p.ParameterImage.fill(0);
        std::fill(p.MapImage.begin(), p.MapImage.begin() + 50176, uint8_t(0));
        if (ClearConfig) p.ConfigImage.fill(0);
    }
}

// Rebuilds the link's version information after a tune was loaded.
template <class P> void InitUnitVersion(P &p)
{
    if constexpr (requires { p.InitUnitVersion(); }) p.InitUnitVersion();
}

// The manifold-pressure compensation factor for a raw load; 1.0 until the link offers it.
template <class P> double ManPressCompensation(const P &p, int Load)
{
    if constexpr (requires { p.ManPressCompensation(Load); }) return double(p.ManPressCompensation(Load));
    else return 1.0;
}

} // namespace seam
} // namespace quillon::shell
