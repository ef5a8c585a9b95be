/*
 * Shows and edits an entry's rich text, and provides a ruler for paragraph indents. THelpDocument
 * loads only pictures embedded in the text as data URLs. The marks protected, disabled and hidden
 * are stored as extra marker names appended to a character format's font families, and the free
 * functions set, test and strip them. THelpTextView refuses any edit that touches protected text
 * and names each undo step. It also finds links, either anchors or addresses written out in the
 * text, and reports clicks on them through OnLinkClicked. THelpRuler shows the indents of the
 * paragraph under the cursor, draws a guide line in the view while a marker is dragged, and
 * reports the dropped indents through OnIndentsChanged.
 */
#include "HelpTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFragment>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace quillon::shell {

// ---------------------------------------------------------------- document

QVariant THelpDocument::loadResource(int Type, const QUrl &Name)
{
    // Only pictures carried inside the text; no file, no network address.
    if (Type != QTextDocument::ImageResource || Name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) != 0)
        return {};
    // The fully encoded form keeps the payload as it was escaped. mid(5) skips "data:", so
    // "data:image/png;base64,AAAA" gives the head "image/png;base64".
    const QString text = Name.toString(QUrl::FullyEncoded);
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma < 0) return {};
    const QString head = text.mid(5, comma - 5);
    const QByteArray payload = text.mid(comma + 1).toLatin1();
    // Both forms are percent-decoded first, because the encoded URL may carry escapes inside
    // base64 text as well.
    const QByteArray bytes = head.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive)
                                 ? QByteArray::fromBase64(QByteArray::fromPercentEncoding(payload))
                                 : QByteArray::fromPercentEncoding(payload);
    // The media type in the head is not checked; QImage::fromData finds the format from the bytes
    // themselves.
    const QImage image = QImage::fromData(bytes);
    if (image.isNull()) return {};
    // Storing the image as a resource under its own name means the document does not have to
    // decode the same picture again.
    addResource(Type, Name, image);
    return image;
}

// ---------------------------------------------------------------- text marks

namespace {

QString Marker(TTextAttribute a)
{
    switch (a) {
    case TTextAttribute::Protected: return QStringLiteral("x-quillon-protected");
    case TTextAttribute::Disabled: return QStringLiteral("x-quillon-disabled");
    case TTextAttribute::Hidden: return QStringLiteral("x-quillon-hidden");
    }
    return {};
}

// Returns a changed copy of the format. Turning Disabled off clears the foreground completely, not
// just the colour the mark had set.
QTextCharFormat Marked(QTextCharFormat f, TTextAttribute a, bool on, const QString &baseFamily)
{
    QStringList families = f.fontFamilies().toStringList();
    const QString marker = Marker(a);
    if (on) {
        if (!families.contains(marker)) {
            // The mark goes after the real families, so the text looks the same.
            if (families.isEmpty()) families << baseFamily;
            families << marker;
        }
        if (a == TTextAttribute::Disabled)
            f.setForeground(QApplication::palette().color(QPalette::Disabled, QPalette::Text));
    } else {
        families.removeAll(marker);
        if (a == TTextAttribute::Disabled) f.clearForeground();
    }
    f.setFontFamilies(families);
    return f;
}

struct TRange
{
    int From;
    int To;
    QTextCharFormat Format;
};

// The fragments of [From, To), clipped to it.
std::vector<TRange> Fragments(const QTextDocument &Doc, int From, int To)
{
    std::vector<TRange> out;
    // Fragments that overlap the range are clipped to it. For example, a fragment at 10..20
    // against [15, 30) gives [15, 20).
    for (QTextBlock b = Doc.findBlock(From); b.isValid() && b.position() < To; b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const int s = std::max(From, f.position()), e = std::min(To, f.position() + f.length());
            if (s < e) out.push_back({s, e, f.charFormat()});
        }
    }
    return out;
}

} // namespace

bool HasTextAttribute(const QTextCharFormat &Format, TTextAttribute Attribute)
{
    return Format.fontFamilies().toStringList().contains(Marker(Attribute));
}

