#pragma once
// The decisions of the ECU Setup screen (TfrmSetup) apart from its widgets: the
// lists that follow the ECU model, the firmware version and the cylinder count, which
// injector outputs may be edited, the guards between cylinder count and injection
// arrangement, the rev-limit cap of the restriction levels, the generated lists, the
// spin edits' conversions and the CAN packet descriptions. The screen applies them.

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

#include "ScreenRows.h"

#include "link/accessors/AccessorTable.h"

namespace quillon::config::setup {

using quillon::screens::TItems;

// Parameter locations the screen reads from the link's image.
inline constexpr uint32_t SetupLocCylinders = accessors::RowOf(accessors::row_NumberOfCylinders).Location;      // the cylinder count C
inline constexpr uint32_t SetupLocInjectMode = accessors::RowOf(accessors::row_InjectMode).Location;     // the injection arrangement
inline constexpr uint32_t SetupLocFuelLoadSource = accessors::RowOf(accessors::row_LoadSource1).Location;
inline constexpr uint32_t SetupLocIndexTooth = accessors::RowOf(accessors::row_StaticTooth).Location;    // the index tooth (1 to 60 kept)

// The help screen of the ECU Setup screen.
inline const char *const SetupHelpScreen = "SETUP";

// Firmware 15 and above lays the load sources out anew (and opens the upper outputs).
constexpr bool NewFirmware(uint16_t Version) { return Version >= 15; }

// ---------------------------------------------------------------- model lists

// The cylinder-sequencing list of each injector output: "Off" = 0, then "Cylinder i"
// = i up to the model's cylinder count (8, 6 on 160/161, 4 on 140, none on a model
// of 100 and above the tables do not name). Nothing for a model below 100 other
// than 70, 80 and 81: its lists stay as they are.
std::optional<TItems> SequencingItems(uint16_t Model);

// Whether outputs 5 to 8 may be edited (index 0 is output 5); nothing leaves one
// as it is.
std::array<std::optional<bool>, 4> UpperOutputsEnabled(uint16_t Model, uint16_t Version);

// The fuel and ignition load-source lists of a model and version, and whether the
// ignition combo is enabled (nothing: unchanged). Nothing at all for a model below
// 100 other than 70, 80 and 81.
struct TLoadSourceLists
{
    TItems Fuel;
    TItems Ignition;
    std::optional<bool> IgnitionEnabled;
};
std::optional<TLoadSourceLists> LoadSourceLists(uint16_t Model, uint16_t Version);

// The fuel load-source values whose axis is throttle percent, which volumetric-
// efficiency tuning cannot use.
bool ThrottleLoadSource(uint16_t Version, int Value);
inline const char *const TpsWithVeMessage = "Can not use TPS with VE tuning mode";
// A write the ECU did not take, with the caption of the setting: the settings that
// follow from it are not written.
inline const char *const FollowUpRefusedMessage =
    "The ECU did not take \"%1\", so the settings that follow from it were not written.";
// An index tooth the link stores as another (it keeps 1 to 60): the chosen and the
// stored item.
inline const char *const IndexToothReplacedMessage =
    "The ECU keeps an index tooth of 1 to 60 Teeth: \"%1\" was stored as \"%2\".";

// The igniter list for the cylinder value of the NoCylinders selection (nothing:
// no selection). SelectFirst: items for the cylinder value were added, so the first
// item is selected.
struct TIgniterList
{
    TItems Items;
    bool SelectFirst = false;
};
TIgniterList IgniterItems(uint16_t Model, uint16_t Version, std::optional<int> Cylinders);

// Which of the eight outputs may be edited once the cylinder count C is written or
// read; nothing leaves an output as it is (model 100 and the models the table does
// not name).
std::array<std::optional<bool>, 8> OutputEnabling(uint16_t Model, int C);

// The initialisers' lists.
TItems TriggerTypeItems(uint16_t Model);
TItems InjectionArrangementItems();
TItems IgniterInitialItems();
TItems CylinderItems();
bool CylindersEnabled(uint16_t Model);

// The guards between cylinder count and injection arrangement (models 70, 80, 81,
// 140): a cylinder write of 6 while "2 Group 360" is chosen is refused with
// CylinderGuardMessage; an arrangement write of "2 Group 360" on 6 cylinders is
// turned into "2 Group 720" (GroupGuardItem) with ArrangementGuardMessage.
bool HasArrangementGuards(uint16_t Model);
bool RefuseCylinders(uint16_t Model, int ArrangementIndex, std::optional<int> Cylinders);
bool ReplaceArrangement(uint16_t Model, int ArrangementIndex, std::optional<int> Cylinders);
inline constexpr int GroupGuardItem = 2;
inline const char *const CylinderGuardMessage =
    "Injection Arrangement Mode 2 Group 360 is not possible for 6 cylinder engines";
inline const char *const ArrangementGuardMessage =
    "Injection Arrangement 2 Group 360 is not possible for 6 cylinder engines";

// ---------------------------------------------------------------- generated lists

QStringList DwellItems();
QStringList TriggerTeethItems();
QStringList IndexToothItems();
// A pressure of p kPa in the pressure unit (0 kPa, 1 psi, 2 bar, 3 inHg).
QString PressureText(double Kpa, int PressUnit);
// "Off" = 0, then raw 1 to 1024 as the pressure raw / 2 - 100 kPa.
TItems BoostCutItems(int PressUnit);
// "Not used", then -99 to 0 kPa, by item number.
QStringList DecelCutItems(int PressUnit);

// ---------------------------------------------------------------- conversions

// The spin edits' conversions.
quillon::screens::TConversion FireCountConversion();
quillon::screens::TConversion RevTempConversion();
quillon::screens::TConversion IgnDelayConversion();
// Seconds with two decimals; typed text is truncated on its decimal digits, so
// every hundredth can be entered ("0.29" is 29, "0.999" is 99).
quillon::screens::TConversion LogStartDelayConversion();
// The typed text's hundredths, exactly; nothing for text that is not a plain
// decimal number (a sign is allowed).
std::optional<int64_t> Hundredths(const QString &Text);

// ---------------------------------------------------------------- CAN bus

inline constexpr int CanFrameCombos = 30;
inline constexpr int CanPacketItems = 22;
// "Off", "Packet  0x500" ... "Packet  0x514".
QStringList CanPacketItemTexts();
// The description of an item (index 0 to 21); empty for none or out of range.
QString CanPacketDescription(int Index);
TItems CanBaudItems();

} // namespace quillon::config::setup
