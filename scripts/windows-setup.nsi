; The setup program of Brisolde for 64-bit Windows, made by scripts/windows.sh:
;   makensis -DVERSION=X.Y.Z -DSTAGE=folder -DOUTFILE=setup.exe windows-setup.nsi
; For the user alone (no administrator rights) or for all users; /S installs
; silently, /CurrentUser or /AllUsers choose without asking.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!define PRODUCT "Brisolde"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Brisolde"
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "Brisolde"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "Software\Brisolde"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallFolder"
!include MultiUser.nsh
!include MUI2.nsh

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
BrandingText "${PRODUCT} ${VERSION}"

!insertmacro MUI_PAGE_LICENSE "${STAGE}\licences\NOTICE.txt"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  !insertmacro MULTIUSER_INIT
FunctionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

Section "Brisolde" SecMain
  SectionIn RO
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateDirectory "$SMPROGRAMS\Brisolde"
  CreateShortcut "$SMPROGRAMS\Brisolde\Brisolde.lnk" "$INSTDIR\brisolde.exe"

  ; Offered in "Open with" for surveys, never made the default program.
  WriteRegStr SHCTX "Software\Classes\Applications\brisolde.exe" "FriendlyAppName" "Brisolde"
  WriteRegStr SHCTX "Software\Classes\Applications\brisolde.exe\shell\open\command" "" '"$INSTDIR\brisolde.exe" "%1"'
  WriteRegStr SHCTX "Software\Classes\Brisolde.Survey" "" "Wireless survey"
  WriteRegStr SHCTX "Software\Classes\Brisolde.Survey\shell\open\command" "" '"$INSTDIR\brisolde.exe" "%1"'
  !macro OfferType ext
    WriteRegStr SHCTX "Software\Classes\Applications\brisolde.exe\SupportedTypes" "${ext}" ""
    WriteRegStr SHCTX "Software\Classes\${ext}\OpenWithProgids" "Brisolde.Survey" ""
  !macroend
  !insertmacro OfferType ".txt"
  !insertmacro OfferType ".csv"
  !insertmacro OfferType ".gz"
  !insertmacro OfferType ".kismet"
  !insertmacro OfferType ".sqlite"

  WriteRegStr SHCTX "${MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY}" "${MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME}" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "Brisolde"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "Quilda"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\brisolde.exe"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "un.Brisolde" UnSecMain
  SectionIn RO
  RMDir /r "$INSTDIR\platforms"
  RMDir /r "$INSTDIR\styles"
  RMDir /r "$INSTDIR\tls"
  RMDir /r "$INSTDIR\imageformats"
  RMDir /r "$INSTDIR\licences"
  Delete "$INSTDIR\*.exe"
  Delete "$INSTDIR\*.dll"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Brisolde\Brisolde.lnk"
  RMDir "$SMPROGRAMS\Brisolde"
  !macro WithdrawType ext
    DeleteRegValue SHCTX "Software\Classes\${ext}\OpenWithProgids" "Brisolde.Survey"
  !macroend
  !insertmacro WithdrawType ".txt"
  !insertmacro WithdrawType ".csv"
  !insertmacro WithdrawType ".gz"
  !insertmacro WithdrawType ".kismet"
  !insertmacro WithdrawType ".sqlite"
  DeleteRegKey SHCTX "Software\Classes\Applications\brisolde.exe"
  DeleteRegKey SHCTX "Software\Classes\Brisolde.Survey"
  DeleteRegKey SHCTX "${MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY}"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd

; Left in place unless chosen: the user's settings and map tiles outlive a
; reinstall.
Section /o "un.Settings and map tile cache" UnSecSettings
  DeleteRegKey HKCU "Software\Quilda\Orvane"
  DeleteRegKey /ifempty HKCU "Software\Quilda"
  RMDir /r "$LOCALAPPDATA\Brisolde\cache"
  RMDir "$LOCALAPPDATA\Brisolde"
SectionEnd