// With no selection, only the format for the next typed text changes. With a selection, each
// fragment keeps its own format and gets the change applied to it, so mixed fonts and colours in
// the selection survive. The fragments are collected before any setCharFormat call, which reshapes
// them, and the edit block turns the whole change into one undo step.
void ChangeCharFormats(QTextEdit &Edit, const std::function<void(QTextCharFormat &)> &Change)
{
    QTextCursor cursor = Edit.textCursor();
    if (!cursor.hasSelection()) {
        QTextCharFormat f = Edit.currentCharFormat();
        Change(f);
        Edit.setCurrentCharFormat(f);
        return;
    }
    const std::vector<TRange> parts = Fragments(*Edit.document(), cursor.selectionStart(), cursor.selectionEnd());
    cursor.beginEditBlock();
    for (TRange r : parts) {
        QTextCursor c(Edit.document());
        c.setPosition(r.From);
        c.setPosition(r.To, QTextCursor::KeepAnchor);
        Change(r.Format);
        c.setCharFormat(r.Format);
    }
    cursor.endEditBlock();
}

void SetTextAttribute(QTextEdit &Edit, TTextAttribute Attribute, bool On)
{
    const QString base = Edit.document()->defaultFont().family();
    ChangeCharFormats(Edit, [&](QTextCharFormat &f) { f = Marked(f, Attribute, On, base); });
}

// The real families are replaced by Family, and any marks are re-appended after it, so changing
// the font never loses a mark.
void SetFontFamilyKeepingMarks(QTextCharFormat &Format, const QString &Family)
{
    QStringList families{Family};
    for (TTextAttribute a : {TTextAttribute::Protected, TTextAttribute::Disabled, TTextAttribute::Hidden})
        if (HasTextAttribute(Format, a)) families << Marker(a);
    Format.setFontFamilies(families);
}

bool RangeHasAttribute(const QTextDocument &Doc, int From, int To, TTextAttribute Attribute)
{
    for (const TRange &r : Fragments(Doc, From, To))
        if (HasTextAttribute(r.Format, Attribute)) return true;
    return false;
}

