#include "WidgetDialogService.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QSpacerItem>

#include <vector>

#include "ModalRunner.h"
#include "ScreenProtocol.h"

namespace quillon {
namespace {

QMessageBox::StandardButtons ToButtons(TMsgButtons b)
{
    switch (b) {
    case TMsgButtons::Ok: return QMessageBox::Ok;
    case TMsgButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case TMsgButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case TMsgButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon ToIcon(TMsgKind k)
{
    switch (k) {
    case TMsgKind::Information: return QMessageBox::Information;
    case TMsgKind::Warning: return QMessageBox::Warning;
    case TMsgKind::Error: return QMessageBox::Critical;
    case TMsgKind::Confirmation: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

void Prepare(QFileDialog &d, const TFileDialogOptions &o)
{
    if (!o.Title.isEmpty()) d.setWindowTitle(o.Title);
    if (!o.Folder.isEmpty()) d.setDirectory(o.Folder);
    if (!o.FileName.isEmpty()) d.selectFile(o.FileName);
    const QStringList filters = FilterToNameFilters(o.Filter);
    if (!filters.isEmpty()) d.setNameFilters(filters);
    QString ext = o.DefaultExt;
    if (ext.startsWith(QLatin1Char('.'))) ext.remove(0, 1);
    if (!ext.isEmpty()) d.setDefaultSuffix(ext);
}

// Centred on its owner, whole on the owner's screen. Placed before it shows, with the
// owner's frame standing for its own: once the window system has framed it, it stays
// where it opened (a dialog that moved once framed would move under the tuner's
// pointer), and is moved only where its own frame would leave the screen.
void CentreOn(QWidget &Dialog, QWidget *Owner)
{
    if (!Owner) return;
    PlaceNear(Dialog, *Owner);
    ReplaceWhenFramed(Dialog, [&Dialog] { KeepFrameOnScreen(Dialog); });
}

// A message box takes its size as it shows (to its text and its screen): placed only
// then, before the window system maps it, it opens where it stays. Placed before, at
// the size it has unshown, it opened off its owner's centre and moved once framed,
// while the tuner may already be clicking where it first showed.
class TPlacedMessageBox final : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent *Event) override
    {
        QMessageBox::showEvent(Event);
        if (parentWidget()) PlaceNear(*this, *parentWidget());
    }
};

} // namespace

class TWidgetDialogService::TRecentWindows : public QObject
{
public:
    TRecentWindows() { qApp->installEventFilter(this); }
    ~TRecentWindows() override
    {
        if (qApp) qApp->removeEventFilter(this);
    }
    QWidget *Latest() const
    {
        for (const QPointer<QWidget> &w : FWindows)
            if (w && w->isVisible()) return w;
        return nullptr;
    }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == QEvent::WindowActivate && Watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(Watched);
            if (w->isWindow() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip) {
                std::erase_if(FWindows, [w](const QPointer<QWidget> &k) { return !k || k == w; });
                FWindows.insert(FWindows.begin(), w);
                if (FWindows.size() > 16) FWindows.pop_back();
            }
        }
        return false;
    }

private:
    std::vector<QPointer<QWidget>> FWindows; // the latest first
};

TWidgetDialogService::TWidgetDialogService() : FRecent(std::make_unique<TRecentWindows>()) {}

TWidgetDialogService::~TWidgetDialogService() = default;

QWidget *TWidgetDialogService::Owner() const
{
    QWidget *active = QApplication::activeWindow();
    if (active && active->isVisible()) return active;
    return FRecent->Latest();
}

TMsgResult TWidgetDialogService::Message(const QString &Text, TMsgKind Kind, TMsgButtons Buttons)
{
    TPlacedMessageBox box(ToIcon(Kind), QApplication::applicationName(), Text, ToButtons(Buttons), Owner());
    bound::TakesAnswersWhileWaiting(box);
    bound::KeepAboveOwner(box, box.parentWidget());
    // A short message still leaves the title bar room for the whole title (the box
    // sizes itself to its layout, so the room goes into the layout).
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(TitleBarWidth(box.windowTitle()), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    CentreOn(box, box.parentWidget());
    bound::RunModal(box);
    switch (box.result()) {
    case QMessageBox::Ok: return TMsgResult::Ok;
    case QMessageBox::Yes: return TMsgResult::Yes;
    case QMessageBox::No: return TMsgResult::No;
    default: return TMsgResult::Cancel;
    }
}

std::optional<QString> TWidgetDialogService::OpenFile(const TFileDialogOptions &Options)
{
    QFileDialog d(Owner());
    bound::TakesAnswersWhileWaiting(d);
    Prepare(d, Options);
    bound::KeepAboveOwner(d, d.parentWidget());
    CentreOn(d, d.parentWidget());
    d.setAcceptMode(QFileDialog::AcceptOpen);
    d.setFileMode(QFileDialog::ExistingFile);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return std::nullopt;
    return d.selectedFiles().constFirst();
}

std::optional<QString> TWidgetDialogService::SaveFile(const TFileDialogOptions &Options)
{
    QFileDialog d(Owner());
    bound::TakesAnswersWhileWaiting(d);
    Prepare(d, Options);
    bound::KeepAboveOwner(d, d.parentWidget());
    CentreOn(d, d.parentWidget());
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setFileMode(QFileDialog::AnyFile);
    d.setOption(QFileDialog::DontConfirmOverwrite, !Options.OverwritePrompt);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return std::nullopt;
    return d.selectedFiles().constFirst();
}

std::optional<QString> TWidgetDialogService::InputText(const QString &Caption, const QString &Prompt,
                                                       const QString &Initial, bool Masked)
{
    QInputDialog d(Owner());
    bound::TakesAnswersWhileWaiting(d);
    bound::KeepAboveOwner(d, d.parentWidget());
    CentreOn(d, d.parentWidget());
    d.setWindowTitle(Caption);
    d.setLabelText(Prompt);
    d.setTextEchoMode(Masked ? QLineEdit::Password : QLineEdit::Normal);
    d.setTextValue(Initial);
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    return d.textValue();
}

} // namespace quillon
