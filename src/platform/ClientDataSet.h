#pragma once
// The client dataset: tunes, templates, target air/fuel, calibration,
// translation-table, help and header files. Its file is the "QCDS" container
// (DataContainer.h): field and index definitions and every row in the current
// order. Loading replaces definitions and rows with the file's, so fields and
// records the program does not use survive a load and save.

#include "DataSet.h"

#include <QIODevice>

class TClientDataSet : public TDataSet
{
public:
    // Opens the dataset, empty, with the field definitions given.
    void CreateDataSet();
    // Raises EDatabaseError for a missing, foreign, truncated or corrupt file and
    // then leaves the dataset exactly as it was (open or closed, same rows).
    // maxBytes: a larger file is refused unread (-1: no limit).
    void LoadFromFile(const QString &fileName, qint64 maxBytes = -1);
    void LoadFromStream(QIODevice &dev);
    // Posts a pending edit, then writes atomically (temporary file and rename).
    void SaveToFile(const QString &fileName);
};
