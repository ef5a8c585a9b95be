/*
 * Builds the analyser options as a tool window kept on top: four radio buttons whose button-group
 * ids 0 to 3 are the stored choice, plus a Close button. The two settings calls come from
 * TAutoTuneSettings. The stored choice is applied once, in the constructor; CloseClick saves the
 * current choice and closes the window even when saving fails.
 */
#include "FrmAutoTune.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/DialogService.h"

TfrmAutoTune::TfrmAutoTune(TAutoTuneSettings Settings, QWidget *AOwner)
    : QWidget(AOwner, Qt::Tool | Qt::WindowStaysOnTopHint), FSettings(std::move(Settings))
{
    setObjectName(QStringLiteral("frmAutoTune"));
    setWindowTitle(QStringLiteral("Auto Tune"));
    auto *layout = new QVBoxLayout(this);
    RadioGroup1 = new QGroupBox(QStringLiteral("Auto Tune Options"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    auto *items = new QGridLayout(RadioGroup1);
    FItems = new QButtonGroup(this);
    const QStringList texts = {QStringLiteral("Off"), QStringLiteral("Use A/F1"), QStringLiteral("Use A/F2"),
                               QStringLiteral("Use Both")};
    // Two columns, filled down each column.
    for (int i = 0; i < texts.size(); ++i) {
        auto *item = new QRadioButton(texts[i], RadioGroup1);
        FItems->addButton(item, i);
        // i % 2 is the row and i / 2 the column: Off and Use A/F1 fill the first column, Use A/F2
        // and Use Both the second.
        items->addWidget(item, i % 2, i / 2);
    }
    Button1 = new QPushButton(QStringLiteral("&Close"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addStretch();
    layout->addWidget(RadioGroup1);
    layout->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, &TfrmAutoTune::CloseClick);
    // Without a Read call the window starts on Off.
    SetItemIndex(FSettings.Read ? FSettings.Read() : 0);
}

// checkedId gives -1 only when no button is checked, and the constructor always checks one.
int TfrmAutoTune::ItemIndex() const { return FItems->checkedId(); }

void TfrmAutoTune::SetItemIndex(int Value)
{
    if (QAbstractButton *item = FItems->button(Value)) item->setChecked(true);
    else if (QAbstractButton *off = FItems->button(0)) off->setChecked(true);  // an unknown stored choice reads as off
}

QString TfrmAutoTune::SaveFailedText()
{
    return QStringLiteral("The analyser option could not be saved in the settings file.");
}

void TfrmAutoTune::CloseClick()
{
    // Without a Save call nothing is stored and no error is shown.
    if (FSettings.Save && !FSettings.Save(ItemIndex())) quillon::Dialogs().Error(SaveFailedText());
    close();
}

#include "moc_FrmAutoTune.cpp"
