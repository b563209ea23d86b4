#include "edit_box.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace plat::qtui {

namespace {

QString ToQ(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string FromQ(const QString& text) {
    return text.toStdU16String();
}

// Clamps a selection the way the system does: a start of -1 keeps only the caret, any
// other negative position means the end of the text.
void ClampSel(int& start, int& end, int length, int caret) {
    if (start == -1) {
        start = end = caret;
        return;
    }
    if (start < 0 || start > length)
        start = length;
    if (end < 0 || end > length)
        end = length;
}

class LineEditBox final : public EditBox {
  public:
    LineEditBox(const ControlTemplate& ctl, QWidget* parent) : edit_(new QLineEdit(parent)) {
        edit_->setFrame((ctl.style & kWsBorder) != 0);
        edit_->setReadOnly((ctl.style & kEsReadOnly) != 0);
        if (ctl.style & kEsPassword)
            edit_->setEchoMode(QLineEdit::Password);
        edit_->setText(ctl.text ? QString::fromUtf16(ctl.text) : QString());
        LimitChanged();
        edited_ =
            QObject::connect(edit_, &QLineEdit::textEdited, edit_, [this] { LimitChanged(); });
    }
    // The widget may outlive this object by a turn of the event loop.
    ~LineEditBox() override { QObject::disconnect(edited_); }
    QWidget* Widget() const override { return edit_; }
    std::u16string Text() const override { return FromQ(edit_->text()); }
    void SetText(std::u16string_view text) override {
        // The whole text set by the program may exceed the limit; the user can then only
        // shorten it.
        const QString q = ToQ(text);
        edit_->setMaxLength(std::max<int>(limit_, static_cast<int>(q.size())));
        edit_->setText(q);
    }
    int Length() const override { return static_cast<int>(edit_->text().size()); }
    int LineIndex(int line) const override { return line == 0 ? 0 : -1; }
    void SetSel(int start, int end) override {
        ClampSel(start, end, Length(), edit_->cursorPosition());
        edit_->setSelection(start, end - start);
    }
    void ReplaceSel(std::u16string_view text) override {
        const int selected = static_cast<int>(edit_->selectionLength());
        const auto fit = FitToRoom(text, limit_ - (Length() - selected));
        edit_->insert(ToQ(fit));
        LimitChanged();
    }
    void ScrollCaret() override {}  // a line edit always keeps its caret in view

  protected:
    void LimitChanged() override { edit_->setMaxLength(std::max(limit_, Length())); }

  private:
    QLineEdit* edit_;
    QMetaObject::Connection edited_;
};

// Keeps Shift+Enter from inserting a soft line break, which would be a line the program
// cannot count: every break in the box is a paragraph break.
class PlainEdit final : public QPlainTextEdit {
  public:
    using QPlainTextEdit::QPlainTextEdit;

  protected:
    void keyPressEvent(QKeyEvent* e) override {
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
            (e->modifiers() & Qt::ShiftModifier)) {
            QKeyEvent plain(e->type(), e->key(), e->modifiers() & ~Qt::ShiftModifier, e->text());
            QPlainTextEdit::keyPressEvent(&plain);
            e->setAccepted(plain.isAccepted());
            return;
        }
        QPlainTextEdit::keyPressEvent(e);
    }
};

class TextEditBox final : public EditBox {
  public:
    TextEditBox(const ControlTemplate& ctl, QWidget* parent) : edit_(new PlainEdit(parent)) {
        if (!(ctl.style & kWsBorder))
            edit_->setFrameShape(QFrame::NoFrame);
        const bool readOnly = (ctl.style & kEsReadOnly) != 0;
        edit_->setReadOnly(readOnly);
        // A log view runs for months: an undo history would grow without bound.
        edit_->setUndoRedoEnabled(!readOnly);
        edit_->setLineWrapMode((ctl.style & kEsAutoHScroll) ? QPlainTextEdit::NoWrap
                                                            : QPlainTextEdit::WidgetWidth);
        edit_->setVerticalScrollBarPolicy((ctl.style & kWsVScroll) ? Qt::ScrollBarAlwaysOn
                                                                   : Qt::ScrollBarAlwaysOff);
        edit_->setTabChangesFocus(true);
        if (ctl.text)
            SetText(ctl.text);
        changed_ = QObject::connect(
            edit_->document(), &QTextDocument::contentsChange, edit_,
            [this](int pos, int removed, int added) { Typed(pos, removed, added); });
    }
    ~TextEditBox() override { QObject::disconnect(changed_); }
    QWidget* Widget() const override { return edit_; }
    std::u16string Text() const override {
        QString raw = edit_->document()->toRawText();
        raw.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
        return FromQ(raw);
    }
    void SetText(std::u16string_view text) override {
        const Programmatic guard(*this);
        QString q = ToQ(text);
        q.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        q.replace(u'\r', u'\n');
        edit_->setPlainText(q);  // each break becomes one line break; no undo step
    }
    int Length() const override {
        const QTextDocument* doc = edit_->document();
        return doc->characterCount() - 1 + (doc->blockCount() - 1);
    }
    int LineIndex(int line) const override {
        if (line < 0)
            return -1;
        const QTextBlock block = edit_->document()->findBlockByNumber(line);
        return block.isValid() ? block.position() + line : -1;
    }
    void SetSel(int start, int end) override {
        QTextCursor cursor = edit_->textCursor();
        ClampSel(start, end, Length(), ToWin(cursor.position()));
        cursor.setPosition(ToQt(start));
        cursor.setPosition(ToQt(end), QTextCursor::KeepAnchor);
        edit_->setTextCursor(cursor);
    }
    void ReplaceSel(std::u16string_view text) override {
        QTextCursor cursor = edit_->textCursor();
        const int selected = ToWin(cursor.selectionEnd()) - ToWin(cursor.selectionStart());
        const auto fit = FitToRoom(text, limit_ - (Length() - selected));
        const Programmatic guard(*this);
        cursor.insertText(ToQ(fit));
        edit_->setTextCursor(cursor);
    }
    void ScrollCaret() override { edit_->ensureCursorVisible(); }

