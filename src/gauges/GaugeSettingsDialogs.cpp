/*
 * Builds the row tables for the four gauge settings dialogs and picks a dialog class by gauge
 * type. Small helpers in the unnamed namespace each make one TSettingRow. A pointer to a
 * TGaugeProperties member is captured in the Load and Store lambdas, so one helper serves every
 * field of its type. The table functions list their rows in the order the dialog's values use and
 * add any Fixed step. CreateGaugeSettingsDialog then returns the dialog for a gauge type.
 */
#include "GaugeSettingsDialogs.h"

#include "NumberFormat.h"

namespace quillon::gauges {

namespace {

using TRec = TGaugeProperties;

// A real number field, stored through Convert (the whole part, two decimals ...).
TSettingRow Num(const QString &Label, const QString &Page, float TRec::*Field,
                double (*Convert)(double) = nullptr)
{
    // Load widens the float field into Number. Store runs Number through Convert when one is
    // given, then narrows it back to float; a null Convert stores the number unchanged.
    TSettingRow r;
    r.Label = Label;
    r.Kind = TSettingKind::Number;
    r.Page = Page;
    r.Load = [Field](const TRec &rec, TSettingValue &v) { v.Number = rec.*Field; };
    r.Store = [Field, Convert](TRec &rec, const TSettingValue &v) {
        // For example, with TwoDecimals an edit holding 3.14159 stores 3.14, and with WholePart it
        // stores 3.
        rec.*Field = float(Convert ? Convert(v.Number) : v.Number);
    };
    return r;
}

// A whole number within Min..Max, loaded from and stored into a field of any number type.
template <typename T>
TSettingRow Int(const QString &Label, const QString &Page, int Min, int Max, int Default, T TRec::*Field)
{
    // The template lets one helper bind int, float or other numeric fields. Min and Max are only
    // carried for the control; Store itself does not clamp to them.
    TSettingRow r;
    r.Label = Label;
    r.Kind = TSettingKind::Integer;
    r.Page = Page;
    r.Minimum = Min;
    r.Maximum = Max;
    r.Default = Default;
    r.Load = [Field](const TRec &rec, TSettingValue &v) { v.Number = double(rec.*Field); };
    // Trunc drops the fraction before the cast to the field's own type T.
    r.Store = [Field](TRec &rec, const TSettingValue &v) { rec.*Field = T(Trunc(v.Number)); };
    return r;
}

// A Text row with no MaxLength limit. It starts as "####0.00" until a record is loaded, then reads
// and writes NumberFormat through RecordText and SetRecordText.
TSettingRow Format(const QString &Page)
{
    TSettingRow r;
    r.Label = QStringLiteral("Number Formating");
    r.Kind = TSettingKind::Text;
    r.Page = Page;
    r.DefaultText = QStringLiteral("####0.00");
    r.Load = [](const TRec &rec, TSettingValue &v) { v.Text = RecordText(rec.NumberFormat); };
    r.Store = [](TRec &rec, const TSettingValue &v) { SetRecordText(rec.NumberFormat, v.Text); };
    return r;
}

// Binds a ByteBool field to a check box.
TSettingRow Check(const QString &Label, const QString &Page, ByteBool TRec::*Field)
{
    TSettingRow r;
    r.Label = Label;
    r.Kind = TSettingKind::Check;
    r.Page = Page;
    r.Load = [Field](const TRec &rec, TSettingValue &v) { v.Checked = rec.*Field; };
    r.Store = [Field](TRec &rec, const TSettingValue &v) { rec.*Field = v.Checked; };
    return r;
}

// The int32_t field is copied into and out of TColor as is.
TSettingRow Colour(const QString &Label, const QString &Page, int32_t TRec::*Field)
{
    TSettingRow r;
    r.Label = Label;
    r.Kind = TSettingKind::Colour;
    r.Page = Page;
    r.Load = [Field](const TRec &rec, TSettingValue &v) { v.Colour = rec.*Field; };
    r.Store = [Field](TRec &rec, const TSettingValue &v) { rec.*Field = v.Colour; };
    return r;
}

// Has no Load or Store. Channel and Title rows are handled by their kind, and a Slider stores
// nothing, so these rows only describe the control.
TSettingRow Plain(const QString &Label, TSettingKind Kind, const QString &Page, int MaxLength = 0)
{
    TSettingRow r;
    r.Label = Label;
    r.Kind = Kind;
    r.Page = Page;
    r.MaxLength = MaxLength;
    return r;
}

TSettingRow Damper(const QString &Page)
{
    // The slider gets a range of 0..10 but, as a Slider row, writes nothing back to the record.
    TSettingRow r = Plain(QStringLiteral("Gauge Damper"), TSettingKind::Slider, Page);
    r.Minimum = 0;
    r.Maximum = 10;
    return r;
}

double WholePart(double x) { return double(Trunc(x)); }
double TwoDecimals(double x) { return double(Round(x * 100.0)) / 100.0; }
// Keeps the divider whole and at least 1. For example, 0.4 truncates to 0 and becomes 1, while
// 250.7 becomes 250.
double DividerOfOneOrMore(double x) { return std::max(1.0, double(Trunc(x))); }

} // namespace

// The dial table is the only one that spreads its rows over tabs nested under one page, and the
// only one with no Fixed step.
TSettingsTable DialSettingsTable()
{
    const QString page = QStringLiteral("Dial Gauge");
    const QString colours = page + QStringLiteral("/Colours");
    const QString text = page + QStringLiteral("/Text Settings");
    const QString features = page + QStringLiteral("/Activate Features");
    TSettingsTable t;
    t.Heading = QStringLiteral("Dial Gauge Properties");
    // Sets the page order explicitly: the main page first, then the Colours, Text Settings and
    // Activate Features tabs.
    t.Pages = {page, colours, text, features};
    // Rows[4] is Divider, and its Store is replaced just after this list. Inserting or moving a
    // row before it would attach that replacement to the wrong field.
    t.Rows = {
        Num(QStringLiteral("Minimum Value"), page, &TRec::Min),
        Num(QStringLiteral("Maximum Value"), page, &TRec::Max),
        Num(QStringLiteral("Start of Danger Zone"), page, &TRec::Percent1, WholePart),
        Num(QStringLiteral("End of Danger Zone"), page, &TRec::Percent2, WholePart),
        Int(QStringLiteral("Divider"), page, 1, 10000, 1, &TRec::Divider),
        Int(QStringLiteral("Number of Lables"), page, 0, 100, 7, &TRec::NumberofLables),
        Int(QStringLiteral("Number of Ticks"), page, 0, 1000, 70, &TRec::NumberofTicks),
        Plain(QStringLiteral("Channel"), TSettingKind::Channel, text),
        Format(text),
        Plain(QStringLiteral("Gauge Title"), TSettingKind::Title, text, 20),
        Check(QStringLiteral("Show Value as Text"), features, &TRec::ShowTextValue),
        Check(QStringLiteral("Show Gauge Title"), features, &TRec::ShowTitle),
        Check(QStringLiteral("Show Danger Zones"), features, &TRec::DangerZone),
        Colour(QStringLiteral("Danger Colour"), colours, &TRec::ColorZone1),
        Colour(QStringLiteral("Face Colour"), colours, &TRec::TickColor),
        Colour(QStringLiteral("Background Colour"), colours, &TRec::BackColor),
        Colour(QStringLiteral("Text Colour"), colours, &TRec::TextColor),
        Colour(QStringLiteral("Face Border Colour"), colours, &TRec::BorderColor),
        Colour(QStringLiteral("Needle Colour"), colours, &TRec::ColorZone4),
        Int(QStringLiteral("Gauge Layer"), page, 0, 5, 0, &TRec::Layer),
    };
    // The divider is whole and at least 1, whatever the edit held.
    t.Rows[4].Store = [](TRec &rec, const TSettingValue &v) { rec.Divider = float(DividerOfOneOrMore(v.Number)); };
    return t;
}

// The Colours page here is a top-level page, not a tab of the gauge page, and Pages is left empty.
TSettingsTable IndicatorSettingsTable()
{
    const QString page = QStringLiteral("Indicator Gauge");
    const QString colours = QStringLiteral("Colours");
    TSettingsTable t;
    t.Heading = QStringLiteral("Indicator Gauge Properties");
    // Fixed runs before the rows are stored, so Divider always ends as 1. NumberFormat is
    // overwritten afterwards by the Number Formating row's text.
    t.Fixed = [](TRec &rec) {
        rec.Divider = 1;
        SetRecordText(rec.NumberFormat, QStringLiteral("##0.00"));
    };
    t.Rows = {
        Check(QStringLiteral("Show Frame"), page, &TRec::DrawBorder),
        Num(QStringLiteral("Minimum Value"), page, &TRec::Min, TwoDecimals),
        Num(QStringLiteral("Maximum Value"), page, &TRec::Max, TwoDecimals),
        Num(QStringLiteral("End of Color Zone 1"), page, &TRec::Percent1, TwoDecimals),
        Num(QStringLiteral("End of Color Zone 2"), page, &TRec::Percent2, TwoDecimals),
        Int(QStringLiteral("Number of Leds"), page, 0, 1000, 10, &TRec::NumberofTicks),
        Int(QStringLiteral("Led Contrast"), page, 5, 10, 9, &TRec::LEDContrast),
        Plain(QStringLiteral("Channel"), TSettingKind::Channel, page),
        Plain(QStringLiteral("Name"), TSettingKind::Title, page, 20),
        Format(page),
        Check(QStringLiteral("Show Value as Text"), page, &TRec::ShowTextValue),
        Check(QStringLiteral("Single LED mode"), page, &TRec::SingleLedMode),
        Check(QStringLiteral("Vertical Gauge"), page, &TRec::Vertical),
        Check(QStringLiteral("Show Gauge Title"), page, &TRec::ShowTitle),
        Colour(QStringLiteral("Background Colour"), colours, &TRec::BackColor),
        Colour(QStringLiteral("Text Colour"), colours, &TRec::TextColor),
        Colour(QStringLiteral("Zone 1 On Color"), colours, &TRec::ColorZone1),
        Colour(QStringLiteral("Zone 2 On Color"), colours, &TRec::ColorZone2),
        Colour(QStringLiteral("Zone 3 On Color"), colours, &TRec::ColorZone3),
        Int(QStringLiteral("Gauge Layer"), page, 0, 9, 0, &TRec::Layer),
    };
    return t;
}

// Max Danger and Min Danger are stored in the record's plain Max and Min fields, with no rounding.
TSettingsTable NumberSettingsTable()
{
    const QString page = QStringLiteral("Number Gauge");
    const QString colours = QStringLiteral("Colours");
    TSettingsTable t;
    t.Heading = QStringLiteral("Number Gauge Properties");
    // Percent2 is zeroed on every store. NumberFormat's fixed text is then replaced by the Number
    // Formating row.
    t.Fixed = [](TRec &rec) {
        rec.Percent2 = 0;
        SetRecordText(rec.NumberFormat, QStringLiteral("##0.00"));
    };
    t.Rows = {
        Check(QStringLiteral("Show Frame"), page, &TRec::DrawBorder),
        Plain(QStringLiteral("Channel"), TSettingKind::Channel, page),
        Plain(QStringLiteral("Gauge Title"), TSettingKind::Title, page, 20),
        Check(QStringLiteral("Show Gauge Title"), page, &TRec::ShowTitle),
        Colour(QStringLiteral("Background Color"), colours, &TRec::BackColor),
        Colour(QStringLiteral("Title Color"), colours, &TRec::TextColor),
        Colour(QStringLiteral("Danger Color"), colours, &TRec::ColorZone1),
        Colour(QStringLiteral("Gauge Color"), colours, &TRec::ColorZone2),
        Format(page),
        Num(QStringLiteral("Max Danger"), page, &TRec::Max),
        Num(QStringLiteral("Min Danger"), page, &TRec::Min),
        Int(QStringLiteral("Gauge Layer"), page, 0, 9, 0, &TRec::Layer),
        Damper(page),
    };
    return t;
}

// Unlike the Number table, this one has no Number Formating row, so the fixed "##0.00" text stays
// in NumberFormat.
TSettingsTable SegmentSettingsTable()
{
    const QString page = QStringLiteral("Segment Gauge");
    const QString colours = QStringLiteral("Colours");
    TSettingsTable t;
    t.Heading = QStringLiteral("Segment Gauge Properties");
    t.Fixed = [](TRec &rec) {
        rec.Percent2 = 0;
        SetRecordText(rec.NumberFormat, QStringLiteral("##0.00"));
        // LEDContrast is forced to 1 on every save, since no row edits it here.
        rec.LEDContrast = 1;
    };
    t.Rows = {
        Check(QStringLiteral("Show Frame"), page, &TRec::DrawBorder),
        Plain(QStringLiteral("Channel"), TSettingKind::Channel, page),
        Plain(QStringLiteral("Gauge Title"), TSettingKind::Title, page, 20),
        Check(QStringLiteral("Show Gauge Title"), page, &TRec::ShowTitle),
        Colour(QStringLiteral("Background Color"), colours, &TRec::BackColor),
        Colour(QStringLiteral("Normal On Color"), colours, &TRec::ColorZone1),
        Colour(QStringLiteral("Danger On Color"), colours, &TRec::ColorZone2),
        Colour(QStringLiteral("Title Color"), colours, &TRec::TextColor),
        Colour(QStringLiteral("Normal Off Color"), colours, &TRec::ColorZone1_Off),
        Colour(QStringLiteral("Normal Outline Color"), colours, &TRec::ColorZone3),
        Colour(QStringLiteral("Danger Off Color"), colours, &TRec::ColorZone2_Off),
        Colour(QStringLiteral("Danger Outline Color"), colours, &TRec::ColorZone3_Off),
        Check(QStringLiteral("Show Leading Zeros"), page, &TRec::SingleLedMode),
        Int(QStringLiteral("Number of Digits"), page, 0, 7, 2, &TRec::NumberOfDigits),
        Int(QStringLiteral("Number of Decimals"), page, 0, 2, 2, &TRec::NumberOfDecimals),
        Num(QStringLiteral("Max Danger"), page, &TRec::Max),
        Num(QStringLiteral("Min Danger"), page, &TRec::Min),
        Int(QStringLiteral("Gauge Layer"), page, 0, 9, 0, &TRec::Layer),
        Damper(page),
    };
    return t;
}

} // namespace quillon::gauges

// Each known gauge type gets its own dialog class, created with AOwner as the Qt parent. The
// caller has to check for null.
TGaugeSettingsDialog *CreateGaugeSettingsDialog(int32_t GaugeType, QWidget *AOwner)
{
    switch (GaugeType) {
    // The LED bar type opens the Indicator dialog.
    case GaugeTypeLEDBar: return new TfrmIndicatorSettings(AOwner);
    case GaugeTypeDial: return new TfrmGaugeSettings(AOwner);
    case GaugeTypeNumber: return new TfrmNumberSettings(AOwner);
    case GaugeTypeSevenSegment: return new TfrmSegmentSettings(AOwner);
    // Any other gauge type gets no dialog.
    default: return nullptr;
    }
}

#include "moc_GaugeSettingsDialogs.cpp"