// Ranges are removed from the last to the first, so the positions of the ranges not yet removed
// stay valid.
void RemoveHiddenText(QTextDocument &Doc)
{
    std::vector<TRange> hidden;
    for (const TRange &r : Fragments(Doc, 0, Doc.characterCount()))
        if (HasTextAttribute(r.Format, TTextAttribute::Hidden)) hidden.push_back(r);
    QTextCursor c(&Doc);
    for (auto it = hidden.rbegin(); it != hidden.rend(); ++it) {
        c.setPosition(it->From);
        c.setPosition(it->To, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    }
}

// ---------------------------------------------------------------- links

bool LinkSchemeAllowed(const QUrl &Link)
{
    // Only http/https links with a host, and mailto links with a path, pass. Every other scheme,
    // file included, is refused. The scheme is compared in lower case.
    if (!Link.isValid()) return false;
    const QString scheme = Link.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return !Link.host().isEmpty();
    if (scheme == QLatin1String("mailto")) return !Link.path().isEmpty();
    return false;
}

// ---------------------------------------------------------------- indents

TParaIndents IndentsOf(const QTextBlockFormat &Format)
{
    // First is the absolute position of the first line; Left is where the other lines sit relative
    // to it. For example, leftMargin 36 with textIndent -18 gives First 18 and Left 18, and
    // ApplyIndents turns these back into 36 and -18.
    TParaIndents i;
    i.First = Format.leftMargin() + Format.textIndent();
    i.Left = -Format.textIndent();
    i.Right = Format.rightMargin();
    return i;
}

void ApplyIndents(QTextBlockFormat &Format, const TParaIndents &Indents)
{
    Format.setLeftMargin(Indents.First + Indents.Left);
    Format.setTextIndent(-Indents.Left);
    Format.setRightMargin(Indents.Right);
}

// Pos is measured from the text's left edge. Because Left is relative to First, dragging the
// first-line marker moves the other lines with it. Left is held so that First + Left never goes
// below 0. Right is the distance from the right edge: with Width 400, Pos 350 gives Right 50, and
// Pos 450 gives 0.
TParaIndents DropRulerMarker(TParaIndents Now, TRulerMarker Marker, double Pos, double Width)
{
    switch (Marker) {
    case TRulerMarker::FirstIndent: Now.First = std::max(0.0, Pos); break;
    case TRulerMarker::LeftIndent: Now.Left = std::max(-Now.First, Pos - Now.First); break;
    case TRulerMarker::RightIndent: Now.Right = std::max(0.0, Width - Pos); break;
    case TRulerMarker::None: break;
    }
    return Now;
}

double MarkerPosition(const TParaIndents &Indents, TRulerMarker Marker, double Width)
{
    switch (Marker) {
    case TRulerMarker::FirstIndent: return Indents.First;
    case TRulerMarker::LeftIndent: return Indents.First + Indents.Left;
    case TRulerMarker::RightIndent: return Width - Indents.Right;
    case TRulerMarker::None: break;
    }
    return 0;
}

// ---------------------------------------------------------------- view

THelpTextView::THelpTextView(QWidget *Parent) : QTextEdit(Parent), m_doc(new THelpDocument(this))
{
    // The view uses its own document so that the loadResource override above answers picture
    // requests.
    setDocument(m_doc);
    setAcceptRichText(true);
    connect(m_doc, &QTextDocument::undoCommandAdded, this, &THelpTextView::StepAdded);
    // Mouse tracking delivers moves with no button held, which mouseMoveEvent uses to switch the
    // cursor over links.
    viewport()->setMouseTracking(true);
}

// Names are kept by undo depth. Resizing to the current count drops the names of redo steps that
// the new command discarded. For example, with five steps, three undone and then a new edit, the
// count is 3, the vector shrinks to 3 and slot 2 gets the pending name.
void THelpTextView::StepAdded()
{
    const int n = m_doc->availableUndoSteps();
    if (n <= 0) return;
    m_stepNames.resize(size_t(n));
    m_stepNames[size_t(n - 1)] = m_pendingName;
}

QString THelpTextView::UndoName() const
{
    const int n = m_doc->availableUndoSteps();
    return n > 0 && size_t(n) <= m_stepNames.size() ? m_stepNames[size_t(n - 1)] : QString();
}

QString THelpTextView::RedoName() const
{
    // The next redo step sits at index n, because undone steps keep their names until a new step
    // overwrites them.
    const int n = m_doc->availableUndoSteps();
    return m_doc->isRedoAvailable() && size_t(n) < m_stepNames.size() ? m_stepNames[size_t(n)] : QString();
}

QString THelpTextView::LinkAt(const QPoint &ViewportPos) const
{
    const QString anchor = anchorAt(ViewportPos);
    if (!anchor.isEmpty()) return anchor;
    // An address written out in the text.
    const QTextCursor c = cursorForPosition(ViewportPos);
    const QTextBlock block = c.block();
    const QString text = block.text();
    // Without an anchor, the word around the click is grown out to whitespace. Then opening
    // brackets and quotes are trimmed from its start, and closing punctuation from its end, so
    // "(X)." gives "X".
    int from = c.positionInBlock(), to = from;
    while (from > 0 && !text.at(from - 1).isSpace()) --from;
    while (to < text.size() && !text.at(to).isSpace()) ++to;
    static const QString lead = QStringLiteral("(<\"'[");
    static const QString trail = QStringLiteral(".,;:!?)>\"']");
    while (from < to && lead.contains(text.at(from))) ++from;
    while (to > from && trail.contains(text.at(to - 1))) --to;
    const QString word = text.mid(from, to - from);
    const bool address = word.contains(QLatin1String("://")) || word.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive);
    if (!address) return {};
    // Only when the point is on the word itself, not beside the line.
    QTextCursor a(block), b(block);
    a.setPosition(block.position() + from);
    b.setPosition(block.position() + to);
    const QRect ra = cursorRect(a), rb = cursorRect(b);
    // A wrapped word spans two lines, so the rectangle test below cannot apply.
    if (ra.top() != rb.top()) return word; // the word wraps: accept it
    // The caret rectangles at the word's start and end bound the word horizontally, and the height
    // of the first rectangle bounds it vertically.
    if (ViewportPos.x() < ra.left() || ViewportPos.x() > rb.right()) return {};
    if (ViewportPos.y() < ra.top() || ViewportPos.y() > ra.bottom()) return {};
    return word;
}

