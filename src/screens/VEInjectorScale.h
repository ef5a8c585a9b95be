#pragma once
// The injector scale of fuel map 1 for 100 % volumetric efficiency, recomputed from
// the parameter image when what it depends on changes (injector flow, cylinder
// count, injection arrangement) and written through the fuel screen's scale edit.
// The fuel screen and the ECU Setup screen both use it.

#include <cstdint>
#include <functional>

#include "link/accessors/AccessorTable.h"

class TVykComPort;
class TVYKSpinEdit;

namespace quillon::screens {

// Locations of what the scale depends on, and of the scale itself.
inline constexpr uint32_t VELocEngineCapacity = accessors::RowOf(accessors::row_EngCapacity).Location; // word, cc
inline constexpr uint32_t VELocInjectorFlow = accessors::RowOf(accessors::row_InjCCPerMin).Location;   // word, cc/min
inline constexpr uint32_t VELocCylinders = accessors::RowOf(accessors::row_NumberOfCylinders).Location;
inline constexpr uint32_t VELocInjectorScale = accessors::RowOf(accessors::row_InjectorScale).Location;

// The data module's maths: the scale for 100 % efficiency.
using TCalcInjScale = std::function<double(double InjSize, double Capacity, double Cylinders, uint16_t DesiredAFR,
                                           uint16_t FuelType)>;

// A screen that holds map 1's injector-scale edit (the fuel screen): whoever
// recomputes the scale finds the edit through this, not by a screen's or an edit's
// name.
class TVEInjectorScaleHolder
{
public:
    virtual ~TVEInjectorScaleHolder() = default;
    virtual TVYKSpinEdit *VEInjectorScaleEdit() const = 0;
};

// Sets the edit to the scale for the image's injector flow, engine capacity and
// cylinder count (desired ratio 100, petrol) and writes it, letting the edit's own
// conversion make the byte. Nothing is set or written when any of the three is 0 in
// the image, when the result would be 0, or when the byte would not change (the
// refresh after every read runs it). Nothing either while one of the three lies
// outside its record (a scale worked out from it would be no entry's); after the
// user's own change (Tell) a warning names it. Answers whether it wrote.
bool WriteVEInjectorScale(TVYKSpinEdit &InjectScale, const TVykComPort &Port, const TCalcInjScale &Calc,
                          bool Tell = false);

} // namespace quillon::screens
