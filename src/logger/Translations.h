#pragma once
// TTranslations: the logger's channel translations. This holds the tables the card
// log reader fills: TranslationData (the translations of an ECU-type log) and
// TranslationTablesV3 (the 120 race-dash channel translations, card sectors 11 to
// 70, two per sector). The operations on them belong with the logger settings.

#include "EcuRecords.h"

#include <QObject>

#include <array>

class TSDCard;

class TTranslations : public QObject
{
    Q_OBJECT
public:
    static constexpr int RaceDashTranslations = 120;

    explicit TTranslations(QObject *parent = nullptr) : QObject(parent) {}

    TSDCard *SDCard() const { return FSDCard; }
    void SetSDCard(TSDCard *card) { FSDCard = card; }

    TTranslationMemory TranslationData;
    std::array<TECUTranslation, RaceDashTranslations> TranslationTablesV3{};

private:
    TSDCard *FSDCard = nullptr;
};