bool THelpTextView::SelectionProtected() const
{
    const QTextCursor c = textCursor();
    if (c.hasSelection()) return RangeHasAttribute(*m_doc, c.selectionStart(), c.selectionEnd(), TTextAttribute::Protected);
    // Typing lands inside a protected run when the characters on both sides carry the mark.
    const int p = c.position();
    // At the edge of a protected run only one side carries the mark, so text can still be typed
    // just before or after the run.
    return p > 0 && RangeHasAttribute(*m_doc, p - 1, p, TTextAttribute::Protected) &&
           RangeHasAttribute(*m_doc, p, p + 1, TTextAttribute::Protected);
}

// Always returns true after beeping and notifying OnProtectedRefused.
bool THelpTextView::Refuse()
{
    QApplication::beep();
    if (OnProtectedRefused) OnProtectedRefused();
    return true;
}

bool THelpTextView::KeyTouchesProtected(QKeyEvent *Event) const
{
    const QTextCursor c = textCursor();
    const int p = c.position();
    // Backward deletion checks the character before the caret, forward deletion checks the
    // character after it, and cut, paste, typing or any selection go through SelectionProtected.
    // Navigation and other keys pass.
    const bool back = Event->key() == Qt::Key_Backspace || Event->matches(QKeySequence::DeleteStartOfWord);
    const bool del = Event->key() == Qt::Key_Delete || Event->matches(QKeySequence::DeleteEndOfWord) ||
                     Event->matches(QKeySequence::DeleteEndOfLine);
    const bool cutOrPaste = Event->matches(QKeySequence::Cut) || Event->matches(QKeySequence::Paste);
    const QString text = Event->text();
    // Return, Enter and Tab carry text but are not printable characters, so they are listed here
    // to count as typing.
    const bool typing = !text.isEmpty() && (text.at(0).isPrint() || Event->key() == Qt::Key_Return ||
                                            Event->key() == Qt::Key_Enter || Event->key() == Qt::Key_Tab);
    if (!(back || del || cutOrPaste || typing)) return false;
    if (c.hasSelection() || cutOrPaste || typing) return SelectionProtected();
    if (back) return p > 0 && RangeHasAttribute(*m_doc, p - 1, p, TTextAttribute::Protected);
    return RangeHasAttribute(*m_doc, p, p + 1, TTextAttribute::Protected);
}

void THelpTextView::keyPressEvent(QKeyEvent *Event)
{
    // A read-only view needs no checks; the base handles navigation and copying.
    if (isReadOnly()) {
        QTextEdit::keyPressEvent(Event);
        return;
    }
    if (KeyTouchesProtected(Event)) {
        Refuse();
        Event->accept();
        return;
    }
    QString name;
    if (Event->matches(QKeySequence::Cut)) name = QStringLiteral("cut");
    else if (Event->matches(QKeySequence::Paste)) name = QStringLiteral("paste");
    else if (Event->key() == Qt::Key_Backspace || Event->key() == Qt::Key_Delete ||
             Event->matches(QKeySequence::DeleteStartOfWord) || Event->matches(QKeySequence::DeleteEndOfWord))
        name = QStringLiteral("delete");
    else if (!Event->text().isEmpty()) name = QStringLiteral("typing");
    // The name stays pending while the base handles the key, so the undo step it adds carries that
    // name. It is cleared afterwards so later steps are not named the same. Keys with no name pass
    // an empty name.
    NameNextStep(name);
    QTextEdit::keyPressEvent(Event);
    NameNextStep(QString());
}

