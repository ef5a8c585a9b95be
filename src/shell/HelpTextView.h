#pragma once
// The help window's rich-text view and its ruler.
//
// THelpDocument never fetches anything a help text points at: pictures come only
// from the text itself (data: addresses, as the editor stores inserted pictures);
// web addresses and files on the PC are not loaded.
//
// THelpTextView: the text. A left click on a link reports the link (the window
// decides whether to open it); it names its undo steps ("typing", "delete", "cut",
// "paste", "drag and drop"); text marked Protected cannot be changed except by the
// Protected toggle; it draws the ruler's guide line while a marker is dragged.
//
// The Protected, Disabled and Hidden marks travel in the stored rich text as an
// extra, never-installed font family name in the text's family list, so they
// survive a save and load without changing how the text looks.

#include <QTextDocument>
#include <QTextEdit>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextFormat>
#include <QWidget>

#include <functional>
#include <vector>

namespace quillon::shell {

class THelpDocument : public QTextDocument
{
    Q_OBJECT
public:
    explicit THelpDocument(QObject *Parent = nullptr) : QTextDocument(Parent) {}

    // Picture resources inside the text (data: addresses); nothing else.
    QVariant loadResource(int Type, const QUrl &Name) override;
};

// ---------------------------------------------------------------- text marks
enum class TTextAttribute { Protected, Disabled, Hidden };
bool HasTextAttribute(const QTextCharFormat &Format, TTextAttribute Attribute);
// Marks or unmarks the selection (or, without one, the text typed next). Disabled
// text is also drawn in the disabled text colour.
void SetTextAttribute(QTextEdit &Edit, TTextAttribute Attribute, bool On);
// Changes the character format of the selection fragment by fragment, so each
// part keeps what Change leaves alone (or, without a selection, the format typed next).
void ChangeCharFormats(QTextEdit &Edit, const std::function<void(QTextCharFormat &)> &Change);
// Sets the font family and keeps the text's marks.
void SetFontFamilyKeepingMarks(QTextCharFormat &Format, const QString &Family);
// Any character in [From, To) of the document carries the mark.
bool RangeHasAttribute(const QTextDocument &Doc, int From, int To, TTextAttribute Attribute);
// Removes every character marked Hidden (the viewer shows the text without them).
void RemoveHiddenText(QTextDocument &Doc);

// ---------------------------------------------------------------- links
// The schemes a help text may open; any other link is refused.
bool LinkSchemeAllowed(const QUrl &Link);

// ---------------------------------------------------------------- indents
// A paragraph's indents as the ruler and the paragraph dialog show them, in the
// text's pixels: First is the first line's indent from the left edge, Left the
// indent of the other lines relative to the first line, Right the indent from the
// right edge.
struct TParaIndents
{
    double First = 0;
    double Left = 0;
    double Right = 0;
    bool operator==(const TParaIndents &) const = default;
};
inline constexpr double PixelsPerPoint = 4.0 / 3.0;
enum class TRulerMarker { None, FirstIndent, LeftIndent, RightIndent };
TParaIndents IndentsOf(const QTextBlockFormat &Format);
void ApplyIndents(QTextBlockFormat &Format, const TParaIndents &Indents);
// The indents after a marker was dropped at Pos (ruler pixels from the text's left
// edge) on a text Width pixels wide: the first-line indent is Pos, not below 0; the
// left indent Pos minus the first-line indent, not below minus the first-line
// indent; the right indent the distance from the right edge, not below 0.
TParaIndents DropRulerMarker(TParaIndents Now, TRulerMarker Marker, double Pos, double Width);
// Where each marker sits on the ruler.
double MarkerPosition(const TParaIndents &Indents, TRulerMarker Marker, double Width);

// ---------------------------------------------------------------- view
class THelpTextView : public QTextEdit
{
    Q_OBJECT
public:
    explicit THelpTextView(QWidget *Parent = nullptr);

    THelpDocument *HelpDocument() const { return m_doc; }

    // The link at a point of the viewport: a link in the text, or else an address
    // written out in it (a word with a scheme, "https://..." or "mailto:...").
    QString LinkAt(const QPoint &ViewportPos) const;

    // The names of the steps Undo and Redo would take back or do again ("" when the
    // step has no name or there is none).
    QString UndoName() const;
    QString RedoName() const;

    // The selection, or the character typed next, touches protected text.
    bool SelectionProtected() const;
    // Cut and paste through the protection rule.
    void CutChecked();
    void PasteChecked();
    // Inserts the clipboard's content in the given form ("html", "text", "image").
    void PasteAs(const QString &Form);
    // Inserts a picture at the cursor; it is kept inside the text.
    void InsertPicture(const QImage &Picture);
    // The picture selected (the selection is exactly one picture), else false.
    bool SelectedPicture(QTextImageFormat &Format) const;

    // The ruler's guide line at x (viewport pixels); -1 hides it.
    void SetGuide(int X);
    int Guide() const { return m_guide; }
    // The left edge of the text in viewport pixels.
    int TextLeft() const;
    int TextWidth() const;

    // A link was clicked with the left button.
    std::function<void(const QString &Link)> OnLinkClicked;
    // An edit was refused because it touches protected text.
    std::function<void()> OnProtectedRefused;

protected:
    void keyPressEvent(QKeyEvent *Event) override;
    void inputMethodEvent(QInputMethodEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void dropEvent(QDropEvent *Event) override;
    void paintEvent(QPaintEvent *Event) override;
    bool canInsertFromMimeData(const QMimeData *Source) const override;
    void insertFromMimeData(const QMimeData *Source) override;

private:
    bool Refuse();
    // Would the key change protected text?
    bool KeyTouchesProtected(QKeyEvent *Event) const;
    void NameNextStep(const QString &Name) { m_pendingName = Name; }
    void StepAdded();

    THelpDocument *m_doc;
    std::vector<QString> m_stepNames;
    QString m_pendingName;
    int m_guide = -1;
    QPoint m_pressPos;
    QString m_pressLink;
};

// ---------------------------------------------------------------- ruler
class THelpRuler : public QWidget
{
    Q_OBJECT
public:
    explicit THelpRuler(THelpTextView *View, QWidget *Parent = nullptr);
    QSize sizeHint() const override { return {200, 22}; }

    // The indents of the paragraph at the cursor, re-read from the text.
    void Refresh();
    TParaIndents Indents() const { return m_indents; }
    // Drag handling, also for tests: start on the marker under x (ruler pixels),
    // move the guide, drop.
    TRulerMarker MarkerAt(int X) const;
    void BeginDrag(int X);
    void DragTo(int X);
    void EndDrag(int X);

    // A drop changed the indents of the paragraph(s) at the cursor.
    std::function<void(const TParaIndents &)> OnIndentsChanged;

protected:
    void paintEvent(QPaintEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;

private:
    // Ruler x of the text's left edge.
    int Origin() const;
    THelpTextView *m_view;
    TParaIndents m_indents;
    TRulerMarker m_drag = TRulerMarker::None;
    int m_dragOffset = 0;
};

} // namespace quillon::shell
