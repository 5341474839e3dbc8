; The Tumbrik installer, for makensis 3: installs the game's folder for
; every user into Program Files, with a Start-menu shortcut that starts it
; in that folder and an uninstaller listed in Apps & features. /S installs
; or uninstalls without asking anything.
;
; win/build.sh defines VERSION (1.0), VERSION4 (1.0.0.0), STAGE (the folder
; to install), FILES (the uninstaller's list of what it installed), SIZE_KB,
; ICON and OUTFILE.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include "MUI2.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tumbrik"

Name "Tumbrik ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Tumbrik"

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=0 "ProductName" "Tumbrik"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "Tumbrik ${VERSION} installer"
VIAddVersionKey /LANG=0 "CompanyName" "The Tumbrik developers"
VIAddVersionKey /LANG=0 "LegalCopyright" "zlib licence"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION StartGame
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Swedish"

Function .onInit
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetShellVarContext all
FunctionEnd

; The game reads pix\ and sound\ from its working folder, so the shortcut
; and the finish page start it in its own.
Function StartGame
  SetOutPath "$INSTDIR"
  Exec '"$INSTDIR\tumbrik.exe"'
FunctionEnd

Section
  SetOutPath "$INSTDIR"
  File /r "${STAGE}/*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Tumbrik.lnk" "$INSTDIR\tumbrik.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Tumbrik"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tumbrik.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "The Tumbrik developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\Tumbrik.lnk"
  !include "${FILES}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ; The uninstaller runs as a copy of itself in a folder of its own under
  ; Temp, which Windows deletes at the next restart; the folder goes too.
  RMDir /REBOOTOK "$EXEDIR"
SectionEnd