void THelpTextView::inputMethodEvent(QInputMethodEvent *Event)
{
    // Only committed text is checked; the input method's preedit text passes through unchecked.
    if (!isReadOnly() && !Event->commitString().isEmpty() && SelectionProtected()) {
        Refuse();
        Event->accept();
        return;
    }
    NameNextStep(QStringLiteral("typing"));
    QTextEdit::inputMethodEvent(Event);
    NameNextStep(QString());
}

void THelpTextView::CutChecked()
{
    if (isReadOnly() || !textCursor().hasSelection()) return;
    if (SelectionProtected()) {
        Refuse();
        return;
    }
    NameNextStep(QStringLiteral("cut"));
    cut();
    NameNextStep(QString());
}

void THelpTextView::PasteChecked()
{
    if (isReadOnly()) return;
    NameNextStep(QStringLiteral("paste"));
    // No protection check is made here: paste() passes through insertFromMimeData, which checks
    // protection and keeps this "paste" name.
    paste();
    NameNextStep(QString());
}

void THelpTextView::PasteAs(const QString &Form)
{
    if (isReadOnly()) return;
    const QMimeData *m = QApplication::clipboard()->mimeData();
    if (!m) return;
    if (SelectionProtected()) {
        Refuse();
        return;
    }
    NameNextStep(QStringLiteral("paste"));
    QTextCursor c = textCursor();
    // "html" and "image" are used only when the clipboard holds that form. Every other case
    // inserts the clipboard's plain text.
    if (Form == QLatin1String("html") && m->hasHtml()) {
        c.insertHtml(m->html());
    } else if (Form == QLatin1String("image") && m->hasImage()) {
        InsertPicture(qvariant_cast<QImage>(m->imageData()));
    } else {
        c.insertText(m->text());
    }
    NameNextStep(QString());
}

void THelpTextView::InsertPicture(const QImage &Picture)
{
    if (Picture.isNull()) return;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    Picture.save(&buffer, "PNG");
    // The picture travels inside the text as a PNG data URL, which loadResource can read again
    // when the text is reopened. Registering it now saves decoding it back.
    const QUrl name(QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()));
    m_doc->addResource(QTextDocument::ImageResource, name, Picture);
    QTextImageFormat f;
    f.setName(name.toString());
    f.setWidth(Picture.width());
    f.setHeight(Picture.height());
    textCursor().insertImage(f);
}

bool THelpTextView::SelectedPicture(QTextImageFormat &Format) const
{
    const QTextCursor c = textCursor();
    // A picture is exactly one object replacement character.
    if (!c.hasSelection() || c.selectionEnd() - c.selectionStart() != 1) return false;
    if (c.selectedText() != QString(QChar::ObjectReplacementCharacter)) return false;
    // The format of the selected character: the one before its end.
    QTextCursor at(m_doc);
    // A cursor's character format is that of the character before its position, so the position
    // after the selected character is used.
    at.setPosition(c.selectionEnd());
    if (!at.charFormat().isImageFormat()) return false;
    Format = at.charFormat().toImageFormat();
    return true;
}

bool THelpTextView::canInsertFromMimeData(const QMimeData *Source) const
{
    // Files dropped on the text are not taken in (the window only comes forward).
    if (Source->hasUrls()) {
        const QList<QUrl> urls = Source->urls();
        // Only a list made entirely of local files is refused; mixed lists go on to the base.
        if (!urls.isEmpty() && std::all_of(urls.begin(), urls.end(), [](const QUrl &u) { return u.isLocalFile(); }))
            return false;
    }
    return QTextEdit::canInsertFromMimeData(Source);
}

