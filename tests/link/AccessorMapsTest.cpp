// Maps, axes, curves and cam tables: the UpdateECU policies, the model gates with
// their model sources, and the PC-side auto-tune and calibration tables.

#include <gtest/gtest.h>

#include "AccessorFakePort.h"

using namespace accessortest;

TEST(AccessorMaps, MapCellWithoutUpdateOnlyStoresAndReportsSuccess)
{
    AccessorFakePort p;
    p.attached = true;
    // With update off, the setter only stores the byte in the map image, makes no ECU write and
    // still reports success at the cell's location.
    SetCellBy(p, "SetFuelMap1", 5, 2, 90, false);
    EXPECT_EQ(p.MapImage[101], 90);
    EXPECT_EQ(p.writes, 0);
    EXPECT_EQ(p.log, Log{E(101, 90)});

    p.log.clear();
    p.failWrites.insert(101);
    // The image keeps only the low byte 0x5B of the OFF8 cell, while the ECU write carries the
    // full 0x15B; location 101 is in failWrites, so WriteError is set and the event reports
    // failure.
    SetCellBy(p, "SetFuelMap1", 5, 2, 0x15B, true);  // the whole word goes to the ECU
    EXPECT_EQ(p.MapImage[101], 0x5B);
    EXPECT_TRUE(p.WriteError);
    EXPECT_EQ(p.log, (Log{W(101, "OFF8", 0x15B), E(101, 0x15B, false)}));
}

TEST(AccessorMaps, AxisPointsKeepAnyWordLittleEndian)
{
    AccessorFakePort p;
    p.attached = true;
    // An axis point stores any 16-bit value across two image bytes, low byte first: 0xFFFF gives
    // 0xFF, 0xFF, and 0x1234 gives 0x34 at 15366 and 0x12 at 15367.
    SetCellBy(p, "SetIgnRPM", 47, 0, 0xFFFF, false);
    EXPECT_EQ(p.MapImage[15774], 0xFF);
    EXPECT_EQ(p.MapImage[15775], 0xFF);
    SetCellBy(p, "SetFuelLoad", 3, 0, 0x1234, true);
    EXPECT_EQ(p.MapImage[15366], 0x34);
    EXPECT_EQ(p.MapImage[15367], 0x12);
    EXPECT_EQ(p.log, (Log{E(15774, 0xFFFF), W(15366, "OFF16", 0x1234), E(15366, 0x1234)}));
}

TEST(AccessorMaps, CurvesWriteWheneverAttached)
{
    AccessorFakePort p;
    p.attached = true;
    // Although update is false, the attached curve setter still writes the word to the ECU before
    // its event.
    SetCellBy(p, "SetAirTempCalibration", 3, 0, 1234, false);
    EXPECT_EQ(p.P16(3078), 1234);
    EXPECT_EQ(p.log, (Log{W(3078, "ON16", 1234), E(3078, 1234)}));

    // Two names, one curve.
    p.log.clear();
    SetCellBy(p, "SetExtLoadCalibration", 20, 0, 777, false);
    EXPECT_EQ(GetCellBy(p, "GetLoadCalibration", 20, 0), 777);  // read back from the ECU's answer
    EXPECT_EQ(p.P16(3352), 777);

    // The battery-voltage curve's getter is spelt differently and reads the same place.
    p.log.clear();
    // The value is planted only on the ECU side, so 66 can reach the getter only through the read,
    // which then also refreshes the parameter image.
    p.ecu[3458] = 66;
    EXPECT_EQ(GetCellBy(p, "GetBatVoltComp", 2, 0), 66);
    EXPECT_EQ(p.log, (Log{Rd(3458, "ON8"), e(3458, 66)}));
    EXPECT_EQ(p.P8(3458), 66);
}