  protected:
    void LimitChanged() override {}

  private:
    struct Programmatic {
        explicit Programmatic(TextEditBox& box) : box_(box), was_(box.programmatic_) {
            box_.programmatic_ = true;
        }
        ~Programmatic() { box_.programmatic_ = was_; }
        TextEditBox& box_;
        bool was_;
    };

    // Qt position to the program's (each earlier line break counts two).
    int ToWin(int qtPos) const { return qtPos + edit_->document()->findBlock(qtPos).blockNumber(); }
    // The program's position to Qt's; a position between CR and LF falls to the line end.
    int ToQt(int winPos) const {
        const QTextDocument* doc = edit_->document();
        int lo = 0, hi = doc->blockCount() - 1;
        while (lo < hi) {  // the last line that starts at or before winPos
            const int mid = (lo + hi + 1) / 2;
            if (doc->findBlockByNumber(mid).position() + mid <= winPos) {
                lo = mid;
            } else {
                hi = mid - 1;
            }
        }
        const QTextBlock block = doc->findBlockByNumber(lo);
        const int offset = std::min(winPos - (block.position() + lo), block.length() - 1);
        return block.position() + offset;
    }
    // What the user typed or pasted beyond the limit is taken out again.
    void Typed(int pos, int /*removed*/, int added) {
        if (programmatic_ || added <= 0)
            return;
        const int excess = Length() - limit_;
        if (excess <= 0)
            return;
        const Programmatic guard(*this);
        QTextCursor cursor(edit_->document());
        const int end = pos + added;
        cursor.setPosition(std::max(pos, end - excess));
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }

    PlainEdit* edit_;
    QMetaObject::Connection changed_;
    bool programmatic_ = false;
};

}  // namespace

void EditBox::SetLimit(int limit) {
    limit_ = limit > 0 ? limit : kMaximumEditLimit;
    LimitChanged();
}

std::unique_ptr<EditBox> MakeEditBox(const ControlTemplate& ctl, QWidget* parent) {
    if (ctl.style & kEsMultiLine)
        return std::make_unique<TextEditBox>(ctl, parent);
    return std::make_unique<LineEditBox>(ctl, parent);
}

std::u16string_view FitToRoom(std::u16string_view text, int room) {
    std::size_t i = 0;
    int used = 0;
    while (i < text.size()) {
        std::size_t step = 1;
        int cost = 1;
        if (text[i] == u'\r' || text[i] == u'\n') {
            cost = 2;
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                step = 2;
        }
        if (used + cost > room)
            break;
        used += cost;
        i += step;
    }
    return text.substr(0, i);
}

}  // namespace plat::qtui