void THelpTextView::insertFromMimeData(const QMimeData *Source)
{
    if (isReadOnly()) return;
    if (SelectionProtected()) {
        Refuse();
        return;
    }
    // A drop or paste that already set a name keeps it. For example, a drop keeps "drag and drop".
    // Only an unnamed insertion is named "paste".
    const bool named = !m_pendingName.isEmpty();
    if (!named) NameNextStep(QStringLiteral("paste"));
    QTextEdit::insertFromMimeData(Source);
    if (!named) NameNextStep(QString());
}

void THelpTextView::dropEvent(QDropEvent *Event)
{
    NameNextStep(QStringLiteral("drag and drop"));
    QTextEdit::dropEvent(Event);
    NameNextStep(QString());
}

void THelpTextView::mousePressEvent(QMouseEvent *Event)
{
    if (Event->button() == Qt::LeftButton) {
        m_pressPos = Event->position().toPoint();
        // The link under the press is remembered so the release can check that it is the same one.
        m_pressLink = LinkAt(m_pressPos);
    }
    QTextEdit::mousePressEvent(Event);
}

void THelpTextView::mouseMoveEvent(QMouseEvent *Event)
{
    QTextEdit::mouseMoveEvent(Event);
    // The cursor shape changes only when no button is held, so dragging a selection keeps its
    // cursor.
    if (Event->buttons() == Qt::NoButton) {
        const bool link = !LinkAt(Event->position().toPoint()).isEmpty();
        viewport()->setCursor(link ? Qt::PointingHandCursor : (isReadOnly() ? Qt::ArrowCursor : Qt::IBeamCursor));
    }
}

