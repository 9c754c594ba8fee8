; The Windows installer of Cantoria and Vidaria-light, built on Linux with
; makensis from the program folder that `make windows` leaves
; (scripts/windows_packages does it):
;
;   makensis -INPUTCHARSET UTF8 -DSOURCE=<folder> -DOUTFILE=<installer.exe> -DVERSION=<x.y.z> -DICON=<.ico>
;            -DFILES=<files.nsh> -DUNFILES=<unfiles.nsh> [-DTARGET64] cantoria.nsi
;
; FILES and UNFILES list the folder's files one by one (made from the folder
; itself), so the uninstaller removes exactly what was installed and never a
; folder the user chose with files of their own in it. TARGET64 builds the
; 64-bit installer of a 64-bit folder (what the tests install under the
; 64-bit Wine).
;
; The user's settings are not the installer's: the programs read
; %APPDATA%\Sonara\Sonara.ini when the user makes one, else the Sonara.ini
; installed beside them.

Unicode true
!ifdef TARGET64
  Target amd64-unicode
!endif
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!define PRODUCT "Cantoria e Vidaria-light"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Cantoria"
!define SETTINGS_KEY "Software\Cantoria"
!define MENU "$SMPROGRAMS\Cantoria"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
!ifdef TARGET64
  InstallDir "$PROGRAMFILES64\Cantoria"
!else
  InstallDir "$PROGRAMFILES\Cantoria"
!endif
InstallDirRegKey HKLM "${SETTINGS_KEY}" "Pasta"
BrandingText "${PRODUCT} ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1046 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1046 "FileDescription" "Instalador do ${PRODUCT}"
VIAddVersionKey /LANG=1046 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1046 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1046 "LegalCopyright" "Veja a pasta licencas"

!include "MUI2.nsh"
!include "x64.nsh"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\vidaria-light.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Abrir o Vidaria-light agora"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\LEIAME.txt"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Ler o LEIAME"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "PortugueseBR"

Function .onInit
  !ifdef TARGET64
    ${IfNot} ${RunningX64}
      MessageBox MB_OK|MB_ICONSTOP "Este instalador é para o Windows de 64 bits." /SD IDOK
      Abort
    ${EndIf}
    SetRegView 64
  !endif
FunctionEnd

Function un.onInit
  !ifdef TARGET64
    SetRegView 64
  !endif
FunctionEnd

Section "Programas" main
  SectionIn RO
  SetOutPath "$INSTDIR"
  !include "${FILES}"
  WriteUninstaller "$INSTDIR\Desinstalar.exe"

  ; Start-menu entries for every user of the computer.
  SetShellVarContext all
  CreateDirectory "${MENU}"
  SetOutPath "$INSTDIR"
  CreateShortcut "${MENU}\Vidaria-light.lnk" "$INSTDIR\vidaria-light.exe" "" "$INSTDIR\vidaria-light.exe" 0
  CreateShortcut "${MENU}\Cantoria - exemplo.lnk" "$INSTDIR\cantoriaw.exe" '"$INSTDIR\exemplos\demo.cnt"' \
                 "$INSTDIR\cantoriaw.exe" 0
  CreateShortcut "${MENU}\Leia-me.lnk" "$INSTDIR\LEIAME.txt"
  CreateShortcut "${MENU}\Desinstalar.lnk" "$INSTDIR\Desinstalar.exe"

  WriteRegStr HKLM "${SETTINGS_KEY}" "Pasta" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Projeto Cantoria"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vidaria-light.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Desinstalar.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Desinstalar.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "${MENU}\Vidaria-light.lnk"
  Delete "${MENU}\Cantoria - exemplo.lnk"
  Delete "${MENU}\Leia-me.lnk"
  Delete "${MENU}\Desinstalar.lnk"
  RMDir "${MENU}"
  !include "${UNFILES}"
  Delete "$INSTDIR\Desinstalar.exe"
  ; Only when empty: what the user put there stays.
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "${SETTINGS_KEY}"
SectionEnd
