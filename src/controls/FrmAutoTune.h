#pragma once
// TfrmAutoTune: the tune analyser's options window. The fuel screen shows and hides
// it and reads the chosen item of RadioGroup1 (0 off, 1 A/F 1, 2 A/F 2, 3 both). The
// choice is kept in the settings file (key "uselambda" of section "APPLICATION"):
// read when the window is made, written when it is closed with "&Close". The owner of
// the settings file supplies the two calls.

#include <QWidget>

#include <cstdint>
#include <functional>

class QButtonGroup;
class QGroupBox;
class QPushButton;

struct TAutoTuneSettings
{
    std::function<int32_t()> Read;        // the stored choice (0 when none)
    std::function<bool(int32_t)> Save;    // stores and flushes; False when it could not
};

class TfrmAutoTune : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmAutoTune(TAutoTuneSettings Settings, QWidget *AOwner = nullptr);

    QGroupBox *RadioGroup1 = nullptr;  // "Auto Tune Options"
    QPushButton *Button1 = nullptr;    // "&Close"

    // The chosen item, 0 to 3.
    int ItemIndex() const;
    void SetItemIndex(int Value);
    // "&Close": stores the choice and closes the window.
    void CloseClick();

    // The message when the choice could not be stored.
    static QString SaveFailedText();

private:
    TAutoTuneSettings FSettings;
    QButtonGroup *FItems = nullptr;
};