void THelpTextView::mouseReleaseEvent(QMouseEvent *Event)
{
    QTextEdit::mouseReleaseEvent(Event);
    if (Event->button() != Qt::LeftButton || m_pressLink.isEmpty()) return;
    const QPoint at = Event->position().toPoint();
    const QString link = m_pressLink;
    m_pressLink.clear();
    // A click, not a drag or a selection.
    if ((at - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) return;
    if (textCursor().hasSelection() || LinkAt(at) != link) return;
    if (OnLinkClicked) OnLinkClicked(link);
}

void THelpTextView::paintEvent(QPaintEvent *Event)
{
    QTextEdit::paintEvent(Event);
    // A negative guide position means no guide; EndDrag sets -1 to hide it.
    if (m_guide < 0) return;
    QPainter p(viewport());
    QPen pen(palette().color(QPalette::Text));
    pen.setStyle(Qt::DotLine);
    p.setPen(pen);
    p.drawLine(m_guide, 0, m_guide, viewport()->height());
}

void THelpTextView::SetGuide(int X)
{
    if (m_guide == X) return;
    m_guide = X;
    viewport()->update();
}

// The x position in the viewport where the text starts: the document margin minus the horizontal
// scroll.
int THelpTextView::TextLeft() const { return int(m_doc->documentMargin()) - horizontalScrollBar()->value(); }

int THelpTextView::TextWidth() const
{
    // For example, a viewport 420 wide with margin 4 gives 412. A narrower viewport than both
    // margins gives 0.
    return std::max(0, viewport()->width() - 2 * int(m_doc->documentMargin()));
}

// ---------------------------------------------------------------- ruler

THelpRuler::THelpRuler(THelpTextView *View, QWidget *Parent) : QWidget(Parent), m_view(View)
{
    setMinimumHeight(22);
    setMaximumHeight(22);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMouseTracking(true);
}

void THelpRuler::Refresh()
{
    // The ruler shows the block under the text cursor, and only when Refresh is called.
    m_indents = IndentsOf(m_view->textCursor().blockFormat());
    update();
}

int THelpRuler::Origin() const
{
    // The position is mapped through the window, so the ruler and the view need not share a
    // parent.
    const QPoint text = m_view->viewport()->mapTo(window(), QPoint(m_view->TextLeft(), 0));
    return text.x() - mapTo(window(), QPoint(0, 0)).x();
}

TRulerMarker THelpRuler::MarkerAt(int X) const
{
    const double w = m_view->TextWidth();
    // Markers are hit within 5 pixels and tested in this order. When First and Left coincide (Left
    // 0), the first-line marker wins.
    for (TRulerMarker m : {TRulerMarker::FirstIndent, TRulerMarker::LeftIndent, TRulerMarker::RightIndent})
        if (std::abs(X - (Origin() + MarkerPosition(m_indents, m, w))) <= 5) return m;
    return TRulerMarker::None;
}

void THelpRuler::BeginDrag(int X)
{
    m_drag = MarkerAt(X);
    if (m_drag == TRulerMarker::None) return;
    // The offset keeps the marker from jumping to the mouse. For example, a marker at 100 pressed
    // at 97 gives an offset of 3, and every later x is shifted by it.
    m_dragOffset = int(std::lround(Origin() + MarkerPosition(m_indents, m_drag, m_view->TextWidth()))) - X;
    DragTo(X);
}

void THelpRuler::DragTo(int X)
{
    if (m_drag == TRulerMarker::None) return;
    const int rulerX = X + m_dragOffset;
    // The guide is placed in viewport coordinates: the ruler x relative to the text, plus the
    // text's left edge in the viewport.
    m_view->SetGuide(rulerX - Origin() + m_view->TextLeft());
}

void THelpRuler::EndDrag(int X)
{
    if (m_drag == TRulerMarker::None) return;
    const double pos = X + m_dragOffset - Origin();
    // The new indents are only reported, not applied here. Refresh then reads the block format
    // back, so the ruler shows whatever the callback applied.
    const TParaIndents next = DropRulerMarker(m_indents, m_drag, pos, m_view->TextWidth());
    m_drag = TRulerMarker::None;
    m_view->SetGuide(-1);
    if (OnIndentsChanged) OnIndentsChanged(next);
    Refresh();
}

void THelpRuler::mousePressEvent(QMouseEvent *Event)
{
    if (Event->button() == Qt::LeftButton) BeginDrag(Event->position().toPoint().x());
}

void THelpRuler::mouseMoveEvent(QMouseEvent *Event) { DragTo(Event->position().toPoint().x()); }

void THelpRuler::mouseReleaseEvent(QMouseEvent *Event)
{
    if (Event->button() == Qt::LeftButton) EndDrag(Event->position().toPoint().x());
}

void THelpRuler::paintEvent(QPaintEvent *Event)
{
    (void)Event;
    QPainter p(this);
    const QPalette pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Button));
    const int origin = Origin();
    const int width = m_view->TextWidth();
    // The text area, with a tick every 6 points and a longer one every 36.
    p.fillRect(QRect(origin, 3, width, height() - 6), pal.color(QPalette::Base));
    p.setPen(pal.color(QPalette::Mid));
    // Ticks fall every 6 points, converted to pixels; those on multiples of 36 are longer. len / 2
    // rounds down, so a long tick spans 3 pixels on each side of the middle.
    for (int pt = 0; pt * PixelsPerPoint <= width; pt += 6) {
        const int x = origin + int(std::lround(pt * PixelsPerPoint));
        const int len = pt % 36 == 0 ? 7 : 3;
        p.drawLine(x, height() / 2 - len / 2, x, height() / 2 + len / 2);
    }
    // The markers: first-line indent points down from the top, left and right
    // indents point up from the bottom.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(pal.color(QPalette::ButtonText));
    p.setBrush(pal.color(QPalette::Highlight));
    auto marker = [&](TRulerMarker m, bool down) {
        const double x = origin + MarkerPosition(m_indents, m, width);
        // Each marker is a triangle 8 pixels wide whose base lies on the edge and whose tip points
        // 7 pixels into the ruler.
        const double base = down ? 1 : height() - 1, tip = down ? 8 : height() - 8;
        const QPointF tri[3] = {QPointF(x - 4, base), QPointF(x + 4, base), QPointF(x, tip)};
        p.drawPolygon(tri, 3);
    };
    marker(TRulerMarker::FirstIndent, true);
    marker(TRulerMarker::LeftIndent, false);
    marker(TRulerMarker::RightIndent, false);
}

} // namespace quillon::shell

#include "moc_HelpTextView.cpp"
