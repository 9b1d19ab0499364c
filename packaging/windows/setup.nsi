; The setup program: installs the program for the current user, without elevation, into
; %LOCALAPPDATA%\Programs\<product>, with a Start-menu shortcut, an uninstaller and the uninstall
; record. The WebView2 runtime comes first: when it is missing, Microsoft's Evergreen bootstrapper
; is downloaded and run silently; if that fails, nothing of the product is installed.
; Built by makensis with -DPRODUCT_NSH=<generated product data> -DOUTFILE=<setup program>.

Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma
; A file that cannot be written is retried or cancels the setup.
AllowSkipFiles off

!include "${PRODUCT_NSH}"
; The setup program and the uninstaller it writes are signed when a certificate is given.
!finalize '${SIGN_COMMAND} "%1"' = 0
!uninstfinalize '${SIGN_COMMAND} "%1"' = 0
!include "LogicLib.nsh"
!include "FileFunc.nsh"

; The runtime's client id; its "pv" value is the installed version, per machine or per user.
!define WEBVIEW2_CLIENT "Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"

Name "${PRODUCT_NAME}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
; The folder is not a choice (no directory page, /D= is ignored): below the user's profile only
; the user can write, while a folder elsewhere inherits its parent's permissions, which often let
; other accounts replace quorvel.exe.
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT_NAME}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT_NAME}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT_NAME} Setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "${COPYRIGHT}"

Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; The helper DLL (setup_support/) holds what the setup program shares with the Windows Installer
; package: the runtime's registry test, the bootstrapper's signature check, and closing the running
; program.
!macro ExtractSupport
  InitPluginsDir
  File "/oname=$PLUGINSDIR\setup_support.dll" "${SUPPORT_DLL}"
!macroend

; A silent run shows no message: it appends why it failed to "<product> Setup.log" in the user's
; temporary folder.
!macro LogFailure un
  Function ${un}LogFailure
    Exch $R9
    Push $R8
    ${If} ${Silent}
      FileOpen $R8 "$TEMP\${PRODUCT_NAME} Setup.log" a
      FileSeek $R8 0 END
      FileWrite $R8 "$R9$\r$\n"
      FileClose $R8
    ${EndIf}
    Pop $R8
    Pop $R9
  FunctionEnd
!macroend
!insertmacro LogFailure ""
!insertmacro LogFailure "un."

; How long a silent install or uninstall waits for the running program to close.
!define CLOSE_WAIT_MS 10000

; The program must not run while its files are replaced or removed. Interactively the user closes
; it (retry or cancel); a silent run asks it to close and fails with status 3 if it does not.
!macro CloseRunningProgram un
  Function ${un}CloseRunningProgram
    System::Call '$PLUGINSDIR\setup_support.dll::ProgramRunning(w "$INSTDIR\${EXE_NAME}") i .r0 ?u'
    ${If} $0 = 0
      Return
    ${EndIf}
    ${If} ${Silent}
      DetailPrint "Closing ${PRODUCT_NAME}..."
      System::Call '$PLUGINSDIR\setup_support.dll::CloseProgram(w "$INSTDIR\${EXE_NAME}", i ${CLOSE_WAIT_MS}) i .r0 ?u'
      ${If} $0 = 0
        Return
      ${EndIf}
      Push "${PRODUCT_NAME} is still running and did not close. Nothing was changed."
      Call ${un}LogFailure
      SetErrorLevel 3
      Quit
    ${EndIf}
    ${Do}
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${PRODUCT_NAME} is running. Close it, then choose Retry." IDRETRY retry
      SetErrorLevel 3
      Quit
      retry:
      System::Call '$PLUGINSDIR\setup_support.dll::ProgramRunning(w "$INSTDIR\${EXE_NAME}") i .r0 ?u'
    ${LoopUntil} $0 = 0
  FunctionEnd
!macroend
!insertmacro CloseRunningProgram ""
!insertmacro CloseRunningProgram "un."

Function .onInit
  StrCpy $INSTDIR "$LOCALAPPDATA\Programs\${PRODUCT_NAME}"
FunctionEnd

Function Fail
  Pop $0
  DetailPrint "$0"
  Push "$0"
  Call LogFailure
  MessageBox MB_OK|MB_ICONSTOP "$0" /SD IDOK
  SetErrorLevel 2
  Abort "$0"
FunctionEnd

Section "-Running program"
  !insertmacro ExtractSupport
  Call CloseRunningProgram
SectionEnd

Section "-WebView2 runtime"
  System::Call '$PLUGINSDIR\setup_support.dll::WebView2RuntimeInstalled() i .r0 ?u'
  ${If} $0 = 1
    DetailPrint "The WebView2 Runtime is installed."
  ${Else}
    ; Downloaded, checked (only Microsoft's signed bootstrapper runs) and run as one held file.
    DetailPrint "Installing the WebView2 Runtime..."
    System::Call '$PLUGINSDIR\setup_support.dll::InstallWebView2RuntimeFrom(w "${WEBVIEW2_BOOTSTRAPPER_URL}", w "${WEBVIEW2_SIGNER}", w "${PRODUCT_NAME}", w .r2, i ${NSIS_MAX_STRLEN}) i .r0 ?u'
    ${IfNot} $0 = 0
      Push "$2"
      Call Fail
    ${EndIf}
  ${EndIf}
SectionEnd

Section "-${PRODUCT_NAME}"
  SetOutPath "$INSTDIR"
  ClearErrors
  File "/oname=${EXE_NAME}" "${EXE}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ${If} ${Errors}
    Push "The files of ${PRODUCT_NAME} could not be written to $INSTDIR. Close ${PRODUCT_NAME} if it runs and try again."
    Call Fail
  ${EndIf}
  CreateShortcut "$SMPROGRAMS\${PRODUCT_NAME}.lnk" "$INSTDIR\${EXE_NAME}"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT_NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE_NAME},0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; The web view's data folder (%LOCALAPPDATA%\<identifier>) is the user's and stays.
Section "Uninstall"
  !insertmacro ExtractSupport
  Call un.CloseRunningProgram
  Delete "$SMPROGRAMS\${PRODUCT_NAME}.lnk"
  Delete "$INSTDIR\${EXE_NAME}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