TEST(AccessorMaps, ModelGatesAndTheirModelSources)
{
    // ecuModel goes to the port's model and versionModel to the version block's first byte;
    // setWorks and getWorks are the expected outcomes for that pair.
    struct Case { const char *set; const char *get; uint16_t ecuModel; uint8_t versionModel; bool setWorks, getWorks; };
    for (const Case &c : {
             // The ICam map, knock map and cam tables' setters look at the version block's model byte...
             Case{"SetICamMap", "GetICamMap", 180, 80, false, true},
             Case{"SetICamMap", "GetICamMap", 80, 180, true, false},
             Case{"SetKnockMap", "GetKnockMap", 80, 70, false, true},
             Case{"SetKnockMap", "GetKnockMap", 70, 80, true, false},
             Case{"SetICam2TempComp", "GetICam2TempComp", 140, 81, false, true},
             Case{"SetECam1TempComp", "GetECam1TempComp", 81, 140, true, false},
             // ...the ECam map's setter and every getter at ECUModel.
             Case{"SetECamMap", "GetECamMap", 80, 180, false, false},
             Case{"SetECamMap", "GetECamMap", 100, 80, true, true},
             Case{"SetFuelMap2", "GetFuelMap2", 50, 50, true, true},
         }) {
        SCOPED_TRACE(testing::Message() << c.set << " model " << c.ecuModel << " version byte " << int(c.versionModel));
        AccessorFakePort p;
        p.attached = true;
        p.model = c.ecuModel;
        p.VersionBlockImage[0] = c.versionModel;
        // Both flags start set, so an accessor that runs is seen clearing them, while a closed
        // gate leaves them set.
        p.WriteError = true;
        p.ReadError = true;
        const auto before = Snapshot(p);
        SetCellBy(p, c.set, 1, 1, 9, true);
        EXPECT_EQ(p.WriteError, !c.setWorks);  // a closed gate leaves the flag alone
        EXPECT_EQ(before == Snapshot(p), !c.setWorks);
        EXPECT_EQ(p.writes, c.setWorks ? 1 : 0);

        p.log.clear();
        // A working getter returns 9 if the setter stored it and 0 otherwise; a closed gate leaves
        // the starting 0xBEEF.
        EXPECT_EQ(GetCellBy(p, c.get, 1, 1), c.getWorks ? (c.setWorks ? 9 : 0) : 0xBEEF);
        EXPECT_EQ(p.ReadError, !c.getWorks);
        // An open read logs two entries, the request and its event; a closed gate logs nothing.
        EXPECT_EQ(p.log.size(), c.getWorks ? 2u : 0u);
    }
}

TEST(AccessorMaps, AutoTuneTables)
{
    AccessorFakePort p;
    p.WriteError = true;
    // Cell (47,31) is index 48*31+47 = 1535, the table's last; only the low byte 0xA0 of 0x1A0 is
    // kept, and WriteError is cleared.
    SetAt(p, RowOf(row_TargetMap), 47, 31, 0x1A0, true);
    EXPECT_EQ(p.TargetMapTable[48 * 31 + 47], 0xA0);
    EXPECT_FALSE(p.WriteError);
    EXPECT_EQ(p.log, Log{E(0, 0)});  // location 0, value 0, success; no ECU traffic
    // Cell (2,1) is index 48*1+2 = 50; the actual map has its own storage, so the target table's
    // index 50 stays 0.
    SetAt(p, RowOf(row_ActualMap), 2, 1, 150, true);
    EXPECT_EQ(p.ActualMapTable[50], 150);
    EXPECT_EQ(p.TargetMapTable[50], 0);

    p.log.clear();
    p.ReadError = true;
    uint16_t v = 0;
    GetAt(p, RowOf(row_ActualMap), 2, 1, v);
    EXPECT_EQ(v, 150);
    EXPECT_FALSE(p.ReadError);
    EXPECT_TRUE(p.log.empty());

    // Outside the 48 x 32 table: nothing stored, failure reported.
    const auto target = p.TargetMapTable;
    // Column 48 and row 32 each lie just past the 48 x 32 table.
    SetAt(p, RowOf(row_TargetMap), 48, 0, 1, true);
    EXPECT_TRUE(p.WriteError);
    SetAt(p, RowOf(row_TargetMap), 0, 32, 1, true);
    EXPECT_TRUE(p.WriteError);
    EXPECT_EQ(p.TargetMapTable, target);
    EXPECT_TRUE(p.log.empty());
    v = 7;
    GetAt(p, RowOf(row_TargetMap), 0, 32, v);
    EXPECT_TRUE(p.ReadError);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(p.writes + p.reads, 0);
}

TEST(AccessorMaps, CalibrationWorkTableKeepsNoFlags)
{
    AccessorFakePort p;
    p.WriteError = true;
    p.ReadError = true;
    // Success here leaves both preset error flags as they were and logs nothing.
    SetAt(p, RowOf(row_Calibration), 20, 0, 4095, true);
    uint16_t v = 0;
    GetAt(p, RowOf(row_Calibration), 20, 0, v);
    EXPECT_EQ(v, 4095);
    EXPECT_TRUE(p.WriteError);  // untouched
    EXPECT_TRUE(p.ReadError);
    EXPECT_TRUE(p.log.empty());

    p.WriteError = false;
    p.ReadError = false;
    const auto table = p.CalibrationWorkTable;
    // Index 21 is rejected: both flags are set, the table is unchanged and v keeps its earlier
    // 4095.
    SetAt(p, RowOf(row_Calibration), 21, 0, 1, true);
    GetAt(p, RowOf(row_Calibration), 21, 0, v);
    EXPECT_TRUE(p.WriteError);
    EXPECT_TRUE(p.ReadError);
    EXPECT_EQ(p.CalibrationWorkTable, table);
    EXPECT_EQ(v, 4095);
}
