/*
 * Carries translation records from the older 512-byte layout into the current 256-byte layout, one
 * record at a time and then for the whole area.
 */
#include "EcuRecords.h"

#include <algorithm>

void ConvertOldTranslation(const TECUTranslationOld &src, TECUTranslation &dest)
{
    dest.ChannelNumber = src.ChannelNumber;
    dest.Active = src.Active;
    dest.TranslationMode = src.TranslationMode;
    // View() never reaches past the source's own capacity, so a damaged length
    // byte cannot pull neighbouring fields into the text.
    dest.Name.Assign(src.Name.View());
    dest.UOM.Assign(src.UOM.View());
    dest.BeaconInput = src.BeaconInput;
    dest.CalcMode = src.CalcMode;
    dest.ColumnCount = src.ColumnCount;
    dest.Condition_AB = src.Condition_AB;
    dest.Condition_CD = src.Condition_CD;
    dest.Value_A = src.Value_A;
    dest.Value_B = src.Value_B;
    dest.CalcChannel_A = src.CalcChannel_A;
    dest.CalcChannel_B = src.CalcChannel_B;
    // Only MaxPoints (20) of the 70 older points are copied.
    std::copy_n(src.DigitalValue.begin(), TECUTranslation::MaxPoints, dest.DigitalValue.begin());
    std::copy_n(src.TranslationValue.begin(), TECUTranslation::MaxPoints, dest.TranslationValue.begin());
}

void ConvertOldTranslations(const TTranslationMemoryOld &src, TTranslationMemory &dest)
{
    // The count comes from the older area, which has six records; dest holds 16, so the indices
    // stay in range.
    for (int i = 0; i < TTranslationMemoryOld::Count; ++i)
        ConvertOldTranslation(src.Translations[i], dest.Translations[i]);
}
