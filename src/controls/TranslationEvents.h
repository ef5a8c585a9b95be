#pragma once
// Event shapes of the translation-table controls. They carry the channel (the link's
// translation record) and, for the grid, the point and the row.

#include <QChar>
#include <QString>

#include <cstdint>
#include <functional>

// ---- event shapes of the translation grid ----
// C: the point (from 0); R: the row (0 raw count, 1 translated value); Index: the
// channel (the link's translation record).
using TReadDigitalFromECU = std::function<void(uint8_t C, uint8_t R, uint8_t Index, uint16_t &DataValue)>;
using TWriteDigitaltoECU = std::function<void(uint8_t C, uint8_t R, uint8_t Index, uint16_t DataValue, bool UpdateECU)>;
using TReadAnalogueFromECU = std::function<void(uint8_t C, uint8_t R, uint8_t Index, float &DataValue)>;
using TWriteAnaloguetoECU = std::function<void(uint8_t C, uint8_t R, uint8_t Index, float DataValue, bool UpdateECU)>;
using TReadColCountFromECU = std::function<void(uint8_t Index, uint16_t &DataValue)>;
using TWriteColCountToECU = std::function<void(uint8_t Index, uint16_t DataValue, bool UpdateECU)>;
using TReadTextFromECU = std::function<void(uint8_t Index, QString &DataValue)>;
using TWriteTextToECU = std::function<void(uint8_t Index, const QString &DataValue, bool UpdateECU)>;
using TTransCalcCellValue = std::function<void(int ACol, int ARow, float BaseValue, float &CalcValue)>;
using TTransUnCalcCellValue = std::function<void(int ACol, int ARow, const QString &CellValue, double &CalcValue)>;
using TTransSGKeyPressed = std::function<void(QChar Key, int ACol, int ARow, double OldValue, double NewValue)>;
using TTransCellNotify = std::function<void(int ACol, int ARow)>;
using TTransCellAccept = std::function<void(int ACol, int ARow, bool &Accept)>;
