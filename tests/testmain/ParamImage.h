#pragma once
// Settings in the link's parameter image and in the ECU, reached through their
// accessor rows: a test that sets or reads a setting names it, and follows it when the
// accessor table moves it. Locations that belong to no one-value row (map memory,
// blocks, the image's own bounds) stay numbers.

#include <gtest/gtest.h>

#include <cstdint>

#include "ByteCodec.h"
#include "VykComPort.h"
#include "accessors/AccessorTable.h"

namespace quillon::test {

using accessors::RowId;

// The location of a row's setting (a table's first cell).
constexpr uint32_t Loc(RowId Row) { return accessors::RowOf(Row).Location; }

namespace detail {
// The image offset of a row's setting; a row of the wrong width or outside the
// parameter image is the test's own mistake.
inline size_t ImageOffset(RowId Row, bool Word)
{
    const accessors::Row &r = accessors::RowOf(Row);
    EXPECT_EQ(r.form, accessors::Form::Value) << r.SetName << " is not a one-value row";
    EXPECT_EQ(accessors::IsWord(r.kind), Word) << r.SetName << (Word ? " is a byte" : " is a word");
    EXPECT_TRUE(r.Location >= TVykComPort::ParameterFirstLoc && r.Location < TVykComPort::ParameterFirstLoc + 1024)
        << r.SetName << " is not in the parameter image";
    return r.Location - TVykComPort::ParameterFirstLoc;
}
inline size_t ImageOffset(uint32_t Location)
{
    EXPECT_TRUE(Location >= TVykComPort::ParameterFirstLoc && Location < TVykComPort::ParameterFirstLoc + 1024)
        << Location << " is not in the parameter image";
    return Location - TVykComPort::ParameterFirstLoc;
}
} // namespace detail

// The image byte of a one-byte setting, to read or to write.
inline uint8_t &Param(TVykComPort &Port, RowId Row) { return Port.ParameterImage.at(detail::ImageOffset(Row, false)); }
inline uint8_t Param(const TVykComPort &Port, RowId Row) { return Port.ParameterImage.at(detail::ImageOffset(Row, false)); }
// A two-byte setting, low byte first as the image holds it.
inline uint16_t ParamWord(const TVykComPort &Port, RowId Row)
{
    return GetU16LE(Port.ParameterImage, detail::ImageOffset(Row, true));
}
inline void SetParamWord(TVykComPort &Port, RowId Row, uint16_t Value)
{
    SetU16LE(Port.ParameterImage, detail::ImageOffset(Row, true), Value);
}

// The same at a location the test names otherwise: a location constant of the
// program, a cell of a table (Loc(row) + cell).
inline uint8_t &Param(TVykComPort &Port, uint32_t Location) { return Port.ParameterImage.at(detail::ImageOffset(Location)); }
inline uint8_t Param(const TVykComPort &Port, uint32_t Location) { return Port.ParameterImage.at(detail::ImageOffset(Location)); }
inline uint16_t ParamWord(const TVykComPort &Port, uint32_t Location)
{
    return GetU16LE(Port.ParameterImage, detail::ImageOffset(Location));
}
inline void SetParamWord(TVykComPort &Port, uint32_t Location, uint16_t Value)
{
    SetU16LE(Port.ParameterImage, detail::ImageOffset(Location), Value);
}

// Where the ECU holds a location: the parameter block and RAM are mapped into the
// on-chip space; block addresses are full addresses.
constexpr uint32_t EcuAddress(uint32_t Location)
{
    if (Location >= 3072 && Location <= 4095) return Location + 0x13F000;
    if (Location >= 8192 && Location <= 16383) return Location + 0xFC000;
    return Location;
}
constexpr uint32_t EcuAddress(RowId Row) { return EcuAddress(Loc(Row)); }

} // namespace quillon::test
