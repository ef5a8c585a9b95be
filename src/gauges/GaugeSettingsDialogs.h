#pragma once
// The four gauge settings dialogs: dials, LED bars ("indicators"), number gauges and
// seven-segment gauges. Each is the shared settings dialog with its own table.

#include "GaugeSettings.h"

namespace quillon::gauges {
TSettingsTable DialSettingsTable();
TSettingsTable IndicatorSettingsTable();
TSettingsTable NumberSettingsTable();
TSettingsTable SegmentSettingsTable();
} // namespace quillon::gauges

class TfrmGaugeSettings : public TGaugeSettingsDialog
{
    Q_OBJECT
public:
    explicit TfrmGaugeSettings(QWidget *AOwner) : TGaugeSettingsDialog(quillon::gauges::DialSettingsTable(), AOwner) {}
};

class TfrmIndicatorSettings : public TGaugeSettingsDialog
{
    Q_OBJECT
public:
    explicit TfrmIndicatorSettings(QWidget *AOwner)
        : TGaugeSettingsDialog(quillon::gauges::IndicatorSettingsTable(), AOwner)
    {
    }
};

class TfrmNumberSettings : public TGaugeSettingsDialog
{
    Q_OBJECT
public:
    explicit TfrmNumberSettings(QWidget *AOwner) : TGaugeSettingsDialog(quillon::gauges::NumberSettingsTable(), AOwner) {}
};

class TfrmSegmentSettings : public TGaugeSettingsDialog
{
    Q_OBJECT
public:
    explicit TfrmSegmentSettings(QWidget *AOwner)
        : TGaugeSettingsDialog(quillon::gauges::SegmentSettingsTable(), AOwner)
    {
    }
};

// The settings dialog of a gauge type (nullptr for types without one), owned by AOwner.
TGaugeSettingsDialog *CreateGaugeSettingsDialog(int32_t GaugeType, QWidget *AOwner);
