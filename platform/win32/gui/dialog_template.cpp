#include "dialog_template.h"

#include "win32_api.h"

namespace plat::win32 {

namespace {

// The dialog manager's ordinals for the predefined control classes.
constexpr std::uint16_t kButtonClass = 0x0080;
constexpr std::uint16_t kEditClass = 0x0081;
constexpr std::uint16_t kStaticClass = 0x0082;

class Writer {
  public:
    void Word(std::uint16_t w) { words_.push_back(w); }
    void Dword(std::uint32_t d) {
        Word(static_cast<std::uint16_t>(d & 0xFFFFu));
        Word(static_cast<std::uint16_t>(d >> 16));
    }
    void Short(short s) { Word(static_cast<std::uint16_t>(s)); }
    // A NUL-terminated UTF-16 string; null writes the empty one.
    void Text(const char16_t* text) {
        for (const char16_t* p = text; p && *p; ++p) {
            Word(static_cast<std::uint16_t>(*p));
        }
        Word(0);
    }
    void Ordinal(std::uint16_t id) {
        Word(0xFFFF);
        Word(id);
    }
    void AlignDword() {
        if (words_.size() % 2) {
            Word(0);
        }
    }
    std::vector<std::uint16_t> Take() { return std::move(words_); }

  private:
    std::vector<std::uint16_t> words_;
};

std::uint32_t DialogStyle(const DialogTemplate& tmpl, DialogRole role) {
    std::uint32_t style = DS_SETFONT | DS_3DLOOK;
    if (role == DialogRole::Page) {
        // A page takes part in its window's keyboard handling (Tab moves into it).
        return style | DS_CONTROL | WS_CHILD;
    }
    // Centred: on the screen for the program's window, over the owner for a box.
    style |= DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    if (tmpl.minimizeBox) {
        style |= WS_MINIMIZEBOX;
    }
    return style;
}

}  // namespace

ControlStyles StylesOf(const ControlTemplate& ctl) {
    std::uint32_t style = WS_CHILD | WS_VISIBLE | ctl.style;
    std::uint32_t exStyle = 0;
    switch (ctl.kind) {
        case ControlKind::PushButton:
            style |= BS_PUSHBUTTON;
            break;
        case ControlKind::DefPushButton:
            style |= BS_DEFPUSHBUTTON;
            break;
        case ControlKind::CheckBox:
            style |= BS_AUTOCHECKBOX;
            break;
        case ControlKind::RadioButton:
            // The system groups them as the table does: from one with WS_GROUP on.
            style |= BS_AUTORADIOBUTTON;
            break;
        case ControlKind::GroupBox:
            style |= BS_GROUPBOX;
            break;
        case ControlKind::Label:
            style |= SS_LEFT;
            break;
        case ControlKind::Icon:
            style |= SS_ICON;
            break;
        case ControlKind::Edit:
            break;
        case ControlKind::ListView:
            style |= LVS_ICON | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS |
                     LVS_NOLABELWRAP | LVS_ALIGNLEFT | LVS_NOSCROLL | LVS_NOCOLUMNHEADER;
            break;
    }
    // The three-dimensional look: a bordered edit or list is drawn sunken, as the
    // resource compiler's dialogs are.
    if ((ctl.kind == ControlKind::Edit || ctl.kind == ControlKind::ListView) &&
        (style & WS_BORDER)) {
        style &= ~static_cast<std::uint32_t>(WS_BORDER);
        exStyle |= WS_EX_CLIENTEDGE;
    }
    return {style, exStyle};
}

std::vector<std::uint16_t> BuildDialogTemplate(const DialogTemplate& tmpl, DialogRole role) {
    Writer w;
    // DLGTEMPLATEEX
    w.Word(1);       // dlgVer
    w.Word(0xFFFF);  // signature
    w.Dword(0);      // helpID
    w.Dword(tmpl.appWindow && role == DialogRole::TopLevel ? WS_EX_APPWINDOW : 0);
    w.Dword(DialogStyle(tmpl, role));
    w.Word(static_cast<std::uint16_t>(tmpl.controls.size()));
    w.Short(0);
    w.Short(0);
    w.Short(tmpl.cx);
    w.Short(tmpl.cy);
    w.Word(0);  // no menu
    w.Word(0);  // the dialog class
    w.Text(role == DialogRole::Page ? nullptr : tmpl.caption);
    w.Word(static_cast<std::uint16_t>(tmpl.fontPoints > 0 ? tmpl.fontPoints : 9));
    w.Word(FW_NORMAL);
    w.Word(static_cast<std::uint16_t>(DEFAULT_CHARSET << 8));  // italic 0, then the charset
    w.Text(tmpl.fontName && *tmpl.fontName ? tmpl.fontName : u"MS Shell Dlg");

    for (const ControlTemplate& ctl : tmpl.controls) {
        w.AlignDword();
        ControlStyles styles = StylesOf(ctl);
        // DLGITEMTEMPLATEEX
        w.Dword(0);  // helpID
        w.Dword(styles.exStyle);
        w.Dword(styles.style);
        w.Short(ctl.x);
        w.Short(ctl.y);
        w.Short(ctl.cx);
        w.Short(ctl.cy);
        w.Dword(static_cast<std::uint32_t>(ctl.id));
        switch (ctl.kind) {
            case ControlKind::PushButton:
            case ControlKind::DefPushButton:
            case ControlKind::CheckBox:
            case ControlKind::RadioButton:
            case ControlKind::GroupBox:
                w.Ordinal(kButtonClass);
                break;
            case ControlKind::Edit:
                w.Ordinal(kEditClass);
                break;
            case ControlKind::Label:
            case ControlKind::Icon:
                w.Ordinal(kStaticClass);
                break;
            case ControlKind::ListView:
                w.Text(u"SysListView32");
                break;
        }
        if (ctl.kind == ControlKind::Icon) {
            // The dialog manager loads the icon from the module the dialog is built in.
            w.Ordinal(static_cast<std::uint16_t>(ctl.iconId));
        } else {
            w.Text(ctl.text);
        }
        w.Word(0);  // no creation data
    }
    return w.Take();
}

}  // namespace plat::win32
