; The Windows installer: zembra.exe and SMTP.dll, a Start menu entry, the start at log-on
; if asked for, and an uninstaller listed among the installed programs.
; Built by the windows_package target (packaging/windows/CMakeLists.txt):
;   makensis -DVERSION=1.26 -DSTAGE=folder-with-the-two-files -DICON=zembra.ico
;            -DOUTFILE=Zembra-1.26-setup.exe zembra.nsi
;
; Run without administrator rights it installs for the current user under
; %LOCALAPPDATA%\Programs\Zembra; run as administrator, for all users under Program
; Files. Options (also with /S, the silent install): /CURRENTUSER or /ALLUSERS choose the
; mode, /AUTOSTART ticks the start at log-on, /D=FOLDER (last) another folder.
; The uninstaller keeps settings.ini unless its box is ticked (silent: /REMOVESETTINGS).

Unicode true
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
; Elevation is the user's choice (run as administrator), never asked for.
RequestExecutionLevel user

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Zembra"
; The program's own start at log-on: the value it writes and reads itself.
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define RUN_VALUE "zembra"

Name "Zembra ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "Zembra ${VERSION}"
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=0 "ProductName" "Zembra"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "Zembra ${VERSION} setup"
VIAddVersionKey /LANG=0 "LegalCopyright" "Zembra developers"

Var AllUsers  ; 1: everyone, under Program Files; 0: the current user only
; The program's fallback folder, %APPDATA%\zembra, is the current user's in either mode.
Var UserData

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\zembra.exe"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

; Whether this process holds administrator rights (an elevated one under UAC).
!macro IsAdmin result
    UserInfo::GetAccountType
    Pop ${result}
    ${If} ${result} == "Admin"
        StrCpy ${result} 1
    ${Else}
        StrCpy ${result} 0
    ${EndIf}
!macroend

Section "Zembra" SecProgram
    SectionIn RO
    SetOutPath "$INSTDIR"
    File "${STAGE}\zembra.exe"
    File "${STAGE}\SMTP.dll"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\Zembra.lnk" "$INSTDIR\zembra.exe" "" "$INSTDIR\zembra.exe" 0

    ; SHCTX: HKEY_LOCAL_MACHINE for all users, HKEY_CURRENT_USER for one.
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "Zembra"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "Zembra"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\zembra.exe"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; The same value the program's settings page writes, so the page shows it ticked.
Section /o "登录 Windows 时启动 Zembra" SecAutostart
    WriteRegStr HKCU "${RUN_KEY}" "${RUN_VALUE}" '"$INSTDIR\zembra.exe" hide'
SectionEnd

Function .onInit
    ${GetParameters} $R0
    !insertmacro IsAdmin $R2
    StrCpy $AllUsers $R2
    ClearErrors
    ${GetOptions} $R0 "/CURRENTUSER" $R1
    ${IfNot} ${Errors}
        StrCpy $AllUsers 0
    ${EndIf}
    ClearErrors
    ${GetOptions} $R0 "/ALLUSERS" $R1
    ${IfNot} ${Errors}
        ${If} $R2 != 1
            MessageBox MB_ICONSTOP "为所有用户安装需要以管理员身份运行." /SD IDOK
            SetErrorLevel 740
            Quit
        ${EndIf}
        StrCpy $AllUsers 1
    ${EndIf}
    ClearErrors
    ${GetOptions} $R0 "/AUTOSTART" $R1
    ${IfNot} ${Errors}
        !insertmacro SelectSection ${SecAutostart}
    ${EndIf}
    ${If} $AllUsers == 1
        SetShellVarContext all
        ${If} $INSTDIR == ""
            StrCpy $INSTDIR "$PROGRAMFILES64\Zembra"
        ${EndIf}
    ${Else}
        SetShellVarContext current
        ${If} $INSTDIR == ""
            StrCpy $INSTDIR "$LOCALAPPDATA\Programs\Zembra"
        ${EndIf}
    ${EndIf}
FunctionEnd

!macro DeleteOutput folder
    Delete "${folder}\IP.TXT"
    Delete "${folder}\TESTIP.TXT"
    Delete "${folder}\zembra.lock"
!macroend

Section "un.Zembra" UnSecProgram
    SectionIn RO
    ; A running program cannot be deleted: nothing is touched until it has ended.
    ClearErrors
    Delete "$INSTDIR\zembra.exe"
    ${If} ${Errors}
        MessageBox MB_ICONSTOP "Zembra 正在运行, 请先退出它再卸载." /SD IDOK
        SetErrorLevel 5
        Quit
    ${EndIf}
    Delete "$INSTDIR\SMTP.dll"
    Delete "$SMPROGRAMS\Zembra.lnk"
    ; The address files and the lock of the one program per folder are the program's
    ; output of the moment, not settings.
    !insertmacro DeleteOutput "$INSTDIR"
    !insertmacro DeleteOutput "$UserData"
    ; The start at log-on goes only when it starts this copy.
    ReadRegStr $0 HKCU "${RUN_KEY}" "${RUN_VALUE}"
    ${If} $0 == '"$INSTDIR\zembra.exe" hide'
        DeleteRegValue HKCU "${RUN_KEY}" "${RUN_VALUE}"
    ${EndIf}
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
    Delete "$INSTDIR\uninstall.exe"
SectionEnd

Section /o "un.删除设置 (settings.ini)" UnSecSettings
    Delete "$INSTDIR\settings.ini"
    Delete "$UserData\settings.ini"
SectionEnd

; Last: the folders go only when nothing of the user's is left in them.
Section "-un.Folders"
    RMDir "$UserData"
    RMDir "$INSTDIR"
SectionEnd

Function un.onInit
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/REMOVESETTINGS" $R1
    ${IfNot} ${Errors}
        !insertmacro SelectSection ${UnSecSettings}
    ${EndIf}
    SetShellVarContext current
    StrCpy $UserData "$APPDATA\zembra"
    ; Installed for all users when the machine's list names this folder.
    StrCpy $AllUsers 0
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 == $INSTDIR
        StrCpy $AllUsers 1
    ${EndIf}
    ${If} $AllUsers == 1
        !insertmacro IsAdmin $R2
        ${If} $R2 != 1
            MessageBox MB_ICONSTOP "卸载为所有用户安装的 Zembra 需要以管理员身份运行." /SD IDOK
            SetErrorLevel 740
            Quit
        ${EndIf}
        SetShellVarContext all
    ${Else}
        SetShellVarContext current
    ${EndIf}
FunctionEnd
