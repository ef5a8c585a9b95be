/*
 * Works out the injector scale from three settings in the parameter image and writes it through
 * the scale edit. The three rows are checked against their records first; a breach stops it and,
 * with Tell, becomes a warning listed by the port's lister or by each breach's own text. The raw
 * values then go to Calc, and the result is converted as the edit would convert it, so only a
 * positive, changed byte is written.
 */
#include "VEInjectorScale.h"

#include <exception>
#include <span>
#include <vector>

#include "ByteCodec.h"
#include "ImageGate.h"
#include "NumberFormat.h"
#include "VYKSpinEdit.h"
#include "VykComPort.h"
#include "link/accessors/AccessorRecord.h"
#include "platform/DialogService.h"

namespace quillon::screens {

bool WriteVEInjectorScale(TVYKSpinEdit &InjectScale, const TVykComPort &Port, const TCalcInjScale &Calc, bool Tell)
{
    if (!Calc) return false;
    std::vector<quillon::gate::TBreach> outside;
    quillon::gate::TImageParts parts = quillon::gate::PartsOf(Port);
    parts.BlankIsValue = true; // a blank count is nothing to work the scale out from

    for (const accessors::RowId id : {accessors::row_InjCCPerMin, accessors::row_EngCapacity, accessors::row_NumberOfCylinders})
        for (quillon::gate::TBreach &b : quillon::gate::CheckRow(parts, accessors::RowOf(id))) outside.push_back(std::move(b));
    if (!outside.empty()) {
        if (Tell) {
            const QString title = QStringLiteral("The injector scale for 100 % efficiency is worked out from settings "
                                                 "outside their records. Correct them first.");
            // The one list shows them as the screens do; without it they are named here.
            QStringList named;
            for (const quillon::gate::TBreach &b : outside) named << b.Text();
            quillon::Dialogs().Warning(title + QLatin1Char('\n') +
                                       (Port.OnListBreaches ? Port.OnListBreaches(title, outside)
                                                            : named.join(QLatin1Char('\n'))));
        }
        return false;
    }
    const auto image = std::span<const uint8_t>(Port.ParameterImage);
    // The VELoc constants are absolute locations; subtracting the image's first location gives the
    // byte offset.
    const auto at = [](uint32_t Location) { return size_t(Location - TVykComPort::ParameterFirstLoc); };
    const uint16_t flow = GetU16LE(image, at(VELocInjectorFlow));
    const uint16_t capacity = GetU16LE(image, at(VELocEngineCapacity));
    const uint8_t cylinders = image[at(VELocCylinders)];
    if (flow == 0 || capacity == 0 || cylinders == 0) return false;
    const double scale = Calc(flow, capacity, cylinders, 100, 1);
    // Written negated so that a NaN result, which fails every comparison, also stops here.
    if (!(scale > 0)) return false;

    // The byte the edit would write for the scale as it shows it.
    const QString text = InjectScale.FormatValue(scale);
    int64_t raw = 0;
    if (InjectScale.OnCalcValueBase) {
        uint16_t converted = 0;
        try {
            InjectScale.OnCalcValueBase(converted, text);
        } catch (const std::exception &) {
            return false;
        }
        raw = converted;
    } else {
        raw = quillon::Round(scale);
    }
    // A byte equal to the stored one means nothing changed, so the refresh that runs after every
    // read writes nothing.
    if (raw <= 0 || raw == image[at(VELocInjectorScale)]) return false;
    InjectScale.SetValue(scale);
    return InjectScale.WriteToECU();
}

} // namespace quillon::screens
