#pragma once
// What the sensor calibration screen asks of the program's data module: the folder
// the calibration file dialogs open in, and the calibration file's save and load
// (which move the link's calibration work table to and from the file). The program
// fills it when it creates the screen; a part left empty answers as a store that
// cannot save or load.

#include <QString>

#include <cstdint>
#include <functional>
#include <span>

namespace quillon::tuning {

// A load's outcome: what went wrong (empty after a success), and how many words of
// the calibration record the file held.
struct TCalibrationLoad
{
    QString Error;
    int Words = 0;
};

// Sees what a calibration file would give before anything changes: how many words
// its record holds and the work table's bytes it would leave (little-endian words).
// A text refuses the file.
using TCalibrationCheck = std::function<QString(int Words, std::span<const uint8_t> Bytes)>;

struct TTempCalHost
{
    std::function<QString()> CalibrationFolder;
    // An empty text, or what went wrong.
    std::function<QString(const QString &FileName)> SaveCalibrationToFile;
    // A file Check refuses changes nothing (the work table, the file the next save
    // writes); the load's Error is then Check's text.
    std::function<TCalibrationLoad(const QString &FileName, const TCalibrationCheck &Check)> ReadCalibrationFromFile;
};

} // namespace quillon::tuning
