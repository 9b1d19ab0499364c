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
; A file that cannot be written (the program still running) is retried or cancels the setup.
AllowSkipFiles off

!include "${PRODUCT_NSH}"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

; The runtime's client id; its "pv" value is the installed version, per machine or per user.
!define WEBVIEW2_CLIENT "Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"

Name "${PRODUCT_NAME}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT_NAME}"
; An upgrade goes where the installed version is.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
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

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; Sets $0 to 1 when a runtime is installed: a "pv" value that is neither empty nor 0.0.0.0.
Function WebView2Installed
  SetRegView 64
  ReadRegStr $0 HKLM "SOFTWARE\WOW6432Node\${WEBVIEW2_CLIENT}" "pv"
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    ReadRegStr $0 HKCU "Software\${WEBVIEW2_CLIENT}" "pv"
  ${EndIf}
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    StrCpy $0 0
  ${Else}
    StrCpy $0 1
  ${EndIf}
FunctionEnd

Function Fail
  Pop $0
  DetailPrint "$0"
  MessageBox MB_OK|MB_ICONSTOP "$0" /SD IDOK
  SetErrorLevel 2
  Abort "$0"
FunctionEnd

Section "-WebView2 runtime"
  Call WebView2Installed
  ${If} $0 == 1
    DetailPrint "The WebView2 Runtime is installed."
  ${Else}
    InitPluginsDir
    StrCpy $1 "$PLUGINSDIR\MicrosoftEdgeWebview2Setup.exe"
    DetailPrint "Downloading the WebView2 Runtime installer..."
    System::Call 'urlmon::URLDownloadToFileW(p 0, w "${WEBVIEW2_BOOTSTRAPPER_URL}", w r1, i 0, p 0) i .r0'
    ${IfNot} $0 == 0
    ${OrIfNot} ${FileExists} "$1"
      Push "The WebView2 Runtime installer could not be downloaded (error $0). Connect to the internet and run ${PRODUCT_NAME} Setup again."
      Call Fail
    ${EndIf}
    DetailPrint "Installing the WebView2 Runtime..."
    ClearErrors
    ExecWait '"$1" /silent /install' $0
    ${If} ${Errors}
    ${OrIfNot} $0 == 0
      Push "The WebView2 Runtime could not be installed (exit code $0). ${PRODUCT_NAME} was not installed."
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
  Delete "$SMPROGRAMS\${PRODUCT_NAME}.lnk"
  Delete "$INSTDIR\${EXE_NAME}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
