#include <gtest/gtest.h>

#include "TColor.h"

using namespace quillon;

TEST(TColor, PlainColoursAreBlueGreenRed)
{
    const struct { TColor c; int r, g, b; } cases[] = {
        {clRed, 255, 0, 0},     {clLime, 0, 255, 0},      {clBlue, 0, 0, 255},    {clWhite, 255, 255, 255},
        {clBlack, 0, 0, 0},     {clYellow, 255, 255, 0},  {clAqua, 0, 255, 255},  {clFuchsia, 255, 0, 255},
        {clGreen, 0, 128, 0},   {clNavy, 0, 0, 128},      {clMaroon, 128, 0, 0},  {clTeal, 0, 128, 128},
        {clOlive, 128, 128, 0}, {clPurple, 128, 0, 128},  {clSilver, 192, 192, 192}, {clGray, 128, 128, 128},
        {0x123456, 0x56, 0x34, 0x12},
    };
    for (const auto &c : cases) {
        const QColor q = ColorToQColor(c.c);
        EXPECT_EQ(q, QColor(c.r, c.g, c.b)) << std::hex << c.c;
        EXPECT_EQ(QColorToColor(q), c.c) << std::hex << c.c;
    }
}

TEST(TColor, SystemColoursResolveToTheStandardScheme)
{
    EXPECT_EQ(clBtnFace, int32_t(0xFF00000F));
    EXPECT_EQ(clWindow, int32_t(0xFF000005));
    EXPECT_EQ(ColorToQColor(clWindow), QColor(255, 255, 255));
    EXPECT_EQ(ColorToQColor(clWindowText), QColor(0, 0, 0));
    EXPECT_EQ(ColorToQColor(clBtnFace), QColor(240, 240, 240));
    EXPECT_EQ(ColorToQColor(clHighlight), QColor(0, 120, 215));
    // The older encoding of system colours (0x80000000 | index) means the same.
    EXPECT_EQ(ColorToRGB(TColor(0x8000000F)), ColorToRGB(clBtnFace));
    // An index beyond the scheme gives black rather than a stray value.
    EXPECT_EQ(ColorToRGB(clSystemColor | 0xF0), 0u);
    // A plain value with stray high bits uses only its colour bytes.
    EXPECT_EQ(ColorToRGB(0x1F0000FF), 0x0000FFu);
    // Alpha is dropped on the way back.
    EXPECT_EQ(QColorToColor(QColor(1, 2, 3, 10)), 0x030201);
}
