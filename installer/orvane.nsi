; The Windows installer: the launcher for the current user alone, under
; %LOCALAPPDATA%\Programs\Orvane, so no administrator rights are asked for and
; the launcher can write its updates beside itself. A Start-menu entry, an
; entry in the user's list of installed programs and an uninstaller.
;
; Built by installer/CMakeLists.txt with these defines:
;   VERSION     the launcher's version, e.g. 0.1.86
;   PROGRAM     the launcher's executable, installed as orvane.exe
;   APP_FOLDER  the launcher's folder under the application-data folders
;   OUTFILE     the installer to write
;
; Uninstalling asks whether the game files (the launcher's folders under the
; local and roaming application data: modpacks, Java runtimes, logs, the
; sign-in) go as well. A silent uninstall (/S) keeps them unless
; /REMOVEGAMEFILES is given too.

; A 64-bit installer, as the launcher is (and Wine without its 32-bit part
; runs no other).
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"

!define PRODUCT "Orvane"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} setup"
VIAddVersionKey "LegalCopyright" ""

!define MUI_FINISHPAGE_RUN "$INSTDIR\orvane.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  SetShellVarContext current
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section "Orvane"
  SetOutPath "$INSTDIR"
  File "/oname=orvane.exe" "${PROGRAM}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\orvane.exe"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\orvane.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Whether the game files go too: asked, unless the uninstall is silent, where
; /REMOVEGAMEFILES says so.
Function un.RemoveGameFiles
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/REMOVEGAMEFILES" $1
  ${IfNot} ${Errors}
    StrCpy $0 1
  ${ElseIf} ${Silent}
    StrCpy $0 0
  ${ElseIf} ${Cmd} `MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 "Remove the game files as well?$\r$\n$\r$\nThe modpacks, Java runtimes, logs and the sign-in of ${PRODUCT} in $LOCALAPPDATA\${APP_FOLDER} and $APPDATA\${APP_FOLDER} stay unless you choose Yes." IDYES`
    StrCpy $0 1
  ${Else}
    StrCpy $0 0
  ${EndIf}
  ${If} $0 == 1
    RMDir /r "$LOCALAPPDATA\${APP_FOLDER}"
    RMDir /r "$APPDATA\${APP_FOLDER}"
  ${EndIf}
FunctionEnd

Section "Uninstall"
  Delete "$INSTDIR\orvane.exe"
  ; What a self-update leaves beside the executable until the next start.
  Delete "$INSTDIR\.orvane.exe.new"
  Delete "$INSTDIR\.orvane.exe.old"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  Call un.RemoveGameFiles
SectionEnd
