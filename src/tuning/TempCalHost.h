#pragma once
// What the sensor calibration screen asks of the program's data module: the folder
// the calibration file dialogs open in, and the calibration file's save and load
// (which move the link's calibration work table to and from the file). The program
// fills it when it creates the screen; a part left empty answers as a store that
// cannot save or load.

#include <QString>

#include <functional>

namespace quillon::tuning {

// A load's outcome: what went wrong (empty after a success), and how many words of
// the calibration record the file held.
struct TCalibrationLoad
{
    QString Error;
    int Words = 0;
};

struct TTempCalHost
{
    std::function<QString()> CalibrationFolder;
    // An empty text, or what went wrong.
    std::function<QString(const QString &FileName)> SaveCalibrationToFile;
    std::function<TCalibrationLoad(const QString &FileName)> ReadCalibrationFromFile;
};

} // namespace quillon::tuning
